#!/usr/bin/python3
"""Draws the hotlist manager's tree pictures, bitmap 179: a 16-colour DIB of
3 x 3 cells of 16 x 16 pixels. Columns: closed sublist, open sublist,
document. Rows: an entry, a hotlist, a hotlist on the menu bar. The
background colour is the first stored pixel (bottom left); the manager
replaces it with the window colour.

usage: draw.py OUT.bmp
"""
import struct
import sys

CELL = 16
PALETTE = [
    (0, 128, 128),    # 0 background, replaced when loaded
    (0, 0, 0),        # 1 outline
    (255, 255, 255),  # 2 paper
    (255, 224, 96),   # 3 folder
    (192, 160, 32),   # 4 folder shade
    (128, 128, 128),  # 5 text lines
    (192, 32, 32),    # 6 hotlist red
    (32, 64, 192),    # 7 menu-bar blue
] + [(0, 0, 0)] * 8

def cell_closed(p, x0, y0, colour, shade):
    rect(p, x0 + 1, y0 + 4, x0 + 14, y0 + 13, colour)
    rect(p, x0 + 1, y0 + 3, x0 + 6, y0 + 4, shade)
    frame(p, x0 + 1, y0 + 3, x0 + 14, y0 + 13)

def cell_open(p, x0, y0, colour, shade):
    rect(p, x0 + 1, y0 + 4, x0 + 12, y0 + 13, shade)
    frame(p, x0 + 1, y0 + 3, x0 + 12, y0 + 13)
    for i in range(6):
        for x in range(x0 + 3 + i // 2, x0 + 15 - i // 2):
            p[y0 + 7 + i][x] = colour
    for x in range(x0 + 3, x0 + 15):
        p[y0 + 7][x] = 1
    for x in range(x0 + 1, x0 + 13):
        p[y0 + 13][x] = 1

def cell_document(p, x0, y0, mark):
    rect(p, x0 + 3, y0 + 1, x0 + 12, y0 + 14, 2)
    frame(p, x0 + 3, y0 + 1, x0 + 12, y0 + 14)
    for y in range(y0 + 4, y0 + 13, 2):
        for x in range(x0 + 5, x0 + 11):
            p[y][x] = 5 if not mark else mark

def rect(p, x1, y1, x2, y2, c):
    for y in range(y1, y2 + 1):
        for x in range(x1, x2 + 1):
            p[y][x] = c

def frame(p, x1, y1, x2, y2):
    for x in range(x1, x2 + 1):
        p[y1][x] = p[y2][x] = 1
    for y in range(y1, y2 + 1):
        p[y][x1] = p[y][x2] = 1

def main(out):
    w = h = 3 * CELL
    p = [[0] * w for _ in range(h)]  # top-down rows
    for row, (colour, shade, mark) in enumerate([(3, 4, 0), (6, 4, 6), (7, 4, 7)]):
        y0 = row * CELL
        cell_closed(p, 0, y0, colour, shade)
        cell_open(p, CELL, y0, colour, shade)
        cell_document(p, 2 * CELL, y0, mark)
    stride = (w * 4 + 31) // 32 * 4
    bits = b""
    for y in reversed(range(h)):  # bottom-up
        line = bytes((p[y][x] << 4) | p[y][x + 1] for x in range(0, w, 2))
        bits += line + b"\0" * (stride - len(line))
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    header = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 4, 0, len(bits), 0, 0, 16, 0)
    offset = 14 + len(header) + len(palette)
    with open(out, "wb") as f:
        f.write(b"BM" + struct.pack("<IHHI", offset + len(bits), 0, 0, offset))
        f.write(header + palette + bits)

if __name__ == "__main__":
    main(sys.argv[1])
