#!/usr/bin/env bash
# The real timedkey, not forced, on headless sway on this machine: it takes sway's virtual keyboard, and its
# presses reach sway's own terminal, foot, running `cat > FILE`: FILE, read back, holds one letter per press.
# The form is filled in with wtype, whose keymap (the keys it typed, at places of its own) becomes the seat's:
# the program must press the letter at the seat keymap's place of it. Leaves the program's window beside
# foot in build/screenshots/sway-window.png (grim).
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

foot_case() {
  local reasons=""
  : >"$WORK/typed"
  mkdir -p "$(dirname "$SCREENSHOT")"
  # Without canonical mode the terminal hands cat each key at once, not a line at a time.
  stamp_characters "$WORK/typed" "$WORK/typed.log" &
  PIDS+=("$!")
  # shellcheck disable=SC2016 # foot's shell expands it
  foot -T "$FOOT_TITLE" sh -c 'stty -icanon; exec cat >"$1"' sh "$WORK/typed" >"$WORK/foot.out" 2>&1 &
  PIDS+=("$!")
  "$LINUX_PROGRAM" >"$WORK/program.out" 2>&1 &
  PIDS+=("$!")
  wait_for "$STARTUP" sway_has_window "$FOOT_TITLE" || reasons+=" no foot window;"
  wait_for "$STARTUP" sway_has_window "$TITLE" || reasons+=" no program window;"
  # Nothing else has made a keyboard yet: this one is the program's.
  wait_for "$STARTUP" sway_has_input "virtual keyboard" || reasons+=" sway shows no virtual keyboard of the program's;"
  ! sway_has_window "$BOX_TITLE" || reasons+=" a notice showed;"
  if [ -z "$reasons" ]; then
    fill_in_by_wtype "$INTERVAL" 'z=90;'
    # wtype ends once sway has its last key, the start: the program handles it after this moment.
    click=$(now_ms)
    focus_in_sway "$FOOT_TITLE"
    wait_for $((STARTUP + 3 * INTERVAL)) has_typed 2 || reasons+=" foot's cat got $(typed_letters | wc -c) of 2 letters;"
    [ "$(typed_letters | head -c 2)" = zz ] || reasons+=" foot's cat got \"$(typed_letters)\";"
    wait_for 30 screenshot_taken || reasons+=" grim took no screenshot;"
  fi
  record sway-foot-cat-reads-the-presses "$reasons" "foot's cat wrote \"$(typed_letters)\"; $SCREENSHOT"
  # foot repeats a held key, so a key-down without its up shows as more letters than ticks.
  [ -z "$reasons" ] && timeline_check sway-foot-cat-presses-on-the-timeline "$click" "" "$INTERVAL" z "$WORK/typed.log"
}

foot_case
finish
