#!/usr/bin/env bash
# KDE Plasma's compositor in a bare Debian 13 root: headless KWin (a virtual output, no GPU), PipeWire, the
# RemoteDesktop portal with its KDE backend. The real program of the Debian 13 package, not forced, with no
# key device it may use, must take the portal's route: its presses reach a Wayland receiver of the tests' own
# at ticks N and 2N, and a SIGKILL inside a press (gdb stops the program as it is about to send the key-up
# through libei, the key-down sent) leaves no key held.
#
#   bash tests/desktops/kde_keys.sh
#
# The cases, each a fresh start of the program:
#   pre-authorised  remote desktop granted beforehand to programs without an app id, the way KDE offers
#                   (the permission store's kde-authorized table); no state kept: no dialog, presses arrive
#   kept token      the grant taken away, the state of the first start kept: the restore token the program
#                   kept starts the session with no dialog, presses arrive
#   refused         in a new session with nothing stored, neither grant nor token: the backend's dialog cannot
#                   show in this root (it lives in plasma-workspace), so the portal answers as to a refusal;
#                   one notice, the program runs on, and no key reaches the Wayland receiver
# The program's window shows through XWayland, where xdotool fills in its form; the receiver is a native
# Wayland client, which KWin gives the focus as the newest window. Needs root, the package registry, the
# Debian 13 package (build/debian13) and the linux preset's Wayland receiver. Findings: tests/desktops/KDE.md.
# shellcheck disable=SC2317 # the helpers run through check, wait_for and the EXIT trap
set -uo pipefail
# shellcheck source=SCRIPTDIR/debian13.sh
source "$(dirname "$0")/debian13.sh"
cd "$(dirname "$0")/../.." || exit 2

# Long enough for the presses' gap to tell N from one tick (gaps_match_interval).
INTERVAL=5
# "z" on KWin's default US keymap: KEY_Z, XKB keycode 52.
Z_PRESS="press Z 52"
Z_RELEASE="release Z 52"
# The start-up of anything in the root, in seconds.
STARTUP=60

debs=(build/debian13/timedkey_*.deb)
WAYLAND_RECEIVER=build/linux/tests/e2e/wayland_key_receiver
if [ ! -f "${debs[0]}" ] || [ ! -x "$WAYLAND_RECEIVER" ]; then
  echo "kde_keys: needs the Debian 13 package (build/debian13) and the linux preset's receiver" >&2
  exit 2
fi

start_test kde
root=$WORK/kde
# What the session's programs share: its runtime folder, the displays and the bus, inside the root (the X
# display and the bus once the session has started).
SESSION_BASE=(XDG_RUNTIME_DIR=/tmp/xdg XDG_CURRENT_DESKTOP=KDE XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=wayland-0)

# KService lists a program's desktop file, which KWin reads to grant the portal its protocols, only where an
# applications menu exists; a Plasma session has plasma-workspace's.
write_menu() {
  mkdir -p "$root/etc/xdg/menus"
  cat >"$root/etc/xdg/menus/applications.menu" <<'EOF'
<!DOCTYPE Menu PUBLIC "-//freedesktop//DTD Menu 1.0//EN" "http://www.freedesktop.org/standards/menu-spec/menu-1.0.dtd">
<Menu><Name>Applications</Name><DefaultAppDirs/><DefaultDirectoryDirs/><Include><All/></Include></Menu>
EOF
}
installs() {
  cp "${debs[0]}" "$WAYLAND_RECEIVER" "$root/tmp/" && chmod 644 "$root/tmp/${debs[0]##*/}" || return 1
  in_root trixie "$root" bash -c "apt-get update -q && apt-get install -y -q /tmp/${debs[0]##*/}" \
    >"$WORK/install.log" 2>&1 || { tail -n 20 "$WORK/install.log"; return 1; }
}

