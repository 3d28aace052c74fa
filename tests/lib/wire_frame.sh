# Who draws the program's window frame on Wayland, read from the program's own wire (WAYLAND_DEBUG=client):
# the compositor's word on the frame and what the program puts on its window's surface.
#
#   wire_frame WIRE [TITLE]
#        prints "MODE SIZE..." for the window titled TITLE (default: the program's main window): MODE the
#        decoration mode the compositor set (zxdg_toplevel_decoration_v1.configure: "server-side" or
#        "client-side"; "no-decoration" where nothing was said, as where xdg-decoration is not offered), then
#        the size of each buffer the program attached to the window's surface, in order, "275x214". A buffer
#        that is larger than the window geometry the program set (xdg_surface.set_window_geometry), or that
#        sets its content off inside it, carries a frame of the program's own around that geometry, and is
#        marked "+": "client-side 287x253+". Prints "not-on-wayland" where no such window was made there.
# shellcheck shell=bash

wire_frame() {
  awk -v title="${2:-$TITLE}" '
    function id(word) { sub(/^[^@]*@/, "", word); sub(/[^0-9].*$/, "", word); return word }
    function args(line) { sub(/^[^(]*\(/, "", line); sub(/\)[^)]*$/, "", line); gsub(/new id |[a-z_0-9]*@/, "", line); return line }
    / -> xdg_wm_base@[0-9]+\.get_xdg_surface\(/ { split(args($0), a, ", "); surface_of[a[1]] = a[2] }
    / -> xdg_surface@[0-9]+\.get_toplevel\(/ { toplevel_of[args($0)] = id($3) }
    / -> xdg_toplevel@[0-9]+\.set_title\(/ && index($0, "\"" title "\"") && !main {
      main = toplevel_of[id($3)]; main_toplevel = id($3); main_surface = surface_of[main]
    }
    / -> zxdg_decoration_manager_v1@[0-9]+\.get_toplevel_decoration\(/ { split(args($0), a, ", "); decoration_of[a[1]] = a[2] }
    /zxdg_toplevel_decoration_v1@[0-9]+\.configure\(/ && $2 != "->" && decoration_of[id($2)] == main_toplevel && main {
      mode = args($0) == 2 ? "server-side" : "client-side"
    }
    / -> xdg_surface@[0-9]+\.set_window_geometry\(/ && id($3) == main {
      split(args($0), g, ", "); gx = g[1]; gy = g[2]; gw = g[3]; gh = g[4]
    }
    / -> wl_shm_pool@[0-9]+\.create_buffer\(/ { split(args($0), b, ", "); width[b[1]] = b[3]; height[b[1]] = b[4] }
    / -> wl_surface@[0-9]+\.attach\(/ && main && id($3) == main_surface {
      split(args($0), a, ", "); buffer = a[1]
      if (!(buffer in width)) next
      framed = gw != "" && (width[buffer] > gw || height[buffer] > gh || gx > 0 || gy > 0)
      sizes = sizes " " width[buffer] "x" height[buffer] (framed ? "+" : "")
    }
    END {
      if (!main) { print "not-on-wayland"; exit }
      print (mode == "" ? "no-decoration" : mode) sizes
    }' "$1"
}
