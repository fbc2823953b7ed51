#!/usr/bin/env python3
"""Draws the browser program's own pictures as the files beside this script:

  anim01.bmp .. anim25.bmp   the logo's 25 pictures ANIM_ICON1 to 25: a globe
                             turning once round (47 x 47, 16 colours)
  toolbar147.bmp             tool bar, pictures and text (10 x 45 x 29)
  toolbar2.bmp               tool bar, pictures only (10 x 16 x 15)
  toolbar146.bmp             tool bar, text only (10 x 45 x 15)
  about221.bmp               the About box's picture (64 x 64)
  qorvdl.ico                 the program's icon (32 x 32)
  ../html/globe.gif          the picture of the welcome page (200 x 120)

The buttons, left to right: Open Local File, Hotlists, Back, Forward,
Reload, Home, Find, Kiosk Mode, Cancel Current Task, Add Document to
Hotlist. Silver (192, 192, 192) is the tool bar's transparent colour.

  draw.py [FOLDER]
"""
import importlib.util
import math
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
# The 16-colour bitmap and icon writers of the view's pictures.
_spec = importlib.util.spec_from_file_location(
    "viewart", os.path.join(HERE, "..", "..", "document", "art", "draw.py"))
viewart = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(viewart)
PALETTE = viewart.PALETTE
(BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER, GREY, RED, LIME, YELLOW, BLUE, FUCHSIA, AQUA,
 WHITE) = range(16)

