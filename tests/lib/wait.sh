# Waiting for states, and the processes a test starts.
#
#   wait_for SECONDS COMMAND...  runs COMMAND until it succeeds or SECONDS x WAIT_SCALE have passed
#   WAIT_STEP, WAIT_SCALE        seconds between two looks (0.1); how many times longer every wait is (1;
#                                the emulated guest sets 4)
#   PIDS                         what the script started in the background; stop_processes stops them
#   gone PID, stop_pids PID...   a process has ended; TERM, then KILL after 5 s
#   cpu_ticks PID                CPU time a process has used, in clock ticks
#   start_busy_loops N           N loops that keep a core busy each (added to PIDS)
#   cleanup                      for the EXIT trap: stops PIDS, removes WORK and a display of the script's own
#   start_test NAME              cleanup at the exit and a scratch folder WORK, for test script NAME
# shellcheck shell=bash

# Seconds between two looks of wait_for.
WAIT_STEP=0.1
# wait_for waits this many times longer (a whole number): an emulated machine, such as the test guest, is
# several times slower at everything, while what the tests count stays the same.
WAIT_SCALE=${WAIT_SCALE:-1}
# Polling instead of a fixed sleep: start-up, focus changes and ticks take a variable time on a loaded
# machine. The deadline is kept in microseconds of bash's own clock, so that no look costs a process and
# no timeout is cut to whole seconds.
wait_for() {
  local whole=${1%%.*} fraction=${1#*.}
  [ "$fraction" != "$1" ] || fraction=""
  fraction=${fraction}000000
  local deadline=$((${EPOCHREALTIME/[.,]/} + (whole * 1000000 + 10#${fraction:0:6}) * WAIT_SCALE))
  shift
  until "$@"; do
    ((${EPOCHREALTIME/[.,]/} < deadline)) || return 1
    sleep "$WAIT_STEP"
  done
}

PIDS=()
gone() { ! kill -0 "$1" 2>/dev/null; }
all_gone() {
  local pid
  for pid in "$@"; do gone "$pid" || return 1; done
}
# A process that ignores the polite request gets KILL after 5 s: it must neither hang the test nor outlive it.
stop_pids() {
  local pid
  for pid in "$@"; do kill "$pid" 2>/dev/null || true; done
  wait_for 5 all_gone "$@" || true
  for pid in "$@"; do
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
stop_processes() {
  stop_pids "${PIDS[@]}"
  PIDS=()
}
# User and system time; 0 once the process is gone. The fault checks and the benchmark both weigh what a
# program costs while it runs.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }

cleanup() {
  stop_processes
  if [ -n "${WORK:-}" ]; then rm -rf "$WORK"; fi
  if [ -n "${OWN_DISPLAY:-}" ]; then stop_display; fi
}
# For test script $1: cleanup at the exit, also when interrupted, and the scratch folder WORK.
start_test() {
  trap cleanup EXIT
  trap 'exit 130' INT TERM
  WORK=$(mktemp -d "/tmp/timedkey-$1.XXXXXX")
}

# Starts $1 busy loops (added to PIDS), a core's load each: the soak, and trying whether waits hold on a
# loaded machine.
start_busy_loops() {
  local _
  for _ in $(seq "$1"); do
    sh -c 'while :; do :; done' &
    PIDS+=("$!")
  done
}
