#!/usr/bin/env bash
# Checks the Windows timedkey window under Wine from outside: caption, size, place, frame buttons and key box rows.
set -euo pipefail
cd "$(dirname "$0")/../.."

if [ -z "${WINE:-}" ] || [ -z "${WINEPREFIX:-}" ] || [ -z "${WINDOWS_PRESET:-}" ]; then
  source scripts/display.sh
  if [ -z "${DISPLAY:-}" ]; then
    start_display
    OWN_DISPLAY=1
  fi
  [ -n "${WINEPREFIX:-}" ] || OWN_PREFIX=1
  setup_wine
fi

PROGRAM="build/${WINDOWS_PRESET}/timedkey.exe"
RECEIVER="build/${WINDOWS_PRESET}/tests/e2e/key_receiver.exe"
TITLE="橙枫纸鸢定时按键工具"
SCREENSHOT=build/screenshots/window-windows.png
for binary in "$PROGRAM" "$RECEIVER"; do
  [ -f "$binary" ] || { echo "windows_window_e2e: missing $binary: build preset ${WINDOWS_PRESET} first" >&2; exit 2; }
done

WORK=$(mktemp -d /tmp/timedkey-windows-window-e2e.XXXXXX)
LOG="$WORK/receiver.log"
winpath() { printf 'Z:%s' "${1//\//\\}"; }
PIDS=()
cleanup() {
  local pid
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$WORK"
  # A prefix made for this run alone would otherwise leave its wineserver and a few hundred MB behind.
  if [ -n "${OWN_PREFIX:-}" ]; then
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
  fi
  if [ -n "${OWN_DISPLAY:-}" ]; then stop_display; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Polls instead of sleeping a fixed time: Wine start-up and focus changes take seconds on a loaded machine.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}
find_window() { xdotool search --all --pid "$1" --name "^$2\$" 2>/dev/null | head -n 1; }
has_window() { [ -n "$(find_window "$@")" ]; }
count_lines() { grep -c -- "$1" "$LOG" || true; }
more_lines() { [ "$(count_lines "$1")" -gt "$2" ]; }
receiver_unfocused() { [ "$(count_lines ' blur$')" -ge "$(count_lines ' focus$')" ]; }
# Key-up lines after line $1 of the log.
ups_after() { tail -n +"$(($1 + 1))" "$LOG" | grep -c '^[0-9.]* up ' || true; }
more_ups_after() { [ "$(ups_after "$1")" -ge "$2" ]; }

# Wine (take-focus mode) ignores a plain X focus change, so the receiver is activated by a click on its
# empty client area.
activate_receiver() {
  local before
  before=$(count_lines ' focus$')
  xdotool mousemove --window "$RECEIVER_WINDOW" 150 80 click 1
  wait_for 15 more_lines ' focus$' "$before"
}

"$WINE" "$RECEIVER" "$(winpath "$LOG")" >/dev/null 2>&1 &
RECEIVER_PID=$!
PIDS+=("$RECEIVER_PID")
wait_for 60 has_window "$RECEIVER_PID" "key receiver" || { echo "FAIL: the key receiver window did not appear"; exit 1; }
RECEIVER_WINDOW=$(find_window "$RECEIVER_PID" "key receiver")

# Starts a fresh program, which Wine activates itself; sets PROGRAM_PID and PROGRAM_WINDOW.
start_program() {
  "$WINE" "$PROGRAM" >/dev/null 2>&1 &
  PROGRAM_PID=$!
  PIDS+=("$PROGRAM_PID")
  wait_for 60 has_window "$PROGRAM_PID" "$TITLE" || return 1
  PROGRAM_WINDOW=$(find_window "$PROGRAM_PID" "$TITLE")
  wait_for 15 receiver_unfocused
}
gone() { ! kill -0 "$1" 2>/dev/null; }
# A program that ignores the polite request must neither hang the test nor outlive it.
stop_program() {
  kill "$PROGRAM_PID" 2>/dev/null || true
  wait_for 5 gone "$PROGRAM_PID" || kill -KILL "$PROGRAM_PID" 2>/dev/null || true
  wait "$PROGRAM_PID" 2>/dev/null || true
}

passed=0
failed=0
result() { # name, failure reasons (empty: passed), details
  if [ -z "$2" ]; then
    passed=$((passed + 1))
    echo "PASS $1: $3"
  else
    failed=$((failed + 1))
    echo "FAIL $1:$2 ($3)"
  fi
  stop_program
}

