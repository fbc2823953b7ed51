#!/usr/bin/env python3
"""Draws the attachment window's default file icon: a page with a folded
corner and a paper clip, 32 x 32, written as an .ico file (32-bit colour
with its AND mask)."""
import struct
import sys

SIZE = 32
CLEAR = None
OUTLINE = (64, 64, 64)
PAGE = (255, 255, 255)
FOLD = (192, 192, 192)
LINES = (128, 128, 160)
CLIP = (0, 0, 160)


def draw():
    pixels = [[CLEAR] * SIZE for _ in range(SIZE)]
    left, right, top, bottom, fold = 6, 25, 2, 29, 7

    def put(x, y, colour):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            pixels[y][x] = colour

    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            if x - (right - fold) > y - top:
                continue  # cut corner
            edge = x in (left, right) or y in (top, bottom) or x - (right - fold) == y - top
            put(x, y, OUTLINE if edge else PAGE)
    for i in range(fold + 1):  # the folded flap, then its edges
        for x in range(right - fold, right - fold + i + 1):
            put(x, top + i, FOLD)
    for i in range(fold + 1):
        put(right - fold, top + i, OUTLINE)
        put(right - fold + i, top + fold, OUTLINE)
        put(right - fold + i, top + i, OUTLINE)
    for y in range(12, 27, 3):  # text lines
        for x in range(left + 4, right - 2):
            put(x, y, LINES)
    # The clip: an outer and an inner loop over the page's left edge.
    for y in range(4, 21):
        put(3, y, CLIP)
        put(9, y, CLIP)
    for x in range(4, 9):
        put(x, 3, CLIP)
        put(x, 21, CLIP)
    for y in range(6, 18):
        put(5, y, CLIP)
        put(7, y, CLIP)
    put(6, 5, CLIP)
    put(6, 18, CLIP)
    return pixels


def ico(pixels):
    xor = bytearray()
    mask = bytearray()
    for row in reversed(pixels):
        bits = 0
        for x, colour in enumerate(row):
            if colour is CLEAR:
                xor += bytes((0, 0, 0, 0))
                bits |= 1 << (31 - x)
            else:
                r, g, b = colour
                xor += bytes((b, g, r, 255))
        mask += struct.pack(">I", bits)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = header + xor + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 6 + 16)
    return directory + entry + image


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as f:
        f.write(ico(draw()))
