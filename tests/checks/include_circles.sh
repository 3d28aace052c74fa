#!/usr/bin/env bash
# Checks that the form layer's portable files include no circle: no two of them need each other's
# declarations (include_circles.py says how it reads that from the #include lines and the definitions). The
# platform parts (vcl/unix, vcl/windows) implement the portable headers beside them and are not read.
set -uo pipefail
# shellcheck source=tests/lib/harness.sh
source "$(dirname "$0")/../lib/harness.sh"
cd "$(dirname "$0")/../.." || exit 2

check "no include circle in vcl/" python3 tests/checks/include_circles.py vcl
finish
