#!/usr/bin/env bash
# The wlroots compositors people run, headless in a fresh Debian 13 root (cached, debian13.sh), each as its
# user, with the program of the Debian 13 build, not forced, filled in as a user does, its F5 presses read
# back from the applications people point it at:
#
#   bash tests/desktops/compositors.sh
#
#   labwc   Raspberry Pi OS's desktop: Firefox ESR shows a local page; the program's window maps (a new
#           window takes the focus), its form is typed in (interval, F5, start), Alt+Tab goes back to the
#           browser, which reloads at each tick; Alt+Tab and space stop the run, after which no key goes out.
#           The same with SDL's key checker on its Wayland driver, a game's input path: each press comes
#           once, down and up, no repeat, no other key.
#   labwc of Debian testing, in a root of its own: the Debian 13 package installed by apt, its dependencies
#           met by testing's newer libraries; SDL's key checker as above.
#   cage    a kiosk, Chromium its application: the program's window maps on top, is typed in and started,
#           then the kiosk opens the page in a new browser window, which takes the focus and reloads at each
#           tick; the kiosk's end stops the program.
#   Mir     its demo shell (miral-shell) on its headless platform. As it comes, with its virtual keyboard
#           off: the program's one notice says that no key will go out, read over AT-SPI as a screen reader
#           reads it; the form, filled in and started over AT-SPI (the seat has no keyboard to type with),
#           runs, and SDL's key checker, which has the focus, sees no key at its ticks, which the program's
#           trace shows failing: no virtual keyboard on its wire. Then with the virtual keyboard turned on
#           by Mir's own option (--add-wayland-extensions=zwp_virtual_keyboard_manager_v1), as a user
#           does: SDL's key checker, mapped after the start, sees each press once, down and up, on the
#           timeline; the run stopped over AT-SPI, no key after it.
#
# The page is python3's ThreadingHTTPServer on 127.0.0.1 (load_counter.py), stamping each load; the first
# load of a window is its opening, each later one a reload by F5. Each press must fall on the grid of the
# start click: at k·N s after it, k = 1, 2, ... in turn (timeline_check, tests/lib/timeline.sh). The route,
# seen from outside: the program's Wayland wire (WAYLAND_DEBUG) shows its virtual keyboard sending a down
# and an up for each press; nothing else on the seat can press (no input device, no X display, no portal,
# the key device closed to the user, the typer gone before the first tick); no notice window shows. wtype
# types the form; its keymap, which becomes the seat's, holds F5 too (typed into the form's button, where it
# does nothing), so that the program finds the key on whichever keymap it reads. Pictures:
# build/screenshots/labwc-window.png and cage-window.png (grim). Who frames the program's window, from its own
# wire (wire_frame, tests/lib/wire_frame.sh): labwc takes the frame (server-side) and the program draws none;
# cage and Mir answer client-side and draw none, and the window keeps its whole client area (on cage, the
# output).
# Needs root (chroot), the Debian 13 build (tests/desktops/debian13_build.sh) and, until the root is cached in
# /var/cache/timedkey, the package registry.
# shellcheck disable=SC2317 # the helpers run through wait_for, check and the EXIT trap
set -uo pipefail
# shellcheck source=SCRIPTDIR/debian13.sh
source "$(dirname "$0")/debian13.sh"
cd "$(dirname "$0")/../.." || exit 2

# Seconds for a compositor, a browser or a window; the machine is shared and loaded.
STARTUP=60
# Every third second: a press at each second, or a lost tick, leaves the grid.
INTERVAL=3
# Reloads each case waits for.
PRESSES=3
# The presses go through the compositor and the application's own redraw, in a root: the desktops'
# tolerance (tests/lib/timeline.sh).
TIMELINE_KIND=desktop
read -r TIMELINE_LATE_MS TIMELINE_UP_MS <<<"$(timeline_limits "$TIMELINE_KIND")"
# Seconds after the stop in which a further press would have come: a tick, its tolerance and its up.
AFTER_STOP=$((INTERVAL + (TIMELINE_LATE_MS + TIMELINE_UP_MS) / 1000))
PROGRAM=$DEBIAN13_BUILD/timedkey
CHECKKEYS=/usr/libexec/installed-tests/SDL2/checkkeys
DESK_UID=1000
DESK_HOME=/home/desk
RUNTIME=/run/user/$DESK_UID
SHOTS=build/screenshots

