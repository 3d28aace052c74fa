# The benchmark's measuring of the real programs: timedkey on each key route (XTest on Xvfb, sway's virtual
# keyboard on headless sway, uinput in the virtual machine through bench/guest.sh), the Windows program under
# Wine, an idle program, and the time to the window shown. Sourced by bench/run.sh and bench/guest.sh; needs
# PRESSES, RESULTS and the harness (tests/lib/harness.sh).
#
# Every series NAME leaves in RESULTS: NAME.stamps (the epoch ms of its first PRESSES presses, as the
# receiver got them), NAME.start (the epoch ms of its tick 0: press k is due at tick 0 plus k seconds),
# NAME.cpu ("CPU-seconds wall-seconds" over the presses) and NAME.kb (peak resident memory), for
# bench/table.sh; its errors go to NAME.err.
# shellcheck shell=bash disable=SC2031 # each series runs in a subshell of its own (run_series), with a PIDS of its own

WAYLAND_RECEIVER=build/linux/tests/e2e/wayland_key_receiver
KEY_ARRIVALS=build/bench/key_arrivals
RECEIVER_TITLE="key receiver bench"
# Seconds for a server or a window to come up (the guest's tests set more).
STARTUP=${STARTUP:-60}

# Seconds for a run of presses: one per second, plus room for a slow start.
run_limit() { echo $((PRESSES * 3 / 2 + 60)); }

# Runs series FUNCTION as NAME, with two busy loops beside it where LOAD is "busy" (then named NAME-busy),
# in a subshell that stops what it started once it ends:   run_series NAME LOAD FUNCTION ARGS...
# shellcheck disable=SC2030 # the subshell keeps a PIDS and an environment of its own on purpose
run_series() {
  local name=$1
  [ "$2" = quiet ] || name+=-busy
  echo "series $name ($(date -u +%H:%M:%S))" >&2
  (
    PIDS=()
    trap stop_processes EXIT
    [ "$2" = quiet ] || start_busy_loops 2
    "$3" "$name" "${@:4}"
  ) 2>"$RESULTS/$name.err" || echo failed >>"$RESULTS/$name.err"
}

# The first PRESSES presses of LOG, into series $1's stamps, each at its key's release: Qt's Wayland receiver
# misses the key-down of a keyboard new to the seat, as wtype's and ydotool's each are, but not its key-up.
keep_stamps() { awk -v n="$PRESSES" '$2 == "release" && ++k <= n { print $1 }' "$LOG" >"$RESULTS/$1.stamps"; }
# Series $1's program $2, which has used $3 CPU ticks by tick 0 (epoch ms $4): its CPU and peak memory.
keep_program_figures() {
  echo "$(($(cpu_ticks "$2") - $3)) $4 $(now_ms)" |
    awk -v hz="$(getconf CLK_TCK)" '{ printf "%.3f %.3f\n", $1 / hz, ($3 - $2) / 1000 }' >"$RESULTS/$1.cpu"
  awk '/^VmHWM:/ { print $2 }' "/proc/$2/status" >"$RESULTS/$1.kb"
}

