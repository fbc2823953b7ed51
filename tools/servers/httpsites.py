#!/usr/bin/env python3
"""Writes the two sites the lighttpd of the tests serves.

  httpsites.py WWW [--big N]

WWW/default/index.html is the site any host name gets, WWW/localhost/index.html
the site of the name "localhost". With --big, WWW/default/big.bin holds N bytes
of a pattern (byte i is i % 251) for the benchmark. Running it again leaves a
complete tree as it is.
"""
import argparse
import os
import sys

from ftptree import write

SITES = {
    "default": b"<TITLE>Default site</TITLE><H1>Any host name</H1>\n",
    "localhost": b"<TITLE>Site of localhost</TITLE><H1>Only localhost</H1>\n",
}


def write_pattern(path, size):
    if os.path.exists(path) and os.path.getsize(path) == size:
        return
    period = bytes(i % 251 for i in range(251 * 4096))
    with open(path + ".part", "wb") as f:
        left = size
        while left > 0:
            part = period[:left]
            f.write(part)
            left -= len(part)
    os.replace(path + ".part", path)


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("www")
    parser.add_argument("--big", type=int, default=0)
    args = parser.parse_args(argv)
    for site, page in SITES.items():
        os.makedirs(os.path.join(args.www, site), exist_ok=True)
        write(os.path.join(args.www, site, "index.html"), page)
    if args.big:
        write_pattern(os.path.join(args.www, "default", "big.bin"), args.big)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
