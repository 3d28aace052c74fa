# Stopping the program inside a key press, to kill it there: gdb stops it as its key route is about to send
# a key-up, the key-down of the same press already sent or held back by the route.
#
#   start_stopped_in_press CALL PRESSES OUT COMMAND...
#                          runs COMMAND under gdb, which lets PRESSES whole presses through and stops it at
#                          the key-up of the next one: CALL is a function the route calls once for each
#                          key-down and once for each key-up (its Send, or the call into the library that
#                          sends each event, such as XTestFakeKeyEvent). gdb's output goes to OUT. Sets
#                          GDB_PID, for the caller to stop with its processes: gdb ends the program with it
#   attach_stopped_in_press PID CALL OUT
#                          the same for the running program PID, at the key-up of its next press (where it
#                          cannot start under gdb, in a root of another release); gdb lets it go on its end
#   stopped_in_press       the program is stopped there
#   stopped_program        prints the pid of the program gdb runs
#   let_gdb_end            once the program is killed: gdb reaps it and ends
# Needs wait.sh and WORK.
# shellcheck shell=bash

# gdb with a breakpoint at CALL ($1) that passes over $2 calls, started by gdb's command $3 (run, continue)
# on what the arguments "${@:5}" name; its output to $4, where it tells that it stopped, after the calls that
# led there.
run_gdb_to_stop() {
  local call=$1 skip=$2 start=$3
  GDB_OUT=$4
  shift 4
  rm -f "$WORK/gdb.go"
  mkfifo "$WORK/gdb.go"
  # Held open both ways, so that gdb's read neither blocks at its open nor outlives the script: it ends at
  # let_gdb_end's line, or when the script ends and the last writer goes.
  exec 7<>"$WORK/gdb.go"
  gdb -nx -q -batch -iex 'set debuginfod enabled off' -ex 'set startup-with-shell off' \
    -ex 'set breakpoint pending on' -ex 'handle all nostop noprint pass' \
    -ex "break $call" -ex "ignore 1 $skip" -ex "$start" -ex 'bt 8' \
    -ex "shell echo $STOP_MARK; read -r _ <$WORK/gdb.go" "$@" >"$GDB_OUT" 2>&1 </dev/null &
  GDB_PID=$!
}
# Counting calls needs no debug information and no look at the arguments: each press makes two, its down
# then its up, so the call after the next press's down is its up. The program may run through env: gdb
# follows its exec into the program, where the breakpoint takes hold.
start_stopped_in_press() {
  local call=$1 presses=$2 out=$3
  shift 3
  run_gdb_to_stop "$call" $((2 * presses + 1)) run "$out" --args "$@"
  STOPPED_PID=""
}
# The program and its libraries are read through its own root, which may be another release's, in other
# namespaces: gdb finds neither by itself there.
attach_stopped_in_press() {
  run_gdb_to_stop "$2" 1 continue "$3" -iex "set sysroot /proc/$1/root" "/proc/$1/exe" -p "$1"
  STOPPED_PID=$1
}
STOP_MARK="timedkey tests: stopped inside a press"
stopped_in_press() { grep -q "^$STOP_MARK\$" "$GDB_OUT"; }
stopped_program() {
  if [ -n "$STOPPED_PID" ]; then echo "$STOPPED_PID"; else pgrep -P "$GDB_PID" | head -n 1; fi
}
let_gdb_end() {
  echo >&7
  exec 7>&-
  wait_for 30 gone "$GDB_PID"
}
