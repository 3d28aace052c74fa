# The Debian 13 roots of the desktops: GNOME's headless desktop with what building the program needs (the
# checkout's Debian 13 build, debian13_build.sh, is made in one, and gnome_keys.sh runs it in another); KDE's.
# The desktop scripts source this alone: it brings the harness and the roots with it.
# shellcheck shell=bash

# shellcheck source=SCRIPTDIR/../lib/harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/../lib/harness.sh"
# shellcheck source=SCRIPTDIR/../lib/roots.sh
source "$(dirname "${BASH_SOURCE[0]}")/../lib/roots.sh"

# The packages of a GNOME desktop root (no recommends): GNOME Shell with its settings' store and schemas,
# stand-ins for the system services it asks for (python3-dbusmock), XWayland; the portal and its GNOME
# backend, software rendering, a session bus; GNOME Console and xterm, the programs that take the keys, and
# xdotool, which tells the X focus; Firefox ESR reloading a page (served from outside the root) and SDL's key
# checker, what people point the program at; AT-SPI, which reads the program's notices; a Chinese face and
# the desktop's opener.
GNOME_DESKTOP_PACKAGES=(
  gnome-shell dconf-service gsettings-desktop-schemas python3-dbusmock xwayland gnome-console xterm xdotool
  firefox-esr libsdl2-tests mutter-common-bin xdg-desktop-portal xdg-desktop-portal-gnome
  libgl1-mesa-dri libegl-mesa0 dbus-user-session libglib2.0-bin at-spi2-core python3-pyatspi
  fonts-wqy-microhei xdg-utils
)
# Debian 13's GNOME root, where the checkout is built too: the build's tools and libraries, GoogleTest, and
# dpkg-dev and file (the package's library dependencies).
GNOME_PACKAGES=(
  "${GNOME_DESKTOP_PACKAGES[@]}" libei-dev libportal-dev
  cmake ninja-build g++ pkg-config qt6-base-dev qt6-qpa-plugins qt6-wayland libx11-dev libxtst-dev
  libxkbcommon-dev libxkbcommon-x11-dev libwayland-dev googletest dpkg-dev file
)
# Debian testing's GNOME root: the program's own libraries (the Debian 13 package's dependencies, met by
# testing's newer versions, so that apt installs the package with no lists).
# shellcheck disable=SC2034 # read by gnome_keys.sh and cache_roots.sh
TESTING_GNOME_PACKAGES=(
  "${GNOME_DESKTOP_PACKAGES[@]}" libqt6widgets6 qt6-wayland qt6-qpa-plugins libei1 libportal1 libxtst6
  libxkbcommon-x11-0
)
# What both KDE roots hold: KWin with its plugins (kwin-common: the EIS and screencast ones), the portal and
# its KDE backend, PipeWire (the backend wants KWin's screencast protocol, which needs it), Kirigami (the
# backend's dialogs), Konsole, KWrite, Chromium and SDL's key checker to press into, Qt's Wayland platform for
# the receiver, xdotool for the form, a face for its labels, and AT-SPI, over which the notices are read.
KDE_COMMON_PACKAGES=(kwin-wayland kwin-common xdg-desktop-portal xdg-desktop-portal-kde pipewire dbus-user-session
  qml6-module-org-kde-kirigami konsole kwrite chromium libsdl2-tests
  libglib2.0-bin libgl1-mesa-dri libegl-mesa0 qt6-wayland qt6-qpa-plugins xdotool fonts-wqy-microhei
  at-spi2-core python3-pyatspi)
# Plasma 6.3 of Debian 13: its backend's remote-desktop dialog is QML from plasma-workspace.
# shellcheck disable=SC2034 # read by kde_keys.sh and cache_roots.sh
KDE_PACKAGES=("${KDE_COMMON_PACKAGES[@]}" plasma-workspace)
# Plasma 6.7 of Debian testing, whose backend draws its own dialog, with the Debian 13 package's libraries
# (met by testing's newer versions, so that apt installs the package with no lists).
# shellcheck disable=SC2034 # read by kde_keys.sh and cache_roots.sh
KDE_TESTING_PACKAGES=("${KDE_COMMON_PACKAGES[@]}" libqt6widgets6 libei1 libportal1 libxtst6 libxkbcommon-x11-0)
# The wlroots compositors people run, labwc (Raspberry Pi OS's desktop) and cage (kiosks), and what they
# point the program at: Chromium and Firefox ESR reloading a page (python3 serves it), SDL's key checker; the
# program's own libraries, wtype to fill in its form and switch windows, grim for the pictures. Mir's demo
# shell beside them, on its headless platform (virtual outputs, EGL on Mesa's software renderer, the evdev
# input platform, which finds no device), and a session bus with AT-SPI, through which its case reads the
# notice and fills in the form where the seat has no keyboard to type with.
# shellcheck disable=SC2034 # read by compositors.sh and cache_roots.sh
WLROOTS_PACKAGES=(labwc cage chromium firefox-esr libsdl2-tests python3 wtype grim
  libqt6widgets6 qt6-wayland qt6-qpa-plugins libei1 libportal1 libxtst6 libxkbcommon-x11-0
  libgl1-mesa-dri libegl-mesa0 fonts-wqy-microhei
  mir-demos mir-platform-graphics-virtual mir-platform-rendering-egl-generic mir-platform-input-evdev10
  dbus-daemon at-spi2-core python3-pyatspi)
