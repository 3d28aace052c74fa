#!/usr/bin/env bash
# GNOME's way for keys into Wayland windows, headless, in a fresh Debian 13 root (cached, debian13.sh):
# mutter with a virtual monitor and no X, a session bus, xdg-desktop-portal with its GNOME backend, all as an
# unprivileged user, who cannot open the kernel's key device. The real program of the Debian 13 build, not
# forced, must take the RemoteDesktop portal with libei:
#
#   bash tests/desktops/gnome_keys.sh
#
#   first start    the portal's dialog shows; answered as a person would (Alt+I allows remote interaction,
#                  Alt+S shares), the focus comes back to the program; its presses reach a receiver at ticks
#                  N and 2N; SIGKILL inside the next press (gdb stops the program as it is about to send
#                  the key-up through libei, the key-down sent) leaves no key held
#   second start   the same state folder: no dialog (the kept restore token), and the presses arrive
#   desktop ends   during a run the desktop ends the program's session (the portal backend stops mutter's
#                  session, as when the screen locks): the presses stop, exactly one notice; the run stopped
#                  and started again, its presses arrive again, with no dialog (the kept token)
#   refusal        a fresh state folder, Escape in the dialog: exactly one notice, the program runs on, and
#                  with no other way left (no virtual keyboard, no key device, no X display) no key arrives
# Then it prints the portal route's first-press delay and its gaps over 20 presses at interval 1 (figures,
# not checked).
#
# The tests' own typer types through mutter's own remote desktop, as a person at the keyboard; a Qt Wayland
# receiver of the tests' own, shown after the start click, takes the focus (mutter gives it to a new window)
# and records what arrives. Windows, titles and the keyboard focus show in the clients' own WAYLAND_DEBUG
# logs: the program's, the receiver's, and the portal backend's for its dialog. Counts and order within
# generous windows only. Runs the programs of the Debian 13 build (build/debian13, which
# tests/desktops/debian13_build.sh makes) in a fresh root of the one the build was made in. Needs root
# (chroot) and, until the root is cached in /var/cache/timedkey, the package registry.
# shellcheck disable=SC2317 # the helpers run through wait_for, check and the EXIT trap
set -uo pipefail
# shellcheck source=SCRIPTDIR/debian13.sh
source "$(dirname "$0")/debian13.sh"
cd "$(dirname "$0")/../.." || exit 2

# Seconds for a server, a window or the typer; the machine is shared and loaded.
STARTUP=60
# Every fifth tick: the receiver has the focus well before the first press, and the presses' gap tells N
# from one tick (gaps_match_interval).
INTERVAL=5
# The program's entry presses the key that types "z"; the receiver records it as XKB keycode KEY_Z + 8.
ENTRY='z=90;'
Z_KEY="Z 52"
X_KEY="X 53"
BIN=$DEBIAN13_BUILD/tests/e2e
# Where the build's program, receiver and typer go in the root.
TOOLS=/usr/local/bin
# The session's user, inside the root.
DESK_UID=1000
DESK_HOME=/home/desk
RUNTIME=/run/user/$DESK_UID
SESSION_ENV=("HOME=$DESK_HOME" "XDG_RUNTIME_DIR=$RUNTIME" WAYLAND_DISPLAY=wayland-0
  "DBUS_SESSION_BUS_ADDRESS=unix:path=$RUNTIME/bus" XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME
  GDK_BACKEND=wayland)

for binary in "$DEBIAN13_BUILD/timedkey" "$BIN/wayland_key_receiver" "$BIN/mutter_typer"; do
  [ -x "$binary" ] || { echo "gnome: $binary is missing; build it first: bash tests/desktops/debian13_build.sh" >&2; exit 2; }
done
start_test gnome
unset DISPLAY
ROOT=$WORK/root
ROOT_BINDS=()

# --- The root, with the Debian 13 build's programs.
step "a fresh Debian 13 root with GNOME" new_gnome_root "$ROOT" || finish
cases_started=$SECONDS
# The session's user runs them from the root: a checkout in a private folder is closed to that user.
install -m 755 -t "$ROOT$TOOLS" "$DEBIAN13_BUILD/timedkey" "$BIN/wayland_key_receiver" "$BIN/mutter_typer"

