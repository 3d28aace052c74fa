#!/usr/bin/env bash
# The real timedkey on the kernel's uinput key route, through real display servers; runs as root inside the
# virtual machine, whose kernel has uinput:
#
#   bash tests/vm/run.sh -- bash tests/e2e/guest/uinput_keys.sh
#
# Xorg (dummy video, libinput input with hot-plug through udev) with the X receiver and the X end-to-end
# cases; then sway (headless output, libinput input) with a Qt Wayland receiver of the tests' own. A reader
# of the program's own input device checks that every press came from it, as a key down then up; a SIGKILL
# between a key's down and up must leave no key down; a layout switched during a run moves the key pressed to
# the new layout's place. Counts and order only: everything here is emulated.
# The servers start from tests/lib/guest_servers.sh; the cases stay together here, past 200 lines, because
# one guest boot (minutes under emulation) serves them all and they share the device checks.
# shellcheck disable=SC2317 # the helpers run through wait_for, check and the EXIT trap
set -uo pipefail
# shellcheck source=SCRIPTDIR/../../lib/harness.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../lib/harness.sh"
# shellcheck source=SCRIPTDIR/../../lib/guest_servers.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../lib/guest_servers.sh"
cd "$(dirname "${BASH_SOURCE[0]}")/../../.." || exit 2

PROGRAM=$LINUX_PROGRAM
BIN=build/linux/tests/e2e
# The layout switch cases' interval: a switch fits between two ticks, and the timeline tells N from N + 1.
LAYOUT_INTERVAL=4
DEVICE="timedkey virtual keyboard"
# Generous: the guest runs some 5-20 times slower than the machine.
STARTUP=90

if [ "$(id -u)" != 0 ] || [ ! -c /dev/uinput ]; then
  echo "uinput_keys: run as root where /dev/uinput exists (bash tests/vm/run.sh -- bash $0)" >&2
  exit 2
fi
for binary in "$PROGRAM" "$BIN/key_receiver" "$BIN/evdev_reader" "$BIN/wayland_key_receiver" "$BIN/uinput_typer"; do
  if [ ! -x "$binary" ]; then
    echo "uinput_keys: $binary is missing; build the linux preset first" >&2
    exit 2
  fi
done

WORK=$(mktemp -d /tmp/timedkey-guest.XXXXXX)
# PIDS holds the servers (udevd, Xorg, seatd, sway, the typer), CASE_PIDS what one case starts.
CASE_PIDS=()
stop_case() {
  stop_pids "${CASE_PIDS[@]}"
  CASE_PIDS=()
}
trap 'stop_case; cleanup' EXIT
trap 'exit 130' INT TERM
# bash's <(...) and the X server need /dev/fd; the guest's devtmpfs has none.
[ -e /dev/fd ] || ln -s /proc/self/fd /dev/fd
# The guest's root is a chroot of the machine's; udevadm does nothing in one unless told.
export SYSTEMD_IGNORE_CHROOT=1
unset DISPLAY WAYLAND_DISPLAY XDG_SESSION_TYPE XKB_DEFAULT_LAYOUT XKB_DEFAULT_VARIANT

# --- SIGKILL in the middle of the presses: strace catches the program at its write number $1 to the key
# device (each write one whole press: down, sync, up, sync) and kills it there, before the write; no key
# may be left down, and the press is made whole or not at all. Starts the program on the uinput route and
# sets KILLED_PID (strace, which ends with it).
start_program_to_be_killed() {
  TIMEDKEY_KEY_ROUTE=uinput strace -f -qq -o /dev/null -P /dev/uinput -e trace=write \
    -e inject=write:error=EIO:signal=SIGKILL:when="$1" "$PROGRAM" >"$WORK/killed.out" 2>&1 &
  KILLED_PID=$!
  # Its death by SIGKILL is the point: bash need not announce it.
  disown "$KILLED_PID"
  CASE_PIDS+=("$KILLED_PID")
  # Should the kill not come, the program must not outlive the case: strace would let it go on alone.
  wait_for 30 pgrep -P "$KILLED_PID" >/dev/null && CASE_PIDS+=("$(pgrep -P "$KILLED_PID")")
}
# No device of the program's is left from an earlier run, so that the reader finds this run's.
no_program_device() { ! grep -q "^N: Name=\"$DEVICE\"" /proc/bus/input/devices; }
# The device log $1 ends with key $2 going down, the kernel releasing it as the device went, and the end.
device_released_at_its_end() {
  [ "$(awk '$2 != "found" { print $2, $3 }' "$1" | tail -n 3 | tr '\n' '|')" = "down $2|up $2|gone |" ]
}

