# Debian roots, as a newcomer's machine starts, and the programs driven inside one from outside: for the
# groups that need root (tests/newcomer, tests/package, tests/desktops). Source after harness.sh.
#
#   RELEASES, for_each_release CASE [CODENAME...]  the Debian releases users have, a case run for each
#   cached_root_tar RELEASE [PACKAGE...]  the cached tar of a root (made once; the background job awaited);
#                                        ROOT_ARCH=arm64 before it (or new_root) for a root of that architecture,
#                                        ROOT_FOREIGN_ARCH=arm64 for this machine's with arm64 as well (multiarch)
#   BUILD_PACKAGES                       what building the checkout with its tests and packages takes
#   new_root / remove_root               a fresh root unpacked from it, and its removal
#   in_root / join_root                  a command inside a root, in its own namespaces or in a running one's
#   step, tag_lines                      a case's step that later ones need; lines named after a release
#   start_root_display                   the script's own Xvfb, whose socket the roots get
#   RECEIVER, press_into_receiver        the program driven from outside into a receiver of the tests' own
# shellcheck shell=bash disable=SC2034,SC2154 # RELEASES is for the scripts that source this; failed is theirs
#
# A root is made once per release with mmdebstrap (variant apt: the essential packages and apt, nothing else)
# and kept as a tar, together with the packages apt fetches into it, outside the checkout, where a later run
# on the same machine (a fresh clone too) finds them. Each case unpacks a fresh root from the tar and removes
# it afterwards.

ROOTS_CACHE=${TIMEDKEY_ROOTS_CACHE:-/var/cache/timedkey}

# The receiver of the linux preset that records what reaches the window, by a path that holds in a root's
# working directory too.
RECEIVER=$(CDPATH="" cd -- "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/build/linux/tests/e2e/key_receiver

# The Debian releases users have: codename and version, the current stable release last.
RELEASES=("bookworm 12" "trixie 13")
# Debian testing, the release to come.
DEBIAN_TESTING=forky

# Runs case $1 with the codename and version of each release, or of those whose codenames "${@:2}" name.
for_each_release() {
  local case=$1 release codename version
  shift
  for release in "${RELEASES[@]}"; do
    read -r codename version <<<"$release"
    [ $# -eq 0 ] || [[ " $* " == *" $codename "* ]] || continue
    "$case" "$codename" "$version"
  done
}

# What building the checkout with the linux preset, its tests and its packages takes on either release: the
# README's run set without its run-time extras, GoogleTest, and dpkg-dev and file (the package's library
# dependencies).
BUILD_PACKAGES=(
  cmake ninja-build g++ pkg-config qt6-base-dev qt6-qpa-plugins qt6-wayland libx11-dev libxtst-dev
  libxkbcommon-dev libxkbcommon-x11-dev libwayland-dev googletest dpkg-dev file
)

# Makes this machine run programs of Debian architecture $1 (arm64) through qemu-user-static, for every
# process, chroots included: binfmt_misc mounted and qemu's entry for it enabled. A change to the whole
# machine, which a fresh one needs once; nothing where it is done already.
emulate_architecture() {
  local qemu
  case $1 in
  arm64) qemu='qemu-aarch64' ;;
  *) echo "no emulator known for architecture $1" >&2; return 1 ;;
  esac
  [ -e /proc/sys/fs/binfmt_misc/register ] ||
    mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc || return 1
  [ "$(head -n 1 /proc/sys/fs/binfmt_misc/$qemu 2>/dev/null)" = enabled ] || update-binfmts --enable "$qemu" ||
    { echo "cannot enable $qemu (qemu-user-static and binfmt-support installed?)" >&2; return 1; }
}

