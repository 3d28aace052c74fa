#!/usr/bin/env bash
# KDE Plasma's compositor as its users run it, in a bare root of each release that has it: Plasma 6.3 of
# Debian 13 and Plasma 6.7 of Debian testing (the Debian 13 package installed by apt against testing's
# libraries). In each: KWin (no GPU, its output shown in an Xvfb of the test's own, for the screenshots),
# PipeWire, the RemoteDesktop portal with its KDE backend and Plasma's own remote-desktop dialog, Konsole,
# KWrite, Chromium and SDL's key checker. The real program of the Debian 13 package, not forced, with no key
# device it may use, must take the portal's route: its presses reach the application that has the focus at
# ticks N, 2N, ... after the start click (the timeline), the portal holding one session while it runs, the
# program's own (its path names the program's bus connection), and a SIGKILL inside a press (gdb stops the
# program as it is about to send the key-up through libei, the key-down sent) leaves no key held. The
# program registers with the portal's host registry: the dialog names it, and the desktop keeps its grants
# under its app id.
#
#   bash tests/desktops/kde_keys.sh
#
# The cases, each a fresh start of the program, in one KWin session per release that starts with nothing
# stored:
#   dialog          Plasma's dialog asks; answered with Return as a person would (Alt+Tab to it first: KWin
#                   does not hand it the focus from the window being typed into); presses reach Konsole
#                   running `cat > file`, and the file holds them, each once, and a key typed after the kill
#   kept token      the state of the first start kept: the restore token starts the session with no dialog;
#                   the portal keeps it under the program's app id; presses reach KWrite at their ticks (its
#                   Wayland wire, WAYLAND_DEBUG, tells when), the third's down with its up from KWin as the
#                   kill ends the connection; KWrite saves them (Ctrl+S) with a key typed after the kill,
#                   each once
#   refused         a start with no token: the dialog's own cancel (Escape); one notice, in a refusal's
#                   words (read over AT-SPI), the program runs on, and no key reaches a Wayland receiver of
#                   the tests' own; a stop and a start click then ask nobody; the program's next start asks
#   pre-authorised  remote desktop granted beforehand to the program's app id, the way KDE offers (the
#                   permission store's kde-authorized table): no dialog, presses reach the Wayland receiver
#   chromium        granted so: Chromium, natively on Wayland, reloads a local page (load_counter.py) at each
#                   tick of F5's run, on the grid of the start click, none after the program's end
#   checkkeys       granted so: SDL's key checker on its Wayland driver gets each F5 once, down and up, no
#                   repeat, no other key, at its tick
# The program's window shows through XWayland, where xdotool fills in its form; the dialog, Konsole, KWrite
# and the receiver are native Wayland clients, which the tests' own typer (a libei keyboard over KWin's own
# remote desktop) types into, and whose focus KWin's scripting tells. Needs root, the package registry, the
# Debian 13 build (build/debian13: the package and the typer) and the linux preset's Wayland receiver.
# Findings: tests/desktops/KDE.md.
# shellcheck disable=SC2317 # the helpers run through check, wait_for and the EXIT trap
# shellcheck disable=SC2153 # RELEASE and the release's other settings are set for plasma_release below
set -uo pipefail
# shellcheck source=SCRIPTDIR/debian13.sh
source "$(dirname "$0")/debian13.sh"
cd "$(dirname "$0")/../.." || exit 2

# Every fifth tick: the focus settles before the first, and the desktop's timeline (tests/lib/timeline.sh)
# tells N from N - 1 and N + 1 there.
INTERVAL=5
TIMELINE_KIND=desktop
# "z" on KWin's default US keymap: KEY_Z, XKB keycode 52.
Z_PRESS="press Z 52"
Z_RELEASE="release Z 52"
# The start-up of anything in the root, in seconds.
STARTUP=60

debs=(build/debian13/timedkey_*.deb)
TYPER=build/debian13/tests/e2e/kwin_typer
WAYLAND_RECEIVER=build/linux/tests/e2e/wayland_key_receiver
if [ ! -f "${debs[0]}" ] || [ ! -x "$TYPER" ] || [ ! -x "$WAYLAND_RECEIVER" ]; then
  echo "kde_keys: needs the Debian 13 build (build/debian13: package, typer) and the linux preset's receiver" >&2
  exit 2
fi

start_test kde
root=$WORK/kde
SCREENSHOTS=build/screenshots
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
  cp "${debs[0]}" "$WAYLAND_RECEIVER" "$TYPER" tests/lib/atspi_window.py "$root/tmp/" &&
    chmod 644 "$root/tmp/${debs[0]##*/}" && mkdir -p "$root/tmp/apt-archives/partial" || return 1
  # Its archives in the root, away from the release's shared cache, whose lock another root's apt may hold.
  in_root "$RELEASE" "$root" bash -c "apt-get update -q &&
    apt-get install -y -q -o Dir::Cache::Archives=/tmp/apt-archives /tmp/${debs[0]##*/}" \
    >"$WORK/install.log" 2>&1 || { tail -n 20 "$WORK/install.log"; return 1; }
}