x_sigkill_case() {
  local reasons="" window receiver
  wait_for 30 no_program_device || reasons+=" a device of an earlier run is still there;"
  LOG="$WORK/x-kill.log"
  : >"$LOG"
  "$BIN/evdev_reader" "$DEVICE" "$WORK/x-kill.evdev" &
  CASE_PIDS+=("$!")
  "$BIN/key_receiver" "$LOG" "key receiver kill" &
  CASE_PIDS+=("$!")
  # The first press may come before the receiver has the focus; the second goes to it, the third is cut.
  start_program_to_be_killed 3
  window=$(await_window "$STARTUP" --onlyvisible --name "^${TITLE}\$") || reasons+=" no program window;"
  receiver=$(await_window "$STARTUP" --onlyvisible --name "^key receiver kill\$") || reasons+=" no receiver window;"
  if [ -z "$reasons" ]; then
    fill_in_run "$window" 1 type "$F5_ENTRY"
    xdotool key space
    xdotool windowfocus --sync "$receiver"
    wait_for "$STARTUP" gone "$KILLED_PID" || reasons+=" the program was not killed;"
    wait_for 30 grep -q gone "$WORK/x-kill.evdev" || reasons+=" the device outlived the program;"
    device_released_at_its_end "$WORK/x-kill.evdev" 63 || reasons+=" device log: $(tr '\n' '|' <"$WORK/x-kill.evdev");"
    [[ "$(awk '{ print $2, $3 }' "$LOG" | tr '\n' '|')" =~ ^(press\ F5\|release\ F5\|){1,2}$ ]] ||
      reasons+=" receiver log: $(tr '\n' '|' <"$LOG");"
  fi
  record x-sigkill-between-down-and-up "$reasons" "device: $(awk '{ print $2, $3 }' "$WORK/x-kill.evdev" | tr '\n' ' ')"
  stop_case
}

# SIGINT and SIGTERM end the program as before, its device going with it. Checks signal $1.
x_signal_case() {
  local reasons="" pid status
  wait_for 30 no_program_device || reasons+=" a device of an earlier run is still there;"
  "$BIN/evdev_reader" "$DEVICE" "$WORK/$1.evdev" &
  CASE_PIDS+=("$!")
  # Background jobs of a script ignore SIGINT; the program must start as from a terminal.
  env --default-signal=INT TIMEDKEY_KEY_ROUTE=uinput "$PROGRAM" >"$WORK/$1.out" 2>&1 &
  pid=$!
  CASE_PIDS+=("$pid")
  await_window "$STARTUP" --onlyvisible --pid "$pid" --name "^${TITLE}\$" >/dev/null || reasons+=" no program window;"
  wait_for "$STARTUP" grep -q found "$WORK/$1.evdev" || reasons+=" no device;"
  kill -"$1" "$pid"
  wait "$pid"
  status=$?
  [ "$status" = $((128 + $(kill -l "$1"))) ] || reasons+=" exit status $status;"
  wait_for 30 grep -q gone "$WORK/$1.evdev" || reasons+=" the device outlived the program;"
  record "x-$1-removes-the-device" "$reasons" "exit status $status, device: $(awk '{ print $2 }' "$WORK/$1.evdev" | tr '\n' ' ')"
  stop_case
}