if [ ! -x "$PROGRAM" ]; then
  echo "compositors: $PROGRAM is missing; build it first: bash tests/desktops/debian13_build.sh" >&2
  exit 2
fi
start_test compositors
unset DISPLAY
# The root the cases run in, and its release.
RELEASE=$DEBIAN13
ROOT=$WORK/root
ROOT_BINDS=()

# The compositor's user in ROOT, with its home and runtime folder (a bare root has no useradd).
add_desk_user() {
  echo "desk:x:$DESK_UID:$DESK_UID::$DESK_HOME:/bin/sh" >>"$ROOT/etc/passwd"
  echo "desk:x:$DESK_UID:" >>"$ROOT/etc/group"
  install -d -m 755 -o "$DESK_UID" -g "$DESK_UID" "$ROOT$DESK_HOME"
  install -d -m 700 -o "$DESK_UID" -g "$DESK_UID" "$ROOT$RUNTIME"
}

step "a fresh Debian 13 root with labwc, cage and the browsers" \
  new_root "$DEBIAN13" "$ROOT" "${WLROOTS_PACKAGES[@]}" || finish
cases_started=$SECONDS
# The compositor's user runs it from the root: a checkout in a private folder is closed to that user.
install -m 755 "$PROGRAM" "$ROOT/usr/local/bin/timedkey"
add_desk_user

# A command of the compositor's user in the root. Each is its own in_root: they meet at the Wayland socket in
# the root's runtime folder. A change of user clears the signal that the end of the parent sends, so
# setpriv sets it again.
as_desk() {
  in_root "$RELEASE" "$ROOT" \
    setpriv --reuid="$DESK_UID" --regid="$DESK_UID" --clear-groups --pdeathsig SIGKILL \
    env -i LANG=C.UTF-8 PATH=/usr/local/bin:/usr/bin:/bin HOME="$DESK_HOME" XDG_RUNTIME_DIR="$RUNTIME" \
    WAYLAND_DISPLAY=wayland-0 "$@"
}
# The same in the background, its output in WORK/$1 (added to PIDS; in a subshell in_root's keeper is the
# process to end).
as_desk_in_background() {
  local log=$WORK/$1
  shift
  (as_desk "$@") >"$log" 2>&1 &
  PIDS+=("$!")
  LAST_PID=$!
}
now_ms() { date +%s%3N; }
compositor_up() { [ -S "$ROOT$RUNTIME/wayland-0" ]; }

# Starts compositor "$@" headless as the user; waits for its socket.
start_compositor() {
  rm -f "$ROOT$RUNTIME"/wayland-0*
  as_desk_in_background compositor.log \
    env WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 "$@"
  COMPOSITOR_PID=$LAST_PID
  wait_for "$STARTUP" compositor_up ||
    { echo "no compositor: $(tail -n 5 "$WORK/compositor.log" | tr '\n' ' ')"; return 1; }
}

# The page server on this machine's loopback, which the root shares; its loads in WORK/$1.
start_page_server() {
  : >"$WORK/$1"
  rm -f "$WORK/port"
  python3 tests/desktops/load_counter.py "$WORK/port" "$WORK/$1" &
  PIDS+=("$!")
  wait_for 10 test -s "$WORK/port" || return 1
  PAGE=http://127.0.0.1:$(cat "$WORK/port")/
}
# Loads of the page itself, PAGE (other paths: a window's first page, the browser's own asks).
loads() { grep -c ' load /$' "$WORK/$1"; }
has_loads() { [ "$(loads "$1")" -ge "$2" ]; }

# The program, with its Wayland wire in WORK/program.log, where its windows show by their titles; "$@" are
# more of its environment.
start_program() {
  as_desk_in_background program.log env WAYLAND_DEBUG=client "$@" timedkey
  PROGRAM_PID=$LAST_PID
  wait_for "$STARTUP" program_has_window "$TITLE"
}
program_has_window() { grep -qF "set_title(\"$1\")" "$WORK/program.log"; }
# Key requests of the program's virtual keyboard on its wire, down (state 1) and up (state 0).
vk_keys() { grep -cE "zwp_virtual_keyboard_v1#[0-9]+\.key\([0-9]+, [0-9]+, $1\)" "$WORK/program.log"; }
no_notice() { ! program_has_window "$BOX_TITLE"; }

