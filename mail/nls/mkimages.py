#!/usr/bin/env python3
"""Draws the pictures of the mail client's language module QORMAILR.NLS.

  mkimages.py OUTDIR

Writes into OUTDIR:
  toolbarb.bmp, toolbarp.bmp    the main toolbar's strips: twelve pictures of
                                45 x 29 with a caption, and of 16 x 16
  about.bmp                     the About box's picture
  f9961.bmp ... f10202.bmp      folder images: 16 colours, 20 x 15, the first
                                pixel of the data (bottom left) in a palette
                                entry of its own, which the program replaces
  i10300.ico ... i10311.ico     window and message icons, 32 x 32 and 16 x 16
  drags.cur ... nodrop.cur      the drag cursors, 32 x 32, hot spot at the tip

Everything is drawn here from lines and boxes; nothing is copied.
"""
import os
import struct
import sys

BG = (192, 192, 192)       # toolbar background: the pixel at (0, 0) is see-through
BLACK = (0, 0, 0)
GREY = (128, 128, 128)
NAVY = (0, 0, 128)
RED = (255, 0, 0)
YELLOW = (255, 255, 0)
WHITE = (255, 255, 255)
DARKRED = (128, 0, 0)
GREEN = (0, 128, 0)
TEAL = (0, 128, 128)
BLUE = (0, 0, 255)
PAPER = (255, 255, 224)


