#!/usr/bin/env bash
# Drives the real Linux timedkey into faults and bad input: X server loss, receiver loss, bad entries, edge intervals.
# shellcheck disable=SC2317 # the helpers run through wait_for and the EXIT trap
set -euo pipefail
# shellcheck source=SCRIPTDIR/../lib/harness.sh
source "$(dirname "$0")/../lib/harness.sh"
cd "$(dirname "$0")/../.."
export LC_NUMERIC=C

PROGRAM=$LINUX_PROGRAM
RECEIVER=$LINUX_RECEIVER
start_linux_test faults
# Looks every 50 ms: the X server case times how long the program takes to end.
WAIT_STEP=0.05

alive() { ! gone "$1"; }
presses() { local LOG=$1; count_lines ' press '; }
more_presses() { [ "$(presses "$1")" -gt "$2" ]; }
# The main window's title differs from the boxes', so only boxes match.
boxes() { xdotool search --all --onlyvisible --name "^$BOX_TITLE\$" 2>/dev/null || true; }
box_count() { boxes | grep -c . || true; }
has_box() { [ "$(box_count)" -ge 1 ]; }
has_box_other_than() { boxes | grep -vx "$1" | grep -q .; }
box_gone() { ! boxes | grep -qx "$1"; }

# Starts a receiver that logs to $1 under title $2; sets RECEIVER_PID and RECEIVER_WINDOW. The receiver sets
# no _NET_WM_PID, so its unique title alone finds it; the program is matched by both.
start_receiver() {
  "$RECEIVER" "$1" "$2" &
  RECEIVER_PID=$!
  PIDS+=("$RECEIVER_PID")
  RECEIVER_WINDOW=$(await_window 15 --onlyvisible --name "^$2\$")
}

# Starts the program and a run at interval $1 with key entry $2, typed as a user would; the interval edit
# has the focus at start and Tab leads to the key box, then the button. Sets PROGRAM_PID, PROGRAM_WINDOW.
start_run() {
  TIMEDKEY_TRACE=1 "$PROGRAM" >>"$WORK/program.out" 2>&1 &
  PROGRAM_PID=$!
  PIDS+=("$PROGRAM_PID")
  PROGRAM_WINDOW=$(await_window 15 --onlyvisible --pid "$PROGRAM_PID" --name "^$TITLE\$") || return 1
  # Long entries are typed without the per-key delay, which would take minutes.
  fill_in_run "$PROGRAM_WINDOW" "$1" type --delay 0 -- "$2"
  xdotool key space
}

stop_program() { stop_pids "$PROGRAM_PID"; }

# --- The X server goes away in the middle of a run: the program must end rather than linger or spin.
x_server_goes_away() {
  local name="X server goes away during a run" xvfb log="$WORK/x.log" before
  local start ticks0 elapsed cpu status=0
  if ! start_xvfb 15 800x600x24; then fail "$name" "the private Xvfb did not start"; return; fi
  xvfb=$NEW_DISPLAY_PID
  PIDS+=("$xvfb")
  local shared_display=$DISPLAY started=""
  DISPLAY=$NEW_DISPLAY
  : >"$log"
  start_receiver "$log" "key receiver $$ x" && start_run 1 "$F5_ENTRY" &&
    xdotool windowfocus --sync "$RECEIVER_WINDOW" && started=1
  DISPLAY=$shared_display
  if [ -z "$started" ]; then fail "$name" "could not start the run on the private display"; return; fi
  before=$(presses "$log")
  if ! wait_for 15 more_presses "$log" "$before"; then fail "$name" "no press before the server was killed"; return; fi
  ticks0=$(cpu_ticks "$PROGRAM_PID")
  start=$EPOCHREALTIME
  kill "$xvfb"
  wait_for 5 gone "$PROGRAM_PID" || true
  elapsed=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }')
  cpu=$(awk -v t="$(($(cpu_ticks "$PROGRAM_PID") - ticks0))" -v hz="$(getconf CLK_TCK)" -v s="$elapsed" \
    'BEGIN { printf "%.0f", 100 * t / hz / s }')
  if alive "$PROGRAM_PID"; then
    fail "$name" "still running ${elapsed} s after the server was killed, at ${cpu}% CPU"
    stop_program
    return
  fi
  wait "$PROGRAM_PID" 2>/dev/null || status=$?
  # An exit status is fine; death by a signal (a crash on the way out) is not.
  if [ "$status" -gt 128 ]; then
    fail "$name" "the program ended ${elapsed} s after the server was killed, by signal $(kill -l "$status")"
  else
    pass "$name" "the program exited with status $status ${elapsed} s after the server was killed"
  fi
}

# --- The focused receiver closes between two presses: the next press must reach the window focused next.
receiver_closes() {
  local name="receiver closes between two presses" first="$WORK/first.log" second="$WORK/second.log" reasons=""
  : >"$first"
  : >"$second"
  if ! start_receiver "$first" "key receiver $$ first"; then fail "$name" "the receiver did not appear"; return; fi
  local first_pid=$RECEIVER_PID
  if ! start_run 1 "$F5_ENTRY"; then fail "$name" "the program window did not appear"; return; fi
  xdotool windowfocus --sync "$RECEIVER_WINDOW"
  if ! wait_for 15 more_presses "$first" 0; then
    fail "$name" "no press reached the first receiver"
    stop_program
    return
  fi
  stop_pids "$first_pid"
  if start_receiver "$second" "key receiver $$ second"; then
    xdotool windowfocus --sync "$RECEIVER_WINDOW"
    wait_for 15 more_presses "$second" 0 || reasons+=" no press reached the second receiver;"
  else
    reasons+=" the second receiver did not appear;"
  fi
  alive "$PROGRAM_PID" || reasons+=" the program exited;"
  has_box && reasons+=" an error box is open;"
  if [ -z "$reasons" ]; then pass "$name" "the run went on into the second receiver"; else fail "$name" "${reasons# }"; fi
  stop_program
  stop_pids "$RECEIVER_PID"
}

