#!/usr/bin/env bash
# Benchmark: press timing of timedkey (Linux and Wine) beside xdotool and a shell loop, and the Linux footprint.
# Usage: bash bench/run.sh [--presses N] [--parallel]
#   default: 121 presses (120 one-second periods) per series, one series after another, so that no series
#   disturbs another's timing; --parallel runs them side by side on separate displays, quicker but noisier.
set -euo pipefail
# shellcheck source=SCRIPTDIR/../tests/lib/wine.sh
source "$(dirname "$0")/../tests/lib/wine.sh"
cd "$(dirname "$0")/.."
export LC_NUMERIC=C

PRESSES=121
PARALLEL=""
while [ $# -gt 0 ]; do
  case $1 in
    --presses) PRESSES=${2:?--presses needs a number}; shift 2 ;;
    --parallel) PARALLEL=1; shift ;;
    *) echo "usage: $0 [--presses N] [--parallel]" >&2; exit 2 ;;
  esac
done
[ "$PRESSES" -ge 3 ] || { echo "--presses must be at least 3" >&2; exit 2; }

TITLE="橙枫纸鸢定时按键工具"
# shellcheck disable=SC2016 # the $ is the hex prefix the key box takes
F5_ENTRY='vk_F5=$74;'
LINUX_PROGRAM=build/linux/timedkey
LINUX_RECEIVER=build/linux/tests/e2e/key_receiver
WINDOW_SHOWN=build/bench/window_shown
STARTS=5

# shellcheck source=scripts/display.sh disable=SC1091
source scripts/display.sh

# Builds only what is missing: other work may be rebuilding the same trees, and a finished build is reused.
build_if_missing() {
  local preset=$1
  shift
  local file
  for file in "$@"; do
    [ -e "$file" ] && continue
    echo "building preset $preset (missing $file)" >&2
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" >&2
    return
  done
}
build_if_missing linux "$LINUX_PROGRAM" "$LINUX_RECEIVER"
build_if_missing windows-i686 build/windows-i686/timedkey.exe
if [ ! -x "$WINDOW_SHOWN" ] || [ bench/window_shown.c -nt "$WINDOW_SHOWN" ]; then
  mkdir -p build/bench
  cc -O2 -Wall -Wextra bench/window_shown.c -o "$WINDOW_SHOWN" -lX11
fi

WORK=$(mktemp -d /tmp/timedkey-bench.XXXXXX)
# Looks every 50 ms, so that the CPU figure of a run starts close to its first press.
WAIT_STEP=0.05
bench_cleanup() {
  # BENCH_KEEP=1 keeps the receivers' logs and stamps for a closer look.
  if [ -n "${BENCH_KEEP:-}" ]; then
    echo "logs kept in $WORK" >&2
    WORK=""
  fi
  wine_cleanup
}
trap bench_cleanup EXIT
trap 'exit 130' INT TERM

# Each series gets an X server of its own, so that the series can run at the same time without sharing the
# keyboard focus. Sets NEW_DISPLAY.
start_xvfb() { start_own_xvfb 30 1280x1024x24 || { echo "Xvfb did not start" >&2; exit 1; }; }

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
  xdotool windowfocus --sync "$program_window"
  xdotool key ctrl+a
  xdotool type 1
  xdotool key Tab
  xdotool type "$F5_ENTRY"
  xdotool key Tab space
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

