#!/usr/bin/env bash
# Installs what timedkey needs on Debian 12 or 13; does nothing when all is there.
#   setup.sh run   only what building and running the Linux program takes
#   setup.sh       everything the tests take as well (Wine, MinGW-w64, clang, packaging tools, ...)
set -euo pipefail

# Building and running the Linux program. The key routes take XTest, and libxkbcommon and the Wayland client
# library for the keymap in force. The Qt platform plugins (X and Wayland, so that a Wayland session gets
# a native window) are loaded at run time, and a Chinese face keeps the labels from showing as boxes;
# xdg-open serves the website link; Qt's own translations put its message boxes' buttons in the user's
# language. The same names serve Debian 12 and 13.
run_packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-qpa-plugins qt6-wayland libx11-dev libxtst-dev libxi-dev
  libxkbcommon-dev libxkbcommon-x11-dev libwayland-dev
  fonts-wqy-microhei xdg-utils qt6-translations-l10n
)
test_packages=(
  "${run_packages[@]}"
  g++-mingw-w64-i686 g++-mingw-w64-x86-64
  wine wine64 wine32:i386
  xvfb xdotool x11-utils x11-xkb-utils openbox imagemagick xclip
  # A real X11 desktop's window manager besides openbox: Xfce's.
  xfwm4
  googletest binutils shellcheck
  clang libclang-rt-14-dev
  dpkg-dev file lintian desktop-file-utils appstream faketime zip unzip
  qemu-system-x86 busybox-static cpio zstd
  # Bare Debian roots, where the newcomer's commands and the package are tried as users start; arm64 ones
  # (Raspberry Pi OS), run under emulation, where the arm64 package is built and tried; python3 serves the
  # page that the compositors' browsers in a root reload.
  mmdebstrap qemu-user-static binfmt-support python3
  # The release's apt repository, made and signed with Debian's own tools.
  reprepro gnupg
  # Wayland and the kernel's key device: weston, sway, Xorg with libinput and udev for their tests; the
  # module loader for the package's install scripts in the test guest.
  weston sway seatd xserver-xorg-core xserver-xorg-video-dummy xserver-xorg-input-libinput udev strace kmod
  # The seat user's access to the key device, given by hand in the guest to see the package's removal take it.
  acl
  # Stopping the program inside a key press, to kill it there.
  gdb
  # sway's own terminal and screenshots for its case; the command-line tools the benchmark sets beside the
  # virtual-keyboard and uinput routes.
  foot grim wtype ydotool ydotoold
  # The window read as a screen reader reads it: a session bus of the test's own with the accessibility bus
  # on it, and AT-SPI for the system's python3.
  dbus-daemon at-spi2-core python3-pyatspi
  # SDL's key checker: each key's place and keysym as a game reads them, for sway's foreign keymap and on
  # X; the browsers that reload a page on F5, for the applications' group.
  libsdl2-tests chromium firefox-esr
  # The benchmark's listener of raw X key events, which stamps the start click.
  libxi-dev
)

# Where the release has them (Debian 13; Debian 12 has none), the build takes the desktop portal's key route
# too: libei for the keys, libportal for asking the desktop.
portal_packages=(libei-dev libportal-dev)

case "${1:-test}" in
run) packages=("${run_packages[@]}") ;;
test) packages=("${test_packages[@]}") ;;
*)
  echo "usage: setup.sh [run|test]" >&2
  exit 2
  ;;
esac

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
offered() { apt-cache policy "$1" 2>/dev/null | grep -q 'Candidate: [^(]'; }
# Sets "missing" to the packages not installed: all of "packages", and the portal's where the release has
# every one of them.
find_missing() {
  local package
  missing=()
  for package in "${packages[@]}"; do installed "$package" || missing+=("$package"); done
  for package in "${portal_packages[@]}"; do offered "$package" || return 0; done
  for package in "${portal_packages[@]}"; do installed "$package" || missing+=("$package"); done
}
find_missing
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
if [[ " ${missing[*]} " == *:i386* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo_cmd[@]}" dpkg --add-architecture i386
fi
"${sudo_cmd[@]}" apt-get update -q
# Package lists older than the release's portal packages would leave them out: ask again now.
find_missing
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q "${missing[@]}"
