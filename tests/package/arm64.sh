#!/usr/bin/env bash
# The arm64 packages (Raspberry Pi OS is Debian 12 for arm64; Debian 13's too), as arm64_build.sh built them:
# lintian finds no error, each is for arm64 and holds an arm64 program, and it has the amd64 package's files
# and dependencies of its release (the same packaging, dependencies from the program). Then it installs with
# apt from the release's repository (dist/apt, added as users add it), with its arm64 dependencies: Debian 12's
# in a fresh arm64 root, Debian 13's in a fresh multiarch root (arm64 beside this machine's, the one it was
# cross-built in), the same version as the one built; every library its program links comes from an
# arm64 package that Depends names; and its program, run under emulation on this machine's X display, presses
# F5 through XTest into the tests' own receiver (built for this machine) at its ticks, each press with its
# release, nothing after the stop; prints the presses' gaps.
#
#   bash tests/package/arm64.sh [CODENAME...]     (default: bookworm trixie)
#
# Needs root, the arm64 build of each release (bash tests/package/arm64_build.sh [CODENAME...]), the linux
# preset built (its receiver) and its package, the Debian 13 build's package (tests/desktops/debian13_build.sh;
# the amd64 ones to compare with), the release made from them (bash scripts/release.sh), xdotool and lintian.
# shellcheck disable=SC2317 # the helpers run through check, wait_for and the EXIT trap
set -uo pipefail
# shellcheck source=SCRIPTDIR/arm64_root.sh
source "$(dirname "$0")/arm64_root.sh"
# shellcheck source=SCRIPTDIR/repository.sh
source "$(dirname "$0")/repository.sh"
cd "$(dirname "$0")/../.." || exit 2

# The presses come every 5 s; the arm64 program runs emulated, yet its presses are judged with the native
# tolerance of the timeline (Debian 12's XTest presses reached the receiver 15-20 ms past their ticks, Debian
# 13's 92-176 ms, all of a run's presses late by about the same).
INTERVAL=5
PRESSES=3

[ -x "$RECEIVER" ] || { echo "arm64: build the linux preset first (its receiver)" >&2; exit 2; }
start_test arm64
start_root_display

# The program's package of build folder $1, and the amd64 one that release $2's packaging made (the Debian 13
# build's for trixie): empty where there is none.
package_in() { find "$1" -maxdepth 1 -name "timedkey_*_${2}.deb" 2>/dev/null | head -n 1; }
amd64_package_for() { package_in "$([ "$1" = bookworm ] && echo build/linux || echo build/debian13)" amd64; }

