# Shell functions the test scripts share: PASS/FAIL tally, polling, process clean-up, X windows and screenshots.
# shellcheck shell=bash disable=SC2034 # the tally, PIDS and what the window checks set are read by the scripts

TESTS_LIB=$(CDPATH="" cd -- "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# --- Tally: every script ends with the line "N passed, M failed" and fails when M is not 0.
passed=0
failed=0
pass() {
  echo "PASS: $1"
  passed=$((passed + 1))
}
fail() {
  echo "FAIL: $1"
  failed=$((failed + 1))
}
# Runs a command and counts it as check $1 by its exit status.
check() {
  local name=$1
  shift
  if "$@"; then pass "$name"; else fail "$name"; fi
}
# Counts a case that prints its own PASS or FAIL line, by the case's exit status.
tally() {
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
}
# Counts case $1 from its failure reasons $2 (none: passed); $3 are the details that explain either verdict.
record() {
  if [ -z "$2" ]; then
    passed=$((passed + 1))
    echo "PASS $1: $3"
  else
    failed=$((failed + 1))
    echo "FAIL $1:$2 ($3)"
  fi
}
finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit
}

# --- Polling.
# Seconds between two looks of wait_for.
WAIT_STEP=0.1
# wait_for waits this many times longer (a whole number): an emulated machine, such as the test guest, is
# several times slower at everything, while what the tests count stays the same.
WAIT_SCALE=${WAIT_SCALE:-1}
# Runs "${@:2}" until it succeeds or $1 seconds (fractions allowed) have passed. Polling instead of a fixed
# sleep: start-up, focus changes and ticks take a variable time on a loaded machine. The deadline is kept
# in microseconds of bash's own clock, so that no look costs a process and no timeout is cut to whole seconds.
wait_for() {
  local whole=${1%%.*} fraction=${1#*.}
  [ "$fraction" != "$1" ] || fraction=""
  fraction=${fraction}000000
  local deadline=$((${EPOCHREALTIME/[.,]/} + (whole * 1000000 + 10#${fraction:0:6}) * WAIT_SCALE))
  shift
  until "$@"; do
    ((${EPOCHREALTIME/[.,]/} < deadline)) || return 1
    sleep "$WAIT_STEP"
  done
}

# --- Processes. Scripts add what they start in the background to PIDS.
PIDS=()
gone() { ! kill -0 "$1" 2>/dev/null; }
all_gone() {
  local pid
  for pid in "$@"; do gone "$pid" || return 1; done
}
# A process that ignores the polite request gets KILL after 5 s: it must neither hang the test nor outlive it.
stop_pids() {
  local pid
  for pid in "$@"; do kill "$pid" 2>/dev/null || true; done
  wait_for 5 all_gone "$@" || true
  for pid in "$@"; do
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
stop_processes() {
  stop_pids "${PIDS[@]}"
  PIDS=()
}
# CPU time process $1 has used, in clock ticks (user and system); 0 once it is gone. The fault checks and the
# benchmark both weigh what a program costs while it runs.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }

# Starts a private Xvfb when no display is set (OWN_DISPLAY=1 marks it for cleanup).
ensure_display() {
  [ -z "${DISPLAY:-}" ] || return 0
  # shellcheck source=scripts/display.sh
  source "$TESTS_LIB/../../scripts/display.sh"
  start_display || exit 1
  OWN_DISPLAY=1
}

# Starts an Xvfb of the script's own with screen $2 (WxHxD), waiting up to $1 seconds for it; adds it to PIDS
# and sets NEW_DISPLAY and NEW_DISPLAY_PID. For a display the script kills on purpose, or one per benchmark
# series so that each keeps its own keyboard focus. -displayfd lets the server pick a free number. Needs WORK.
start_own_xvfb() {
  local file
  file=$(mktemp "$WORK/display.XXXXXX")
  Xvfb -displayfd 3 -screen 0 "$2" -nolisten tcp 3>"$file" >/dev/null 2>&1 &
  NEW_DISPLAY_PID=$!
  PIDS+=("$NEW_DISPLAY_PID")
  wait_for "$1" test -s "$file" || return 1
  NEW_DISPLAY=":$(cat "$file")"
}

# For the EXIT trap: stops the processes, removes the scratch folder WORK and a display of the script's own.
cleanup() {
  stop_processes
  if [ -n "${WORK:-}" ]; then rm -rf "$WORK"; fi
  if [ -n "${OWN_DISPLAY:-}" ]; then stop_display; fi
}

# --- X windows.
# The id of the first window xdotool finds for the search arguments; empty while there is none.
find_window() { xdotool search --all "$@" 2>/dev/null | head -n 1; }
has_window() { [ -n "$(find_window "$@")" ]; }
# Prints the id of the window the search arguments "${@:2}" find, waiting up to $1 seconds for it to appear.
await_window() {
  local timeout=$1
  shift
  wait_for "$timeout" has_window "$@" && find_window "$@"
}
# "x y width height" of a window's client area, in root coordinates.
window_geometry() {
  xwininfo -id "$1" |
    awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
         /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }'
}
# "width height" of the screen.
screen_size() { xwininfo -root | awk '/Width:/ { w = $NF } /Height:/ { h = $NF } END { print w, h }'; }

# A window's _MOTIF_WM_HINTS as "flags functions decorations ...", empty where the window sets none.
motif_hints() { xprop -id "$1" _MOTIF_WM_HINTS | sed -n 's/.*= //p' | tr -d ,; }
# Motif hints: "flags functions decorations"; a set 'all' bit (1) turns the listed bits into exclusions.
# Prints the names of the frame functions and decorations the hints $1 (as motif_hints prints them) allow.
motif_allowed() {
  local flags functions decorations
  read -r flags functions decorations _ <<<"${1:-0 0 0}"
  awk -v flags="$((flags))" -v functions="$((functions))" -v decorations="$((decorations))" '
    function has(value, bit) { return int(value / bit) % 2 }
    function allowed(present, value, bit) { return !present || (has(value, 1) != has(value, bit)) }
    BEGIN {
      split("2 resize 4 move 8 minimize 16 maximize 32 close", f, " ")
      for (i = 1; i < 10; i += 2) if (allowed(has(flags, 1), functions, f[i])) out = out " function:" f[i + 1]
      split("2 border 4 resizeh 8 title 16 menu 32 minimize 64 maximize", d, " ")
      for (i = 1; i < 12; i += 2) if (allowed(has(flags, 2), decorations, d[i])) out = out " decoration:" d[i + 1]
      print out
    }'
}

# Saves window $1 as image $2. A window is mapped before it is painted and a blank capture has a single
# colour, so this fails until the window shows something: poll it with wait_for.
take_screenshot() {
  mkdir -p "$(dirname "$2")"
  import -window "$1" "$2" 2>/dev/null &&
    [ "$(identify -format %k "$2" 2>/dev/null || echo 0)" -gt 1 ]
}

# --- The program window as the desktop shows it, the same for both builds. Each check adds the reasons
# for a failure to the caller's reasons.
# Caption TITLE and a 275x214 client area. Sets name (the caption), x y w h (the client area in root
# coordinates), sw sh (the screen) and dx dy (the offsets of the client area's centre from the screen's,
# doubled to stay whole) for the caller's placement check and details.
check_caption_and_size() {
  name=$(xdotool getwindowname "$1")
  [ "$name" = "$TITLE" ] || reasons+=" caption is '$name';"
  read -r x y w h < <(window_geometry "$1")
  read -r sw sh < <(screen_size)
  [ "$w" = 275 ] && [ "$h" = 214 ] || reasons+=" client area is ${w}x${h}, expected 275x214;"
  dx=$((2 * x + w - sw))
  dy=$((2 * y + h - sh))
}
# A frame that closes and resizes, with a title and a menu but no minimize or maximize. Sets hints (the
# window's _MOTIF_WM_HINTS) and allowed (what they allow) for the caller's details.
check_frame() {
  local want
  hints=$(motif_hints "$1")
  allowed=$(motif_allowed "$hints")
  for want in function:close function:resize decoration:title decoration:menu; do
    [[ " $allowed " == *" $want "* ]] || reasons+=" frame lacks $want;"
  done
  for want in function:minimize function:maximize decoration:minimize decoration:maximize; do
    [[ " $allowed " != *" $want "* ]] || reasons+=" frame offers $want;"
  done
}

# --- Key logs: the receivers write one line per event to LOG.
# Lines of LOG that match $1; empty (not 0) while the receiver has not created LOG yet.
count_lines() { grep -c -- "$1" "$LOG" 2>/dev/null || true; }
more_lines() { [ "$(count_lines "$1")" -gt "$2" ]; }
# At least $2 lines of LOG match $1; false, without an error, while LOG does not exist yet: the Wine
# receiver creates its log itself, and the benchmark looks from outside the series before that.
at_least_lines() {
  local n
  n=$(count_lines "$1")
  [ -n "$n" ] && [ "$n" -ge "$2" ]
}
