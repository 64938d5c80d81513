#!/usr/bin/env python3
"""Draws lmgame's sprites into PNG files (RGBA, 8 bits a channel) with nothing but the standard
library, so that no picture is downloaded or kept in the repository as a binary.

  make_sprites.py OUT_FOLDER

Each sprite is a function of the pixel position: the shapes are simple enough to read here.
"""
import math
import os
import struct
import sys
import zlib

# The ship's body colour: the end-to-end test finds the ship on the screen by it, so keep
# tests/lmgame/run_lmgame.py in step when changing it.
SHIP_BODY = (64, 200, 255)


def write_png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a); writes the picture as an RGBA PNG."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # filter type None for every row
        for x in range(width):
            rows.extend(bytes(pixel(x, y)))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


CLEAR = (0, 0, 0, 0)


def ship(x, y):
    """The player's fighter, 32 x 32, nose up: a body, two wings, a cockpit and an engine."""
    cx = x - 15.5
    if 8 <= y <= 28 and abs(cx) <= (y - 6) * 0.28:
        if 10 <= y <= 15 and abs(cx) <= 1.5:
            return (255, 255, 255, 255)  # cockpit
        return SHIP_BODY + (255,)
    if 18 <= y <= 27 and abs(cx) <= 15 and abs(cx) >= 4 and y >= 18 + (abs(cx) - 4) * 0.6:
        return (40, 110, 200, 255)  # wings
    if 29 <= y <= 31 and abs(cx) <= 3:
        return (255, 160, 40, 255)  # engine flame
    return CLEAR


def spinner(x, y):
    """The first enemy, 32 x 32: four curved arms about a hub, so its turning shows."""
    dx, dy = x - 15.5, y - 15.5
    r = math.hypot(dx, dy)
    if r <= 4.5:
        return (255, 240, 120, 255)
    if r > 15:
        return CLEAR
    angle = math.atan2(dy, dx) - r * 0.12  # the arms bend with the distance from the hub
    arm = (angle * 2 / math.pi) % 1.0
    if arm < 0.28:
        shade = int(255 - r * 6)
        return (shade, 60, 120, 255)
    return CLEAR


def crab(x, y):
    """The second enemy, 32 x 32: a green diamond with two claws in front."""
    dx, dy = abs(x - 15.5), y - 15.5
    if dx + abs(dy) <= 11:
        if abs(dy + 2) <= 2 and 3 <= dx <= 6:
            return (20, 20, 20, 255)  # eyes
        return (90, 220, 90, 255)
    if 10 <= y <= 14 and 11 <= dx <= 14 or 15 <= y <= 24 and 13 <= dx <= 15:
        return (40, 160, 60, 255)
    return CLEAR


def laser(x, y):
    """The player's shot, 4 x 14: a yellow bolt with a white core."""
    return (255, 255, 255, 255) if x in (1, 2) and 2 <= y <= 11 else (255, 230, 60, 255)


def bullet(x, y):
    """An enemy bullet, 8 x 8: a red ball with an orange centre."""
    r = math.hypot(x - 3.5, y - 3.5)
    if r <= 1.8:
        return (255, 200, 80, 255)
    return (240, 50, 40, 255) if r <= 3.8 else CLEAR


def blast(x, y):
    """An explosion, 32 x 32, drawn with additive blending: a hot centre fading out."""
    r = math.hypot(x - 15.5, y - 15.5) / 16.0
    if r >= 1.0:
        return CLEAR
    glow = 1.0 - r
    return (255, int(255 * glow ** 0.5), int(220 * glow ** 1.5), int(255 * glow ** 0.7))


SPRITES = {
    "ship.png": (32, 32, ship),
    "spinner.png": (32, 32, spinner),
    "crab.png": (32, 32, crab),
    "laser.png": (4, 14, laser),
    "bullet.png": (8, 8, bullet),
    "blast.png": (32, 32, blast),
}


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, (width, height, pixel) in SPRITES.items():
        write_png(os.path.join(out, name), width, height, pixel)
    return 0


if __name__ == "__main__":
    sys.exit(main())
