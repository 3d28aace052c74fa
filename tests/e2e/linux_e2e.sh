#!/usr/bin/env bash
# Drives the real Linux timedkey under X with xdotool and checks the key presses that reach a receiver window.
# With KEY_DEVICE set (the name of the program's virtual keyboard; for the uinput route, in the virtual
# machine) it also reads that input device and checks that every press the receiver got came from it.
# shellcheck disable=SC2317 # the helpers run through wait_for and the EXIT trap
set -uo pipefail
# shellcheck source=SCRIPTDIR/../lib/harness.sh
source "$(dirname "$0")/../lib/harness.sh"
cd "$(dirname "$0")/../.." || exit 2
export LC_NUMERIC=C

PROGRAM=$LINUX_PROGRAM
RECEIVER=$LINUX_RECEIVER
EVDEV_READER=build/linux/tests/e2e/evdev_reader
KEY_DEVICE=${KEY_DEVICE:-}
# Seconds for a window to appear.
STARTUP=${STARTUP:-15}

start_linux_test e2e

releases() { count_lines ' release '; }
# The log holds $1 key-up events, or the program has exited and no more will come.
releases_or_exited() { [ "$(releases)" -ge "$1" ] || gone "$PROGRAM_PID"; }
# Waits up to $2 seconds until the log holds $1 key-up events. Looks twice as often as other waits, since
# the stop click follows the last release and should come well before the next tick.
wait_for_releases() { WAIT_STEP=0.05 wait_for "$2" releases_or_exited "$1" && [ "$(releases)" -ge "$1" ]; }

# The timeline of the case's log (tests/lib/timeline.sh) from the start click at $1 to the stop at $2 (empty:
# still running), and the route: every key event from the XInput 2 device $3. Prints what it found, or why
# not on a second line, and fails.
case_verdict() {
  local verdict sources status=0
  verdict=$(timeline_verdict "$1" "$2" "$interval" "$keysym" "$(receiver_timeline "$LOG")") || status=1
  sources=$(receiver_sources "$LOG" "$1" | paste -sd '|')
  if [ "$sources" != "$3" ]; then
    [ "$status" = 1 ] || verdict+=$'\n'
    verdict+=" the keys came from \"$sources\", not from \"$3\";"
    status=1
  fi
  echo "$verdict"
  return "$status"
}

# Runs one case: program set to interval $2 and key entry $3, expecting $4 presses of keysym $5 from the
# XInput 2 device $6; its environment gets the assignments "${@:7}" (a forced key route). Records its verdict.
run_case() {
  local name=$1 interval=$2 entry=$3 presses=$4 keysym=$5 source=$6
  local program_window receiver_window start stop result
  shift 6
  LOG="$WORK/$name.log"
  : >"$LOG"
  if [ -n "$KEY_DEVICE" ]; then
    "$EVDEV_READER" "$KEY_DEVICE" "$WORK/$name.evdev" &
    PIDS+=("$!")
  fi
  env "$@" "$PROGRAM" >"$WORK/$name.out" 2>&1 &
  PROGRAM_PID=$!
  PIDS+=("$PROGRAM_PID")
  "$RECEIVER" "$LOG" "key receiver $$ $name" &
  PIDS+=("$!")
  if ! program_window=$(await_window "$STARTUP" --onlyvisible --pid "$PROGRAM_PID" --name "^${TITLE}\$"); then
    report "$name" "the program window did not appear"
    return
  fi
  if ! receiver_window=$(await_window "$STARTUP" --onlyvisible --name "^key receiver $$ $name\$"); then
    report "$name" "the receiver window did not appear"
    return
  fi

  fill_in_run "$program_window" "$interval" type "$entry"
  start=$(now_ms)
  xdotool key space
  xdotool windowfocus --sync "$receiver_window"

  # Stopping just after a press leaves the program most of an interval to handle the click before the
  # next tick, so any later press is a fault rather than a race.
  if ! wait_for_releases "$presses" "$(awk -v n="$interval" -v k="$presses" 'BEGIN { print 1.5 * n * k + 5 }')"; then
    report "$name" "$(case_verdict "$start" "" "$source" | tail -n +2) (log: $(head -n 12 "$LOG" | tr '\n' '|'))"
    return
  fi
  xdotool windowfocus --sync "$program_window"
  xdotool key space
  # Once the click is sent; a press the program makes before it handles the click is no fault.
  stop=$(now_ms)
  xdotool windowfocus --sync "$receiver_window"
  sleep "$(awk -v n="$interval" 'BEGIN { print n + 1.5 }')"

  if ! result=$(case_verdict "$start" "$stop" "$source"); then
    report "$name" "$(tail -n +2 <<<"$result") (log: $(head -n 12 "$LOG" | tr '\n' '|'))"
    return
  fi
  if [ "$source" = "$KEY_DEVICE" ] && ! result+=$(check_device_log "$WORK/$name.evdev"); then
    report "$name" "$result (device: $(tr '\n' '|' <"$WORK/$name.evdev"))"
    return
  fi
  # A route that is there needs no notice: the program's message boxes carry the application's name.
  if has_window --onlyvisible --name "^$BOX_TITLE\$"; then
    report "$name" "presses as expected, but a notice is open"
    return
  fi
  pass "$name" "every ${interval} s from \"$source\", no notice; $result"
  stop_processes
}