# Makes the cached tar of release $1, with the packages "${@:2}" (no recommends) besides the bare ones,
# unless it is there; prints its path. A root with packages is named after a short hash of their list, so
# that a changed list makes a new tar and never takes a stale one; one of another architecture (ROOT_ARCH,
# run under emulation) after that too. One maker per tar: a run that finds another one making it (the test
# command makes every root early, in the background) waits for it.
cached_root_tar() {
  local release=$1 name=$1 arch=() testing=()
  shift
  # Debian testing's Release files on the registry are past their Valid-Until; the option stays in the root,
  # for its own apt too.
  [ "$release" != "$DEBIAN_TESTING" ] || testing=(--aptopt='Acquire::Check-Valid-Until "false"')
  local packages=(ca-certificates "$@")
  [ $# -eq 0 ] || name+=-$(printf '%s\n' "$@" | sort -u | sha256sum | cut -c 1-12)
  if [ -n "${ROOT_ARCH:-}" ]; then
    emulate_architecture "$ROOT_ARCH" || return 1
    name+=-$ROOT_ARCH arch=(--arch="$ROOT_ARCH")
  elif [ -n "${ROOT_FOREIGN_ARCH:-}" ]; then
    # Packages of the foreign architecture are named PACKAGE:ARCH; its programs run under emulation.
    emulate_architecture "$ROOT_FOREIGN_ARCH" || return 1
    name+=+$ROOT_FOREIGN_ARCH arch=(--arch="$(dpkg --print-architecture),$ROOT_FOREIGN_ARCH")
  fi
  local tar=$ROOTS_CACHE/roots/$name.tar
  mkdir -p "$ROOTS_CACHE/roots"
  [ -s "$tar" ] || await_roots_job "$name" "$tar"
  (
    flock 9
    [ ! -s "$tar" ] || exit 0
    IFS=,
    mmdebstrap --quiet --variant=apt "${arch[@]}" "${testing[@]}" --format=tar --include="${packages[*]}" "$release" \
      "$tar.new" >&2 ||
      { rm -f "$tar.new"; exit 1; }
    mv "$tar.new" "$tar"
  ) 9>"$tar.lock" || return 1
  echo "$tar"
}

# The test command makes every root in a job in the background, and tells the groups its process
# (TIMEDKEY_ROOTS_JOB_PID) and log (TIMEDKEY_ROOTS_JOB_LOG). A group that finds no root $1 (tar $2) waits
# for that job to end rather than make the root beside it; where the job left it unmade, the job's log says
# why before the group tries itself.
await_roots_job() {
  local pid=${TIMEDKEY_ROOTS_JOB_PID:-}
  [ -n "$pid" ] || return 0
  if kill -0 "$pid" 2>/dev/null; then
    echo "no root $1 yet: waiting for the roots job (process $pid, log $TIMEDKEY_ROOTS_JOB_LOG)" >&2
    tail --pid="$pid" -f /dev/null
  fi
  [ ! -s "$2" ] || return 0
  echo "the roots job left no root $1; its log ($TIMEDKEY_ROOTS_JOB_LOG):" >&2
  sed 's/^/  roots job: /' "$TIMEDKEY_ROOTS_JOB_LOG" >&2
}

# Unpacks a fresh root of release $1, with the packages "${@:3}", into the new folder $2.
new_root() {
  local tar
  tar=$(cached_root_tar "$1" "${@:3}") || return 1
  mkdir -p "$2" && tar -xf "$tar" -C "$2" || return 1
  cp /etc/resolv.conf "$2/etc/resolv.conf"
  mkdir -p "$2/tmp/.X11-unix" "$ROOTS_CACHE/apt/$1${ROOT_ARCH:+-$ROOT_ARCH}"
  # The root is thrown away: dpkg need not sync every file it unpacks.
  echo force-unsafe-io >"$2/etc/dpkg/dpkg.cfg.d/timedkey-test-unsafe-io"
}

# Removes root $1 (nothing is mounted in it outside the namespaces of in_root).
remove_root() { rm -rf --one-file-system "$1"; }

# Runs "${@:3}" as root in root $2 of release $1, in private mount and process namespaces: /proc, /sys, /dev,
# the X display's socket and apt's package cache of the release (and of ROOT_ARCH, where set) are bound in,
# and ROOT_BINDS (pairs "outside:inside", read-only) and ROOT_WRITABLE_BINDS (the same, writable) too. Ending this process ends
# every process it started in the root. The environment is a login's: only DISPLAY comes along. In a subshell (run in the background, say) the subshell
# becomes the namespaces' keeper, so that its process id is the one to end.
in_root() {
  local release=$1 root=$2
  shift 2
  # shellcheck disable=SC2016 # expanded by the inner shell
  local enter=(unshare --mount --propagation private --pid --fork --kill-child -- bash -euc '
    root=$1 archives=$2 binds=$3 writable=$4
    shift 4
    mount -t proc proc "$root/proc"
    mount --rbind /sys "$root/sys"
    mount --rbind /dev "$root/dev"
    [ ! -d /tmp/.X11-unix ] || mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
    mount --bind "$archives" "$root/var/cache/apt/archives"
    for pair in $binds; do
      mkdir -p "$root${pair#*:}"
      mount --bind "${pair%%:*}" "$root${pair#*:}"
      mount -o remount,bind,ro "$root${pair#*:}"
    done
    for pair in $writable; do
      mkdir -p "$root${pair#*:}"
      mount --bind "${pair%%:*}" "$root${pair#*:}"
    done
    exec chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb DISPLAY="${DISPLAY:-}" \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"
  ' in_root "$root" "$ROOTS_CACHE/apt/$release${ROOT_ARCH:+-$ROOT_ARCH}" "${ROOT_BINDS[*]}" "${ROOT_WRITABLE_BINDS[*]}" "$@")
  if [ "$BASHPID" != "$$" ]; then exec "${enter[@]}"; fi
  "${enter[@]}"
}
# Runs "$@" in the namespaces of process $1 of a root that in_root entered: where a session's bus and portal
# can see the caller. In a subshell nsenter becomes the subshell, so that the subshell's one child is the
# command itself, the process to end: nsenter passes no signal on.
join_root() {
  local enter=(nsenter --target "$1" --mount --pid --root --wd -- "${@:2}")
  if [ "$BASHPID" != "$$" ]; then exec "${enter[@]}"; fi
  "${enter[@]}"
}

# Runs check "$@" and succeeds when it passed, so that a case stops at a step the next ones need.
step() {
  local before=$failed
  check "$@"
  [ "$failed" -eq "$before" ]
}

# Prefixes every line of standard input with "  $1: ", so that each line names the release it is about.
tag_lines() { sed "s/^/  $1: /"; }

# Starts the test's own Xvfb as DISPLAY, whose socket the roots get, for the whole script: the cases' own
# processes end after each case, the display with the script.
start_root_display() {
  unset DISPLAY
  ensure_display
}

# The program's window appeared on the display (sets PROGRAM_WINDOW), or process $1, which starts it, ended.
window_or_gone() {
  PROGRAM_WINDOW=$(find_window --onlyvisible --name "^${TITLE}\$")
  [ -n "$PROGRAM_WINDOW" ] || gone "$1"
}

# As a user: waits up to $2 seconds for the program's window (started by process $1), sets interval $4 (1
# unless given) and the F5 entry, starts (at epoch ms START_CLICK_MS), and gives the focus to a receiver of the
# test's own (binary RECEIVER, log $3, window RECEIVER_WINDOW); succeeds once the receiver has recorded two
# presses of F5 on the run's timeline, from XTest. Says why not on failure.
press_into_receiver() {
  local interval=${4:-1} sources reasons
  LOG=$3
  : >"$LOG"
  "$RECEIVER" "$LOG" "receiver $$ ${3##*/}" &
  PIDS+=("$!")
  wait_for "$2" window_or_gone "$1"
  [ -n "$PROGRAM_WINDOW" ] || { echo "no window appeared"; return 1; }
  RECEIVER_WINDOW=$(await_window 60 --onlyvisible --name "^receiver $$ ${3##*/}\$") || { echo "no receiver"; return 1; }
  fill_in_run "$PROGRAM_WINDOW" "$interval" type 'F5=0x74;'
  START_CLICK_MS=$(now_ms)
  xdotool key space
  xdotool windowfocus --sync "$RECEIVER_WINDOW"
  wait_for $((60 + 2 * interval)) at_least_lines ' release F5 ' 2 || { echo "receiver log: $(tr '\n' '|' <"$LOG")"; return 1; }
  # Two presses on their ticks, each a down and its up, through XTest: the route X gives an unforced run.
  reasons=""
  timeline_reasons "$START_CLICK_MS" "" "$interval" F5 "$(receiver_timeline "$LOG")"
  sources=$(receiver_sources "$LOG" "$START_CLICK_MS" | paste -sd '|')
  [ "$sources" = "Virtual core XTEST keyboard" ] || reasons+=" the keys came from \"$sources\";"
  [ -z "$reasons" ] || { echo "$reasons (receiver log: $(head -n 12 "$LOG" | tr '\n' '|'))"; return 1; }
}
