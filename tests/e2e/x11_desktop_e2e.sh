#!/usr/bin/env bash
# The real timedkey on X11 desktops' own window managers, openbox (Raspberry Pi OS's and LXQt's) and xfwm4
# (Xfce's), each on an Xvfb of its own: the window framed by the manager, with the program's icon as the
# manager reads it; a run started in the window, then Alt+Tab, as a user does, to Chromium, which reloads a
# local page on each F5 on the timeline, and Alt+Tab back to stop it; and a notice (the program forced to a
# route that cannot open) in front of the browser and active, not held back by focus-stealing prevention.
# shellcheck disable=SC2317 # the helpers run through wait_for and the EXIT trap
set -uo pipefail
# shellcheck source=SCRIPTDIR/../lib/harness.sh
source "$(dirname "$0")/../lib/harness.sh"
# xfwm4 reads its key bindings (Alt+Tab) through xfconf, which the session bus starts.
in_own_session_bus "$0" "$@"
cd "$(dirname "$0")/../.." || exit 2

# Seconds for a window to appear: a browser's first start on a loaded machine is slow.
STARTUP=60
# Two presses: a wrong interval, a second press per tick or a press after the stop shows in two.
INTERVAL=2
PRESSES=2
PAGE_TITLE="reload counter"

start_linux_test x11-desktop "$LINUX_PROGRAM" "$LINUX_RECEIVER"
for tool in openbox xfwm4 chromium; do
  command -v "$tool" >/dev/null || { echo "x11-desktop: $tool is missing (scripts/setup.sh installs it)" >&2; exit 2; }
done
unset TIMEDKEY_KEY_ROUTE XKB_DEFAULT_LAYOUT

# --- The display as the window manager keeps it. Window ids are decimal, as xdotool prints them.
# Root property $1 (a list of windows) as decimal ids, one a line; nothing where it is unset.
root_windows() {
  xprop -root -notype -f "$1" 32x ' $0+\n' "$1" | awk 'NF > 1 { for (i = 2; i <= NF; i++) print $i }' |
    tr -d , | while read -r id; do printf '%d\n' "$id"; done
}
# The window manager's active window; 0 or nothing where none is.
active_window() { root_windows _NET_ACTIVE_WINDOW | head -n 1; }
is_active() { [ "$(active_window)" = "$1" ]; }
# The topmost of the windows the manager manages.
top_window() { root_windows _NET_CLIENT_LIST_STACKING | tail -n 1; }
# A window's _NET_FRAME_EXTENTS as "left right top bottom"; empty while the manager has set none.
frame_extents() { xprop -id "$1" -notype -f _NET_FRAME_EXTENTS 32c ' $0+\n' _NET_FRAME_EXTENTS 2>/dev/null | awk 'NF == 5 { print $2, $3, $4, $5 }' | tr -d ,; }
# The window that holds window $1 just below the root: the manager's frame once it has reparented $1.
frame_of() {
  local window=$1 parent root
  root=$(xwininfo -root | awk '/Window id:/ { print $4 }')
  while parent=$(xwininfo -tree -id "$window" | awk '/Parent window id:/ { print $4 }') && [ -n "$parent" ] &&
    [ "$((parent))" != "$((root))" ]; do
    window=$parent
  done
  printf '%d\n' "$window"
}
# The actions the manager offers on window $1's frame, as "CLOSE MOVE ..." (_NET_WM_ALLOWED_ACTIONS).
allowed_actions() { xprop -id "$1" -notype -f _NET_WM_ALLOWED_ACTIONS 32a ' $0+\n' _NET_WM_ALLOWED_ACTIONS | cut -d' ' -f2- | tr -d , | sed 's/_NET_WM_ACTION_//g'; }
# The manager manages window $1: it is in a frame of the manager's, which says how wide the frame is.
managed() { [ -n "$(frame_extents "$1")" ] && [ "$(frame_of "$1")" != "$(printf '%d' "$1")" ]; }

