#!/usr/bin/env bash
# The real timedkey, not forced, on headless sway on this machine: it takes sway's virtual keyboard, and its
# presses reach sway's own terminal, foot, running `cat > FILE`: FILE, read back, holds one letter per press.
# The form is filled in with wtype, whose keymap (the keys it typed, at places of its own) becomes the seat's:
# the program must press the letter at the seat keymap's place of it. sway offers xdg-decoration, so the
# window's title bar is sway's: sway's tree shows the window with sway's normal border and a title bar above
# it. Leaves the program's window beside foot, each under sway's title bar, in
# build/screenshots/sway-window.png (grim). Then F5, a key that wtype's keymap lacks, into SDL's key
# checker: the program must press it all the same, at F5's own place. Last, a switch from a US to a German
# layout between two ticks of one run, on a keyboard of the tests' own with whole layouts: z must still type
# z, from the German place after the switch.
# shellcheck disable=SC2317 # the helpers run through wait_for and the EXIT trap
set -uo pipefail
# shellcheck source=SCRIPTDIR/../lib/harness.sh
source "$(dirname "$0")/../lib/harness.sh"
cd "$(dirname "$0")/../.." || exit 2

# Seconds for sway and the windows to appear: a first start of Qt on a loaded machine is slow.
STARTUP=60
# Long enough for foot to get the focus before the first tick.
INTERVAL=3
FOOT_TITLE="foot cat"
CHECKKEYS=/usr/libexec/installed-tests/SDL2/checkkeys
CHECKKEYS_TITLE="CheckKeys Test"
SCREENSHOT=build/screenshots/sway-window.png

start_linux_test sway "$LINUX_PROGRAM"
unset TIMEDKEY_KEY_ROUTE XKB_DEFAULT_LAYOUT
if ! start_headless_sway; then
  echo "FAIL: sway did not start ($(tail -n 3 "$WORK/sway.log" | tr '\n' ' '))"
  exit 1
fi

typed_letters() { tr -d '\n' <"$WORK/typed"; }
has_typed() { [ "$(typed_letters | wc -c)" -ge "$1" ]; }
screenshot_taken() { grim "$SCREENSHOT" 2>/dev/null; }
# Case $1: sway frames the program's window (its wire in $2), a native Wayland window that draws no frame of
# its own: sway's tree gives it sway's border and title bar and the xdg shell; on its wire sway takes the
# frame (server-side), and the program's first buffer is its client area alone (wire_frame).
frame_check() {
  local frame wire reasons=""
  frame=$(sway_window_frame "$TITLE")
  wire=$(wire_frame "$2")
  [[ "$frame" =~ ^normal\ [1-9][0-9]*\ xdg_shell$ ]] ||
    reasons+=" sway's tree gives border, title bar and shell: ${frame:-none}, expected normal, a title bar, xdg_shell;"
  [[ "$wire" =~ ^server-side\ $CLIENT_AREA(\ [0-9]+x[0-9]+)*$ ]] ||
    reasons+=" the program's wire: $wire, expected server-side and its client area $CLIENT_AREA first;"
  record "$1" "$reasons" "border, title bar and shell: $frame; the program's wire: $wire"
}