# As a user in the program's focused window: selects the interval and types it, Tab to the key box and its
# F5 entry, Tab to the start button, space. CLICK_MS stamps the start, just before the typer.
fill_in_and_start() {
  CLICK_MS=$(now_ms)
  as_desk wtype -k F5 -M ctrl a -m ctrl "$INTERVAL" -k Tab "$F5_ENTRY" -k Tab -k space
}
# Alt+Tab, as a user switches windows on labwc (F5 in the keymap again: see the top).
switch_window() { as_desk wtype -k F5 -M alt -k Tab -m alt; }
# Alt+Tab back to the program and space on its button, which stops the run; F5 after them, on the button too,
# so that a press after the stop would find its key on the seat's keymap.
stop_by_button() { as_desk wtype -M alt -k Tab -m alt -k space -k F5; }
screenshot() {
  mkdir -p "$SHOTS"
  as_desk grim "$DESK_HOME/$1" && cp "$ROOT$DESK_HOME/$1" "$SHOTS/$1"
}

# Judges timeline $1 of the run from CLICK_MS to STOP_MS (tests/lib/timeline.sh), from tick $2 (default 1):
# adds its breaks to the caller's reasons, and sets FOUND to what it found.
judge_timeline() {
  local verdict
  verdict=$(timeline_verdict "$CLICK_MS" "$STOP_MS" "$INTERVAL" F5 "$1" "${2:-1}") ||
    reasons+=" $(tail -n 1 <<<"$verdict")"
  FOUND=$(head -n 1 <<<"$verdict")
}
# The timeline of loads $1: every load after the window's first, a reload, is a press.
loads_timeline() { grep ' load /$' "$WORK/$1" | tail -n +2 | awk '{ print $1, "press F5" }'; }
# The timeline of SDL's key checker's log $1: its stamped key lines.
checkkeys_timeline() {
  awk '$2 == "INFO:" && $3 == "Key" && /scancode/ {
    event = ($4 == "pressed") ? "down" : "up"
    if (/\(repeat\)/) event = "repeat"
    match($0, /scancode [0-9]+ = [^,]+/)
    name = substr($0, RSTART, RLENGTH)
    sub(/^scancode [0-9]+ = /, "", name)
    gsub(/ /, "_", name)
    print $1, event, name
  }' "$WORK/$1"
}

# The route, after a run with P presses: the program's own keyboard sent each down and its up, no notice.
route_reasons() {
  local downs ups
  downs=$(vk_keys 1) ups=$(vk_keys 0)
  [ "$downs" -eq "$1" ] && [ "$ups" -eq "$1" ] ||
    echo " the program's virtual keyboard sent $downs downs and $ups ups for $1 presses;"
  no_notice || echo " a notice showed;"
}
stop_pid() { stop_pids "$1"; }
# A client run with WAYLAND_DEBUG=client, its output in WORK/$1, got the keyboard: its window is up and has
# the focus.
keyboard_entered() { grep -qs 'wl_keyboard#[0-9]*\.enter(' "$WORK/$1"; }
# A client run so drew a frame after it titled a window "$2...": that window is mapped, so that a window
# mapped later takes the focus from it. (The seat has no keyboard before the program's own: a client started
# first gets no keyboard focus to wait for.)
window_drawn() {
  awk -v title="set_title(\"$2" 'index($0, title) { titled = 1 }
    titled && /wl_surface#[0-9]+\.commit\(/ { found = 1 }
    END { exit !found }' "$WORK/$1" 2>/dev/null
}
vk_downs_above() { [ "$(vk_keys 1)" -gt "$1" ]; }
# After the stop, nothing more from the program's keyboard within a tick and its slack.
nothing_after_stop() {
  local downs
  downs=$(vk_keys 1)
  ! wait_for "$AFTER_STOP" vk_downs_above "$downs" ||
    echo " the program's keyboard pressed again after the stop;"
}
# The program started, its window focused (it takes the focus as it maps), no notice; adds why not to the
# caller's reasons.
program_ready() {
  start_program || { reasons+=" no program window ($(tail -n 3 "$WORK/program.log" | tr '\n' ' '));"; return; }
  wait_for "$STARTUP" keyboard_entered program.log ||
    reasons+=" the program's window did not get the keyboard;"
  no_notice || reasons+=" a notice showed at start;"
}

