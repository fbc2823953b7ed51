#!/usr/bin/env python3
"""Writes the HOSTTYPES resource (type 300) of the FTP file manager.

  mkhosttypes.py OUT                   the resource the program carries: 736 bytes
  mkhosttypes.py OUT --version V --count N --records K --no-nul
                                       damaged forms for the tests

Layout, little-endian: version word (0), record count, then 48-byte records:
a signed 16-bit type id, the display name (33 bytes, NUL then blanks) and
the listing library's file name (13 bytes, NUL then blanks). The stored
resource ends with 12 zero bytes.
"""
import argparse
import struct
import sys

RECORDS = [
    (0, "Unix", "wagtail.dll"),
    (1, "Generic", "plover.dll"),
    (2, "DOS", "curlew.dll"),
    (2, "DOS (VARO FTP Server)", "curlew.dll"),
    (3, "NetWare (MurkWorks)", "avocet.dll"),
    (4, "NetWare (HellSoft)", "dunlin.dll"),
    (5, "NetWare (Novell)", "godwit.dll"),
    (6, "Windows NT", "wagtail.dll"),
    (7, "VMS (Process TCPWare FTP Server", "redshank.dll"),
    (8, "VMS (TGV MultiNet FTP Server)", "whimbrel.dll"),
    (9, "VMS (Wollongong FTP Server)", "killdeer.dll"),
    (10, "VMS (UCX FTP Server)", "stilt.dll"),
    (11, "VM", "jacana.dll"),
    (12, "MVS", "petrel.dll"),
    (13, "OS/2 (IBM TCP/IP)", "gannet.dll"),
]


def field(text, size, nul=True):
    data = text.encode("cp1252")
    if not nul:
        return (data * size)[:size]
    if len(data) >= size:
        raise ValueError("field too long: " + text)
    return (data + b"\0").ljust(size, b" ")


def build(version=0, count=None, records=None, nul=True, tail=12):
    chosen = RECORDS if records is None else RECORDS[:records]
    body = b"".join(struct.pack("<h", i) + field(name, 33, nul) + field(lib, 13, nul) for i, name, lib in chosen)
    head = struct.pack("<HH", version, len(chosen) if count is None else count)
    return head + body + bytes(tail)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("out")
    p.add_argument("--version", type=int, default=0)
    p.add_argument("--count", type=int)
    p.add_argument("--records", type=int)
    p.add_argument("--no-nul", action="store_true")
    a = p.parse_args()
    damaged = a.version or a.count is not None or a.records is not None or a.no_nul
    data = build(a.version, a.count, a.records, not a.no_nul, 0 if damaged else 12)
    if not damaged:
        assert len(data) == 736, len(data)
    with open(a.out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    sys.exit(main())
