# The benchmark's peers: what a user could run instead of timedkey on each route, measured the same way into
# the same receivers, each under /usr/bin/time for its CPU and peak memory (its whole process tree). Sourced
# by bench/run.sh and bench/guest.sh after bench/measure.sh.
# shellcheck shell=bash

# Runs peer command "${@:2}" for series $1 under /usr/bin/time, from tick 0 = now less $PEER_LEAD ms (a
# command that presses at once has its tick 0 a second before), until it ends; then keeps its figures and
# says how many of its presses did not reach the receiver's LOG.
PEER_LEAD=0
timed_peer() {
  local name=$1 peer start
  start=$(($(now_ms) - PEER_LEAD))
  echo "$start" >"$RESULTS/$name.start"
  /usr/bin/time -f "%U %S %e %M" -o "$RESULTS/$name.time" "${@:2}" >"$RESULTS/$name.out" 2>&1 &
  peer=$!
  PIDS+=("$peer")
  wait "$peer" || true
  # The last press may still be on its way.
  wait_for 5 at_least_lines " release " "$PRESSES" || echo "$(count_lines " release ") of $PRESSES presses arrived" >&2
  awk '{ printf "%.3f %.3f\n", $1 + $2, $3 }' "$RESULTS/$name.time" >"$RESULTS/$name.cpu"
  awk '{ print $4 }' "$RESULTS/$name.time" >"$RESULTS/$name.kb"
  keep_stamps "$name"
}
# A shell loop of PRESSES rounds of `sleep 1` and the command after it: "${SLEEP_LOOP[@]}" COMMAND...
# shellcheck disable=SC2016 # the loop's own shell expands it
SLEEP_LOOP=(bash -c 'for _ in $(seq "$1"); do sleep 1; "${@:2}"; done' sleep_loop "$PRESSES")

# --- XTest's peers on Xvfb $2: a shell loop of xdotool, and xdotool's own repetition.
series_xdotool_loop() {
  export DISPLAY=$2
  local LOG="$RESULTS/$1.log"
  : >"$LOG"
  x_receiver || return 1
  xdotool windowfocus --sync "$RECEIVER_WINDOW"
  timed_peer "$1" "${SLEEP_LOOP[@]}" xdotool key F5
}
series_xdotool_repeat() {
  export DISPLAY=$2
  local LOG="$RESULTS/$1.log" PEER_LEAD=1000
  : >"$LOG"
  x_receiver || return 1
  xdotool windowfocus --sync "$RECEIVER_WINDOW"
  timed_peer "$1" xdotool key --repeat "$PRESSES" --repeat-delay 1000 F5
}

# --- The virtual keyboard's peer on a headless sway of the series' own: a shell loop of wtype, which makes
# a virtual keyboard of its own each time.
series_wtype_loop() {
  local WORK="$RESULTS/$1.sway" LOG="$RESULTS/$1.log"
  mkdir -p "$WORK"
  : >"$LOG"
  start_headless_sway || { echo "sway did not start" >&2; return 1; }
  sway_receiver || return 1
  focus_in_sway "$RECEIVER_TITLE"
  timed_peer "$1" "${SLEEP_LOOP[@]}" wtype -k space
}

# --- uinput's peer in the virtual machine's sway: a shell loop of ydotool, through its daemon ydotoold,
# which holds one key device for every ydotool; the daemon's CPU and memory count with the loop's.
series_ydotool_loop() {
  local LOG="$RESULTS/$1.log" daemon inputs ticks0
  : >"$LOG"
  inputs=$(swaymsg -t get_inputs | grep -c '"identifier"')
  ydotoold >"$RESULTS/$1.ydotoold.out" 2>&1 &
  daemon=$!
  PIDS+=("$daemon")
  wait_for 30 more_inputs_than "$inputs" || { echo "sway took no device of ydotoold's" >&2; return 1; }
  sway_receiver || return 1
  focus_in_sway "$RECEIVER_TITLE"
  ticks0=$(cpu_ticks "$daemon")
  timed_peer "$1" "${SLEEP_LOOP[@]}" ydotool key --delay 0 F5 || return 1
  awk -v hz="$(getconf CLK_TCK)" -v ticks="$(($(cpu_ticks "$daemon") - ticks0))" \
    '{ printf "%.3f %.3f\n", $1 + ticks / hz, $2 }' "$RESULTS/$1.cpu" >"$RESULTS/$1.cpu.all"
  mv "$RESULTS/$1.cpu.all" "$RESULTS/$1.cpu"
  awk '/^VmHWM:/ { print $2 }' "/proc/$daemon/status" >>"$RESULTS/$1.kb"
  sort -g "$RESULTS/$1.kb" | tail -n 1 >"$RESULTS/$1.kb.max"
  mv "$RESULTS/$1.kb.max" "$RESULTS/$1.kb"
}
more_inputs_than() { [ "$(swaymsg -t get_inputs | grep -c '"identifier"')" -gt "$1" ]; }
