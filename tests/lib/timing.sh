# Press timing of a run, for the figures each key route is known by: how long after the start click the first
# press came, beyond its tick, and the gaps between presses. Prints figures; never judges them (a loaded
# machine would make any limit flaky).
#
#   now_ms                          the epoch time in milliseconds, as the receivers stamp their lines
#   press_timing LOG WORD CLICK N   for the lines of LOG (epoch ms first) whose second field is WORD, at
#                                   interval N seconds after a start click at epoch ms CLICK (or "" where
#                                   the first press was not seen): the first press's delay past its tick and
#                                   the gaps' min, mean and max
# shellcheck shell=bash

now_ms() {
  local now=$EPOCHREALTIME
  echo $((${now/./} / 1000))
}

press_timing() {
  awk -v word="$2" -v click="$3" -v n="$4" '
    $2 == word {
      if (k++ == 0) first = $1
      else { gap = $1 - last; sum += gap; if (k == 2 || gap < min) min = gap; if (gap > max) max = gap }
      last = $1
    }
    END {
      if (k == 0) { print "no press"; exit }
      if (click != "") printf "first press %d ms past its tick; ", first - click - n * 1000
      if (k > 1) printf "%d presses, gaps %d/%d/%d ms (min/mean/max)", k, min, sum / (k - 1), max
      print ""
    }' "$1"
}
