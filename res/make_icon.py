#!/usr/bin/env python3
"""Draws the tray and program icon (resource 104) and writes res/nimbo.ico.

One 64x64 image, 32 bits per pixel with alpha: a blue monitor (bezel, stand,
screen) with a white gear on its screen. Edges are antialiased by sampling
each pixel on a 4x4 grid. Standard library only, and deterministic, so the
committed nimbo.ico can be checked against this script.

The Linux build draws the same picture at the sizes a tray or an icon theme
asks for: the themed icons under hicolor, and the pixmaps that the tray item
hands to the bar (ARGB32, each pixel's bytes A, R, G, B).

    python3 res/make_icon.py            rewrite res/nimbo.ico
    python3 res/make_icon.py --check    exit 1 if res/nimbo.ico is stale
    python3 res/make_icon.py --png F    also write an 8x preview over a checkerboard
    python3 res/make_icon.py --hicolor DIR      DIR/NxN/apps/nimbo-wallpaper.png
    python3 res/make_icon.py --tray-pixmaps F   a C++ header of the tray's pixmaps
"""

import argparse
import math
import os
import struct
import sys
import zlib

SIZE = 64
SUBSAMPLES = 4

BEZEL = (24, 62, 122)
STAND = (32, 78, 148)
SCREEN_TOP = (92, 170, 240)
SCREEN_BOTTOM = (34, 106, 206)
GEAR = (255, 255, 255)


def in_rounded_rect(x, y, left, top, right, bottom, radius):
    if not (left <= x <= right and top <= y <= bottom):
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def in_gear(x, y, cx=32.0, cy=26.0):
    dx, dy = x - cx, y - cy
    r = math.hypot(dx, dy)
    if r < 4.0:  # the axle hole lets the screen show through
        return False
    if r <= 9.2:
        return True
    if r > 12.8:
        return False
    # Eight teeth, each a flat-topped wedge: the angular half-width narrows
    # towards the tip so the teeth taper like cut gear teeth.
    pitch = 2 * math.pi / 8
    a = (math.atan2(dy, dx) + pitch / 2) % pitch - pitch / 2
    half_width = 0.30 - 0.07 * (r - 9.2) / 3.6
    return abs(a) <= half_width


def in_stand(x, y):
    # A neck that widens towards the foot, then a rounded foot.
    if 45.0 <= y <= 54.0:
        half = 3.5 + (y - 45.0) * 0.35
        if abs(x - 32.0) <= half:
            return True
    return in_rounded_rect(x, y, 17.0, 53.0, 47.0, 59.0, 2.5)


def sample(x, y):
    """Colour and coverage of one point, painted back to front."""
    colour = None
    if in_stand(x, y):
        colour = STAND
    if in_rounded_rect(x, y, 3.0, 5.0, 61.0, 47.0, 5.0):
        colour = BEZEL
    if in_rounded_rect(x, y, 7.0, 9.0, 57.0, 43.0, 2.0):
        t = (y - 9.0) / 34.0
        colour = tuple(round(a + (b - a) * t) for a, b in zip(SCREEN_TOP, SCREEN_BOTTOM))
        if in_gear(x, y):
            colour = GEAR
    return colour


# The sizes an icon theme's panels and menus look for, and those a tray bar
# picks from (it scales the nearest one to its own height).
HICOLOR_SIZES = (16, 22, 24, 32, 48, 64, 128)
TRAY_PIXMAP_SIZES = (16, 22, 24, 32, 48, 64)


def render(size=SIZE):
    """Rows of (r, g, b, a) from the top, straight (not premultiplied) alpha.

    The art is drawn on a 64-unit square; other sizes sample it more coarsely
    or more finely, so every size is the same picture.
    """
    rows = []
    step = 1.0 / SUBSAMPLES
    units = SIZE / size
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0, 0, 0]
            hits = 0
            for sy in range(SUBSAMPLES):
                for sx in range(SUBSAMPLES):
                    c = sample((px + (sx + 0.5) * step) * units, (py + (sy + 0.5) * step) * units)
                    if c is not None:
                        hits += 1
                        for i in range(3):
                            acc[i] += c[i]
            if hits == 0:
                row.append((0, 0, 0, 0))
            else:
                alpha = round(255 * hits / SUBSAMPLES ** 2)
                row.append(tuple(round(v / hits) for v in acc) + (alpha,))
        rows.append(row)
    return rows