# Starts window manager $1 on DISPLAY, then waits until it manages a probe window (the tests' receiver): a
# manager announces itself before it manages windows, and a window mapped in that moment may never be
# managed, so a probe that is not managed soon is replaced by another. Sets WM_PID.
start_window_manager() {
  local probe window attempt
  case $1 in
    openbox) openbox --sm-disable >"$WORK/$1.log" 2>&1 & ;;
    # Xvfb has no GPU: compositing would cost CPU and change nothing the cases look at.
    xfwm4) xfwm4 --compositor=off --sm-client-disable >"$WORK/$1.log" 2>&1 & ;;
  esac
  WM_PID=$!
  PIDS+=("$WM_PID")
  for attempt in 1 2 3; do
    "$LINUX_RECEIVER" "$WORK/probe.log" "probe $attempt $$" &
    probe=$!
    window=$(await_window 10 --onlyvisible --name "^probe $attempt $$\$") && wait_for 3 managed "$window" &&
      { stop_pids "$probe"; return 0; }
    stop_pids "$probe"
  done
  return 1
}

# --- The page the browser reloads, its loads stamped (tests/desktops/load_counter.py).
page_loads() { awk '$2 == "load" && $3 ~ /^\/(\?|$)/' "$WORK/loads" 2>/dev/null | wc -l; }
has_loads() { [ "$(page_loads)" -ge "$1" ]; }
# The first load is the page opened; each press adds one.
reloads_at_least() { has_loads $(($1 + 1)); }
loads_timeline() { awk '$2 == "load" && $3 ~ /^\/(\?|$)/ { print $1, "press F5", $3 }' "$WORK/loads"; }

# Serves the page afresh and opens it in Chromium on DISPLAY; sets BROWSER (its window), or REASONS.
start_browser() {
  rm -f "$WORK/port" "$WORK/loads" && rm -rf "$WORK/chromium"
  python3 tests/desktops/load_counter.py "$WORK/port" "$WORK/loads" 2>"$WORK/page.log" &
  PIDS+=("$!")
  if ! wait_for 10 test -s "$WORK/port"; then
    REASONS+=" the page's server did not start;"
    return 1
  fi
  chromium --no-sandbox --user-data-dir="$WORK/chromium" --no-first-run --no-default-browser-check \
    --disable-gpu --password-store=basic --disable-background-networking --disable-component-update \
    --ozone-platform=x11 --new-window "http://127.0.0.1:$(cat "$WORK/port")/" >"$WORK/chromium.log" 2>&1 &
  PIDS+=("$!")
  if wait_for "$STARTUP" has_loads 1 && BROWSER=$(await_window "$STARTUP" --onlyvisible --name "^$PAGE_TITLE") &&
    wait_for 10 managed "$BROWSER"; then
    return 0
  fi
  REASONS+=" Chromium did not show the page in a frame ($(tail -n 3 "$WORK/chromium.log" | tr '\n' ' '));"
  return 1
}

# Alt+Tab, as a user presses it, until window $1 is the active one: the manager cycles through its windows
# in its own order (the last focused first).
alt_tab_to() {
  for _ in 1 2 3; do
    xdotool key alt+Tab
    wait_for 3 is_active "$1" && return 0
  done
  REASONS+=" Alt+Tab did not make window $1 active (the active one is $(active_window));"
  return 1
}

# A press after the stop would come within an interval and the tolerance: waits that long for one more
# reload than the run's; the timeline judges whatever came.
after_stop() { wait_for $((INTERVAL + 1)) reloads_at_least $((PRESSES + 1)) || true; }

