#!/usr/bin/env bash
# Benchmark: each key route of timedkey beside what a user would loop instead, at interval 1 s, quiet and
# with two busy loops on the machine, one series after another; the Windows program under Wine; the Linux
# program's footprint. Runs the series (bench/measure.sh, bench/peers.sh, bench/guest.sh in the virtual
# machine) and prints bench/table.sh of what they left.
# Usage: bash bench/run.sh [--presses N] [--routes "xtest wine vk uinput portal footprint"]
#   xtest   XTest on Xvfb beside a `sleep 1; xdotool key` loop and `xdotool key --repeat`
#   wine    the Windows program under Wine on Xvfb (XTest), alone: no peer runs there
#   vk      sway's virtual keyboard on headless sway beside a `sleep 1; wtype` loop
#   uinput  the kernel's key device in the virtual machine (tests/vm/) beside a `sleep 1; ydotool key` loop
#           through ydotoold
#   portal  the RemoteDesktop portal on headless GNOME: no command-line tool presses through it, so its own
#           figures only, those tests/desktops/gnome_keys.sh prints (it needs root and the Debian 13 build)
#   footprint  the program's peak memory, idle, on each kind of desktop (bench/footprint.sh), for this
#           machine's build and, where there is one (tests/desktops/debian13_build.sh) and this is root, the
#           Debian 13 build in a Debian 13 root
# Default: 61 presses (60 one-second periods) per series, every route.
set -euo pipefail
# shellcheck source=SCRIPTDIR/../tests/lib/wine.sh
source "$(dirname "$0")/../tests/lib/wine.sh"
cd "$(dirname "$0")/.."
export LC_NUMERIC=C

PRESSES=61
ROUTES="xtest wine vk uinput portal footprint"
while [ $# -gt 0 ]; do
  case $1 in
    --presses) PRESSES=${2:?--presses needs a number}; shift 2 ;;
    --routes) ROUTES=${2:?--routes needs a list}; shift 2 ;;
    *) echo "usage: $0 [--presses N] [--routes \"xtest wine vk uinput portal footprint\"]" >&2; exit 2 ;;
  esac
done
[ "$PRESSES" -ge 3 ] || { echo "--presses must be at least 3" >&2; exit 2; }
route_chosen() { [[ " $ROUTES " == *" $1 "* ]]; }

WINDOW_SHOWN=build/bench/window_shown
STARTS=5
# shellcheck source=bench/measure.sh
source bench/measure.sh
# shellcheck source=bench/peers.sh
source bench/peers.sh
# shellcheck source=bench/footprint.sh
source bench/footprint.sh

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
build_if_missing linux "$LINUX_PROGRAM" "$LINUX_RECEIVER" "$WAYLAND_RECEIVER"
if route_chosen wine; then
  wine_env
  build_if_missing "$WINDOWS_PRESET" "build/$WINDOWS_PRESET/timedkey.exe" "build/$WINDOWS_PRESET/tests/e2e/key_receiver.exe"
fi
if [ ! -x "$WINDOW_SHOWN" ] || [ bench/window_shown.c -nt "$WINDOW_SHOWN" ]; then
  mkdir -p build/bench
  cc -O2 -Wall -Wextra bench/window_shown.c -o "$WINDOW_SHOWN" -lX11
fi
if [ ! -x "$KEY_ARRIVALS" ] || [ bench/key_arrivals.c -nt "$KEY_ARRIVALS" ]; then
  mkdir -p build/bench
  cc -O2 -Wall -Wextra bench/key_arrivals.c -o "$KEY_ARRIVALS" -lX11 -lXi
fi

RESULTS=$(mktemp -d /tmp/timedkey-bench.XXXXXX)
# The Wine helpers keep their files in WORK.
WORK=$RESULTS
# sway runs as an unprivileged user, in a folder of each series inside.
chmod 711 "$RESULTS"
# Looks every 50 ms, so that the CPU figure of a run starts close to its first press.
WAIT_STEP=0.05
# The Wine helpers' clean-up removes WORK, unless BENCH_KEEP=1 keeps the logs and stamps for a closer look.
bench_cleanup() {
  if [ -n "${BENCH_KEEP:-}" ]; then
    echo "logs kept in $RESULTS" >&2
    WORK=""
  fi
  wine_cleanup
}
trap bench_cleanup EXIT
trap 'exit 130' INT TERM
started=$SECONDS
echo "Running the series of: $ROUTES; $PRESSES presses each, quiet and with two busy loops, one after another" >&2