class Canvas:
    def __init__(self, width, height, fill=None):
        self.width, self.height = width, height
        self.px = [[fill] * width for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.px[y][x] = colour

    def box(self, x, y, w, h, fill=None, edge=None):
        for j in range(y, y + h):
            for i in range(x, x + w):
                border = i in (x, x + w - 1) or j in (y, y + h - 1)
                if border and edge is not None:
                    self.put(i, j, edge)
                elif fill is not None:
                    self.put(i, j, fill)

    def line(self, x0, y0, x1, y1, colour):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.put(x0, y0, colour)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def paste(self, other, x, y):
        for j in range(other.height):
            for i in range(other.width):
                if other.px[j][i] is not None:
                    self.put(x + i, y + j, other.px[j][i])


# ---- Shapes ---------------------------------------------------------------------

def envelope(c, x, y, w, h, flap_open=False, body=WHITE):
    c.box(x, y, w, h, body, BLACK)
    mid = x + (w - 1) // 2
    depth = min(h - 2, (w - 1) // 2)
    c.line(x, y, mid, y + depth, BLACK)
    c.line(x + w - 1, y, x + w - 1 - (mid - x), y + depth, BLACK)
    if flap_open:
        top = max(0, y - depth)
        c.line(x, y, mid, top, BLACK)
        c.line(x + w - 1, y, x + w - 1 - (mid - x), top, BLACK)


def page(c, x, y, w, h, lines=True):
    c.box(x, y, w, h, WHITE, BLACK)
    if lines:
        for j in range(y + 2, y + h - 1, 2):
            c.line(x + 2, j, x + w - 3, j, GREY)


def arrow(c, x, y, length, direction, colour):
    """A shaft two rows high from x, and a head beyond its end on the side given (1 right, -1 left)."""
    head = 3
    for i in range(length):
        c.put(x + i, y, colour)
        c.put(x + i, y + 1, colour)
    for i in range(head):
        cx = x + length + i if direction > 0 else x - 1 - i
        for j in range(y - (head - i), y + 2 + (head - i)):
            c.put(cx, j, colour)


def star(c, x, y, colour):
    for d in range(-2, 3):
        c.put(x + d, y, colour)
        c.put(x, y + d, colour)
    c.put(x - 1, y - 1, colour)
    c.put(x + 1, y + 1, colour)
    c.put(x + 1, y - 1, colour)
    c.put(x - 1, y + 1, colour)


def clip(c, x, y, h):
    for j in range(y, y + h):
        c.put(x, j, GREY)
        c.put(x + 3, j, GREY)
    for i in (1, 2):
        c.put(x + i, y - 1, GREY)
        c.put(x + i, y + h, GREY)


def bang(c, x, y, h, colour):
    for j in range(y, y + h - 2):
        c.put(x, j, colour)
        c.put(x + 1, j, colour)
    c.put(x, y + h - 1, colour)
    c.put(x + 1, y + h - 1, colour)


# ---- The pixel font of the captions (5 x 7) --------------------------------------

GLYPHS = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "C": ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "Q": ["01110", "10001", "10001", "10001", "10101", "10010", "01101"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "W": ["10001", "10001", "10001", "10101", "10101", "10101", "01010"],
    "X": ["10001", "10001", "01010", "00100", "01010", "10001", "10001"],
    "Y": ["10001", "10001", "01010", "00100", "00100", "00100", "00100"],
    " ": ["00000"] * 7,
}


def text(c, x, y, words, colour):
    for ch in words:
        rows = GLYPHS[ch]
        for j, row in enumerate(rows):
            for i, bit in enumerate(row):
                if bit == "1":
                    c.put(x + i, y + j, colour)
        x += 6


def text_width(words):
    return len(words) * 6 - 1


# ---- The toolbar's twelve pictures, in its order of buttons --------------------------

def picture(kind):
    c = Canvas(16, 16)
    if kind == "open":
        page(c, 4, 0, 8, 9)
        envelope(c, 1, 7, 14, 8, flap_open=False, body=YELLOW)
    elif kind == "save":
        c.box(1, 1, 14, 14, NAVY, BLACK)
        c.box(4, 1, 8, 6, WHITE, BLACK)
        c.box(4, 9, 8, 6, GREY, BLACK)
        c.box(9, 10, 2, 4, BLACK)
    elif kind == "print":
        page(c, 4, 0, 8, 6, lines=False)
        c.box(1, 5, 14, 7, GREY, BLACK)
        c.put(12, 7, YELLOW)
        c.put(11, 7, YELLOW)
        page(c, 3, 10, 10, 6)
    elif kind == "new":
        page(c, 2, 1, 10, 14)
        star(c, 12, 3, RED)
    elif kind == "reply":
        envelope(c, 1, 7, 14, 8)
        arrow(c, 5, 2, 9, -1, NAVY)
    elif kind == "forward":
        envelope(c, 1, 7, 14, 8)
        arrow(c, 2, 2, 9, 1, RED)
    elif kind == "previous":
        arrow(c, 6, 7, 8, -1, NAVY)
        c.box(1, 3, 2, 10, NAVY)
    elif kind == "next":
        arrow(c, 2, 7, 8, 1, NAVY)
        c.box(13, 3, 2, 10, NAVY)
    elif kind == "font":
        for j, row in enumerate(["0001000", "0011100", "0011100", "0110110", "0110110", "1100011",
                                 "1111111", "1100011", "1100011"]):
            for i, bit in enumerate(row):
                if bit == "1":
                    c.put(1 + i, 3 + j, BLACK)
        text(c, 9, 6, "A", RED)
    elif kind == "delete":
        envelope(c, 1, 5, 14, 9)
        for d in range(-1, 1):
            c.line(3 + d, 2, 12 + d, 15, RED)
            c.line(12 + d, 2, 3 + d, 15, RED)
    elif kind == "connect":
        c.box(0, 6, 6, 5, GREY, BLACK)
        c.box(10, 6, 6, 5, GREY, BLACK)
        c.box(6, 7, 4, 3, YELLOW, BLACK)
        c.line(9, 0, 6, 5, RED)
        c.line(6, 5, 9, 5, RED)
        c.line(9, 5, 6, 11, RED)
    elif kind == "disconnect":
        c.box(0, 6, 5, 5, GREY, BLACK)
        c.box(11, 6, 5, 5, GREY, BLACK)
        c.box(5, 8, 2, 1, BLACK)
        c.box(9, 8, 2, 1, BLACK)
        c.line(7, 2, 9, 14, RED)
    return c


TOOLBAR = [("open", "OPEN"), ("save", "SAVE"), ("print", "PRINT"), ("new", "NEW"), ("reply", "REPLY"),
           ("forward", "FORWARD"), ("previous", "PREV"), ("next", "NEXT"), ("font", "FONT"),
           ("delete", "DELETE"), ("connect", "CONNECT"), ("disconnect", "OFFLINE")]


def strip(big):
    w, h = (45, 29) if big else (16, 16)
    c = Canvas(w * len(TOOLBAR), h, BG)
    for n, (kind, caption) in enumerate(TOOLBAR):
        x = n * w
        if big:
            c.paste(picture(kind), x + (w - 16) // 2, 2)
            text(c, x + (w - text_width(caption)) // 2, 20, caption, BLACK)
        else:
            c.paste(picture(kind), x, 0)
    return c


def about():
    c = Canvas(64, 64, BG)
    envelope(c, 6, 10, 52, 32, body=PAPER)
    c.line(6, 41, 31, 26, BLACK)
    c.line(57, 41, 32, 26, BLACK)
    star(c, 52, 8, RED)
    text(c, 8, 50, "QOR MAIL", NAVY)
    return c


# ---- Icons --------------------------------------------------------------------------

def icon(kind, size):
    c = Canvas(size, size)
    s = size / 32.0

    def e(x, y, w, h, **kw):
        envelope(c, round(x * s), round(y * s), max(4, round(w * s)), max(3, round(h * s)), **kw)

    if kind == "frame":
        c.box(round(4 * s), round(12 * s), round(24 * s), round(18 * s), NAVY, BLACK)
        e(2, 4, 28, 16, body=PAPER)
    elif kind == "minimized":
        e(6, 4, 24, 14, body=WHITE)
        e(2, 12, 24, 14, body=PAPER)
    elif kind == "newmail":
        e(2, 10, 28, 18, body=PAPER)
        star(c, round(24 * s), round(6 * s), RED)
        if size >= 32:
            star(c, 8, 5, YELLOW)
    elif kind == "view":
        page(c, round(6 * s), round(1 * s), round(20 * s), round(30 * s))
    elif kind == "compose":
        page(c, round(4 * s), round(1 * s), round(20 * s), round(30 * s))
        c.line(round(28 * s), round(6 * s), round(14 * s), round(24 * s), DARKRED)
        c.line(round(29 * s), round(7 * s), round(15 * s), round(25 * s), YELLOW)
    elif kind == "address":
        c.box(round(2 * s), round(6 * s), round(28 * s), round(20 * s), WHITE, BLACK)
        c.box(round(5 * s), round(10 * s), round(8 * s), round(10 * s), TEAL, BLACK)
        for j in (10, 14, 18):
            c.line(round(16 * s), round(j * s), round(27 * s), round(j * s), GREY)
    else:
        read = kind.startswith("read")
        e(2, 10 if read else 8, 28, 18 if read else 18, flap_open=read, body=WHITE if read else PAPER)
        if "attach" in kind:
            clip(c, round(24 * s), round(2 * s), max(4, round(12 * s)))
        if "reply" in kind:
            bang(c, round(4 * s), round(1 * s), max(5, round(10 * s)), RED)
    return c


ICONS = {10300: "frame", 10301: "minimized", 10302: "newmail", 10303: "view", 10304: "read",
         10305: "unread", 10306: "read-attach", 10307: "unread-attach", 10308: "address", 10309: "compose",
         10310: "unread-reply", 10311: "unread-reply-attach"}


# ---- Folder images (20 x 15, 16 colours) -------------------------------------------------

PALETTE = [WHITE, BLACK, DARKRED, GREEN, (128, 128, 0), NAVY, (128, 0, 128), TEAL, GREY, BG, RED,
           (0, 255, 0), YELLOW, BLUE, (0, 255, 255), (255, 255, 254)]
# Entry 0 is the background the program replaces; the folders' own white is entry 15.
FOLDER_WHITE = PALETTE[15]
FOLDER_BG = "bg"


def folder(kind):
    c = Canvas(20, 15, FOLDER_BG)
    current = kind.startswith("current")
    opened = kind.endswith("open")
    subs = kind.endswith("subs")
    body = YELLOW
    if opened:
        c.box(1, 3, 6, 2, body, BLACK)
        c.box(1, 4, 15, 10, body, BLACK)
        for j in range(7, 14):
            c.line(4 + (13 - j) // 2, j, 18 - (13 - j) // 2, j, FOLDER_WHITE)
        c.line(4, 7, 18, 7, BLACK)
        c.line(4, 7, 1, 13, BLACK)
        c.line(18, 7, 15, 13, BLACK)
        c.line(1, 13, 15, 13, BLACK)
    else:
        c.box(1, 3, 6, 2, body, BLACK)
        c.box(1, 4, 17, 10, body, BLACK)
        c.line(2, 5, 16, 5, FOLDER_WHITE)
    if subs:
        c.box(13, 8, 5, 5, FOLDER_WHITE, BLACK)
        c.line(14, 10, 16, 10, BLACK)
        c.line(15, 9, 15, 11, BLACK)
    if current:
        c.box(7, 7, 4, 4, RED, DARKRED)
    return c


def server(current):
    c = Canvas(20, 15, FOLDER_BG)
    c.box(2, 1, 9, 13, GREY, BLACK)
    for j in (3, 5, 7):
        c.line(4, j, 8, j, BLACK)
    c.put(8, 11, (0, 255, 0))
    envelope(c, 9, 6, 10, 7, body=FOLDER_WHITE)
    if current:
        c.box(3, 9, 3, 3, RED, DARKRED)
    return c


FOLDERS = {9961: "current", 9962: "current-subs", 9963: "current-open", 9971: "plain", 9972: "plain-subs",
           9973: "plain-open"}


# ---- Cursors (32 x 32) ---------------------------------------------------------------------

def cursor(kind):
    """'k' black, 'w' white, None see-through."""
    c = Canvas(32, 32)
    # The arrow, tip at (0, 0).
    for j in range(17):
        for i in range(j + 1 if j < 12 else 0):
            edge = i == 0 or i == j or j == 11
            c.put(i, j, "k" if edge else "w")
    for j in range(12, 17):
        c.put(j - 8, j, "k")
        c.put(j - 7, j, "w")
        c.put(j - 6, j, "k")

    def env(x, y):
        c.box(x, y, 13, 9, "w", "k")
        c.line(x, y, x + 6, y + 5, "k")
        c.line(x + 12, y, x + 6, y + 5, "k")

    if kind in ("dragm", "dragmp"):
        env(16, 14)
        env(13, 18)
    elif kind in ("drags", "dragsp"):
        env(13, 18)
    elif kind == "dragf":
        c.box(13, 17, 6, 3, "w", "k")
        c.box(13, 19, 15, 10, "w", "k")
    if kind.endswith("p"):
        c.box(24, 24, 8, 8, "w", "k")
        for t in (27, 28):
            c.line(25, t, 30, t, "k")
            c.line(t, 25, t, 30, "k")
    if kind == "nodrop":
        c = Canvas(32, 32)
        for j in range(32):
            for i in range(32):
                d = (i - 15.5) ** 2 + (j - 15.5) ** 2
                if 100 <= d <= 196:
                    c.put(i, j, "k")
                elif 90 <= d <= 210:
                    c.put(i, j, "w")
        for t in range(-1, 2):
            c.line(7 + t, 7, 24 + t, 24, "k")
    return c


CURSORS = {"dragm": (0, 0), "drags": (0, 0), "dragmp": (0, 0), "dragsp": (0, 0), "dragf": (0, 0),
           "nodrop": (15, 15)}


# ---- Files ------------------------------------------------------------------------------------

def bmp24(c):
    rows = b""
    for row in reversed(c.px):
        line = b"".join(bytes((b, g, r)) for (r, g, b) in row)
        rows += line + bytes(-len(line) % 4)
    info = struct.pack("<IiiHHIIiiII", 40, c.width, c.height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    head = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(rows), 0, 0, 14 + len(info))
    return head + info + rows


def bmp4(c):
    index = {colour: i for i, colour in enumerate(PALETTE)}
    index[FOLDER_BG] = 0
    index[WHITE] = 15
    rows = b""
    for row in reversed(c.px):
        nibbles = [index[p] for p in row] + [0] * (len(row) % 2)
        line = bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, len(nibbles), 2))
        rows += line + bytes(-len(line) % 4)
    palette = b"".join(bytes((b, g, r, 0)) for (r, g, b) in PALETTE)
    info = struct.pack("<IiiHHIIiiII", 40, c.width, c.height, 1, 4, 0, len(rows), 2835, 2835, 16, 16)
    off = 14 + len(info) + len(palette)
    head = struct.pack("<2sIHHI", b"BM", off + len(rows), 0, 0, off)
    return head + info + palette + rows


def masks(c, colour_of):
    """XOR rows and 1-bit AND rows, bottom up, as an icon or cursor image holds them."""
    xor, mask = b"", b""
    for row in reversed(c.px):
        bits = 0
        for x, p in enumerate(row):
            if p is None:
                bits |= 1 << (31 - x)
        xor += colour_of(row)
        mask += struct.pack(">I", bits)
    return xor, mask


def ico(images):
    entries, datas = b"", b""
    offset = 6 + 16 * len(images)
    for c in images:
        xor, mask = masks(c, lambda row: b"".join(bytes((0, 0, 0, 0)) if p is None else bytes((p[2], p[1], p[0], 255))
                                                  for p in row))
        data = struct.pack("<IiiHHIIiiII", 40, c.width, c.height * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
        data += xor + mask
        entries += struct.pack("<BBBBHHII", c.width, c.height, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        datas += data
    return struct.pack("<HHH", 0, 1, len(images)) + entries + datas


def cur(c, hotspot):
    def xor_row(row):
        bits = 0
        for x, p in enumerate(row):
            if p == "w":
                bits |= 1 << (31 - x)
        return struct.pack(">I", bits)
    xor, mask = masks(c, xor_row)
    palette = bytes((0, 0, 0, 0, 255, 255, 255, 0))
    data = struct.pack("<IiiHHIIiiII", 40, 32, 64, 1, 1, 0, len(xor) + len(mask), 0, 0, 2, 2) + palette + xor + mask
    entry = struct.pack("<BBBBHHII", 32, 32, 2, 0, hotspot[0], hotspot[1], len(data), 6 + 16)
    return struct.pack("<HHH", 0, 2, 1) + entry + data


def main(out):
    os.makedirs(out, exist_ok=True)

    def write(name, data):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)

    write("toolbarb.bmp", bmp24(strip(True)))
    write("toolbarp.bmp", bmp24(strip(False)))
    write("about.bmp", bmp24(about()))
    for number, kind in FOLDERS.items():
        write(f"f{number}.bmp", bmp4(folder(kind)))
    write("f10201.bmp", bmp4(server(False)))
    write("f10202.bmp", bmp4(server(True)))
    for number, kind in ICONS.items():
        write(f"i{number}.ico", ico([icon(kind, 32), icon(kind, 16)]))
    for name, hotspot in CURSORS.items():
        write(f"{name}.cur", cur(cursor(name), hotspot))


if __name__ == "__main__":
    main(sys.argv[1])
