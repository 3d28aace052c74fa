#!/usr/bin/env bash
# The compositors that draw only on a DRM device, in the guest (tests/vm/run.sh --gpu: a virtual display card,
# virtio-gpu, drawn by Mesa's llvmpipe), each on its DRM backend as on a user's machine, as its user, in a
# fresh Debian root with the Debian 13 package installed:
#
#   bash tests/desktops/drm_compositors.sh [hyprland]
#
#   hyprland  Hyprland of Debian testing; its list of input devices from hyprctl devices
#
# (wayfire 0.9 of Debian 13 starts there too, but Mesa's llvmpipe dies in the emulated processor's AVX2
# gather, and with softpipe SDL's key checker's window never maps: docs/desktops.md.)
# The program, not forced, is filled in as a user does (wtype: interval, F5, start); then SDL's key checker
# opens on its Wayland driver and its window takes the focus as it maps. The checker must see F5 once, down
# and up, at each tick k·N s after the start click from the first tick after it got the keyboard (the earlier
# ones pressed into the program's own window), and nothing after the program's end, by the timeline check
# (tests/lib/timeline.sh, the guest's tolerance). The route, seen from outside: while the run presses, the
# compositor's own list of input devices holds a virtual keyboard more than before the program started (the
# typer's has gone with it), and none of it once the program has ended; the program's Wayland wire
# (WAYLAND_DEBUG) shows its virtual keyboard sending a down and an up for each press; no notice window shows.
# Picture: build/screenshots/hyprland-window.png (grim).
# On this machine it makes the roots (cached in /var/cache/timedkey: the guest has no package registry) and
# runs itself in the guest; there, as root, it unpacks each root into the guest's memory. Needs the Debian 13
# package (tests/desktops/debian13_build.sh).
# shellcheck disable=SC2317 # the helpers run through wait_for, check and the EXIT trap
set -uo pipefail
# shellcheck source=SCRIPTDIR/debian13.sh
source "$(dirname "$0")/debian13.sh"
cd "$(dirname "$0")/../.." || exit 2

# Hyprland with SDL's key checker, wtype, grim, Mesa and the Debian 13 package's dependencies (installed
# offline in the guest).
HYPRLAND_PACKAGES=(hyprland libsdl2-tests wtype grim libgl1-mesa-dri libegl-mesa0
  libqt6widgets6 qt6-wayland qt6-qpa-plugins libei1 libportal1 libxtst6 libxkbcommon-x11-0 fonts-wqy-microhei)
DEBS=("$DEBIAN13_BUILD"/timedkey_*_amd64.deb)
SESSIONS=("$@")
[ $# -gt 0 ] || SESSIONS=(hyprland)

if [ -z "${TIMEDKEY_GUEST:-}" ]; then
  [ -s "${DEBS[0]}" ] ||
    { echo "drm_compositors: no Debian 13 package in $DEBIAN13_BUILD; build it first: bash tests/desktops/debian13_build.sh" >&2; exit 2; }
  status=0
  for session in "${SESSIONS[@]}"; do
    case $session in
      hyprland) tar=$(cached_root_tar "$DEBIAN_TESTING" "${HYPRLAND_PACKAGES[@]}") ;;
      *) echo "drm_compositors: no session $session (hyprland)" >&2; exit 2 ;;
    esac || { echo "drm_compositors: no root for $session" >&2; status=1; continue; }
    bash tests/vm/run.sh --gpu --timeout 900 -- bash tests/desktops/drm_compositors.sh "$session=$tar" ||
      status=1
  done
  exit "$status"
fi

# Seconds for a compositor, a window, a start; the waits are scaled for the guest (WAIT_SCALE).
STARTUP=60
# The guest's tolerance is 2 s: 4 s between ticks still tells a wrong interval by the second press.
INTERVAL=4
PRESSES=3
TIMELINE_KIND=guest
read -r TIMELINE_LATE_MS TIMELINE_UP_MS <<<"$(timeline_limits "$TIMELINE_KIND")"
# Seconds after the end in which a further press would have come: a tick, its tolerance and its up.
AFTER_STOP=$((INTERVAL + (TIMELINE_LATE_MS + TIMELINE_UP_MS) / 1000))
CHECKKEYS=/usr/libexec/installed-tests/SDL2/checkkeys
DESK_UID=1000
DESK_HOME=/home/desk
RUNTIME=/run/user/$DESK_UID
SHOTS=build/screenshots
# A key repeats only after 10 s held: under emulation a typer's down and up can come apart by more than the
# usual 600 ms, and the form would read "4444". A key left held still shows: its up never comes.
REPEAT_DELAY_MS=10000
# The seat: libseat's own (no logind here), on no virtual terminal (the guest has none to switch).
SEAT_ENV=(LIBSEAT_BACKEND=builtin SEATD_VTBOUND=0)