# A person's switch of layout during a run, on X: setxkbmap from US to German between two ticks. z must stay
# z: pressed at the US place (KEY_Z, 44) first and at the German one (KEY_Y, 21) after the switch, each on
# the timeline (the receiver's keysyms).
x_layout_switch_case() {
  local reasons="" window receiver pid click stop downs="" keysyms=""
  wait_for 30 no_program_device || reasons+=" a device of an earlier run is still there;"
  LOG="$WORK/x-layout.log"
  : >"$LOG"
  setxkbmap us
  "$BIN/evdev_reader" "$DEVICE" "$WORK/x-layout.evdev" &
  CASE_PIDS+=("$!")
  "$BIN/key_receiver" "$LOG" "key receiver layout" &
  CASE_PIDS+=("$!")
  TIMEDKEY_KEY_ROUTE=uinput "$PROGRAM" >"$WORK/x-layout.out" 2>&1 &
  pid=$!
  CASE_PIDS+=("$pid")
  window=$(await_window "$STARTUP" --onlyvisible --name "^${TITLE}\$") || reasons+=" no program window;"
  receiver=$(await_window "$STARTUP" --onlyvisible --name "^key receiver layout\$") || reasons+=" no receiver window;"
  wait_for "$STARTUP" grep -q found "$WORK/x-layout.evdev" || reasons+=" no device;"
  if [ -z "$reasons" ]; then
    fill_in_run "$window" "$LAYOUT_INTERVAL" type 'z=90;'
    click=$(now_ms)
    xdotool key space
    xdotool windowfocus --sync "$receiver"
    wait_for $((STARTUP + 2 * LAYOUT_INTERVAL)) at_least_lines ' release ' 1 || reasons+=" no press before the switch;"
    setxkbmap de
    wait_for $((STARTUP + 3 * LAYOUT_INTERVAL)) at_least_lines ' release ' 3 || reasons+=" no two presses after the switch;"
    stop=$(now_ms)
    stop_pids "$pid"
    downs=$(awk '$2 == "down" { printf "%s%s", sep, $3; sep = " " }' "$WORK/x-layout.evdev")
    keysyms=$(awk '$2 == "press" { printf "%s%s", sep, $3; sep = " " }' "$LOG")
    [ "$downs" = "44 21 21" ] || reasons+=" the device pressed $downs, expected 44 21 21;"
    [ "$keysyms" = "z z z" ] || reasons+=" the receiver got $keysyms, expected z z z;"
    TIMELINE_KIND=guest timeline_reasons "$click" "$stop" "$LAYOUT_INTERVAL" z "$(receiver_timeline "$LOG")"
  fi
  setxkbmap us
  record x-layout-switch-during-a-run "$reasons" "the device pressed $downs, the receiver got $keysyms"
  stop_case
}

# For case $1, once no device of an earlier case is left: a reader of the program's device (log
# $WORK/$1.evdev) and a receiver window "receiver $1" (log LOG). Adds reasons for a failure to "reasons".
start_sway_watchers() {
  wait_for 30 no_program_device || reasons+=" a device of an earlier run is still there;"
  LOG="$WORK/$1.log"
  : >"$LOG"
  "$BIN/evdev_reader" "$DEVICE" "$WORK/$1.evdev" &
  CASE_PIDS+=("$!")
  "$BIN/wayland_key_receiver" "$LOG" "receiver $1" >"$WORK/$1.receiver.out" 2>&1 &
  CASE_PIDS+=("$!")
}
# Waits until sway shows the program's window and case $1's receiver and has taken in the program's device.
await_sway_case() {
  wait_for "$STARTUP" sway_has_window "$TITLE" || reasons+=" no program window;"
  wait_for "$STARTUP" sway_has_window "receiver $1" || reasons+=" no receiver window;"
  wait_for "$STARTUP" sway_has_input "$DEVICE" || reasons+=" sway did not take in the program's keyboard;"
}

