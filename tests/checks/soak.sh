#!/usr/bin/env bash
# Soaks the real Linux timedkey at interval 1 with both cores busy: one press and release per tick, no growth.
# shellcheck disable=SC2317 # the helpers run through wait_for and the EXIT trap
set -euo pipefail
# shellcheck source=SCRIPTDIR/../lib/harness.sh
source "$(dirname "$0")/../lib/harness.sh"
cd "$(dirname "$0")/../.."
export LC_NUMERIC=C

minutes=1
while [ $# -gt 0 ]; do
  case $1 in
    --minutes) minutes=${2:?--minutes needs a number}; shift 2 ;;
    *) echo "usage: $0 [--minutes M]" >&2; exit 2 ;;
  esac
done

PROGRAM=$LINUX_PROGRAM
RECEIVER=$LINUX_RECEIVER
# Memory that may come and go without being a leak, once 20 presses have filled start-up's caches: the
# allocator's pools. Here the resident size did not move at all over the next 40 presses (36232 kB).
RSS_NOISE_KB=256
start_linux_test soak
LOG="$WORK/receiver.log"
: >"$LOG"

count() { count_lines " $1 "; }
balanced() { [ "$(count release)" -ge "$(count press)" ]; }
# Empty once the process is gone.
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status" 2>/dev/null || true; }
now() { echo "$EPOCHREALTIME"; }
twenty_presses_or_gone() { at_least_lines " press " 20 || gone "$PROGRAM_PID"; }
# How the program ended, once it has: its exit status or the signal that ended it, and what it printed.
how_it_ended() {
  local status=0 how
  wait "$PROGRAM_PID" 2>/dev/null || status=$?
  how="exited with status $status"
  [ "$status" -le 128 ] || how="was killed by SIG$(kill -l "$status")"
  echo "$how ($(tr '\n' ' ' <"$WORK/program.out"))"
}
# The program ended during the run: the soak fails with how, and nothing more can be measured.
ended_during_run() {
  local into
  into=$(awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }')
  record "program runs through the soak" " the program $(how_it_ended) after $(count press) presses, $into s into the run;" ""
  finish
}

"$RECEIVER" "$LOG" "key receiver $$ soak" &
PIDS+=("$!")
"$PROGRAM" >"$WORK/program.out" 2>&1 &
PROGRAM_PID=$!
PIDS+=("$PROGRAM_PID")
if ! receiver_window=$(await_window 15 --onlyvisible --name "^key receiver $$ soak\$") ||
  ! program_window=$(await_window 15 --onlyvisible --pid "$PROGRAM_PID" --name "^$TITLE\$"); then
  record "windows appear" " the program or the receiver window did not appear" ""
  finish
fi

fill_in_run "$program_window" 1 type "$F5_ENTRY"
start=$(now)
click=$(now_ms)
xdotool key space
xdotool windowfocus --sync "$receiver_window"
# Both cores busy for the whole run: ticks must not be lost or doubled when the program waits for a CPU.
start_busy_loops 2

# The program's memory after start-up has settled, to compare the end with.
if ! wait_for 60 twenty_presses_or_gone; then
  record "presses under load" " only $(count press) presses in the first minute" ""
  finish
fi
gone "$PROGRAM_PID" && ended_during_run
rss_early=$(rss_kb "$PROGRAM_PID")
presses_early=$(count press)
# The rest of the soak, or less where the program ends before; at its own length, however slow the machine.
WAIT_SCALE=1 wait_for "$(awk -v m="$minutes" -v s="$start" -v n="$(now)" 'BEGIN { d = s + 60 * m - n; printf "%.3f", (d > 0 ? d : 0) }')" \
  gone "$PROGRAM_PID" && ended_during_run
rss_end=$(rss_kb "$PROGRAM_PID")
presses_end=$(count press)

xdotool windowfocus --sync "$program_window"
stop=$(now)
xdotool key space
stop_ms=$(now_ms)
xdotool windowfocus --sync "$receiver_window"
wait_for 15 balanced || true
ended=""
if gone "$PROGRAM_PID"; then ended=$(how_it_ended); fi

# Every tick once, on time (the gaps follow), a press of F5 and its release; nothing after the stop. The
# timeline's bound on each press's distance from its tick holds under the busy loops too: the X route was
# 49 ms off at most with two of them (docs/benchmark.md).
reasons=""
[ -z "$ended" ] || reasons+=" the program $ended at the stop;"
timeline_reasons "$click" "$stop_ms" 1 F5 "$(receiver_timeline "$LOG")"
record "one press per tick, each released, none after the stop" "$reasons" \
  "$(timeline_verdict "$click" "$stop_ms" 1 F5 "$LOG.timeline" | head -n 1); $(press_timing "$LOG" press "$click" 1)"

# Memory per press, after the first 20 (start-up's caches filled): a leak as small as the bound shows within
# the soak's first minute, over its some 40 presses, beyond the noise.
RSS_PER_PRESS_KB=8
reasons=""
pressed=$((presses_end - presses_early))
allowed=$((RSS_NOISE_KB + pressed * RSS_PER_PRESS_KB))
[ "$rss_end" -le $((rss_early + allowed)) ] ||
  reasons+=" resident memory grew by $((rss_end - rss_early)) kB over $pressed presses (allowed $allowed kB: $RSS_NOISE_KB kB and $RSS_PER_PRESS_KB kB a press);"
record "no memory growth" "$reasons" "VmRSS ${rss_early} kB after 20 presses, ${rss_end} kB $pressed presses later"
finish