# --- Series: the Windows program under Wine, into the Windows receiver (stamps from its performance counter).
wine_pressing_or_failed() {
  local LOG="$WORK/wine.log"
  at_least_lines " down " 1 || [ -s "$WORK/wine.err" ]
}
series_wine() {
  export DISPLAY=$1
  local PROGRAM="build/${WINDOWS_PRESET}/timedkey.exe" RECEIVER="build/${WINDOWS_PRESET}/tests/e2e/key_receiver.exe"
  local LOG="$WORK/wine.log" focus="$WORK/focus.txt" focused
  if [ ! -f "$PROGRAM" ] || [ ! -f "$RECEIVER" ]; then echo "$PROGRAM or $RECEIVER is missing" >&2; return 1; fi
  start_receiver || { echo "receiver window did not appear" >&2; return 1; }
  launch_program || { echo "program window did not appear" >&2; return 1; }
  # Wine activates a new window itself; once the receiver has lost the focus the program has it.
  wait_for 30 receiver_unfocused || true
  rm -f "$focus"
  "$WINE" "$RECEIVER" --focus "$(winpath "$focus")" >/dev/null 2>&1 || true
  focused=$(cat "$focus" 2>/dev/null || true)
  if [[ "$focused" != "Edit TimedKeyForm $TITLE" ]]; then
    xdotool mousemove --window "$PROGRAM_WINDOW" 140 32 click 1
    sleep 0.3
  fi
  xdotool key Home shift+End
  xdotool type --delay 20 1
  xdotool key Tab
  xdotool type --delay 20 "$F5_ENTRY"
  xdotool key Tab space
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

# Runs "$@" in the background in a subshell that stops what it started when it ends, so that nothing of a
# series goes on beside the later ones; an interrupted benchmark stops the subshell in turn. Sets LAUNCHED.
# shellcheck disable=SC2030,SC2031 # the subshell keeps a PIDS of its own on purpose
in_background() {
  (
    PIDS=()
    trap stop_processes EXIT
    "$@"
  ) &
  LAUNCHED=$!
  PIDS+=("$LAUNCHED")
}
# Runs series "${@:2}", its errors kept in $1.err for the table.
run_series() { "${@:2}" 2>"$WORK/$1.err" || echo failed >>"$WORK/$1.err"; }
launch() {
  in_background run_series "$@"
  SERIES+=("$LAUNCHED")
  [ -n "$PARALLEL" ] || wait "$LAUNCHED" || true
}

SERIES=()
if [ -n "$PARALLEL" ]; then
  echo "Running the series, $PRESSES presses each, each on its own Xvfb at the same time (about $((PRESSES / 60 + 2)) min)..." >&2
else
  echo "Running the series, $PRESSES presses each, one after another (about $((PRESSES * 4 / 60 + 3)) min)..." >&2
fi
# The idle program runs on a display of its own for as long as the series do.
start_xvfb
in_background idle_program "$NEW_DISPLAY" 2>/dev/null
idle=$LAUNCHED
WINE_SERIES=""
start_xvfb
wine_display=$NEW_DISPLAY
if [ -x /usr/lib/wine/wine64 ] || [ -x /usr/lib/wine/wine ]; then
  # A prefix of the benchmark's own: a shared one would tie its wineserver to another X display.
  OWN_PREFIX=1
  WINEPREFIX=$(mktemp -d /tmp/timedkey-bench-wine.XXXXXX)
  export WINEPREFIX
  DISPLAY=$wine_display setup_wine
  WINE_SERIES=1
  # Wine's start-up is heavy on the CPU: the other series start only once it is pressing.
  launch wine series_wine "$wine_display"
  wait_for 120 wine_pressing_or_failed || true
fi
start_xvfb
launch timedkey series_timedkey "$NEW_DISPLAY"
start_xvfb
launch shell series_shell_loop "$NEW_DISPLAY"
start_xvfb
launch xdotool series_xdotool_repeat "$NEW_DISPLAY"
for pid in "${SERIES[@]}"; do wait "$pid" || true; done
touch "$WORK/series.done"
wait "$idle" || true
# The series' displays go too: the start-up is timed on a quiet machine.
stop_processes

# Start-up: time until the window is mapped, alone on a quiet display.
start_xvfb
for _ in $(seq "$STARTS"); do
  DISPLAY=$NEW_DISPLAY "$WINDOW_SHOWN" "$LINUX_PROGRAM" 2>/dev/null >>"$WORK/shown.ms" || true
done

# --- Figures. Prints "presses max|offset| drift p50 p99" in ms, or "-" when the series did not run.
timing() {
  local stamps="$WORK/$1.stamps" errors
  if [ ! -s "$stamps" ]; then
    errors=$(tr '\n' ' ' <"$WORK/$1.err" 2>/dev/null || true)
    echo "- - - - - ${errors:-did not run}"
    return
  fi
  # Offset of press k from the first press plus k-1 seconds; period error of each gap from 1000 ms.
  read -r n max drift <<<"$(awk '
    NR == 1 { first = $1 }
    { off = $1 - first - (NR - 1) * 1000; if (off < 0) off = -off; if (off > max) max = off; last = $1 - first - (NR - 1) * 1000 }
    END { printf "%d %.1f %.1f\n", NR, max, last }' "$stamps")"
  awk 'NR > 1 { e = $1 - prev - 1000; print e < 0 ? -e : e } { prev = $1 }' "$stamps" | sort -g >"$WORK/$1.errors"
  # Nearest-rank percentiles of the period errors.
  read -r p50 p99 <<<"$(awk '{ v[NR] = $1 } END { r50 = int(NR * 0.50 + 0.999999); r99 = int(NR * 0.99 + 0.999999)
    printf "%.1f %.1f\n", v[r50], v[r99] }' "$WORK/$1.errors")"
  echo "$n $max $drift $p50 $p99"
}
read -r l_n l_max l_drift l_p50 l_p99 l_err <<<"$(timing timedkey)"
read -r w_n w_max w_drift w_p50 w_p99 w_err <<<"$(timing wine)"
read -r s_n s_max s_drift s_p50 s_p99 s_err <<<"$(timing shell)"
read -r x_n x_max x_drift x_p50 x_p99 x_err <<<"$(timing xdotool)"
[ -n "$WINE_SERIES" ] || w_err="Wine could not be set up"

