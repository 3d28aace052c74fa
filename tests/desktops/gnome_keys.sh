#!/usr/bin/env bash
# GNOME's way for keys into Wayland windows, as its users run it, headless, in a fresh root (cached,
# debian13.sh) of each release that brings a GNOME people run: Debian 13's GNOME Shell 48 and Debian
# testing's GNOME Shell 50, each with the Debian 13 package installed by apt (in testing, against its newer
# libraries). GNOME Shell with a virtual monitor and XWayland, a session bus, stand-ins for the system
# services it asks for, xdg-desktop-portal with its GNOME backend, AT-SPI's bus, all as an unprivileged
# user, who cannot open the kernel's key device. The real program, not forced, must take the RemoteDesktop
# portal with libei. The same cases run on each release:
#
#   bash tests/desktops/gnome_keys.sh [trixie] [forky]
#
#   first start    the portal's dialog shows; answered as a person would (Alt+I allows remote interaction,
#                  Alt+S shares), the focus comes back to the program; its presses reach GNOME Console (GTK 4)
#                  at ticks N and 2N; SIGKILL inside the next press (gdb stops the program as it is about to
#                  send the key-up through libei, the key-down sent) leaves no key held there
#   second start   the same state folder: no dialog (the kept restore token); the presses reach xterm
#                  through XWayland, and SIGKILL inside a press leaves no key held there either
#   layout change  between two ticks of one run the user's layout goes from US to German (the Shell's
#                  input sources): the press after it types "z" into Console from the German Z's place
#   desktop ends   during a run the desktop ends the program's session (the portal backend stops mutter's
#                  session, as when the screen locks): the presses stop, exactly one notice, whose words (read
#                  over AT-SPI) say the next start click asks again; the run stopped and started again, its
#                  presses arrive again, with no dialog (the kept token)
#   refusal        a fresh state folder, Escape in the dialog: exactly one notice, whose words say the next
#                  start of the program asks again; the program runs on, a run started then is on (gdb sees
#                  its ticks try their presses), and with no other way left (no virtual keyboard, no key
#                  device, no X display) no key arrives; the run stopped and started again shows no dialog
#   applications   what people point the program at, each a native Wayland client (not in XWayland), up
#                  before the program; the run started, Alt+Tab goes to it, Alt+Tab and space stop the run:
#                  Firefox ESR (a fresh profile) reloads a local page at each tick of the start click, the
#                  program started again with the refusal's state folder, whose dialog shows again and is
#                  answered; SDL's key checker on its Wayland driver sees each press once, down and up, no
#                  repeat, no other key, at F5's place, with no dialog (the kept token). Both on the one
#                  timeline, through the program's one portal session, nothing after the stop
#   logout         the user logs out (the Shell ends, and its session's bus with everything on it) and in
#                  again, the home kept (the permission store's files, the program's state): the next start
#                  presses with no dialog, or, where the desktop dropped the grant, after one dialog, and the
#                  next start click asks nothing more; the case's line says which
# On Debian 13 it then prints the portal route's first-press delay and its gaps over 20 presses at interval 1
# (figures, not checked). Screenshots, by the Shell itself: build/screenshots/gnome-48-dialog.png (the dialog as it
# first shows) and gnome-48-window.png (the program's window), and GNOME 50's the same.
#
# The tests' own typer types through mutter's own remote desktop, as a person at the keyboard. Console and
# xterm, started after the start click, take the focus (the Shell gives it to a new window) and run cat into
# a file, which tells what they got. For the figures alone a Qt Wayland receiver of the tests' own records
# what arrives with its times. Windows, titles and the keyboard
# focus show in the clients' own WAYLAND_DEBUG logs: the program's, Console's, the receiver's, and the portal
# backend's for its dialog; xterm's focus in XWayland. Counts and order within generous windows only. Runs
# the Debian 13 build's package and test programs (build/debian13, which tests/desktops/debian13_build.sh
# makes). Needs root (chroot) and, until the roots are cached in /var/cache/timedkey, the package registry.
# shellcheck disable=SC2317 # the helpers run through wait_for, check and the EXIT trap
set -uo pipefail
# shellcheck source=SCRIPTDIR/debian13.sh
source "$(dirname "$0")/debian13.sh"
cd "$(dirname "$0")/../.." || exit 2

# Seconds for a server, a window or the typer; the machine is shared and loaded.
STARTUP=60
# Every fifth tick: time for the application to take the focus before the first.
INTERVAL=5
# The program's entry presses the key that types "z".
ENTRY='z=90;'
# The receiver sees that key as KEY_Z, XKB keycode 52 on the desktop's US keymap.
Z_KEY="Z 52"
BIN=$DEBIAN13_BUILD/tests/e2e
# Where the tests' receiver and typer go in the root; the program comes as the Debian 13 package, installed
# by apt.
TOOLS=/usr/local/bin
PROGRAM=/usr/bin/timedkey
# The session's user, inside the root.
DESK_UID=1000
DESK_HOME=/home/desk
RUNTIME=/run/user/$DESK_UID
# The portal's and its backend's bus service files, held aside while a session starts (see start_session).
HELD_SERVICES=/usr/share/dbus-1/services-held
PORTAL_SERVICE=/usr/share/dbus-1/services/org.freedesktop.portal.Desktop.service
SESSION_ENV=("HOME=$DESK_HOME" "XDG_RUNTIME_DIR=$RUNTIME" WAYLAND_DISPLAY=wayland-0
  "DBUS_SESSION_BUS_ADDRESS=unix:path=$RUNTIME/bus" XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME
  GDK_BACKEND=wayland)

debs=("$DEBIAN13_BUILD"/timedkey_*.deb)
for binary in "${debs[0]}" "$BIN/wayland_key_receiver" "$BIN/mutter_typer"; do
  [ -e "$binary" ] || { echo "gnome: $binary is missing; build it first: bash tests/desktops/debian13_build.sh" >&2; exit 2; }
done
start_test gnome
# Each release's desktop has a folder of its own in it; the whole goes at the end.
GNOME_WORK=$WORK
trap 'WORK=$GNOME_WORK; cleanup' EXIT
unset DISPLAY
ROOT_BINDS=()

