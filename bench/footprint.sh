# The benchmark's footprint: the Linux program's peak resident memory (VmHWM), idle, 4 s after its start, on
# each kind of desktop, for each release's build. Sourced by bench/run.sh; needs RESULTS, STARTUP and the
# harness (tests/lib/harness.sh), and for the Debian 13 build tests/lib/roots.sh.
#
#   footprint RELEASE PROGRAM [RUNNER...]   leaves RESULTS/footprint.RELEASE.DESKTOP.kb for each desktop;
#                                           RUNNER runs the program's command line (for a build of another
#                                           release: in a root of it, on this machine's displays)
#
# The desktops: x11 (Xvfb); sway (headless sway, which draws the frames of the windows that ask); weston
# (headless weston, which draws none, and no X: the program draws its own frame); weston-x (the same beside an
# X display, as on GNOME, whose mutter draws no Wayland frames and runs XWayland).
# shellcheck shell=bash disable=SC2030,SC2031 # each desktop runs in a subshell of its own, with a PIDS and WORK of its own

FOOTPRINT_DESKTOPS="x11 sway weston weston-x"
# The program idle for 4 s, then its VmHWM in kB: the command line the runner is handed.
# shellcheck disable=SC2016 # expanded by the runner's shell
FOOTPRINT_IDLE='"$0" >/dev/null 2>&1 & p=$!; sleep 4; awk "/^VmHWM:/ { print \$2 }" /proc/$p/status; kill $p'

footprint() {
  local release=$1 program=$2 desktop
  shift 2
  for desktop in $FOOTPRINT_DESKTOPS; do
    (
      PIDS=()
      trap stop_processes EXIT
      local WORK
      WORK=$(mktemp -d "$RESULTS/footprint.XXXXXX")
      footprint_desktop "$desktop" || { echo "$desktop did not start" >&2; exit 1; }
      "$@" env ${DISPLAY:+DISPLAY=$DISPLAY} ${WAYLAND_DISPLAY:+WAYLAND_DISPLAY=$WAYLAND_DISPLAY} \
        ${XDG_RUNTIME_DIR:+XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR} bash -c "$FOOTPRINT_IDLE" "$program" \
        >"$RESULTS/footprint.$release.$desktop.kb"
    ) 2>>"$RESULTS/footprint.$release.err" || echo "$desktop: failed" >>"$RESULTS/footprint.$release.err"
  done
}

# The runner of the Debian 13 build: the program in root FOOTPRINT_ROOT (Qt 6.8 and the rest of Debian 13),
# with the checkout and the desktop's Wayland socket bound in; this machine's compositors and X servers.
in_debian13_root() {
  # shellcheck disable=SC2034 # read by in_root
  local ROOT_BINDS=("$PWD:$PWD") ROOT_WRITABLE_BINDS=()
  [ -z "${XDG_RUNTIME_DIR:-}" ] || ROOT_BINDS+=("$XDG_RUNTIME_DIR:$XDG_RUNTIME_DIR")
  # In a subshell of its own, which in_root becomes, so that the caller's clean-up still runs.
  (in_root "$DEBIAN13" "$FOOTPRINT_ROOT" "$@")
}

# Starts desktop $1 in WORK and sets its environment.
footprint_desktop() {
  unset DISPLAY WAYLAND_DISPLAY XDG_RUNTIME_DIR QT_QPA_PLATFORM QT_WAYLAND_DISABLE_WINDOWDECORATION
  case $1 in
    x11 | weston-x)
      start_xvfb 30 1280x1024x24 || return 1
      PIDS+=("$NEW_DISPLAY_PID")
      export DISPLAY=$NEW_DISPLAY
      ;;
  esac
  case $1 in
    sway) start_headless_sway ;;
    weston | weston-x)
      chmod 700 "$WORK"
      export XDG_RUNTIME_DIR=$WORK WAYLAND_DISPLAY=footprint
      weston --backend=headless-backend.so --socket="$WAYLAND_DISPLAY" --log="$WORK/weston.log" 2>/dev/null &
      PIDS+=("$!")
      wait_for "$STARTUP" test -S "$WORK/$WAYLAND_DISPLAY"
      ;;
  esac
}
