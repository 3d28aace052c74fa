#!/usr/bin/env bash
# Checks that the form layer includes no circle: no two of its files need each other's declarations
# (include_circles.py says how it reads that from the #include lines and the definitions). The portable files
# are read with each platform's part, as each build compiles them together.
set -uo pipefail
# shellcheck source=tests/lib/harness.sh
source "$(dirname "$0")/../lib/harness.sh"
cd "$(dirname "$0")/../.." || exit 2

for platform in unix windows; do
  check "no include circle in vcl/ with vcl/$platform" python3 tests/checks/include_circles.py vcl "vcl/$platform"
done
finish
