#!/usr/bin/env bash
# End-to-end test of the Windows build under Wine: drives timedkey.exe with xdotool as a user would.
set -uo pipefail
# shellcheck source=SCRIPTDIR/../lib/wine.sh
source "$(dirname "$0")/../lib/wine.sh"
cd "$(dirname "$0")/../.." || exit 2
start_windows_test

for binary in "$PROGRAM" "$RECEIVER"; do
  [ -f "$binary" ] || { echo "missing $binary: build preset ${WINDOWS_PRESET} first" >&2; exit 1; }
done

WORK="$(mktemp -d /tmp/timedkey-windows-e2e.XXXXXX)"
LOG="$WORK/receiver.log"

# The receiver has logged a key event more than $2 ms after its $1-th focus.
# shellcheck disable=SC2317 # called through wait_for
logged_past() {
  awk -v want="$1" -v span="$2" '
    $1 == "#" { if ($3 == "focus" && ++focuses == want) t0 = $2; next }
    t0 != "" && $1 > t0 + span { found = 1; exit }
    END { exit !found }' "$LOG"
}

start_receiver || { fail "receiver" "the key receiver window did not appear"; finish; }
start_focus_checked=""
# Case table: name | key box entry | virtual key | scan code | extended bit. Code 300 is beyond a byte, so
# only its low byte can reach the receiver; MapVirtualKeyW knows no key 300 and gives scan code 0.
while IFS='|' read -r name entry vk scan ext; do
  reasons=""
  if ! start_program; then
    record "$name" " program window did not appear" ""
    continue
  fi
  # The interval box (an EDIT whose parent is the form) should take the keyboard at start.
  if wait_for 15 interval_box_focused; then at_start=""; else at_start=" interval box does not have the keyboard focus"; fi
  if [ -z "$start_focus_checked" ]; then
    start_focus_checked=1
    record "focus at start" "$at_start" "focus: $FOCUSED"
  fi
  fill_in_windows_run 1 type --delay 20 "$entry"
  xdotool key space

  activate_receiver || reasons+=" receiver did not get the focus;"
  first=$(count_lines ' focus$')
  # The rate is measured over the 4.5 s after the receiver got the focus (some 4 presses at one per second);
  # a loaded machine may hand the receiver its key events late, so the stop waits until all of that span is
  # in the log.
  wait_for 15 logged_past "$first" 4500 || reasons+=" no key event logged more than 4.5 s after the focus;"
  activate_program || reasons+=" program did not get the focus back;"
  wait_for 15 start_button_focused || reasons+=" the start button did not have the keyboard back;"
  focus_at_stop="$FOCUSED"
  xdotool key space
  activate_receiver || reasons+=" receiver did not get the focus after stopping;"
  settled=$(wc -l <"$LOG")
  sleep 2.5 # a program still running at one press per second would press twice in this span

  # Key lines between the receiver gaining focus after start and losing it again, checked as a whole.
  verdict=$(awk -v want="$first" -v vk="$vk" -v scan="$scan" -v ext="$ext" -v settled="$settled" '
    $1 == "#" && $3 == "focus" { if (++focuses == want) { running = 1; t0 = $2 }; next }
    $1 == "#" && $3 == "blur" { running = 0; next }
    NR > settled { after++; next }
    !running { next }
    $3 != vk || $4 != scan || $5 != ext { bad = bad sprintf(" %s %s/%s/%s", $2, $3, $4, $5) }
    { if ($2 != (up ? "up" : "down")) order = 1; up = !up }
    $2 == "down" {
      if ($1 - t0 <= 4500) presses++
      if (last) { gap = $1 - last; if (!lo || gap < lo) lo = gap; if (gap > hi) hi = gap }
      last = $1
    }
    END { if (up) order = 1; printf "%d %d %d %.0f-%.0f|%s\n", presses, order, after, lo, hi, bad }' "$LOG")
  read -r presses order after gaps <<<"${verdict%%|*}"
  unexpected="${verdict#*|}"
  [ "$presses" -ge 3 ] && [ "$presses" -le 5 ] || reasons+=" $presses presses in 4.5 s, expected 3-5;"
  [ "$order" = 0 ] || reasons+=" presses are not each a down followed by its up;"
  [ -z "$unexpected" ] || reasons+=" unexpected key events (kind vk/scan/ext):$unexpected;"
  awk -v g="$gaps" 'BEGIN { split(g, a, "-"); exit !(a[1] >= 500 && a[2] <= 2000) }' ||
    reasons+=" gaps between presses ${gaps} ms, expected 500-2000;"
  [ "$after" = 0 ] || reasons+=" $after key events after Space on the program (focus was: $focus_at_stop);"
  record "$name" "$reasons" "$presses presses of vk $vk, gaps ${gaps} ms, $after events after stop"
  stop_program
done <<'EOF'
F5 entry 'vk_F5 = $74'|vk_F5        = $74;|116|63|1
code 300 entry 'x=300'|x=300;|44|0|1
EOF

finish
