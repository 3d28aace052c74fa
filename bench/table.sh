#!/usr/bin/env bash
# The benchmark's table: figures from what bench/run.sh measured, beside the targets.
#   bash bench/table.sh WORK PRESSES MODE
# WORK holds each series' press stamps (<series>.stamps, epoch ms) or its errors (<series>.err), the CPU
# figures (running.cpu, idle.cpu: "ticks seconds"), the peak memory (peak.kb) and the start-up times
# (shown.ms); PRESSES is what each series was to reach; MODE says how the series ran. WINDOWS_PRESET names
# the Windows build.
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_NUMERIC=C
WORK=$1
PRESSES=$2
MODE=$3

# --- Figures. Prints "presses max|offset| drift p50 p99" in ms, or "-" when the series did not run.
timing() {
  local stamps="$WORK/$1.stamps" errors
  if [ ! -s "$stamps" ]; then
    errors=$(tr "\n" " " 2>/dev/null <"$WORK/$1.err" || true)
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

# met when the program's figure (absolute) is within the limit and below both alternatives'.
verdict() { # value limit alternative...
  awk -v v="$1" -v limit="$2" -v a="$3" -v b="$4" 'function abs(x) { return x < 0 ? -x : x }
    BEGIN { if (v == "-") { print "n/a"; exit }
      ok = (limit == "" || abs(v) <= limit) && (a == "-" || abs(v) < abs(a)) && (b == "-" || abs(v) < abs(b))
      print ok ? "met" : "MISSED" }'
}
row() { printf '%-34s %11s %11s %11s %11s  %-30s %-6s %-6s\n' "$@"; }

echo
echo "timedkey benchmark, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores; each series on its own Xvfb, $MODE"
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
linux_size=$(size_mb build/linux/timedkey)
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