start_test drm-compositors
ROOT=$WORK/root
# The root's mounts go first, so that the clean-up removes the root and nothing below them.
trap 'umount -R -l "$ROOT/dev" "$ROOT/sys" "$ROOT/proc" 2>/dev/null; cleanup' EXIT

# The virtual card's kernel module (run.sh --gpu lists the guest kernel's modules for modprobe); the seat's
# user owns the card, as logind would grant it.
card_up() {
  modprobe -d "$PWD/build/vm/kernel" virtio_gpu && wait_for 30 test -c /dev/dri/renderD128 &&
    chown "$DESK_UID" /dev/dri/card0 /dev/dri/renderD128
}
step "the virtual display card comes up as a DRM device" card_up || finish

# Root tar $1 unpacked into the guest's memory (its programs load far faster from there than over 9p), with
# the desktop's user and the Debian 13 package, whose dependencies the root holds (no registry here).
unpack_root() {
  mkdir -p "$ROOT" && tar -xf "$1" -C "$ROOT" || return 1
  echo "desk:x:$DESK_UID:$DESK_UID::$DESK_HOME:/bin/sh" >>"$ROOT/etc/passwd"
  echo "desk:x:$DESK_UID:" >>"$ROOT/etc/group"
  install -d -m 755 -o "$DESK_UID" -g "$DESK_UID" "$ROOT$DESK_HOME" "$ROOT$DESK_HOME/.config" \
    "$ROOT$DESK_HOME/.config/hypr"
  install -d -m 700 -o "$DESK_UID" -g "$DESK_UID" "$ROOT$RUNTIME"
  mount -t proc proc "$ROOT/proc" && mount --rbind /sys "$ROOT/sys" && mount --rbind /dev "$ROOT/dev" || return 1
  cp "${DEBS[0]}" "$ROOT/tmp/" || return 1
  chroot "$ROOT" dpkg -i "/tmp/${DEBS[0]##*/}" >"$WORK/dpkg.log" 2>&1 || { tail -n 5 "$WORK/dpkg.log"; return 1; }
}
remove_guest_root() {
  umount -R -l "$ROOT/dev" "$ROOT/sys" "$ROOT/proc" 2>/dev/null
  rm -rf --one-file-system "$ROOT"
}

# A command of the desktop's user in the root; the end of the test ends it.
as_desk() {
  chroot "$ROOT" setpriv --reuid="$DESK_UID" --regid="$DESK_UID" --clear-groups --pdeathsig SIGKILL \
    env -i LANG=C.UTF-8 PATH=/usr/local/bin:/usr/bin:/bin HOME="$DESK_HOME" XDG_RUNTIME_DIR="$RUNTIME" \
    WAYLAND_DISPLAY="${SOCKET:-}" HYPRLAND_INSTANCE_SIGNATURE="${INSTANCE:-}" "$@"
}
as_desk_in_background() {
  local log=$WORK/$1
  shift
  as_desk "$@" >"$log" 2>&1 &
  PIDS+=("$!")
  LAST_PID=$!
}
now_ms() { date +%s%3N; }
wayland_socket() {
  SOCKET=$(find "$ROOT$RUNTIME" -maxdepth 1 -type s -name 'wayland-*' -printf '%f\n' | head -n 1)
  [ -n "$SOCKET" ]
}