lintian_clean() {
  local output status
  output=$(lintian --fail-on error --display-info "$1" 2>&1)
  status=$?
  output=${output//running with root privileges is not recommended!/}
  grep . <<<"$output" | sed 's/^/  lintian: /'
  return "$status"
}
paths_of() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }' | sort; }
# Package $1 has the files and the fields Depends, Recommends and Suggests of package $2.
same_as_amd64() {
  local field differs=""
  [ "$(paths_of "$1")" = "$(paths_of "$2")" ] ||
    differs+=$(diff <(paths_of "$2") <(paths_of "$1") | sed -n 's/^[<>]/  &/p')
  for field in Depends Recommends Suggests; do
    [ "$(dpkg-deb -f "$1" "$field")" = "$(dpkg-deb -f "$2" "$field")" ] ||
      differs+=$'\n'"  $field: $(dpkg-deb -f "$1" "$field") (amd64: $(dpkg-deb -f "$2" "$field"))"
  done
  [ -z "$differs" ] || echo "$differs"
  [ -z "$differs" ]
}
# Every library the program of package $1, as installed in root $3 of release $2, links comes from an arm64
# package that the package's Depends names: checks.sh's check, asked of the root's dpkg (through $4,
# in_arm64_root or in_root); a library that no arm64 package there holds is one an arm64 machine would lack.
depends_cover_arm64_libraries() {
  local depends libraries library package missing=""
  depends=" $(dpkg-deb -f "$1" Depends | sed 's/([^)]*)//g; s/[,|]/ /g') "
  libraries=$(readelf -dW "$3/usr/bin/timedkey" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  [ -n "$libraries" ] || { echo "  no library read from $3/usr/bin/timedkey"; return 1; }
  for library in $libraries; do
    package=$("$4" "$2" "$3" dpkg -S "*/aarch64-linux-gnu/$library" 2>/dev/null | sed -n 's/:arm64: .*//p' | head -n 1)
    if [ -z "$package" ]; then
      missing+=" $library (in no arm64 package)"
    elif [[ $depends != *" $package "* ]]; then
      missing+=" $library ($package)"
    fi
  done
  [ -z "$missing" ] || { echo "  not in Depends:$missing"; return 1; }
  echo "  $(wc -w <<<"$libraries") libraries linked, each from an arm64 package that Depends names"
}
# Package $1 is for arm64, and its program is an arm64 one.
for_arm64() {
  local what
  [ "$(dpkg-deb -f "$1" Architecture)" = arm64 ] || { echo "  Architecture: $(dpkg-deb -f "$1" Architecture)"; return 1; }
  what=$(dpkg-deb --fsys-tarfile "$1" | tar -xO ./usr/bin/timedkey | file -b -)
  [[ $what == "ELF 64-bit LSB pie executable, ARM aarch64"* ]] || { echo "  /usr/bin/timedkey: $what"; return 1; }
}

# The receiver's log LOG against the run's timeline: the presses due between the start click (START_CLICK_MS)
# and the stop click at epoch ms $1, each at its tick, each F5 with its release, nothing after the stop; at
# least PRESSES of them. Prints what it found.
presses_on_ticks() {
  local verdict
  verdict=$(timeline_verdict "$START_CLICK_MS" "$1" "$INTERVAL" F5 "$(receiver_timeline "$LOG")")
  local status=$?
  echo "  $verdict"
  [ "$status" = 0 ] || return 1
  [ "$(count_lines ' press ')" -ge "$PRESSES" ] || { echo "  fewer than $PRESSES presses"; return 1; }
}

# --- The cases, for release $1 (codename) $2 (version).
package_on() {
  local codename=$1 tag="Debian $2 arm64" deb amd64_deb root=$WORK/$1 program_pid stop started
  # Debian 13's package goes into the multiarch root it was cross-built in, with the arm64 libraries there:
  # an arm64 root of Debian 13 takes minutes to make under emulation, even with the program's libraries alone.
  local made=new_arm64_root run_in=in_arm64_root kind="arm64 root"
  [ "$codename" != "$ARM64_CROSS_RELEASE" ] ||
    made=new_cross_arm64_root run_in=in_root kind="multiarch root (arm64 beside this machine's)"
  deb=$(package_in "${ARM64_BUILDS[$1]}" arm64)
  amd64_deb=$(amd64_package_for "$1")
  step "$tag: the package is built (bash tests/package/arm64_build.sh $1)" test -n "$deb" || return
  check "$tag: lintian reports no error on $deb" lintian_clean "$deb"
  check "$tag: the package is for arm64 and holds an arm64 program" for_arm64 "$deb"
  if [ -n "$amd64_deb" ]; then
    check "$tag: the package has the files, dependencies, recommendations and suggestions of $amd64_deb" \
      same_as_amd64 "$deb" "$amd64_deb"
  else
    echo "  $tag: no amd64 package of the release to compare with"
  fi

  started=$SECONDS
  step "$tag: a fresh $kind" "$made" "$codename" "$root" || return
  installed() {
    serve_repository && add_repository "$run_in" "$codename" "$root" "$codename" || return 1
    # shellcheck disable=SC2016 # dpkg-query's own field
    if ! "$run_in" "$codename" "$root" apt-get install -y -q timedkey:arm64 >"$WORK/$codename-install.log" 2>&1 ||
      [ "$("$run_in" "$codename" "$root" dpkg-query -W -f '${Architecture}' timedkey)" != arm64 ] ||
      [ "$(installed_version "$run_in" "$codename" "$root" timedkey)" != "$(dpkg-deb -f "$deb" Version)" ] ||
      [ ! -x "$root/usr/bin/timedkey" ]; then
      tail -n 20 "$WORK/$codename-install.log" | tag_lines "$tag"
      return 1
    fi
  }
  step "$tag: from the release's repository, apt-get install timedkey:arm64 there takes ${deb##*/}, with its arm64 dependencies" \
    installed || { remove_root "$root"; return; }
  echo "  $tag: root unpacked and the package installed in $((SECONDS - started)) s"
  check "$tag: Depends names the arm64 package of every library the program links" \
    depends_cover_arm64_libraries "$deb" "$codename" "$root" "$run_in"

  "$run_in" "$codename" "$root" /usr/bin/timedkey >"$WORK/$codename-program.log" 2>&1 &
  program_pid=$!
  PIDS+=("$program_pid")
  presses() {
    if ! press_into_receiver "$program_pid" 120 "$WORK/$codename-keys.log" "$INTERVAL" >"$WORK/$codename-drive.log" 2>&1 ||
      ! wait_for $((INTERVAL * PRESSES * 2)) at_least_lines ' release F5 ' "$PRESSES"; then
      cat "$WORK/$codename-drive.log" "$WORK/$codename-program.log" | tag_lines "$tag"
      echo "  receiver log: $(tr '\n' '|' <"$LOG")"
      return 1
    fi
    xdotool windowfocus --sync "$PROGRAM_WINDOW"
    xdotool key space
    stop=$(now_ms)
    xdotool windowfocus --sync "$RECEIVER_WINDOW"
    # What must not come: a press at the next tick, with the tolerance it may be late by.
    sleep $((INTERVAL + 1))
    presses_on_ticks "$stop"
  }
  check "$tag: the installed program, under emulation, presses F5 every $INTERVAL s into an X receiver, none after the stop" presses
  stop_processes
  remove_root "$root"
}

for_each_release package_on "$@"
finish