# A 5 x 7 face for the button labels: one string of five columns per row.
GLYPHS = {
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "B": ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."],
    "C": [".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."],
    "F": ["#####", "#....", "#....", "####.", "#....", "#....", "#...."],
    "H": ["#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "K": ["#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    "Q": [".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "a": [".....", ".....", ".###.", "....#", ".####", "#...#", ".####"],
    "c": [".....", ".....", ".###.", "#....", "#....", "#...#", ".###."],
    "d": ["....#", "....#", ".####", "#...#", "#...#", "#...#", ".####"],
    "e": [".....", ".....", ".###.", "#...#", "#####", "#....", ".###."],
    "i": ["..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."],
    "k": ["#....", "#....", "#..#.", "#.#..", "##...", "#.#..", "#..#."],
    "l": [".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "m": [".....", ".....", "##.#.", "#.#.#", "#.#.#", "#.#.#", "#.#.#"],
    "n": [".....", ".....", "#.##.", "##..#", "#...#", "#...#", "#...#"],
    "o": [".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."],
    "p": [".....", ".....", "####.", "#...#", "####.", "#....", "#...."],
    "r": [".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."],
    "s": [".....", ".....", ".####", "#....", ".###.", "....#", "####."],
    "t": [".#...", ".#...", "####.", ".#...", ".#...", ".#..#", "..##."],
    "w": [".....", ".....", "#...#", "#...#", "#.#.#", "#.#.#", ".#.#."],
}
LABELS = ["Open", "Hotlist", "Back", "Forward", "Reload", "Home", "Find", "Kiosk", "Cancel", "Add"]


def canvas(width, height, colour):
    return [[colour] * width for _ in range(height)]


def put(pixels, x, y, colour):
    if 0 <= y < len(pixels) and 0 <= x < len(pixels[0]):
        pixels[int(y)][int(x)] = colour


def text(pixels, x, y, label, colour):
    for ch in label:
        glyph = GLYPHS[ch]
        for row, line in enumerate(glyph):
            for col, mark in enumerate(line):
                if mark == "#":
                    put(pixels, x + col, y + row, colour)
        x += 6


def text_width(label):
    return 6 * len(label) - 1


class Shape:
    """Draws in a unit square onto an area of a picture."""

    def __init__(self, pixels, left, top, size):
        self.pixels, self.left, self.top, self.size = pixels, left, top, size

    def at(self, u, v):
        return self.left + u * (self.size - 1), self.top + v * (self.size - 1)

    def polygon(self, points, colour):
        pts = [self.at(u, v) for u, v in points]
        ys = [p[1] for p in pts]
        for y in range(int(math.floor(min(ys))), int(math.ceil(max(ys))) + 1):
            crossings = []
            for (x1, y1), (x2, y2) in zip(pts, pts[1:] + pts[:1]):
                if (y1 <= y + 0.5 < y2) or (y2 <= y + 0.5 < y1):
                    crossings.append(x1 + (y + 0.5 - y1) * (x2 - x1) / (y2 - y1))
            crossings.sort()
            for a, b in zip(crossings[::2], crossings[1::2]):
                for x in range(int(math.ceil(a - 0.5)), int(math.floor(b - 0.5)) + 1):
                    put(self.pixels, x, y, colour)

    def rect(self, u1, v1, u2, v2, colour):
        self.polygon([(u1, v1), (u2, v1), (u2, v2), (u1, v2)], colour)

    def disc(self, cu, cv, r, colour, inner=0.0):
        cx, cy = self.at(cu, cv)
        radius, hole = r * (self.size - 1), inner * (self.size - 1)
        for y in range(int(cy - radius) - 1, int(cy + radius) + 2):
            for x in range(int(cx - radius) - 1, int(cx + radius) + 2):
                d = math.hypot(x - cx, y - cy)
                if hole <= d <= radius:
                    put(self.pixels, x, y, colour)

    def line(self, u1, v1, u2, v2, colour, width=0.08):
        # A thick line is a long thin polygon.
        dx, dy = u2 - u1, v2 - v1
        n = math.hypot(dx, dy) or 1
        ox, oy = -dy / n * width / 2, dx / n * width / 2
        self.polygon([(u1 + ox, v1 + oy), (u2 + ox, v2 + oy), (u2 - ox, v2 - oy), (u1 - ox, v1 - oy)], colour)


def arrow(s, left):
    points = [(0.1, 0.5), (0.5, 0.12), (0.5, 0.32), (0.9, 0.32), (0.9, 0.68), (0.5, 0.68), (0.5, 0.88)]
    if not left:
        points = [(1 - u, v) for u, v in points]
    s.polygon(points, GREEN)


def icon(s, index):
    if index == 0:      # a folder with a page
        s.rect(0.08, 0.3, 0.92, 0.88, OLIVE)
        s.rect(0.08, 0.22, 0.45, 0.3, OLIVE)
        s.rect(0.25, 0.12, 0.75, 0.6, WHITE)
        s.rect(0.12, 0.45, 0.88, 0.84, YELLOW)
    elif index == 1:    # a book with a bookmark
        s.rect(0.15, 0.1, 0.85, 0.9, MAROON)
        s.rect(0.25, 0.15, 0.78, 0.85, WHITE)
        s.polygon([(0.55, 0.15), (0.7, 0.15), (0.7, 0.5), (0.625, 0.42), (0.55, 0.5)], RED)
    elif index == 2:
        arrow(s, True)
    elif index == 3:
        arrow(s, False)
    elif index == 4:    # a turning arrow
        s.disc(0.5, 0.5, 0.4, BLUE, inner=0.24)
        s.rect(0.5, 0.02, 0.98, 0.5, SILVER)
        s.polygon([(0.5, 0.02), (0.82, 0.1), (0.5, 0.38)], BLUE)
    elif index == 5:    # a house
        s.polygon([(0.5, 0.08), (0.95, 0.5), (0.05, 0.5)], MAROON)
        s.rect(0.17, 0.5, 0.83, 0.92, WHITE)
        s.rect(0.42, 0.62, 0.6, 0.92, NAVY)
    elif index == 6:    # a magnifier
        s.line(0.58, 0.58, 0.9, 0.9, MAROON, width=0.16)
        s.disc(0.4, 0.4, 0.3, BLACK, inner=0.2)
        s.disc(0.4, 0.4, 0.2, AQUA)
    elif index == 7:    # a screen
        s.rect(0.08, 0.12, 0.92, 0.72, BLACK)
        s.rect(0.14, 0.18, 0.86, 0.66, TEAL)
        s.rect(0.4, 0.72, 0.6, 0.82, GREY)
        s.rect(0.25, 0.82, 0.75, 0.9, GREY)
    elif index == 8:    # a stop sign
        k = 0.3
        s.polygon([(k, 0.05), (1 - k, 0.05), (0.95, k), (0.95, 1 - k), (1 - k, 0.95), (k, 0.95), (0.05, 1 - k),
                   (0.05, k)], RED)
        s.rect(0.22, 0.44, 0.78, 0.56, WHITE)
    elif index == 9:    # a page with a plus
        s.rect(0.15, 0.08, 0.75, 0.9, WHITE)
        s.rect(0.5, 0.42, 0.62, 0.95, GREEN)
        s.rect(0.3, 0.62, 0.82, 0.74, GREEN)


def toolbar(width, height, pictures, labels):
    pixels = canvas(width * 10, height, SILVER)
    for i in range(10):
        left = i * width
        if pictures:
            size = height - (9 if labels else 0)
            size = min(size, width)
            icon(Shape(pixels, left + (width - size) // 2, 0 if labels else (height - size) // 2, size), i)
        if labels:
            label = LABELS[i]
            y = height - 8 if pictures else (height - 7) // 2
            text(pixels, left + (width - text_width(label)) // 2, y, label, BLACK)
    return pixels


# Land of the globe: centres (longitude, latitude) and radii in degrees.
CONTINENTS = [(-100, 45, 28), (-60, -15, 22), (15, 50, 18), (20, 5, 25), (90, 40, 30), (135, -25, 16),
              (-160, 20, 8), (60, -60, 10)]


def globe(pixels, cx, cy, radius, turn):
    for y in range(len(pixels)):
        for x in range(len(pixels[0])):
            nx, ny = (x - cx) / radius, (y - cy) / radius
            d2 = nx * nx + ny * ny
            if d2 > 1:
                continue
            nz = math.sqrt(1 - d2)
            latitude = math.degrees(math.asin(-ny))
            longitude = math.degrees(math.atan2(nx, nz)) + turn
            land = False
            for lon, lat, r in CONTINENTS:
                dlon = (longitude - lon + 180) % 360 - 180
                if (dlon * math.cos(math.radians(lat))) ** 2 + (latitude - lat) ** 2 <= r * r:
                    land = True
            lit = nx * -0.5 + ny * -0.5 + nz * 0.7 > 0.25
            if land:
                pixels[y][x] = LIME if lit else GREEN
            else:
                pixels[y][x] = BLUE if lit else NAVY
            if d2 > 0.93:
                pixels[y][x] = NAVY


def logo(frame):
    pixels = canvas(47, 47, SILVER)
    globe(pixels, 23, 23, 21.5, frame * 360 / 25)
    return pixels


def about():
    pixels = canvas(64, 64, SILVER)
    globe(pixels, 31.5, 28, 24, 30)
    text(pixels, 32 - text_width("QOR") // 2, 55, "QOR", NAVY)
    return pixels


def picture():
    width, height = 200, 120
    pixels = canvas(width, height, AQUA)
    for y in range(height):
        for x in range(width):
            if y > 80 + 10 * math.sin(x / 23.0):
                pixels[y][x] = GREEN if y > 95 + 6 * math.sin(x / 11.0 + 1) else LIME
    for y in range(10, 40):
        for x in range(150, 190):
            if (x - 170) ** 2 + (y - 25) ** 2 <= 120:
                pixels[y][x] = YELLOW
    globe(pixels, 70, 55, 40, 200)
    return pixels


def gif(width, height, pixels):
    """A GIF89a of 16-colour pixels, LZW coded."""
    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", width, height, 0xF3, 0, 0)
    for r, g, b in PALETTE:
        out += bytes((r, g, b))
    out += b"," + struct.pack("<HHHHB", 0, 0, width, height, 0)
    minimum = 4
    out.append(minimum)
    clear, end = 1 << minimum, (1 << minimum) + 1
    codes = []
    table = {bytes((i,)): i for i in range(clear)}
    size, next_code = minimum + 1, end + 1
    data = bytes(p for row in pixels for p in row)
    codes.append((clear, size))
    run = b""
    for value in data:
        longer = run + bytes((value,))
        if longer in table:
            run = longer
            continue
        codes.append((table[run], size))
        if next_code < 4096:
            table[longer] = next_code
            next_code += 1
            if next_code > (1 << size) and size < 12:
                size += 1
        else:
            codes.append((clear, size))
            table = {bytes((i,)): i for i in range(clear)}
            size, next_code = minimum + 1, end + 1
        run = bytes((value,))
    codes.append((table[run], size))
    codes.append((end, size))
    bits, count, packed = 0, 0, bytearray()
    for code, length in codes:
        bits |= code << count
        count += length
        while count >= 8:
            packed.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    if count:
        packed.append(bits & 0xFF)
    for i in range(0, len(packed), 255):
        block = packed[i:i + 255]
        out.append(len(block))
        out += block
    out += b"\x00;"
    return bytes(out)


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def main(argv):
    folder = argv[0] if argv else HERE
    for i in range(25):
        write(os.path.join(folder, "anim%02d.bmp" % (i + 1)), viewart.bitmap_file(47, 47, logo(i)))
    write(os.path.join(folder, "toolbar147.bmp"), viewart.bitmap_file(450, 29, toolbar(45, 29, True, True)))
    write(os.path.join(folder, "toolbar2.bmp"), viewart.bitmap_file(160, 15, toolbar(16, 15, True, False)))
    write(os.path.join(folder, "toolbar146.bmp"), viewart.bitmap_file(450, 15, toolbar(45, 15, False, True)))
    write(os.path.join(folder, "about221.bmp"), viewart.bitmap_file(64, 64, about()))
    small = canvas(32, 32, BLACK)
    globe(small, 15.5, 15.5, 15, 30)
    opaque = [[(x - 15.5) ** 2 + (y - 15.5) ** 2 <= 15.5 ** 2 for x in range(32)] for y in range(32)]
    write(os.path.join(folder, "qorvdl.ico"), viewart.icon_file(32, small, opaque))
    html = os.path.join(folder, "..", "html")
    os.makedirs(html, exist_ok=True)
    write(os.path.join(html, "globe.gif"), gif(200, 120, picture()))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
