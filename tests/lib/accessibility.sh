# The program's windows as a screen reader reads them, over AT-SPI on a session bus of the test's own.
#   in_own_session_bus SCRIPT ARGS...  runs the test again inside dbus-run-session, once (call it first)
#   start_accessibility_bus            starts the accessibility bus on it; fails with a reason in REASON
#   ATSPI                              the reader: "${ATSPI[@]}" COMMAND (see atspi_window.py); programs
#                                      started with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 show on it
#   stand_in_opener DIR SECONDS        writes DIR/xdg-open, a website opener that notes each argument as a
#                                      line of the file OPENED; while the file OPENER_BUSY exists it blocks for
#                                      SECONDS, as an opener does that waits for the browser it started, and
#                                      writes its processes to OPENER_BUSY.began as it begins, and
#                                      OPENER_BUSY.ended at its end (both names set by the caller)
#   blocking_opener_began SECONDS      waits up to SECONDS until the blocking opener began; its processes
#                                      are added to PIDS, so that the test's end stops them
# shellcheck shell=bash disable=SC2034 # ATSPI and REASON are read by the scripts that source this

in_own_session_bus() {
  [ -z "${TIMEDKEY_ACCESSIBILITY_BUS:-}" ] || return 0
  exec dbus-run-session -- env TIMEDKEY_ACCESSIBILITY_BUS=1 bash "$@"
}

# The system's python3 has pyatspi; another one first on PATH may not.
ATSPI=(/usr/bin/python3 "$TESTS_LIB/atspi_window.py")

accessibility_bus_up() {
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1
}

start_accessibility_bus() {
  if ! [ -x /usr/libexec/at-spi-bus-launcher ] || ! /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
    REASON="AT-SPI is not installed (Debian packages at-spi2-core and python3-pyatspi)"
    return 1
  fi
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  PIDS+=("$!")
  wait_for 10 accessibility_bus_up && return 0
  REASON="at-spi-bus-launcher did not answer within 10 s"
  return 1
}

stand_in_opener() {
  mkdir -p "$1"
  cat >"$1/xdg-open" <<EOF
#!/bin/sh
for argument in "\$@"; do printf '%s\n' "\$argument" >>"$OPENED"; done
if [ -e "$OPENER_BUSY" ]; then
  sleep $2 &
  printf '%s %s\n' "\$\$" "\$!" >"$OPENER_BUSY.began"
  wait
  : >"$OPENER_BUSY.ended"
fi
EOF
  chmod +x "$1/xdg-open"
}

opener_began() { [ -s "$OPENER_BUSY.began" ]; }
blocking_opener_began() {
  local processes
  wait_for "$1" opener_began || return 1
  read -r -a processes <"$OPENER_BUSY.began"
  PIDS+=("${processes[@]}")
}