# --- The session, as its user: a bus at a fixed place that every later command finds.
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
# A command of the session's user. The first (the session's bus and mutter) makes the root's namespaces;
# every later one joins them (SESSION_INIT, its first process), because the portal asks the bus for the
# process of each caller, which it cannot tell across process namespaces. Ending the process that runs the
# command (in_root's keeper or nsenter) ends the command: a change of user clears the signal that the end of
# the parent sends, so setpriv sets it again.
in_session() {
  local as_user=(setpriv --reuid="$DESK_UID" --regid="$DESK_UID" --clear-groups --pdeathsig SIGKILL
    env -i LANG=C.UTF-8 PATH=/usr/bin:/bin "${SESSION_ENV[@]}" "$@")
  if [ -z "${SESSION_INIT:-}" ]; then
    in_root "$DEBIAN13" "$ROOT" "${as_user[@]}"
  else
    join_root "$SESSION_INIT" "${as_user[@]}"
  fi
}
session_up() { [ -S "$ROOT$RUNTIME/wayland-0" ] && [ -S "$ROOT$RUNTIME/bus" ]; }
# Asks the bus without starting anything: a look that activated a service would race the one started here.
bus_has_name() {
  in_session gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.NameHasOwner "$1" 2>/dev/null | grep -q true
}
portal_offers_remote_desktop() {
  in_session gdbus introspect --session --dest org.freedesktop.portal.Desktop \
    --object-path /org/freedesktop/portal/desktop 2>/dev/null | grep -q 'interface org.freedesktop.portal.RemoteDesktop'
}
typer_ready() { grep -q '^ready' "$WORK/typer.out"; }
start_session() {
  local keeper
  in_session dbus-run-session --config-file=/etc/timedkey-session-bus.conf -- \
    mutter --headless --wayland --no-x11 --virtual-monitor 1280x800 >"$WORK/mutter.log" 2>&1 &
  keeper=$!
  PIDS+=("$keeper")
  wait_for "$STARTUP" pgrep -P "$keeper" >/dev/null || { echo "no session"; return 1; }
  SESSION_INIT=$(pgrep -P "$keeper")
  # The backend takes its Wayland connection from mutter's service channel, which lets it bind what mutter
  # keeps for the portal; started before that, it connects as a plain client and mutter drops it.
  if ! wait_for "$STARTUP" session_up || ! wait_for "$STARTUP" bus_has_name org.gnome.Mutter.ServiceChannel; then
    echo "mutter: $(tail -n 5 "$WORK/mutter.log")"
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
  run_typer in_session "$TOOLS/mutter_typer"
  wait_for "$STARTUP" typer_ready || { echo "typer: $(cat "$WORK/typer.out")"; return 1; }
  # One receiver for all cases, shown anew (so focused) at each line on descriptor 9.
  LOG=$ROOT$DESK_HOME/keys.log
  mkfifo "$WORK/receiver.in"
  in_session env WAYLAND_DEBUG=client "$TOOLS/wayland_key_receiver" "$DESK_HOME/keys.log" receiver \
    shown-on-input <"$WORK/receiver.in" >"$WORK/receiver.log" 2>&1 &
  PIDS+=("$!")
  exec 9>"$WORK/receiver.in"
}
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

# Starts the program with state folder $1 (in the user's home) and logs named $2; sets PROGRAM_DEBUG (its
# WAYLAND_DEBUG log), PROGRAM_KEEPER (what ends it) and PROGRAM_PID.
start_program() {
  install -d -m 700 -o "$DESK_UID" -g "$DESK_UID" "$ROOT$DESK_HOME/$1"
  PROGRAM_DEBUG=$WORK/$2.debug
  in_session env XDG_STATE_HOME="$DESK_HOME/$1" WAYLAND_DEBUG=client "$TOOLS/timedkey" \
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
  echo >&9
  wait_for "$STARTUP" wayland_focused "$WORK/receiver.log"
}
since_before() { tail -n +"$BEFORE" "$LOG"; }
releases_since_before() { lines_after "$LOG" $((BEFORE - 1)) ' release ' "$1"; }

# Starts the program with state folder $1 and logs named $2 (start_program), and waits for its window with
# the focus, then for a new dialog of the portal's with the focus; adds the reasons for a failure to the
# caller's reasons.
program_asks() {
  local dialogs_before
  dialogs_before=$(dialogs)
  start_program "$1" "$2"
  if ! wait_for "$STARTUP" program_focused "$PROGRAM_DEBUG"; then
    reasons+=" no program window with the focus;"
  elif ! wait_for "$STARTUP" dialog_focused_after "$dialogs_before"; then
    reasons+=" the portal's dialog did not show;"
  fi
}

