# The benchmark's measuring: the series of the real programs (Linux, and Windows under Wine), an idle
# program beside them, and the time to the window shown. Each series writes the epoch-ms stamps of its
# presses to WORK/<name>.stamps, for bench/table.sh. Sourced by bench/run.sh; needs PRESSES, WORK and the
# harness (tests/lib/wine.sh).
# shellcheck shell=bash

# Each series gets an X server of its own, so that the series can run at the same time without sharing the
# keyboard focus. Sets NEW_DISPLAY.
series_display() {
  start_xvfb 30 1280x1024x24 || exit 1
  PIDS+=("$NEW_DISPLAY_PID")
}

# Seconds for a run of presses: one per second, plus room for a slow start.
run_limit() { echo $((PRESSES * 3 / 2 + 60)); }

# Starts the Linux receiver logging to LOG; sets RECEIVER_WINDOW.
linux_receiver() {
  "$LINUX_RECEIVER" "$LOG" "key receiver bench" >/dev/null &
  PIDS+=("$!")
  RECEIVER_WINDOW=$(await_window 15 --onlyvisible --name "^key receiver bench\$") ||
    { echo "receiver window did not appear" >&2; return 1; }
}

# Writes the epoch-ms stamps of the first $PRESSES presses in the Linux receiver's LOG to $1.
linux_stamps() { awk -v n="$PRESSES" '$2 == "press" && ++k <= n { print $1 }' "$LOG" >"$1"; }

# --- Series: the real Linux program, driven as a user would; also its CPU while running and its peak memory.
series_timedkey() {
  export DISPLAY=$1
  local LOG="$WORK/timedkey.log" receiver program program_window ticks0 t0
  : >"$LOG"
  linux_receiver || return 1
  receiver=$RECEIVER_WINDOW
  "$LINUX_PROGRAM" >/dev/null 2>&1 &
  program=$!
  PIDS+=("$program")
  program_window=$(await_window 15 --onlyvisible --pid "$program" --name "^$TITLE\$") ||
    { echo "program window did not appear" >&2; return 1; }
  fill_in_run "$program_window" 1 type "$F5_ENTRY"
  xdotool key space
  xdotool windowfocus --sync "$receiver"
  wait_for 30 at_least_lines " press " 1 || { echo "no press arrived" >&2; return 1; }
  ticks0=$(cpu_ticks "$program")
  t0=$EPOCHREALTIME
  wait_for "$(run_limit)" at_least_lines " press " "$PRESSES" || { echo "too few presses" >&2; return 1; }
  echo "$(($(cpu_ticks "$program") - ticks0)) $(awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN { print b - a }')" \
    >"$WORK/running.cpu"
  awk '/^VmHWM:/ { print $2 }' "/proc/$program/status" >"$WORK/peak.kb"
  linux_stamps "$WORK/timedkey.stamps"
}

# --- Series: the Windows program under Wine, into the Windows receiver (stamps from its performance counter).
wine_pressing_or_failed() {
  local LOG="$WORK/wine.log"
  at_least_lines " down " 1 || [ -s "$WORK/wine.err" ]
}
series_wine() {
  export DISPLAY=$1
  local PROGRAM="build/${WINDOWS_PRESET}/timedkey.exe" RECEIVER="build/${WINDOWS_PRESET}/tests/e2e/key_receiver.exe"
  local LOG="$WORK/wine.log" reasons=""
  if [ ! -f "$PROGRAM" ] || [ ! -f "$RECEIVER" ]; then echo "$PROGRAM or $RECEIVER is missing" >&2; return 1; fi
  start_receiver || { echo "receiver window did not appear" >&2; return 1; }
  launch_program || { echo "program window did not appear" >&2; return 1; }
  # Wine activates a new window itself; once the receiver has lost the focus the program has it.
  wait_for 30 receiver_unfocused || true
  fill_in_windows_run 1 type --delay 20 "$F5_ENTRY"
  [ -z "$reasons" ] || echo "${reasons# }" >&2
  xdotool key space
  # Wine ignores a plain X focus change; a click activates the receiver.
  activate_receiver || true
  wait_for "$(run_limit)" at_least_lines " down " "$PRESSES" || { echo "too few presses" >&2; return 1; }
  awk -v n="$PRESSES" '$2 == "down" && ++k <= n { print $1 }' "$LOG" >"$WORK/wine.stamps"
}

# --- An idle Linux program beside the series: its CPU while nothing runs.
idle_program() {
  export DISPLAY=$1
  local program ticks0 t0
  "$LINUX_PROGRAM" >/dev/null 2>&1 &
  program=$!
  PIDS+=("$program")
  wait_for 15 has_window --onlyvisible --pid "$program" --name "^$TITLE\$" || return 1
  sleep 3 # start-up work is not idle work
  ticks0=$(cpu_ticks "$program")
  t0=$EPOCHREALTIME
  wait_for 100000 test -e "$WORK/series.done"
  echo "$(($(cpu_ticks "$program") - ticks0)) $(awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN { print b - a }')" \
    >"$WORK/idle.cpu"
}


# Time until the window is mapped, $1 times, alone on a quiet display, into WORK/shown.ms.
time_start_up() {
  series_display
  for _ in $(seq "$1"); do
    DISPLAY=$NEW_DISPLAY "$WINDOW_SHOWN" "$LINUX_PROGRAM" 2>/dev/null >>"$WORK/shown.ms" || true
  done
}