# labwc of Debian testing, with Firefox ESR, SDL's key checker, wtype and the program's own libraries (the
# Debian 13 package's dependencies, met by testing's newer versions, so that apt installs the package with no
# lists).
# shellcheck disable=SC2034 # read by compositors.sh and cache_roots.sh
TESTING_LABWC_PACKAGES=(labwc firefox-esr libsdl2-tests wtype
  libqt6widgets6 qt6-wayland qt6-qpa-plugins libei1 libportal1 libxtst6 libxkbcommon-x11-0 fonts-wqy-microhei)
DEBIAN13=trixie
# The Debian 13 build of the checkout, beside the machine's own (build/linux).
# shellcheck disable=SC2034 # read by debian13_build.sh and gnome_keys.sh
DEBIAN13_BUILD=build/debian13

# Unpacks a fresh GNOME root into the new folder $1.
new_gnome_root() { new_root "$DEBIAN13" "$1" "${GNOME_PACKAGES[@]}"; }
# Installs the Debian 13 build's package with apt into root $2 of release $1 (its dependencies among the
# root's packages: no lists needed), apt's output to log $3. apt fetches nothing, so it keeps its archives
# in the root, away from the release's shared cache, whose lock another group's root may hold.
install_debian13_package() {
  local debs=("$DEBIAN13_BUILD"/timedkey_*.deb)
  cp "${debs[0]}" "$2/tmp/" && mkdir -p "$2/tmp/apt-archives/partial" || return 1
  in_root "$1" "$2" apt-get install -y -q -o Dir::Cache::Archives=/tmp/apt-archives "/tmp/${debs[0]##*/}" \
    >"$3" 2>&1 || { tail -n 5 "$3"; return 1; }
}

# The route a run took, seen from the desktop's session bus, through command $1 (the group's in_session):
# the portal's sessions, one path a line, /org/freedesktop/portal/desktop/session/SENDER/TOKEN, SENDER being
# the caller's unique name without its ":" and with "_" for each "." (applications hold some of their own:
# GTK's inhibit monitor).
portal_session_paths() {
  "$1" gdbus introspect --session --dest org.freedesktop.portal.Desktop \
    --object-path /org/freedesktop/portal/desktop/session --recurse 2>/dev/null |
    grep -oE 'node /org/freedesktop/portal/desktop/session/[^/ ]+/[^/ {]+' | cut -d ' ' -f 2 | sort -u
}
# The senders (as in the paths above) of the bus connections of the process numbered $2 on this machine.
bus_senders_of() {
  # shellcheck disable=SC2016 # the script's own variables, expanded by the session's shell
  "$1" sh -c 'bus() { gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
      --method "org.freedesktop.DBus.$1" ${2:+"$2"}; }
    for name in $(bus ListNames | grep -oE ":[0-9]+\.[0-9]+"); do
      bus GetConnectionUnixProcessID "$name" 2>/dev/null | grep -q "(uint32 $0,)" && echo "$name"
    done' "$(awk '/^NSpid:/ { print $NF }' "/proc/$2/status")" | tr -d : | tr . _
}
# While the program of process $2 runs, the portal holds exactly one session of the program's connections,
# its remote desktop: a program that sent its keys another way has none. Adds to the caller's reasons; sets
# ROUTE_SEEN, what was seen, and PROGRAM_SESSION.
portal_session_reasons() {
  local senders all
  all=$(portal_session_paths "$1")
  senders=$(bus_senders_of "$1" "$2")
  PROGRAM_SESSION=$(awk -F / 'NR == FNR { mine[$0] = 1; next } $7 in mine' <(echo "$senders") <(echo "$all"))
  ROUTE_SEEN="the program's portal sessions: ${PROGRAM_SESSION:-none} (its connections: $(echo "$senders" | tr '\n' ' ')of the portal's $(grep -c . <<<"$all"))"
  [ -n "$PROGRAM_SESSION" ] && [ "$(grep -c . <<<"$PROGRAM_SESSION")" -eq 1 ] ||
    reasons+=" not exactly one portal session of the program's: $ROUTE_SEEN;"
}
# The program's session (portal_session_reasons) has gone.
program_session_gone() { ! portal_session_paths "$1" | grep -qxF "${PROGRAM_SESSION:-none}"; }
