#!/usr/bin/env bash
# The benchmark's table: figures from what bench/run.sh measured, each route beside its peer.
#   bash bench/table.sh RESULTS PRESSES SECONDS
# RESULTS holds what bench/measure.sh describes for each series (NAME.stamps, .start, .cpu, .kb, .err), the
# idle program's CPU (idle.cpu), the start-up times (shown.ms) and the portal's figures (portal.measure);
# PRESSES is what each series was to reach; SECONDS how long the run took. WINDOWS_PRESET names the Windows
# build.
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_NUMERIC=C
RESULTS=$1
PRESSES=$2
TOOK=$3

# Series $1's figures: "presses first worst p95 cpu-per-minute peak-MB", "-" for each one missing. Press k
# is due at tick 0 plus k seconds; its offset is how late (or early) it came, signed in $1.offsets; the
# first press's offset is its delay past its tick; worst and p95 are of the offsets' sizes.
figures() {
  local stamps="$RESULTS/$1.stamps" start first cpu="-" peak="-"
  [ -s "$RESULTS/$1.cpu" ] && cpu=$(awk '{ printf "%.3f", $1 / $2 * 60 }' "$RESULTS/$1.cpu")
  [ -s "$RESULTS/$1.kb" ] && peak=$(awk '{ printf "%.1f", $1 / 1024 }' "$RESULTS/$1.kb")
  if [ ! -s "$stamps" ] || [ ! -s "$RESULTS/$1.start" ]; then
    echo "- - - - $cpu $peak"
    return
  fi
  start=$(cat "$RESULTS/$1.start")
  # A press that never arrived leaves a gap of about two seconds: the next one belongs to the tick after.
  awk -v start="$start" '{ step = NR == 1 ? 1 : int(($1 - last) / 1000 + 0.5); k += step < 1 ? 1 : step; last = $1
    printf "%.3f\n", $1 - start - k * 1000 }' "$stamps" >"$RESULTS/$1.offsets"
  first=$(awk 'NR == 1 { printf "%d", $1 }' "$RESULTS/$1.offsets")
  # Nearest-rank 95th percentile of the offsets' sizes.
  awk '{ print $1 < 0 ? -$1 : $1 }' "$RESULTS/$1.offsets" | sort -g |
    awk -v first="$first" -v cpu="$cpu" -v peak="$peak" '{ v[NR] = $1 }
      END { printf "%d %s %d %d %s %s\n", NR, first, v[NR], v[int(NR * 0.95 + 0.999999)], cpu, peak }'
}
# What went wrong in series $1, if anything did.
errors_of() {
  [ -s "$RESULTS/$1.err" ] || return 0
  echo "  ($1: $(tr '\n' ' ' <"$RESULTS/$1.err"))"
}

# A figure that cannot be true fails the benchmark instead of being printed. The grid starts as the start
# click reaches the X server or the compositor, before the program hears of it, so no press comes earlier
# than the clocks' reading and the timers' rounding allow (EARLY_MS, as the tests' timeline has it); nor can
# a press be late by more than the whole run lasts. Either means the stamps and the grid are not on one clock.
EARLY_MS=50
UNTRUE=()
# Prints why series $1's figures cannot be true, and succeeds, where they cannot; figures has written its
# offsets.
untrue() {
  [ -s "$RESULTS/$1.stamps" ] || return 1
  [ -s "$RESULTS/$1.start" ] || { echo "no tick 0 ($1.start) to put its presses on a grid"; return 0; }
  awk -v early="$EARLY_MS" -v run="$((PRESSES * 1000))" '
    ($1 < -early || $1 > run) && ++bad <= 3 { printf "press %d %.0f ms off its tick; ", NR, $1 }
    END { if (bad) printf "a press cannot come more than %d ms before its tick or more than the run'"'"'s %d ms after it", early, run; exit !bad }' \
    "$RESULTS/$1.offsets"
}

row() { printf '%-40s %-5s %7s %7s %7s %7s %9s %8s\n' "$@"; }
# A row for each series that ran (run_series left its errors file), or why its figures cannot be true.
series_row() { # label series load
  local figures why
  [ -e "$RESULTS/$2.err" ] || return 0
  figures=$(figures "$2")
  if why=$(untrue "$2"); then
    printf '%-40s %-5s %s\n' "$1" "$3" "FAILED, figures that cannot be true: $why"
    UNTRUE+=("$2")
    return
  fi
  # shellcheck disable=SC2086 # the figures are six words
  row "$1" "$3" $figures
}
# timedkey's figure over the peer's, for each of worst, p95, CPU and peak: "0.02 0.05 0.40 3.10".
ratios() {
  local ours peers
  ours=$(figures "$1")
  peers=$(figures "$2")
  awk -v a="$ours" -v b="$peers" 'BEGIN { split(a, x, " "); split(b, y, " ")
    for (i = 3; i <= 6; i++) printf "%s%s", (x[i] == "-" || y[i] == "-" || y[i] == 0 ? "-" : sprintf("%.2f", x[i] / y[i])), (i < 6 ? " " : "\n") }'
}