foot_case() {
  local reasons="" program
  : >"$WORK/typed"
  mkdir -p "$(dirname "$SCREENSHOT")"
  # Without canonical mode the terminal hands cat each key at once, not a line at a time.
  stamp_characters "$WORK/typed" "$WORK/typed.log" &
  PIDS+=("$!")
  # shellcheck disable=SC2016 # foot's shell expands it
  foot -T "$FOOT_TITLE" sh -c 'stty -icanon; exec cat >"$1"' sh "$WORK/typed" >"$WORK/foot.out" 2>&1 &
  PIDS+=("$!")
  TIMEDKEY_TRACE=1 WAYLAND_DEBUG=client "$LINUX_PROGRAM" >"$WORK/program.out" 2>&1 &
  program=$!
  PIDS+=("$program")
  wait_for "$STARTUP" sway_has_window "$FOOT_TITLE" || reasons+=" no foot window;"
  wait_for "$STARTUP" sway_has_window "$TITLE" || reasons+=" no program window;"
  # Nothing else has made a keyboard yet: this one is the program's.
  wait_for "$STARTUP" sway_has_input "virtual keyboard" || reasons+=" sway shows no virtual keyboard of the program's;"
  ! sway_has_window "$BOX_TITLE" || reasons+=" a notice showed;"
  frame_check sway-draws-the-window-title-bar "$WORK/program.out"
  if [ -z "$reasons" ]; then
    fill_in_by_wtype "$INTERVAL" 'z=90;'
    # wtype ends once sway has its last key, the start: the program handles it after this moment.
    click=$(now_ms)
    focus_in_sway "$FOOT_TITLE"
    wait_for $((STARTUP + 3 * INTERVAL)) has_typed 2 || reasons+=" foot's cat got $(typed_letters | wc -c) of 2 letters;"
    [ "$(typed_letters | head -c 2)" = zz ] || reasons+=" foot's cat got \"$(typed_letters)\";"
    wait_for 30 screenshot_taken || reasons+=" grim took no screenshot;"
    # The trace a bug report carries names the route taken, and each press with its key code.
    grep -q '^timedkey: route chosen: virtual-keyboard$' "$WORK/program.out" ||
      reasons+=" the trace names no virtual keyboard route;"
    grep -Eq '^timedkey: key 0x5A up: key code [0-9]+ via virtual-keyboard: sent$' "$WORK/program.out" ||
      reasons+=" the trace shows no press of z;"
  fi
  record sway-foot-cat-reads-the-presses "$reasons" "foot's cat wrote \"$(typed_letters)\"; $SCREENSHOT"
  # foot repeats a held key, so a key-down without its up shows as more letters than ticks.
  [ -z "$reasons" ] && timeline_check sway-foot-cat-presses-on-the-timeline "$click" "" "$INTERVAL" z "$WORK/typed.log"
  stop_pids "$program"
}

# SDL's key checker, its keys stamped in WORK/$1, and the program, its output in WORK/$2 and the environment
# "${@:3}" its own (sets program); waits for both windows and the program's keyboard. Adds reasons for a
# failure to the caller's "reasons".
start_checker_and_program() {
  : >"$WORK/$1"
  SDL_VIDEODRIVER=wayland "$CHECKKEYS" 2> >(stamp_checkkeys >"$WORK/$1") >/dev/null &
  PIDS+=("$!")
  env "${@:3}" "$LINUX_PROGRAM" >"$WORK/$2" 2>&1 &
  program=$!
  PIDS+=("$program")
  wait_for "$STARTUP" sway_has_window "$CHECKKEYS_TITLE" || reasons+=" no key checker window;"
  wait_for "$STARTUP" sway_has_window "$TITLE" || reasons+=" no program window;"
  wait_for "$STARTUP" sway_has_input "virtual keyboard" || reasons+=" sway shows no virtual keyboard of the program's;"
}

checkkeys_has() { [ "$(grep -c "$1" "$WORK/keys.log")" -ge "$2" ]; }

foreign_keymap_case() {
  local reasons="" program click
  start_checker_and_program keys.log program-f5.out
  if [ -z "$reasons" ]; then
    # wtype's keys are the last before the run: its keymap, which holds no F5, is the seat's.
    fill_in_by_wtype "$INTERVAL" "$F5_ENTRY"
    click=$(now_ms)
    focus_in_sway "$CHECKKEYS_TITLE"
    wait_for $((STARTUP + 3 * INTERVAL)) checkkeys_has "up F5 scancode 62" 2 ||
      reasons+=" the key checker saw $(grep -c "up F5" "$WORK/keys.log") of 2 presses of F5 at F5's place;"
  fi
  record sway-foreign-keymap-f5-reaches-sdl "$reasons" "$(grep -c "down F5 scancode 62" "$WORK/keys.log") presses of F5"
  [ -z "$reasons" ] && timeline_check sway-foreign-keymap-f5-on-the-timeline "$click" "" "$INTERVAL" F5 "$WORK/keys.log"
  stop_pids "$program"
}

