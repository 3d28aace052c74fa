# X displays: one way to start Xvfb. The server picks a free number itself (-displayfd), so that runs started
# at the same time never race for one.
#
#   start_xvfb SECONDS SCREEN  starts an Xvfb (SCREEN as WxHxD), waiting up to SECONDS for it; sets
#                              NEW_DISPLAY (":N") and NEW_DISPLAY_PID. The caller stops it (add it to PIDS).
#   start_display              the run's display: exports DISPLAY; stop_display ends it
#   ensure_display             start_display unless DISPLAY is set; cleanup then stops it
# Needs wait.sh.
# shellcheck shell=bash disable=SC2034 # OWN_DISPLAY is read by cleanup (wait.sh)

# Each test picks its display server itself: started from a Wayland desktop, the programs (which prefer
# Wayland) would otherwise show there rather than on the test's own X display.
unset WAYLAND_DISPLAY XDG_SESSION_TYPE

start_xvfb() {
  local file status=0
  file=$(mktemp /tmp/timedkey-display.XXXXXX)
  Xvfb -displayfd 3 -screen 0 "$2" -nolisten tcp 3>"$file" >/dev/null 2>&1 &
  NEW_DISPLAY_PID=$!
  # Xvfb writes the number once it takes connections.
  wait_for "$1" grep -q . "$file" || status=1
  NEW_DISPLAY=":$(head -n 1 "$file")"
  rm -f "$file"
  [ "$status" -eq 0 ] || { echo "Xvfb did not start" >&2; return 1; }
}

start_display() {
  start_xvfb 30 1280x1024x24 || return 1
  DISPLAY_PID=$NEW_DISPLAY_PID
  export DISPLAY=$NEW_DISPLAY
}
stop_display() {
  if [ -n "${DISPLAY_PID:-}" ]; then kill "$DISPLAY_PID" 2>/dev/null || true; fi
}
ensure_display() {
  [ -z "${DISPLAY:-}" ] || return 0
  start_display || exit 1
  OWN_DISPLAY=1
}
