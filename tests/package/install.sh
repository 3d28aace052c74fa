#!/usr/bin/env bash
# Installs the Debian package for real on a throwaway root, starts the installed program, sends one press to
# a receiver through it, and removes the package again.
#
# On this machine it lays in the package files the guest will need and runs itself in the test guest (whose
# root is this machine's root under a discarded overlay): bash tests/package/install.sh
# In the guest, or by hand on any root you are ready to lose: TIMEDKEY_GUEST=1 bash tests/package/install.sh
#
# The throwaway root has everything installed and no network. So that `apt-get install` has something to
# pull in, the packages that the package's Depends names are taken away first with apt-get remove (with
# whatever depends on them), and apt gets them back from a local repository made of their .deb files,
# downloaded here beforehand. apt must then install exactly those and the package, nothing else. Kept are the
# C and C++ runtimes and any package whose removal would take a tool this test drives the program with
# (Xvfb, xdotool, xdpyinfo): those cases rest on the Depends check of tests/package/checks.sh.
# shellcheck disable=SC2317 # the helpers run through wait_for, check and the EXIT trap
set -uo pipefail
# shellcheck source=SCRIPTDIR/../lib/harness.sh
source "$(dirname "$0")/../lib/harness.sh"
cd "$(dirname "$0")/../.." || exit 2

repo=$PWD/build/package-repo
deb=$(find build/linux -maxdepth 1 -name 'timedkey_*.deb' 2>/dev/null | head -n 1)
receiver=$PWD/build/linux/tests/e2e/key_receiver
if [ -z "$deb" ] || [ ! -x "$receiver" ]; then
  echo "install: build the linux preset and its package first (cmake --build --preset linux --target package)" >&2
  exit 2
fi

