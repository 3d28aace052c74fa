#!/usr/bin/env bash
# Installs what timedkey needs on Debian 12; does nothing when all is there.
#   setup.sh run   only what building and running the Linux program takes
#   setup.sh       everything the tests take as well (Wine, MinGW-w64, clang, packaging tools, ...)
set -euo pipefail

# Building and running the Linux program. The Qt platform plugins are loaded at run time, and a Chinese
# face keeps the labels from showing as boxes; xdg-open serves the website link.
run_packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-qpa-plugins libx11-dev libxtst-dev
  fonts-wqy-microhei xdg-utils
)
test_packages=(
  "${run_packages[@]}"
  g++-mingw-w64-i686 g++-mingw-w64-x86-64
  wine wine64 wine32:i386
  xvfb xdotool x11-utils x11-xkb-utils openbox imagemagick
  googletest binutils
  clang libclang-rt-14-dev
  dpkg-dev file lintian desktop-file-utils appstream faketime zip unzip
  qemu-system-x86 busybox-static cpio zstd
  # Key routes on Linux: libxkbcommon for layout-aware key positions, the Wayland client library for the
  # session's keymap and its scanner for the virtual-keyboard protocol, Qt's Wayland platform; weston, sway,
  # Xorg with libinput and udev for their tests.
  libxkbcommon-dev libxkbcommon-x11-dev libwayland-dev libwayland-bin qt6-wayland
  weston sway seatd xserver-xorg-core xserver-xorg-video-dummy xserver-xorg-input-libinput udev strace
)

case "${1:-test}" in
run) packages=("${run_packages[@]}") ;;
test) packages=("${test_packages[@]}") ;;
*)
  echo "usage: setup.sh [run|test]" >&2
  exit 2
  ;;
esac

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
if [[ " ${missing[*]} " == *:i386* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo_cmd[@]}" dpkg --add-architecture i386
fi
"${sudo_cmd[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q "${missing[@]}"