if route_chosen xtest; then
  # The idle program runs on a display of its own for as long as the XTest series do.
  series_display
  (
    PIDS=()
    trap stop_processes EXIT
    idle_program "$NEW_DISPLAY"
  ) 2>/dev/null &
  idle=$!
  for load in quiet busy; do
    series_display
    run_series xtest "$load" series_xtest "$NEW_DISPLAY"
    run_series xdotool-loop "$load" series_xdotool_loop "$NEW_DISPLAY"
    run_series xdotool-repeat "$load" series_xdotool_repeat "$NEW_DISPLAY"
  done
  touch "$RESULTS/idle.done"
  wait "$idle" || true
  # The series' displays go too: the start-up is timed on a quiet machine.
  stop_processes
  time_start_up "$STARTS"
fi

if route_chosen wine; then
  if [ -x /usr/lib/wine/wine64 ] || [ -x /usr/lib/wine/wine ]; then
    series_display
    # A prefix of the benchmark's own: a shared one would tie its wineserver to another X display.
    OWN_PREFIX=1
    WINEPREFIX=$(mktemp -d /tmp/timedkey-bench-wine.XXXXXX)
    export WINEPREFIX
    DISPLAY=$NEW_DISPLAY setup_wine
    run_series wine quiet series_wine "$NEW_DISPLAY"
    stop_processes
  else
    echo "Wine could not be set up" >"$RESULTS/wine.err"
  fi
fi

if route_chosen vk; then
  for load in quiet busy; do
    run_series vk "$load" series_vk
    run_series wtype-loop "$load" series_wtype_loop
  done
fi

if route_chosen uinput; then
  # The guest writes into the checkout, which it shares.
  guest_results=build/bench/guest
  rm -rf "$guest_results"
  mkdir -p "$guest_results"
  echo "series in the virtual machine ($(date -u +%H:%M:%S))" >&2
  bash tests/vm/run.sh --timeout 3600 -- bash bench/guest.sh "$guest_results" "$PRESSES" >"$RESULTS/guest.out" 2>&1 ||
    echo "the virtual machine's run failed: $(tail -n 3 "$RESULTS/guest.out" | tr '\n' ' ')" >"$RESULTS/uinput.err"
  cp -r "$guest_results"/. "$RESULTS/"
fi

if route_chosen portal; then
  echo "the portal's figures from tests/desktops/gnome_keys.sh ($(date -u +%H:%M:%S))" >&2
  bash tests/desktops/gnome_keys.sh >"$RESULTS/gnome.out" 2>&1 || true
  grep '^measure: ' "$RESULTS/gnome.out" >"$RESULTS/portal.measure" ||
    echo "gnome_keys.sh printed no figures: $(tail -n 2 "$RESULTS/gnome.out" | tr '\n' ' ')" >"$RESULTS/portal.measure"
fi

if route_chosen footprint; then
  echo "footprint on each desktop ($(date -u +%H:%M:%S))" >&2
  footprint debian12 "$LINUX_PROGRAM"
  if [ -x build/debian13/timedkey ] && [ "$(id -u)" = 0 ]; then
    # shellcheck source=tests/desktops/debian13.sh
    source tests/desktops/debian13.sh
    FOOTPRINT_ROOT=$(mktemp -d /tmp/timedkey-bench-root.XXXXXX)
    if new_gnome_root "$FOOTPRINT_ROOT" >"$RESULTS/footprint.debian13.err" 2>&1; then
      footprint debian13 "$PWD/build/debian13/timedkey" in_debian13_root
    fi
    remove_root "$FOOTPRINT_ROOT"
  else
    echo "no Debian 13 build (tests/desktops/debian13_build.sh makes it), or not root" >"$RESULTS/footprint.debian13.err"
  fi
fi

bash bench/table.sh "$RESULTS" "$PRESSES" "$((SECONDS - started))"
