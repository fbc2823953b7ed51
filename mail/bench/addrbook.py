#!/usr/bin/python3
"""The address book benchmark's file and its peer.

  make FILE COUNT   an address file of COUNT entries in no order, with
                    blanks, tabs and a ':' inside some addresses
  peer FILE         reads FILE by the address book's reading rules and
                    sorts the rows as its list does; prints "load_ms: N"
                    and "rows: N"
"""
import sys
import time

FIRST = ["Ann", "bob", "Carla", "dave", "Eve", "frank", "Gus", "hana", "Ivo", "june"]
LAST = ["Archer", "Diaz", "smith", "Lee", "  Okafor", "Nguyen", "park", "Quinn"]


def make(path, count):
    lines = []
    for i in range(count):
        k = (i * 7919) % count
        name = "%s %s%d" % (FIRST[k % len(FIRST)], LAST[(k // 10) % len(LAST)], k)
        address = "%s.%d@example.org" % (FIRST[k % len(FIRST)].lower(), k)
        if k % 5 == 0:
            address = " <%s>\t(home: x)" % address
        lines.append("%s :%s" % (name, address))
    with open(path, "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("cp1252"))


def parse(data):
    """The reading rules, byte by byte: blanks held and written one space
    each before the next other byte, dropped at the end and before the
    first ':', which becomes a tab; CR or LF ends a non-empty entry."""
    rows = []
    entry = bytearray()
    blanks = 0
    separated = False
    for c in data:
        if c == 13 or c == 10:
            if entry:
                rows.append(bytes(entry))
            entry = bytearray()
            blanks = 0
            separated = False
        elif c == 32 or c == 9:
            blanks += 1
        elif c == 58 and not separated:
            blanks = 0
            entry.append(9)
            separated = True
        else:
            if blanks:
                entry.extend(b" " * blanks)
                blanks = 0
            entry.append(c)
    if entry:
        rows.append(bytes(entry))
    return rows


def peer(path):
    start = time.perf_counter()
    with open(path, "rb") as f:
        data = f.read()
    rows = sorted(parse(data), key=bytes.lower)
    done = time.perf_counter()
    print("load_ms: %.1f" % ((done - start) * 1000))
    print("rows: %d" % len(rows))


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2], int(sys.argv[3]))
    else:
        peer(sys.argv[2])
