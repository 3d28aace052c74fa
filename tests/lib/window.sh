# The program's window from outside, as a user drives it under X, and the key logs of the receivers.
#
#   TITLE, BOX_TITLE, F5_ENTRY                       the main window's caption, the message boxes', an
#                                                    entry that presses F5
#   LINUX_PROGRAM, LINUX_RECEIVER                    the Linux builds under test
#   find_window / has_window / await_window SECONDS ARGS...   a window that `xdotool search ARGS` finds
#   fill_in_run WINDOW INTERVAL XDOTOOL-ARGS...      types a run into the Linux window, up to the start button
#   fill_in_run_by WINDOW INTERVAL COMMAND...        the same, with a command of the caller's in the key box
#   window_geometry, screen_size, take_screenshot, check_caption_and_size, check_frame   the window as shown
#   check_icon WINDOW                                 its _NET_WM_ICON is the program's icon, every size
#   check_key_box_rows RUN-AGAIN LAST                 the key box holds its 128 rows as shipped
#   count_lines / more_lines / at_least_lines PATTERN N   lines of the receiver's LOG
#   events_of / events_from LINE [EVENTS]             LOG's events from a line on ("press Z 52|release Z 52|")
#   keys_down LINE OP N                               LOG's keys left down from a line on, compared: -eq 0
#   press_gaps LINE                                   the gaps between LOG's presses (figures; the timeline judges)
#   wayland_focused CLIENT-LOG                        a Wayland client (WAYLAND_DEBUG=client) has the keyboard
#   check_device_log EVDEV-LOG                        LOG's key events are a run of those an input device sent
#   start_linux_test NAME [BUILDS...]                 checks the builds, EXIT trap, a display, WORK
# Needs wait.sh.
# shellcheck shell=bash disable=SC2034 # the names and what the window checks set are read by the scripts

TITLE="橙枫纸鸢定时按键工具"
# The program's message boxes (errors, the notice about the key route) carry the application's name.
BOX_TITLE="timedkey"
# shellcheck disable=SC2016 # the $ is the hex prefix the key box takes
F5_ENTRY='vk_F5=$74;'
LINUX_PROGRAM=build/linux/timedkey
LINUX_RECEIVER=build/linux/tests/e2e/key_receiver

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

