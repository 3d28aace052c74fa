# The benchmark's peers: what a user could do instead of timedkey, measured the same way, into the same
# Linux receiver. Sourced by bench/run.sh after bench/measure.sh.
# shellcheck shell=bash

# --- Series: what a shell user would write.
series_shell_loop() {
  export DISPLAY=$1
  local LOG="$WORK/shell.log" receiver loop
  : >"$LOG"
  linux_receiver || return 1
  receiver=$RECEIVER_WINDOW
  xdotool windowfocus --sync "$receiver"
  bash -c 'while :; do sleep 1; xdotool key F5; done' &
  loop=$!
  PIDS+=("$loop")
  wait_for "$(run_limit)" at_least_lines " press " "$PRESSES" || { echo "too few presses" >&2; return 1; }
  kill "$loop"
  linux_stamps "$WORK/shell.stamps"
}

# --- Series: xdotool's own repetition.
series_xdotool_repeat() {
  export DISPLAY=$1
  local LOG="$WORK/xdotool.log" receiver
  : >"$LOG"
  linux_receiver || return 1
  receiver=$RECEIVER_WINDOW
  xdotool windowfocus --sync "$receiver"
  xdotool key --repeat "$PRESSES" --repeat-delay 1000 F5 &
  PIDS+=("$!")
  wait_for "$(run_limit)" at_least_lines " press " "$PRESSES" || { echo "too few presses" >&2; return 1; }
  linux_stamps "$WORK/xdotool.stamps"
}
