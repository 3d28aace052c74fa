#!/usr/bin/env bash
# Checks the Linux timedkey window from outside: caption, size, place, frame buttons, icon, key box rows,
# the error box's button in the user's language and the website link.
# shellcheck disable=SC2317 # the helpers run through wait_for and the EXIT trap
set -euo pipefail
# shellcheck source=SCRIPTDIR/../lib/harness.sh
source "$(dirname "$0")/../lib/harness.sh"
# A session bus of the test's own, for the accessibility bus that reads the error box's buttons.
in_own_session_bus "$0" "$@"
cd "$(dirname "$0")/../.."
start_linux_test window-e2e

PROGRAM=$LINUX_PROGRAM
RECEIVER=$LINUX_RECEIVER
SCREENSHOT=build/screenshots/window-linux.png
# The address is a build setting, so the expected one comes from the build that is tested.
ADDRESS=$(sed -n 's/^TIMEDKEY_WEBSITE_ADDRESS:[A-Z]*=//p' build/linux/CMakeCache.txt)

releases() { count_lines ' release '; }
more_releases() { [ "$(releases)" -ge "$1" ]; }
has_lines() { [ -s "$1" ]; }

# Starts a fresh program (extra environment assignments in "$@") and a receiver logging to $LOG;
# sets PROGRAM_WINDOW and RECEIVER_WINDOW.
start_both() {
  LOG="$WORK/$1.log"
  shift
  : >"$LOG"
  env "$@" "$PROGRAM" >/dev/null 2>&1 &
  PROGRAM_PID=$!
  PIDS+=("$PROGRAM_PID")
  "$RECEIVER" "$LOG" "window receiver $$" &
  PIDS+=("$!")
  PROGRAM_WINDOW=$(await_window 20 --onlyvisible --pid "$PROGRAM_PID" --name "^${TITLE}\$") &&
    RECEIVER_WINDOW=$(await_window 20 --onlyvisible --name "^window receiver $$\$")
}

# Sets a 1 s interval, picks the key with the command given, starts (at CLICK) and focuses the receiver.
start_run() {
  fill_in_run_by "$PROGRAM_WINDOW" 1 "$@"
  CLICK=$(now_ms)
  xdotool key space
  xdotool windowfocus --sync "$RECEIVER_WINDOW"
}

# The distinct keysyms pressed in the log after its first $1 lines (all of it without $1), space separated.
pressed_keysyms() { tail -n +"$((${1:-0} + 1))" "$LOG" | awk '$2 == "press" { print $3 }' | sort -u | tr '\n' ' ' | sed 's/ $//'; }

# Each case starts from fresh processes.
result() {
  record "$@"
  stop_processes
}

