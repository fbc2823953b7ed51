#!/usr/bin/env python3
"""The peer of the host book benchmark: Python's configparser reads the same
QORWIN.INI and builds the same rows (name, address, description of every
HostN key of the section). Prints the entry count and the best time in ms."""
import configparser
import sys
import time

path, section, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
best, count = None, 0
for _ in range(runs):
    start = time.perf_counter()
    parser = configparser.RawConfigParser(strict=False)
    parser.read(path, encoding="cp1252")
    rows = []
    for key, value in parser.items(section):
        if key.startswith("host") and key[4:].isdigit() and value:
            fields = [f.lstrip() for f in value.split(",")]
            rows.append("\t".join((fields + ["", ""])[:3]))
    rows.sort(key=str.lower)
    took = time.perf_counter() - start
    best = took if best is None else min(best, took)
    count = len(rows)
print(count, best * 1000.0)