# Who frames the program's window, from its own wire (tests/lib/wire_frame.sh): case $1, the answer's
# pattern $2, told as $3.
frame_check() { wire_frame_check "$1" "$WORK/program.log" "$2" "$3"; }
# labwc draws the frame of a window that leaves it to the compositor (xdg-decoration, server-side); the
# program draws none, and its window keeps its client area's size.
LABWC_FRAME="^server-side $CLIENT_AREA\$"
LABWC_FRAME_TOLD="labwc takes the frame (server-side), the window its client area $CLIENT_AREA alone"
# cage offers xdg-decoration but leaves frames to the windows (client-side) unless started with -d, and
# draws none: the kiosk fills its output (1280x720) with the window, which has no frame.
CAGE_FRAME="^client-side 1280x720\$"
CAGE_FRAME_TOLD="cage leaves the frame to the window (client-side) and fills its output with it"
# Mir offers xdg-decoration, answers client-side and draws no frames either; the window keeps its whole
# client area. (Qt 6.4's own frame comes only after Mir has sized the window to its first buffer, drawn
# before the answer: it takes the client area's room and hides the website line.)
MIR_FRAME="^client-side $CLIENT_AREA\$"
MIR_FRAME_TOLD="Mir leaves the frame to the window (client-side); the window its whole client area $CLIENT_AREA"

# --- labwc: Firefox ESR, then SDL's key checker; in each Alt+Tab goes to the application after the start,
# and back to the program for the stop.
labwc_session() {
  step "labwc starts headless" start_compositor labwc || return
  firefox_case labwc labwc-window.png
  frame_check labwc-frames-the-window "$LABWC_FRAME" "$LABWC_FRAME_TOLD"
  checkkeys_case labwc
  stop_pid "$COMPOSITOR_PID"
}

# Firefox ESR reloading its page on labwc: case NAME-firefox-reloads-on-each-tick ($1), a picture of the
# program's window over it named $2 where given.
firefox_case() {
  local reasons="" name=$1-firefox-reloads-on-each-tick shot=${2:-}
  PROGRAM_PID="" FOUND=""
  start_page_server firefox.loads || { record "$name" " no page server;"; return; }
  install -d -m 700 -o "$DESK_UID" -g "$DESK_UID" "$ROOT$DESK_HOME/firefox"
  # A fresh profile that opens the page alone: no welcome tab, no default-browser question.
  printf 'user_pref("%s", %s);\n' browser.aboutwelcome.enabled false browser.shell.checkDefaultBrowser false \
    datareporting.policy.dataSubmissionEnabled false browser.startup.homepage_override.mstone '"ignore"' \
    >"$ROOT$DESK_HOME/firefox/user.js"
  chown "$DESK_UID:$DESK_UID" "$ROOT$DESK_HOME/firefox/user.js"
  # Firefox refuses root in a user's session: it runs as the compositor's user.
  as_desk_in_background firefox.log env MOZ_ENABLE_WAYLAND=1 WAYLAND_DEBUG=client \
    firefox-esr --no-remote --profile "$DESK_HOME/firefox" "$PAGE"
  local browser=$LAST_PID
  wait_for "$STARTUP" has_loads firefox.loads 1 &&
    wait_for "$STARTUP" window_drawn firefox.log "reload counter" ||
    reasons+=" Firefox did not show the page ($(grep -v '^\[' "$WORK/firefox.log" | tail -n 3 | tr '\n' ' '));"
  [ -n "$reasons" ] || program_ready
  if [ -z "$reasons" ]; then
    fill_in_and_start || reasons+=" wtype failed;"
    [ -z "$shot" ] || screenshot "$shot" || reasons+=" grim took no screenshot;"
    switch_window || reasons+=" wtype failed;"
    wait_for $((STARTUP + PRESSES * INTERVAL)) has_loads firefox.loads $((PRESSES + 1)) ||
      reasons+=" Firefox loaded the page $(loads firefox.loads) times;"
    stop_by_button || reasons+=" wtype failed;"
    STOP_MS=$(now_ms)
    reasons+=$(nothing_after_stop)
    reasons+=$(route_reasons "$(($(loads firefox.loads) - 1))")
    loads_timeline firefox.loads >"$WORK/firefox.timeline"
    judge_timeline "$WORK/firefox.timeline"
  fi
  record "$name" "$reasons" "$(($(loads firefox.loads) - 1)) reloads: $FOUND${shot:+; $SHOTS/$shot}"
  stop_pids "$PROGRAM_PID" "$browser"
}

