# Stopping the program inside a key press, to kill it there: gdb runs it and stops it as its key route is
# about to send a key-up, the key-down of the same press already sent or held back by the route.
#
#   start_stopped_in_press CALL PRESSES OUT COMMAND...
#                          runs COMMAND under gdb, which lets PRESSES whole presses through and stops it at
#                          the key-up of the next one: CALL is a function the route calls once for each
#                          key-down and once for each key-up (its Send, or the call into the library that
#                          sends each event, such as XTestFakeKeyEvent). gdb's output goes to OUT. Sets
#                          GDB_PID, for the caller to stop with its processes: gdb ends the program with it
#   stopped_in_press       the program is stopped there
#   stopped_program        prints the pid of the program gdb runs
#   let_gdb_end            once the program is killed: gdb reaps it and ends
# Needs wait.sh and WORK.
# shellcheck shell=bash

start_stopped_in_press() {
  local call=$1 presses=$2 out=$3
  shift 3
  rm -f "$WORK/gdb.stopped" "$WORK/gdb.go"
  mkfifo "$WORK/gdb.go"
  # Held open both ways, so that gdb's read neither blocks at its open nor outlives the script: it ends at
  # let_gdb_end's line, or when the script ends and the last writer goes.
  exec 7<>"$WORK/gdb.go"
  # Counting calls needs no debug information and no look at the arguments: each press makes two, its down
  # then its up, so the call after the next press's down is its up. The program may run through setpriv
  # and env: gdb follows their exec into it, where the breakpoint takes hold.
  gdb -nx -q -batch -iex 'set debuginfod enabled off' -ex 'set startup-with-shell off' \
    -ex 'set breakpoint pending on' -ex 'handle all nostop noprint pass' \
    -ex "break $call" -ex "ignore 1 $((2 * presses + 1))" -ex run \
    -ex "shell echo stopped >$WORK/gdb.stopped; read -r _ <$WORK/gdb.go" --args "$@" >"$out" 2>&1 <&- &
  GDB_PID=$!
}
stopped_in_press() { [ -s "$WORK/gdb.stopped" ]; }
stopped_program() { pgrep -P "$GDB_PID" | head -n 1; }
let_gdb_end() {
  echo >&7
  exec 7>&-
  wait_for 30 gone "$GDB_PID"
}
