#!/usr/bin/env bash
# Installs the Debian package as a user would on a bare root of each Debian release users have, starts the
# installed program, sends one press to a receiver through it, and purges the package again.
#
#   bash tests/package/install.sh [CODENAME...]     (default: every release of tests/newcomer/roots.sh)
#
# Each root is a fresh bare one (tests/newcomer/roots.sh): `apt-get install ./timedkey_*.deb` must pull in
# whatever the package needs from the package registry, and its install scripts must get by without udev or
# a module loader, as in a container. Needs root, the package registry, and the linux preset built with its
# package (cmake --build --preset linux --target package).
# shellcheck disable=SC2317 # the helpers run through check, wait_for and the EXIT trap
set -uo pipefail
# shellcheck source=SCRIPTDIR/../lib/harness.sh
source "$(dirname "$0")/../lib/harness.sh"
# shellcheck source=SCRIPTDIR/../newcomer/roots.sh
source "$(dirname "$0")/../newcomer/roots.sh"
cd "$(dirname "$0")/../.." || exit 2

debs=(build/linux/timedkey_*.deb)
deb=${debs[0]}
if [ ! -f "$deb" ] || [ ! -x "$RECEIVER" ]; then
  echo "install: build the linux preset and its package first (cmake --build --preset linux --target package)" >&2
  exit 2
fi

start_test install
start_root_display

# --- The cases, for release $1 (codename) $2 (version).
package_on() {
  local codename=$1 tag="Debian $2 ($1)" root=$WORK/$1 deb_name
  deb_name=$(basename "$deb")
  step "$tag: a bare root (mmdebstrap --variant=apt) unpacked" new_root "$codename" "$root" || return
  cp "$deb" "$root/tmp/$deb_name"
  chmod 644 "$root/tmp/$deb_name"
  installs() {
    in_root "$codename" "$root" bash -c "apt-get update -q && cd /tmp && apt-get install -y -q ./$deb_name &&
      dpkg -L timedkey" >"$WORK/$codename-install.log" 2>&1 ||
      { tail -n 25 "$WORK/$codename-install.log" | tag_lines "$tag"; return 1; }
    grep '^/' "$WORK/$codename-install.log" >"$WORK/$codename-files"
    echo "  $tag: apt installed $(grep -c '^Setting up' "$WORK/$codename-install.log") packages"
    [ -x "$root/usr/bin/timedkey" ]
  }
  step "$tag: apt-get install ./$deb_name pulls in what is missing" installs || { remove_root "$root"; return; }

  local program_pid
  in_root "$codename" "$root" /usr/bin/timedkey >"$WORK/$codename-program.log" 2>&1 &
  program_pid=$!
  PIDS+=("$program_pid")
  runs() {
    press_into_receiver "$program_pid" 120 "$WORK/$codename-keys.log" >"$WORK/$codename-drive.log" 2>&1 ||
      { cat "$WORK/$codename-drive.log" "$WORK/$codename-program.log" | tag_lines "$tag"; return 1; }
  }
  check "$tag: /usr/bin/timedkey opens its window and a press of F5 reaches the receiver" runs
  stop_processes

  leaves_nothing() {
    local path left=""
    in_root "$codename" "$root" apt-get purge -y -q timedkey >"$WORK/$codename-purge.log" 2>&1 ||
      { tail -n 20 "$WORK/$codename-purge.log" | tag_lines "$tag"; return 1; }
    while read -r path; do
      [ -f "$root$path" ] || [ -L "$root$path" ] && left+=" $path"
    done <"$WORK/$codename-files"
    [ -d "$root/usr/share/doc/timedkey" ] && left+=" /usr/share/doc/timedkey/"
    [ -e "$root/var/lib/dpkg/info/timedkey.list" ] && left+=" (dpkg still lists it)"
    [ -z "$left" ] || echo "  $tag: left behind:$left"
    [ -z "$left" ]
  }
  check "$tag: apt-get purge timedkey leaves none of its $(grep -c . "$WORK/$codename-files") paths' files" \
    leaves_nothing
  remove_root "$root"
}

for_each_release package_on "$@"
finish