# met when the program's figure (absolute) is within the limit and below both alternatives'.
verdict() { # value limit alternative...
  awk -v v="$1" -v limit="$2" -v a="$3" -v b="$4" 'function abs(x) { return x < 0 ? -x : x }
    BEGIN { if (v == "-") { print "n/a"; exit }
      ok = (limit == "" || abs(v) <= limit) && (a == "-" || abs(v) < abs(a)) && (b == "-" || abs(v) < abs(b))
      print ok ? "met" : "MISSED" }'
}
row() { printf '%-34s %11s %11s %11s %11s  %-30s %-6s %-6s\n' "$@"; }

echo
echo "timedkey benchmark, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores; each series on its own Xvfb, $([ -n "$PARALLEL" ] && echo "run side by side" || echo "one after another")"
row "press timing at 1 s (ms)" "timedkey" "timedkey" "shell loop" "xdotool" "target (for timedkey)" "Linux" "Wine"
row "" "Linux Qt" "${WINDOWS_PRESET:-exe}" "sleep 1" "--repeat" "" "" ""
row "presses" "$l_n" "$w_n" "$s_n" "$x_n" ">= $PRESSES" "" ""
row "max |offset from 1st-press grid|" "$l_max" "$w_max" "$s_max" "$x_max" "<= 5, below both alternatives" \
  "$(verdict "$l_max" 5 "$s_max" "$x_max")" "$(verdict "$w_max" 5 "$s_max" "$x_max")"
row "offset at last press (drift)" "$l_drift" "$w_drift" "$s_drift" "$x_drift" "|x| <= 5, below both" \
  "$(verdict "$l_drift" 5 "$s_drift" "$x_drift")" "$(verdict "$w_drift" 5 "$s_drift" "$x_drift")"
row "p50 |gap - 1000|" "$l_p50" "$w_p50" "$s_p50" "$x_p50" "below both alternatives" \
  "$(verdict "$l_p50" "" "$s_p50" "$x_p50")" "$(verdict "$w_p50" "" "$s_p50" "$x_p50")"
row "p99 |gap - 1000|" "$l_p99" "$w_p99" "$s_p99" "$x_p99" "below both alternatives" \
  "$(verdict "$l_p99" "" "$s_p99" "$x_p99")" "$(verdict "$w_p99" "" "$s_p99" "$x_p99")"
[ -z "$l_err" ] || echo "  (timedkey series: $l_err)"
[ -z "$w_err" ] || echo "  (Wine series: $w_err)"
[ -z "$s_err" ] || echo "  (shell loop series: $s_err)"
[ -z "$x_err" ] || echo "  (xdotool series: $x_err)"

per_minute() { # file "ticks seconds" -> CPU seconds per minute
  [ -s "$1" ] || { echo "-"; return; }
  awk -v hz="$(getconf CLK_TCK)" '{ printf "%.3f", $1 / hz / $2 * 60 }' "$1"
}
under() { awk -v v="$1" -v limit="$2" 'BEGIN { print v == "-" ? "n/a" : (v < limit ? "met" : "MISSED") }'; }
size_mb() { [ -e "$1" ] && awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.2f", b / 1048576 }' || echo "-"; }
running=$(per_minute "$WORK/running.cpu")
idle_cpu=$(per_minute "$WORK/idle.cpu")
peak=$( [ -s "$WORK/peak.kb" ] && awk '{ printf "%.1f", $1 / 1024 }' "$WORK/peak.kb" || echo "-")
shown=$( [ -s "$WORK/shown.ms" ] && sort -g "$WORK/shown.ms" | awk '{ v[NR] = $1 } END { printf "%.0f", v[int((NR + 1) / 2)] }' || echo "-")
shown_all=$(tr '\n' ' ' <"$WORK/shown.ms" 2>/dev/null || true)
linux_size=$(size_mb "$LINUX_PROGRAM")
i686_size=$(size_mb build/windows-i686/timedkey.exe)
x64_size=$(size_mb build/windows-x86_64/timedkey.exe)

frow() { printf '%-34s %11s  %-30s %-6s\n' "$@"; }
echo
frow "footprint (Linux program)" "measured" "target" ""
frow "CPU while running (s per min)" "$running" "< 0.05" "$(under "$running" 0.05)"
frow "CPU while idle (s per min)" "$idle_cpu" "~0 (< 0.005)" "$(under "$idle_cpu" 0.005)"
frow "peak resident memory (MB)" "$peak" "< 40" "$(under "$peak" 40)"
frow "start to window shown (ms, median)" "$shown" "<= 150 (of: ${shown_all% })" "$(under "$shown" 150.5)"
frow "size build/linux/timedkey (MB)" "$linux_size" "" ""
frow "size windows-i686 .exe (MB)" "$i686_size" "< 1.5" "$(under "$i686_size" 1.5)"
frow "size windows-x86_64 .exe (MB)" "$x64_size" "< 1.5" "$(under "$x64_size" 1.5)"
