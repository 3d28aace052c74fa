#!/usr/bin/env bash
# Runs a command in a virtual machine whose kernel runs what this machine's cannot (32-bit code, uinput).
#
#   bash tests/vm/run.sh [--timeout SECONDS] [--mem MB] [--gpu] -- COMMAND [ARGS...]
#
# The guest boots Debian's own kernel package with an initramfs made here from busybox-static, and takes this
# machine's root read-only under a tmpfs overlay: it runs exactly the programs installed here, and whatever
# it installs or changes is thrown away. The checkout is shared writable at its own path and COMMAND runs as
# root in the current directory; its output is shown and its exit status is returned (124 on a timeout).
# Kernel and initramfs are kept in build/vm/ of the checkout, so later runs boot at once; the initramfs is
# made again when anything that goes into it changes (init, the module list, the kernel version, busybox).
set -euo pipefail

timeout=1800
mem=4096
# --gpu: a virtual display card (virtio-gpu: a KMS device and a render node, drawn by Mesa in software) for
# compositors that draw only on a DRM device; the job loads its module (modprobe -d build/vm/kernel
# virtio_gpu). The other groups go without it.
gpu=()
while [ $# -gt 0 ]; do
  case $1 in
    --timeout) timeout=$2; shift 2 ;;
    --mem) mem=$2; shift 2 ;;
    --gpu) gpu=(-device virtio-gpu-pci); shift ;;
    --) shift; break ;;
    *) echo "usage: $0 [--timeout SECONDS] [--mem MB] [--gpu] -- COMMAND [ARGS...]" >&2; exit 2 ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: $0 [--timeout SECONDS] [--mem MB] [--gpu] -- COMMAND [ARGS...]" >&2; exit 2; }