# Runs the program on sway with key entry $2 every $3 s, until $4 presses of key $5 (as Qt names it, with
# input event code $6) reached the receiver; the program's environment gets the assignments "${@:8}". With
# $7 = kill, under strace that kills it as it makes its third press.
sway_case() {
  local name=$1 entry=$2 interval=$3 presses=$4 key=$5 code=$6 kill=$7 reasons="" pid click timing=""
  shift 7
  start_sway_watchers "$name"
  if [ -n "$kill" ]; then
    # The first press goes to the program's own window, the second to the receiver; the third is cut.
    start_program_to_be_killed 3
    pid=$KILLED_PID
  else
    env "$@" "$PROGRAM" >"$WORK/$name.out" 2>&1 &
    pid=$!
    CASE_PIDS+=("$pid")
  fi
  await_sway_case "$name"
  if [ -z "$reasons" ]; then
    focus_in_sway "$TITLE"
    type_keys ctrl+a "$interval" Tab "$entry" Tab
    click=$(now_ms)
    type_keys space
    # sway may hand the typed keys on after a focus change that comes too soon; the first press shows that
    # the run has started, and the receiver gets the presses from then on.
    wait_for "$STARTUP" grep -q ' up ' "$WORK/$name.evdev" || reasons+=" the run did not start;"
    focus_in_sway "receiver $name"
    if [ -n "$kill" ]; then
      wait_for "$STARTUP" gone "$pid" || reasons+=" the program was not killed;"
      wait_for 30 grep -q gone "$WORK/$name.evdev" || reasons+=" the device outlived the program;"
      device_released_at_its_end "$WORK/$name.evdev" "$code" || reasons+=" device log: $(tr '\n' '|' <"$WORK/$name.evdev");"
      [ "$(awk '{ print $2, $3 }' "$LOG" | tr '\n' '|')" = "press $key|release $key|" ] ||
        reasons+=" receiver log: $(tr '\n' '|' <"$LOG");"
    else
      wait_for $((STARTUP + presses * interval * 5)) at_least_lines release "$presses" ||
        reasons+=" $(count_lines release) of $presses releases;"
      local stop
      stop=$(now_ms)
      stop_pids "$pid"
      # The device's own log holds every press from the first tick on, the receiver's from its focus: the
      # run's timeline is the device's, and the receiver's presses are a run of it (below).
      TIMELINE_KIND=guest timeline_reasons "$click" "$stop" "$interval" "$code" "$WORK/$name.evdev"
      wait_for 30 grep -q gone "$WORK/$name.evdev" || reasons+=" the device outlived the program;"
      local order
      order=$(awk '{ print $2, $3 }' "$LOG" | sort -u | tr '\n' '|')
      [ "$order" = "press $key|release $key|" ] || reasons+=" the receiver got other keys: $order;"
      awk '$2 != (NR % 2 ? "press" : "release") { exit 1 }' "$LOG" || reasons+=" not down then up: $(tr '\n' '|' <"$LOG");"
      local device
      device=$(check_device_log "$WORK/$name.evdev") || reasons+=" $device;"
      timing="; the device: $(press_timing "$WORK/$name.evdev" down "$click" "$interval"); the receiver: $(press_timing "$LOG" press "" "$interval")"
    fi
  fi
  record "$name" "$reasons" "receiver: $(awk '{ print $2, $3 }' "$LOG" | sort | uniq -c | tr -s '\n ' ' ')$timing"
  stop_case
}

# Sets the layout of keyboards $1 (a sway input identifier or type) to $2. Sway may take longer than swaymsg
# waits for its answer to set a keymap; layouts_are tells when it is done.
set_layout() { swaymsg input "$1" xkb_layout "$2" >/dev/null 2>&1 || true; }
# Every keyboard of sway has the layout named $1 ("French").
layouts_are() {
  local names
  names=$(swaymsg -t get_inputs 2>/dev/null | grep '"xkb_active_layout_name"') && [ -n "$names" ] &&
    ! grep -qv "\"$1\"" <<<"$names"
}

# The program's device's key-downs (input event codes) and the receiver's presses (Qt's key names) of case
# layouts, from line $1 of the device log and $2 of the receiver's on: "17 21 21", "Z Z Z".
downs_after() { tail -n +$(($1 + 1)) "$EVDEV_LOG" | awk '$2 == "down" { printf "%s%s", sep, $3; sep = " " }'; }
presses_after() { tail -n +$(($1 + 1)) "$LOG" | awk '$2 == "press" { printf "%s%s", sep, $3; sep = " " }'; }

