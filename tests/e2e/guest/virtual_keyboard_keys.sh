#!/usr/bin/env bash
# The real timedkey, not forced, on sway (headless output, libinput input) where it may not use the kernel's
# key device: it must take sway's own virtual keyboard (zwp_virtual_keyboard_v1). Runs as root inside the
# virtual machine, whose kernel has uinput for the tests' own typer; the program runs as sway's user, who
# cannot open /dev/uinput:
#
#   bash tests/vm/run.sh -- bash tests/e2e/guest/virtual_keyboard_keys.sh
#
# Every keyboard of the seat is French. The program's presses of the Z row must reach a Qt Wayland receiver
# of the tests' own at ticks N and 2N as "z" from the French keyboard's place of it; the typer's keys must
# type as French before and after, so the seat's layout is unchanged by the program's keymap; a SIGKILL
# inside a press (gdb stops the program as its route is handed the key-up) must find nothing of that press
# sent and leave no key held, and the program's keyboard must go with it. The program's own requests
# are watched through libwayland's WAYLAND_DEBUG log. Counts and order only: everything here is emulated.
# shellcheck disable=SC2317 # the helpers run through wait_for, check and the EXIT trap
# Sets up as uinput_keys.sh does (root, the binaries, WORK, the clean-up) and brings its udev, sway and typer.
# shellcheck source=SCRIPTDIR/uinput_keys.sh
source "$(dirname "$0")/uinput_keys.sh"

# The focus moves to the receiver well before the first press, and the presses' gap tells N from one tick
# (the timeline's guest tolerance).
INTERVAL=5
# French puts "z" at the US place of "w": KEY_W, XKB keycode 25. (US would give KEY_Z, 52.)
FRENCH_Z=25
VIRTUAL_KEYBOARD="virtual keyboard"

# A command run as sway's user, in sway's session; it becomes the command (one process, the one to kill).
# Not forced, and no layout named for it: the program chooses by itself.
AS_SWAY_USER=(setpriv --reuid=wl --regid=wl --init-groups env -u TIMEDKEY_KEY_ROUTE -u XKB_DEFAULT_LAYOUT HOME=/run/wl)
# The sway user's copy of the program: a checkout in a private folder is closed to that user.
SWAY_USER_PROGRAM=/run/wl/timedkey
uinput_closed_to_sway_user() { ! "${AS_SWAY_USER[@]}" sh -c ': >/dev/uinput' 2>/dev/null; }
# The program's requests on its own connections, from WAYLAND_DEBUG: "zwp_virtual_keyboard_v1@N.key(...)".
requests() { grep -c "zwp_virtual_keyboard_v1@[0-9]*\.$1(" "$WORK/vk.debug" 2>/dev/null || true; }
made_requests() { [ "$(requests "$1")" -ge "$2" ]; }
# The typer types "w" into the receiver from line $1 of LOG on: French makes it Z at the place of US "w".
typer_types_french_z() {
  focus_in_sway "receiver vk"
  type_keys w
  wait_for "$STARTUP" events_from "$1" "press Z $FRENCH_Z|release Z $FRENCH_Z|"
}

