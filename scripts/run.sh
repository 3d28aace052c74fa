#!/usr/bin/env bash
# Installs what building and running the Linux program needs (not what the tests need), builds the
# program alone and starts it on the current X or Wayland display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh run
cmake --preset run >/dev/null
cmake --build --preset run --target timedkey
exec build/run/timedkey