first_start() {
  local reasons="" kill_reasons="" seen gaps at_stop=""
  program_asks state-kept first
  if [ -z "$reasons" ]; then
    # Alt+I allows remote interaction, which makes Share (Alt+S) usable.
    type_into_dialog alt+i alt+s || reasons+=" the typer did not type;"
    # Share once more where the dialog stayed: a person would.
    wait_for 20 wayland_focused "$PROGRAM_DEBUG" || type_into_dialog alt+s
    wait_for "$STARTUP" wayland_focused "$PROGRAM_DEBUG" ||
      reasons+=" the focus did not come back to the program;"
  fi
  record gnome-first-start-asks "$reasons" "the portal's dialog, answered with Alt+I, Alt+S"
  [ -z "$reasons" ] || { dump_logs; return; }

  start_run_into_receiver "$INTERVAL" || reasons+=" the receiver did not get the focus;"
  wait_for $((STARTUP + 4 * INTERVAL)) releases_since_before 2 ||
    reasons+=" $(since_before | grep -c ' release ') of 2 presses reached the receiver;"
  seen=$(since_before | head -n 4 | awk '{ print $2, $3, $4 }' | tr '\n' '|')
  [ "$seen" = "press $Z_KEY|release $Z_KEY|press $Z_KEY|release $Z_KEY|" ] || reasons+=" the receiver got: $seen;"
  gaps=$(press_gaps "$BEFORE")
  gaps_match_interval "$gaps" "$INTERVAL" || reasons+=" presses ${gaps}ms apart, expected $((INTERVAL * 1000));"
  record gnome-portal-presses-at-ticks "$reasons" "receiver: $seen press gaps (ms): $gaps"

  # Inside the next press: gdb stops the program as it is about to send that press's key-up through libei,
  # whose key-down it has sent (libei writes each event as it comes: no message carries both), and it is
  # killed there. Its death by SIGKILL is the point: bash need not announce it.
  attach_stopped_in_press "$PROGRAM_PID" ei_device_keyboard_key "$WORK/gdb.out"
  if wait_for $((STARTUP + 2 * INTERVAL)) stopped_in_press; then
    wait_for 10 keys_down "$BEFORE" -eq 1 || kill_reasons+=" stopped, but the receiver has no key down;"
    at_stop=$(events_of "$BEFORE")
    disown "$PROGRAM_KEEPER"
    kill -KILL "$PROGRAM_PID"
    let_gdb_end || kill_reasons+=" gdb did not end;"
  else
    kill_reasons+=" the program never stopped at a key-up (gdb: $(tail -n 3 "$WORK/gdb.out" | tr '\n' '|'));"
    disown "$PROGRAM_KEEPER"
    kill -KILL "$PROGRAM_PID"
  fi
  wait_for 30 gone "$PROGRAM_KEEPER" || kill_reasons+=" the program outlived SIGKILL;"
  # The session goes with the program, and mutter releases what its keyboard held.
  wait_for 10 keys_down "$BEFORE" -eq 0 || kill_reasons+=" the key the program held down was never released;"

  # Every press has its release, and the typer's next key arrives as one press and release of its own.
  BEFORE=$(($(wc -l <"$LOG") + 1))
  type_keys x || kill_reasons+=" the typer did not type;"
  wait_for "$STARTUP" releases_since_before 1 || kill_reasons+=" the typer's x did not arrive;"
  seen=$(events_of "$BEFORE")
  [ "$seen" = "press $X_KEY|release $X_KEY|" ] || kill_reasons+=" after the kill the typer's x gave: $seen;"
  [ "$(grep -c ' press ' "$LOG")" = "$(grep -c ' release ' "$LOG")" ] || kill_reasons+=" a press without release;"
  ! grep -q -- '-repeat' "$LOG" || kill_reasons+=" a key repeated: it was held;"
  record gnome-sigkill-inside-a-press-leaves-no-key-held "$reasons$kill_reasons" "at the stop: ${at_stop}then the typer's x: $seen"
}

