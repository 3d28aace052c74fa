# sway from outside: headless sway on this machine, for the virtual keyboard's cases and the benchmark, and
# looking into any sway (this one or the guest's) through its IPC.
#
#   start_headless_sway      sway with one headless output and no input device of its own, as the user
#                            nobody (sway refuses to run as root); exports XDG_RUNTIME_DIR (in WORK),
#                            WAYLAND_DISPLAY and SWAYSOCK; adds it to PIDS and sets SWAY_PID
#   start_headless_sway_with_xwayland
#                            the same, with its X server, as users run sway; also exports its DISPLAY
#   sway_window_frame TITLE  who draws the window's frame, and on which shell, from sway's tree
#   sway_has_input NAME, sway_has_window TITLE, focus_in_sway TITLE
#   sway_focused             the title of the focused window
#   give_focus_in_sway TITLE focuses the window until sway says it has the focus
#   fill_in_by_wtype INTERVAL ENTRY   types a run into the program's window and starts it, with wtype
# Needs wait.sh, WORK and STARTUP (seconds for sway to come up).
# shellcheck shell=bash

start_headless_sway() { headless_sway disable; }
start_headless_sway_with_xwayland() { headless_sway enable; }
# Sway with "xwayland $1".
headless_sway() {
  local xwayland=$1
  # sway's user reaches its runtime folder and its configuration through WORK, and no further.
  chmod 711 "$WORK"
  export XDG_RUNTIME_DIR=$WORK/run-$xwayland
  install -d -m 700 -o nobody -g nogroup "$XDG_RUNTIME_DIR"
  printf '%s\n' "xwayland $xwayland" 'output HEADLESS-1 resolution 1280x800' >"$WORK/sway.conf"
  chmod 644 "$WORK/sway.conf"
  # sway takes a SWAYSOCK it finds for its own socket's path: an earlier sway's would be taken.
  unset DISPLAY WAYLAND_DISPLAY SWAYSOCK
  WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    setpriv --reuid=nobody --regid=nogroup --clear-groups sway -c "$WORK/sway.conf" >"$WORK/sway.log" 2>&1 &
  SWAY_PID=$!
  PIDS+=("$SWAY_PID")
  wait_for "$STARTUP" compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.sock" >/dev/null || return 1
  SWAYSOCK=$(compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*.sock" | head -n 1)
  WAYLAND_DISPLAY=$(basename "$(compgen -G "$XDG_RUNTIME_DIR/wayland-*" | grep -v lock | head -n 1)")
  export SWAYSOCK WAYLAND_DISPLAY
  [ "$xwayland" = enable ] || return 0
  # sway names its X display to the programs it starts, as a session's programs have it.
  swaymsg exec "printenv DISPLAY >$XDG_RUNTIME_DIR/display" >/dev/null &&
    wait_for "$STARTUP" test -s "$XDG_RUNTIME_DIR/display" || return 1
  DISPLAY=$(cat "$XDG_RUNTIME_DIR/display")
  export DISPLAY
}

# The frame of the window titled $1, as sway's tree tells it: its border, the height of sway's title bar
# above it and the shell the window came by: "normal 27 xdg_shell" where sway draws the frame of a native
# Wayland window; a window that asked for no frame from sway has the border "csd" and no title bar, and one
# in the X server "xwayland". In each node of the tree, its border and title bar come before its name, its
# shell after.
sway_window_frame() {
  swaymsg -t get_tree 2>/dev/null | awk -v name="\"name\": \"$1\"" '
    /"border":/ { border = $2; gsub(/[",]/, "", border) }
    /"deco_rect":/ { deco = 1 }
    deco && /"height":/ { height = $2 + 0; deco = 0 }
    index($0, name) { found = 1 }
    found && /"shell":/ { shell = $2; gsub(/[",]/, "", shell); print border, height, shell; exit }'
}

sway_has_input() { swaymsg -t get_inputs 2>/dev/null | grep -q "\"name\": \"$1\""; }
sway_has_window() { swaymsg -t get_tree 2>/dev/null | grep -q "\"name\": \"$1\""; }
focus_in_sway() { swaymsg "[title=\"^$1\$\"] focus" >/dev/null; }
# The title of the window that has the focus: in sway's tree each node names its focus before its name.
sway_focused() {
  swaymsg -t get_tree 2>/dev/null | awk '/"focused":/ { focused = $2 ~ /true/ }
    /"name":/ && focused { sub(/^[^:]*: "/, ""); sub(/",?$/, ""); print; exit }'
}
# Focuses the window titled $1 until sway says it has the focus: a window that maps just before may take it.
sway_focus_taken() { focus_in_sway "$1" && [ "$(sway_focused)" = "$1" ]; }
give_focus_in_sway() { wait_for 10 sway_focus_taken "$1"; }

# wtype's keymap, which becomes the seat's, holds only the keys it types, at places of its own: the program
# finds a letter's place there only where the keymap carries every letter, as a Latin layout does.
fill_in_by_wtype() {
  focus_in_sway "$TITLE"
  wtype -M ctrl a -m ctrl "$1" -k Tab abcdefghijklmnopqrstuvwxyz -M ctrl a -m ctrl "$2" -k Tab -k space
}
