#!/usr/bin/env python3
"""Checks a screenshot (binary PPM from grim) of one output.

  picture.py probe FILE    the probe wallpaper: red = x / width, green = y / height
                           (y upwards), over the whole output
  picture.py solid FILE R G B
  picture.py alive FILE    not black and not one flat colour
Prints what it found and exits 1 when the picture is not what was asked.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from ppm import read_ppm  # noqa: E402


def pixel(picture, x, y):
    width, _, rgb = picture
    i = 3 * (y * width + x)
    return tuple(rgb[i:i + 3])


def grid(picture, steps=8):
    width, height, _ = picture
    for j in range(steps + 1):
        for i in range(steps + 1):
            yield min(width - 1, i * width // steps), min(height - 1, j * height // steps)


def main():
    mode, path = sys.argv[1], sys.argv[2]
    picture = read_ppm(path)
    width, height, _ = picture
    bad = []
    if mode == "probe":
        for x, y in grid(picture):
            want = ((x + 0.5) / width * 255, (height - y - 0.5) / height * 255, 0)
            got = pixel(picture, x, y)
            if any(abs(g - w) > 3 for g, w in zip(got, want)):
                bad.append(f"({x},{y}) is {got}, not about {tuple(round(w) for w in want)}")
    elif mode == "solid":
        want = tuple(int(v) for v in sys.argv[3:6])
        for x, y in grid(picture):
            got = pixel(picture, x, y)
            if any(abs(g - w) > 3 for g, w in zip(got, want)):
                bad.append(f"({x},{y}) is {got}, not {want}")
    elif mode == "alive":
        seen = {pixel(picture, x, y) for x, y in grid(picture, 16)}
        if len(seen) < 4 or max(sum(c) for c in seen) < 30:
            bad.append(f"flat or black: {sorted(seen)[:4]}")
    else:
        sys.exit(f"unknown mode {mode}")
    print(f"{path}: {width}x{height}, {len(bad)} of the samples wrong")
    for line in bad[:5]:
        print("  " + line)
    sys.exit(1 if bad else 0)


main()
