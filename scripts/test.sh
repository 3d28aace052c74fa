#!/usr/bin/env bash
# Installs what is missing, builds every preset and runs every test: unit tests natively and under Wine,
# then the end-to-end tests that drive the real programs under Xvfb and weston, and in a virtual machine.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS=0
bash scripts/setup.sh
# Where the minutes go: the set-up, the builds and each group, printed at the end.
TIMES=("$SECONDS setup")
# The Debian roots of the later groups are made meanwhile (minutes each on a new machine, mostly downloads).
# A group that finds a root missing waits for this job, and shows its log where the job did not make it.
roots_log=$(mktemp "${TMPDIR:-/tmp}/timedkey-roots.XXXXXX")
# The arm64 packages are built meanwhile too, Debian 12's under emulation, Debian 13's cross-built (their roots
# made first, beside the others rather than after them), at a lower priority than the timed tests in front:
# minutes of compiling, mostly hidden.
arm64_log=$(mktemp "${TMPDIR:-/tmp}/timedkey-arm64.XXXXXX")
nice -n 10 bash tests/package/arm64_build.sh >"$arm64_log" 2>&1 &
arm64_job=$!
bash tests/desktops/cache_roots.sh >"$roots_log" 2>&1 &
export TIMEDKEY_ROOTS_JOB_PID=$! TIMEDKEY_ROOTS_JOB_LOG=$roots_log
# shellcheck source=tests/lib/wine.sh
source tests/lib/wine.sh

# One display of its own and one Wine prefix for every test group below.
start_display
OWN_DISPLAY=1
[ -n "${WINEPREFIX:-}" ] || OWN_PREFIX=1
trap wine_cleanup EXIT
setup_wine
if [ "$WINDOWS_PRESET" = windows-i686 ]; then
  echo "Windows tests run the 32-bit build on this machine under ${WINE}"
else
  echo "Windows tests run the 64-bit build on this machine under ${WINE}, and the 32-bit build in a virtual" \
    "machine under 32-bit Wine (this kernel runs no 32-bit code)"
fi

cmake --preset linux >/dev/null
cmake --preset windows-i686 -DCMAKE_CROSSCOMPILING_EMULATOR=/usr/lib/wine/wine >/dev/null
presets=(linux windows-i686)
if [ "$WINDOWS_PRESET" != windows-i686 ]; then
  cmake --preset "$WINDOWS_PRESET" -DCMAKE_CROSSCOMPILING_EMULATOR="$WINE" >/dev/null
  presets+=("$WINDOWS_PRESET")
fi
for preset in "${presets[@]}"; do
  cmake --build --preset "$preset"
done
TIMES+=("$((SECONDS - ${TIMES[0]%% *})) builds and the Wine prefix")

# Each group prints its own cases; here a group counts as one case.
run() {
  local start=$SECONDS
  echo "== $*"
  check "$*" "$@"
  TIMES+=("$((SECONDS - start)) $*")
}
run ctest --preset linux
run ctest --preset "$WINDOWS_PRESET"
for e2e in tests/e2e/*_e2e.sh; do
  run bash "$e2e"
done

# Fuzzing, sanitizer builds, hardening, soak, reproducibility and shellcheck over every shell script.
for check in tests/checks/*.sh; do
  [ -e "$check" ] && run bash "$check"
done

# --- What users download: the Debian package and the Windows zip (built with the windows-i686 preset above).
run cmake --build --preset linux --target package
run bash tests/package/checks.sh
# --- From where users start: bare Debian 12 and 13 roots. A newcomer's README run command in a fresh clone.
run bash tests/newcomer/newcomer.sh
# --- The checkout built once on Debian 13 (build/debian13, with its package), every warning an error, and
# its unit tests. GNOME, headless, in a Debian 13 root: that build's program, not forced and without the key
# device, takes the RemoteDesktop portal; its dialog answered, then refused. KDE (KWin nested in an Xvfb) in
# another: the Debian 13 package takes the portal too, through Plasma's own dialog.
run bash tests/desktops/debian13_build.sh
run bash tests/desktops/gnome_keys.sh
run bash tests/desktops/kde_keys.sh
# labwc and cage, the wlroots compositors people run, and Mir, headless in a Debian 13 root: the program takes
# the virtual keyboard, and Firefox, Chromium and SDL's key checker read its F5 back; on Mir as it comes, with
# its virtual keyboard off, its notice says that no key will go out.
run bash tests/desktops/compositors.sh
# The packages installed, run and purged in bare roots of each release (the Debian 13 build's on Debian 13).
run bash tests/package/install.sh
# The arm64 packages (Raspberry Pi OS: Debian 12, and Debian 13): their builds and unit tests under emulation,
# from the job above; then their checks, and each one's program, installed (Debian 12's in an arm64 root,
# Debian 13's in the multiarch root it was cross-built in), pressing into a receiver.
# shellcheck disable=SC2317 # run calls it
arm64_built() {
  local status=0
  wait "$arm64_job" || status=$?
  sed 's/^/  /' "$arm64_log"
  return "$status"
}
run arm64_built
# --- The release, made by its one command from the builds above, and taken as users take it: its apt
# repository added with its key in bare Debian 12 and 13 roots, installs, an upgrade from Debian 12's build to
# Debian 13's, the key device's purge; the arm64 packages below install from it too.
run bash tests/package/release.sh
run bash tests/package/arm64.sh
# The last group that needs a root is done: the roots job has ended, and made every root.
# shellcheck disable=SC2317 # run calls it
roots_job_made_every_root() { wait "$TIMEDKEY_ROOTS_JOB_PID" || { sed 's/^/  /' "$roots_log"; return 1; }; }
run roots_job_made_every_root

# --- In the virtual machine, what this machine's kernel cannot do. Each guest group may take its share of the
# run and no more: 20 minutes (30 for the Windows group), with room above what each takes emulated on a busy
# 2-core machine (4-5 min; the Windows group up to 20); then run.sh ends the guest and shows its console. The kernel's key route (uinput): the real
# program through Xorg (libinput hot-plug) and through sway, with receivers and a reader of its device.
run bash tests/vm/run.sh --timeout 1200 -- bash tests/e2e/guest/uinput_keys.sh
# The package's install scripts: the key device's module loaded and its rule applied, and nothing failing
# without udev.
run bash tests/package/maintainer_scripts.sh
# sway's virtual keyboard: the real program, not forced and without the key device, takes it.
run bash tests/vm/run.sh --timeout 1200 -- bash tests/e2e/guest/virtual_keyboard_keys.sh
# The 32-bit program, where this machine cannot run it.
if [ "$WINDOWS_PRESET" != windows-i686 ]; then
  run bash tests/vm/run.sh --timeout 1800 -- bash tests/vm/windows-tests.sh
fi
echo "Seconds, the longest first (all: ${SECONDS}s):"
printf '%s\n' "${TIMES[@]}" | sort -rn | sed 's/^/  /'
echo "Test groups:"
finish
