#!/usr/bin/python3
"""The hotlist benchmark's peer: a hotlist file read into a tree and written
back in the same format, by the same rules as the browser's reader and writer.

usage: hotlistpeer.py HOTLIST_FILE OUT_FILE TIME_FILE
Writes the tree to OUT_FILE and "seconds entries" (best of five) to TIME_FILE.
"""
import sys
import time

SPACE = " \t\n\v\f\r"


def clean(text, title):
    if title:
        text = text.replace("&", "")
    return "".join(" " if ord(c) < 32 or ord(c) == 127 else c for c in text) if not text.isprintable() else text


def read(path):
    with open(path, "rb") as f:
        data = f.read().decode("latin-1")
    data = data.split("\x1a", 1)[0]
    lines = data.split("\n")
    if data.endswith("\n"):
        lines.pop()
    if not lines or lines[0].rstrip(SPACE) != "Hotlist" or len(lines) < 2:
        return None
    top = (clean(lines[1].rstrip(SPACE), True), [])
    stack = [top[1]]
    at, count = 2, 0
    while stack and at < len(lines):
        line = lines[at].strip(SPACE)
        at += 1
        if line == "Item":
            if at + 2 > len(lines):
                break
            stack[-1].append((clean(lines[at].strip(SPACE), True), clean(lines[at + 1].strip(SPACE), False), None))
            at += 2
            count += 1
        elif line == "Sublist":
            if at >= len(lines):
                break
            entries = []
            stack[-1].append((clean(lines[at].strip(SPACE), True), "", entries))
            stack.append(entries)
            at += 2
            count += 1
        elif line.startswith("{"):
            continue
        else:
            stack.pop()
    return top, count


def write(top, path):
    title, entries = top
    out = ["Hotlist\r\n", title, "\r\n{\r\n"]
    stack = [iter(entries)]
    while stack:
        level = len(stack)
        entry = next(stack[-1], None)
        if entry is None:
            stack.pop()
            out.append("  " * (level - 1) + "}\r\n")
            continue
        name, url, sub = entry
        pad = "  " * level
        if sub is None:
            out.append("%sItem\r\n%s  %s\r\n%s  %s\r\n" % (pad, pad, name, pad, url))
        else:
            out.append("%sSublist\r\n%s%s\r\n%s{\r\n" % (pad, pad, name, pad))
            stack.append(iter(sub))
    with open(path, "wb") as f:
        f.write("".join(out).encode("latin-1"))


def main():
    best, count = None, 0
    for _ in range(5):
        start = time.perf_counter()
        top, count = read(sys.argv[1])
        write(top, sys.argv[2])
        took = time.perf_counter() - start
        best = took if best is None or took < best else best
    with open(sys.argv[3], "w") as f:
        f.write("%.6f %d\n" % (best, count))


if __name__ == "__main__":
    main()
