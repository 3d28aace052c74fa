#!/usr/bin/env bash
# Installs what is missing, builds every preset and runs every test: unit tests natively and under Wine,
# then the end-to-end tests that drive the real programs under Xvfb and weston, and in a virtual machine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
source scripts/display.sh

start_display
trap stop_display EXIT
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

status=0
run() {
  echo "== $*"
  "$@" || status=1
}
run ctest --preset linux
run ctest --preset "$WINDOWS_PRESET"
for e2e in tests/e2e/*_e2e.sh; do
  run bash "$e2e"
done

# Fuzzing, sanitizer builds, hardening, soak and reproducibility checks.
for check in tests/checks/*.sh; do
  [ -e "$check" ] && run bash "$check"
done

# --- What users download: the Debian package and the Windows zip (built with the windows-i686 preset above).
run cmake --build --preset linux --target package
run bash tests/package/checks.sh

# --- In the virtual machine, what this machine's kernel cannot do. The kernel's key route (uinput): the real
# program through Xorg (libinput hot-plug) and through sway, with receivers and a reader of its device.
run bash tests/vm/run.sh --timeout 1800 -- bash tests/e2e/guest/uinput_keys.sh
# sway's virtual keyboard: the real program, not forced and without the key device, takes it.
run bash tests/vm/run.sh --timeout 1800 -- bash tests/e2e/guest/virtual_keyboard_keys.sh
# The package installed, run and removed in the guest's throwaway root.
run bash tests/package/install.sh
# The 32-bit program, where this machine cannot run it.
if [ "$WINDOWS_PRESET" != windows-i686 ]; then
  run bash tests/vm/run.sh --timeout 2400 -- bash tests/vm/windows-tests.sh
fi
[ $status -eq 0 ] && echo "All test groups passed" || echo "Some test groups FAILED"
exit $status