# Package names as apt prints them: the machine's own architecture unqualified, a foreign one qualified.
native=$(dpkg --print-architecture)
unqualify() { sed "s/:$native\$//"; }
installed() { dpkg-query -W -f='${Status} ${binary:Package}\n' | sed -n 's/^install ok installed //p' | unqualify | sort; }
# The installed packages that packages "$@" need, they included.
closure() {
  apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts --no-breaks \
    --no-replaces --no-enhances "$@" 2>/dev/null | grep -v '^[ <]' | unqualify | sort -u
}
# The packages that Depends names: an installed one of each set of alternatives.
dependencies() {
  local alternatives name present
  # Captured first: grep -q stops reading early, and under pipefail the writer's broken pipe would count.
  present=$(installed)
  dpkg-deb -f "$deb" Depends | sed 's/([^)]*)//g' | tr ',' '\n' | while read -r alternatives; do
    for name in ${alternatives//|/ }; do
      grep -qx "$name" <<<"$present" && echo "$name" && break
    done
  done
}
version() { dpkg-query -W -f='${Version}' "$1:$native" 2>/dev/null || dpkg-query -W -f='${Version}' "$1"; }

# --- On this machine: what to take away, what apt must then pull in, the local repository, then the same
# script in the guest.
if [ -z "${TIMEDKEY_GUEST:-}" ]; then
  rm -rf "$repo"
  mkdir -p "$repo"
  dependencies >"$repo/depends"
  # This test's own tools (and what they need) stay.
  closure bash apt dpkg xvfb xdotool x11-utils >"$repo/kept"
  comm -23 <(sort "$repo/depends") "$repo/kept" >"$repo/taken-away"
  # Taking a library away takes what depends on it too; of that, apt must bring back what the package needs.
  # shellcheck disable=SC2046 # one package name a word
  apt-get -s remove $(cat "$repo/taken-away") | sed -n 's/^Remv \([^ ]*\).*/\1/p' | unqualify | sort >"$repo/removed"
  # shellcheck disable=SC2046
  comm -12 "$repo/removed" <(closure $(cat "$repo/depends")) >"$repo/missing"
  while read -r name; do
    (cd "$repo" && apt-get download -q "$name=$(version "$name")" >/dev/null 2>&1) ||
      { echo "install: cannot download $name" >&2; exit 2; }
  done <"$repo/missing"
  (cd "$repo" && dpkg-scanpackages --multiversion . /dev/null >Packages 2>/dev/null)
  exec bash tests/vm/run.sh --timeout 1200 -- bash tests/package/install.sh
fi

# --- On the throwaway root.
start_test install
chmod 755 "$WORK" # apt reads the lists as its own user
read -r -a taken_away <<<"$(tr '\n' ' ' <"$repo/taken-away")"
read -r -a missing <<<"$(tr '\n' ' ' <"$repo/missing")"

# apt sees only the local repository: anything it would fetch from elsewhere fails the install.
mkdir -p "$WORK/lists/partial" "$WORK/parts"
echo "deb [trusted=yes] file:$repo ./" >"$WORK/sources.list"
cat >"$WORK/apt.conf" <<CONF
Dir::Etc::SourceList "$WORK/sources.list";
Dir::Etc::SourceParts "$WORK/parts";
Dir::State::Lists "$WORK/lists";
// The repository and the lists may lie in private folders (a checkout made by mktemp -d, and the test's
// own scratch folder) that apt's unprivileged download user cannot enter; the root is thrown away anyway.
APT::Sandbox::User "root";
CONF
export APT_CONFIG=$WORK/apt.conf DEBIAN_FRONTEND=noninteractive
# The root is thrown away: dpkg need not sync every file, nor man-db rebuild its index, which under
# emulation take most of the time.
echo force-unsafe-io >/etc/dpkg/dpkg.cfg.d/timedkey-test-unsafe-io
rm -f /var/lib/man-db/auto-update

# Afterwards none of what apt is to bring back is installed.
take_away() {
  apt-get remove -y -q "${taken_away[@]}" >"$WORK/take-away.log" 2>&1 || { tail -n 20 "$WORK/take-away.log"; return 1; }
  [ -z "$(installed | comm -12 - "$repo/missing")" ]
}
check "taken away: ${taken_away[*]} (missing then: ${missing[*]})" take_away
installed >"$WORK/before"

# Exactly the package and what was taken away, no more and no less.
apt_installs_what_is_missing() {
  local wanted
  if ! apt-get update -q >"$WORK/apt.log" 2>&1 ||
    ! (cd "$(dirname "$deb")" && apt-get install -y -q ./"$(basename "$deb")") >>"$WORK/apt.log" 2>&1; then
    sed -n '/unmet dependencies/,$p; /^E:/p' "$WORK/apt.log" | head -n 40
    return 1
  fi
  installed >"$WORK/after"
  comm -13 "$WORK/before" "$WORK/after" >"$WORK/new"
  wanted=$(printf '%s\n' timedkey "${missing[@]}" | sort)
  [ "$(cat "$WORK/new")" = "$wanted" ] ||
    { echo "  apt installed: $(tr '\n' ' ' <"$WORK/new"); expected: $(tr '\n' ' ' <<<"$wanted")"; return 1; }
}
check "apt-get install ./$(basename "$deb") installs it and exactly what was missing" apt_installs_what_is_missing
[ "$failed" -eq 0 ] || finish
dpkg -L timedkey >"$WORK/files" 2>/dev/null

# --- The installed program, driven as a user: interval 1, F5, start; the receiver must see F5.
ensure_display
LOG=$WORK/keys.log
: >"$LOG"
from_installed_files() {
  [ "$(readlink "/proc/$PROGRAM_PID/exe")" = /usr/bin/timedkey ] &&
    grep -q ' /usr/lib/x86_64-linux-gnu/libQt6Widgets.so' "/proc/$PROGRAM_PID/maps"
}
press_reaches_receiver() {
  local program_window receiver_window
  /usr/bin/timedkey >"$WORK/program.out" 2>&1 &
  PROGRAM_PID=$!
  PIDS+=("$PROGRAM_PID")
  "$receiver" "$LOG" "install receiver $$" &
  PIDS+=("$!")
  if ! program_window=$(await_window 120 --onlyvisible --pid "$PROGRAM_PID" --name "^${TITLE}\$") ||
    ! receiver_window=$(await_window 60 --onlyvisible --name "^install receiver $$\$"); then
    echo "  no window; program said: $(tr '\n' ' ' <"$WORK/program.out")"
    return 1
  fi
  check "the program runs from the installed files" from_installed_files
  fill_in_run "$program_window" 1 type "$F5_ENTRY"
  xdotool key space
  xdotool windowfocus --sync "$receiver_window"
  wait_for 120 at_least_lines ' release F5 ' 1 || { echo "  receiver log: $(tr '\n' '|' <"$LOG")"; return 1; }
}
check "/usr/bin/timedkey starts and a press of F5 reaches the receiver" press_reaches_receiver
stop_processes

# --- Removal leaves no file of the package behind.
leaves_nothing() {
  local path left=""
  apt-get remove -y -q timedkey >"$WORK/remove.log" 2>&1 || { tail -n 20 "$WORK/remove.log"; return 1; }
  while read -r path; do
    [ -f "$path" ] || [ -L "$path" ] && left+=" $path"
  done <"$WORK/files"
  [ -d /usr/share/doc/timedkey ] && left+=" /usr/share/doc/timedkey/"
  [[ "$(dpkg-query -W -f='${Status}' timedkey 2>/dev/null)" == *"ok installed"* ]] && left+=" (still installed)"
  [ -z "$left" ] || echo "  left behind:$left"
  [ -z "$left" ]
}
check "apt-get remove timedkey leaves none of its $(grep -c . "$WORK/files") paths' files" leaves_nothing
finish
