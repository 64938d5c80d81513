#!/usr/bin/env python3
"""Writes the movies of the media-framework tests into the folder given:
framework.avi - uncompressed 24-bit video, 64 x 48, 10 frames a second, 12 frames. Frame n
shows its number in the top row as eight 8 x 8 blocks (bit i = block i, white = 1) over a
background of blue 20n, green 200 - 10n, red 100;
screen_sound.avi - the picture of the Theora test movie screen_sound.ogv (160 x 120, 10 frames a
second, 90 frames: the frame number as 16 blocks of 8 x 8 in the top rows over six colour bars)
as uncompressed 24-bit video, with a 440 Hz tone as 16-bit PCM for the whole 9 s;
not_a_movie.dat - text that no parser takes.
    make_framework_movie.py OUTDIR
"""
import math
import os
import struct
import sys

WIDTH, HEIGHT, FRAMES, RATE = 64, 48, 12, 10


def chunk(fourcc, body):
    pad = b"\0" if len(body) % 2 else b""
    return fourcc + struct.pack("<I", len(body)) + body + pad


def riff_list(kind, fourcc, body):
    return kind + struct.pack("<I", len(body) + 4) + fourcc + body


def frame_pixels(n):
    """Bottom-up BGR rows, as an uncompressed AVI stores them."""
    row_bytes = (WIDTH * 3 + 3) & ~3
    rows = []
    for y in range(HEIGHT):  # top-down here, reversed below
        row = bytearray()
        for x in range(WIDTH):
            if y < 8 and x < 64:
                bit = (n >> (x // 8)) & 1
                row += bytes([255, 255, 255] if bit else [0, 0, 0])
            else:
                row += bytes([20 * n, 200 - 10 * n, 100])
        row += b"\0" * (row_bytes - len(row))
        rows.append(bytes(row))
    return b"".join(reversed(rows))


def avi():
    image_size = ((WIDTH * 3 + 3) & ~3) * HEIGHT
    avih = struct.pack("<IIIIIIIIII4I", 1000000 // RATE, image_size * RATE, 0, 0x10, FRAMES, 0,
                       1, image_size, WIDTH, HEIGHT, 0, 0, 0, 0)
    strh = struct.pack("<4s4sIHHIIIIIIIIhhhh", b"vids", b"DIB ", 0, 0, 0, 0, 1, RATE, 0, FRAMES,
                       image_size, 0xFFFFFFFF, 0, 0, 0, WIDTH, HEIGHT)
    strf = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, image_size, 0, 0, 0, 0)
    strl = riff_list(b"LIST", b"strl", chunk(b"strh", strh) + chunk(b"strf", strf))
    hdrl = riff_list(b"LIST", b"hdrl", chunk(b"avih", avih) + strl)
    movi_body = b""
    index = b""
    for n in range(FRAMES):
        offset = 4 + len(movi_body)  # from the "movi" identifier
        data = frame_pixels(n)
        movi_body += chunk(b"00db", data)
        index += struct.pack("<4sIII", b"00db", 0x10, offset, len(data))
    movi = riff_list(b"LIST", b"movi", movi_body)
    return riff_list(b"RIFF", b"AVI ", hdrl + movi + chunk(b"idx1", index))


SCREEN_W, SCREEN_H, SCREEN_FRAMES, SCREEN_RATE, SOUND_RATE = 160, 120, 90, 10, 22050
BARS = [(200, 40, 40), (40, 200, 40), (40, 40, 200), (200, 200, 40), (40, 200, 200),
        (200, 40, 200)]


def screen_pixels(n):
    """Bottom-up BGR rows of frame n: the same picture as the Theora test movie's."""
    bars = bytearray()
    for x in range(SCREEN_W):
        r, g, b = BARS[(x * 6 // SCREEN_W) % 6]
        bars += bytes([b, g, r])
    top = bytearray()
    for x in range(SCREEN_W):
        bit = x // 8
        level = 235 if bit < 16 and (n >> bit) & 1 else 16
        top += bytes([level] * 3)
    rows = [bytes(top)] * 8 + [bytes(bars)] * (SCREEN_H - 8)  # top-down
    return b"".join(reversed(rows))


def screen_sound_avi():
    image_size = SCREEN_W * 3 * SCREEN_H
    samples = SOUND_RATE // SCREEN_RATE  # per frame
    avih = struct.pack("<IIIIIIIIII4I", 1000000 // SCREEN_RATE, image_size * SCREEN_RATE, 0,
                       0x10, SCREEN_FRAMES, 0, 2, image_size, SCREEN_W, SCREEN_H, 0, 0, 0, 0)
    vstrh = struct.pack("<4s4sIHHIIIIIIIIhhhh", b"vids", b"DIB ", 0, 0, 0, 0, 1, SCREEN_RATE, 0,
                        SCREEN_FRAMES, image_size, 0xFFFFFFFF, 0, 0, 0, SCREEN_W, SCREEN_H)
    vstrf = struct.pack("<IiiHHIIiiII", 40, SCREEN_W, SCREEN_H, 1, 24, 0, image_size, 0, 0, 0, 0)
    astrh = struct.pack("<4s4sIHHIIIIIIIIhhhh", b"auds", b"\0\0\0\0", 0, 0, 0, 0, 1, SOUND_RATE,
                        0, samples * SCREEN_FRAMES, SOUND_RATE * 2, 0xFFFFFFFF, 2, 0, 0, 0, 0)
    astrf = struct.pack("<HHIIHHH", 1, 1, SOUND_RATE, SOUND_RATE * 2, 2, 16, 0)
    hdrl = riff_list(b"LIST", b"hdrl", chunk(b"avih", avih)
                     + riff_list(b"LIST", b"strl", chunk(b"strh", vstrh) + chunk(b"strf", vstrf))
                     + riff_list(b"LIST", b"strl", chunk(b"strh", astrh) + chunk(b"strf", astrf)))
    movi_body = bytearray()
    index = bytearray()
    for n in range(SCREEN_FRAMES):
        for fourcc, data in ((b"00db", screen_pixels(n)),
                             (b"01wb", b"".join(
                                 struct.pack("<h", int(9830 * math.sin(
                                     2 * math.pi * 440 * (n * samples + i) / SOUND_RATE)))
                                 for i in range(samples)))):
            index += struct.pack("<4sIII", fourcc, 0x10, 4 + len(movi_body), len(data))
            movi_body += chunk(fourcc, data)
    movi = riff_list(b"LIST", b"movi", bytes(movi_body))
    return riff_list(b"RIFF", b"AVI ", hdrl + movi + chunk(b"idx1", bytes(index)))


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "framework.avi"), "wb") as f:
        f.write(avi())
    with open(os.path.join(out, "screen_sound.avi"), "wb") as f:
        f.write(screen_sound_avi())
    with open(os.path.join(out, "not_a_movie.dat"), "wb") as f:
        f.write(b"This is a plain text file and no movie at all.\n" * 200)


main()
