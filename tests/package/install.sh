#!/usr/bin/env bash
# Installs the Debian packages as a user would on a bare root of each Debian release users have: the
# program's package, which must install no system configuration, then starts the installed program, sends one
# press to a receiver through it; then the key device's package, which installs the udev rule and the
# modules-load entry; and purges both again.
#
#   bash tests/package/install.sh [CODENAME...]     (default: every release of tests/lib/roots.sh)
#
# Each root is a fresh bare one (tests/lib/roots.sh): `apt-get install ./timedkey_*.deb` must pull in
# whatever the package needs from the package registry, and the install scripts must get by without udev or
# a module loader, as in a container. Debian 13 gets the package built on Debian 13 (build/debian13), where
# there is one, else the Debian 12 one. Needs root, the package registry, and the linux preset built with its
# packages (cmake --build --preset linux --target package).
# shellcheck disable=SC2317 # the helpers run through check, wait_for and the EXIT trap
set -uo pipefail
# shellcheck source=SCRIPTDIR/../lib/harness.sh
source "$(dirname "$0")/../lib/harness.sh"
# shellcheck source=SCRIPTDIR/../lib/roots.sh
source "$(dirname "$0")/../lib/roots.sh"
# shellcheck source=SCRIPTDIR/repository.sh
source "$(dirname "$0")/repository.sh"
cd "$(dirname "$0")/../.." || exit 2

# The program's package and the key device's in folder $1 (empty where there is none).
packages_in() {
  local programs=("$1"/timedkey_*.deb) keydevices=("$1"/timedkey-keydevice_*.deb)
  deb=${programs[0]} keydevice_deb=${keydevices[0]}
  [ -f "$deb" ] || deb=""
  [ -f "$keydevice_deb" ] || keydevice_deb=""
}
packages_in build/linux
if [ -z "$deb" ] || [ -z "$keydevice_deb" ] || [ ! -x "$RECEIVER" ]; then
  echo "install: build the linux preset and its packages first (cmake --build --preset linux --target package)" >&2
  exit 2
fi

start_test install
start_root_display

# Sets deb and keydevice_deb for release $1: the Debian 13 build's packages for trixie where they are built.
packages_for() {
  packages_in build/linux
  [ "$1" = trixie ] || return 0
  local linux_deb=$deb linux_keydevice_deb=$keydevice_deb
  packages_in build/debian13
  if [ -z "$deb" ]; then
    echo "  Debian 13 (trixie): no package built on Debian 13 (build/debian13), so the Debian 12 one"
    deb=$linux_deb
  fi
  keydevice_deb=${keydevice_deb:-$linux_keydevice_deb}
}

# Package $3 ($4, a file of the build) installs with apt in root $2 of release $1, pulling in what is
# missing; its paths are kept in $WORK/$1-$3-files.
installs() {
  local codename=$1 root=$2 package=$3 name log=$WORK/$1-$3-install.log
  name=$(basename "$4")
  cp "$4" "$root/tmp/$name" && chmod 644 "$root/tmp/$name" || return 1
  in_root "$codename" "$root" bash -c "apt-get update -q && cd /tmp && apt-get install -y -q ./$name &&
    dpkg -L $package" >"$log" 2>&1 || { tail -n 25 "$log" | tag_lines "$tag"; return 1; }
  grep '^/' "$log" >"$WORK/$codename-$package-files"
  echo "  $tag: apt set up $(grep -c '^Setting up' "$log") packages"
}

# Of the paths that package $3 installed in root $2 of release $1, those of the key device (the udev rule,
# the modules-load entry), one a line.
keydevice_paths() { grep -E '/(udev/rules\.d|modules-load\.d)/.' "$WORK/$1-$3-files"; }

# apt-get purge $3 in root $2 of release $1 leaves none of its files, no document folder and no dpkg record.
purge_leaves_nothing() {
  local codename=$1 root=$2 package=$3 path left=""
  in_root "$codename" "$root" apt-get purge -y -q "$package" >"$WORK/$codename-$package-purge.log" 2>&1 ||
    { tail -n 20 "$WORK/$codename-$package-purge.log" | tag_lines "$tag"; return 1; }
  while read -r path; do
    [ -f "$root$path" ] || [ -L "$root$path" ] && left+=" $path"
  done <"$WORK/$codename-$package-files"
  [ -d "$root/usr/share/doc/$package" ] && left+=" /usr/share/doc/$package/"
  [ -e "$root/var/lib/dpkg/info/$package.list" ] && left+=" (dpkg still lists it)"
  [ -z "$left" ] || echo "  $tag: left behind:$left"
  [ -z "$left" ]
}

# --- The cases, for release $1 (codename) $2 (version).
package_on() {
  local codename=$1 tag="Debian $2 ($1)" root=$WORK/$1 deb keydevice_deb
  packages_for "$codename"
  step "$tag: a bare root (mmdebstrap --variant=apt) unpacked" new_root "$codename" "$root" || return
  program_installed() { installs "$codename" "$root" timedkey "$deb" && [ -x "$root/usr/bin/timedkey" ]; }
  step "$tag: apt-get install ./$(basename "$deb") pulls in what is missing" program_installed ||
    { remove_root "$root"; return; }
  no_keydevice() {
    local paths
    paths=$(keydevice_paths "$codename" "$root" timedkey; ls "$root"/usr/lib/udev/rules.d/*timedkey* \
      "$root"/usr/lib/modules-load.d/*timedkey* 2>/dev/null)
    [ -z "$paths" ] || echo "  $tag: the program's package installed ${paths//$'\n'/ }"
    [ -z "$paths" ]
  }
  check "$tag: the program's package installs no udev rule and no modules-load entry" no_keydevice

  check "$tag: /usr/bin/timedkey opens its window and presses of F5 reach the receiver on their ticks through XTest" \
    installed_program_presses "$codename" "$root"
  stop_processes

  # The key device: its two files in place (its install script finds no udev and no module loader here).
  keydevice_installed() {
    installs "$codename" "$root" timedkey-keydevice "$keydevice_deb" || return 1
    [ "$(keydevice_paths "$codename" "$root" timedkey-keydevice | sort | tr '\n' ' ')" = \
      "/usr/lib/modules-load.d/timedkey-uinput.conf /usr/lib/udev/rules.d/70-timedkey-uinput.rules " ] &&
      [ -f "$root/usr/lib/udev/rules.d/70-timedkey-uinput.rules" ] &&
      [ -f "$root/usr/lib/modules-load.d/timedkey-uinput.conf" ]
  }
  keydevice_purged() {
    purge_leaves_nothing "$codename" "$root" timedkey-keydevice && [ -x "$root/usr/bin/timedkey" ]
  }
  if step "$tag: apt-get install ./$(basename "$keydevice_deb") installs the udev rule and the modules-load entry" \
    keydevice_installed; then
    check "$tag: apt-get purge timedkey-keydevice removes the rule, the entry and its documents, and keeps timedkey" \
      keydevice_purged
  fi
  check "$tag: apt-get purge timedkey leaves none of its $(grep -c . "$WORK/$codename-timedkey-files") paths' files" \
    purge_leaves_nothing "$codename" "$root" timedkey
  remove_root "$root"
}

for_each_release package_on "$@"
finish
