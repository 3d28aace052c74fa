#!/usr/bin/env bash
# Benchmark: press timing of timedkey (Linux and Wine) beside xdotool and a shell loop, and the Linux footprint.
# This file runs the series (bench/measure.sh, bench/peers.sh) and prints bench/table.sh of what they left.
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

WINDOW_SHOWN=build/bench/window_shown
STARTS=5
# shellcheck source=bench/measure.sh
source bench/measure.sh
# shellcheck source=bench/peers.sh
source bench/peers.sh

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
series_display
in_background idle_program "$NEW_DISPLAY" 2>/dev/null
idle=$LAUNCHED
series_display
wine_display=$NEW_DISPLAY
if [ -x /usr/lib/wine/wine64 ] || [ -x /usr/lib/wine/wine ]; then
  # A prefix of the benchmark's own: a shared one would tie its wineserver to another X display.
  OWN_PREFIX=1
  WINEPREFIX=$(mktemp -d /tmp/timedkey-bench-wine.XXXXXX)
  export WINEPREFIX
  DISPLAY=$wine_display setup_wine
  # Wine's start-up is heavy on the CPU: the other series start only once it is pressing.
  launch wine series_wine "$wine_display"
  wait_for 120 wine_pressing_or_failed || true
else
  echo "Wine could not be set up" >"$WORK/wine.err"
fi
series_display
launch timedkey series_timedkey "$NEW_DISPLAY"
series_display
launch shell series_shell_loop "$NEW_DISPLAY"
series_display
launch xdotool series_xdotool_repeat "$NEW_DISPLAY"
for pid in "${SERIES[@]}"; do wait "$pid" || true; done
touch "$WORK/series.done"
wait "$idle" || true
# The series' displays go too: the start-up is timed on a quiet machine.
stop_processes

time_start_up "$STARTS"

bash bench/table.sh "$WORK" "$PRESSES" "$([ -n "$PARALLEL" ] && echo "run side by side" || echo "one after another")"