# As a user of the Linux program's X window $1: the interval edit has the focus at start; selects it and
# types interval $2, Tab leads to the key box, where `xdotool "${@:3}"` picks the key (type an entry, or
# key Down ...), and Tab again to the start button, which then has the focus: the caller presses space.
fill_in_run() { fill_in_run_by "$1" "$2" xdotool "${@:3}"; }
# As fill_in_run, with command "${@:3}" in the key box: a function of the caller's where that takes more
# than one xdotool command, since `xdotool type` takes every word after it as text to type.
fill_in_run_by() {
  local window=$1 interval=$2
  shift 2
  xdotool windowfocus --sync "$window"
  xdotool key ctrl+a
  xdotool type -- "$interval"
  xdotool key Tab
  "$@"
  xdotool key Tab
}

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
# The key box holds its 128 rows as shipped, the last one pressing $2: from the first row the 127th Down
# reaches it, and one more Down finds no row past it. Command $1 KEYS... stops the run going on, presses
# `xdotool key KEYS...` in the key box, starts again and sets AGAIN to what the next presses pressed. Sets
# rows (what was seen) for the caller's details.
check_key_box_rows() {
  local run_again=$1 last=$2 row128
  "$run_again" --repeat 129 --delay 5 Down key --repeat 129 --delay 5 Up key --repeat 127 --delay 5 Down
  row128=$AGAIN
  [ "$row128" = "$last" ] || reasons+=" the 128th row pressed '$row128', expected '$last' (a row was added or moved);"
  "$run_again" Down
  [ "$AGAIN" = "$last" ] ||
    reasons+=" a Down past the 128th row pressed '$AGAIN', expected '$last' (the list has more rows);"
  rows="the 128th row pressed '$row128', a Down past it '$AGAIN'"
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

# Window $1 carries the program's icon in _NET_WM_ICON, as an X11 window manager reads it: the images of
# res/icons/, each size, each pixel (tests/lib/net_wm_icon.py). Sets icon (what was seen) for the caller's
# details.
check_icon() {
  if icon=$(python3 "$TESTS_LIB/net_wm_icon.py" "$1" res/icons); then
    icon="icon $icon"
  else
    reasons+=" icon: $icon;"
    icon="icon wrong"
  fi
}

# The Wayland client of WAYLAND_DEBUG=client log $1 has the keyboard focus: its last keyboard enter or leave
# was an enter.
wayland_focused() { grep -E 'wl_keyboard[@#][0-9]+\.(enter|leave)\(' "$1" | tail -n 1 | grep -q '\.enter('; }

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
# File $1 has at least $4 lines that match $3 after its first $2.
lines_after() { [ "$(tail -n +$(($2 + 1)) "$1" | grep -c -- "$3")" -ge "$4" ]; }
# The events of LOG from line $1 on, as kind, key name and code: "press Z 52|release Z 52|".
events_of() { tail -n +"$1" "$LOG" 2>/dev/null | awk '{ print $2, $3, $4 }' | tr '\n' '|'; }
# LOG, from line $1 on, holds exactly the events "$2" (as events_of prints them).
events_from() { [ "$(events_of "$1")" = "$2" ]; }
# LOG, from line $1 on, holds presses less releases (the keys left down) OP N: keys_down LINE -eq 0, say.
keys_down() {
  local from down
  from=$(tail -n +"$1" "$LOG")
  down=$(($(grep -c ' press ' <<<"$from") - $(grep -c ' release ' <<<"$from")))
  test "$down" "$2" "$3"
}
# The gaps in milliseconds between the presses of LOG from line $1 on: "2003 1998 ".
press_gaps() { tail -n +"$1" "$LOG" | awk '$2 == "press" { if (last) printf "%d ", $1 - last; last = $1 }'; }
# The key events that an input device sent (log $1 of the evdev reader) hold, one for one and in a row,
# those the receiver got (LOG, "<ms> <press|release> <keysym> <keycode>"), whose XKB keycode is the input
# event code + 8. Events before and after that run went to the window that had the focus before or after
# the receiver (the program's own, while it is started or stopped). Prints what it found, or why it failed.
check_device_log() {
  awk '
    FILENAME == ARGV[1] { if ($2 == "press" || $2 == "release") want[++n] = ($2 == "press" ? "down " : "up ") ($4 - 8); next }
    $2 == "down" || $2 == "up" || $2 == "repeat" { got[++m] = $2 " " $3 }
    END {
      if (n == 0 || m < n) { printf "the device sent %d key events, the receiver got %d", m, n; exit 1 }
      for (skip = 0; skip <= m - n; skip++) {
        for (i = 1; i <= n && got[skip + i] == want[i]; i++) {}
        if (i > n) { printf "; from the device: %d events, %d of them to the receiver: %s", m, n, want[1] " .. " want[n]; exit 0 }
      }
      printf "the receiver'"'"'s events are not a run of the device'"'"'s"; exit 1
    }' "$LOG" "$1"
}

# For a Linux test script $1: checks that the builds "${@:2}" (default: the program and its receiver) are
# there, installs cleanup for the exit, starts a display unless there is one, and makes the scratch folder
# WORK.
start_linux_test() {
  local name=$1 binary builds
  shift
  builds=("$@")
  [ $# -gt 0 ] || builds=("$LINUX_PROGRAM" "$LINUX_RECEIVER")
  for binary in "${builds[@]}"; do
    [ -x "$binary" ] || { echo "$name: $binary is missing; build the linux preset first" >&2; exit 2; }
  done
  start_test "$name"
  ensure_display
}
