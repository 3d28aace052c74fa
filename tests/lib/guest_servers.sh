# The display servers of the uinput tests in the virtual machine, started as a seat has them: udevd (with the
# key device's rule installed), Xorg (dummy video, libinput input with hot-plug through udev) and sway
# (headless output, libinput input), and a typer keyboard of the tests' own for sway.
#
#   start_udev            udevd, the rule installed where `cmake --install` puts it; devices triggered
#   uinput_tagged_for_the_seat   /dev/uinput carries the uaccess tag
#   start_xorg            Xorg on :7, exports DISPLAY; sets XORG_PID
#   start_sway            seatd and sway as user wl, every keyboard French but the typer; exports
#                         SWAYSOCK, WAYLAND_DISPLAY, XDG_RUNTIME_DIR (sway.sh looks into it)
#   start_typer           the typer keyboard (US places) on uinput, for type_keys (typer.sh)
# Runs as root in the guest; needs harness.sh, WORK and STARTUP (seconds for a server to come up). What it
# starts goes to PIDS.
# shellcheck shell=bash

# --- udev.
start_udev() {
  cmake --install build/linux --component keydevice --prefix /usr/local >/dev/null || return 1
  /lib/systemd/systemd-udevd 2>"$WORK/udevd.log" &
  PIDS+=("$!")
  wait_for 30 udevadm control --ping 2>/dev/null || return 1
  udevadm trigger --action=add && udevadm settle --timeout=60
}
uinput_tagged_for_the_seat() { udevadm info --query=property --name=/dev/uinput | grep -q '^TAGS=.*:uaccess:'; }

# --- Xorg.
start_xorg() {
  cat >"$WORK/xorg.conf" <<'CONF'
Section "ServerFlags"
  Option "AutoAddDevices" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 16384
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Modes "1280x1024"
  EndSubSection
EndSection
CONF
  Xorg :7 -config "$WORK/xorg.conf" -logfile "$WORK/Xorg.log" -nolisten tcp -noreset >/dev/null 2>&1 &
  XORG_PID=$!
  PIDS+=("$XORG_PID")
  export DISPLAY=:7
  wait_for "$STARTUP" xdpyinfo >/dev/null 2>&1
}

# --- sway.
start_sway() {
  id wl >/dev/null 2>&1 || useradd -M -d /run/wl -U wl
  install -d -m 700 -o wl -g wl /run/wl
  chmod 755 "$WORK"
  # Every keyboard French but the typer, whose keys name US places: what reaches a window shows whether the
  # program pressed the key place that gives its character on the keyboard's layout.
  printf '%s\n' 'xwayland disable' 'output HEADLESS-1 resolution 1280x800' 'seat seat0 keyboard_grouping none' \
    'input type:keyboard xkb_layout fr' 'input "0:0:timedkey_tests_typer" xkb_layout us' >"$WORK/sway.conf"
  chmod 644 "$WORK/sway.conf"
  seatd -u wl -g wl >"$WORK/seatd.log" 2>&1 &
  PIDS+=("$!")
  export XDG_RUNTIME_DIR=/run/wl
  WLR_BACKENDS=headless,libinput WLR_RENDERER=pixman LIBSEAT_BACKEND=seatd \
    setpriv --reuid=wl --regid=wl --init-groups sway -c "$WORK/sway.conf" >"$WORK/sway.log" 2>&1 &
  PIDS+=("$!")
  wait_for "$STARTUP" compgen -G '/run/wl/sway-ipc.*.sock' >/dev/null || return 1
  SWAYSOCK=$(compgen -G '/run/wl/sway-ipc.*.sock' | head -n 1)
  WAYLAND_DISPLAY=$(basename "$(compgen -G '/run/wl/wayland-*' | grep -v lock | head -n 1)")
  export SWAYSOCK WAYLAND_DISPLAY
}

# Starts the typer keyboard and waits until sway has taken it in.
start_typer() {
  run_typer "$BIN/uinput_typer" "timedkey tests typer"
  wait_for "$STARTUP" sway_has_input "timedkey tests typer"
}
