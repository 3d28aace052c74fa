#!/usr/bin/env bash
# Installs what is missing, builds every preset and runs every test: unit tests natively and under Wine,
# then the end-to-end tests that drive the real programs under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
source scripts/display.sh

start_display
trap stop_display EXIT
setup_wine
echo "Windows tests run the ${WINDOWS_PRESET} build under ${WINE}"

presets=(linux windows-i686)
[ "$WINDOWS_PRESET" = windows-i686 ] || presets+=("$WINDOWS_PRESET")
for preset in "${presets[@]}"; do
  cmake --preset "$preset" -DCMAKE_CROSSCOMPILING_EMULATOR="$WINE" >/dev/null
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
# Fuzzing, sanitizer builds, hardening and soak checks.
for check in tests/checks/*.sh; do
  [ -e "$check" ] && run bash "$check"
done

# --- What users download: the Debian package and the Windows zip (built with the windows-i686 preset above)
# are checked; the package is installed, run and removed in the test guest, a throwaway root.
run cmake --build --preset linux --target package
run bash tests/package/checks.sh
run bash tests/package/install.sh

[ $status -eq 0 ] && echo "All test groups passed" || echo "Some test groups FAILED"
exit $status