# z's place: the US layout's KEY_Z is SDL's scancode 29 (Z), the German layout puts z at KEY_Y, scancode 28 (Y).
US_Z=29
GERMAN_Z=28
# The keys the key checker saw released, each with its place: "Z 29, Z 28, Z 28".
key_places() { awk '$2 == "up" { printf "%s%s %s", sep, $3, $5; sep = ", " }' "$WORK/layout-keys.log"; }
has_released() { [ "$(grep -c ' up ' "$WORK/layout-keys.log")" -ge "$1" ]; }

# A person's switch from a US to a German layout between two ticks of one run, on a keyboard with a whole
# layout (the tests' own: the seat's keymap becomes the keyboard's that pressed last). Each press of z must
# still type z, from the place the seat's keymap has at its tick: the US one first, the German one after
# the switch. Pressed on the keymap uploaded earlier, it would type y; pressed at the old place, z would
# come from Z's place, which the German layout gives y.
layout_switch_case() {
  local reasons="" program click
  start_checker_and_program layout-keys.log program-layout.out TIMEDKEY_TRACE=1
  if [ -z "$reasons" ]; then
    run_typer build/linux/tests/e2e/virtual_keyboard_typer us
    give_focus_in_sway "$TITLE" || reasons+=" the program's window did not take the focus;"
    type_keys ctrl+a "$INTERVAL" Tab 'z=90;' Tab
    click=$(now_ms)
    type_keys space
    give_focus_in_sway "$CHECKKEYS_TITLE" || reasons+=" the key checker did not take the focus;"
    wait_for $((STARTUP + 2 * INTERVAL)) has_released 1 || reasons+=" no press before the switch;"
    # The switch's Shift goes to the program's window, where it does nothing: the checker sees the run's
    # keys alone.
    give_focus_in_sway "$TITLE" || reasons+=" the program's window did not take the focus back;"
    type_keys "layout de"
    give_focus_in_sway "$CHECKKEYS_TITLE" || reasons+=" the key checker did not take the focus back;"
    wait_for $((STARTUP + 3 * INTERVAL)) has_released 3 || reasons+=" no two presses after the switch;"
    local expected="Z $US_Z, Z $GERMAN_Z, Z $GERMAN_Z"
    [ "$(key_places)" = "$expected" ] || reasons+=" keys and places: $(key_places), expected $expected;"
  fi
  [ -z "$reasons" ] ||
    reasons+=" the program's keymaps and presses: $(grep -E 'keymap taken|0x5A down' "$WORK/program-layout.out" | head -n 6 | tr '\n' '|')"
  record sway-layout-switch-during-a-run "$reasons" "keys and places: $(key_places)"
  [ -z "$reasons" ] && timeline_check sway-layout-switch-on-the-timeline "$click" "" "$INTERVAL" Z "$WORK/layout-keys.log"
  stop_pids "$program"
}

# sway with its X server, as users run it: the program, which then finds both displays, must still open
# natively on Wayland under sway's frame. The program's window alone: sway tiles no other beside it. It runs
# as sway's user, as in a session, whose X server lets in no other user; a checkout in a private folder is
# closed to that user, so it runs from a copy.
xwayland_frame_case() {
  local program
  install -m 755 "$LINUX_PROGRAM" "$WORK/timedkey"
  setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$XDG_RUNTIME_DIR" WAYLAND_DEBUG=client \
    "$WORK/timedkey" >"$WORK/program-xwayland.out" 2>&1 &
  program=$!
  PIDS+=("$program")
  if wait_for "$STARTUP" sway_has_window "$TITLE"; then
    frame_check sway-with-xwayland-frames-the-native-window "$WORK/program-xwayland.out"
  else
    fail sway-with-xwayland-frames-the-native-window "no program window (sway's windows: $(swaymsg -t get_tree | grep -c '"name"'))"
  fi
  stop_pids "$program"
}

foot_case
foreign_keymap_case
layout_switch_case
stop_pids "$SWAY_PID"
if start_headless_sway_with_xwayland; then
  xwayland_frame_case
else
  fail sway-with-xwayland "sway did not start with its X server ($(grep -v 'Failed to bind' "$WORK/sway.log" | tail -n 3 | tr '\n' ' '))"
fi
finish
