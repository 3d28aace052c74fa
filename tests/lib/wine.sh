# The Windows build under Wine: one set-up, one environment, and driving the program as a user would.
#
#   wine_env          exports WINE (the loader), WINDOWS_PRESET (the build that runs here), WINEDEBUG and
#                     WINEDLLOVERRIDES; 32-bit where this kernel runs 32-bit code (or WINEARCH=win32)
#   setup_wine        wine_env and a Wine prefix (WINEPREFIX, made once per run unless given)
#   hold_wine_desktop SECONDS FILE  starts the prefix's desktop and keeps it up until wineserver -k
#   start_windows_test  for a test script: EXIT trap, a display and setup_wine unless the caller did it
#                     (scripts/test.sh does, once); sets PROGRAM and RECEIVER
#   start_receiver, activate_receiver, launch_program, start_program, activate_program, stop_program
#   probe_focus, program_in_front, interval_box_focused, key_box_focused, start_button_focused,
#   interval_box_holds TEXT   what is in front, what has the keyboard and what it holds, as Windows sees it
#   fill_in_windows_run INTERVAL XDOTOOL-ARGS...  types a run into the program, up to the start button
#   fill_in_windows_run_by INTERVAL COMMAND...    the same, with a command of the caller's in the key box
# Sources harness.sh too; uses LOG and WORK of the script.
# shellcheck shell=bash disable=SC2034 # PROGRAM, RECEIVER and the *_WINDOW ids are read by the scripts

# shellcheck source=tests/lib/harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"

# The 32-bit loader cannot start where the kernel has 32-bit emulation turned off; the 64-bit build of the
# same sources then stands in for running the tests.
# winemenubuilder, which each boot of a prefix starts to make desktop menus and file associations, is
# turned off: no test needs those, and under emulation it took some 50 s of CPU per boot beside the tests.
wine_env() {
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  if [ "${WINEARCH:-}" = win32 ] || /usr/lib/wine/wine --version >/dev/null 2>&1; then
    export WINE=/usr/lib/wine/wine WINDOWS_PRESET=windows-i686
    unset WINELOADER
  else
    export WINE=/usr/lib/wine/wine64 WINELOADER=/usr/lib/wine/wine64 WINDOWS_PRESET=windows-x86_64
  fi
}
wineserver() { "$(dirname "$WINE")/wineserver" "$@"; }

# A crashing test program ends with its error instead of waiting for a debugger that nobody attends (Wine's
# own shows a crash dialog and waits): the debugger named cannot start, and without a name Wine would start
# its own.
forgo_crash_debugger() {
  "$WINE" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d no-debugger.exe /f \
    >/dev/null 2>&1
}

setup_wine() {
  wine_env
  export WINEPREFIX="${WINEPREFIX:-$(mktemp -d /tmp/timedkey-wine.XXXXXX)}"
  "$WINE" wineboot -i >/dev/null 2>&1 || true
  forgo_crash_debugger || true
  wineserver -w 2>/dev/null || true
}

# Each Wine program that finds no desktop starts one (explorer) and waits 10 s for it; slower than that, as
# under emulation on a loaded machine, the program makes a desktop without a display driver itself, the
# explorer that comes later gives up, and from then on no program of the prefix can make a window ("The
# explorer process failed to start"). Started by hand, the explorer sets the desktop up, however long that
# takes, and only then starts the receiver's holder, which writes FILE $2 once it could make a window and
# keeps the desktop from closing between two programs; this waits up to $1 seconds for FILE. The first
# program also waits for the prefix's boot, which the explorer thus takes on too.
hold_wine_desktop() {
  rm -f "$2"
  "$WINE" explorer /desktop "$(winpath "$RECEIVER")" --hold "$(winpath "$2")" </dev/null >/dev/null 2>&1 &
  wait_for "$1" test -s "$2"
}

# OWN_PREFIX=1 marks a Wine prefix made for this run alone.
start_windows_test() {
  trap wine_cleanup EXIT
  trap 'exit 130' INT TERM
  if [ -z "${WINE:-}" ] || [ -z "${WINEPREFIX:-}" ] || [ -z "${WINDOWS_PRESET:-}" ]; then
    ensure_display
    [ -n "${WINEPREFIX:-}" ] || OWN_PREFIX=1
    setup_wine
  fi
  PROGRAM="build/${WINDOWS_PRESET}/timedkey.exe"
  RECEIVER="build/${WINDOWS_PRESET}/tests/e2e/key_receiver.exe"
}

# For the EXIT trap: as cleanup, and a prefix of the run's own would otherwise leave its wineserver and a
# few hundred MB behind.
wine_cleanup() {
  stop_processes
  if [ -n "${OWN_PREFIX:-}" ]; then
    wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
  fi
  cleanup
}

# The Windows name of a Unix path: Wine maps the root to drive Z:.
winpath() { printf 'Z:%s' "${1//\//\\}"; }


# Clicks window $1 at client point $2,$3 and waits until the log has one more line matching $4.
# Activation is by mouse click: Wine (take-focus mode) ignores a plain X focus change such as windowfocus.
click_until_logged() {
  local before
  before=$(count_lines "$4")
  xdotool mousemove --window "$1" "$2" "$3" click 1
  wait_for 15 more_lines "$4" "$before"
}
# The receiver's window has nothing clickable, so a click on its client area only activates it.
activate_receiver() { click_until_logged "$RECEIVER_WINDOW" 150 80 ' focus$'; }
# On the program the click lands on bare form background; the control that had the keyboard keeps it.
activate_program() { click_until_logged "$PROGRAM_WINDOW" 30 100 ' blur$'; }