# The session: the bus, PipeWire, then KWin with XWayland, which starts the portal when asked and runs the
# script that tells the session's X display and bus address.
start_session() {
  cat >"$root/tmp/session.sh" <<'EOF'
# XWayland's socket files stay in the root, not in this machine's socket folder (bound in), and KWin wants
# the folder sticky: clients reach XWayland by its abstract socket.
umount /tmp/.X11-unix && chmod 1777 /tmp/.X11-unix
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
exec dbus-run-session -- sh -c '
  dbus-update-activation-environment XDG_RUNTIME_DIR XDG_CURRENT_DESKTOP XDG_SESSION_TYPE WAYLAND_DISPLAY
  kbuildsycoca6 >/dev/null 2>&1
  pipewire >/tmp/pipewire.log 2>&1 &
  exec kwin_wayland --virtual --xwayland --width 1280 --height 800 --no-lockscreen --socket wayland-0 /tmp/ready.sh'
EOF
  cat >"$root/tmp/ready.sh" <<'EOF'
#!/bin/sh
echo "DISPLAY=$DISPLAY DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS" >/tmp/session.env.new
mv /tmp/session.env.new /tmp/session.env
exec sleep infinity
EOF
  chmod +x "$root/tmp/ready.sh"
  rm -f "$root/tmp/session.env"
  SESSION=("${SESSION_BASE[@]}")
  in_root trixie "$root" env "${SESSION[@]}" sh /tmp/session.sh >"$WORK/kwin.log" 2>&1 &
  PIDS+=("$!")
  wait_for "$STARTUP" test -s "$root/tmp/session.env" || { tail -n 20 "$WORK/kwin.log"; return 1; }
  read -ra SESSION_BUS <"$root/tmp/session.env"
  SESSION+=("${SESSION_BUS[@]}")
  # xdotool, out here, reaches XWayland by its abstract socket.
  export "${SESSION_BUS[0]}"
}
# Runs "$@" in the root, in the session: in its namespaces, where the portal can tell who calls it (a process
# it cannot see is refused), as a child of the session's first process, with the session's environment.
in_session() {
  join_root "$(pgrep -P "${PIDS[0]}")" /usr/bin/env -i HOME=/root LANG=C.UTF-8 PATH=/usr/sbin:/usr/bin:/sbin:/bin \
    "${SESSION[@]}" "$@"
}
# Calls method $1 of the permission store with the arguments "${@:2}".
permission_store() {
  in_session gdbus call --session --dest org.freedesktop.impl.portal.PermissionStore \
    --object-path /org/freedesktop/impl/portal/PermissionStore \
    --method "org.freedesktop.impl.portal.PermissionStore.$1" "${@:2}" >/dev/null
}
grant_remote_desktop() { permission_store SetPermission kde-authorized true remote-desktop "" '["yes"]'; }
# The portal has stored what the restore token kept in state folder $1 stands for; it does so once the
# session it was handed out for has ended.
token_stored() { permission_store Lookup remote-desktop "$(cat "$root$1/timedkey/"* 2>/dev/null)" 2>/dev/null; }
take_grant_away() { permission_store DeletePermission kde-authorized remote-desktop ""; }

visible_notices() { xdotool search --onlyvisible --name "^${BOX_TITLE}\$" 2>/dev/null | wc -l; }
has_notice() { [ "$(visible_notices)" -ge 1 ]; }
kept_token() { [ -n "$(find "$root$1/timedkey" -type f -size +0 2>/dev/null)" ]; }
# A refused start: one notice, answered; then a run whose presses go nowhere a Wayland client sees.
refused_case() {
  local reasons="" notices window
  LOG=$root/tmp/refused.keys
  : >"$LOG"
  in_session XDG_STATE_HOME=/tmp/state-2 QT_QPA_PLATFORM=xcb /usr/bin/timedkey >"$WORK/refused.out" 2>&1 &
  PIDS+=("$!")
  window=$(await_window "$STARTUP" --onlyvisible --name "^${TITLE}\$") || reasons+=" no program window;"
  wait_for "$STARTUP" has_notice || reasons+=" no notice;"
  notices=$(visible_notices)
  xdotool windowfocus --sync "$(find_window --onlyvisible --name "^${BOX_TITLE}\$")" key Return
  if [ -n "$window" ]; then
    fill_in_run "$window" "$INTERVAL" type 'z=90;'
    xdotool key space
    in_session QT_QPA_PLATFORM=wayland "/tmp/${WAYLAND_RECEIVER##*/}" /tmp/refused.keys "receiver refused" \
      >"$WORK/refused.receiver.out" 2>&1 &
    PIDS+=("$!")
    # Two intervals and more: a second notice or a press would have come by then.
    sleep $((2 * INTERVAL + 1))
  fi
  [ "$notices" -eq 1 ] && [ "$(visible_notices)" -eq 0 ] ||
    reasons+=" $notices notices at first, $(visible_notices) after the run started;"
  [ -z "$(pgrep -P "${PIDS[1]}")" ] && reasons+=" the program ended;"
  [ ! -s "$LOG" ] || reasons+=" the receiver got: $(events_of 1);"
  record "KDE, refused: one notice, the program runs on, no key reaches the Wayland receiver" "$reasons"
  stop_processes_but_session
}

