#!/usr/bin/env bash
# Checks the Windows timedkey window under Wine from outside: caption, size, place, frame buttons and key box rows.
# shellcheck disable=SC2317 # the helpers run through wait_for and the EXIT trap
set -euo pipefail
# shellcheck source=SCRIPTDIR/../lib/wine.sh
source "$(dirname "$0")/../lib/wine.sh"
cd "$(dirname "$0")/../.."
start_windows_test

SCREENSHOT=build/screenshots/window-windows.png
for binary in "$PROGRAM" "$RECEIVER"; do
  [ -f "$binary" ] || { echo "windows_window_e2e: missing $binary: build preset ${WINDOWS_PRESET} first" >&2; exit 2; }
done

WORK=$(mktemp -d /tmp/timedkey-windows-window-e2e.XXXXXX)
LOG="$WORK/receiver.log"
# Key-up lines after line $1 of the log.
ups_after() { tail -n +"$(($1 + 1))" "$LOG" | grep -c '^[0-9.]* up ' || true; }
more_ups_after() { [ "$(ups_after "$1")" -ge "$2" ]; }
# The distinct virtual keys pressed after line $1 of the log, space separated.
pressed_after() { tail -n +"$(($1 + 1))" "$LOG" | awk '$2 == "down" { print $3 }' | sort -u | tr '\n' ' ' | sed 's/ $//'; }
# Starts the run (the start button has the keyboard), activates the receiver and waits for 2 presses of $1
# (what was picked, for the reasons); sets PRESSED (the virtual keys it got) and PRESSES.
run_into_receiver() {
  local mark
  xdotool key space
  activate_receiver || reasons+=" the receiver did not get the focus;"
  mark=$(wc -l <"$LOG")
  wait_for 20 more_ups_after "$mark" 2 || reasons+=" fewer than 2 presses of $1 within 20 s;"
  PRESSED=$(pressed_after "$mark")
  PRESSES=$(ups_after "$mark")
}

start_receiver || { fail "receiver" "the key receiver window did not appear"; finish; }

# Each case starts from a fresh program.
result() {
  record "$@"
  stop_program
}

# --- The window as the desktop sees it.
reasons=""
if start_program; then
  wait_for 10 take_screenshot "$PROGRAM_WINDOW" "$SCREENSHOT" || echo "note: no painted screenshot in $SCREENSHOT"
  check_caption_and_size "$PROGRAM_WINDOW"
  # Centred on the work area that Windows reports, which Wine may have found smaller than the X screen
  # (it falls back to 1024x768 where it cannot read the display's modes).
  "$WINE" "$RECEIVER" --workarea "$(winpath "$WORK/workarea")" >/dev/null 2>&1
  read -r left top right bottom <"$WORK/workarea" || reasons+=" Windows reported no work area;"
  dx=$((2 * x + w - ${left:-0} - ${right:-0}))
  dy=$((2 * y + h - ${top:-0} - ${bottom:-0}))
  # The X window is the client area only, while Wine centres the whole window: the client sits half a
  # title bar (18-24 px at 96 dpi) below the centre. Offsets are doubled; 6 allows 3 px either way.
  [ ${dx#-} -le 6 ] && [ $dy -ge $((18 - 6)) ] && [ $dy -le $((24 + 6)) ] ||
    reasons+=" client at ${x},${y}, not where a window centred on the work area ${left},${top}-${right},${bottom} has it;"
  check_frame "$PROGRAM_WINDOW"
  result "window" "$reasons" "caption '$name', client ${w}x${h} at ${x},${y} on the work area ${left},${top}-${right},${bottom} (X screen ${sw}x${sh}), _MOTIF_WM_HINTS '$hints' allows:$allowed"
else
  result "window" "$NOT_STARTED" ""
fi

# --- Rows of the key box picked from the keyboard. The 129th Down finds no row past the last one.
# name | key arguments that pick the row | virtual key the receiver must get
while IFS='|' read -r name keys vk; do
  reasons=""
  if ! start_program; then
    result "$name" "$NOT_STARTED" ""
    continue
  fi
  # shellcheck disable=SC2086 # the key arguments are split on purpose
  fill_in_windows_run 1 key $keys
  run_into_receiver "the row"
  [ "$PRESSED" = "$vk" ] || reasons+=" pressed virtual keys '$PRESSED', expected '$vk';"
  result "$name" "$reasons" "$PRESSES presses of virtual key '$PRESSED'"
done <<'EOF'
row 128 by Down x129|--repeat 129 --delay 5 Down|57
row 52 by Down x52|--repeat 52 --delay 5 Down|116
EOF

# --- Return pressed in the key box after an entry typed there: the entry runs, and the list keeps its 128
# rows as shipped, the last one 9 (virtual key 57). The entry is written unlike any row (its code in hexadecimal), so
# that a box which takes typed text in as a row on Return would add one.
type_then_return() {
  xdotool type --delay 20 -- "$1"
  xdotool key Return
}
# With a run going on: stops it (the start button keeps the keyboard), goes back to the key box, presses the
# keys of `xdotool key "$@"` there and starts again. Sets AGAIN to the virtual keys of the next presses;
# adds to reasons.
run_again_with() {
  activate_program || reasons+=" the program did not get the focus back;"
  wait_for 15 start_button_focused || reasons+=" the start button did not have the keyboard back;"
  xdotool key space shift+Tab
  wait_for 15 key_box_focused || reasons+=" shift+Tab did not reach the key box (focus: $FOCUSED);"
  xdotool key "$@"
  xdotool key Tab
  wait_for 15 start_button_focused || reasons+=" Tab did not reach the start button (focus: $FOCUSED);"
  run_into_receiver "'key $*'"
  AGAIN=$PRESSED
}
reasons=""
if start_program; then
  # shellcheck disable=SC2016 # the $ is the hex prefix the key box takes
  fill_in_windows_run_by 1 type_then_return 'vk_A=$41;'
  run_into_receiver "the typed entry"
  typed=$PRESSED
  [ "$typed" = 65 ] || reasons+=" the typed entry pressed virtual keys '$typed', expected '65';"
  check_key_box_rows run_again_with 57
  result "return in the key box" "$reasons" "typed entry pressed virtual key '$typed'; virtual keys: $rows"
else
  result "return in the key box" "$NOT_STARTED" ""
fi

finish
