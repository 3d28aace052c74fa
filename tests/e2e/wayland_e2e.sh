#!/usr/bin/env bash
# Starts the real Linux timedkey on a headless Wayland compositor (weston) with no X display and checks, from
# the compositor's own scene graph, that its window appears natively on Wayland with exactly one notice
# where keys cannot reach every program, and with a frame of its own: weston offers no xdg-decoration, so the
# program draws its title bar (with the close button) around its client area. What each notice says is read
# over AT-SPI, as a screen reader reads it: a forced route's notice names the route the user forced.
# shellcheck disable=SC2317 # the helpers run through wait_for and the EXIT trap
set -uo pipefail
# shellcheck source=SCRIPTDIR/../lib/harness.sh
source "$(dirname "$0")/../lib/harness.sh"
in_own_session_bus "$0" "$@"
cd "$(dirname "$0")/../.." || exit 2

PROGRAM=$LINUX_PROGRAM
# How long the count of windows must hold once the window is there: a second notice would come at once,
# from the same start-up, or from a tick (the first is 10 s away, but no run is started).
SETTLE=3
# Seconds for weston and the program's windows to appear: a first start of Qt on a loaded machine is slow.
STARTUP=60

if [ ! -x "$PROGRAM" ]; then
  echo "wayland_e2e: $PROGRAM is missing; build the linux preset first" >&2
  exit 2
fi

start_test wayland
chmod 700 "$WORK"
export XDG_RUNTIME_DIR=$WORK WAYLAND_DISPLAY=timedkey-e2e
# The program must find Wayland by itself, and no X display may stand in for it.
unset DISPLAY QT_QPA_PLATFORM XDG_SESSION_TYPE TIMEDKEY_KEY_ROUTE

if ! start_accessibility_bus; then
  fail "accessibility bus" "$REASON"
  finish
fi

# --debug offers the scene graph: every view with its role, client PID and title, as the compositor sees it.
weston --backend=headless-backend.so --socket="$WAYLAND_DISPLAY" --debug --log="$WORK/weston.log" 2>/dev/null &
PIDS+=("$!")
if ! wait_for "$STARTUP" test -S "$WORK/$WAYLAND_DISPLAY"; then
  echo "FAIL: weston did not start ($(tail -n 3 "$WORK/weston.log" | tr '\n' ' '))"
  exit 1
fi

scene_graph() { weston-debug scene-graph 2>/dev/null; }
# Top-level windows of process $1 titled $2.
toplevels() { scene_graph | grep -c "role xdg_toplevel, PID $1, .*top-level window '$2' of" || true; }
# A title bar is at least this many pixels tall: the surface of a framed window exceeds its client area (the
# opaque part, which the program paints) by that much at the top.
TITLE_BAR_MIN=20
# The main window of process $1 as "surface-width surface-height client-width client-height", from its view's
# position and opaque region in the scene graph (a surface with no frame is opaque throughout).
window_sizes() {
  scene_graph | awk -v pid="$1" -v title="'$TITLE'" '
    index($0, "role xdg_toplevel, PID " pid ",") && index($0, "top-level window " title) { on = 1; next }
    on && /position:/ { gsub(/[(),>-]/, " "); w = $4 - $2; h = $5 - $3; next }
    on && /opaque:/ { gsub(/[\[\](),>:-]/, " "); print w, h, $4 - $2, $5 - $3; exit }
    on && /fully opaque/ { print w, h, w, h; exit }'
}
windows_shown() { [ "$(toplevels "$1" "$TITLE")" -ge 1 ] && [ "$(toplevels "$1" "$BOX_TITLE")" -ge "$2" ]; }

# The key device decides whether a notice belongs: none where the program can create its virtual keyboard.
uinput_usable() { [ -w /dev/uinput ] && : 2>/dev/null >/dev/uinput; }

# The notices' texts, as AT-SPI shows them, their lines and blanks each one space: they match the pattern $1
# and hold no $2.
notices_say() {
  NOTICES=$("${ATSPI[@]}" notices 2>/dev/null | tr -s "\n " "  ") || return 1
  # shellcheck disable=SC2053 # $1 is a pattern
  [[ "$NOTICES" == $1 ]] && { [ -z "$2" ] || [[ "$NOTICES" != *"$2"* ]]; }
}