# Case $1: the program starts with state folder $2 (inside the root) and must press.
key_case() {
  local name=$1 state=$2 reasons="" pid window gaps at_stop=""
  LOG=$root/tmp/$name.keys
  : >"$LOG"
  # A program of an earlier case that lived on would press into this one's form and take its fill-in.
  ! has_window --name "^${TITLE}\$" || reasons+=" a program window of an earlier case is still there;"
  # The receiver starts first and shows only when told, after the start: KWin gives the newest window the
  # focus, and a receiver that took longer to start than a tick would leave the press in the program's own
  # window (its interval box, which a "z" makes invalid).
  mkfifo "$WORK/$name.receiver.in"
  in_session WAYLAND_DEBUG=client QT_QPA_PLATFORM=wayland "/tmp/${WAYLAND_RECEIVER##*/}" "/tmp/$name.keys" \
    "receiver $name" shown-on-input <"$WORK/$name.receiver.in" >"$WORK/$name.receiver.out" 2>&1 &
  PIDS+=("$!")
  exec 9>"$WORK/$name.receiver.in"
  in_session XDG_STATE_HOME="$state" QT_QPA_PLATFORM=xcb /usr/bin/timedkey >"$WORK/$name.out" 2>&1 &
  PIDS+=("$!")
  window=$(await_window "$STARTUP" --onlyvisible --name "^${TITLE}\$") || reasons+=" no program window;"
  # The program itself, nsenter's child: a SIGKILL to nsenter would leave it running.
  pid=$(pgrep -P "$!")
  if [ -n "$window" ]; then
    fill_in_run "$window" "$INTERVAL" type 'z=90;'
    xdotool key space
    echo >&9
    wait_for "$STARTUP" wayland_focused "$WORK/$name.receiver.out" || reasons+=" the receiver got no focus;"
    wait_for $((STARTUP + 4 * INTERVAL)) at_least_lines ' release ' 2 ||
      reasons+=" $(grep -c ' release ' "$LOG") of 2 presses reached the receiver;"
    # The third press comes a whole interval later.
    events_from 1 "$Z_PRESS|$Z_RELEASE|$Z_PRESS|$Z_RELEASE|" || reasons+=" the receiver got: $(events_of 1);"
    # Inside the next press: gdb stops the program as it is about to send that press's key-up through libei,
    # whose key-down it has sent (libei writes each event as it comes: no message carries both), and it is
    # killed there. The portal's connection goes with the program, and KWin must release the key.
    attach_stopped_in_press "$pid" ei_device_keyboard_key "$WORK/$name.gdb"
    if wait_for $((STARTUP + 2 * INTERVAL)) stopped_in_press; then
      wait_for 10 keys_down 1 -eq 1 || reasons+=" stopped, but the receiver has no key down;"
      at_stop=$(awk '{ print $2, $3 }' "$LOG" | tr '\n' '|')
      kill -KILL "$pid"
      let_gdb_end || reasons+=" gdb did not end;"
    else
      reasons+=" the program never stopped at a key-up (gdb: $(tail -n 3 "$WORK/$name.gdb" | tr '\n' '|'));"
      kill -KILL "$pid"
    fi
    wait_for 30 gone "$pid" || reasons+=" the program outlived SIGKILL;"
    wait_for 10 keys_down 1 -eq 0 || reasons+=" the key the program held down was never released;"
    ! grep -q -- '-repeat' "$LOG" || reasons+=" a key repeated: it was held;"
    gaps=$(press_gaps 1)
    gaps_match_interval "$gaps" "$INTERVAL" || reasons+=" presses ${gaps}ms apart, expected $((INTERVAL * 1000));"
    [ "$(visible_notices)" -eq 0 ] || reasons+=" a notice showed;"
    kept_token "$state" || reasons+=" no restore token kept in $state/timedkey/;"
  fi
  exec 9>&-
  [ -z "$reasons" ] || reasons+=" program: $(tail -n 5 "$WORK/$name.out" | tr '\n' '|');"
  record "KDE, $name: presses at ticks N and 2N, none held after SIGKILL inside a press" "$reasons" \
    "${gaps:+presses ${gaps}ms apart; }at the stop: $at_stop then: $(head -n 8 "$LOG" | tr '\n' '|')"
  stop_processes_but_session
}
# Stops what a case started, the programs that nsenter started first: it passes no signal on. The session
# (the first process) stays.
stop_processes_but_session() {
  local pid started=()
  for pid in "${PIDS[@]:1}"; do mapfile -t -O "${#started[@]}" started < <(pgrep -P "$pid"); done
  stop_pids "${started[@]}" "${PIDS[@]:1}"
  PIDS=("${PIDS[0]}")
}

SECONDS=0
step "a bare Debian 13 root with KWin and the KDE portal" new_root "$DEBIAN13" "$root" "${KDE_PACKAGES[@]}" || finish
write_menu
step "apt-get install ${debs[0]##*/} in it" installs || finish
echo "root and package: ${SECONDS}s"
step "KWin runs headless with XWayland, and its session's bus" start_session || finish
step "remote desktop pre-authorised for programs without an app id" grant_remote_desktop || finish
key_case pre-authorised /tmp/state-1
check "the grant taken away" take_grant_away
check "the portal stored what the kept restore token stands for" wait_for "$STARTUP" token_stored /tmp/state-1
key_case kept-token /tmp/state-1
stop_processes
rm -rf "$root/root/.local/share/flatpak"
step "a new KWin session with nothing stored" start_session && refused_case
echo "all: ${SECONDS}s"
stop_processes
remove_root "$root"
finish