def ico_bytes(rows):
    # The image is a DIB of twice the height (colour rows, then the AND mask),
    # bottom-up, BGRA; the mask marks fully transparent pixels for old GDI.
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    mask_stride = ((SIZE + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0,
                         len(pixels) + len(mask), 0, 0, 0, 0)
    image = header + pixels + bytes(mask)
    icondir = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 6 + 16)
    return icondir + entry + image


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png_bytes(rows, scale=8, tile=8):
    """A preview: the icon enlarged over a grey checkerboard, so alpha shows."""
    chunk = png_chunk
    width = SIZE * scale
    raw = bytearray()
    for y in range(width):
        raw.append(0)
        for x in range(width):
            r, g, b, a = rows[y // scale][x // scale]
            bg = 200 if ((x // tile) + (y // tile)) % 2 else 150
            raw += bytes(round((c * a + bg * (255 - a)) / 255) for c in (r, g, b))
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, width, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


def icon_png_bytes(rows):
    """The icon itself as an RGBA PNG, for an icon theme."""
    size = len(rows)
    raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in rows)
    return (b"\x89PNG\r\n\x1a\n"
            + png_chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + png_chunk(b"IDAT", zlib.compress(raw, 9))
            + png_chunk(b"IEND", b""))


def tray_pixmaps_header():
    """A C++ header: one pixmap per tray size, each pixel A, R, G, B in that byte order."""
    lines = ["// Drawn by res/make_icon.py --tray-pixmaps; do not edit.",
             "#pragma once", "", "#include <cstdint>", "",
             "struct TrayPixmap {", "    int32_t size;  // width and height",
             "    const uint8_t* argb;", "};", ""]
    names = []
    for size in TRAY_PIXMAP_SIZES:
        data = bytes(c for row in render(size) for (r, g, b, a) in row for c in (a, r, g, b))
        name = f"kTrayPixels{size}"
        names.append((size, name))
        lines.append(f"inline constexpr uint8_t {name}[] = {{")
        for i in range(0, len(data), 24):
            lines.append("    " + ", ".join(str(v) for v in data[i:i + 24]) + ",")
        lines.append("};")
    lines.append("")
    lines.append("inline constexpr TrayPixmap kTrayPixmaps[] = {")
    for size, name in names:
        lines.append(f"    {{{size}, {name}}},")
    lines.append("};")
    return "\n".join(lines) + "\n"


def write_if_changed(path, data):
    # Build steps depend on the file's time: an unchanged picture rebuilds nothing.
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except FileNotFoundError:
        pass
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--output", default=os.path.join(here, "nimbo.ico"))
    parser.add_argument("--check", action="store_true", help="compare instead of writing")
    parser.add_argument("--png", help="also write an enlarged preview PNG here")
    parser.add_argument("--hicolor", help="write the themed icons under this folder, and nothing else")
    parser.add_argument("--tray-pixmaps", help="write the tray's pixmaps as a C++ header, and nothing else")
    args = parser.parse_args()

    if args.hicolor or args.tray_pixmaps:
        if args.hicolor:
            for size in HICOLOR_SIZES:
                path = os.path.join(args.hicolor, f"{size}x{size}", "apps", "nimbo-wallpaper.png")
                write_if_changed(path, icon_png_bytes(render(size)))
        if args.tray_pixmaps:
            write_if_changed(args.tray_pixmaps, tray_pixmaps_header().encode())
        return 0

    rows = render()
    data = ico_bytes(rows)
    if args.png:
        with open(args.png, "wb") as f:
            f.write(png_bytes(rows))
    if args.check:
        with open(args.output, "rb") as f:
            if f.read() != data:
                print(f"{args.output} is not what make_icon.py draws; run it again", file=sys.stderr)
                return 1
        return 0
    with open(args.output, "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