vk_case() {
  local reasons="" layout_reasons="" kill_reasons="" pid before presses gaps="" at_stop="" click="" stop=""
  LOG="$WORK/vk.log"
  : >"$LOG"
  "$BIN/wayland_key_receiver" "$LOG" "receiver vk" >"$WORK/vk.receiver.out" 2>&1 &
  CASE_PIDS+=("$!")
  "${AS_SWAY_USER[@]}" WAYLAND_DEBUG=client "$SWAY_USER_PROGRAM" >"$WORK/vk.out" 2>"$WORK/vk.debug" &
  pid=$!
  CASE_PIDS+=("$pid")
  wait_for "$STARTUP" sway_has_window "$TITLE" || reasons+=" no program window;"
  wait_for "$STARTUP" sway_has_window "receiver vk" || reasons+=" no receiver window;"
  wait_for "$STARTUP" sway_has_input "$VIRTUAL_KEYBOARD" || reasons+=" sway shows no virtual keyboard of the program's;"
  ! sway_has_window timedkey || reasons+=" a notice showed;"
  if [ -z "$reasons" ]; then
    # The typer fills in the form on its US layout, then becomes French like every other keyboard.
    focus_in_sway "$TITLE"
    type_keys ctrl+a "$INTERVAL" Tab 'z=90;' Tab
    set_layout "0:0:timedkey_tests_typer" fr
    wait_for "$STARTUP" layouts_are French || reasons+=" the keyboards did not all become French;"
    typer_types_french_z 1 || layout_reasons+=" before the run the typer's w gave: $(tr '\n' '|' <"$LOG");"
    focus_in_sway "$TITLE"
    click=$(now_ms)
    type_keys space
    # The run's start uploads the seat's keymap; the receiver gets the focus before the first tick.
    wait_for "$STARTUP" made_requests keymap 1 || reasons+=" the run did not start (no keymap uploaded);"
    focus_in_sway "receiver vk"
    before=$(($(wc -l <"$LOG") + 1))
    wait_for $((STARTUP + 4 * INTERVAL)) lines_after "$LOG" $((before - 1)) ' release ' 2 ||
      reasons+=" $(tail -n +"$before" "$LOG" | grep -c ' release ') of 2 presses reached the receiver;"
    presses=$(tail -n +"$before" "$LOG" | head -n 4 | awk '{ print $2, $3, $4 }' | tr '\n' '|')
    [ "$presses" = "press Z $FRENCH_Z|release Z $FRENCH_Z|press Z $FRENCH_Z|release Z $FRENCH_Z|" ] ||
      reasons+=" the receiver got: $presses;"
    # Inside a later press: gdb attaches (started under gdb, the program did not always show its window
    # here) and stops the program as its route is handed that press's key-up; it is killed there. The route
    # holds a key-down back until its key-up and sends the two in one message: nothing of the press may have
    # left, so every press the receiver had is whole. (A key-down sent alone repeats while the program is
    # stopped; sway releases it once the keyboard goes.) Its death by SIGKILL is the point.
    disown "$pid"
    attach_stopped_in_press "$pid" VirtualKeyboardSender::Send "$WORK/vk.gdb"
    CASE_PIDS+=("$GDB_PID")
    if wait_for $((STARTUP + 2 * INTERVAL)) stopped_in_press; then
      # A key-down sent on its own would reach the receiver at once: it is looked for a second.
      ! wait_for 1 keys_down "$before" -gt 0 || kill_reasons+=" the stopped press's key-down left before its key-up;"
      at_stop=$(tail -n +"$before" "$LOG" | awk '{ print $2, $3, $4 }' | tr '\n' '|')
      # The run's timeline ends with its last whole press, the program held inside the next: what came
      # later is the typer's.
      head -n "$(wc -l <"$LOG")" "$LOG" >"$WORK/vk.run.log"
      stop=$(awk 'END { print $1 }' "$WORK/vk.run.log")
      kill -KILL "$pid"
      let_gdb_end || kill_reasons+=" gdb did not end;"
    else
      kill_reasons+=" the program never stopped at a key-up (gdb: $(tail -n 3 "$WORK/vk.gdb" | tr '\n' '|'));"
      kill -KILL "$pid"
    fi
    wait_for 30 gone "$pid" || kill_reasons+=" the program outlived SIGKILL;"
    tail -n +"$before" "$LOG" | awk -v z="Z $FRENCH_Z" '$2 " " $3 " " $4 != (NR % 2 ? "press " : "release ") z { exit 1 }' ||
      kill_reasons+=" the receiver got: $(tail -n +"$before" "$LOG" | awk '{ print $2, $3, $4 }' | tr '\n' '|');"
    # At ticks N and 2N after the start, each a down and its up, until the program was stopped.
    gaps=$(press_gaps "$before")
    [ -z "$stop" ] || TIMELINE_KIND=guest timeline_reasons "$click" "$stop" "$INTERVAL" Z "$(receiver_timeline "$WORK/vk.run.log")"
    [ "$(requests key)" -ge 4 ] || reasons+=" the program sent $(requests key) key requests;"

    wait_for 30 sway_has_input_gone || kill_reasons+=" sway kept the program's keyboard;"
    before=$(($(wc -l <"$LOG") + 1))
    typer_types_french_z "$before" ||
      kill_reasons+=" after the kill the typer's w gave: $(tail -n +"$before" "$LOG" | tr '\n' '|');"
    ! grep -q -- '-repeat' "$LOG" || kill_reasons+=" a key repeated: it was held;"
    layouts_are French || layout_reasons+=" the keyboards are no longer all French;"
  fi
  record vk-route-presses-at-ticks "$reasons" "receiver: $(awk '{ print $2, $3, $4 }' "$LOG" | tr '\n' ' '), press gaps (ms): $gaps"
  record vk-seat-layout-unchanged "$reasons$layout_reasons" "the typer's w before and after: Z $FRENCH_Z"
  record vk-sigkill-inside-a-press-leaves-no-key-held "$reasons$kill_reasons" "at the stop: ${at_stop}then the typer's w: $(tail -n 2 "$LOG" | tr '\n' '|')"
  stop_case
}
sway_has_input_gone() { ! sway_has_input "$VIRTUAL_KEYBOARD"; }

# Twenty presses at the same interval, for the route's timing, printed with the case. It comes first, while
# the typer is still on its US layout.
vk_timing_case() {
  local reasons="" click=""
  LOG="$WORK/vk-timing.log"
  : >"$LOG"
  "$BIN/wayland_key_receiver" "$LOG" "receiver timing" >"$WORK/vk-timing.receiver.out" 2>&1 &
  CASE_PIDS+=("$!")
  "${AS_SWAY_USER[@]}" "$SWAY_USER_PROGRAM" >"$WORK/vk-timing.out" 2>&1 &
  CASE_PIDS+=("$!")
  wait_for "$STARTUP" sway_has_window "$TITLE" || reasons+=" no program window;"
  wait_for "$STARTUP" sway_has_window "receiver timing" || reasons+=" no receiver window;"
  if [ -z "$reasons" ]; then
    focus_in_sway "$TITLE"
    type_keys ctrl+a "$INTERVAL" Tab 'f5=0x74;' Tab
    click=$(now_ms)
    type_keys space
    focus_in_sway "receiver timing"
    wait_for $((STARTUP + 20 * INTERVAL * 3)) at_least_lines ' release F5 ' 20 ||
      reasons+=" $(count_lines ' release F5 ') of 20 presses;"
    TIMELINE_KIND=guest timeline_reasons "$click" "" "$INTERVAL" F5 "$(receiver_timeline "$LOG")"
  fi
  record vk-timing "$reasons" "$(press_timing "$LOG" press "$click" "$INTERVAL")"
  stop_case
  wait_for 30 sway_has_input_gone || fail vk-timing-keyboard-gone "sway kept the program's keyboard"
}

if ! start_udev; then
  echo "FAIL: udev did not start ($(tail -n 3 "$WORK/udevd.log" | tr '\n' ' '))"
  exit 1
fi
if start_sway && start_typer; then
  install -m 755 "$PROGRAM" "$SWAY_USER_PROGRAM"
  check "the program's user cannot open /dev/uinput" uinput_closed_to_sway_user
  vk_timing_case
  vk_case
else
  fail "sway did not start ($(tail -n 5 "$WORK/sway.log" | tr '\n' ' '))"
fi
finish
