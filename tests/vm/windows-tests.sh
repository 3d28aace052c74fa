#!/usr/bin/env bash
# The Windows unit and end-to-end tests on the 32-bit build under 32-bit Wine, for a machine whose kernel runs
# 32-bit code (the test guest: bash tests/vm/run.sh -- bash tests/vm/windows-tests.sh). Needs the
# windows-i686 preset built, with /usr/lib/wine/wine as its test emulator. Keeps a ready Wine prefix in
# build/vm/ so that the next run skips the slow first start of Wine.
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 2
# Everything is emulated here: the tests wait up to this many times longer for what they poll (set before
# the harness, which takes 1 where none is given).
export WAIT_SCALE=${WAIT_SCALE:-4}
# and the presses are judged by the emulated guest's tolerance (tests/lib/timeline.sh).
export TIMELINE_KIND=${TIMELINE_KIND:-guest}
# shellcheck source=tests/lib/wine.sh
source tests/lib/wine.sh

export WINEARCH=win32 WINEPREFIX=/tmp/timedkey-wine32
wine_env

started=$EPOCHSECONDS
elapsed() { echo "$((EPOCHSECONDS - started)) s"; }

"$WINE" --version >/dev/null 2>&1 || { echo "32-bit Wine cannot start here: $("$WINE" --version 2>&1)"; exit 1; }
start_display || exit 1
trap 'stop_display; wineserver -k 2>/dev/null' EXIT

saved="build/vm/wine32-prefix-$("$WINE" --version | tr -c 'A-Za-z0-9.\n' -).tar.zst"
mkdir -p "$WINEPREFIX"
if [ -s "$saved" ]; then
  tar -I zstd -xf "$saved" -C "$WINEPREFIX"
  echo "32-bit Wine prefix restored from $saved in $(elapsed)"
else
  "$WINE" wineboot -i >/dev/null 2>&1
  forgo_crash_debugger
  wineserver -w
  tar -I 'zstd -3 -T0' -cf "$saved.new" -C "$WINEPREFIX" . && mv "$saved.new" "$saved"
  echo "32-bit Wine prefix made in $(elapsed)"
fi

# 32-bit Wine maps program images from the 9p share of the checkout wrongly (code reads as zeros, and the
# programs crash in main), while a copy on the guest's own file system runs: the build is copied there and
# put in its place, at the same path.
build=build/windows-i686
if [ "$(findmnt -n -o FSTYPE -T "$build")" = 9p ]; then
  cp -a "$build" /tmp/windows-i686 && mount --bind /tmp/windows-i686 "$build" || exit 1
fi

# One desktop for every group below, up before them: each program's own start of it fails here under load.
RECEIVER=$PWD/$build/tests/e2e/key_receiver.exe
hold_wine_desktop 300 /tmp/timedkey-desktop-ready ||
  { echo "the Wine desktop did not start in $((300 * WAIT_SCALE)) s"; exit 1; }
echo "Wine desktop up after $(elapsed)"

# Each group prints its own cases; here a group counts as one case.
run() {
  local begun=$EPOCHSECONDS
  echo "== $* (32-bit build, 32-bit Wine in the guest)"
  check "$*" "$@"
  echo "== $1 ${2:-}: $((EPOCHSECONDS - begun)) s"
}
run ctest --preset windows-i686
for e2e in tests/e2e/windows*_e2e.sh; do
  run bash "$e2e"
done
echo "32-bit Windows tests in the guest: $(elapsed) in all; test groups:"
finish
