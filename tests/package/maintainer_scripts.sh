#!/usr/bin/env bash
# The packages' install scripts where the key device is real: in the test guest (whose kernel has uinput and
# whose root is this machine's under a discarded overlay). Installing the key device's package must load the
# uinput module and have udev apply its rule to the device node at once; where udev is not running, or neither
# udevadm nor modprobe is there (a container), installing must still succeed. Installing the program's package
# alone touches neither. Purging the key device's package takes the access back at once.
#
#   bash tests/package/maintainer_scripts.sh      (runs itself in the guest through tests/vm/run.sh)
#
# Needs the linux preset's packages (cmake --build --preset linux --target package).
# shellcheck disable=SC2317 # the helpers run through check, wait_for and the EXIT trap
set -uo pipefail
# shellcheck source=SCRIPTDIR/../lib/harness.sh
source "$(dirname "$0")/../lib/harness.sh"
cd "$(dirname "$0")/../.." || exit 2

programs=(build/linux/timedkey_*.deb)
keydevices=(build/linux/timedkey-keydevice_*.deb)
if [ ! -f "${programs[0]}" ] || [ ! -f "${keydevices[0]}" ]; then
  echo "maintainer_scripts: build the linux preset's packages first (cmake --build --preset linux --target package)" >&2
  exit 2
fi
declare -A package_files=([timedkey]=$PWD/${programs[0]} [timedkey-keydevice]=$PWD/${keydevices[0]})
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
# udev's record of the device holds the seat-access tag that the package's rule adds. Tags stay in TAGS once
# given (systemd 247 on); CURRENT_TAGS has those of the rules in force, which logind goes by.
rule_applied() { udevadm info --query=property --name=/dev/uinput 2>/dev/null | grep -q '^TAGS=.*:uaccess:'; }
rule_gone() { ! udevadm info --query=property --name=/dev/uinput 2>/dev/null | grep -q '^CURRENT_TAGS=.*:uaccess:'; }
installed() { [[ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" == "install ok installed" ]]; }

# Case: package $1; udev $2, "running" or "stopped"; the tools $3, "present" or "absent". Starts without
# either package and without the module, installs, and checks what the scripts could do: the key device's
# load the module and apply the rule where the system allows, the program's do neither.
install_case() {
  local package=$1 name="$1 with udev $2, udevadm and modprobe $3" reasons="" details
  dpkg --purge timedkey-keydevice timedkey >/dev/null 2>&1
  if [ "$2" = running ]; then start_udev >/dev/null 2>&1; else stop_udev; fi
  ! module_loaded || rmmod uinput || reasons+=" cannot unload uinput;"
  [ "$2" = stopped ] || ! rule_applied || reasons+=" the device had the tag before installing;"
  if [ "$3" = absent ]; then for tool in "${tools[@]}"; do mv "$tool" "$tool.away"; done; fi
  dpkg -i "${package_files[$package]}" >"$WORK/install.log" 2>&1 ||
    reasons+=" dpkg -i failed: $(tail -n 5 "$WORK/install.log" | tr '\n' ' ');"
  if [ "$3" = absent ]; then for tool in "${tools[@]}"; do mv "$tool.away" "$tool"; done; fi
  installed "$package" || reasons+=" not installed;"
  if [ "$package" = timedkey ]; then
    # Whatever the scripts would have started has had its time when udev has handled every event.
    udevadm settle --timeout=30 2>/dev/null
    ! module_loaded || reasons+=" uinput was loaded;"
    ! rule_applied || reasons+=" the device has the tag;"
  elif [ "$3" = present ]; then
    wait_for 10 module_loaded || reasons+=" uinput is not loaded;"
    if [ "$2" = running ]; then wait_for 15 rule_applied || reasons+=" udev did not apply the rule;"; fi
  fi
  details="module $(module_loaded && echo loaded || echo absent), tag $(rule_applied && echo present || echo absent)"
  record "$name: installing succeeds and does what the system allows" "$reasons" "$details"
}

# The seat's user may open the node for writing: the ACL that logind gives the user at the seat through the
# rule's tag (the guest has no seat: an unprivileged user, given it by hand).
seat_user_may_write() { setpriv --reuid=nobody --regid=nogroup --clear-groups test -w /dev/uinput; }
# Case: the key device's package, installed with udev running and the seat's user given access, is purged:
# at once udev's record of the node has no seat-access tag, and that user can no longer open it.
purge_case() {
  local reasons="" details
  dpkg --purge timedkey-keydevice timedkey >/dev/null 2>&1
  start_udev >/dev/null 2>&1
  dpkg -i "${package_files[timedkey-keydevice]}" >"$WORK/install.log" 2>&1 ||
    reasons+=" dpkg -i failed: $(tail -n 5 "$WORK/install.log" | tr '\n' ' ');"
  wait_for 15 rule_applied || reasons+=" udev did not apply the rule;"
  setfacl -m u:nobody:rw /dev/uinput && seat_user_may_write || reasons+=" the seat's user got no access to take back;"
  dpkg --purge timedkey-keydevice >"$WORK/purge.log" 2>&1 ||
    reasons+=" dpkg --purge failed: $(tail -n 5 "$WORK/purge.log" | tr '\n' ' ');"
  wait_for 15 rule_gone || reasons+=" the device keeps the tag;"
  ! seat_user_may_write || reasons+=" the seat's user may still open the device;"
  details="current tag $(rule_gone && echo absent || echo present), $(getfacl -p /dev/uinput 2>/dev/null | grep '^user:nobody' || echo 'no ACL')"
  record "timedkey-keydevice purged with udev running: the seat's access is gone at once" "$reasons" "$details"
}

install_case timedkey-keydevice running present
install_case timedkey-keydevice stopped present
install_case timedkey-keydevice stopped absent
install_case timedkey running present
purge_case
finish