# The program's window framed by manager $1, with the program's icon; a run started in it, Alt+Tab to the
# browser, which reloads on each tick; Alt+Tab back and stopped.
window_and_run_case() {
  local wm=$1 program window frame extents top actions want unwanted
  REASONS="" CLICK="" STOP=""
  "$LINUX_PROGRAM" >"$WORK/program-$wm.out" 2>&1 &
  program=$!
  PIDS+=("$program")
  if ! window=$(await_window "$STARTUP" --onlyvisible --pid "$program" --name "^${TITLE}\$") ||
    ! wait_for 10 managed "$window"; then
    record "$wm-window-framed" " the program's window did not appear in a frame of $wm's;"
    stop_pids "$program"
    return
  fi
  # The frame: a title bar above the client area, borders as the manager draws them.
  extents=$(frame_extents "$window")
  frame=$(frame_of "$window")
  read -r _ _ top _ <<<"$extents"
  [ "${top:-0}" -gt 0 ] || REASONS+=" the frame has no title bar (_NET_FRAME_EXTENTS '$extents');"
  # It closes, moves and resizes; no minimize or maximize, which the window's Motif hints leave out. openbox
  # offers those two on every window all the same: by its own rule, Motif hints take away no button.
  actions=" $(allowed_actions "$window") "
  for want in CLOSE MOVE RESIZE; do
    [[ $actions == *" $want "* ]] || REASONS+=" the frame does not offer $want;"
  done
  if [ "$wm" != openbox ]; then
    for unwanted in MINIMIZE MAXIMIZE_HORZ MAXIMIZE_VERT; do
      [[ $actions != *" $unwanted "* ]] || REASONS+=" the frame offers $unwanted;"
    done
  fi
  reasons=""
  check_caption_and_size "$window"
  check_icon "$window"
  REASONS+=$reasons
  wait_for 10 take_screenshot "$frame" "build/screenshots/$wm-window.png" ||
    echo "note: no painted screenshot in build/screenshots/$wm-window.png"
  record "$wm-window-framed" "$REASONS" "frame $frame, _NET_FRAME_EXTENTS '$extents', actions${actions% }, caption '$name', $icon"

  REASONS=""
  fill_in_run "$window" "$INTERVAL" type "$F5_ENTRY"
  CLICK=$(now_ms)
  xdotool key space
  if alt_tab_to "$BROWSER"; then
    wait_for $(((PRESSES + 2) * INTERVAL)) reloads_at_least "$PRESSES" || REASONS+=" $PRESSES reloads did not come;"
    alt_tab_to "$window" && xdotool key space
    STOP=$(now_ms)
    alt_tab_to "$BROWSER" && after_stop
  fi
  ! has_window --onlyvisible --name "^$BOX_TITLE\$" || REASONS+=" a notice showed;"
  stop_pids "$program"
  record "$wm-alt-tab-to-chromium-reloads" "$REASONS" "$(($(page_loads) - 1)) reloads"
  [ -z "$STOP" ] || timeline_check "$wm-reloads-on-the-timeline" "$CLICK" "$STOP" "$INTERVAL" F5 <(loads_timeline)
}

# The program started while the browser has the focus, forced to a route that cannot open here: its one
# notice is the active window and the topmost (a screenshot of the screen where it is not).
notice_case() {
  local wm=$1 program notice active=""
  REASONS=""
  TIMEDKEY_KEY_ROUTE=virtual-keyboard "$LINUX_PROGRAM" >"$WORK/notice-$wm.out" 2>&1 &
  program=$!
  PIDS+=("$program")
  if notice=$(await_window "$STARTUP" --onlyvisible --pid "$program" --name "^$BOX_TITLE\$"); then
    wait_for 10 is_active "$notice" || REASONS+=" the notice is not the active window;"
    active=$(active_window)
    [ "$(top_window)" = "$notice" ] || REASONS+=" the notice is not on top ($(top_window) is);"
    [ -z "$REASONS" ] || import -window root "build/screenshots/$wm-notice-hidden.png" 2>/dev/null || true
  else
    REASONS+=" no notice appeared;"
  fi
  stop_pids "$program"
  record "$wm-notice-in-front" "$REASONS" "notice $notice, active $active, browser $BROWSER"
}

for wm in openbox xfwm4; do
  REASONS=""
  if ! start_xvfb 10 1280x800x24; then
    record "$wm-desktop" " Xvfb did not start;"
    continue
  fi
  PIDS+=("$NEW_DISPLAY_PID")
  export DISPLAY=$NEW_DISPLAY
  echo "$wm $(dpkg-query -W -f '${Version}' "$wm" 2>/dev/null), chromium $(dpkg-query -W -f '${Version}' chromium 2>/dev/null)"
  if ! start_window_manager "$wm"; then
    record "$wm-desktop" " $wm did not manage a window ($(tail -n 3 "$WORK/$wm.log" | tr '\n' ' '));"
  elif start_browser; then
    window_and_run_case "$wm"
    # After the run, the browser has had the user's keys (Alt+Tab, the presses): focus-stealing prevention
    # would hold back a window that maps now, unless it is the one the user just started.
    notice_case "$wm"
  else
    record "$wm-desktop" "$REASONS"
  fi
  stop_processes
done
finish
