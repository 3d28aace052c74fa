# The arm64 roots (run under emulation) in which the checkout is built for arm64 and its package installed,
# the multiarch root in which Debian 13's is cross-built, and the build of each release, beside the machine's
# own. arm64_build.sh and arm64.sh source this alone: it brings the harness and the roots with it.
# shellcheck shell=bash

# shellcheck source=SCRIPTDIR/../lib/harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/../lib/harness.sh"
# shellcheck source=SCRIPTDIR/../lib/roots.sh
source "$(dirname "${BASH_SOURCE[0]}")/../lib/roots.sh"

# Each release's arm64 build: Debian 12's is Raspberry Pi OS's.
# shellcheck disable=SC2034 # read by arm64_build.sh and arm64.sh
declare -A ARM64_BUILDS=([bookworm]=build/arm64 [trixie]=build/arm64-debian13)

# Runs $1 (cached_root_tar or new_root) for the arm64 root of release $2 that builds the checkout, with the
# arguments "${@:3}" before its packages: what building takes, and on Debian 13 the portal route's libraries
# as well, as its amd64 build has them.
with_arm64_packages() {
  local make=$1 release=$2 packages=("${BUILD_PACKAGES[@]}")
  shift 2
  [ "$release" = bookworm ] || packages+=(libei-dev libportal-dev)
  ROOT_ARCH=arm64 "$make" "$release" "$@" "${packages[@]}"
}
# The cached tar of release $1's arm64 root; a fresh one unpacked into the new folder $2.
arm64_root_tar() { with_arm64_packages cached_root_tar "$1"; }
new_arm64_root() { with_arm64_packages new_root "$1" "$2"; }
# in_root for an arm64 root: apt's package cache of its own architecture.
in_arm64_root() { ROOT_ARCH=arm64 in_root "$@"; }

# Debian 13's arm64 build is cross-built (cmake/debian-arm64.cmake): compiled in 100 s on 2 cores where
# emulated it takes 7.5 min, its root made in 90 s where the arm64 one takes 9.5 min. The root is
# this machine's architecture with arm64 as a foreign one: the cross compilers, Qt's host tools (moc, uic,
# rcc) and wayland-scanner of this machine; the build's libraries for arm64, the portal route's among them,
# whose programs (the unit tests, the program itself) run under emulation beside this machine's: qemu-user
# (Debian 13's, faster than Debian 12's of this machine) for the unit tests.
# shellcheck disable=SC2034 # read by arm64_build.sh and arm64.sh
ARM64_CROSS_RELEASE=trixie
CROSS_ARM64_PACKAGES=(
  cmake ninja-build pkg-config crossbuild-essential-arm64 qt6-base-dev-tools libwayland-bin googletest dpkg-dev file
  qemu-user
  qt6-base-dev:arm64 qt6-qpa-plugins:arm64 qt6-wayland:arm64 libx11-dev:arm64 libxtst-dev:arm64
  libxkbcommon-dev:arm64 libxkbcommon-x11-dev:arm64 libwayland-dev:arm64 libei-dev:arm64 libportal-dev:arm64
)
# The cached tar of the multiarch root of release $1; a fresh one unpacked into the new folder $2.
cross_arm64_root_tar() { ROOT_FOREIGN_ARCH=arm64 cached_root_tar "$1" "${CROSS_ARM64_PACKAGES[@]}"; }
new_cross_arm64_root() { ROOT_FOREIGN_ARCH=arm64 new_root "$1" "$2" "${CROSS_ARM64_PACKAGES[@]}"; }
