# X displays: one way to start Xvfb. Each server claims its number itself (its lock file), so that runs
# started at the same time never race for one; numbers start at 99, clear of a desktop's own display, and
# -displayfd tells when the server takes connections.
#
#   start_xvfb SECONDS SCREEN  starts an Xvfb (SCREEN as WxHxD), waiting up to SECONDS for it; sets
#                              NEW_DISPLAY (":N") and NEW_DISPLAY_PID. The caller stops it (add it to PIDS).
#   start_display              the run's display: exports DISPLAY; stop_display ends it
#   ensure_display             start_display unless DISPLAY is set; cleanup then stops it
#   leave_wayland              the X display only, from here on: a Wayland desktop's session is forgotten
#                              (start_xvfb and ensure_display call it)
# Needs wait.sh.
# shellcheck shell=bash disable=SC2034 # OWN_DISPLAY is read by cleanup (wait.sh)

# A test on an X display picks it itself: started from a Wayland desktop, the programs (which prefer
# Wayland) would otherwise show there rather than on the test's own X display.
leave_wayland() { unset WAYLAND_DISPLAY XDG_SESSION_TYPE; }

# Xvfb writes its number to the -displayfd file once it takes connections, and exits at once where another
# server holds the number. Wine under 32-bit emulation, in the test guest, creates no window on display :0.
xvfb_ready_or_gone() { grep -q . "$1" || gone "$2"; }
start_xvfb() {
  local file number
  leave_wayland
  file=$(mktemp /tmp/timedkey-display.XXXXXX)
  for number in $(seq 99 299); do
    Xvfb ":$number" -displayfd 3 -screen 0 "$2" -nolisten tcp 3>"$file" >/dev/null 2>&1 &
    NEW_DISPLAY_PID=$!
    wait_for "$1" xvfb_ready_or_gone "$file" "$NEW_DISPLAY_PID" || break
    if grep -q . "$file"; then
      NEW_DISPLAY=":$number"
      rm -f "$file"
      return 0
    fi
  done
  rm -f "$file"
  kill "$NEW_DISPLAY_PID" 2>/dev/null
  echo "Xvfb did not start" >&2
  return 1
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
  leave_wayland
  [ -z "${DISPLAY:-}" ] || return 0
  start_display || exit 1
  OWN_DISPLAY=1
}
