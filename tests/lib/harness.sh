# The one harness of the shell tests, the benchmark and scripts/test.sh: source this file (and wine.sh for
# the Windows build under Wine). What each piece offers is listed at its top:
#   count.sh    record / pass / fail / check / finish: counting cases and the closing "N passed, M failed"
#   wait.sh     wait_for (a state, up to a limit x WAIT_SCALE), PIDS and stopping processes, cleanup,
#               start_test
#   display.sh  start_xvfb / start_display / ensure_display: Xvfb on a number it claims itself
#   window.sh   TITLE, F5_ENTRY, the Linux builds, start_linux_test, finding and driving the window,
#               screenshots, key logs
#   wine.sh     setup_wine (one Wine set-up and environment), start_windows_test, the Windows receiver,
#               the program under Wine, the focus probe, fill_in_windows_run
#   typer.sh    run_typer / type_keys: a keyboard of the tests' own where xdotool cannot type (Wayland)
#   timing.sh   now_ms / press_timing: the figures of a run's presses, printed, never judged
#   timeline.sh timeline_check: a run's presses against their ticks, each a down and its up, none after the stop
#   press_stop.sh  start_stopped_in_press: the program under gdb, stopped inside a key press to be killed
#   sway.sh     start_headless_sway, and sway_has_input / sway_has_window / focus_in_sway in any sway
#   wire_frame.sh  wire_frame: who draws the program's window frame on Wayland, from its wire
#   guest_servers.sh  udevd, Xorg and sway for the uinput tests in the virtual machine
#   accessibility.sh  in_own_session_bus, start_accessibility_bus, ATSPI: the windows as AT-SPI shows them
# shellcheck shell=bash

TESTS_LIB=$(CDPATH="" cd -- "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/lib/count.sh
source "$TESTS_LIB/count.sh"
# shellcheck source=tests/lib/wait.sh
source "$TESTS_LIB/wait.sh"
# shellcheck source=tests/lib/display.sh
source "$TESTS_LIB/display.sh"
# shellcheck source=tests/lib/window.sh
source "$TESTS_LIB/window.sh"
# shellcheck source=tests/lib/typer.sh
source "$TESTS_LIB/typer.sh"
# shellcheck source=tests/lib/timing.sh
source "$TESTS_LIB/timing.sh"
# shellcheck source=tests/lib/timeline.sh
source "$TESTS_LIB/timeline.sh"
# shellcheck source=tests/lib/press_stop.sh
source "$TESTS_LIB/press_stop.sh"
# shellcheck source=tests/lib/sway.sh
source "$TESTS_LIB/sway.sh"
# shellcheck source=tests/lib/wire_frame.sh
source "$TESTS_LIB/wire_frame.sh"
# shellcheck source=tests/lib/accessibility.sh
source "$TESTS_LIB/accessibility.sh"