echo
echo "timedkey benchmark, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $((TOOK / 60)) min; interval 1 s,"
echo "$PRESSES presses per series, one series after another; offsets in ms from each series' grid of ticks"
row "series" "load" "presses" "first" "worst" "p95" "CPU s/min" "peak MB"
for load in quiet busy; do
  suffix=""
  [ "$load" = quiet ] || suffix=-busy
  series_row "XTest: timedkey on Xvfb" "xtest$suffix" "$load"
  series_row "  sleep 1; xdotool key F5 (loop)" "xdotool-loop$suffix" "$load"
  series_row "  xdotool key --repeat (1 s delay) F5" "xdotool-repeat$suffix" "$load"
  series_row "virtual keyboard: timedkey on sway" "vk$suffix" "$load"
  series_row "  sleep 1; wtype -k space (loop)" "wtype-loop$suffix" "$load"
  series_row "uinput: timedkey in the VM's sway" "uinput$suffix" "$load"
  series_row "  sleep 1; ydotool key F5 (+ydotoold)" "ydotool-loop$suffix" "$load"
done
series_row "Windows program under Wine (XTest)" wine quiet
for series in wine xtest xdotool-loop xdotool-repeat vk wtype-loop uinput ydotool-loop; do
  errors_of "$series"
  errors_of "$series-busy"
done

echo
echo "timedkey over its peer (worst, p95, CPU, peak memory; below 1: timedkey's is smaller)"
printf '%-40s %-29s %s\n' "route" "quiet" "two busy loops"
printf '%-40s %-29s %s\n' "XTest / xdotool loop" "$(ratios xtest xdotool-loop)" "$(ratios xtest-busy xdotool-loop-busy)"
printf '%-40s %-29s %s\n' "virtual keyboard / wtype loop" "$(ratios vk wtype-loop)" "$(ratios vk-busy wtype-loop-busy)"
printf '%-40s %-29s %s\n' "uinput / ydotool loop" "$(ratios uinput ydotool-loop)" "$(ratios uinput-busy ydotool-loop-busy)"
echo
echo "portal on headless GNOME: no command-line tool presses through it; tests/desktops/gnome_keys.sh's figures"
echo "  (interval 1 s, quiet): $(sed 's/^measure: //' "$RESULTS/portal.measure" 2>/dev/null || echo "not run")"

# The footprint's block, where it ran.
footprint_table() {
  compgen -G "$RESULTS/footprint.*" >/dev/null || return 0
  echo
  echo "peak memory (MB), idle, 4 s after start, by desktop: x11 Xvfb; sway (it draws the frame); weston"
  echo "(it draws none: the program's own frame); weston-x (the same beside an X display: XWayland, as on GNOME)"
  printf '%-40s %8s %8s %8s %8s\n' "build" x11 sway weston weston-x
  for release in debian12 debian13; do
    local cells=() desktop kb label
    for desktop in x11 sway weston weston-x; do
      kb="$RESULTS/footprint.$release.$desktop.kb"
      cells+=("$([ -s "$kb" ] && awk '{ printf "%.1f", $1 / 1024 }' "$kb" || echo "-")")
    done
    label="Debian 12 (Qt 6.4), build/linux"
    [ "$release" = debian12 ] || label="Debian 13 (Qt 6.8), build/debian13"
    printf '%-40s %8s %8s %8s %8s\n' "$label" "${cells[@]}"
    [ ! -s "$RESULTS/footprint.$release.err" ] || echo "  ($release: $(tail -n 3 "$RESULTS/footprint.$release.err" | tr '\n' ' '))"
  done
}
footprint_table

size_mb() { [ -e "$1" ] && awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.2f", b / 1048576 }' || echo "-"; }
idle_cpu=$([ -s "$RESULTS/idle.cpu" ] && awk '{ printf "%.4f", $1 / $2 * 60 }' "$RESULTS/idle.cpu" || echo "-")
shown=$([ -s "$RESULTS/shown.ms" ] && sort -g "$RESULTS/shown.ms" | awk '{ v[NR] = $1 } END { printf "%.0f", v[int((NR + 1) / 2)] }' || echo "-")
shown_all=$(tr '\n' ' ' 2>/dev/null <"$RESULTS/shown.ms" || true)
frow() { printf '%-40s %s\n' "$@"; }
echo
frow "CPU while idle (s per min)" "$idle_cpu"
frow "start to window shown (ms, median)" "$shown (of: ${shown_all% })"
frow "size build/linux/timedkey (MB)" "$(size_mb build/linux/timedkey)"
frow "size windows-i686 .exe (MB)" "$(size_mb build/windows-i686/timedkey.exe)"

if [ ${#UNTRUE[@]} -gt 0 ]; then
  echo "the benchmark failed: figures that cannot be true in series ${UNTRUE[*]} (above)" >&2
  exit 1
fi