# The session: the bus, PipeWire, then KWin with XWayland, which starts the portal when asked and runs the
# script that tells the session's X display and bus address; then the typer. KWin shows its output in a
# window of an Xvfb of the test's own (its nested backend: the headless one paints in software, where KWin
# offers no screenshot), which is grabbed for the screenshots.
start_session() {
  start_xvfb "$STARTUP" 1280x800x24 || return 1
  SCREEN=$NEW_DISPLAY
  cat >"$root/tmp/session.sh" <<'EOF'
# XWayland's socket files stay in the root, not in this machine's socket folder (bound in), and KWin wants
# the folder sticky: clients reach XWayland by its abstract socket.
umount /tmp/.X11-unix && chmod 1777 /tmp/.X11-unix
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
exec dbus-run-session -- sh -c '
  dbus-update-activation-environment XDG_RUNTIME_DIR XDG_CURRENT_DESKTOP XDG_SESSION_TYPE WAYLAND_DISPLAY
  kbuildsycoca6 >/dev/null 2>&1
  pipewire >/tmp/pipewire.log 2>&1 &
  exec kwin_wayland --x11-display "$SCREEN" --xwayland --width 1280 --height 800 --no-lockscreen \
    --socket wayland-0 /tmp/ready.sh'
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
  in_root "$RELEASE" "$root" env "${SESSION[@]}" SCREEN="$SCREEN" sh /tmp/session.sh >"$WORK/kwin.log" 2>&1 &
  PIDS+=("$!")
  wait_for "$STARTUP" test -s "$root/tmp/session.env" || { tail -n 20 "$WORK/kwin.log"; return 1; }
  read -ra SESSION_BUS <"$root/tmp/session.env"
  SESSION+=("${SESSION_BUS[@]}")
  # xdotool, out here, reaches XWayland by its abstract socket.
  export "${SESSION_BUS[0]}"
  rm -f "$WORK/typer.in"
  run_typer in_session "/tmp/${TYPER##*/}"
  wait_for "$STARTUP" grep -q '^ready' "$WORK/typer.out" || { echo "typer: $(cat "$WORK/typer.out")"; return 1; }
  PIDS+=("$NEW_DISPLAY_PID")
}
# The whole session, as it shows, into file $1.
session_screenshot() { DISPLAY=$SCREEN take_screenshot root "$1" || echo "no screenshot $1" >&2; }
# Runs "$@" in the root, in the session: in its namespaces, where the portal can tell who calls it (a process
# it cannot see is refused), as a child of the session's first process, with the session's environment.
in_session() {
  join_root "$(pgrep -P "${PIDS[0]}")" /usr/bin/env -i HOME=/root LANG=C.UTF-8 PATH=/usr/sbin:/usr/bin:/sbin:/bin \
    "${SESSION[@]}" "$@"
}
# What KWin, the portal and its dialog last logged (they share KWin's output), and the notices showing: what
# tells why a case went wrong.
session_tails() {
  echo " session log: $(grep -v '^js: ' "$WORK/kwin.log" | tail -n 6 | tr '\n' '|') notices: $(visible_notices);"
}
# Calls method $1 of the permission store with the arguments "${@:2}".
permission_store() {
  in_session gdbus call --session --dest org.freedesktop.impl.portal.PermissionStore \
    --object-path /org/freedesktop/impl/portal/PermissionStore \
    --method "org.freedesktop.impl.portal.PermissionStore.$1" "${@:2}"
}
# Under the app id the program registers with the portal's host registry: a program that did not register
# has none, and the grant is not its.
APP_ID=com.example.timedkey
grant_remote_desktop() {
  permission_store SetPermission kde-authorized true remote-desktop "$APP_ID" '["yes"]' >/dev/null
}
# The portal has stored what the restore token kept in state folder $1 stands for, under the program's app
# id; it does so once the session it was handed out for has ended.
token_stored() {
  permission_store Lookup remote-desktop "$(cat "$root$1/timedkey/"* 2>/dev/null)" 2>/dev/null | grep -qF "'$APP_ID'"
}

