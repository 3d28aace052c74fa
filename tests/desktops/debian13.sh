# The Debian 13 roots of the desktops: GNOME's headless desktop with what building the program needs, and the
# checkout's Debian 13 build in it; KDE's. Source after tests/newcomer/roots.sh.
# shellcheck shell=bash

# The packages of the GNOME root (no recommends): mutter with its remote desktop, the portal and its GNOME
# backend, software rendering, a session bus; the build's tools and libraries, GoogleTest, and dpkg-dev and
# file (the package's library dependencies); a Chinese face and the desktop's opener.
GNOME_PACKAGES=(
  mutter mutter-common-bin xdg-desktop-portal xdg-desktop-portal-gnome libei-dev libportal-dev
  libgl1-mesa-dri libegl-mesa0 dbus-user-session libglib2.0-bin
  cmake ninja-build g++ pkg-config qt6-base-dev qt6-qpa-plugins qt6-wayland libx11-dev libxtst-dev
  libxkbcommon-dev libxkbcommon-x11-dev libwayland-dev googletest dpkg-dev file
  fonts-wqy-microhei xdg-utils
)
# KWin with its plugins (kwin-common: the EIS and screencast ones), the portal and its KDE backend, PipeWire
# (the backend wants KWin's screencast protocol, which needs it), Qt's Wayland platform for the receiver,
# xdotool for the form and a face for its labels.
# shellcheck disable=SC2034 # read by kde_keys.sh and cache_roots.sh
KDE_PACKAGES=(kwin-wayland kwin-common xdg-desktop-portal xdg-desktop-portal-kde pipewire dbus-user-session
  libglib2.0-bin libgl1-mesa-dri libegl-mesa0 qt6-wayland qt6-qpa-plugins xdotool fonts-wqy-microhei)
DEBIAN13=trixie
# The Debian 13 build of the checkout, beside the machine's own (build/linux).
DEBIAN13_BUILD=build/debian13

# Unpacks a fresh GNOME root into the new folder $1.
new_gnome_root() { new_root "$DEBIAN13" "$1" "${GNOME_PACKAGES[@]}"; }

# Runs the command line $2 in the checkout (the working directory) inside root $1, output to log $3; the
# checkout is bound in at its own path, so that the build's recorded paths hold inside and outside alike.
in_checkout_in_debian13() {
  # shellcheck disable=SC2034 # read by in_root
  local ROOT_BINDS=() ROOT_WRITABLE_BINDS=("$PWD:$PWD")
  in_root "$DEBIAN13" "$1" bash -c "cd '$PWD' && $2" >"$3" 2>&1
}

# Builds the checkout in root $1 with the linux preset into DEBIAN13_BUILD, with its package and every
# warning an error (Debian 13's compiler and Qt find what Debian 12's do not); output to log $2.
build_in_debian13() {
  in_checkout_in_debian13 "$1" "cmake --preset linux -B '$DEBIAN13_BUILD' -DCMAKE_COMPILE_WARNING_AS_ERROR=ON &&
    cmake --build '$DEBIAN13_BUILD' --target package" "$2"
}

# Runs the unit tests of the Debian 13 build in root $1, output to log $2; prints their summary.
unit_tests_in_debian13() {
  in_checkout_in_debian13 "$1" "ctest --test-dir '$DEBIAN13_BUILD' --output-on-failure" "$2" ||
    { grep -E 'Failed|FAILED|error' "$2" | head -n 30; return 1; }
  grep -E 'tests passed' "$2"
}

# Unpacks a fresh GNOME root into the new folder $1 and builds the checkout in it (log $2), saying how long
# each took in lines that start with "$3: "; says why not on failure. Not in a pipeline: in_root would take
# over its process.
gnome_root_with_build() {
  local started=$SECONDS
  new_gnome_root "$1" || { echo "$3: no Debian 13 root"; return 1; }
  echo "$3: root unpacked in $((SECONDS - started)) s"
  started=$SECONDS
  build_in_debian13 "$1" "$2" || { tail -n 30 "$2"; echo "$3: the Debian 13 build failed"; return 1; }
  echo "$3: built in $((SECONDS - started)) s: $(ls "$DEBIAN13_BUILD"/timedkey_*.deb)"
}
