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

# The log holds $2 key-ups after epoch ms $1.
# shellcheck disable=SC2317 # called through wait_for
ups_after() { [ "$(awk -v t="$1" '$1 > t && $2 == "up"' "$LOG" | wc -l)" -ge "$2" ]; }
# The stamp of the receiver's last loss of the focus.
last_blur() { awk '$1 == "#" && $3 == "blur" { t = $2 } END { print t }' "$LOG"; }

start_receiver || { fail "receiver" "the key receiver window did not appear"; finish; }
start_focus_checked=""
# The receiver takes the focus within the first interval, so that it sees every press from the first tick on,
# and a press at the start click would be the first it sees, at the wrong moment.
INTERVAL=2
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
  fill_in_windows_run "$INTERVAL" type --delay 20 "$entry"
  click=$(now_ms)
  xdotool key space
  activate_receiver || reasons+=" receiver did not get the focus;"
  focused=$(awk '$1 == "#" && $3 == "focus" { t = $2 } END { print t }' "$LOG")
  [ "${focused%.*}" -lt $((click + INTERVAL * 1000 - 500)) ] || reasons+=" the receiver took the focus only $((${focused%.*} - click)) ms after the start;"
  wait_for 15 ups_after "$click" 2 || reasons+=" fewer than 2 presses reached the receiver;"
  activate_program || reasons+=" program did not get the focus back;"
  wait_for 15 start_button_focused || reasons+=" the start button did not have the keyboard back;"
  focus_at_stop="$FOCUSED"
  xdotool key space
  stop=$(now_ms)
  activate_receiver || reasons+=" receiver did not get the focus after stopping;"
  settled=$(wc -l <"$LOG")
  sleep "$INTERVAL.5" # a program still running would press once more in this span

  # What the receiver saw until it lost the focus for the stop is the run's timeline up to that moment (the
  # presses between went to the program); afterwards nothing may come.
  blur=$(last_blur)
  verdict=$(timeline_verdict "$click" "$blur" "$INTERVAL" "$vk" "$LOG") || reasons+=$(tail -n 1 <<<"$verdict")
  unexpected=$(awk -v t="$click" -v vk="$vk" -v scan="$scan" -v ext="$ext" \
    '$1 > t && $1 != "#" && ($4 != scan || $5 != ext) { printf " %s %s/%s/%s", $2, $3, $4, $5 }' "$LOG")
  [ -z "$unexpected" ] || reasons+=" unexpected key events (kind vk/scan/ext):$unexpected;"
  after=$(tail -n +"$((settled + 1))" "$LOG" | grep -vc '^#')
  [ "$after" = 0 ] || reasons+=" $after key events after Space on the program (focus was: $focus_at_stop);"
  record "$name" "$reasons" "vk $vk/$scan/$ext: $(head -n 1 <<<"$verdict") until the receiver gave the focus back at $((${blur%.*} - click)) ms; $after events after the stop"
  stop_program
done <<'EOF'
F5 entry 'vk_F5 = $74'|vk_F5        = $74;|116|63|1
code 300 entry 'x=300'|x=300;|44|0|1
EOF

finish
