# Who draws the program's window frame on Wayland, read from the program's own wire (WAYLAND_DEBUG=client):
# the compositor's word on the frame and what the program puts on its window's surface. libwayland names
# objects "wl_surface@9" up to 1.22 and "wl_surface#9" from 1.23 on (Debian 13).
#
#   wire_frame WIRE [TITLE]
#        prints "MODE SIZE..." for the window titled TITLE (default: the program's main window): MODE the
#        decoration mode the compositor set (zxdg_toplevel_decoration_v1.configure: "server-side" or
#        "client-side"; "no-decoration" where nothing was said, as where xdg-decoration is not offered), then
#        the sizes its buffers took in turn, each once. A buffer whose opaque region (the client area the
#        program paints; Qt leaves its frame's rounded corners and shadow out) is set off inside it holds a
#        frame of the program's own around the client area, and is marked so: "281x247-framed" is Qt's frame
#        on weston around the 275x214 client area. The first buffer is drawn before the compositor has given
#        a size: the client area alone (275x214) where the program draws no frame; later ones take the size
#        the compositor gives (a tiling or a kiosk's). Prints "not-on-wayland" where no such window was made
#        there (the window went to X).
#   wire_frame_check CASE WIRE PATTERN TOLD
#        records case CASE: wire_frame's answer for WIRE matches the extended pattern PATTERN, told as TOLD
#   CLIENT_AREA              the main window's client area, 275x214
# shellcheck shell=bash

# shellcheck disable=SC2034 # for the groups that source it
CLIENT_AREA=275x214

wire_frame() {
  awk -v title="${2:-$TITLE}" '
    # The message of a line: "xdg_surface 21 set_window_geometry" and its arguments, objects by number. A
    # line may name its event queue before the message (libwayland 1.23).
    function message(line) {
      if (!match(line, /[a-z_0-9]+[@#][0-9]+\.[a-z_]+\(.*\)/)) return 0
      line = substr(line, RSTART, RLENGTH)
      request = index($0, " -> ") > 0
      split(line, part, /[@#.(]/); interface = part[1]; object = part[2]; name = part[3]
      sub(/^[^(]*\(/, "", line); sub(/\)$/, "", line); gsub(/new id |[a-z_0-9]*[@#]/, "", line)
      n = split(line, arg, ", ")
      return 1
    }
    !message($0) { next }
    request && interface == "xdg_wm_base" && name == "get_xdg_surface" { surface_of[arg[1]] = arg[2] }
    request && interface == "xdg_surface" && name == "get_toplevel" { toplevel_of[arg[1]] = object }
    request && interface == "xdg_toplevel" && name == "set_title" && arg[1] == "\"" title "\"" && !main {
      main = toplevel_of[object]; main_toplevel = object; main_surface = surface_of[main]
    }
    request && interface == "zxdg_decoration_manager_v1" && name == "get_toplevel_decoration" { decoration_of[arg[1]] = arg[2] }
    !request && interface == "zxdg_toplevel_decoration_v1" && name == "configure" && main && decoration_of[object] == main_toplevel {
      mode = arg[1] == 2 ? "server-side" : "client-side"
    }
    request && interface == "wl_shm_pool" && name == "create_buffer" { width[arg[1]] = arg[3]; height[arg[1]] = arg[4] }
    request && interface == "wl_region" && name == "add" { region[object] = arg[1] " " arg[2] " " arg[3] " " arg[4] }
    request && interface == "wl_surface" && name == "set_opaque_region" && main && object == main_surface { opaque = region[arg[1]] }
    request && interface == "wl_surface" && name == "attach" && main && object == main_surface && arg[1] in width {
      split(opaque, o, " ")
      size = width[arg[1]] "x" height[arg[1]]
      if (opaque != "" && (o[1] > 0 || o[2] > 0 || o[3] < width[arg[1]] || o[4] < height[arg[1]])) size = size "-framed"
      if (size != last) sizes = sizes " " size
      last = size
    }
    END {
      if (!main) { print "not-on-wayland"; exit }
      print (mode == "" ? "no-decoration" : mode) sizes
    }' "$1"
}

wire_frame_check() {
  local wire
  wire=$(wire_frame "$2")
  if [[ "$wire" =~ $3 ]]; then
    pass "$1" "$4: $wire"
  else
    fail "$1" "expected $4 (the program's wire: $wire)"
  fi
}
