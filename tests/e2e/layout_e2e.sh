#!/usr/bin/env bash
# The real Linux timedkey on an X display of its own, keyboard layouts set with setxkbmap: each run presses
# the keys of the layout in force when it starts, into a receiver window that logs the X keycodes it gets.
# shellcheck disable=SC2317 # the helpers run through wait_for, check and the EXIT trap
set -uo pipefail
# shellcheck source=SCRIPTDIR/../lib/harness.sh
source "$(dirname "$0")/../lib/harness.sh"
cd "$(dirname "$0")/../.." || exit 2

PROGRAM=$LINUX_PROGRAM
RECEIVER=$LINUX_RECEIVER
STARTUP=${STARTUP:-15}

for tool in setxkbmap xkbcomp; do
  if ! command -v "$tool" >/dev/null; then
    echo "layout_e2e: $tool is missing (x11-xkb-utils; run scripts/setup.sh)" >&2
    exit 2
  fi
done

# The server's keymap changes under these cases: a display of their own leaves every other test alone.
unset DISPLAY
start_linux_test layout
# The X server's own keymap decides, as on a desktop.
unset XKB_DEFAULT_LAYOUT XKB_DEFAULT_VARIANT TIMEDKEY_KEY_ROUTE

# The X keycode of XKB key $1 (a name such as AB01) in the server's keymap now.
keycode_of() { xkbcomp -xkb "$DISPLAY" - 2>/dev/null | awk -v key="<$1>" '$1 == key { sub(";", "", $3); print $3; exit }'; }

# The receiver has logged $1 key-up events after its first $2 lines.
releases_after() { [ "$(tail -n +"$(($2 + 1))" "$LOG" 2>/dev/null | grep -c ' release ')" -ge "$1" ]; }

# Checks the log's lines after the first $1: presses and releases in turn, at least $2 of each, every one
# of keycode $3 and keysym $4. Prints what it found.
check_run() {
  tail -n +"$(($1 + 1))" "$LOG" | awk -v presses="$2" -v keycode="$3" -v keysym="$4" '
    function fail(why) { print why; failed = 1; exit 1 }
    {
      want = NR % 2 ? "press" : "release"
      if ($2 != want) fail("line " NR ": " $2 " where a " want " belongs")
      if ($4 != keycode || $3 != keysym) fail("line " NR ": " $3 " at keycode " $4 ", expected " keysym " at " keycode)
    }
    END {
      if (failed) exit 1
      if (NR < 2 * presses) fail(NR " events, expected " 2 * presses)
      print NR / 2 " presses of " keysym " at keycode " keycode
    }'
}

# Sets layout $1 and checks the log's lines after the first $2: two presses of XKB key $3, which types keysym
# $4 while the layout's first group is active. Adds its findings to "found".
presses_with_layout() {
  local layout=$1 before=$2 key=$3 keysym=$4 keycode result
  keycode=$(keycode_of "$key")
  wait_for 15 releases_after 2 "$before"
  if result=$(check_run "$before" 2 "$keycode" "$keysym"); then
    found+=" $layout: $result;"
  else
    found+=" $layout: $result (log: $(tail -n +"$((before + 1))" "$LOG" | tr '\n' '|'));"
    return 1
  fi
}

# One run of the program window $1 under layout $2, pressing key $3 (keysym $4); with $5 to $7, the layout
# becomes $5 during the run, just after a press, and the next presses must be of key $6 (keysym $7).
run_with_layout() {
  local program_window=$1 outcome=0 before
  setxkbmap "$2" || {
    found+=" setxkbmap $2 failed;"
    return 1
  }
  before=$(wc -l <"$LOG")
  xdotool windowfocus --sync "$program_window"
  xdotool key space
  xdotool windowfocus --sync "$receiver_window"
  presses_with_layout "$2" "$before" "$3" "$4" || outcome=1
  if [ "$outcome" = 0 ] && [ $# -gt 4 ]; then
    # The next tick is most of a second away.
    setxkbmap "$5" && before=$(wc -l <"$LOG") && presses_with_layout "$5 (during the run)" "$before" "$6" "$7" ||
      outcome=1
  fi
  xdotool windowfocus --sync "$program_window"
  xdotool key space
  return "$outcome"
}

# Case: the Z row under a Russian first layout presses the US "Z" place; after a stop, the layout becomes
# German and the next start presses the German Z place, in the same program; a change to French during
# that run moves the next presses to the French Z place.
case_z_row_follows_the_layout() {
  local program_window receiver_window found=""
  LOG="$WORK/z-row.log"
  : >"$LOG"
  setxkbmap us
  "$PROGRAM" >"$WORK/program.out" 2>&1 &
  PIDS+=("$!")
  "$RECEIVER" "$LOG" "layout receiver $$" 2>"$WORK/receiver.err" &
  PIDS+=("$!")
  program_window=$(await_window "$STARTUP" --onlyvisible --name "^${TITLE}\$") || {
    record z-row-follows-the-layout " the program window did not appear;"
    return
  }
  receiver_window=$(await_window "$STARTUP" --onlyvisible --name "^layout receiver $$\$") || {
    record z-row-follows-the-layout " the receiver window did not appear;"
    return
  }
  # Typed while the layout is still US; the start button then has the focus.
  fill_in_run "$program_window" 1 type "vk_Z=90;"
  local reasons=""
  run_with_layout "$program_window" ru,us AB01 Cyrillic_ya || reasons=" a run pressed the wrong keys;"
  [ -n "$reasons" ] || run_with_layout "$program_window" de AD06 z fr AD02 z || reasons=" a run pressed the wrong keys;"
  stop_processes
  record z-row-follows-the-layout "$reasons" "$found"
}

case_z_row_follows_the_layout
finish
