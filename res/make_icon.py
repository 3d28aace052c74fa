#!/usr/bin/env python3
"""Draws the program icon (an orange tile with a white clock face) and writes timedkey.ico and the PNG images of
the desktop's icon theme, icons/<size>/timedkey.png.

The icon group holds 12 images: 256, 48, 32, 24, 20 and 16 pixels in 32-bit colour, 48, 32, 24 and 16 pixels
in 256 colours, and 32 and 16 pixels in 16 colours. Run it again after changing the drawing.
"""
import math
import struct
import zlib
from pathlib import Path

ORANGE_TOP = (255, 160, 40)
ORANGE_BOTTOM = (214, 84, 16)
FACE = (255, 252, 240)
HANDS = (60, 40, 30)
MARK = (200, 60, 20)
# The sizes a desktop icon theme usually has.
THEME_SIZES = (16, 24, 32, 48, 64, 128, 256)


def inside_rounded_square(x, y, radius):
    cx = min(max(x, radius), 1 - radius)
    cy = min(max(y, radius), 1 - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def near_segment(px, py, ax, ay, bx, by, width):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy)) <= width


def sample(x, y):
    """Colour (r, g, b, a) of the drawing at x, y in [0, 1)."""
    if not inside_rounded_square(x, y, 0.2):
        return (0, 0, 0, 0)
    r = math.hypot(x - 0.5, y - 0.5)
    if r <= 0.36:
        if near_segment(x, y, 0.5, 0.5, 0.5, 0.22, 0.045) or near_segment(x, y, 0.5, 0.5, 0.7, 0.5, 0.045):
            return HANDS + (255,)
        for k in range(12):
            angle = k * math.pi / 6
            mx, my = 0.5 + 0.3 * math.sin(angle), 0.5 - 0.3 * math.cos(angle)
            if math.hypot(x - mx, y - my) <= (0.035 if k % 3 == 0 else 0.02):
                return MARK + (255,)
        return FACE + (255,)
    t = y
    return tuple(int(a + (b - a) * t) for a, b in zip(ORANGE_TOP, ORANGE_BOTTOM)) + (255,)


def render(size, supersample=4):
    pixels = []
    for row in range(size):
        line = []
        for col in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(supersample):
                for sx in range(supersample):
                    c = sample((col + (sx + 0.5) / supersample) / size, (row + (sy + 0.5) / supersample) / size)
                    acc[0] += c[0] * c[3]
                    acc[1] += c[1] * c[3]
                    acc[2] += c[2] * c[3]
                    acc[3] += c[3]
            a = acc[3] / supersample ** 2
            line.append(tuple(int(v / acc[3]) if acc[3] else 0 for v in acc[:3]) + (int(a),))
        pixels.append(line)
    return pixels


def png(pixels):
    size = len(pixels)
    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def palette_16():
    levels = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
              (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
              (255, 0, 255), (0, 255, 255), (255, 255, 255)]
    return levels


def palette_256():
    colours = [(r * 51, g * 51, b * 51) for r in range(6) for g in range(6) for b in range(6)]
    colours += [(v * 10, v * 10, v * 10) for v in range(1, 26)]
    colours += [ORANGE_TOP, ORANGE_BOTTOM, FACE, HANDS, MARK]
    colours += [(0, 0, 0)] * (256 - len(colours))
    return colours


def nearest(palette, colour):
    return min(range(len(palette)), key=lambda i: sum((a - b) ** 2 for a, b in zip(palette[i], colour)))


def dib(pixels, bits):
    """A bottom-up DIB with its AND mask, as an icon directory entry's image."""
    size = len(pixels)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0, 0, 0, 0, 0, 0)
    rows = []
    palette = b""
    if bits == 32:
        for row in reversed(pixels):
            rows.append(b"".join(struct.pack("BBBB", p[2], p[1], p[0], p[3]) for p in row))
    else:
        colours = palette_16() if bits == 4 else palette_256()
        palette = b"".join(struct.pack("BBBB", c[2], c[1], c[0], 0) for c in colours)
        cache = {}
        for row in reversed(pixels):
            indexes = [cache.setdefault(p[:3], nearest(colours, p[:3])) if p[3] >= 128 else 0 for p in row]
            if bits == 8:
                data = bytes(indexes)
            else:
                data = bytes((indexes[i] << 4) | (indexes[i + 1] if i + 1 < size else 0) for i in range(0, size, 2))
            rows.append(data + b"\0" * (-len(data) % 4))
    mask_rows = []
    for row in reversed(pixels):
        data = bytearray((size + 7) // 8)
        for i, p in enumerate(row):
            if p[3] < 128:
                data[i // 8] |= 0x80 >> (i % 8)
        mask_rows.append(bytes(data) + b"\0" * (-len(data) % 4))
    return header + palette + b"".join(rows) + b"".join(mask_rows)


def main():
    here = Path(__file__).resolve().parent
    images = [(256, 32), (48, 32), (32, 32), (24, 32), (20, 32), (16, 32),
              (48, 8), (32, 8), (24, 8), (16, 8), (32, 4), (16, 4)]
    cache = {}
    entries = []
    for size, bits in images:
        pixels = cache.setdefault(size, render(size, 2 if size > 64 else 4))
        data = png(pixels) if size == 256 else dib(pixels, bits)
        entries.append((size, bits, data))
    directory = struct.pack("<HHH", 0, 1, len(entries))
    offset = 6 + 16 * len(entries)
    body = b""
    for size, bits, data in entries:
        colours = 16 if bits == 4 else 0
        directory += struct.pack("<BBBBHHII", size % 256, size % 256, colours, 0, 1, bits, len(data), offset)
        offset += len(data)
        body += data
    (here / "timedkey.ico").write_bytes(directory + body)
    for size in THEME_SIZES:
        folder = here / "icons" / str(size)
        folder.mkdir(parents=True, exist_ok=True)
        pixels = cache.get(size) or render(size, 2 if size > 64 else 4)
        (folder / "timedkey.png").write_bytes(png(pixels))


if __name__ == "__main__":
    main()
