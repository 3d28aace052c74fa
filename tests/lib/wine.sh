# Shell functions of the Windows tests under Wine: set-up, paths, the key receiver, the program, activation.
# Sources harness.sh too; uses TITLE and LOG of the script.
# shellcheck shell=bash disable=SC2034 # PROGRAM, RECEIVER and the *_WINDOW ids are read by the scripts

# shellcheck source=tests/lib/harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"

# Installs wine_cleanup for the exit, sets up Wine and a display unless the caller (scripts/test.sh) already
# did, and sets PROGRAM and RECEIVER to the Windows build that runs here. OWN_PREFIX=1 marks a Wine prefix
# made for this run alone.
wine_setup() {
  trap wine_cleanup EXIT
  trap 'exit 130' INT TERM
  if [ -z "${WINE:-}" ] || [ -z "${WINEPREFIX:-}" ] || [ -z "${WINDOWS_PRESET:-}" ]; then
    ensure_display
    # shellcheck source=scripts/display.sh
    source "$TESTS_LIB/../../scripts/display.sh"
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
    "$(dirname "$WINE")/wineserver" -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
  fi
  cleanup
}

# The Windows name of a Unix path: Wine maps the root to drive Z:.
winpath() { printf 'Z:%s' "${1//\//\\}"; }

# The receiver logs focus changes as "# <ms> focus" and "# <ms> blur".
receiver_unfocused() { [ "$(count_lines ' blur$')" -ge "$(count_lines ' focus$')" ]; }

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

# Starts the key receiver logging to LOG; sets RECEIVER_PID and RECEIVER_WINDOW.
start_receiver() {
  "$WINE" "$RECEIVER" "$(winpath "$LOG")" >/dev/null 2>&1 &
  RECEIVER_PID=$!
  PIDS+=("$RECEIVER_PID")
  RECEIVER_WINDOW=$(await_window 60 --pid "$RECEIVER_PID" --name "^key receiver\$")
}

# Starts the program and waits for its window; sets PROGRAM_PID and PROGRAM_WINDOW. Apart from start_program
# for the benchmark, which allows the focus change longer and goes on without it.
launch_program() {
  "$WINE" "$PROGRAM" >/dev/null 2>&1 &
  PROGRAM_PID=$!
  PIDS+=("$PROGRAM_PID")
  PROGRAM_WINDOW=$(await_window 60 --pid "$PROGRAM_PID" --name "^${TITLE}\$")
}
# Starts a fresh program so that each case begins from the state a user sees; sets PROGRAM_PID and
# PROGRAM_WINDOW. Wine activates a new top-level window itself: this waits until the receiver lost the focus.
start_program() {
  launch_program || return 1
  wait_for 15 receiver_unfocused
}
stop_program() { stop_pids "$PROGRAM_PID"; }

# Sets FOCUSED to "<focus class> <focus parent class> <foreground title>", as Windows sees it. Needs WORK.
probe_focus() {
  rm -f "$WORK/focus.txt"
  "$WINE" "$RECEIVER" --focus "$(winpath "$WORK/focus.txt")" >/dev/null 2>&1
  FOCUSED="$(cat "$WORK/focus.txt" 2>/dev/null)"
}
# The program's interval box (an EDIT whose parent is the form) has the keyboard.
interval_box_focused() {
  probe_focus
  [[ "$FOCUSED" == "Edit TimedKeyForm $TITLE" ]]
}
# The program's start button has the keyboard.
start_button_focused() {
  probe_focus
  [[ "$FOCUSED" == "Button TimedKeyForm $TITLE" ]]
}