# A fresh root of release $1 (RELEASE) in ROOT, with the Debian 13 package installed by apt and the tests'
# receiver and typer, and the session's user with its home and runtime folder.
make_desktop_root() {
  if [ "$RELEASE" = "$DEBIAN13" ]; then
    new_gnome_root "$ROOT" || return 1
  else
    new_root "$RELEASE" "$ROOT" "${TESTING_GNOME_PACKAGES[@]}" || return 1
  fi
  install_debian13_package "$RELEASE" "$ROOT" "$WORK/apt.log" || return 1
  # The session's user runs them from the root: a checkout in a private folder is closed to that user.
  install -m 755 -t "$ROOT$TOOLS" "$BIN/wayland_key_receiver" "$BIN/mutter_typer"
  install -D -m 644 tests/lib/atspi_window.py "$ROOT$ATSPI_IN_ROOT"
  # The session, as its user: a bus at a fixed place that every later command finds.
  echo "desk:x:$DESK_UID:$DESK_UID::$DESK_HOME:/bin/sh" >>"$ROOT/etc/passwd"
  echo "desk:x:$DESK_UID:" >>"$ROOT/etc/group"
  install -d -m 755 -o "$DESK_UID" -g "$DESK_UID" "$ROOT$DESK_HOME"
  install -d -m 700 -o "$DESK_UID" -g "$DESK_UID" "$ROOT$RUNTIME"
  cat >"$ROOT/etc/timedkey-session-bus.conf" <<CONF
<busconfig>
  <type>session</type>
  <listen>unix:path=$RUNTIME/bus</listen>
  <auth>EXTERNAL</auth>
  <standard_session_servicedirs/>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
  # The Shell asks the portal at start-up, and the bus would start it and its backend then, before mutter's
  # service channel is there (see start_session): they start by hand, and the portal's file comes back once
  # it runs, as on a desktop, for the bus to start it again where it ends.
  install -d "$ROOT$HELD_SERVICES"
  mv "$ROOT"/usr/share/dbus-1/services/org.freedesktop.{portal.Desktop,impl.portal.desktop.gnome}.service \
    "$ROOT$HELD_SERVICES/"
  # shellcheck disable=SC2016 # dpkg-query's own field
  echo "$(in_root "$RELEASE" "$ROOT" gnome-shell --version), xdg-desktop-portal $(in_root "$RELEASE" "$ROOT" \
    dpkg-query -W -f '${Version}' xdg-desktop-portal)"
}
# A command of the session's user. The first (the session's bus and mutter) makes the root's namespaces;
# every later one joins them (SESSION_INIT, its first process), because the portal asks the bus for the
# process of each caller, which it cannot tell across process namespaces. Ending the process that runs the
# command (in_root's keeper or nsenter) ends the command: a change of user clears the signal that the end of
# the parent sends, so setpriv sets it again.
in_session() {
  local as_user=(setpriv --reuid="$DESK_UID" --regid="$DESK_UID" --clear-groups --pdeathsig SIGKILL
    env -i LANG=C.UTF-8 PATH=/usr/bin:/bin "${SESSION_ENV[@]}" "$@")
  if [ -z "${SESSION_INIT:-}" ]; then
    in_root "$RELEASE" "$ROOT" "${as_user[@]}"
  else
    join_root "$SESSION_INIT" "${as_user[@]}"
  fi
}
session_up() { [ -S "$ROOT$RUNTIME/wayland-0" ] && [ -S "$ROOT$RUNTIME/bus" ]; }
# Asks bus $1 (--session, --system) whether name $2 has an owner, through command "${@:3}" (in_session, say),
# without starting anything: a look that activated a service would race the one started here.
name_owned() {
  "${@:3}" gdbus call "$1" --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner "$2" 2>/dev/null | grep -q true
}
bus_has_name() { name_owned --session "$1" in_session; }
portal_offers_remote_desktop() {
  in_session gdbus introspect --session --dest org.freedesktop.portal.Desktop \
    --object-path /org/freedesktop/portal/desktop 2>/dev/null | grep -q 'interface org.freedesktop.portal.RemoteDesktop'
}
typer_ready() { grep -q '^ready' "$WORK/typer.out"; }
# GNOME Shell dies at start-up without a system bus: stand-ins (python3-dbusmock) for the login sessions, the
# authority and the accounts it asks there, as root, in namespaces of their own (no one asks this bus for a
# caller's process).
system_bus_has() { name_owned --system "$1" in_root "$RELEASE" "$ROOT"; }
start_system_bus() {
  # The packages of the real services, which would let them own their names, are not there.
  cat >"$ROOT/etc/dbus-1/system.d/timedkey-stand-ins.conf" <<'CONF'
<busconfig>
  <policy user="root">
    <allow own="org.freedesktop.login1"/>
    <allow own="org.freedesktop.PolicyKit1"/>
    <allow own="org.freedesktop.Accounts"/>
  </policy>
  <policy context="default">
    <allow send_destination="org.freedesktop.login1"/>
    <allow send_destination="org.freedesktop.PolicyKit1"/>
    <allow send_destination="org.freedesktop.Accounts"/>
  </policy>
</busconfig>
CONF
  in_root "$RELEASE" "$ROOT" sh -c 'mkdir -p /run/dbus && dbus-daemon --system --fork --nopidfile &&
    python3 -m dbusmock --system --template logind & python3 -m dbusmock --system --template polkitd &
    exec python3 -m dbusmock --system org.freedesktop.Accounts /org/freedesktop/Accounts org.freedesktop.Accounts' \
    >"$WORK/system-bus.log" 2>&1 &
  PIDS+=("$!")
  local name
  for name in org.freedesktop.login1 org.freedesktop.PolicyKit1 org.freedesktop.Accounts; do
    wait_for "$STARTUP" system_bus_has "$name" || { echo "system bus: no $name: $(tail -n 3 "$WORK/system-bus.log")"; return 1; }
  done
}
# A session's first start, as a user's first log-in would not be: no welcome tour, no idle blank or lock, no
# banners over the screenshots (GNOME 50 tells that the screen lock needs its display manager). A
# key's repeat starts after 3 s, longer than gdb holds the program inside a press, so that a repeat tells a key
# held after the kill.
SHELL_SETTINGS=(
  "org.gnome.shell welcome-dialog-last-shown-version '999'" "org.gnome.desktop.session idle-delay 0"
  "org.gnome.desktop.screensaver lock-enabled false" "org.gnome.desktop.peripherals.keyboard delay 3000"
  "org.gnome.desktop.notifications show-banners false"
)
overview_hidden() {
  in_session gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell --method \
    org.freedesktop.DBus.Properties.Get org.gnome.Shell OverviewActive 2>/dev/null | grep -q false
}
# The overview opens at start-up and holds the keyboard: Escape leaves it, once the Shell listens.
leave_overview() {
  local _
  for _ in 1 2 3 4 5; do
    type_keys Escape && wait_for 10 overview_hidden && return 0
  done
  return 1
}
# XWayland's display and its key, as the Shell gives them to the X programs it starts.
x_display_known() {
  X_DISPLAY=$(grep -oE 'Using public X11 display :[0-9]+' "$WORK/shell.log" | grep -oE ':[0-9]+$')
  X_AUTHORITY=$(find "$ROOT$RUNTIME" -maxdepth 1 -name '.mutter-Xwaylandauth.*' -printf "$RUNTIME/%f" -quit)
  [ -n "$X_DISPLAY" ] && [ -n "$X_AUTHORITY" ]
}
# The user's session: the Shell on its session bus, the portal with its backend, AT-SPI's bus, the typer and
# the receiver. Sets SESSION_KEEPER, whose end ends them all, as a logout does.
start_session() {
  rm -f "$ROOT$PORTAL_SERVICE"
  local keeper setting
  SESSION_INIT=""
  in_session dbus-run-session --config-file=/etc/timedkey-session-bus.conf -- sh -c \
    "$(for setting in "${SHELL_SETTINGS[@]}"; do echo "gsettings set $setting &&"; done)
    exec env GNOME_SHELL_SESSION_MODE=user NO_AT_BRIDGE=1 gnome-shell --headless --wayland --virtual-monitor 1280x800" \
    >"$WORK/shell.log" 2>&1 &
  keeper=$!
  SESSION_KEEPER=$keeper
  PIDS+=("$keeper")
  wait_for "$STARTUP" pgrep -P "$keeper" >/dev/null || { echo "no session"; return 1; }
  SESSION_INIT=$(pgrep -P "$keeper")
  # The backend takes its Wayland connection from mutter's service channel, which lets it bind what mutter
  # keeps for the portal; started before that, it connects as a plain client and mutter drops it.
  if ! wait_for "$STARTUP" session_up || ! wait_for "$STARTUP" bus_has_name org.gnome.Mutter.ServiceChannel ||
    ! wait_for "$STARTUP" x_display_known; then
    echo "gnome-shell: $(tail -n 5 "$WORK/shell.log")"
    return 1
  fi
  # The backend's own Wayland log shows its dialog.
  in_session env WAYLAND_DEBUG=client /usr/libexec/xdg-desktop-portal-gnome >"$WORK/backend.log" 2>&1 &
  PIDS+=("$!")
  wait_for "$STARTUP" bus_has_name org.freedesktop.impl.portal.desktop.gnome ||
    { echo "backend: $(grep -v '^\[' "$WORK/backend.log" | tail -n 5)"; return 1; }
  in_session /usr/libexec/xdg-desktop-portal >"$WORK/portal.log" 2>&1 &
  PIDS+=("$!")
  if ! wait_for "$STARTUP" bus_has_name org.freedesktop.portal.Desktop || ! portal_offers_remote_desktop; then
    echo "portal: $(tail -n 5 "$WORK/portal.log")"
    return 1
  fi
  # Debian 13's portal (1.20.3) has been seen to end by itself as a program went away after its session had
  # ended; the bus then starts it again at the next call, as a desktop's does.
  cp "$ROOT$HELD_SERVICES/org.freedesktop.portal.Desktop.service" "$ROOT$PORTAL_SERVICE"
  # The program's notices, as a screen reader reads them.
  in_session /usr/libexec/at-spi-bus-launcher --launch-immediately >"$WORK/accessibility.log" 2>&1 &
  PIDS+=("$!")
  wait_for "$STARTUP" bus_has_name org.a11y.Bus || { echo "AT-SPI: $(tail -n 3 "$WORK/accessibility.log")"; return 1; }
  run_typer in_session "$TOOLS/mutter_typer"
  wait_for "$STARTUP" typer_ready || { echo "typer: $(cat "$WORK/typer.out")"; return 1; }
  leave_overview || { echo "the overview stayed: $(tail -n 3 "$WORK/shell.log")"; return 1; }
  # One receiver for all cases, shown anew (so focused) at each line on descriptor 9.
  LOG=$ROOT$DESK_HOME/keys.log
  rm -f "$WORK/receiver.in"
  mkfifo "$WORK/receiver.in"
  in_session env WAYLAND_DEBUG=client "$TOOLS/wayland_key_receiver" "$DESK_HOME/keys.log" receiver \
    shown-on-input <"$WORK/receiver.in" >"$WORK/receiver.log" 2>&1 &
  PIDS+=("$!")
  exec 9>"$WORK/receiver.in"
}
# A line to the receiver, which shows it ("hide" hides it); one to a receiver that has died fails, in a
# subshell, whose SIGPIPE would otherwise end the script.
to_receiver() { (echo "$@" >&9) 2>/dev/null; }
start_first_session() { start_system_bus && start_session; }
uinput_closed_to_desk() { ! in_session sh -c ': >/dev/uinput' 2>/dev/null; }