second_start() {
  local reasons="" seen dialogs_before
  dialogs_before=$(dialogs)
  start_program state-kept second
  wait_for "$STARTUP" program_focused "$PROGRAM_DEBUG" || reasons+=" no program window with the focus;"
  if [ -z "$reasons" ]; then
    start_run_into_receiver "$INTERVAL" || reasons+=" the receiver did not get the focus;"
    wait_for $((STARTUP + 4 * INTERVAL)) releases_since_before 2 ||
      reasons+=" $(since_before | grep -c ' release ') of 2 presses reached the receiver;"
    seen=$(events_of "$BEFORE")
    [ "$seen" = "press $Z_KEY|release $Z_KEY|press $Z_KEY|release $Z_KEY|" ] || reasons+=" the receiver got: $seen;"
  fi
  [ "$(dialogs)" -eq "$dialogs_before" ] || reasons+=" the portal's dialog showed again;"
  record gnome-second-start-kept-token "$reasons" "no dialog; receiver: $seen"
  [ -z "$reasons" ] || dump_logs
  stop_pids "$PROGRAM_KEEPER"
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
  echo hide >&9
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
    # The notice took the focus; the receiver takes it back, and for two intervals after no key arrives.
    BEFORE=$(($(wc -l <"$LOG") + 1))
    echo >&9
    wait_for "$STARTUP" wayland_focused "$WORK/receiver.log" || reasons+=" the receiver did not get the focus;"
    wait_for $((2 * INTERVAL + 2)) releases_since_before 1 && reasons+=" a key arrived after the end: $(events_of "$BEFORE");"
    # Return closes the notice, and the focus goes to the main window, on its start button: stop, start.
    back_to_program || reasons+=" the focus did not come back to the program;"
    enters=$(keyboard_enters "$PROGRAM_DEBUG")
    type_keys Return && wait_for "$STARTUP" focused_anew "$PROGRAM_DEBUG" "$enters" ||
      reasons+=" the notice did not close;"
    type_keys space space || reasons+=" the typer did not type;"
    BEFORE=$(($(wc -l <"$LOG") + 1))
    echo >&9
    wait_for "$STARTUP" wayland_focused "$WORK/receiver.log" || reasons+=" the receiver did not get the focus;"
    wait_for $((STARTUP + 4 * INTERVAL)) releases_since_before 2 ||
      reasons+=" $(since_before | grep -c ' release ') of 2 presses reached the receiver after the new start;"
    seen=$(events_of "$BEFORE")
    [ "$seen" = "press $Z_KEY|release $Z_KEY|press $Z_KEY|release $Z_KEY|" ] || reasons+=" the receiver got: $seen;"
    notices=$(windows_titled "$PROGRAM_DEBUG" "$BOX_TITLE")
    [ "$notices" -eq 1 ] || reasons+=" $notices notices;"
  fi
  [ "$(dialogs)" -eq "$dialogs_before" ] || reasons+=" the portal's dialog showed;"
  record gnome-ended-session-asked-again-at-next-start "$reasons" "notices: ${notices:-0}; after the new start: $seen"
  [ -z "$reasons" ] || dump_logs
  stop_pids "$PROGRAM_KEEPER"
}

refusal() {
  local reasons="" seen
  program_asks state-refused refusal
  if [ -z "$reasons" ]; then
    type_into_dialog Escape
    wait_for "$STARTUP" windows_titled_at_least "$PROGRAM_DEBUG" "$BOX_TITLE" 1 || reasons+=" no notice showed;"
    # The notice holds the focus; Return closes it, as its only button.
    wait_for "$STARTUP" wayland_focused "$PROGRAM_DEBUG" && type_keys Return
    start_run_into_receiver 1 || reasons+=" the receiver did not get the focus;"
    # A negative: the run has had three ticks, each of which would have pressed.
    wait_for $((3 + 2)) releases_since_before 1 && reasons+=" a key arrived: $(events_of "$BEFORE");"
    gone "$PROGRAM_KEEPER" && reasons+=" the program ended;"
    seen=$(windows_titled "$PROGRAM_DEBUG" "$BOX_TITLE")
    [ "$seen" -eq 1 ] || reasons+=" $seen notices;"
  fi
  record gnome-refusal-one-notice-no-keys "$reasons" "notices: ${seen:-0}"
  [ -z "$reasons" ] || dump_logs
  stop_pids "$PROGRAM_KEEPER"
}
windows_titled_at_least() { [ "$(windows_titled "$1" "$2")" -ge "$3" ]; }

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
  echo "measure: the portal route at interval 1: $(press_timing "$WORK/measure.keys" press "$click" 1)"
  stop_pids "$PROGRAM_KEEPER"
}

# What the processes said, for a failed case.
dump_logs() {
  local file
  for file in "$PROGRAM_DEBUG" "$WORK/backend.log" "$WORK/receiver.log"; do
    echo "  ${file##*/}: $(grep -E 'set_title|wl_keyboard[@#][0-9]+\.(enter|leave)|get_toplevel' "$file" |
      tail -n 6 | cut -c 1-120 | tr '\n' '|')"
  done
  echo "  program: $(grep -v '^\[' "${PROGRAM_DEBUG%.debug}.out" "$PROGRAM_DEBUG" | tail -n 5 | tr '\n' '|')"
  echo "  typer: $(tail -n 5 "$WORK/typer.out" | tr '\n' '|')"
}

if step "gnome session (mutter, portal, typer) starts" start_session; then
  check "the session's user cannot open /dev/uinput" uinput_closed_to_desk
  first_start
  second_start
  desktop_ends_session
  refusal
  measure
fi
echo "gnome: cases took $((SECONDS - cases_started)) s"
finish