# Sway's own keymap decides, with no XKB_DEFAULT_LAYOUT: every keyboard becomes French between two runs of
# the same program, then German during the second, between two of its ticks (swaymsg). z must stay z: the
# French keyboard's AD02 (KEY_W, 17), then the German one's AD06 (KEY_Y, 21), on the timeline. The typer
# types the settings on its US layout first.
sway_layouts_case() {
  local reasons="" EVDEV_LOG="$WORK/layouts.evdev" click stop device_lines=0 downs="" presses=""
  start_sway_watchers layouts
  # The trace tells when a run has started: its start takes the keymap in force.
  env -u XKB_DEFAULT_LAYOUT -u XKB_DEFAULT_VARIANT TIMEDKEY_TRACE=1 "$PROGRAM" >"$WORK/layouts.out" 2>&1 &
  CASE_PIDS+=("$!")
  await_sway_case layouts
  if [ -z "$reasons" ]; then
    focus_in_sway "$TITLE"
    type_keys ctrl+a "$LAYOUT_INTERVAL" Tab 'z=90;' Tab space
    # A first run on the typer's US layout, stopped as it starts: the program has had every typed key. A
    # layout switch while typed keys still wait in its queue would make them type something else.
    wait_for "$STARTUP" keymaps_taken 1 || reasons+=" the entry typed was not taken;"
    type_keys space
    set_layout "0:0:timedkey_tests_typer" fr
    wait_for "$STARTUP" layouts_are French || reasons+=" fr: the keyboards did not all take it;"
    device_lines=$(wc -l <"$EVDEV_LOG")
    click=$(now_ms)
    type_keys space
    wait_for "$STARTUP" keymaps_taken 2 || reasons+=" the second run did not start;"
    focus_in_sway "receiver layouts"
    wait_for $((STARTUP + 2 * LAYOUT_INTERVAL)) lines_after "$LOG" 0 ' release ' 1 || reasons+=" no press before the switch;"
    set_layout type:keyboard de
    wait_for "$STARTUP" layouts_are German || reasons+=" de: the keyboards did not all take it;"
    wait_for $((STARTUP + 3 * LAYOUT_INTERVAL)) lines_after "$LOG" 0 ' release ' 3 || reasons+=" no two presses after the switch;"
    stop=$(now_ms)
    stop_case
    downs=$(downs_after "$device_lines")
    presses=$(presses_after 0)
    [ "$downs" = "17 21 21" ] || reasons+=" the device pressed $downs, expected 17 21 21;"
    [ "$presses" = "Z Z Z" ] || reasons+=" the receiver got $presses, expected Z Z Z;"
    TIMELINE_KIND=guest timeline_reasons "$click" "$stop" "$LAYOUT_INTERVAL" Z "$(receiver_timeline "$LOG")"
  fi
  set_layout type:keyboard fr
  set_layout "0:0:timedkey_tests_typer" us
  [ -z "$reasons" ] || reasons+=" program: $(grep 'keymap taken' "$WORK/layouts.out" | tr '\n' '|')"
  record sway-follows-its-layouts "$reasons" "the device pressed $downs, the receiver got $presses"
  stop_case
}
keymaps_taken() { [ "$(grep -c 'keymap taken' "$WORK/layouts.out")" -ge "$1" ]; }

# Sourced by another guest script for the set-up above: that script runs its own cases.
[ "${BASH_SOURCE[0]}" = "$0" ] || return 0

# --- The run: both display servers, or those named on the command line (xorg, sway).
PARTS=${*:-xorg sway}
if ! start_udev; then
  echo "FAIL: udev did not start ($(tail -n 3 "$WORK/udevd.log" | tr '\n' ' '))"
  exit 1
fi
check "the installed udev rule gives /dev/uinput the uaccess tag" uinput_tagged_for_the_seat

if [[ " $PARTS " != *" xorg "* ]]; then
  :
elif start_xorg; then
  check "Xorg: the X end-to-end cases on the uinput route, each press from the program's device" \
    env TIMEDKEY_KEY_ROUTE=uinput KEY_DEVICE="$DEVICE" TIMELINE_KIND=guest STARTUP="$STARTUP" bash tests/e2e/linux_e2e.sh
  x_sigkill_case
  x_signal_case INT
  x_signal_case TERM
  x_layout_switch_case
else
  fail "Xorg did not start ($(grep '(EE)' "$WORK/Xorg.log" | tr '\n' ' '))"
fi
[ -z "${XORG_PID:-}" ] || stop_pids "$XORG_PID"
unset DISPLAY

if [[ " $PARTS " != *" sway "* ]]; then
  :
elif start_sway && start_typer; then
  # sway offers its own virtual keyboard, which the program would take first (virtual_keyboard_keys.sh).
  export TIMEDKEY_KEY_ROUTE=uinput
  # name | entry | interval | presses | key | input event code | kill | the program's environment
  # Twenty presses: the route's timing, printed with the case.
  sway_case sway-F5 'f5=0x74;' 1 20 F5 63 '' TIMEDKEY_TRACE=1
  # The trace a bug report carries names the route and each press with the device's key code.
  check uinput-trace grep -q '^timedkey: route chosen: uinput$' "$WORK/sway-F5.out"
  check uinput-trace-press grep -q '^timedkey: key 0x74 up: key code 63 via uinput: sent$' "$WORK/sway-F5.out"
  # French puts "z" where US has "w": the Z row must press KEY_W (17) to type "z".
  sway_case sway-Z-on-french 'z=90;' 1 2 Z 17 '' XKB_DEFAULT_LAYOUT=fr
  sway_case sway-sigkill-between-down-and-up 'f5=0x74;' 3 1 F5 63 kill
  sway_layouts_case
else
  fail "sway did not start ($(tail -n 5 "$WORK/sway.log" | tr '\n' ' '))"
fi
finish