# Motif hints: "flags functions decorations"; a set 'all' bit (1) turns the listed bits into exclusions.
# Prints the names of the frame functions and decorations the hints allow.
motif_allowed() {
  awk -v flags="$1" -v functions="$2" -v decorations="$3" '
    function has(value, bit) { return int(value / bit) % 2 }
    function allowed(present, value, bit) { return !present || (has(value, 1) != has(value, bit)) }
    BEGIN {
      split("2 resize 4 move 8 minimize 16 maximize 32 close", f, " ")
      for (i = 1; i < 10; i += 2) if (allowed(has(flags, 1), functions, f[i])) out = out " function:" f[i + 1]
      split("2 border 4 resizeh 8 title 16 menu 32 minimize 64 maximize", d, " ")
      for (i = 1; i < 12; i += 2) if (allowed(has(flags, 2), decorations, d[i])) out = out " decoration:" d[i + 1]
      print out
    }'
}

# A window is mapped before it is painted; a blank capture has a single colour.
take_screenshot() {
  import -window "$PROGRAM_WINDOW" "$SCREENSHOT" 2>/dev/null &&
    [ "$(identify -format %k "$SCREENSHOT" 2>/dev/null || echo 0)" -gt 1 ]
}

# --- The window as the desktop sees it.
reasons=""
if start_program; then
  mkdir -p "$(dirname "$SCREENSHOT")"
  wait_for 10 take_screenshot || echo "note: no painted screenshot in $SCREENSHOT"
  name=$(xdotool getwindowname "$PROGRAM_WINDOW")
  [ "$name" = "$TITLE" ] || reasons+=" caption is '$name';"
  read -r x y w h < <(xwininfo -id "$PROGRAM_WINDOW" |
    awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
         /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }')
  read -r sw sh < <(xwininfo -root | awk '/Width:/ { w = $NF } /Height:/ { h = $NF } END { print w, h }')
  [ "$w" = 275 ] && [ "$h" = 214 ] || reasons+=" client area is ${w}x${h}, expected 275x214;"
  dx=$((2 * x + w - sw))
  dy=$((2 * y + h - sh))
  # The X window is the client area only, while Wine centres the whole window: the client sits half a
  # title bar (18-24 px at 96 dpi) below the centre. Offsets are doubled; 6 allows 3 px either way.
  [ ${dx#-} -le 6 ] && [ $dy -ge $((18 - 6)) ] && [ $dy -le $((24 + 6)) ] ||
    reasons+=" client at ${x},${y}, not where a window centred on the ${sw}x${sh} screen has it;"
  hints=$(xprop -id "$PROGRAM_WINDOW" _MOTIF_WM_HINTS | sed -n 's/.*= //p' | tr -d ,)
  read -r flags functions decorations _ <<<"${hints:-0 0 0}"
  allowed=$(motif_allowed "$((flags))" "$((functions))" "$((decorations))")
  for want in function:close function:resize decoration:title decoration:menu; do
    [[ " $allowed " == *" $want "* ]] || reasons+=" frame lacks $want;"
  done
  for unwanted in function:minimize function:maximize decoration:minimize decoration:maximize; do
    [[ " $allowed " != *" $unwanted "* ]] || reasons+=" frame offers $unwanted;"
  done
  result "window" "$reasons" "caption '$name', client ${w}x${h} at ${x},${y}, _MOTIF_WM_HINTS '$hints' allows:$allowed"
else
  result "window" " the program window did not appear" ""
fi

# --- Rows of the key box picked from the keyboard. The 129th Down finds no row past the last one.
# name | key arguments that pick the row | virtual key the receiver must get
while IFS='|' read -r name keys vk; do
  reasons=""
  if ! start_program; then
    result "$name" " the program window did not appear" ""
    continue
  fi
  # A click on the interval box makes sure the keyboard starts there, whatever Wine activated.
  xdotool mousemove --window "$PROGRAM_WINDOW" 140 32 click 1
  xdotool key Home shift+End
  xdotool type --delay 20 1
  xdotool key Tab
  # shellcheck disable=SC2086 # the key arguments are split on purpose
  xdotool key $keys
  xdotool key Tab space
  activate_receiver || reasons+=" the receiver did not get the focus;"
  mark=$(wc -l <"$LOG")
  wait_for 20 more_ups_after "$mark" 2 || reasons+=" fewer than 2 presses within 20 s;"
  got=$(tail -n +"$((mark + 1))" "$LOG" | awk '$2 == "down" { print $3 }' | sort -u | tr '\n' ' ' | sed 's/ $//')
  [ "$got" = "$vk" ] || reasons+=" pressed virtual keys '$got', expected '$vk';"
  result "$name" "$reasons" "$(ups_after "$mark") presses of virtual key '$got'"
done <<'EOF'
row 128 by Down x129|--repeat 129 --delay 5 Down|57
row 52 by Down x52|--repeat 52 --delay 5 Down|116
EOF

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
