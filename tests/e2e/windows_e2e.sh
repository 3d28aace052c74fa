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
# The timeline's tolerance is Wine's on this machine's Xvfb; the emulated guest's run of this group names its
# own.
TIMELINE_KIND=${TIMELINE_KIND:-wine}

# The log holds $2 key-ups after epoch ms $1.
# shellcheck disable=SC2317 # called through wait_for
ups_after() { [ "$(awk -v t="$1" '$1 > t && $2 == "up"' "$LOG" | wc -l)" -ge "$2" ]; }
# The stamp of the receiver's last loss of the focus.
last_blur() { awk '$1 == "#" && $3 == "blur" { t = $2 } END { print t }' "$LOG"; }

start_receiver || { fail "receiver" "the key receiver window did not appear"; finish; }
start_focus_checked=""
# One run of case $1 at interval $6 (seconds) pressing entry $2 into the receiver up to tick $7, then
# stopped; the receiver's key messages must carry virtual key $3, scan code $4 and extended bit $5, and its
# timeline must hold from the first tick after the receiver took the focus, at the latest tick $8 (earlier
# presses went to the program, whose window had the keyboard for the start click).
run_case() {
  local name=$1 entry=$2 vk=$3 scan=$4 ext=$5 interval=$6 ticks=$7 latest=$8 click focused first blur
  local focus_at_stop settled verdict unexpected after
  reasons=""
  if ! start_program; then
    record "$name" "$NOT_STARTED" ""
    return
  fi
  # The interval box (an EDIT whose parent is the form) should take the keyboard at start.
  if wait_for 15 interval_box_focused; then at_start=""; else at_start=" interval box does not have the keyboard focus"; fi
  if [ -z "$start_focus_checked" ]; then
    start_focus_checked=1
    record "focus at start" "$at_start" "focus: $FOCUSED"
  fi
  fill_in_windows_run "$interval" type --delay 20 "$entry"
  click=$(now_ms)
  xdotool key space
  activate_receiver || reasons+=" receiver did not get the focus;"
  focused=$(awk '$1 == "#" && $3 == "focus" { t = $2 } END { print t }' "$LOG")
  first=$(((${focused%.*} - click) / (interval * 1000) + 1))
  [ "$first" -le "$latest" ] ||
    reasons+=" the receiver took the focus only $((${focused%.*} - click)) ms after the start, after tick $latest;"
  wait_for $((ticks * interval + 15)) ups_after "$click" $((ticks - first + 1)) ||
    reasons+=" fewer than $((ticks - first + 1)) presses reached the receiver;"
  activate_program || reasons+=" program did not get the focus back;"
  wait_for 15 start_button_focused || reasons+=" the start button did not have the keyboard back;"
  focus_at_stop="$FOCUSED"
  xdotool key space
  activate_receiver || reasons+=" receiver did not get the focus after stopping;"
  settled=$(wc -l <"$LOG")
  sleep "$interval.5" # a program still running would press once more in this span

  # What the receiver saw until it lost the focus for the stop is the run's timeline up to that moment (the
  # presses between went to the program); afterwards nothing may come.
  blur=$(last_blur)
  verdict=$(timeline_verdict "$click" "$blur" "$interval" "$vk" "$LOG" "$first") || reasons+=$(tail -n 1 <<<"$verdict")
  unexpected=$(awk -v t="$click" -v vk="$vk" -v scan="$scan" -v ext="$ext" \
    '$1 > t && $1 != "#" && ($4 != scan || $5 != ext) { printf " %s %s/%s/%s", $2, $3, $4, $5 }' "$LOG")
  [ -z "$unexpected" ] || reasons+=" unexpected key events (kind vk/scan/ext):$unexpected;"
  after=$(tail -n +"$((settled + 1))" "$LOG" | grep -vc '^#')
  [ "$after" = 0 ] || reasons+=" $after key events after Space on the program (focus was: $focus_at_stop);"
  record "$name" "$reasons" "vk $vk/$scan/$ext: $(head -n 1 <<<"$verdict") until the receiver gave the focus back at $((${blur%.*} - click)) ms; $after events after the stop"
  stop_program
}

# Case table: name | key box entry | virtual key | scan code | extended bit | interval | last tick | latest
# first tick. At interval 2 the receiver takes the focus within the first interval, so that it sees every
# press from the first tick on, and a press at the start click would be the first it sees, at the wrong
# moment. Code 300 is beyond a byte, so only its low byte can reach the receiver; MapVirtualKeyW knows no
# key 300 and gives scan code 0. The minute at interval 1 shows the timer keeping to the grid of the start
# click: a timer that counts each interval from its last event drifts by that event's lateness, some 10 ms
# a tick under Wine, and the timeline's tolerance of each press holds to tick 60 only on the grid.
while IFS='|' read -r name entry vk scan ext interval ticks latest; do
  run_case "$name" "$entry" "$vk" "$scan" "$ext" "$interval" "$ticks" "$latest"
done <<'EOF'
F5 entry 'vk_F5 = $74'|vk_F5        = $74;|116|63|1|2|2|1
code 300 entry 'x=300'|x=300;|44|0|1|2|2|1
a minute of F5 at interval 1, on the grid|vk_F5        = $74;|116|63|1|1|60|3
EOF

finish