checkkeys_ready() { window_drawn checkkeys.log "CheckKeys Test"; }
checkkeys_downs() { grep -c 'Key pressed' "$WORK/checkkeys.log"; }
has_checkkeys_downs() { [ "$(checkkeys_downs)" -ge "$1" ]; }
# SDL's key checker on its Wayland driver, each line stamped as it comes, its window drawn; CHECKER_PID; adds
# why not to the caller's reasons.
start_checkkeys() {
  as_desk_in_background checkkeys.out sh -c "SDL_VIDEODRIVER=wayland WAYLAND_DEBUG=client $CHECKKEYS 2>&1 |
    while IFS= read -r line; do echo \"\$(date +%s%3N) \$line\"; done >/tmp/checkkeys.log"
  ln -sf "$ROOT/tmp/checkkeys.log" "$WORK/checkkeys.log"
  CHECKER_PID=$LAST_PID
  wait_for "$STARTUP" checkkeys_ready ||
    reasons+=" the key checker did not start ($(tail -n 3 "$WORK/checkkeys.out" | tr '\n' ' '));"
}
# Names its record after $1, the compositor and its release.
checkkeys_case() {
  local reasons="" switched
  PROGRAM_PID="" FOUND=""
  start_checkkeys
  local checker=$CHECKER_PID
  [ -n "$reasons" ] || program_ready
  if [ -z "$reasons" ]; then
    fill_in_and_start || reasons+=" wtype failed;"
    switch_window || reasons+=" wtype failed;"
    switched=$(now_ms)
    wait_for $((STARTUP + PRESSES * INTERVAL)) has_checkkeys_downs "$PRESSES" ||
      reasons+=" the key checker saw $(checkkeys_downs) key presses;"
    local stopping
    stopping=$(now_ms)
    stop_by_button || reasons+=" wtype failed;"
    STOP_MS=$(now_ms)
    reasons+=$(nothing_after_stop)
    # What the checker saw while it had the focus and the run went on: the typer's Alt+Tab lies outside.
    checkkeys_timeline checkkeys.log | awk -v from="$switched" -v to="$stopping" '$1 > from && $1 < to' \
      >"$WORK/checkkeys.timeline"
    reasons+=$(route_reasons "$(grep -c ' down ' "$WORK/checkkeys.timeline")")
    judge_timeline "$WORK/checkkeys.timeline"
  fi
  record "$1-sdl-checkkeys-one-press-per-tick" "$reasons" "$FOUND"
  stop_pids "$PROGRAM_PID" "$checker"
}

# --- cage, a kiosk: Chromium its application, the page opened in a new window after the start; the kiosk's
# end stops the program.
# The kiosk's first page, at a path of its own, shows that its window is up.
kiosk_up() { grep -q ' load /?kiosk$' "$WORK/chromium.loads"; }
CHROMIUM=(chromium --no-sandbox --ozone-platform=wayland --user-data-dir="$DESK_HOME/chromium" --no-first-run
  --no-default-browser-check --password-store=basic)
cage_session() {
  local reasons=""
  PROGRAM_PID="" FOUND=""
  start_page_server chromium.loads || { record cage-chromium-reloads-on-each-tick " no page server;"; return; }
  step "cage starts headless with Chromium" \
    start_compositor cage -- env WAYLAND_DEBUG=client "${CHROMIUM[@]}" --kiosk "${PAGE}?kiosk" || return
  wait_for "$STARTUP" kiosk_up && wait_for "$STARTUP" window_drawn compositor.log "reload counter" ||
    reasons+=" Chromium did not start ($(grep -v '^\[' "$WORK/compositor.log" | tail -n 3 | tr '\n' ' '));"
  [ -n "$reasons" ] || program_ready
  if [ -z "$reasons" ]; then
    fill_in_and_start || reasons+=" wtype failed;"
    screenshot cage-window.png || reasons+=" grim took no screenshot;"
    as_desk "${CHROMIUM[@]}" --new-window "$PAGE" >"$WORK/chromium-window.log" 2>&1 ||
      reasons+=" Chromium opened no window;"
    wait_for $((STARTUP + PRESSES * INTERVAL)) has_loads chromium.loads $((PRESSES + 1)) ||
      reasons+=" Chromium loaded the page $(loads chromium.loads) times;"
    reasons+=$(route_reasons "$(($(loads chromium.loads) - 1))")
    frame_check cage-fills-its-output-with-the-window "$CAGE_FRAME" "$CAGE_FRAME_TOLD"
    stop_pid "$PROGRAM_PID"
    STOP_MS=$(now_ms)
    # A key left held would go on reloading the page by its repeat.
    local before
    before=$(loads chromium.loads)
    ! wait_for "$AFTER_STOP" has_loads chromium.loads $((before + 1)) ||
      reasons+=" Chromium reloaded after the end;"
    loads_timeline chromium.loads >"$WORK/chromium.timeline"
    judge_timeline "$WORK/chromium.timeline"
  fi
  record cage-chromium-reloads-on-each-tick "$reasons" \
    "$(($(loads chromium.loads) - 1)) reloads: $FOUND; $SHOTS/cage-window.png"
  stop_pid "$COMPOSITOR_PID"
}