# Fails a case with what the screen and the program's output add, since the key log alone rarely says why.
report() {
  local box=""
  has_window --onlyvisible --name "^$BOX_TITLE\$" && box=" [a \"timedkey\" message box is open]"
  gone "$PROGRAM_PID" && box="$box [the program exited: $(tr '\n' ' ' <"$WORK/$1.out")]"
  fail "$1" "$2$box"
  stop_processes
}

# name | interval (s) | key entry typed into the key box | presses to watch | keysym the receiver must see |
# the keysym when the keys come from the virtual keyboard, where it differs: that device presses a key
# place, and the standard keymap gives the place of F13 the keysym XF86Tools.
# shellcheck disable=SC2016 # the $ in the entries is the hex prefix the key box takes
CASES=(
  'F5|1|vk_F5        = $74;|3|F5'
  'F13-not-in-keymap|1|vk_F13       = $7C;|3|F13|XF86Tools'
  'A-every-2s|2|vk_A=65;|2|a'
)

XTEST_DEVICE="Virtual core XTEST keyboard"
for case in "${CASES[@]}"; do
  IFS='|' read -r name interval entry presses keysym device_keysym <<<"$case"
  [ -z "$KEY_DEVICE" ] || keysym=${device_keysym:-$keysym}
  run_case "$name" "$interval" "$entry" "$presses" "$keysym" "${KEY_DEVICE:-$XTEST_DEVICE}"
done
# The X route forced: in the guest, where the run's own choice is the uinput device, it must come from XTest.
# With it, the trace a bug report carries: on standard error, the route chosen and each press with its key
# code and route.
run_case F5-route-xtest-forced 1 "$F5_ENTRY" 2 F5 "$XTEST_DEVICE" TIMEDKEY_KEY_ROUTE=xtest TIMEDKEY_TRACE=1
trace=$WORK/F5-route-xtest-forced.out
check xtest-trace grep -q -e '^timedkey: route chosen: xtest$' "$trace"
check xtest-trace-press grep -Eq -e '^timedkey: key 0x74 up: key code [0-9]+ via xtest: sent$' "$trace"
# Without the variable the program writes no trace (the toolkit may write its own warnings).
not_traced() { ! grep -q '^timedkey: ' "$1"; }
check untraced-run-is-silent not_traced "$WORK/F5.out"

# Here, where X's own choice is XTest, the forcing shows only as a route other than XTest: uinput forced
# where the key device cannot be opened gives its notice, and no key goes out, over two ticks.
forced_unavailable_case() {
  local name=F5-route-uinput-forced-without-device program_window receiver_window box click reasons=""
  LOG="$WORK/$name.log"
  : >"$LOG"
  TIMEDKEY_KEY_ROUTE=uinput "$PROGRAM" >"$WORK/$name.out" 2>&1 &
  PROGRAM_PID=$!
  PIDS+=("$PROGRAM_PID")
  "$RECEIVER" "$LOG" "key receiver $$ $name" &
  PIDS+=("$!")
  if ! program_window=$(await_window "$STARTUP" --onlyvisible --pid "$PROGRAM_PID" --name "^${TITLE}\$") ||
    ! receiver_window=$(await_window "$STARTUP" --onlyvisible --name "^key receiver $$ $name\$"); then
    report "$name" "a window did not appear"
    return
  fi
  if box=$(await_window 10 --onlyvisible --pid "$PROGRAM_PID" --name "^$BOX_TITLE\$"); then
    xdotool windowfocus --sync "$box" key Return
  else
    reasons+=" no notice;"
  fi
  fill_in_run "$program_window" 1 type "$F5_ENTRY"
  click=$(now_ms)
  xdotool key space
  xdotool windowfocus --sync "$receiver_window"
  ! wait_for 2.5 at_least_lines ' press' 1 ||
    reasons+=" keys went out from \"$(receiver_sources "$LOG" "$click" | paste -sd '|')\": the forcing was not taken;"
  if [ -n "$reasons" ]; then report "$name" "${reasons# }"; return; fi
  pass "$name" "the notice, and no key in two ticks"
  stop_processes
}
[ -n "$KEY_DEVICE" ] || [ -w /dev/uinput ] || forced_unavailable_case