# --- KWin's own view of its windows, through its scripting: the Wayland windows (the dialog, Konsole,
# KWrite) are out of xdotool's reach. A script's print lands in KWin's log.
# Calls method $1 of KWin's scripting with the arguments "${@:2}". In a subshell of its own: in_session in
# a subshell becomes it, and kwin_script runs in command substitutions.
kwin_scripting() {
  (in_session gdbus call --session --dest org.kde.KWin --object-path /Scripting \
    --method "org.kde.kwin.Scripting.$1" "${@:2}" >/dev/null)
}
# Runs the KWin script $1 (JavaScript), whose print of the value $2 is waited for and printed. Named after
# the moment: no count would carry over from a command substitution.
kwin_script() {
  local name=timedkey-${EPOCHREALTIME/[.,]/}
  printf '%s\nprint("%s " + (%s));\n' "$1" "$name" "$2" >"$root/tmp/$name.js"
  kwin_scripting loadScript "/tmp/$name.js" "$name" && kwin_scripting start &&
    wait_for 10 grep -q "^js: $name " "$WORK/kwin.log" || return 1
  grep "^js: $name " "$WORK/kwin.log" | head -n 1 | cut -d ' ' -f 3-
  kwin_scripting unloadScript "$name"
  rm -f "$root/tmp/$name.js"
}
# The captions of every window with their programs' window classes, the active one first:
# "active: CAPTION [CLASS]|CAPTION [CLASS]|...".
kwin_windows() {
  kwin_script 'const ws = workspace.windowList();
const named = (w) => w.caption + " [" + w.resourceClass + "]";
let captions = "active: " + (workspace.activeWindow ? named(workspace.activeWindow) : "");
for (let i = 0; i < ws.length; ++i) captions += "|" + named(ws[i]);' captions
}
# KWin's own question before an X11 program's XTest keys (Plasma 6.7), captioned as the portal's dialog is:
# the windows below are the others.
PROMPTER_CLASS=org.kde.kwin.eisprompter
kwin_windows_but_prompters() {
  kwin_windows | sed "s/|[^|]*\[$PROMPTER_CLASS\]//g; s/^active: [^|]*\[$PROMPTER_CLASS\]/active: /"
}
prompters() { kwin_windows | grep -o "\[$PROMPTER_CLASS\]" | grep -c .; }
# A window's caption holds $1 (KDE's applications end theirs with their names), the active window's too.
has_kwin_window() { [[ "$(kwin_windows_but_prompters)" == *"|"*"$1"* ]]; }
lacks_kwin_window() { ! has_kwin_window "$1"; }
active_kwin_window() {
  local windows
  windows=$(kwin_windows_but_prompters)
  [[ "${windows%%|*}" == "active: "*"$1"* ]]
}
# Activates the window whose caption holds $1, as a click on it would, again until it is active: on a
# loaded machine KWin may not take the first.
activate() { wait_for 60 activated "$1"; }
activated() {
  kwin_script "const ws = workspace.windowList();
for (let i = 0; i < ws.length; ++i) if (ws[i].caption.includes(\"$1\")) workspace.activeWindow = ws[i];" \
    '""' >/dev/null && wait_for 5 active_kwin_window "$1"
}
# Alt+Tab, as a person, and again where KWin did not switch (a loaded machine): window $1 is active.
alt_tab_to() {
  type_keys alt+Tab
  wait_for 5 active_kwin_window "$1"
}

visible_notices() { xdotool search --onlyvisible --name "^${BOX_TITLE}\$" 2>/dev/null | wc -l; }
has_notice() { [ "$(visible_notices)" -ge 1 ]; }
no_notice() { [ "$(visible_notices)" -eq 0 ]; }
kept_token() { [ -n "$(find "$root$1/timedkey" -type f -size +0 2>/dev/null)" ]; }
# The portal's KDE backend logs a line as each keyboard-only session starts.
portal_sessions() { grep -c 'remotedesktop: Only stream input' "$WORK/kwin.log"; }
more_portal_sessions() { [ "$(portal_sessions)" -gt "$1" ]; }
no_kwin_windows() { [ "$(kwin_windows)" = "active: " ]; }
# The program's window takes the X focus from xdotool, or else when KWin activates it, as a click would.
focus_program() {
  xdotool windowfocus "$WINDOW" 2>/dev/null
  wait_for 2 x_focus_is "$WINDOW" || { activated "$TITLE" && wait_for 2 x_focus_is "$WINDOW"; }
}
x_focus_is() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }

# The steps of the cases below add why they failed to the case's reasons, and fail.
#
# Starts the program with state folder $1 (inside the root); sets WINDOW and PROGRAM (its process).
start_program() {
  in_session XDG_STATE_HOME="$1" TIMEDKEY_TRACE=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb \
    /usr/bin/timedkey >"$WORK/$name.out" 2>&1 &
  PIDS+=("$!")
  WINDOW=$(await_window "$STARTUP" --onlyvisible --name "^${TITLE}\$") || { reasons+=" no program window;"; return 1; }
  # The program itself, nsenter's child: a SIGKILL to nsenter would leave it running.
  PROGRAM=$(pgrep -P "$!")
}
# Fills in a run of "z" (or the key box's entry $2) at INTERVAL seconds (or $1) and starts it, as a user at the program's window (CLICK,
# the start's moment for the timeline, taken just before the space bar that clicks): the
# window must hold the X focus before a key is typed (KWin may still be activating the new window), or the
# typing goes elsewhere and the run never starts.
start_run() {
  local tries
  # A dialog that KWin gives the focus as it maps it takes it from the form: the user clicks back into the
  # window and fills it in again (each field's text is selected as the focus enters it, so typing replaces it).
  for tries in 1 2 3; do
    wait_for 60 focus_program || { reasons+=" the program's window never got the X focus ($(kwin_windows));"; return 1; }
    fill_in_run "$WINDOW" "${1:-$INTERVAL}" type "${2:-z=90;}"
    if x_focus_is "$WINDOW"; then
      CLICK=$(now_ms)
      xdotool key space
      return 0
    fi
  done
  reasons+=" the focus left the program's window while its form was filled in, $tries times (for $(kwin_windows));"
  return 1
}
# The portal's dialog, asked for as the program starts, has shown: KWin may give it the focus as it maps it,
# so the form is filled in only after.
dialog_shown() { wait_for "$STARTUP" has_kwin_window "$DIALOG" || { reasons+=" no dialog;"; return 1; }; }
# Answers the dialog with key $1, as a person: the dialog shows without the focus, so Alt+Tab goes to it.
answer_dialog() {
  dialog_shown || return 1
  if ! wait_for 60 alt_tab_to "$DIALOG"; then
    reasons+=" Alt+Tab did not reach the dialog ($(kwin_windows));"
    return 1
  fi
  [ -s "$SCREENSHOTS/$PLASMA_SHOTS-dialog.png" ] || session_screenshot "$SCREENSHOTS/$PLASMA_SHOTS-dialog.png"
  type_keys "$1"
  wait_for 20 lacks_kwin_window "$DIALOG" || { reasons+=" $1 left the dialog open;"; return 1; }
}

# An application of KDE's own, named $1, started with "${@:2}", as the newest window.
start_application() {
  in_session QT_QPA_PLATFORM=wayland "${@:2}" >"$WORK/$1.out" 2>&1 &
  PIDS+=("$!")
  wait_for "$STARTUP" has_kwin_window "$1" ||
    { reasons+=" no $1 window ($(tail -n 3 "$WORK/$1.out" | tr '\n' '|'));"; return 1; }
}
# File $1 inside the root holds $2 z's or more.
zs_at_least() { [ "$(tr -cd z <"$root$1" 2>/dev/null | wc -c)" -ge "$2" ]; }
# Kills the program inside a press: gdb, attached now, lets $1 key events through and stops the program as
# it is about to send the next, a key-up. Its key-down has reached the focused window then (libei writes each
# event as it comes: no message carries both); the portal's connection goes with the program, and KWin must
# release the key.
kill_in_press() { stop_in_press "$1" && kill_stopped; }
# stop_in_press attaches gdb and waits until it counts; kill_stopped waits for the stop and kills there. The
# call that sends each key event is libei's unless $2 names another route's.
stop_in_press() {
  run_gdb_to_stop "${2:-ei_device_keyboard_key}" "$1" continue "$WORK/$name.gdb" \
    -iex "set sysroot /proc/$PROGRAM/root" "/proc/$PROGRAM/exe" -p "$PROGRAM"
  STOPPED_PID=$PROGRAM
  wait_for "$STARTUP" grep -q '^Breakpoint 1 at' "$WORK/$name.gdb" ||
    { reasons+=" gdb did not attach ($(tail -n 3 "$WORK/$name.gdb" | tr '\n' '|'));"; return 1; }
}
kill_stopped() {
  if wait_for $((STARTUP + 4 * INTERVAL)) stopped_in_press; then
    kill -KILL "$PROGRAM"
    let_gdb_end || reasons+=" gdb did not end;"
  else
    reasons+=" the program never stopped at a key-up (gdb: $(tail -n 3 "$WORK/$name.gdb" | tr '\n' '|'));"
    kill -KILL "$PROGRAM"
  fi
  wait_for 30 gone "$PROGRAM" || reasons+=" the program outlived SIGKILL;"
}
# Ends a case: records it as $1 with reasons $2 and details $3, the session's tails added on failure.
end_case() {
  local reasons=$2
  [ -z "$reasons" ] || reasons+=" program: $(tail -n 5 "$WORK/$name.out" | tr '\n' '|');$(session_tails)"
  record "$PLASMA, $name: $1" "$reasons" "${3:-}"
  stop_processes_but_session
}

# The dialog accepted with Return; the presses into Konsole running `cat` with the terminal uncooked, so that
# each key reaches the file as it comes.
dialog_case() {
  local name=dialog reasons="" file=/tmp/konsole.txt first verdict ROUTE_SEEN=""
  rm -f "$root$file"
  if start_application Konsole konsole --separate --hide-menubar -e sh -c "stty -icanon -echo; exec cat >$file" &&
    start_program /tmp/state-1 && start_run; then
    stamp_characters "$root$file" "$WORK/$name.stamps" &
    PIDS+=("$!")
    # Konsole has the focus while the dialog asks, and has it back when the dialog goes: the presses go there.
    activate Konsole || reasons+=" Konsole never got the focus;"
    answer_dialog "$ACCEPT"
    wait_for "$STARTUP" kept_token /tmp/state-1 || reasons+=" the portal's session never started (no restore token);"
    # The ticks count from the click, and those due before the session was there pressed nothing: the
    # timeline is judged from the first tick after the restore token was kept.
    first=$((($(now_ms) - CLICK) / (INTERVAL * 1000) + 1))
    wait_for 20 active_kwin_window Konsole || reasons+=" the focus did not return to Konsole ($(kwin_windows));"
    wait_for $((STARTUP + 3 * INTERVAL)) zs_at_least "$file" 2 || reasons+=" Konsole's file holds $(od -An -c "$root$file");"
    verdict=$(timeline_verdict "$CLICK" "" "$INTERVAL" z "$WORK/$name.stamps" "$first") ||
      reasons+=$(tail -n 1 <<<"$verdict")
    portal_session_reasons in_session "$PROGRAM"
    # Inside the third press.
    kill_in_press 1
    wait_for 30 program_session_gone in_session || reasons+=" the portal's session outlived the program;"
    wait_for 10 zs_at_least "$file" 3 || reasons+=" Konsole's file holds $(od -An -c "$root$file");"
    type_keys x
    wait_for 20 grep -q x "$root$file" || reasons+=" the typer's x never reached Konsole;"
    [ "$(cat "$root$file")" = zzzx ] || reasons+=" Konsole's file holds \"$(cat "$root$file")\", not zzzx;"
  fi
  end_case "the dialog accepted with Return; presses at their ticks from the answer on reach Konsole through the program's portal session, each once after SIGKILL inside a press" \
    "$reasons" "${verdict%%$'\n'*}; ${ROUTE_SEEN:-}; Konsole's file: $(cat "$root$file" 2>/dev/null)"
}

# KWrite's key events, from its Wayland wire, as the timeline's: the ups as many as the downs.
kwrite_keys() { wayland_key_timeline <"$WORK/KWrite.out" >"$WORK/$name.keys"; }
kwrite_released() { kwrite_keys && [ "$(grep -c ' up ' "$WORK/$name.keys")" -ge "$(grep -c ' down ' "$WORK/$name.keys")" ]; }

# The kept token: no dialog; the presses into KWrite, which saves what it got.
kept_token_case() {
  local name=kept-token reasons="" sessions file=/tmp/kwrite.txt ROUTE_SEEN="" verdict="" stop
  : >"$root$file"
  check "the portal stored what the kept restore token stands for, under the program's app id" wait_for "$STARTUP" token_stored /tmp/state-1
  sessions=$(portal_sessions)
  # KWrite's text shows only once saved: gdb, attached before the run, stops the program inside its third
  # press, two whole and the third's key-down let by. A longer interval: KWrite must have the focus before the
  # first tick. KWrite's wire (WAYLAND_DEBUG) times its presses.
  if start_application KWrite WAYLAND_DEBUG=client kwrite "$file" && start_program /tmp/state-1 &&
    stop_in_press 5 && start_run $((2 * INTERVAL)); then
    activate KWrite || reasons+=" KWrite never got the focus;"
    wait_for "$STARTUP" more_portal_sessions "$sessions" || reasons+=" the portal's session never started;"
    ! has_kwin_window "$DIALOG" || reasons+=" the dialog showed;"
    portal_session_reasons in_session "$PROGRAM"
    kill_stopped
    stop=$(now_ms)
    wait_for 30 program_session_gone in_session || reasons+=" the portal's session outlived the program;"
    # The kill is the run's end: the third press's down is on the timeline, its up KWin's, as the
    # connection went. The typer's keys come after.
    wait_for 10 kwrite_released || reasons+=" the key the program held down was never released;"
    verdict=$(timeline_verdict "$CLICK" "$stop" $((2 * INTERVAL)) Z "$WORK/$name.keys") ||
      reasons+=$(tail -n 1 <<<"$verdict")
    type_keys x ctrl+s
    wait_for 20 grep -q x "$root$file" || reasons+=" KWrite never saved the typer's x;"
    [ "$(cat "$root$file")" = zzzx ] || reasons+=" KWrite saved \"$(cat "$root$file")\", not zzzx;"
  fi
  end_case "no dialog with the kept token; presses at their ticks reach KWrite through the program's portal session, each once after SIGKILL inside a press" \
    "$reasons" "${verdict%%$'\n'*}; ${ROUTE_SEEN:-}; KWrite saved: $(cat "$root$file" 2>/dev/null)"
}

# The words of the notices showing, as a screen reader reads them (AT-SPI), one notice a paragraph.
notice_words() { in_session /usr/bin/python3 /tmp/atspi_window.py notices 2>/dev/null; }
notice_read() { [ -n "$(notice_words)" ]; }
run_on() { in_session /usr/bin/python3 /tmp/atspi_window.py controls 2>/dev/null | grep -qE '^(push )?button\|停止执行\|'; }
# What a refusal's notice says: what becomes of the keys first (XWayland's programs only where the program
# falls back to XTest, else none, with why), its step and its reason; and what an ended session's says
# instead (which would ask again at the next start click).
refusal_words() {
  if [ "$XTEST_AFTER_REFUSAL" = yes ]; then
    echo "按键只能送到 X11 程序（经 XWayland 运行的窗口），原生 Wayland 程序收不到。"
  else
    echo "按键将不会送出。"
    echo "所以本程序不再经 XWayland 送出按键"
  fi
  echo "• 重新启动本程序，在桌面询问时允许它控制输入设备。"
  echo "桌面的远程桌面门户（RemoteDesktop）没有允许本程序发送按键"
}
ENDED_WORDS="桌面结束了远程桌面门户"
# The notice's words $1 read as a refusal's: its first line first, every other phrase somewhere, none of an
# ended session's. Says what is missing.
reads_as_refusal() {
  local phrase missing="" first
  first=$(refusal_words | head -n 1)
  [[ "$1" == "$first"* ]] || missing+=" first line \"$first\""
  while IFS= read -r phrase; do [[ "$1" == *"$phrase"* ]] || missing+=" \"$phrase\""; done < <(refusal_words | tail -n +2)
  [[ "$1" != *"$ENDED_WORDS"* ]] || missing+=" (reads as an ended session's)"
  [ -z "$missing" ] || echo "$missing"
}
# The program's portal sessions while it runs (portal_session_reasons's, without its reasons).
program_sessions() { awk -F / 'NR == FNR { mine[$0] = 1; next } $7 in mine' \
  <(bus_senders_of in_session "$PROGRAM") <(portal_session_paths in_session) | grep -c .; }
# A start with neither grant nor token, refused at the dialog: one notice, in a refusal's words, answered;
# then a run, still on, whose presses go nowhere a Wayland client sees; the next start click asks nobody, and
# only the program's next start asks again.
refused_case() {
  local name=refused reasons="" notices words="" missing
  LOG=$root/tmp/refused.keys
  : >"$LOG"
  if start_program /tmp/state-2 && dialog_shown && start_run; then
    answer_dialog "$REFUSE"
    wait_for "$STARTUP" has_notice || reasons+=" no notice;"
    notices=$(visible_notices)
    wait_for 30 notice_read || reasons+=" AT-SPI read no notice;"
    words=$(notice_words)
    missing=$(reads_as_refusal "$words")
    [ -z "$missing" ] || reasons+=" the notice does not read as a refusal, lacking$missing: $(tr '\n' '|' <<<"$words");"
    xdotool windowfocus --sync "$(find_window --onlyvisible --name "^${BOX_TITLE}\$")" key Return
    # No key is worth waiting for only while the run is on: gdb, attached once the notice has closed (the
    # run's ticks press on while it is open), sees the run, started before the dialog was answered, send a
    # key event through the route left after the refusal, XTest (X11 programs only), and lets the program go
    # on.
    wait_for "$STARTUP" no_notice || reasons+=" Return left the notice open;"
    if [ "$XTEST_AFTER_REFUSAL" = yes ]; then
      if stop_in_press 1 XTestFakeKeyEvent; then
        if wait_for $((STARTUP + 2 * INTERVAL)) stopped_in_press; then
          let_gdb_end || reasons+=" gdb did not end;"
        else
          reasons+=" no key went out after the refusal: the run is not on (gdb: $(tail -n 3 "$WORK/$name.gdb" | tr '\n' '|'));"
          stop_pids "$GDB_PID"
        fi
      fi
    else
      # KWin asks before XTest keys: the program sends none, so KWin has nothing to ask; the run is on.
      if stop_in_press 1 XTestFakeKeyEvent; then
        if wait_for $((2 * INTERVAL + 1)) stopped_in_press; then
          reasons+=" a key went out through XTest after the refusal;"
          let_gdb_end || reasons+=" gdb did not end;"
        else
          stop_pids "$GDB_PID"
        fi
      fi
      run_on || reasons+=" the run is not on (its button does not read 停止执行);"
    fi
    in_session QT_QPA_PLATFORM=wayland "/tmp/${WAYLAND_RECEIVER##*/}" /tmp/refused.keys "receiver refused" \
      >"$WORK/refused.receiver.out" 2>&1 &
    PIDS+=("$!")
    # Two intervals and more: a second notice or a press would have come by then.
    sleep $((2 * INTERVAL + 1))
    [ "$notices" -eq 1 ] && [ "$(visible_notices)" -eq 0 ] ||
      reasons+=" $notices notices at first, $(visible_notices) after the run started;"
    gone "$PROGRAM" && reasons+=" the program ended;"
    [ ! -s "$LOG" ] || reasons+=" the receiver got: $(events_of 1);"
    [ "$(prompters)" -eq 0 ] || reasons+=" KWin asked $(prompters) times whether the program may send XTest keys;"
    # Stop and start again, as a user would after the refusal: the answer stands, nobody is asked.
    if focus_program; then
      xdotool key space
      xdotool key space
      ! wait_for $((INTERVAL + 5)) has_kwin_window "$DIALOG" || reasons+=" the next start click asked again;"
      [ "$(program_sessions)" -eq 0 ] || reasons+=" the next start click made a portal session;"
      no_notice || reasons+=" the next start click showed a notice;"
    else
      reasons+=" the program's window never got the focus back;"
    fi
    # The program's next start asks again.
    stop_pids "$PROGRAM"
    if start_program /tmp/state-2 && dialog_shown; then
      answer_dialog "$REFUSE"
      wait_for "$STARTUP" has_notice || reasons+=" no notice at the second refusal;"
    else
      reasons+=" the program's next start did not ask;"
    fi
  fi
  end_case "the dialog refused with $REFUSE: one notice in a refusal's words, the run goes on, no key reaches the Wayland receiver, the next start click asks nobody, the next program start asks" \
    "$reasons" "notice: $(tr '\n' '|' <<<"$words")"
}

# Granted beforehand: no dialog, no state; the presses into the Wayland receiver.
pre_authorised_case() {
  local name=pre-authorised reasons="" verdict ROUTE_SEEN=""
  LOG=$root/tmp/$name.keys
  : >"$LOG"
  check "remote desktop pre-authorised for the program's app id" grant_remote_desktop
  # The receiver starts first and shows only when told, after the start: KWin gives the newest window the
  # focus, and a receiver that took longer to start than a tick would leave the press in the program's own
  # window (its interval box, which a "z" makes invalid).
  mkfifo "$WORK/$name.receiver.in"
  in_session WAYLAND_DEBUG=client QT_QPA_PLATFORM=wayland "/tmp/${WAYLAND_RECEIVER##*/}" "/tmp/$name.keys" \
    "receiver $name" shown-on-input <"$WORK/$name.receiver.in" >"$WORK/$name.receiver.out" 2>&1 &
  PIDS+=("$!")
  exec 9>"$WORK/$name.receiver.in"
  if start_program /tmp/state-3 && start_run; then
    session_screenshot "$SCREENSHOTS/$PLASMA_SHOTS-window.png"
    echo >&9
    wait_for "$STARTUP" wayland_focused "$WORK/$name.receiver.out" || reasons+=" the receiver got no focus;"
    wait_for "$STARTUP" kept_token /tmp/state-3 || reasons+=" the portal's session never started (no restore token);"
    ! has_kwin_window "$DIALOG" || reasons+=" the dialog showed;"
    wait_for $((STARTUP + 3 * INTERVAL)) at_least_lines ' release ' 2 ||
      reasons+=" $(grep -c ' release ' "$LOG") of 2 presses reached the receiver;"
    verdict=$(timeline_verdict "$CLICK" "" "$INTERVAL" Z "$(receiver_timeline "$LOG")") ||
      reasons+=$(tail -n 1 <<<"$verdict")
    portal_session_reasons in_session "$PROGRAM"
    # Inside the third press.
    kill_in_press 1
    wait_for 30 program_session_gone in_session || reasons+=" the portal's session outlived the program;"
    wait_for 10 keys_down 1 -eq 0 || reasons+=" the key the program held down was never released;"
    ! grep -q -- '-repeat' "$LOG" || reasons+=" a key repeated: it was held;"
    events_from 1 "$Z_PRESS|$Z_RELEASE|$Z_PRESS|$Z_RELEASE|$Z_PRESS|$Z_RELEASE|" ||
      reasons+=" the receiver got: $(events_of 1);"
  fi
  exec 9>&-
  end_case "presses at ticks N and 2N reach the Wayland receiver through the program's portal session, none held after SIGKILL inside a press" \
    "$reasons" "${verdict%%$'\n'*}; ${ROUTE_SEEN:-}; received: $(head -n 8 "$LOG" | tr '\n' '|')"
}

# --- What people point the program at: a browser reloading a page, a game's keys. F5 at INTERVAL, judged
# from the first tick after the application had the focus and the program's session was there.
# Reloads and key presses each case waits for.
PRESSES=3
read -r TIMELINE_LATE_MS TIMELINE_UP_MS <<<"$(timeline_limits "$TIMELINE_KIND")"
# Seconds after the stop in which a further press would have come: a tick, its tolerance and its up.
AFTER_STOP=$((INTERVAL + (TIMELINE_LATE_MS + TIMELINE_UP_MS) / 1000))
# The state folder a start granted remote desktop begins with, numbered $1: a fresh one where KDE's grant
# beforehand (kde-authorized) stands for all; where it does not (Plasma 6.7 shows the dialog all the same),
# the first case's, whose kept token the portal has stored once the program that had it ended.
granted_state() {
  if [ "$PREGRANT" = yes ]; then
    echo "/tmp/state-$1"
  else
    wait_for "$STARTUP" token_stored /tmp/state-1 || echo "the kept token was never stored" >&2
    echo /tmp/state-1
  fi
}
# Lines of timeline $1 that are presses (a down or a whole one) from epoch ms $2 on.
presses_from() { awk -v from="$2" '$1 >= from && ($2 == "down" || $2 == "press")' "$1" | wc -l; }
# Command $1 brings timeline $2 up to date, which then holds $4 presses or more from epoch ms $3 on.
has_presses_from() { "$1" && [ "$(presses_from "$2" "$3")" -ge "$4" ]; }
# A run of F5 into the application whose caption holds $1, already started, as the newest window but for
# the program's, whose events "$2" (a command) writes as the timeline into file $3: the program started
# with state folder $4 (granted_state), the application activated after the
# start, PRESSES presses from the first tick judged, then the program's end (SIGTERM), after which nothing
# comes. Adds to the caller's reasons; sets verdict.
f5_run() {
  local first stop from before
  start_program "$4" && start_run "$INTERVAL" "$F5_ENTRY" || return
  activate "$1" || reasons+=" $1 never got the focus;"
  wait_for "$STARTUP" kept_token "$4" || reasons+=" the portal's session never started (no restore token);"
  ! has_kwin_window "$DIALOG" || reasons+=" the dialog showed;"
  first=$((($(now_ms) - CLICK) / (INTERVAL * 1000) + 1))
  from=$((CLICK + first * INTERVAL * 1000 - TIMELINE_EARLY_MS))
  wait_for $((STARTUP + (first + PRESSES) * INTERVAL)) has_presses_from "$2" "$3" "$from" "$PRESSES" ||
    reasons+=" $1 saw $(presses_from "$3" "$from") of $PRESSES presses from tick $first;"
  portal_session_reasons in_session "$PROGRAM"
  stop_pids "$PROGRAM"
  stop=$(now_ms)
  wait_for 30 program_session_gone in_session || reasons+=" the portal's session outlived the program;"
  "$2"
  before=$(presses_from "$3" "$CLICK")
  ! wait_for "$AFTER_STOP" has_presses_from "$2" "$3" "$CLICK" $((before + 1)) ||
    reasons+=" a press came after the program's end;"
  "$2"
  verdict=$(timeline_verdict "$CLICK" "$stop" "$INTERVAL" F5 "$3" "$first") || reasons+=$(tail -n 1 <<<"$verdict")
}

# Chromium, natively on Wayland, on a local page that stamps each load (load_counter.py, on this machine's
# loopback, which the root shares): every load after the window's first is a reload, an F5.
chromium_loads() { grep ' load /$' "$WORK/chromium.loads" | tail -n +2 | awk '{ print $1, "press F5" }' >"$WORK/chromium.timeline"; }
page_loaded() { grep -q ' load /$' "$WORK/chromium.loads"; }
chromium_case() {
  local name=chromium reasons="" verdict="" ROUTE_SEEN=""
  : >"$WORK/chromium.loads"
  : >"$WORK/chromium.timeline"
  rm -f "$WORK/port"
  python3 tests/desktops/load_counter.py "$WORK/port" "$WORK/chromium.loads" &
  PIDS+=("$!")
  if ! wait_for 10 test -s "$WORK/port"; then
    reasons+=" no page server;"
  elif start_application "reload counter" chromium --no-sandbox --ozone-platform=wayland --user-data-dir=/tmp/chromium \
    --no-first-run --no-default-browser-check --password-store=basic "http://127.0.0.1:$(cat "$WORK/port")/"; then
    wait_for "$STARTUP" page_loaded || reasons+=" Chromium never loaded the page;"
    f5_run "reload counter" chromium_loads "$WORK/chromium.timeline" "$(granted_state 4)"
  fi
  end_case "Chromium on Wayland reloads the page at each tick, through the program's portal session, none after its end" \
    "$reasons" "$(grep -c . "$WORK/chromium.timeline") reloads: ${verdict%%$'\n'*}; ${ROUTE_SEEN:-}"
}

# SDL's key checker on its Wayland driver, a game's input path: each press once, down and up, no repeat,
# no other key (stamp_checkkeys stamps its lines as they come).
CHECKKEYS=/usr/libexec/installed-tests/SDL2/checkkeys
checkkeys_case() {
  local name=checkkeys reasons="" verdict="" ROUTE_SEEN=""
  : >"$WORK/checkkeys.timeline"
  in_session SDL_VIDEODRIVER=wayland "$CHECKKEYS" 2> >(stamp_checkkeys >"$WORK/checkkeys.timeline") \
    >"$WORK/checkkeys.out" &
  PIDS+=("$!")
  if wait_for "$STARTUP" has_kwin_window "CheckKeys"; then
    f5_run CheckKeys true "$WORK/checkkeys.timeline" "$(granted_state 5)"
  else
    reasons+=" no key checker window ($(tail -n 3 "$WORK/checkkeys.out" | tr '\n' '|'));"
  fi
  end_case "SDL's key checker on Wayland gets each F5 at its tick, down and up once, through the program's portal session" \
    "$reasons" "${verdict%%$'\n'*}; ${ROUTE_SEEN:-}"
}

# The user logs out and in again: KWin, the session's bus and everything in the session end and start anew,
# the runtime folder emptied, the permission store's tables and the program's state folder kept. The
# program's next start with the state of the first case then either presses with no dialog (the desktop kept
# the grant) or shows the dialog once, answered, and presses (the desktop dropped it: its permission store
# no longer holds the kept token); never a second dialog. Which one is recorded.
logout_case() {
  local name=logout reasons="" dialogs=0 answer="no dialog: the grant outlived the logout" ROUTE_SEEN="" kept
  LOG=$root/tmp/$name.keys
  : >"$LOG"
  wait_for "$STARTUP" token_stored /tmp/state-1 || reasons+=" the kept token was never stored before the logout;"
  stop_processes
  rm -rf "$root/tmp/xdg"
  if ! start_session; then
    reasons+=" the session did not start again;"
  else
    kept=no
    ! token_stored /tmp/state-1 || kept=yes
    in_session QT_QPA_PLATFORM=wayland "/tmp/${WAYLAND_RECEIVER##*/}" "/tmp/$name.keys" "receiver $name" \
      >"$WORK/$name.receiver.out" 2>&1 &
    PIDS+=("$!")
    if wait_for "$STARTUP" has_kwin_window "receiver $name" && start_program /tmp/state-1 && start_run; then
      # The portal's session, or its dialog, comes first.
      if ! wait_for "$STARTUP" started_or_asked; then
        reasons+=" neither a dialog nor a session;"
      elif has_kwin_window "$DIALOG"; then
        dialogs=1 answer="one dialog: the desktop dropped the grant at the logout"
        [ "$kept" = no ] || reasons+=" the dialog asked though the desktop still held the kept token;"
        answer_dialog "$ACCEPT"
      fi
      activate "receiver $name" || reasons+=" the receiver never got the focus;"
      wait_for $((STARTUP + 3 * INTERVAL)) at_least_lines ' release ' 2 ||
        reasons+=" $(grep -c ' release ' "$LOG") of 2 presses reached the receiver;"
      ! has_kwin_window "$DIALOG" || reasons+=" a second dialog showed;"
      portal_session_reasons in_session "$PROGRAM"
    fi
  fi
  end_case "after a logout the kept token presses with no dialog, or one dialog and never more" "$reasons" \
    "$answer ($dialogs dialogs); ${ROUTE_SEEN:-}"
}
# The dialog shows, or the session started (KWin's log begins anew with the session).
started_or_asked() { has_kwin_window "$DIALOG" || more_portal_sessions 0; }

# Stops what a case started, the programs that nsenter started first: it passes no signal on. The session
# (the first process), the typer and the Xvfb stay.
stop_processes_but_session() {
  local pid started=()
  for pid in "${PIDS[@]:3}"; do mapfile -t -O "${#started[@]}" started < <(pgrep -P "$pid"); done
  stop_pids "${started[@]}" "${PIDS[@]:3}"
  PIDS=("${PIDS[@]:0:3}")
  wait_for 30 no_kwin_windows || echo "windows outlived their case: $(kwin_windows)" >&2
}

# One Plasma release, in a fresh root of its own: RELEASE, the root's packages "$@", PLASMA (the name its
# cases are recorded under), PLASMA_SHOTS (its screenshots'), DIALOG (the caption of the portal's dialog),
# ACCEPT and REFUSE (the dialog's keys), PREGRANT (whether KDE's grant beforehand stands) and
# XTEST_AFTER_REFUSAL (whether the program falls back to XTest after a refusal: where KWin does not ask
# before XTest keys) set by the caller.
plasma_release() {
  local begun=$SECONDS
  root=$WORK/kde-$RELEASE
  step "$PLASMA: a bare root with KWin, the portal's dialog, Konsole, KWrite, Chromium, SDL's key checker and the KDE portal" \
    new_root "$RELEASE" "$root" "$@" || return
  write_menu
  step "$PLASMA: apt-get install ${debs[0]##*/} in it" installs || return
  echo "$PLASMA: root and package: $((SECONDS - begun)) s"
  step "$PLASMA: KWin runs with XWayland, nested on an Xvfb, with its session's bus and the typer" start_session ||
    return
  dialog_case
  kept_token_case
  refused_case
  [ "$PREGRANT" = no ] || pre_authorised_case
  chromium_case
  checkkeys_case
  logout_case
  stop_processes
  remove_root "$root"
  echo "$PLASMA: $((SECONDS - begun)) s"
}

SECONDS=0
rm -f "$SCREENSHOTS"/kde*-*.png
# Plasma 6.3 of Debian 13: Plasma's own dialog from plasma-workspace.
RELEASE=$DEBIAN13 PLASMA="KDE 6.3" PLASMA_SHOTS=kde DIALOG="Remote control requested" ACCEPT=Return REFUSE=Escape \
  PREGRANT=yes XTEST_AFTER_REFUSAL=yes plasma_release "${KDE_PACKAGES[@]}"
# Plasma 6.7 of Debian testing: the Debian 13 package against testing's libraries; KWin's backend draws its
# own dialog.
RELEASE=$DEBIAN_TESTING PLASMA="KDE 6.7" PLASMA_SHOTS=kde67 DIALOG="Remote Control" ACCEPT=Return REFUSE=Escape \
  PREGRANT=no XTEST_AFTER_REFUSAL=no plasma_release "${KDE_TESTING_PACKAGES[@]}"
echo "all: ${SECONDS}s"
finish