# --- Mir: its demo shell headless, as it comes and then with its virtual keyboard turned on. grim's
# screencopy protocol is off in Mir as it comes too: it is turned on for the pictures (it presses nothing).
# Mir reads every virtual keyboard's keys in the seat's keymap, not in the one the keyboard sent: wtype's
# own small keymap garbles what it types, so the form is filled in over AT-SPI, and the key checker, mapped
# after the start, takes the focus as a new window does.
MIR=(miral-shell --platform-display-libs=mir:virtual --virtual-output=1280x800)
MIR_SCREENCOPY=zwlr_screencopy_manager_v1
# The session bus of Mir's user, for AT-SPI, and the reader in the root.
MIR_BUS=unix:path=$RUNTIME/bus
ATSPI_IN_ROOT=/usr/local/lib/timedkey-tests/atspi_window.py
MIR_PROGRAM_ENV=(QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 DBUS_SESSION_BUS_ADDRESS="$MIR_BUS" TIMEDKEY_TRACE=1)
atspi() { as_desk env DBUS_SESSION_BUS_ADDRESS="$MIR_BUS" python3 "$ATSPI_IN_ROOT" "$@" 2>/dev/null; }
accessibility_up() { atspi found; }
# The whole notice where no way out is left, its lines and blanks each one space: no key goes out; the key
# device's package is the step (its rule is not installed in the root, Mir is no GNOME); then what Mir lacks
# (no virtual keyboard, no portal in the root: the Debian 13 build has the portal route) and no X display.
MIR_NOTICE="按键将不会送出。 可以这样做： • 安装按键设备软件包，然后重新启动本程序（这会允许本用户的所有程序创建输入设备）： \
sudo apt install timedkey-keydevice 详情：桌面不提供虚拟键盘（zwp_virtual_keyboard_v1）；按键设备 /dev/uinput 打不开：\
它的 udev 规则 70-timedkey-uinput.rules 没有安装；桌面不提供远程桌面门户（RemoteDesktop）；没有 X 显示（XWayland）。 "
notices_say_no_keys() {
  NOTICES=$(atspi notices | tr -s '\n ' '  ')
  [ "$NOTICES" = "$MIR_NOTICE" ]
}
notice_windows() { grep -cF "set_title(\"$BOX_TITLE\")" "$WORK/program.log"; }
# The start button has become the stop button.
run_going() { atspi controls | grep -q '^button|停止执行|'; }
# Presses the program's trace shows failing for want of a route.
failed_presses() { grep -c 'failed at its key-down: no way to send keys was found' "$WORK/program.log"; }
has_failed_presses() { [ "$(failed_presses)" -ge "$1" ]; }
# As a user of a screen reader or an on-screen keyboard: the interval, the F5 entry, then the start button;
# CLICK_MS stamps the start, just before the reader's click.
atspi_fill_in_and_start() {
  atspi fill "每隔 … 秒执行一次" "$INTERVAL" && atspi fill 按键 "$F5_ENTRY" &&
    CLICK_MS=$(now_ms) && atspi act 开始执行 Press
}