# --- What the clients' WAYLAND_DEBUG logs show.
# Toplevel windows the client of log $1 made, and those titled $2.
windows_made() { grep -cE -- '-> xdg_surface[@#][0-9]+\.get_toplevel\(' "$1"; }
windows_titled() { grep -cF -- ".set_title(\"$2\")" "$1"; }
# The portal's dialogs so far, and one of them holding the focus now.
dialogs() { windows_made "$WORK/backend.log"; }
dialog_focused_after() { [ "$(dialogs)" -gt "$1" ] && wayland_focused "$WORK/backend.log"; }
# Key events that reached the backend, and a frame it has drawn since the last of them or its focus: it has
# taken them in. A busy machine draws the dialog slowly, and a key that comes before it is ready is lost.
backend_keys() { grep -cE 'wl_keyboard[@#][0-9]+\.key\(' "$WORK/backend.log"; }
backend_keys_at_least() { [ "$(backend_keys)" -ge "$1" ]; }
backend_drew_since_input() {
  local last
  last=$(grep -nE 'wl_keyboard[@#][0-9]+\.(enter|key)\(' "$WORK/backend.log" | tail -n 1 | cut -d : -f 1)
  tail -n +"$((${last:-0} + 1))" "$WORK/backend.log" | grep -qE 'wl_callback[@#][0-9]+\.done\('
}
# As a person at the dialog: each key chord of "$@" once the dialog shows the effect of the one before.
type_into_dialog() {
  local chord plus keys
  for chord in "$@"; do
    plus=${chord//[!+]/}
    keys=$(($(backend_keys) + 2 * (${#plus} + 1)))
    wait_for "$STARTUP" backend_drew_since_input && type_keys "$chord" &&
      wait_for "$STARTUP" backend_keys_at_least "$keys" || return 1
  done
}
# The program of log $1 shows its main window and has the focus.
program_focused() { [ "$(windows_titled "$1" "$TITLE")" -ge 1 ] && wayland_focused "$1"; }
# The window has had the focus, if only for a moment: a dialog the portal maps at the program's start takes
# it away again at once (93 ms later in one run), before a look for the focus itself may come.
program_had_focus() { [ "$(windows_titled "$1" "$TITLE")" -ge 1 ] && grep -qE 'wl_keyboard[@#][0-9]+\.enter\(' "$1"; }

# Starts the program with state folder $1 (in the user's home) and logs named $2; sets PROGRAM_DEBUG (its
# WAYLAND_DEBUG log, with its trace), PROGRAM_KEEPER (what ends it) and PROGRAM_PID.
start_program() {
  install -d -m 700 -o "$DESK_UID" -g "$DESK_UID" "$ROOT$DESK_HOME/$1"
  PROGRAM_DEBUG=$WORK/$2.debug
  in_session env XDG_STATE_HOME="$DESK_HOME/$1" WAYLAND_DEBUG=client TIMEDKEY_TRACE=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
    "$PROGRAM" \
    >"$WORK/$2.out" 2>"$PROGRAM_DEBUG" &
  PROGRAM_KEEPER=$!
  PIDS+=("$PROGRAM_KEEPER")
  wait_for "$STARTUP" pgrep -P "$PROGRAM_KEEPER" >/dev/null
  PROGRAM_PID=$(pgrep -P "$PROGRAM_KEEPER")
}
# As a person: interval $1, the entry, the start button; then the receiver shows and takes the focus. Sets
# BEFORE, the receiver's first line of this run.
start_run_into_receiver() {
  type_keys ctrl+a "$1" Tab "$ENTRY" Tab space || return 1
  BEFORE=$(($(wc -l 2>/dev/null <"$LOG" || echo 0) + 1))
  to_receiver
  wait_for "$STARTUP" wayland_focused "$WORK/receiver.log"
}
since_before() { tail -n +"$BEFORE" "$LOG"; }
releases_since_before() { lines_after "$LOG" $((BEFORE - 1)) ' release ' "$1"; }

# Starts the program with state folder $1 and logs named $2 (start_program), and waits for its window to have
# had the focus, then for a new dialog of the portal's with the focus; adds the reasons for a failure to the
# caller's reasons.
program_asks() {
  local dialogs_before
  dialogs_before=$(dialogs)
  start_program "$1" "$2"
  if ! wait_for "$STARTUP" program_had_focus "$PROGRAM_DEBUG"; then
    reasons+=" no program window with the focus;"
  elif ! wait_for "$STARTUP" dialog_focused_after "$dialogs_before"; then
    reasons+=" the portal's dialog did not show;"
  fi
}

# --- The programs that take the keys: GNOME's own terminal (GTK 4) and xterm through XWayland, each running
# cat into a file of the user's home without line editing, so that the file holds each key's character as it
# came: a key held shows there as a run of repeats.
CAT_INTO='stty -icanon min 1 && exec cat >'
# The program of the last run and its first gap; empty until a case has them.
APP_PID=""
GAP=""
chars_in() { wc -c 2>/dev/null <"$ROOT$DESK_HOME/$1" || echo 0; }
chars_at_least() { [ "$(chars_in "$1")" -ge "$2" ]; }
text_of() { cat "$ROOT$DESK_HOME/$1" 2>/dev/null; }
console_focused() { wayland_focused "$WORK/console.log"; }
in_x() { in_session env DISPLAY="$X_DISPLAY" XAUTHORITY="$X_AUTHORITY" "$@"; }
xterm_focused() { [ "$(in_x xdotool getwindowfocus getwindowname 2>/dev/null)" = keys-xterm ]; }
# Each starts its program with cat into file $1 and sets APP_PID and APP_FOCUSED, the look for its focus.
start_console() {
  in_session env WAYLAND_DEBUG=client kgx -- sh -c "$CAT_INTO$DESK_HOME/$1" >"$WORK/console.log" 2>&1 &
  APP_PID=$!
  APP_FOCUSED=console_focused
}
start_xterm() {
  # Its face through fontconfig: the root has no X core fonts.
  in_x xterm -T keys-xterm -fa Monospace -e sh -c "$CAT_INTO$DESK_HOME/$1" >"$WORK/xterm.log" 2>&1 &
  APP_PID=$!
  APP_FOCUSED=xterm_focused
}
# As a person: interval $1, the entry, the start button; then program $2 (start_console, start_xterm) shows,
# takes the focus and runs cat into file $3.
# The typer stamps the start as it has typed it: CLICK, for the timeline (type_keys returns a look at its
# output later). The file's letters are stamped as they appear (in $3.stamps of WORK).
start_run_into() {
  type_keys ctrl+a "$1" Tab "$ENTRY" Tab space || return 1
  CLICK=$(grep 'typed space$' "$WORK/typer.out" | tail -n 1 | cut -d ' ' -f 1)
  "$2" "$3"
  PIDS+=("$APP_PID")
  wait_for "$STARTUP" "$APP_FOCUSED" && wait_for "$STARTUP" test -e "$ROOT$DESK_HOME/$3" || return 1
  stamp_characters "$ROOT$DESK_HOME/$3" "$WORK/$3.stamps" &
  PIDS+=("$!")
}
# The first two presses into file $1 typed "zz", at ticks N and 2N after the start (the timeline), while the
# portal holds one session, the program's (portal_session_reasons); adds to the caller's reasons, sets GAP
# (ms) and ROUTE_SEEN.
presses_at_ticks() {
  local first
  GAP=""
  wait_for $((STARTUP + 2 * INTERVAL)) chars_at_least "$1" 1 || { reasons+=" no press reached $1;"; return; }
  first=${EPOCHREALTIME/[.,]/}
  wait_for $((2 * INTERVAL + 3)) chars_at_least "$1" 2 || reasons+=" one press only;"
  GAP=$(((${EPOCHREALTIME/[.,]/} - first) / 1000))
  [ "$(text_of "$1")" = zz ] || reasons+=" $1 holds: $(text_of "$1");"
  TIMELINE_KIND=desktop timeline_reasons "$CLICK" "" "$INTERVAL" z "$WORK/$1.stamps"
  portal_session_reasons in_session "$PROGRAM_PID"
}
# Inside the next press into file $1: gdb stops the program as it is about to send that press's key-up
# through libei, whose key-down it has sent (libei writes each event as it comes: no message carries both),
# and it is killed there. Then no key repeats in the file past the repeat delay, and the typer's x arrives
# once after the presses' characters. Adds to the caller's kill_reasons.
kill_inside_press() {
  local had stopped
  had=$(chars_in "$1")
  attach_stopped_in_press "$PROGRAM_PID" ei_device_keyboard_key "$WORK/gdb.out"
  wait_for $((STARTUP + 2 * INTERVAL)) stopped_in_press ||
    kill_reasons+=" the program never stopped at a key-up (gdb: $(tail -n 3 "$WORK/gdb.out" | tr '\n' '|'));"
  # Killed once the application shows the key-down, while the key is down there: a compositor slowed by a
  # busy machine may not yet have read it when the program dies, and then drops it with the program's
  # device. Waited for within the repeat delay (3 s), or a key held by the stopped program would repeat: up
  # to 2.5 s, since on a busy 2-core machine the Shell took longer than 1.5 s to show it.
  stopped=${EPOCHREALTIME/[.,]/}
  if WAIT_SCALE=1 wait_for 2.5 chars_at_least "$1" $((had + 1)); then
    KILL_AT="the key-down shown $(((${EPOCHREALTIME/[.,]/} - stopped) / 1000)) ms after the stop"
  else
    KILL_AT="the key-down not shown in 2.5 s"
  fi
  # Its death by SIGKILL is the point: bash need not announce it.
  disown "$PROGRAM_KEEPER"
  kill -KILL "$PROGRAM_PID"
  let_gdb_end || kill_reasons+=" gdb did not end;"
  wait_for 30 gone "$PROGRAM_KEEPER" || kill_reasons+=" the program outlived SIGKILL;"
  wait_for 30 program_session_gone in_session || kill_reasons+=" the portal's session outlived the program;"
  wait_for 10 chars_at_least "$1" $((had + 1)) || kill_reasons+=" the key-down before the stop did not arrive;"
  # A negative: a key left down would repeat 3 s after its key-down.
  wait_for 6 chars_at_least "$1" $((had + 2)) && kill_reasons+=" a key repeated: it was held;"
  type_keys x || kill_reasons+=" the typer did not type;"
  wait_for "$STARTUP" grep -qs x "$ROOT$DESK_HOME/$1" || kill_reasons+=" the typer's x did not arrive;"
  KILL_SEEN=$(text_of "$1")
  [ "$KILL_SEEN" = "$(printf "%$((had + 1))s" "" | tr ' ' z)x" ] || kill_reasons+=" $1 holds: $KILL_SEEN;"
  [ -z "$kill_reasons" ] || echo "  gnome-shell: $(tail -n 5 "$WORK/shell.log" | tr '\n' '|')
  gdb: $(grep -E '^#[0-9]' "$WORK/gdb.out" | cut -c 1-100 | tr '\n' '|')"
  stop_pids "$APP_PID"
}
# A full-screen picture of the session, as build/screenshots/$1. The Shell takes one only for a caller that
# owns a name it trusts, as GNOME's own screenshot tool does.
shell_screenshot() {
  in_session python3 -c 'import sys, dbus
bus = dbus.SessionBus()
bus.request_name("org.gnome.SettingsDaemon.MediaKeys")
shell = bus.get_object("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot")
done, _ = shell.Screenshot(False, False, sys.argv[1], dbus_interface="org.gnome.Shell.Screenshot")
sys.exit(0 if done else 1)' "$DESK_HOME/$1" >>"$WORK/screenshot.log" 2>&1 &&
    mkdir -p build/screenshots && cp "$ROOT$DESK_HOME/$1" "build/screenshots/$1"
}

first_start() {
  local reasons="" kill_reasons="" ROUTE_SEEN=""
  program_asks state-kept first
  if [ -z "$reasons" ]; then
    wait_for "$STARTUP" backend_drew_since_input && shell_screenshot "$DESKTOP-dialog.png" ||
      reasons+=" no screenshot of the dialog ($(tail -n 1 "$WORK/screenshot.log"));"
    # Alt+I allows remote interaction, which makes Share (Alt+S) usable.
    type_into_dialog alt+i alt+s || reasons+=" the typer did not type;"
    # Share once more where the dialog stayed: a person would.
    wait_for 20 wayland_focused "$PROGRAM_DEBUG" || type_into_dialog alt+s
    wait_for "$STARTUP" wayland_focused "$PROGRAM_DEBUG" ||
      reasons+=" the focus did not come back to the program;"
    shell_screenshot "$DESKTOP-window.png" || reasons+=" no screenshot of the window;"
  fi
  record "$DESKTOP"-first-start-asks "$reasons" "the portal's dialog, answered with Alt+I, Alt+S"
  [ -z "$reasons" ] || { dump_logs; return; }

  start_run_into "$INTERVAL" start_console console.txt || reasons+=" GNOME Console did not get the focus;"
  presses_at_ticks console.txt
  record "$DESKTOP"-portal-presses-into-console-at-ticks "$reasons" "GNOME Console's cat: $(text_of console.txt), ${GAP}ms apart; $ROUTE_SEEN"
  # The trace a bug report carries (on standard error, with the Wayland log) names the portal route and each
  # press through it.
  check "$DESKTOP"-trace-portal-route grep -q '^timedkey: route chosen: portal$' "$PROGRAM_DEBUG"
  check "$DESKTOP"-trace-portal-press grep -Eq '^timedkey: key 0x5A up: key code [0-9]+ via portal: sent$' "$PROGRAM_DEBUG"
  kill_inside_press console.txt
  record "$DESKTOP"-sigkill-inside-a-press-into-console-leaves-no-key-held "$reasons$kill_reasons" \
    "killed with $KILL_AT; then the typer's x: $KILL_SEEN"
}

second_start() {
  local reasons="" kill_reasons="" dialogs_before ROUTE_SEEN=""
  dialogs_before=$(dialogs)
  start_program state-kept second
  wait_for "$STARTUP" program_focused "$PROGRAM_DEBUG" || reasons+=" no program window with the focus;"
  if [ -z "$reasons" ]; then
    start_run_into "$INTERVAL" start_xterm xterm.txt || reasons+=" xterm did not get the focus ($(tail -n 2 "$WORK/xterm.log" | tr '\n' '|'));"
    presses_at_ticks xterm.txt
  fi
  [ "$(dialogs)" -eq "$dialogs_before" ] || reasons+=" the portal's dialog showed again;"
  record "$DESKTOP"-second-start-kept-token-presses-into-xterm "$reasons" "no dialog; xterm's cat: $(text_of xterm.txt), ${GAP}ms apart; ${ROUTE_SEEN:-}"
  [ -z "$reasons" ] || { dump_logs; stop_pids "$PROGRAM_KEEPER"; return; }
  kill_inside_press xterm.txt
  record "$DESKTOP"-sigkill-inside-a-press-into-xterm-leaves-no-key-held "$kill_reasons" \
    "killed with $KILL_AT; then the typer's x: $KILL_SEEN"
}

# A layout change between two ticks of one run, as a user makes it in the Shell's settings: the Shell gives
# mutter the new keymap, and mutter replaces its libei keyboards with ones of that keymap. The entry's key
# is Z, which on the German layout sits where the US layout has Y: the press after the change must type "z"
# from its new place (a sender that kept the old keymap types "y", one that kept the old keyboard nothing).
LAYOUTS=org.gnome.desktop.input-sources
set_layout() { in_session gsettings set "$LAYOUTS" sources "[('xkb', '$1')]"; }
keymaps_given() { grep -cE 'wl_keyboard[@#][0-9]+\.keymap\(' "$1"; }
keymaps_given_above() { [ "$(keymaps_given "$1")" -gt "$2" ]; }
layout_change() {
  local reasons="" dialogs_before keymaps
  dialogs_before=$(dialogs)
  start_program state-kept layout
  wait_for "$STARTUP" program_focused "$PROGRAM_DEBUG" || reasons+=" no program window with the focus;"
  if [ -z "$reasons" ]; then
    start_run_into "$INTERVAL" start_console layout.txt || reasons+=" GNOME Console did not get the focus;"
    wait_for $((STARTUP + 2 * INTERVAL)) chars_at_least layout.txt 1 || reasons+=" no press before the change;"
  fi
  if [ -z "$reasons" ]; then
    keymaps=$(keymaps_given "$WORK/console.log")
    set_layout de || reasons+=" gsettings did not set the layout;"
    # Console is given the new keymap: the change has reached the clients, well before the next tick.
    wait_for "$INTERVAL" keymaps_given_above "$WORK/console.log" "$keymaps" ||
      reasons+=" Console was given no new keymap within a tick;"
    wait_for $((2 * INTERVAL)) chars_at_least layout.txt 2 || reasons+=" no press after the change;"
    [ "$(text_of layout.txt)" = zz ] || reasons+=" Console's cat got: $(text_of layout.txt);"
    TIMELINE_KIND=desktop timeline_reasons "$CLICK" "" "$INTERVAL" z "$WORK/layout.txt.stamps"
  fi
  [ "$(dialogs)" -eq "$dialogs_before" ] || reasons+=" the portal's dialog showed;"
  record "$DESKTOP"-layout-change-during-a-run-presses-from-the-new-place "$reasons" \
    "Console's cat: $(text_of layout.txt), the second press after the change from US to German"
  [ -z "$reasons" ] || dump_logs
  stop_pids "$PROGRAM_KEEPER" "$APP_PID"
  set_layout us
}

# The RemoteDesktop sessions the portal's GNOME backend holds now, one path a line: one per program asking.
portal_sessions() {
  in_session busctl --user tree --list org.freedesktop.impl.portal.desktop.gnome 2>/dev/null |
    grep -E '^/org/freedesktop/portal/desktop/session/[^/]+/' | sort
}
# Sessions not among those of $1, one a line.
sessions_besides() { comm -13 <(echo "$1") <(portal_sessions); }
one_session_besides() { [ "$(sessions_besides "$1" | grep -c .)" -eq 1 ]; }
keyboard_enters() { grep -cE 'wl_keyboard[@#][0-9]+\.enter\(' "$1"; }
# The client of log $1 has had the keyboard given to it again since it had it $2 times, and holds it.
focused_anew() { [ "$(keyboard_enters "$1")" -gt "$2" ] && wayland_focused "$1"; }
# The receiver hides, and mutter gives the focus back to the program (its window or its notice): waits.
back_to_program() {
  local enters
  enters=$(keyboard_enters "$PROGRAM_DEBUG")
  to_receiver hide
  wait_for "$STARTUP" focused_anew "$PROGRAM_DEBUG" "$enters"
}

# The desktop ends the session of a running program; the next start of a run asks the portal again.
desktop_ends_session() {
  local reasons="" seen="" others dialogs_before enters notices
  others=$(portal_sessions)
  dialogs_before=$(dialogs)
  start_program state-kept ended
  wait_for "$STARTUP" program_focused "$PROGRAM_DEBUG" || reasons+=" no program window with the focus;"
  if [ -z "$reasons" ]; then
    start_run_into_receiver "$INTERVAL" || reasons+=" the receiver did not get the focus;"
    wait_for $((STARTUP + 2 * INTERVAL)) releases_since_before 1 || reasons+=" no press before the end;"
    wait_for "$STARTUP" one_session_besides "$others" || reasons+=" new sessions: $(sessions_besides "$others" | tr '\n' ' ');"
  fi
  if [ -z "$reasons" ]; then
    # mutter lets only the session's maker (the backend) stop it: the backend's own session object ends it,
    # which stops mutter's session and closes the program's keyboard, as the screen lock does.
    in_session gdbus call --session --dest org.freedesktop.impl.portal.desktop.gnome \
      --object-path "$(sessions_besides "$others")" --method org.freedesktop.impl.portal.Session.Close \
      >"$WORK/close.out" 2>&1 || reasons+=" Close: $(tr '\n' ' ' <"$WORK/close.out");"
    wait_for "$STARTUP" windows_titled_at_least "$PROGRAM_DEBUG" "$BOX_TITLE" 1 || reasons+=" no notice showed;"
    # The notice takes the focus (on GNOME 50 a moment after it maps: the receiver shown sooner lost it).
    wait_for "$STARTUP" wayland_focused "$PROGRAM_DEBUG" || reasons+=" the notice did not take the focus;"
    notice_says "$ENDED_WORDS" "$REFUSED_WORDS"
    # The receiver takes the focus back, and for two intervals after no key arrives.
    BEFORE=$(($(wc -l <"$LOG") + 1))
    to_receiver
    wait_for "$STARTUP" wayland_focused "$WORK/receiver.log" || reasons+=" the receiver did not get the focus;"
    wait_for $((2 * INTERVAL + 2)) releases_since_before 1 && reasons+=" a key arrived after the end: $(events_of "$BEFORE");"
    # Return closes the notice, and the focus goes to the main window, on its start button: stop, start.
    back_to_program || reasons+=" the focus did not come back to the program;"
    enters=$(keyboard_enters "$PROGRAM_DEBUG")
    type_keys Return && wait_for "$STARTUP" focused_anew "$PROGRAM_DEBUG" "$enters" ||
      reasons+=" the notice did not close;"
    type_keys space space || reasons+=" the typer did not type;"
    BEFORE=$(($(wc -l <"$LOG") + 1))
    to_receiver
    wait_for "$STARTUP" wayland_focused "$WORK/receiver.log" || reasons+=" the receiver did not get the focus;"
    wait_for $((STARTUP + 4 * INTERVAL)) releases_since_before 2 ||
      reasons+=" $(since_before | grep -c ' release ') of 2 presses reached the receiver after the new start;"
    seen=$(events_of "$BEFORE")
    [ "$seen" = "press $Z_KEY|release $Z_KEY|press $Z_KEY|release $Z_KEY|" ] || reasons+=" the receiver got: $seen;"
    notices=$(windows_titled "$PROGRAM_DEBUG" "$BOX_TITLE")
    [ "$notices" -eq 1 ] || reasons+=" $notices notices;"
  fi
  [ "$(dialogs)" -eq "$dialogs_before" ] || reasons+=" the portal's dialog showed;"
  record "$DESKTOP"-ended-session-asked-again-at-next-start "$reasons" "notices: ${notices:-0}: ${NOTICE:-}; after the new start: $seen"
  [ -z "$reasons" ] || dump_logs
  stop_pids "$PROGRAM_KEEPER"
}

refusal() {
  local reasons="" seen enters refused
  program_asks state-refused refusal
  if [ -z "$reasons" ]; then
    type_into_dialog Escape
    wait_for "$STARTUP" windows_titled_at_least "$PROGRAM_DEBUG" "$BOX_TITLE" 1 || reasons+=" no notice showed;"
    refused=$(dialogs)
    notice_says "$REFUSED_WORDS" "$ENDED_WORDS"
    # The notice holds the focus; Return closes it, as its only button.
    wait_for "$STARTUP" wayland_focused "$PROGRAM_DEBUG" && type_keys Return
    # No key is worth waiting for only once the run is on: gdb, attached before the start, sees the run's
    # ticks try their presses, each failing at the route left after the refusal, which has no way to send
    # keys and raises its error (a C++ throw) for the press to turn into a failure. At the second of them it
    # lets the program go on.
    attach_stopped_in_press "$PROGRAM_PID" __cxa_throw "$WORK/gdb.out"
    start_run_into 1 start_xterm refused.txt || reasons+=" xterm did not get the focus ($(tail -n 2 "$WORK/xterm.log" | tr '\n' '|'));"
    if wait_for $((STARTUP + 2)) stopped_in_press; then
      let_gdb_end || reasons+=" gdb did not end;"
    else
      reasons+=" no press was tried after the start: the run is not on (gdb: $(tail -n 3 "$WORK/gdb.out" | tr '\n' '|'));"
      stop_pids "$GDB_PID"
    fi
    # A negative: the run has had three ticks more, each of which would have pressed.
    wait_for $((3 + 2)) chars_at_least refused.txt 1 && reasons+=" xterm got: $(text_of refused.txt);"
    gone "$PROGRAM_KEEPER" && reasons+=" the program ended;"
    # The refusal stands until the program starts again: with xterm gone the focus is back on the start
    # button, and the run stopped and started again asks nothing.
    enters=$(keyboard_enters "$PROGRAM_DEBUG")
    stop_pids "$APP_PID"
    wait_for "$STARTUP" focused_anew "$PROGRAM_DEBUG" "$enters" || reasons+=" the focus did not come back to the program;"
    type_keys space space || reasons+=" the typer did not type;"
    # A negative: a dialog maps within a second or two of the program's question here.
    wait_for "$DIALOG_SHOWS" dialog_focused_after "$refused"
    [ "$(dialogs)" -eq "$refused" ] || reasons+=" $(($(dialogs) - refused)) dialogs after the refusal, at the start clicks;"
    seen=$(windows_titled "$PROGRAM_DEBUG" "$BOX_TITLE")
    [ "$seen" -eq 1 ] || reasons+=" $seen notices;"
  fi
  record "$DESKTOP"-refusal-one-notice-no-keys-no-question-at-the-next-start "$reasons" "notices: ${seen:-0}: ${NOTICE:-}"
  [ -z "$reasons" ] || dump_logs
  stop_pids "$PROGRAM_KEEPER" "$APP_PID"
}
windows_titled_at_least() { [ "$(windows_titled "$1" "$2")" -ge "$3" ]; }

# The notices' words as the user sees them, read over AT-SPI: the step each offers says what comes next. A
# refusal stands until the program starts again; a session the desktop ended is asked for again at the next
# start click.
REFUSED_WORDS="重新启动本程序，在桌面询问时允许它控制输入设备。"
ENDED_WORDS='点击“开始执行”（正在运行时，先点击“停止执行”）：本程序会再次向桌面请求。'
# Seconds in which a dialog the program asked for would show.
DIALOG_SHOWS=5
ATSPI_IN_ROOT=/usr/local/lib/timedkey-tests/atspi_window.py
notices_read() { NOTICE=$(in_session /usr/bin/python3 "$ATSPI_IN_ROOT" notices 2>/dev/null | tr '\n' ' ') && [ -n "$NOTICE" ]; }
# The notice holds words $1 and not $2; adds to the caller's reasons, sets NOTICE (its words).
notice_says() {
  NOTICE=""
  wait_for "$STARTUP" notices_read || { reasons+=" no notice on AT-SPI;"; return; }
  [[ "$NOTICE" == *"$1"* && "$NOTICE" != *"$2"* ]] || reasons+=" the notice does not say \"$1\" alone;"
}

# --- What people point the program at, each a native Wayland client (its WAYLAND_DEBUG log shows its window;
# XWayland has none of that name): Firefox ESR reloading a local page on F5, SDL's key checker on its Wayland
# driver, a game's input path. Each is up before the program starts; after the start Alt+Tab goes to it, as a
# person switches windows on GNOME, and back to the program for the stop. The presses are judged by the one
# timeline (tests/lib/timeline.sh) from the start click to the stop, each on the grid of the click.
# F5 is virtual key 116 (0x74): the entry "f=116;" is what the typer can type.
APP_ENTRY='f=116;'
# Reloads or presses each case waits for.
PRESSES=3
read -r TIMELINE_LATE_MS TIMELINE_UP_MS <<<"$(timeline_limits desktop)"
# Seconds after the stop in which a further press would have come: a tick, its tolerance and its up.
AFTER_STOP=$((INTERVAL + (TIMELINE_LATE_MS + TIMELINE_UP_MS) / 1000))
CHECKKEYS=/usr/libexec/installed-tests/SDL2/checkkeys
# Windows titled $1 in XWayland.
x_windows_titled() { in_x xdotool search --name "$1" 2>/dev/null | grep -c .; }
# The client of log $1 drew a frame after it titled a window "$2...": its window is up.
window_drawn() {
  awk -v title="set_title(\"$2" 'index($0, title) { titled = 1 }
    titled && /wl_surface[@#][0-9]+\.commit\(/ { found = 1; exit }
    END { exit !found }' "$1" 2>/dev/null
}
# The typer's stamp (epoch ms) of the last line it typed.
last_typed_at() { tail -n 1 "$WORK/typer.out" | cut -d ' ' -f 1; }
# As a person: interval, F5's entry, the start button; then Alt+Tab to the application of log $1. Sets
# CLICK (the start's stamp) and SWITCHED (the switch's); adds why not to the caller's reasons.
start_run_and_switch_to() {
  local enters
  type_keys ctrl+a "$INTERVAL" Tab "$APP_ENTRY" Tab space || { reasons+=" the typer did not type;"; return 1; }
  CLICK=$(last_typed_at)
  enters=$(keyboard_enters "$1")
  type_keys alt+Tab || { reasons+=" the typer did not type;"; return 1; }
  SWITCHED=$(last_typed_at)
  wait_for "$STARTUP" focused_anew "$1" "$enters" || { reasons+=" Alt+Tab did not give ${1##*/} the focus;"; return 1; }
}
# Alt+Tab back to the program and space on its start button, which stops the run; then Alt+Tab to the
# application of log $1 again, as a person looks whether it goes on: a press after the stop would reach it.
# Sets STOPPING (before the keys), STOP (the space's stamp, the stop click) and BACK (the stamp of the last
# Alt+Tab: what the application sees after it is the program's alone).
stop_run_from_app() {
  local enters
  STOPPING=$(now_ms)
  enters=$(keyboard_enters "$PROGRAM_DEBUG")
  if ! type_keys alt+Tab || ! wait_for "$STARTUP" focused_anew "$PROGRAM_DEBUG" "$enters"; then
    reasons+=" Alt+Tab did not give the program the focus;"
    return 1
  fi
  type_keys space || { reasons+=" the typer did not type;"; return 1; }
  STOP=$(last_typed_at)
  enters=$(keyboard_enters "$1")
  if ! type_keys alt+Tab || ! wait_for "$STARTUP" focused_anew "$1" "$enters"; then
    reasons+=" Alt+Tab did not give ${1##*/} the focus after the stop;"
    return 1
  fi
  BACK=$(last_typed_at)
}
# The run of the application of log $1, with $2 of its own counts (a function, with its count as "$3") at
# least PRESSES before the stop, through the program's one portal session; then, the application focused
# again, nothing for a tick and its slack; judged on timeline $4 (a file made after that by function $5).
# Adds to the caller's reasons; sets FOUND.
app_run_reasons() {
  local count=$2 timeline=$4 before
  FOUND=""
  start_run_and_switch_to "$1" || return
  wait_for $((STARTUP + PRESSES * INTERVAL)) "$count" "$PRESSES" ||
    reasons+=" $("$3") of $PRESSES presses arrived;"
  portal_session_reasons in_session "$PROGRAM_PID"
  stop_run_from_app "$1" || return
  before=$("$3")
  WAIT_SCALE=1 wait_for "$AFTER_STOP" "$count" $((before + 1)) && reasons+=" a press arrived after the stop;"
  "$5" >"$timeline"
  local verdict
  verdict=$(TIMELINE_KIND=desktop timeline_verdict "$CLICK" "$STOP" "$INTERVAL" F5 "$timeline") ||
    reasons+=" $(tail -n 1 <<<"$verdict")"
  FOUND=$(head -n 1 <<<"$verdict")
  [ "$(windows_titled "$PROGRAM_DEBUG" "$BOX_TITLE")" -eq 0 ] || reasons+=" a notice showed;"
}

# Firefox ESR, with a fresh profile that opens the page alone (no welcome tab, no default-browser question),
# as the session's user (Firefox refuses root in a user's session); the program started again with the
# refusal's state folder: the desktop asks again, and its dialog is answered as a person would. The page (load_counter.py, outside the root, which
# shares this machine's loopback) stamps each load: the first is the window's opening, each later one a
# reload by F5.
page_loads() { grep -c ' load /$' "$WORK/firefox.loads"; }
page_loads_at_least() { [ "$(page_loads)" -ge "$1" ]; }
reloads_timeline() { grep ' load /$' "$WORK/firefox.loads" | tail -n +2 | awk '{ print $1, "press F5" }'; }
firefox_reloads() {
  local reasons="" profile=$DESK_HOME/firefox browser=""
  FOUND="" ROUTE_SEEN=""
  : >"$WORK/firefox.loads"
  python3 tests/desktops/load_counter.py "$WORK/page.port" "$WORK/firefox.loads" 2>"$WORK/page.log" &
  PIDS+=("$!")
  wait_for 10 test -s "$WORK/page.port" || reasons+=" no page server;"
  install -d -m 700 -o "$DESK_UID" -g "$DESK_UID" "$ROOT$profile"
  printf 'user_pref("%s", %s);\n' browser.aboutwelcome.enabled false browser.shell.checkDefaultBrowser false \
    datareporting.policy.dataSubmissionEnabled false browser.startup.homepage_override.mstone '"ignore"' \
    >"$ROOT$profile/user.js"
  chown "$DESK_UID:$DESK_UID" "$ROOT$profile/user.js"
  if [ -z "$reasons" ]; then
    in_session env MOZ_ENABLE_WAYLAND=1 WAYLAND_DEBUG=client firefox-esr --no-remote --profile "$profile" \
      "http://127.0.0.1:$(cat "$WORK/page.port")/" >"$WORK/firefox.log" 2>&1 &
    browser=$!
    PIDS+=("$browser")
    wait_for "$STARTUP" page_loads_at_least 1 && wait_for "$STARTUP" window_drawn "$WORK/firefox.log" "reload counter" ||
      reasons+=" Firefox did not show the page ($(grep -v '^\[' "$WORK/firefox.log" | tail -n 3 | tr '\n' ' '));"
  fi
  if [ -z "$reasons" ]; then
    [ "$(x_windows_titled "reload counter")" -eq 0 ] || reasons+=" Firefox's window is in XWayland;"
    program_asks state-refused firefox
  fi
  if [ -z "$reasons" ]; then
    type_into_dialog alt+i alt+s || reasons+=" the typer did not type;"
    wait_for 20 wayland_focused "$PROGRAM_DEBUG" || type_into_dialog alt+s
    wait_for "$STARTUP" wayland_focused "$PROGRAM_DEBUG" || reasons+=" the focus did not come back to the program;"
  fi
  [ -n "$reasons" ] || app_run_reasons "$WORK/firefox.log" reloads_at_least reloads "$WORK/firefox.timeline" reloads_timeline
  record "$DESKTOP"-firefox-wayland-reloads-on-each-tick "$reasons" "$(reloads) reloads: $FOUND; $ROUTE_SEEN"
  [ -z "$reasons" ] || dump_logs
  stop_pids "$PROGRAM_KEEPER" $browser
}
reloads() { echo $(($(page_loads) - 1)); }
reloads_at_least() { [ "$(reloads)" -ge "$1" ]; }

# SDL's key checker on its Wayland driver, its key lines stamped as they come (stamp_checkkeys); the
# program's start with the state folder of the Firefox case: no dialog (the kept token). Every press of the
# run comes once, down and up, with no repeat and no other key, at F5's place (scancode 62).
checker_downs() {
  local downs
  downs=$(grep -cs ' down F5 ' "$WORK/checkkeys.keys")
  echo "${downs:-0}"
}
checker_downs_at_least() { [ "$(checker_downs)" -ge "$1" ]; }
# What the checker saw while it had the focus, from the program alone: the typer's Alt+Tabs lie outside.
checker_timeline() {
  awk -v from="$SWITCHED" -v to="$STOPPING" -v back="$BACK" '($1 > from && $1 < to) || $1 > back' "$WORK/checkkeys.keys"
}
sdl_checkkeys() {
  local reasons="" checker dialogs_before places
  FOUND="" ROUTE_SEEN=""
  in_session env SDL_VIDEODRIVER=wayland WAYLAND_DEBUG=client "$CHECKKEYS" >/dev/null \
    2> >(tee "$WORK/checkkeys.log" | grep --line-buffered -E 'Key (pressed|released)' | stamp_checkkeys >"$WORK/checkkeys.keys") &
  checker=$!
  PIDS+=("$checker")
  wait_for "$STARTUP" window_drawn "$WORK/checkkeys.log" "CheckKeys Test" ||
    reasons+=" the key checker did not start ($(grep -v '^\[' "$WORK/checkkeys.log" | tail -n 3 | tr '\n' ' '));"
  [ -n "$reasons" ] || [ "$(x_windows_titled "CheckKeys Test")" -eq 0 ] || reasons+=" the key checker's window is in XWayland;"
  # The Shell gives the checker the focus a while after its first frame (on a busy 2-core machine, after the
  # program's window had mapped, which then lost it): the program starts once the checker has it.
  [ -n "$reasons" ] || wait_for "$STARTUP" wayland_focused "$WORK/checkkeys.log" ||
    reasons+=" the key checker never got the focus;"
  if [ -z "$reasons" ]; then
    dialogs_before=$(dialogs)
    start_program state-refused checkkeys
    wait_for "$STARTUP" program_focused "$PROGRAM_DEBUG" || reasons+=" no program window with the focus;"
  fi
  if [ -z "$reasons" ]; then
    app_run_reasons "$WORK/checkkeys.log" checker_downs_at_least checker_downs "$WORK/checkkeys.timeline" checker_timeline
    places=$(awk '$2 == "down" && $5 != 62' "$WORK/checkkeys.timeline" | wc -l)
    [ "$places" -eq 0 ] || reasons+=" $places presses not at F5's place;"
    [ "$(dialogs)" -eq "$dialogs_before" ] || reasons+=" the portal's dialog showed;"
  fi
  record "$DESKTOP"-sdl-checkkeys-wayland-one-press-per-tick "$reasons" "$FOUND; $ROUTE_SEEN"
  [ -z "$reasons" ] || dump_logs
  stop_pids "$PROGRAM_KEEPER" "$checker"
}

# The user logs out and in again with the grant kept: the Shell, its session's bus and everything on it end
# (the permission store, the portal), the user's runtime folder is emptied (as logind does at the last
# logout), and all start anew; the home stays, with the permission store's files and the program's state
# folder. The grant is the permission store's entry of the token the program keeps: where the new session's
# store still has it, the program's next start must press with no dialog; where the desktop dropped it,
# after one dialog, answered; and the next start click asks nothing more.
TOKEN_FILE=$DESK_HOME/state-kept/timedkey/portal-restore-token
shell_pid() { pgrep --ns "$SESSION_INIT" --nslist pid -x gnome-shell; }
log_out() {
  local shell
  # The session's processes die with it, by SIGKILL: bash need not announce it.
  disown -a
  shell=$(shell_pid) && kill -TERM "$shell" && wait_for "$STARTUP" gone "$shell" || return 1
  end_session
  find "$ROOT$RUNTIME" -mindepth 1 -delete
}
grant_in_store() {
  in_session gdbus call --session --dest org.freedesktop.impl.portal.PermissionStore \
    --object-path /org/freedesktop/impl/portal/PermissionStore \
    --method org.freedesktop.impl.portal.PermissionStore.Lookup remote-desktop "$(cat "$ROOT$TOKEN_FILE")" \
    >"$WORK/lookup.out" 2>&1
}
kept_grant_across_logout() {
  local reasons="" lost="" seen="" asked=0 dialogs_before kept="still holds"
  [ -s "$ROOT$TOKEN_FILE" ] || reasons+=" no token kept at $TOKEN_FILE;"
  grant_in_store || reasons+=" the grant is not in the permission store before the logout: $(cat "$WORK/lookup.out");"
  log_out || lost+=" the Shell did not end;"
  start_session >"$WORK/relogin.out" || lost+=" the session did not start again: $(tr '\n' ' ' <"$WORK/relogin.out");"
  reasons+=$lost
  if [ -z "$lost" ]; then
    grant_in_store || kept="no longer holds"
    dialogs_before=$(dialogs)
    start_program state-kept relogin
    wait_for "$STARTUP" program_had_focus "$PROGRAM_DEBUG" || reasons+=" no program window with the focus;"
  fi
  if [ -z "$lost" ] && wait_for "$DIALOG_SHOWS" dialog_focused_after "$dialogs_before"; then
    asked=1
    [ "$kept" != "still holds" ] || reasons+=" the portal's dialog showed though the permission store kept the grant;"
    type_into_dialog alt+i alt+s || reasons+=" the typer did not type;"
    wait_for 20 wayland_focused "$PROGRAM_DEBUG" || type_into_dialog alt+s
  fi
  if [ -z "$lost" ]; then
    wait_for "$STARTUP" program_focused "$PROGRAM_DEBUG" || reasons+=" the focus did not come back to the program;"
    start_run_into_receiver "$INTERVAL" || reasons+=" the receiver did not get the focus;"
    wait_for $((STARTUP + 2 * INTERVAL)) releases_since_before 2 ||
      reasons+=" $(since_before | grep -c ' release ') of 2 presses reached the receiver;"
    seen=$(events_of "$BEFORE")
    [ "$seen" = "press $Z_KEY|release $Z_KEY|press $Z_KEY|release $Z_KEY|" ] || reasons+=" the receiver got: $seen;"
    # The run stopped and started again asks nothing more.
    back_to_program || reasons+=" the focus did not come back to the program;"
    type_keys space space || reasons+=" the typer did not type;"
    WAIT_SCALE=1 wait_for "$DIALOG_SHOWS" dialog_focused_after $((dialogs_before + asked)) &&
      reasons+=" a dialog showed at the next start click;"
  fi
  record "$DESKTOP"-kept-grant-across-a-logout "$reasons" \
    "after the new log-in the permission store $kept the grant; dialogs: $asked; presses: $seen"
  [ -z "$reasons" ] || dump_logs
  stop_pids "$PROGRAM_KEEPER"
}

# Figures, not checks: the start click to the first press, and the gaps of 20 presses at interval 1.
measure() {
  local click
  start_program state-kept measure
  wait_for "$STARTUP" program_focused "$PROGRAM_DEBUG" || { echo "measure: no program window"; return; }
  start_run_into_receiver 1 || { echo "measure: the receiver did not get the focus"; return; }
  # The typer's moment of the space bar's release, which clicks.
  click=$(grep 'typed space$' "$WORK/typer.out" | tail -n 1 | cut -d . -f 1)
  wait_for $((STARTUP + 40)) releases_since_before 20 || echo "measure: $(since_before | grep -c ' release ') presses"
  since_before >"$WORK/measure.keys"
  echo "measure: the portal route at interval 1: $(press_timing "$WORK/measure.keys" press "$click" 1); the program's peak memory $(awk '/^VmHWM:/ { printf "%.1f MB", $2 / 1024 }' "/proc/$PROGRAM_PID/status")"
  stop_pids "$PROGRAM_KEEPER"
}

# What the processes said, for a failed case.
dump_logs() {
  local file
  for file in "$PROGRAM_DEBUG" "$WORK/backend.log" "$WORK/console.log" "$WORK/receiver.log"; do
    echo "  ${file##*/}: $(grep -E 'set_title|wl_keyboard[@#][0-9]+\.(enter|leave)|get_toplevel' "$file" 2>/dev/null |
      tail -n 6 | cut -c 1-120 | tr '\n' '|')"
  done
  echo "  program: $(grep -v '^\[' "${PROGRAM_DEBUG%.debug}.out" "$PROGRAM_DEBUG" | tail -n 5 | tr '\n' '|')"
  echo "  typer: $(tail -n 5 "$WORK/typer.out" | tr '\n' '|')"
}

# The user logs out: the Shell, the session's bus and all on it end (the typer, the receiver, the portal and
# its permission store); the home, with the permission store's files and the program's state, stays.
end_session() {
  exec 8>&- 9>&-
  disown -a
  stop_pids "$SESSION_KEEPER"
}

# GNOME of release $1 (a codename), its cases named after "gnome-" and the Shell's major version.
gnome_desktop() {
  local started=$SECONDS version
  RELEASE=$1 WORK=$GNOME_WORK/$1 ROOT=$GNOME_WORK/$1/root APP_PID="" GAP=""
  mkdir -p "$WORK"
  step "$RELEASE: a fresh root with GNOME and the Debian 13 package" make_desktop_root || return
  version=$(in_root "$RELEASE" "$ROOT" gnome-shell --version | grep -oE '[0-9]+' | head -n 1)
  DESKTOP=gnome-$version
  step "$DESKTOP: the session (GNOME Shell, portal, typer) starts" start_first_session || return
  check "$DESKTOP: the session's user cannot open /dev/uinput" uinput_closed_to_desk
  first_start
  second_start
  layout_change
  desktop_ends_session
  refusal
  firefox_reloads
  sdl_checkkeys
  kept_grant_across_logout
  # The figures of one release suffice: GNOME 50's came out as GNOME 48's.
  [ "$RELEASE" != "$DEBIAN13" ] || measure
  end_session
  stop_processes
  remove_root "$ROOT"
  echo "$DESKTOP: cases took $((SECONDS - started)) s"
}

# Debian 13's GNOME, then Debian testing's; the codenames given choose among them.
for release in "$DEBIAN13" "$DEBIAN_TESTING"; do
  [ $# -eq 0 ] || [[ " $* " == *" $release "* ]] || continue
  gnome_desktop "$release"
done
WORK=$GNOME_WORK
finish