# --- XTest: the real Linux program on Xvfb $2, driven as a user would, into the X receiver.
series_xtest() {
  export DISPLAY=$2
  local LOG="$RESULTS/$1.log" receiver program program_window ticks0 click
  : >"$LOG"
  x_receiver || return 1
  receiver=$RECEIVER_WINDOW
  "$LINUX_PROGRAM" >/dev/null 2>&1 &
  program=$!
  PIDS+=("$program")
  program_window=$(await_window 15 --onlyvisible --pid "$program" --name "^$TITLE\$") ||
    { echo "program window did not appear" >&2; return 1; }
  fill_in_run "$program_window" 1 type "$F5_ENTRY"
  ticks0=$(cpu_ticks "$program")
  click_on_arrival "$1" xdotool key space || return 1
  click=$(cat "$RESULTS/$1.start")
  xdotool windowfocus --sync "$receiver"
  wait_for "$(run_limit)" at_least_lines " release " "$PRESSES" || { echo "too few presses" >&2; return 1; }
  keep_program_figures "$1" "$program" "$ticks0" "$click"
  keep_stamps "$1"
}
# Runs the start click, the command $2..., and takes series $1's tick 0 from the click's arrival: the moment
# the X server hands out the key's release (a button pressed with the space bar acts as the key comes up), to
# the program's window and to a listener of raw key events alike (bench/key_arrivals.c), so that the grid
# starts where the program's run starts and not before the clicking tool's own start-up.
click_on_arrival() {
  local arrivals="$RESULTS/$1.arrivals" listener
  : >"$arrivals"
  "$KEY_ARRIVALS" "$arrivals" &
  listener=$!
  PIDS+=("$listener")
  wait_for 15 grep -q '^ready$' "$arrivals" || { echo "the key listener did not start" >&2; return 1; }
  "${@:2}"
  wait_for 15 grep -q ' release ' "$arrivals" || { echo "the start click never reached the X server" >&2; return 1; }
  stop_pids "$listener"
  awk '$2 == "release" { print $1; exit }' "$arrivals" >"$RESULTS/$1.start"
}

# Starts the X receiver logging to LOG; sets RECEIVER_WINDOW.
x_receiver() {
  "$LINUX_RECEIVER" "$LOG" "$RECEIVER_TITLE" >/dev/null &
  PIDS+=("$!")
  RECEIVER_WINDOW=$(await_window 15 --onlyvisible --name "^$RECEIVER_TITLE\$") ||
    { echo "receiver window did not appear" >&2; return 1; }
}

# --- The virtual keyboard: the real program, not forced, on a headless sway of the series' own, into the
# Wayland receiver. The key is the space bar: the start click's wtype leaves a keymap of that key alone as the
# seat's, which the program takes.
series_vk() {
  local WORK="$RESULTS/$1.sway" LOG="$RESULTS/$1.log" program ticks0 click
  mkdir -p "$WORK"
  : >"$LOG"
  start_headless_sway || { echo "sway did not start" >&2; return 1; }
  sway_receiver || return 1
  env -u TIMEDKEY_KEY_ROUTE "$LINUX_PROGRAM" >/dev/null 2>&1 &
  program=$!
  PIDS+=("$program")
  wait_for "$STARTUP" sway_has_window "$TITLE" || { echo "program window did not appear" >&2; return 1; }
  focus_in_sway "$TITLE"
  wtype -M ctrl a -m ctrl 1 -k Tab 'space=32;' -k Tab
  ticks0=$(cpu_ticks "$program")
  # Tick 0 as wtype returns: it ends on a round trip, once sway has handed the key out. A receiver with the
  # focus got wtype's key 2-3 ms before that moment and 10-14 ms after wtype was started (quiet machine).
  wtype -k space
  click=$(now_ms)
  echo "$click" >"$RESULTS/$1.start"
  focus_in_sway "$RECEIVER_TITLE"
  wait_for "$(run_limit)" at_least_lines " release " "$PRESSES" || { echo "too few presses" >&2; return 1; }
  keep_program_figures "$1" "$program" "$ticks0" "$click"
  keep_stamps "$1"
}
# Starts the Wayland receiver logging to LOG in the running sway.
sway_receiver() {
  "$WAYLAND_RECEIVER" "$LOG" "$RECEIVER_TITLE" >/dev/null 2>&1 &
  PIDS+=("$!")
  wait_for "$STARTUP" sway_has_window "$RECEIVER_TITLE" || { echo "receiver window did not appear" >&2; return 1; }
}