# The picture $1, late, as Mir's own splash, which covers the screen for its first seconds, has faded, and
# without the key checker's window. Mir on its headless outputs composes, and so tells a window to draw its
# next frame, only when something on the screen changes: the program's window, changed over AT-SPI, draws
# anew at grim's first picture, and the second shows it.
program_commits() { grep -c 'wl_surface#[0-9]*\.commit()' "$WORK/program.log"; }
program_commits_above() { [ "$(program_commits)" -gt "$1" ]; }
mir_screenshot() {
  local commits
  stop_pid "$CHECKER_PID"
  commits=$(program_commits)
  screenshot "$1" && wait_for 10 program_commits_above "$commits" && screenshot "$1" ||
    reasons+=" no picture of the program's window as it is now;"
}
# The session bus and AT-SPI's bus of Mir's user; adds why not to the caller's reasons.
start_accessibility() {
  tr -d - </proc/sys/kernel/random/uuid >"$ROOT/etc/machine-id"
  install -d -m 755 "$ROOT${ATSPI_IN_ROOT%/*}"
  install -m 644 tests/lib/atspi_window.py "$ROOT$ATSPI_IN_ROOT"
  as_desk_in_background bus.log dbus-daemon --session --nofork --address="$MIR_BUS"
  wait_for 10 test -S "$ROOT$RUNTIME/bus" || { reasons+=" no session bus ($(tail -n 2 "$WORK/bus.log"));"; return; }
  as_desk_in_background accessibility.log env DBUS_SESSION_BUS_ADDRESS="$MIR_BUS" \
    /usr/libexec/at-spi-bus-launcher --launch-immediately
}
# The program on Mir, its window on AT-SPI; adds why not to the caller's reasons.
mir_program_ready() {
  start_program "${MIR_PROGRAM_ENV[@]}" ||
    { reasons+=" no program window ($(tail -n 3 "$WORK/program.log" | tr '\n' ' '));"; return; }
  wait_for "$STARTUP" accessibility_up || reasons+=" the program's window is not on AT-SPI;"
}

# Mir as it comes: the notice, the run started over AT-SPI, no key out at its ticks.
mir_default_case() {
  local reasons="" notices=""
  PROGRAM_PID="" CHECKER_PID="" NOTICES="" CLICK_MS=""
  mir_program_ready
  if [ -z "$reasons" ]; then
    wait_for "$STARTUP" program_has_window "$BOX_TITLE" || reasons+=" no notice window;"
    wait_for 10 notices_say_no_keys ||
      reasons+=" the notice is not \"$MIR_NOTICE\" (it says \"$NOTICES\");"
    atspi_fill_in_and_start || reasons+=" AT-SPI could not fill in the form and start it;"
    wait_for 10 run_going || reasons+=" the run did not start;"
    # The key checker maps after the start and takes the focus: where a press would go.
    start_checkkeys
    wait_for "$STARTUP" keyboard_entered checkkeys.log || reasons+=" the key checker did not get the keyboard;"
    wait_for $((STARTUP + PRESSES * INTERVAL)) has_failed_presses "$PRESSES" ||
      reasons+=" the program's trace shows $(failed_presses) failed presses, not $PRESSES;"
    [ "$(checkkeys_downs)" -eq 0 ] || reasons+=" the key checker saw $(checkkeys_downs) key presses;"
    [ "$(vk_keys 1)" -eq 0 ] || reasons+=" the program's virtual keyboard sent keys;"
    ! grep -q '"zwp_virtual_keyboard_manager_v1"' "$WORK/program.log" ||
      reasons+=" Mir offered its virtual keyboard;"
    notices=$(notice_windows)
    [ "$notices" -eq 1 ] || reasons+=" $notices notice windows, not one;"
    mir_screenshot mir-notice.png
  fi
  record mir-as-it-comes-notice-and-no-key "$reasons" \
    "notice: \"$NOTICES\"; $(failed_presses) ticks' presses failed in $(($(now_ms) - ${CLICK_MS:-$(now_ms)})) ms, none reached the key checker; $SHOTS/mir-notice.png"
  stop_pids "$PROGRAM_PID" "$CHECKER_PID"
}