# --- A run that must fail at its first tick with one error box, press nothing and keep running.
expect_error_box() {
  local name=$1 interval=$2 entry=$3 before box reasons="" traced
  before=$(presses "$LOG")
  traced=$(wc -l 2>/dev/null <"$WORK/program.out" || echo 0)
  if ! start_run "$interval" "$entry"; then fail "$name" "the program window did not appear"; return; fi
  xdotool windowfocus --sync "$RECEIVER_WINDOW"
  # Long: the program takes seconds of CPU to take in the 10 000 typed keys of the longest entry, and on a
  # loaded machine those seconds stretch to a minute.
  if ! wait_for 120 has_box; then
    fail "$name" "no error box appeared$(alive "$PROGRAM_PID" || echo ' (the program exited)')"
    stop_program
    return
  fi
  box=$(boxes | head -n 1)
  # Ticks keep failing while the box is open; none of them may open a second box.
  sleep 2.5
  [ "$(box_count)" -eq 1 ] || reasons+=" $(box_count) error boxes open at once;"
  xdotool windowfocus --sync "$box" 2>/dev/null && xdotool key Escape
  if wait_for 10 box_gone "$box"; then
    # A fresh box at a later tick shows that the run went on after the first one closed.
    wait_for 15 has_box_other_than "$box" || reasons+=" no further error box after closing the first;"
  else
    reasons+=" Escape did not close the error box;"
  fi
  alive "$PROGRAM_PID" || reasons+=" the program exited;"
  [ "$(presses "$LOG")" -eq "$before" ] || reasons+=" $(($(presses "$LOG") - before)) key presses reached the receiver;"
  # The trace a bug report carries has each box's reason.
  lines_after "$WORK/program.out" "$traced" '^timedkey: error report: .' 2 || reasons+=" the trace has no two error reports;"
  if [ -z "$reasons" ]; then pass "$name" "one error box, no press, the run went on"; else fail "$name" "${reasons# }"; fi
  stop_program
}

# --- A run whose interval is so long (or so negative) that it must neither press nor fail in a few seconds,
# and whose interval box still holds the number as typed. The box is read as a user would copy it: back in
# through Shift+Tab from the button, the two arrow keys $4 (a step towards zero and one back, so that the
# box's own value rule reads the number and writes it out again), then select all and copy. A box that cut
# the number short, or took it as another, reads another number.
clipboard_is() { [ "$(xclip -o -selection clipboard 2>/dev/null)" = "$1" ]; }
expect_quiet() {
  local name=$1 interval=$2 entry=$3 steps=$4 before reasons=""
  before=$(presses "$LOG")
  if ! start_run "$interval" "$entry"; then fail "$name" "the program window did not appear"; return; fi
  xdotool windowfocus --sync "$RECEIVER_WINDOW"
  sleep 3.5
  has_box && reasons+=" an error box appeared;"
  alive "$PROGRAM_PID" || reasons+=" the program exited;"
  [ "$(presses "$LOG")" -eq "$before" ] || reasons+=" $(($(presses "$LOG") - before)) key presses reached the receiver;"
  xdotool windowfocus --sync "$PROGRAM_WINDOW"
  # shellcheck disable=SC2086 # the two arrow keys
  xdotool key shift+Tab shift+Tab $steps ctrl+a ctrl+c
  wait_for 5 clipboard_is "$interval" ||
    reasons+=" the interval box reads '$(xclip -o -selection clipboard 2>/dev/null)' after $steps;"
  if [ -z "$reasons" ]; then
    pass "$name" "no press and no error box in 3.5 s; the box reads $interval after $steps"
  else
    fail "$name" "${reasons# }"
  fi
  stop_program
}

x_server_goes_away
receiver_closes

LOG="$WORK/receiver.log"
: >"$LOG"
if ! start_receiver "$LOG" "key receiver $$ main"; then
  fail "receiver" "the receiver window did not appear"
else
  # Nines, not zeros: leading zeros would make a valid number of any length.
  long_entry="x=$(printf '%9997s' '' | tr ' ' 9);"
  while IFS='|' read -r name interval entry; do
    expect_error_box "entry $name" "$interval" "$entry"
  done <<EOF
without '='|1|vk_F5 \$74;
without ';'|1|vk_F5=\$74
blanks only 'x =   ;'|1|x =   ;
eleven digits 'x=12345678901;'|1|x=12345678901;
'x=0x;'|1|x=0x;
'x=\$-1;'|1|x=\$-1;
fullwidth digits 'x=１２;'|1|x=１２;
of 10000 characters|1|${long_entry}
interval 0|0|vk_F5=\$74;
interval 'abc'|abc|vk_F5=\$74;
interval 2147483648, one past the largest|2147483648|vk_F5=\$74;
interval -2147483649, one past the smallest|-2147483649|vk_F5=\$74;
EOF
  expect_quiet "interval 2147483647" 2147483647 "$F5_ENTRY" "Down Up"
  expect_quiet "interval -2147483648" -2147483648 "$F5_ENTRY" "Up Down"
fi

finish