# --- uinput, in the virtual machine's sway (bench/guest.sh has started it and the typer): the program
# forced onto the kernel's key device, into the Wayland receiver.
series_uinput() {
  local LOG="$RESULTS/$1.log" program ticks0 click
  : >"$LOG"
  sway_receiver || return 1
  TIMEDKEY_KEY_ROUTE=uinput "$LINUX_PROGRAM" >/dev/null 2>&1 &
  program=$!
  PIDS+=("$program")
  wait_for "$STARTUP" sway_has_window "$TITLE" || { echo "program window did not appear" >&2; return 1; }
  wait_for "$STARTUP" sway_has_input "timedkey virtual keyboard" || { echo "sway took no device of the program's" >&2; return 1; }
  focus_in_sway "$TITLE"
  type_keys ctrl+a 1 Tab 'f5=0x74;' Tab
  ticks0=$(cpu_ticks "$program")
  click=$(now_ms)
  type_keys space
  echo "$click" >"$RESULTS/$1.start"
  focus_in_sway "$RECEIVER_TITLE"
  wait_for "$(run_limit)" at_least_lines " release " "$PRESSES" || { echo "too few presses" >&2; return 1; }
  keep_program_figures "$1" "$program" "$ticks0" "$click"
  keep_stamps "$1"
}

# --- The Windows program under Wine on Xvfb $2, into the Windows receiver; quiet only. The receiver stamps
# its key messages on the epoch, as the X listener stamps the start click's arrival: tick 0 as for XTest.
series_wine() {
  export DISPLAY=$2
  local PROGRAM="build/${WINDOWS_PRESET}/timedkey.exe" RECEIVER="build/${WINDOWS_PRESET}/tests/e2e/key_receiver.exe"
  local LOG="$RESULTS/$1.log" reasons="" click focused
  if [ ! -f "$PROGRAM" ] || [ ! -f "$RECEIVER" ]; then echo "$PROGRAM or $RECEIVER is missing" >&2; return 1; fi
  start_receiver || { echo "receiver window did not appear" >&2; return 1; }
  launch_program || { echo "program window did not appear" >&2; return 1; }
  # Wine activates a new window itself.
  wait_for 30 program_in_front || true
  fill_in_windows_run 1 type --delay 20 "$F5_ENTRY"
  [ -z "$reasons" ] || echo "${reasons# }" >&2
  click_on_arrival "$1" xdotool key space || return 1
  click=$(cat "$RESULTS/$1.start")
  # Wine ignores a plain X focus change; a click activates the receiver. The first press it misses would
  # count its second tick as the first.
  activate_receiver || { echo "the receiver did not get the focus" >&2; return 1; }
  focused=$(awk '$1 == "#" && $3 == "focus" { t = $2 } END { print t }' "$LOG")
  awk -v f="$focused" -v c="$click" 'BEGIN { exit !(f < c + 1000) }' ||
    { echo "the receiver took the focus after the first tick" >&2; return 1; }
  wait_for "$(run_limit)" at_least_lines " down " "$PRESSES" || { echo "too few presses" >&2; return 1; }
  awk -v n="$PRESSES" '$2 == "down" && ++k <= n { print $1 }' "$LOG" >"$RESULTS/$1.stamps"
}

# --- An idle Linux program on Xvfb $1 while the XTest series run: its CPU while nothing runs.
idle_program() {
  export DISPLAY=$1
  local program ticks0 t0
  "$LINUX_PROGRAM" >/dev/null 2>&1 &
  program=$!
  PIDS+=("$program")
  wait_for 15 has_window --onlyvisible --pid "$program" --name "^$TITLE\$" || return 1
  sleep 3 # start-up work is not idle work
  ticks0=$(cpu_ticks "$program")
  t0=$(now_ms)
  wait_for 100000 test -e "$RESULTS/idle.done"
  keep_program_figures idle "$program" "$ticks0" "$t0"
}

# Time until the window is mapped, $1 times, alone on a quiet display, into RESULTS/shown.ms.
time_start_up() {
  series_display
  for _ in $(seq "$1"); do
    DISPLAY=$NEW_DISPLAY "$WINDOW_SHOWN" "$LINUX_PROGRAM" 2>/dev/null >>"$RESULTS/shown.ms" || true
  done
}

# Each X series gets an X server of its own. Sets NEW_DISPLAY.
series_display() {
  start_xvfb 30 1280x1024x24 || exit 1
  PIDS+=("$NEW_DISPLAY_PID")
}
