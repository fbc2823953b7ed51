#!/usr/bin/env python3
"""Draws the view's own pictures as the files beside this script:

  broken.bmp   bitmap 111, a picture whose fetch failed (32 x 45, 16 colours)
  pending.bmp  bitmap 112, a picture not loaded yet (32 x 45, 16 colours)
  bullet1.ico, bullet2.ico, bullet3.ico
               icons 142, 145, 147: the bullets of list levels 1, 2 and 3
               (32 x 32, 16 colours; the mark sits at the centre, the rest is
               transparent, so that the view can centre it left of the text)
  hand.cur     cursor 112, over a link: a pointing hand
  drop.cur     cursor 225, a link dragged where it can be dropped
  nodrop.cur   cursor 226, a link dragged where it cannot be dropped

  draw.py [FOLDER]
"""
import math
import os
import struct
import sys

# The 16 colours of the standard palette.
PALETTE = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
           (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
           (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER, GREY, RED, LIME, YELLOW, BLUE, FUCHSIA, AQUA, WHITE = range(16)


def dib4(width, height, pixels):
    """A 4-bit DIB (header, colour table, bottom-up rows) of pixels[y][x]."""
    stride = ((width * 4 + 31) // 32) * 4
    bits = bytearray()
    for row in reversed(pixels):
        line = bytearray()
        for x in range(0, width, 2):
            right = row[x + 1] if x + 1 < width else 0
            line.append(row[x] << 4 | right)
        bits += line + bytes(stride - len(line))
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    return bits, palette, stride


def bitmap_file(width, height, pixels):
    bits, palette, _ = dib4(width, height, pixels)
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(bits), 0, 0, 16, 0)
    dib = header + palette + bytes(bits)
    return struct.pack("<2sIHHI", b"BM", 14 + len(dib), 0, 0, 14 + 40 + len(palette)) + dib


def icon_file(size, pixels, opaque):
    bits, palette, _ = dib4(size, size, pixels)
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for y in reversed(range(size)):
        line = bytearray(mask_stride)
        for x in range(size):
            if not opaque[y][x]:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, len(bits) + len(mask), 0, 0, 16, 0)
    image = header + palette + bytes(bits) + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(image), 22)
    return directory + image


def canvas(width, height, colour):
    return [[colour] * width for _ in range(height)]


def picture_frame(pixels, width, height):
    """A raised grey tile with a sunken window holding a small landscape."""
    for y in range(height):
        for x in range(width):
            edge_light = x == 0 or y == 0
            edge_dark = x == width - 1 or y == height - 1
            pixels[y][x] = WHITE if edge_light else GREY if edge_dark else SILVER
    left, top, right, bottom = 4, 8, width - 5, 30
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            if y == top or x == left:
                pixels[y][x] = GREY
            elif y == bottom or x == right:
                pixels[y][x] = WHITE
            else:
                pixels[y][x] = AQUA if y < 22 else GREEN
    # A sun and a hill.
    for y in range(top + 1, bottom):
        for x in range(left + 1, right):
            if (x - 20) ** 2 + (y - 13) ** 2 <= 6:
                pixels[y][x] = YELLOW
            if y >= 24 - max(0, 6 - abs(x - 11)) and y < bottom:
                pixels[y][x] = OLIVE
    return (left, top, right, bottom)


def pending():
    width, height = 32, 45
    pixels = canvas(width, height, SILVER)
    picture_frame(pixels, width, height)
    # Three dots: still to come.
    for cx in (10, 16, 22):
        for y in range(36, 39):
            for x in range(cx - 1, cx + 2):
                pixels[y][x] = NAVY
    return width, height, pixels


