# A keyboard of the tests' own for a Wayland compositor, where xdotool cannot type: a program that types each
# line of its standard input (tests/e2e/linux/typed_keys.h) and prints a line with "typed LINE" after it.
#
#   run_typer COMMAND...   runs COMMAND as the typer, its input a FIFO on descriptor 8, its output in
#                          WORK/typer.out (added to PIDS)
#   type_keys LINE...      types each line, and waits up to STARTUP seconds until the typer has typed them
# Needs wait.sh and WORK.
# shellcheck shell=bash

run_typer() {
  TYPED=0
  rm -f "$WORK/typer.in"
  mkfifo "$WORK/typer.in"
  "$@" <"$WORK/typer.in" >"$WORK/typer.out" 2>&1 &
  PIDS+=("$!")
  exec 8>"$WORK/typer.in"
}
# Counted rather than matched: the same line typed twice must wait for its second time.
typer_has_typed() { [ "$(grep -c 'typed ' "$WORK/typer.out")" -ge "$TYPED" ]; }
type_keys() {
  local line
  for line in "$@"; do
    # In a subshell: a typer that has died fails the line rather than end the script with SIGPIPE.
    (echo "$line" >&8) 2>/dev/null || return 1
    TYPED=$((TYPED + 1))
  done
  wait_for "$STARTUP" typer_has_typed
}
