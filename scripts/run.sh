#!/usr/bin/env bash
# Installs what is missing, builds the Linux program and starts it on the current X or Wayland display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset linux >/dev/null
cmake --build --preset linux --target timedkey
exec build/linux/timedkey