# Runs one case $1: the program with the environment "${@:5}", expecting its window and $2 notices, which
# match the pattern $3 and do not say $4.
run_case() {
  local name=$1 notices=$2 says=$3 lacks=$4 pid main boxes
  shift 4
  env QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$@" "$PROGRAM" >"$WORK/$name.out" 2>&1 &
  pid=$!
  PIDS+=("$pid")
  wait_for "$STARTUP" windows_shown "$pid" "$notices"
  sleep "$SETTLE"
  main=$(toplevels "$pid" "$TITLE")
  boxes=$(toplevels "$pid" "$BOX_TITLE")
  local reasons="" sizes surface_w surface_h client_w client_h
  sizes=$(window_sizes "$pid")
  read -r surface_w surface_h client_w client_h <<<"${sizes:-0 0 0 0}"
  gone "$pid" && reasons+=" the program exited ($(tr '\n' ' ' <"$WORK/$name.out"));"
  [ "$main" = 1 ] || reasons+=" $main main windows on Wayland;"
  [ "$boxes" = "$notices" ] || reasons+=" $boxes notices, expected $notices;"
  NOTICES=""
  [ "$notices" = 0 ] || wait_for 10 notices_say "$says" "$lacks" ||
    reasons+=" the notice is not \"$says\"${lacks:+ without \"$lacks\"} (it says \"$NOTICES\");"
  [ "$client_w" -gt 0 ] && [ "$surface_h" -ge $((client_h + TITLE_BAR_MIN)) ] && [ "$surface_w" -gt "$client_w" ] ||
    reasons+=" the window has no frame of its own (surface ${surface_w}x${surface_h}, client area ${client_w}x${client_h});"
  record "$name" "$reasons" "main windows: $main, notices: $boxes${NOTICES:+ (\"$NOTICES\")}, key device usable: $usable, surface ${surface_w}x${surface_h} around a client area of ${client_w}x${client_h}"
  stop_pids "$pid"
}

usable=no
expected=1
# Where the key device opens, the program left to itself has a route: a forced route's notice says so.
unforced_step=""
if uinput_usable; then
  usable=yes
  expected=0
  unforced_step="可以这样做： • 不设置 TIMEDKEY_KEY_ROUTE，重新启动本程序，让它自己选择送出按键的办法。 "
fi

# The key device's step fits its rule: to install it, or, where it is installed, to log in again.
KEY_DEVICE_STEP="sudo apt install timedkey-keydevice"
for folder in /etc/udev/rules.d /run/udev/rules.d /usr/local/lib/udev/rules.d /usr/lib/udev/rules.d \
  /lib/udev/rules.d; do
  [ -e "$folder/70-timedkey-uinput.rules" ] && KEY_DEVICE_STEP="注销并重新登录"
done

# Each case records its own verdict: name, expected notices, the pattern they match and what they must not
# say, the program's environment. Unforced, the notice says first that no key goes out, then the key
# device's step, then that weston offers no way for keys; weston is no GNOME: no step of GNOME's.
run_case wayland-session "$expected" "按键将不会送出。 可以这样做： • *$KEY_DEVICE_STEP* 详情：桌面不提供虚拟键盘（zwp_virtual_keyboard_v1）；*" GNOME \
  XDG_CURRENT_DESKTOP=weston
# A forced route that cannot be opened (no X display here) gives the notice and no crash; the notice names
# the forced route, which the unforced program does not, and the trace says which route was chosen. It gives
# the step that leaves the choice to the program only where that finds a route (the key device).
run_case forced-xtest-without-x 1 "按键将不会送出。 ${unforced_step}详情：TIMEDKEY_KEY_ROUTE=xtest 只允许 X11 的 XTest，但没有 X 显示（DISPLAY 没有设置）。 " "" TIMEDKEY_KEY_ROUTE=xtest TIMEDKEY_TRACE=1
check forced-xtest-trace grep -q '^timedkey: route chosen: none, with a notice to the user$' "$WORK/forced-xtest-without-x.out"
finish
