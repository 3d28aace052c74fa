#!/usr/bin/env bash
# The benchmark's series in the virtual machine, whose kernel has uinput: the program on the kernel's key
# device beside a `sleep 1; ydotool key` loop through ydotoold, quiet and with two busy loops, through sway
# (headless output, libinput input) into the Wayland receiver. Started by bench/run.sh:
#
#   bash tests/vm/run.sh -- bash bench/guest.sh RESULTS PRESSES
#
# RESULTS is a folder of the checkout, which the guest shares; the figures are the emulated guest's.
# shellcheck disable=SC2034 # PRESSES and RESULTS are read by the series
# Sets up as the uinput tests do (root, the binaries, WORK, the clean-up) and brings their udev, sway and
# typer.
# shellcheck source=tests/e2e/guest/uinput_keys.sh
source "$(dirname "$0")/../tests/e2e/guest/uinput_keys.sh"
RESULTS=$(realpath "$1")
PRESSES=$2
# shellcheck source=bench/measure.sh
source bench/measure.sh
# shellcheck source=bench/peers.sh
source bench/peers.sh

start_udev || { echo "udev did not start" >&2; exit 1; }
if ! start_sway || ! start_typer; then
  echo "sway did not start ($(tail -n 5 "$WORK/sway.log" | tr '\n' ' '))" >&2
  exit 1
fi
for load in quiet busy; do
  run_series uinput "$load" series_uinput
  run_series ydotool-loop "$load" series_ydotool_loop
done