# --- Hyprland: hyprctl talks to the instance in the runtime folder's hypr/.
hyprland_config() {
  cat >"$ROOT$DESK_HOME/.config/hypr/hyprland.lua" <<EOF
hl.monitor({ output = "", mode = "1280x800", position = "auto", scale = "1" })
hl.config({ animations = { enabled = false }, input = { repeat_delay = $REPEAT_DELAY_MS } })
EOF
}
hyprland_start() { as_desk_in_background compositor.log env "${SEAT_ENV[@]}" Hyprland; }
hyprland_up() {
  INSTANCE=$(find "$ROOT$RUNTIME/hypr" -mindepth 1 -maxdepth 1 -type d -printf '%f\n' 2>/dev/null | head -n 1)
  wayland_socket && [ -n "$INSTANCE" ] && hyprland_keyboards >/dev/null 2>&1
}
hyprland_keyboards() {
  as_desk hyprctl devices -j |
    python3 -c 'import json, sys; [print(k["name"]) for k in json.load(sys.stdin)["keyboards"]]'
}

# The compositor's keyboards, one name a line, from its own list; the virtual ones among them (the names
# Hyprland gives them: "hl-virtual-keyboard-CLIENT").
keyboards() { "${COMPOSITOR}_keyboards"; }
virtual_keyboards() { keyboards | grep -ci virtual; }
has_virtual_keyboards() { [ "$(virtual_keyboards)" -eq "$1" ]; }
# Key requests of the program's virtual keyboard on its wire, down (state 1) and up (state 0).
vk_keys() { grep -cE "zwp_virtual_keyboard_v1[#@][0-9]+\.key\([0-9]+, [0-9]+, $1\)" "$WORK/program.log"; }
program_has_window() { grep -qF "set_title(\"$1\")" "$WORK/program.log"; }
keyboard_entered() { grep -qs 'wl_keyboard[#@][0-9]*\.enter(' "$WORK/$1"; }
# The start, as the program's window got it: the release of space (Qt's button clicks on it), stamped by
# libwayland's own clock on the wire ("[HH:MM:SS.micros]", the time of day) as it arrived, before the program
# handled it. It is the last key release the window got before the program's first press (wtype's keymap
# gives space a code of its own). Under emulation the typer takes seconds, so a stamp taken on this side of
# it would be late. Sets CLICK_MS once the first press has gone out.
start_key_seen() {
  local stamp
  stamp=$(awk '/zwp_virtual_keyboard_v1[#@][0-9]+\.key\(/ { pressed = 1; exit }
    /wl_keyboard[#@][0-9]+\.key\([0-9]+, [0-9]+, [0-9]+, 0\)/ { last = $1 }
    END { if (pressed && last != "") print substr(last, 2, length(last) - 2) }' "$WORK/program.log")
  [ -n "$stamp" ] || return 1
  CLICK_MS=$(date -d "$(date +%F) $stamp" +%s%3N) || return 1
  # Stamped before midnight, read after it.
  [ "$CLICK_MS" -le "$(now_ms)" ] || CLICK_MS=$((CLICK_MS - 86400000))
}
checkkeys_downs() { grep -c ' down ' "$WORK/checkkeys.timeline"; }
has_checkkeys_downs() { [ "$(checkkeys_downs)" -ge "$1" ]; }
down_after() { awk -v after="$1" '$2 == "down" && $1 > after { found = 1 } END { exit !found }' "$WORK/checkkeys.timeline"; }

# The case on compositor $COMPOSITOR, named after it: the program filled in and started, then the key checker.
checkkeys_case() {
  local name=$COMPOSITOR-sdl-checkkeys-one-press-per-tick reasons="" found="" keyboards_before seen="" program
  local checker=""
  : >"$WORK/checkkeys.timeline"
  keyboards_before=$(virtual_keyboards)
  as_desk_in_background program.log env WAYLAND_DEBUG=client timedkey
  program=$LAST_PID
  wait_for "$STARTUP" program_has_window "$TITLE" && wait_for "$STARTUP" keyboard_entered program.log ||
    reasons+=" the program's window did not get the keyboard ($(grep -v '^\[' "$WORK/program.log" | tail -n 3 | tr '\n' ' '));"
  if [ -z "$reasons" ]; then
    as_desk wtype -k F5 -M ctrl a -m ctrl "$INTERVAL" -k Tab "$F5_ENTRY" -k Tab -k space || reasons+=" wtype failed;"
    # (Without it the case fails; the rest still runs, counting from now.)
    wait_for "$STARTUP" start_key_seen || {
      CLICK_MS=$(now_ms)
      reasons+=" no key release on the program's window before its first press ($(grep -E 'wl_keyboard[#@][0-9]+\.key\(' "$WORK/program.log" | tail -n 2 | tr '\n' ' '));"
    }
    mkdir -p "$SHOTS"
    as_desk grim "$DESK_HOME/$COMPOSITOR-window.png" && cp "$ROOT$DESK_HOME/$COMPOSITOR-window.png" "$SHOTS/" ||
      reasons+=" grim took no screenshot;"
    as_desk_in_background checkkeys.log env SDL_VIDEODRIVER=wayland WAYLAND_DEBUG=client "$CHECKKEYS"
    checker=$LAST_PID
    # The key checker's standard error, stamped line by line as it comes.
    (tail -F -n +1 "$WORK/checkkeys.log" 2>/dev/null | stamp_checkkeys >>"$WORK/checkkeys.timeline") &
    PIDS+=("$!")
    wait_for "$STARTUP" keyboard_entered checkkeys.log ||
      reasons+=" the key checker did not get the keyboard ($(gone "$checker" && echo "it ended; ")$(grep -v '^\[' "$WORK/checkkeys.log" | tail -n 3 | tr '\n' ' '); the compositor: $(tail -n 3 "$WORK/compositor.log" | tr '\n' ' '));"
    local first_tick=$((($(now_ms) - CLICK_MS) / (INTERVAL * 1000) + 1))
    wait_for $((STARTUP + PRESSES * INTERVAL)) has_checkkeys_downs "$PRESSES" ||
      reasons+=" the key checker saw $(checkkeys_downs) presses;"
    seen=$(keyboards | paste -sd ',' -)
    [ "$(virtual_keyboards)" -gt "$keyboards_before" ] ||
      reasons+=" the compositor lists no keyboard of the program's ($seen);"
    stop_pids "$program"
    STOP_MS=$(now_ms)
    # A press after the end would come within a tick and its slack; the timeline judges it (one within the
    # tolerance of the end may be a tick's that was due before it).
    wait_for "$AFTER_STOP" down_after $((STOP_MS + TIMELINE_LATE_MS)) || true
    local downs ups
    wait_for 10 has_virtual_keyboards "$keyboards_before" ||
      reasons+=" the program's keyboard stayed on the seat after it ended ($(keyboards | paste -sd ',' -));"
    # Every down the checker saw from the first judged tick on came from the program's keyboard, with its up.
    downs=$(awk -v from=$((CLICK_MS + first_tick * INTERVAL * 1000 - TIMELINE_EARLY_MS)) '$1 >= from' \
      "$WORK/checkkeys.timeline" | grep -c ' down ')
    ups=$(vk_keys 0)
    [ "$(vk_keys 1)" -ge "$downs" ] && [ "$ups" -eq "$(vk_keys 1)" ] ||
      reasons+=" the program's virtual keyboard sent $(vk_keys 1) downs and $ups ups for $downs presses seen;"
    ! program_has_window "$BOX_TITLE" || reasons+=" a notice showed;"
    local verdict
    verdict=$(timeline_verdict "$CLICK_MS" "$STOP_MS" "$INTERVAL" F5 "$WORK/checkkeys.timeline" "$first_tick") ||
      reasons+=" $(tail -n 1 <<<"$verdict")"
    found="$(head -n 1 <<<"$verdict"); its keyboards while it pressed: $seen"
  fi
  record "$name" "$reasons" "$found; $SHOTS/$COMPOSITOR-window.png"
  stop_pids "$program" "$checker"
}

# Session "$1", NAME=TAR: the root unpacked, the compositor configured and started, the case, the root gone.
session() {
  local started=$SECONDS
  COMPOSITOR=${1%%=*} SOCKET="" INSTANCE=""
  step "$COMPOSITOR: its root unpacked, the Debian 13 package installed" unpack_root "${1#*=}" || return
  "${COMPOSITOR}_config"
  chown -R "$DESK_UID:$DESK_UID" "$ROOT$DESK_HOME/.config"
  "${COMPOSITOR}_start"
  local compositor=$LAST_PID
  step "$COMPOSITOR starts on the virtual card's DRM device" wait_for "$STARTUP" "${COMPOSITOR}_up" ||
    { tail -n 5 "$WORK/compositor.log"; stop_pids "$compositor"; remove_guest_root; return; }
  checkkeys_case
  stop_pids "$compositor"
  remove_guest_root
  echo "$COMPOSITOR: $((SECONDS - started)) s"
}

for pair in "$@"; do
  session "$pair"
done
finish
