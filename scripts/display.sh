# Sourced by the scripts: gives them an X display (a private Xvfb unless one is set) and a Wine set-up
# (one prefix per run, and the Wine loader and Windows build that this machine can run).

# Starts Xvfb on a free display and exports DISPLAY; the caller's EXIT trap should call stop_display.
start_display() {
  local number=99
  while [ -e "/tmp/.X${number}-lock" ] || [ -e "/tmp/.X11-unix/X${number}" ]; do number=$((number + 1)); done
  Xvfb ":${number}" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  export DISPLAY=":${number}"
  # Started from a Wayland desktop, the programs would go there (they prefer Wayland) instead of to Xvfb.
  unset WAYLAND_DISPLAY XDG_SESSION_TYPE
  for _ in $(seq 100); do
    xdpyinfo >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "Xvfb did not start" >&2
  return 1
}

stop_display() {
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
}

# Exports WINE (the loader), WINEPREFIX (made once per run) and WINDOWS_PRESET (the build that runs here).
# The 32-bit loader cannot start where the kernel has 32-bit emulation turned off; the 64-bit build of the
# same sources then stands in for running the tests.
setup_wine() {
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  if /usr/lib/wine/wine --version >/dev/null 2>&1; then
    export WINE=/usr/lib/wine/wine WINDOWS_PRESET=windows-i686
  else
    export WINE=/usr/lib/wine/wine64 WINELOADER=/usr/lib/wine/wine64 WINDOWS_PRESET=windows-x86_64
  fi
  export WINEPREFIX="${WINEPREFIX:-$(mktemp -d /tmp/timedkey-wine.XXXXXX)}"
  "$WINE" wineboot -i >/dev/null 2>&1 || true
  "$(dirname "$WINE")/wineserver" -w 2>/dev/null || true
}