here=$(CDPATH="" cd -- "$(dirname "${BASH_SOURCE[0]}")" && pwd)
checkout=$(git -C "$PWD" rev-parse --show-toplevel 2>/dev/null || { CDPATH="" cd -- "$here/../.." && pwd; })
case $PWD in
  "$checkout" | "$checkout"/*) ;;
  *) echo "run.sh: run it from inside the checkout ($checkout)" >&2; exit 2 ;;
esac
# The guest's kernel command line carries the paths: they must hold no blank.
[[ "$checkout" != *[[:space:]]* ]] || { echo "run.sh: the checkout path has a blank: $checkout" >&2; exit 2; }
vm="$checkout/build/vm"
mkdir -p "$vm"

# The kernel package that the installed release's metapackage names, unpacked; its version in
# kernel/version. Unpacked again when the metapackage names another.
prepare_kernel() {
  local package
  package=$(apt-cache depends linux-image-amd64 | sed -n 's/^ *Depends: \(linux-image-[^ ]*\)$/\1/p' | head -n 1)
  [ -n "$package" ] || { echo "run.sh: no kernel package found (apt-get update first)" >&2; return 1; }
  if [ ! -s "$vm/kernel/version" ] || [ "$(cat "$vm/kernel/package" 2>/dev/null)" != "$package" ]; then
    rm -rf "$vm/kernel" "$vm/download"
    mkdir -p "$vm/download"
    (cd "$vm/download" && apt-get download -q "$package" >/dev/null 2>&1)
    dpkg-deb -x "$vm"/download/*.deb "$vm/kernel"
    rm -rf "$vm/download"
    ls "$vm/kernel/lib/modules" >"$vm/kernel/version"
    echo "$package" >"$vm/kernel/package"
  fi
}

# Copies module $2 of kernel version $1 into the initramfs tree $3 after the modules it depends on, and
# lists it in the tree's load order.
add_module() {
  local path dependency
  grep -qx "$2" "$3/modules/order" 2>/dev/null && return 0
  path=$(find "$vm/kernel/lib/modules/$1" -name "$2.ko" | head -n 1)
  [ -n "$path" ] || { echo "run.sh: module $2 is missing from the kernel package" >&2; return 1; }
  for dependency in $(strings "$path" | sed -n 's/^depends=//p' | tr , ' '); do
    add_module "$1" "$dependency" "$3" || return 1
  done
  cp "$path" "$3/modules/"
  echo "$2" >>"$3/modules/order"
}

# What goes into the initramfs: busybox and the applets the guest's first process uses; the modules it
# loads (the root comes over 9p on virtio; overlay makes it writable; the key tests need uinput and evdev).
APPLETS=(sh mount insmod mkdir sed tr ln chroot ip hostname sync poweroff cat echo)
MODULES=(virtio_pci 9pnet_virtio 9p overlay uinput evdev)

# Names everything the image is made of, so that a change to any of it makes a new image.
initramfs_key() {
  {
    echo "kernel $1"
    echo "applets ${APPLETS[*]}"
    echo "modules ${MODULES[*]}"
    sha256sum /bin/busybox "$here/init" | cut -d' ' -f1
    declare -f add_module prepare_initramfs
  } | sha256sum | cut -d' ' -f1
}

# busybox, the guest's first process and the modules it loads, as a newc cpio archive; kept until its key
# changes.
prepare_initramfs() {
  local version=$1 key tree module applet
  key=$(initramfs_key "$version")
  [ -s "$vm/initramfs.cpio.gz" ] && [ "$(cat "$vm/initramfs.key" 2>/dev/null)" = "$key" ] && return 0
  tree=$(mktemp -d "$vm/initramfs.XXXXXX")
  mkdir -p "$tree/bin" "$tree/modules" "$tree/proc" "$tree/sys" "$tree/dev"
  cp /bin/busybox "$tree/bin/busybox"
  for applet in "${APPLETS[@]}"; do
    ln -s busybox "$tree/bin/$applet"
  done
  for module in "${MODULES[@]}"; do
    add_module "$version" "$module" "$tree" || return 1
  done
  install -m 755 "$here/init" "$tree/init"
  (cd "$tree" && find . | cpio -o -H newc --quiet | gzip -1) >"$vm/initramfs.cpio.gz.new"
  mv "$vm/initramfs.cpio.gz.new" "$vm/initramfs.cpio.gz"
  echo "$key" >"$vm/initramfs.key"
  rm -rf "$tree"
}

prepare_kernel
version=$(cat "$vm/kernel/version")
prepare_initramfs "$version"
# The module index a job's modprobe reads, made once per kernel.
[ ${#gpu[@]} -eq 0 ] || [ -s "$vm/kernel/lib/modules/$version/modules.dep" ] || depmod -b "$vm/kernel" "$version"

# A job: a folder in the checkout with the script that the guest runs (command) and what comes back from it
# (output, status); the guest's console goes to console.
new_job() {
  local dir
  mkdir -p "$vm/jobs"
  dir=$(mktemp -d "$vm/jobs/job.XXXXXX")
  : >"$dir/output"
  echo "$dir"
}

# The QEMU command that boots the guest for job $1 with the accelerator $2 (kvm or tcg) and the kernel
# parameters $3 added, in "qemu".
guest_command() {
  local flags
  if [ "$2" = kvm ]; then
    flags=(-accel kvm -cpu host)
  else
    # smap=off: with SMAP on, the guest kernel oopses on the return to 32-bit code and 32-bit Wine dies.
    flags=(-accel "tcg,thread=multi,tb-size=1024" -cpu "max,smap=off")
  fi
  qemu=(qemu-system-x86_64 "${flags[@]}" -smp "$((cores < 4 ? cores : 4))" -m "$mem"
    -kernel "$vm/kernel/boot/vmlinuz-$version" -initrd "$vm/initramfs.cpio.gz"
    -append "console=ttyS0 quiet loglevel=3 panic=-1 tk.checkout=$checkout tk.job=${1#"$checkout"/}${3:+ $3}"
    "${gpu[@]}" -display none -monitor none -serial "file:$1/console" -no-reboot -nic none
    -virtfs "local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap"
    -virtfs "local,path=$checkout,mount_tag=checkout,security_model=none,multidevs=remap")
}

# KVM runs the guest at the machine's own speed, but not every KVM boots it: on a nested, paravirtual one
# (kvm-pvm) the guest kernel stops for good right after its set-up code, and a job would wait out its whole
# timeout. So KVM is taken only where a probe boot runs an empty job within PROBE_SECONDS (about 3 s where
# KVM works, 5-7 s emulated; the rest is room for a busy machine); else the guest is emulated. The verdict
# holds until this machine boots again or the device, the kernel or QEMU changes.
PROBE_SECONDS=30
choose_accel() {
  local key probe started
  if [ ! -w /dev/kvm ]; then
    accel=tcg
    return 0
  fi
  key="$(cat /proc/sys/kernel/random/boot_id) $(stat -L -c %t:%T /dev/kvm) $version $(qemu-system-x86_64 --version | head -n 1)"
  if [ "$(sed -n 1p "$vm/accel" 2>/dev/null)" = "$key" ]; then
    accel=$(sed -n 2p "$vm/accel")
    return 0
  fi
  probe=$(new_job)
  echo 'exit 0' >"$probe/command"
  # The kernel's own lines on the console say how far a probe that fails got.
  guest_command "$probe" kvm "loglevel=6 earlyprintk=serial"
  started=$SECONDS
  timeout --foreground -s KILL "$PROBE_SECONDS" "${qemu[@]}" >"$probe/qemu.log" 2>&1 || true
  if [ "$(cat "$probe/status" 2>/dev/null)" = 0 ]; then
    accel=kvm
  else
    accel=tcg
    echo "run.sh: KVM did not run the guest's empty job within ${PROBE_SECONDS} s (QEMU ended after" \
      "$((SECONDS - started)) s; the guest's console: \"$(tail -n 1 "$probe/console" 2>/dev/null | tr -d '\r')\";" \
      "QEMU said: \"$(tail -n 1 "$probe/qemu.log" | tr -d '\r')\"), so the guest runs emulated" >&2
  fi
  rm -rf "$probe"
  printf '%s\n%s\n' "$key" "$accel" >"$vm/accel"
}

cores=$(nproc)
choose_accel
echo "run.sh: the guest runs with $accel" >&2

# The job: a script that the guest runs in the same directory, with the arguments quoted as given.
job=$(new_job)
trap 'rm -rf "$job"' EXIT
{
  printf 'cd %q || exit 125\n' "$PWD"
  printf 'exec'
  printf ' %q' "$@"
  printf '\n'
} >"$job/command"
guest_command "$job" "$accel"

timeout -s KILL "$timeout" "${qemu[@]}" &
qemu_pid=$!
tail -f -n +1 --pid="$qemu_pid" "$job/output" &
tail_pid=$!
qemu_status=0
wait "$qemu_pid" || qemu_status=$?
wait "$tail_pid" 2>/dev/null || true

if [ -s "$job/status" ]; then
  exit "$(cat "$job/status")"
fi
if [ "$qemu_status" = 137 ]; then
  echo "run.sh: the guest did not finish within ${timeout} s and was ended" >&2
  status=124
else
  echo "run.sh: the guest stopped without the job's exit status (qemu exit $qemu_status)" >&2
  status=125
fi
echo "--- last lines of the guest console:" >&2
tail -n 30 "$job/console" >&2 || true
exit $status