# SIGKILL inside a press: gdb stops the program as the X route is about to send the key-up of its third
# press, and the program is killed there. The X server keeps the key of an XTest client that dies between
# its key-down and key-up held, repeating, until it is pressed again; so the route holds a key-down back and
# sends it with its key-up, in one write. At the stop nothing of the third press may have reached the
# receiver; after the kill every press has its release, no key repeats (the server repeats a held key), and
# a key typed next arrives as one press and release. The guest's run covers the key device, through its own
# device log.
sigkill_case() {
  local name=$1 program_window receiver_window pid before after reasons="" at_stop
  LOG="$WORK/$name.log"
  : >"$LOG"
  start_stopped_in_press XTestFakeKeyEvent 2 "$WORK/$name.gdb" "$PROGRAM"
  PIDS+=("$GDB_PID")
  "$RECEIVER" "$LOG" "key receiver $$ $name" &
  PIDS+=("$!")
  if ! program_window=$(await_window "$STARTUP" --onlyvisible --name "^${TITLE}\$") ||
    ! receiver_window=$(await_window "$STARTUP" --onlyvisible --name "^key receiver $$ $name\$"); then
    fail "$name" "a window did not appear (gdb: $(tail -n 5 "$WORK/$name.gdb" | tr '\n' '|'))"
    stop_processes
    return
  fi
  fill_in_run "$program_window" 1 type "$F5_ENTRY"
  xdotool key space
  xdotool windowfocus --sync "$receiver_window"
  if ! wait_for 30 stopped_in_press; then
    fail "$name" "the program never stopped at a key-up (log: $(tr '\n' '|' <"$LOG"); gdb: $(tail -n 5 "$WORK/$name.gdb" | tr '\n' '|'))"
    stop_processes
    return
  fi
  pid=$(stopped_program)
  # A key-down sent on its own would reach the receiver at once: it is looked for a second.
  ! wait_for 1 at_least_lines ' press ' 3 || reasons+=" the third press's key-down left before its key-up;"
  at_stop=$(awk '{ print $2, $3 }' "$LOG" | tr '\n' '|')
  [ "$at_stop" = "press F5|release F5|press F5|release F5|" ] || reasons+=" at the stop the receiver had: $at_stop;"
  # Its death by SIGKILL is the point.
  kill -KILL "$pid"
  let_gdb_end || reasons+=" gdb did not end;"
  wait_for 10 gone "$pid" || reasons+=" the program outlived SIGKILL;"
  before=$(wc -l <"$LOG")
  # A held key would repeat within half a second (the X server's delay): a repeat is looked for that long.
  ! WAIT_STEP=0.1 wait_for 2 lines_after "$LOG" "$before" ' press' 1 || reasons+=" a key repeated after the kill;"
  xdotool key a
  wait_for 10 at_least_lines ' release a ' 1
  after=$(tail -n +$((before + 1)) "$LOG" | awk '{ print $2, $3 }' | tr '\n' '|')
  [ "$(count_lines ' press ')" = "$(count_lines ' release ')" ] || reasons+=" a press has no release;"
  [ "$after" = "press a|release a|" ] || reasons+=" after the kill the receiver got: $after;"
  record "$name" "$reasons" "at the stop: ${at_stop}then: $(tail -n +$((before + 1)) "$LOG" | tr '\n' '|')"
  stop_processes
}
[ -n "$KEY_DEVICE" ] || sigkill_case xtest-sigkill-inside-a-press
finish
