#!/usr/bin/env bash
# The package's install scripts where the key device is real: in the test guest (whose kernel has uinput and
# whose root is this machine's under a discarded overlay). Installing must load the uinput module and have
# udev apply the package's rule to the device node at once; where udev is not running, or neither udevadm nor
# modprobe is there (a container), installing must still succeed.
#
#   bash tests/package/maintainer_scripts.sh      (runs itself in the guest through tests/vm/run.sh)
#
# Needs the linux preset's package (cmake --build --preset linux --target package).
# shellcheck disable=SC2317 # the helpers run through check, wait_for and the EXIT trap
set -uo pipefail
# shellcheck source=SCRIPTDIR/../lib/harness.sh
source "$(dirname "$0")/../lib/harness.sh"
cd "$(dirname "$0")/../.." || exit 2

debs=(build/linux/timedkey_*.deb)
deb=$PWD/${debs[0]}
if [ ! -f "$deb" ]; then
  echo "maintainer_scripts: build the linux preset's package first (cmake --build --preset linux --target package)" >&2
  exit 2
fi
# On this machine: the module index of the guest's kernel (the kernel package has none), which the guest would
# make far more slowly; then the same script in the guest.
if [ -z "${TIMEDKEY_GUEST:-}" ]; then
  kernel_package=build/vm/kernel
  if [ -s "$kernel_package/version" ] &&
    [ ! -s "$kernel_package/lib/modules/$(cat "$kernel_package/version")/modules.dep.bin" ]; then
    depmod -b "$kernel_package" "$(cat "$kernel_package/version")"
  fi
  exec bash tests/vm/run.sh --timeout 1200 -- bash tests/package/maintainer_scripts.sh
fi

# --- Set-up in the guest.
WORK=$(mktemp -d /tmp/timedkey-scripts.XXXXXX)
trap cleanup EXIT
trap 'exit 130' INT TERM
WAIT_SCALE=4
# The guest's root is a chroot to udevadm, which would otherwise ignore every request made in it.
export SYSTEMD_IGNORE_CHROOT=1
# The root is thrown away: dpkg need not sync every file, nor man-db rebuild its index.
echo force-unsafe-io >/etc/dpkg/dpkg.cfg.d/timedkey-test-unsafe-io
rm -f /var/lib/man-db/auto-update
# modprobe looks for the guest kernel's modules where a kernel package puts them, with their index.
kernel=$(uname -r)
mkdir -p "/lib/modules/$kernel"
mount --bind "$PWD/build/vm/kernel/lib/modules/$kernel" "/lib/modules/$kernel" || exit 2
[ -s "/lib/modules/$kernel/modules.dep.bin" ] || depmod "$kernel" || exit 2
# Programs a container lacks, taken away for one case and put back.
tools=("$(command -v udevadm)" "$(command -v modprobe)")

udev_running() { pgrep -x systemd-udevd >/dev/null; }
start_udev() {
  /lib/systemd/systemd-udevd --daemon &&
    wait_for 10 udev_running &&
    udevadm trigger --action=add &&
    udevadm settle --timeout=60
}
udev_gone() { ! udev_running; }
stop_udev() { udev_gone || { udevadm control --exit && wait_for 10 udev_gone; }; }
module_loaded() { [ -d /sys/module/uinput ]; }
# udev's record of the device holds the seat-access tag that the package's rule adds.
rule_applied() { udevadm info --query=property --name=/dev/uinput 2>/dev/null | grep -q '^TAGS=.*:uaccess:'; }
installed() { [[ "$(dpkg-query -W -f='${Status}' timedkey 2>/dev/null)" == "install ok installed" ]]; }

# Case $1: udev "running" or "stopped"; the tools "present" or "absent". Starts without the package and
# without the module, installs, and checks what the scripts could do.
install_case() {
  local name="udev $1, udevadm and modprobe $2" reasons="" details
  dpkg --purge timedkey >/dev/null 2>&1
  if [ "$1" = running ]; then start_udev >/dev/null 2>&1; else stop_udev; fi
  ! module_loaded || rmmod uinput || reasons+=" cannot unload uinput;"
  [ "$1" = stopped ] || ! rule_applied || reasons+=" the device had the tag before installing;"
  if [ "$2" = absent ]; then for tool in "${tools[@]}"; do mv "$tool" "$tool.away"; done; fi
  dpkg -i "$deb" >"$WORK/install.log" 2>&1 || reasons+=" dpkg -i failed: $(tail -n 5 "$WORK/install.log" | tr '\n' ' ');"
  if [ "$2" = absent ]; then for tool in "${tools[@]}"; do mv "$tool.away" "$tool"; done; fi
  installed || reasons+=" not installed;"
  if [ "$2" = present ]; then
    wait_for 10 module_loaded || reasons+=" uinput is not loaded;"
    if [ "$1" = running ]; then wait_for 15 rule_applied || reasons+=" udev did not apply the rule;"; fi
  fi
  details="module $(module_loaded && echo loaded || echo absent), tag $(rule_applied && echo present || echo absent)"
  record "$name: installing succeeds and does what the system allows" "$reasons" "$details"
}

install_case running present
install_case stopped present
install_case stopped absent
finish