def broken():
    width, height = 32, 45
    pixels = canvas(width, height, SILVER)
    left, top, right, bottom = picture_frame(pixels, width, height)
    # Torn: a jagged crack through the picture and a red cross below it.
    x = 15
    for y in range(top, bottom + 1):
        x += 1 if (y // 3) % 2 else -1
        pixels[y][x] = SILVER
        pixels[y][x + 1] = GREY
    for i in range(7):
        for dx in (0, 1):
            pixels[35 + i][12 + i + dx] = RED
            pixels[35 + i][19 - i + dx] = RED
    return width, height, pixels


def bullet(level):
    size = 32
    pixels = canvas(size, size, BLACK)
    opaque = [[False] * size for _ in range(size)]
    centre = (size - 1) / 2
    for y in range(size):
        for x in range(size):
            d = math.hypot(x - centre, y - centre)
            if level == 1:
                inside = d <= 3.6
            elif level == 2:
                inside = 2.2 <= d <= 3.6
            else:
                inside = abs(x - centre) <= 3.5 and abs(y - centre) <= 3.5
            if inside:
                pixels[y][x] = NAVY
                opaque[y][x] = True
    return size, pixels, opaque


# Cursor pixels: ' ' transparent, '#' black, '.' white.
HAND = """
     ##
    #..#
    #..#
    #..#
    #..#
    #..###
    #..#..###
    #..#..#..##
 ## #..#..#..#.#
#..##........#.#
#...#..........#
 #..#..........#
  #............#
  #...........#
   #..........#
   #..........#
    #........#
    #........#
    ##########
"""
ARROW = """
#
##
#.#
#..#
#...#
#....#
#.....#
#......#
#.......#
#........#
#.....#####
#..#..#
#.# #..#
##  #..#
     #..#
     #..#
      ##
"""
DROP = ARROW + """
        ##########
        #........#
        #.######.#
        #........#
        #.####...#
        #........#
        ##########
"""
NODROP = None


def cursor_pixels(art):
    rows = art.strip("\n").split("\n")
    grid = [[" "] * 32 for _ in range(32)]
    for y, row in enumerate(rows[:32]):
        for x, c in enumerate(row[:32]):
            grid[y][x] = c
    return grid


def no_drop():
    grid = [[" "] * 32 for _ in range(32)]
    c = 15.5
    for y in range(32):
        for x in range(32):
            d = math.hypot(x - c, y - c)
            on_slash = abs((x - c) - (y - c)) <= 2.2 and d <= 11
            if 9 <= d <= 12 or on_slash:
                grid[y][x] = "#"
            elif 8 <= d <= 13 or (abs((x - c) - (y - c)) <= 3.2 and d <= 12):
                grid[y][x] = "."
    return grid


def cursor_file(grid, hot_x, hot_y):
    """A 32 x 32 monochrome cursor of grid[y][x]."""
    size = 32
    stride = 4
    xor = bytearray()
    mask = bytearray()
    for y in reversed(range(size)):
        xline, mline = bytearray(stride), bytearray(stride)
        for x in range(size):
            c = grid[y][x]
            if c == " ":
                mline[x // 8] |= 0x80 >> (x % 8)
            elif c == ".":
                xline[x // 8] |= 0x80 >> (x % 8)
        xor += xline
        mask += mline
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 1, 0, len(xor) + len(mask), 0, 0, 2, 0)
    table = struct.pack("<BBBBBBBB", 0, 0, 0, 0, 255, 255, 255, 0)
    image = header + table + bytes(xor) + bytes(mask)
    directory = struct.pack("<HHH", 0, 2, 1) + struct.pack("<BBBBHHII", size, size, 0, 0, hot_x, hot_y, len(image), 22)
    return directory + image


def main(argv):
    folder = argv[0] if argv else os.path.dirname(os.path.abspath(__file__))
    for name, draw in (("pending", pending), ("broken", broken)):
        width, height, pixels = draw()
        with open(os.path.join(folder, name + ".bmp"), "wb") as f:
            f.write(bitmap_file(width, height, pixels))
    for level in (1, 2, 3):
        size, pixels, opaque = bullet(level)
        with open(os.path.join(folder, "bullet%d.ico" % level), "wb") as f:
            f.write(icon_file(size, pixels, opaque))
    for name, grid, hot in (("hand", cursor_pixels(HAND), (5, 0)), ("drop", cursor_pixels(DROP), (0, 0)),
                            ("nodrop", no_drop(), (15, 15))):
        with open(os.path.join(folder, name + ".cur"), "wb") as f:
            f.write(cursor_file(grid, *hot))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