# Mir with its virtual keyboard on: the run started over AT-SPI, SDL's key checker mapped after the start,
# the run stopped over AT-SPI.
mir_keys_case() {
  local reasons="" switched stopping first=1
  PROGRAM_PID="" CHECKER_PID="" FOUND=""
  mir_program_ready
  [ -n "$reasons" ] || no_notice || reasons+=" a notice showed at start;"
  if [ -z "$reasons" ]; then
    atspi_fill_in_and_start || reasons+=" AT-SPI could not fill in the form and start it;"
    wait_for 10 run_going || reasons+=" the run did not start;"
    start_checkkeys
    wait_for "$STARTUP" keyboard_entered checkkeys.log || reasons+=" the key checker did not get the keyboard;"
    switched=$(now_ms)
    # A tick due before the key checker had the focus pressed into the program's own window: the timeline
    # is judged from the next tick on, and that press counts on the wire.
    first=$(((switched - CLICK_MS) / (INTERVAL * 1000) + 1))
    wait_for $((STARTUP + PRESSES * INTERVAL)) has_checkkeys_downs "$PRESSES" ||
      reasons+=" the key checker saw $(checkkeys_downs) key presses;"
    stopping=$(now_ms)
    atspi act 停止执行 Press || reasons+=" AT-SPI could not stop the run;"
    STOP_MS=$(now_ms)
    reasons+=$(nothing_after_stop)
    checkkeys_timeline checkkeys.log | awk -v from="$switched" -v to="$stopping" '$1 > from && $1 < to' \
      >"$WORK/checkkeys.timeline"
    reasons+=$(route_reasons $(($(grep -c ' down ' "$WORK/checkkeys.timeline") + first - 1)))
    judge_timeline "$WORK/checkkeys.timeline" "$first"
    mir_screenshot mir-window.png
  fi
  record mir-sdl-checkkeys-one-press-per-tick "$reasons" "$FOUND, judged from tick $first; $SHOTS/mir-window.png"
  stop_pids "$PROGRAM_PID" "$CHECKER_PID"
}

mir_session() {
  local started=$SECONDS reasons=""
  start_accessibility
  [ -z "$reasons" ] || { record "Mir's session bus" "$reasons"; return; }
  step "Mir starts headless, as it comes" start_compositor "${MIR[@]}" --add-wayland-extensions="$MIR_SCREENCOPY" ||
    return
  mir_default_case
  stop_pid "$COMPOSITOR_PID"
  step "Mir starts headless with its virtual keyboard turned on" start_compositor "${MIR[@]}" \
    --add-wayland-extensions="zwp_virtual_keyboard_manager_v1:$MIR_SCREENCOPY" || return
  mir_keys_case
  frame_check mir-keeps-the-whole-client-area "$MIR_FRAME" "$MIR_FRAME_TOLD"
  stop_pid "$COMPOSITOR_PID"
  echo "Mir: $((SECONDS - started)) s"
}

# --- labwc of Debian testing, in a root of its own: the Debian 13 package installed with apt, its
# dependencies met by testing's libraries; SDL's key checker as on Debian 13.
# The package, installed by apt in ROOT (of RELEASE); apt's output in WORK/$1.
install_package() {
  local debs=("$DEBIAN13_BUILD"/timedkey_*.deb)
  cp "${debs[0]}" "$ROOT/tmp/" && mkdir -p "$ROOT/tmp/apt-archives/partial" || return 1
  # Its archives in the root, away from the release's shared cache, whose lock another root's apt may hold.
  in_root "$RELEASE" "$ROOT" apt-get install -y -q -o Dir::Cache::Archives=/tmp/apt-archives \
    "/tmp/${debs[0]##*/}" >"$WORK/$1" 2>&1 ||
    { tail -n 5 "$WORK/$1"; return 1; }
}
testing_labwc_session() {
  local started=$SECONDS
  remove_root "$ROOT"
  RELEASE=$DEBIAN_TESTING ROOT=$WORK/testing-root
  step "a fresh Debian testing root with labwc, Firefox ESR and SDL's key checker" \
    new_root "$RELEASE" "$ROOT" "${TESTING_LABWC_PACKAGES[@]}" || return
  add_desk_user
  step "Debian testing: apt installs the Debian 13 package" install_package testing-apt.log || return
  step "Debian testing: labwc starts headless" start_compositor labwc || return
  firefox_case labwc-debian-testing
  frame_check labwc-debian-testing-frames-the-window "$LABWC_FRAME" "$LABWC_FRAME_TOLD"
  checkkeys_case labwc-debian-testing
  stop_pid "$COMPOSITOR_PID"
  echo "Debian testing's labwc: $((SECONDS - started)) s"
}

labwc_session
cage_session
mir_session
echo "cases: $((SECONDS - cases_started)) s"
testing_labwc_session
finish