# --- The window as the desktop sees it.
reasons=""
if start_both window; then
  wait_for 10 take_screenshot "$PROGRAM_WINDOW" "$SCREENSHOT" || echo "note: no painted screenshot in $SCREENSHOT"
  check_caption_and_size "$PROGRAM_WINDOW"
  # Doubled offsets of the centre; 6 allows 3 px of rounding either way.
  [ ${dx#-} -le 6 ] && [ ${dy#-} -le 6 ] || reasons+=" at ${x},${y}, not centred on the ${sw}x${sh} screen;"
  check_frame "$PROGRAM_WINDOW"
  # No window manager runs here, so what the property holds is the program's own, not one a manager filled in.
  check_icon "$PROGRAM_WINDOW"
  result "window" "$reasons" "caption '$name', ${w}x${h} at ${x},${y}, _MOTIF_WM_HINTS '$hints' allows:$allowed, $icon"
else
  result "window" " the program or receiver window did not appear" ""
fi

# --- Rows of the key box picked from the keyboard. The 129th Down finds no row past the last one.
# name | key arguments that pick the row | keysym the receiver must get
while IFS='|' read -r name keys keysym; do
  reasons=""
  if ! start_both "$name"; then
    result "$name" " the program or receiver window did not appear" ""
    continue
  fi
  # shellcheck disable=SC2086 # the key arguments are split on purpose
  start_run xdotool key $keys
  wait_for 20 more_releases 2 || reasons+=" fewer than 2 presses within 20 s;"
  got=$(pressed_keysyms)
  [ "$got" = "$keysym" ] || reasons+=" pressed keysyms '$got', expected '$keysym';"
  timeline_reasons "$CLICK" "" 1 "$keysym" "$(receiver_timeline "$LOG")"
  result "$name" "$reasons" "$(releases) presses of '$got'"
done <<'EOF'
row 128 by Down x129|--repeat 129 --delay 5 Down|9
row 52 by Down x52|--repeat 52 --delay 5 Down|F5
row 52 by Up x76 from the last|--repeat 128 --delay 5 Down key --repeat 76 --delay 5 Up|F5
EOF

# --- Return pressed in the key box after an entry typed there: the entry runs, and the list keeps its 128
# rows as shipped, the last one 9. The entry is written unlike any row (its code in hexadecimal), so
# that a box which takes typed text in as a row on Return would add one.
type_then_return() {
  xdotool type -- "$1"
  xdotool key Return
}
# With a run going on: stops it (the start button keeps the keyboard), goes back to the key box, presses the
# keys of `xdotool key "$@"` there and starts again. Sets AGAIN to the keysyms of the next presses; adds to
# reasons.
run_again_with() {
  local mark
  xdotool windowfocus --sync "$PROGRAM_WINDOW"
  xdotool key space
  mark=$(wc -l <"$LOG")
  xdotool key shift+Tab
  xdotool key "$@"
  xdotool key Tab space
  xdotool windowfocus --sync "$RECEIVER_WINDOW"
  wait_for 20 more_releases $(($(releases) + 2)) || reasons+=" fewer than 2 presses after 'key $*' within 20 s;"
  AGAIN=$(pressed_keysyms "$mark")
}
reasons=""
if start_both return; then
  # shellcheck disable=SC2016 # the $ is the hex prefix the key box takes
  start_run type_then_return 'vk_A=$41;'
  wait_for 20 more_releases 2 || reasons+=" fewer than 2 presses of the typed entry within 20 s;"
  typed=$(pressed_keysyms)
  [ "$typed" = a ] || reasons+=" the typed entry pressed '$typed', expected 'a';"
  timeline_reasons "$CLICK" "" 1 a "$(receiver_timeline "$LOG")"
  check_key_box_rows run_again_with 9
  result "return in the key box" "$reasons" "typed entry pressed '$typed', $rows"
else
  result "return in the key box" " the program or receiver window did not appear" ""
fi

# --- The error box's button in the user's language, as Qt's own translations give it: a run with an empty
# key box fails at its first tick (interval 1), and the box is read over AT-SPI. The window is found by its
# class: where the C library lacks the locale (these machines have only C.UTF-8), the caption in WM_NAME
# comes out garbled and xdotool does not find it by name.
has_buttons() { BUTTONS=$("${ATSPI[@]}" buttons 2>/dev/null) && [ -n "$BUTTONS" ]; }
if start_accessibility_bus; then
  # locale settings | the button's text
  while IFS='|' read -r locale button; do
    reasons="" BUTTONS=""
    # shellcheck disable=SC2086 # the locale settings are split on purpose
    env -u LC_ALL -u LC_MESSAGES -u LANGUAGE $locale QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$PROGRAM" >/dev/null 2>&1 &
    PIDS+=("$!")
    if PROGRAM_WINDOW=$(await_window 20 --onlyvisible --pid "$!" --classname '^timedkey$'); then
      fill_in_run_by "$PROGRAM_WINDOW" 1 true
      xdotool key space
      wait_for 20 has_buttons || reasons+=" no message box showed over AT-SPI within 20 s;"
      [ "$BUTTONS" = "$button" ] || reasons+=" its buttons read '$BUTTONS', expected '$button';"
    else
      reasons+=" the program's window did not appear;"
    fi
    result "error box's button under $locale" "$reasons" "the button reads '$BUTTONS'"
  done <<'EOF'
LANG=zh_CN.UTF-8|确定
LANG=C.UTF-8|OK
LANG=en_GB.UTF-8 LANGUAGE=zh_CN:en|确定
EOF
else
  result "error box's button" " $REASON" ""
fi

# --- The website link, clicked while a run goes on.
reasons=""
OPENER_DIR="$WORK/opener"
OPENED="$WORK/opened.txt"
mkdir -p "$OPENER_DIR"
cat >"$OPENER_DIR/xdg-open" <<EOF
#!/bin/sh
for argument in "\$@"; do printf '%s\n' "\$argument" >>"$OPENED"; done
EOF
chmod +x "$OPENER_DIR/xdg-open"
if start_both link "PATH=$OPENER_DIR:$PATH"; then
  start_run xdotool type 'vk_A=65;'
  wait_for 20 more_releases 1 || reasons+=" no press within 20 s of the start;"
  # The label's centre, in client coordinates from the form's design.
  xdotool mousemove --window "$PROGRAM_WINDOW" 132 192 click 1
  xdotool windowfocus --sync "$RECEIVER_WINDOW"
  wait_for 20 has_lines "$OPENED" || reasons+=" the opener was not run within 20 s;"
  before=$(releases)
  # Two more presses after the opener ran also leave time for a second, unwanted opener call to show.
  wait_for 20 more_releases $((before + 2)) || reasons+=" presses stopped after the click (${before} in all);"
  got=$(pressed_keysyms)
  [ "$got" = a ] || reasons+=" pressed keysyms '$got', expected 'a';"
  opened=$(cat "$OPENED" 2>/dev/null || true)
  [ "$opened" = "$ADDRESS" ] || reasons+=" the opener got '${opened//$'\n'/|}', expected only '$ADDRESS';"
  result "link" "$reasons" "opener arguments '${opened//$'\n'/|}', $(releases) presses of '$got'"
else
  result "link" " the program or receiver window did not appear" ""
fi

finish
