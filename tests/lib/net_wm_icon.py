# A window's X11 icon (_NET_WM_ICON) against the program's icon images, the way a window manager reads it.
#   python3 net_wm_icon.py WINDOW ICON-DIR
#        ICON-DIR holds SIZE/timedkey.png for each size. Prints the sizes the window carries; succeeds when
#        they are the images' sizes, each once, and every pixel is the image's. Else prints why and fails.
# Qt keeps the images premultiplied by their alpha, 8 bits a channel, and the property holds them unassociated
# again: a pixel matches when its alpha is the image's and each colour, premultiplied, is within 1 of it.
import os
import subprocess
import sys


def window_icons(window):
    out = subprocess.run(["xprop", "-len", "100000000", "-id", window, "-notype", "32c", "_NET_WM_ICON"],
                         capture_output=True, text=True, check=True).stdout
    if "=" not in out:
        return {}
    values = [int(v) for v in out.split("=", 1)[1].replace(",", " ").split()]
    icons, i = {}, 0
    while i + 2 <= len(values):
        width, height = values[i], values[i + 1]
        icons.setdefault((width, height), []).append(values[i + 2:i + 2 + width * height])
        i += 2 + width * height
    return icons


def image_pixels(path):
    raw = subprocess.run(["convert", path, "-depth", "8", "rgba:-"], capture_output=True, check=True).stdout
    return [tuple(raw[k:k + 4]) for k in range(0, len(raw), 4)]


def mismatches(shown, image):
    bad = 0
    for pixel, (r, g, b, a) in zip(shown, image):
        alpha = pixel >> 24
        colours = [(pixel >> shift) & 255 for shift in (16, 8, 0)]
        if alpha != a or any(abs(c * a - s * alpha) > 255 for c, s in zip((r, g, b), colours)):
            bad += 1
    return bad + abs(len(shown) - len(image))


def main():
    window, folder = sys.argv[1], sys.argv[2]
    icons = window_icons(window)
    sizes = sorted(int(name) for name in os.listdir(folder) if name.isdigit())
    shown = " ".join(f"{w}x{h}" + (f" (x{len(v)})" if len(v) > 1 else "") for (w, h), v in sorted(icons.items()))
    reasons = []
    if not icons:
        reasons.append("the window has no _NET_WM_ICON")
    for size in sizes:
        found = icons.get((size, size))
        if not found:
            reasons.append(f"no {size}x{size} image")
            continue
        bad = mismatches(found[0], image_pixels(os.path.join(folder, str(size), "timedkey.png")))
        if bad:
            reasons.append(f"{bad} pixels of the {size}x{size} image differ from the program's")
    extra = sorted(set(icons) - {(s, s) for s in sizes})
    reasons += [f"an image of {w}x{h} that the program has not" for w, h in extra]
    reasons += [f"{w}x{h} {len(v)} times" for (w, h), v in sorted(icons.items()) if len(v) > 1]
    print("; ".join(reasons) + f" (sizes: {shown or 'none'})" if reasons else f"sizes {shown}, pixels as the images")
    return 1 if reasons else 0


sys.exit(main())