# Starts the key receiver logging to LOG; sets RECEIVER_PID and RECEIVER_WINDOW.
start_receiver() {
  "$WINE" "$RECEIVER" "$(winpath "$LOG")" >/dev/null 2>&1 &
  RECEIVER_PID=$!
  PIDS+=("$RECEIVER_PID")
  RECEIVER_WINDOW=$(await_window 60 --pid "$RECEIVER_PID" --name "^key receiver\$")
}

# Starts the program and waits for its window; sets PROGRAM_PID and PROGRAM_WINDOW.
launch_program() {
  "$WINE" "$PROGRAM" >/dev/null 2>&1 &
  PROGRAM_PID=$!
  PIDS+=("$PROGRAM_PID")
  PROGRAM_WINDOW=$(await_window 60 --pid "$PROGRAM_PID" --name "^${TITLE}\$")
}
# Starts a fresh program so that each case begins from the state a user sees; sets PROGRAM_PID and
# PROGRAM_WINDOW, and on failure NOT_STARTED, why. Wine activates a new top-level window itself: this waits
# until Windows has it in front. (The receiver's loss of the focus would tell nothing where the receiver had
# not had it, as after a program was ended while it was in front.)
start_program() {
  NOT_STARTED=" the program window did not appear;"
  launch_program || return 1
  NOT_STARTED=""
  wait_for 15 program_in_front || NOT_STARTED=" the program's window did not come in front (Windows: $FOCUSED);"
  [ -z "$NOT_STARTED" ]
}
stop_program() { stop_pids "$PROGRAM_PID"; }

# Sets FOCUSED to "<focus class> <focus parent class> <foreground title>", as Windows sees it, and
# FOCUSED_TEXT to the focused control's text. Needs WORK.
probe_focus() {
  rm -f "$WORK/focus.txt"
  "$WINE" "$RECEIVER" --focus "$(winpath "$WORK/focus.txt")" >/dev/null 2>&1
  FOCUSED="$(sed -n 1p "$WORK/focus.txt" 2>/dev/null)"
  FOCUSED_TEXT="$(sed -n 2p "$WORK/focus.txt" 2>/dev/null)"
}
# The program's window is the foreground window.
program_in_front() {
  probe_focus
  [[ "$FOCUSED" == *" $TITLE" ]]
}
# The program's interval box (an EDIT whose parent is the form) has the keyboard.
interval_box_focused() {
  probe_focus
  [[ "$FOCUSED" == "Edit TimedKeyForm $TITLE" ]]
}
# The interval box has the keyboard and holds text $1.
interval_box_holds() { interval_box_focused && [ "$FOCUSED_TEXT" = "$1" ]; }
# The key box (the EDIT of an editable drop-down) has the keyboard.
key_box_focused() {
  probe_focus
  [[ "$FOCUSED" == "Edit ComboBox $TITLE" ]]
}
# The program's start button has the keyboard.
start_button_focused() {
  probe_focus
  [[ "$FOCUSED" == "Button TimedKeyForm $TITLE" ]]
}

# The X focus is on the program's window, where xdotool's keys then go: `windowfocus --sync` gives up on a
# window that is not viewable yet, and says nothing.
program_has_x_focus() {
  xdotool windowfocus --sync "$PROGRAM_WINDOW" 2>/dev/null || true
  [ "$(xdotool getwindowfocus 2>/dev/null)" = "$PROGRAM_WINDOW" ]
}

# As a user of the program's window: a click on the interval box makes sure the keyboard starts there,
# whatever Wine activated (keys typed before Windows and X both moved the focus there would be lost); types
# interval $1, Tab to the key box, where `xdotool "${@:2}"` picks the key, and Tab to the start button.
# Before each key it waits for the state that key needs, as Windows sees it: under emulation and load Wine
# may lag behind the keys, and a key sent before the control that should take it has the focus goes to the
# one that had it. Adds what went wrong to the caller's reasons; the caller presses space.
fill_in_windows_run() { fill_in_windows_run_by "$1" xdotool "${@:2}"; }
# As fill_in_windows_run, with command "${@:2}" in the key box (see fill_in_run_by).
fill_in_windows_run_by() {
  local interval=$1
  shift
  # With no window manager the X focus stays where the last Wine window put it: set on the form first, keys
  # typed after the click cannot reach another window while Wine catches up under load.
  wait_for 15 program_has_x_focus || reasons+=" the X focus did not go to the program's window;"
  xdotool mousemove --window "$PROGRAM_WINDOW" 140 32 click 1
  wait_for 15 interval_box_focused || reasons+=" clicking the interval box did not focus it (focus: $FOCUSED);"
  xdotool key Home shift+End
  xdotool type --delay 20 "$interval"
  # The interval typed has arrived before Tab goes after it.
  wait_for 15 interval_box_holds "$interval" ||
    reasons+=" the interval box did not take '$interval' (focus: $FOCUSED, holding '$FOCUSED_TEXT');"
  xdotool key Tab
  wait_for 15 key_box_focused || reasons+=" Tab did not reach the key box (focus: $FOCUSED, holding '$FOCUSED_TEXT');"
  "$@"
  xdotool key Tab
  wait_for 15 start_button_focused || reasons+=" Tab did not reach the start button (focus: $FOCUSED, holding '$FOCUSED_TEXT');"
}
