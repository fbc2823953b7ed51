#!/usr/bin/env python3
"""Writes the binary resources that windres cannot express.

  mkres.py version OUT --name NAME --type dll|app [--interval LOW-HIGH] [--file-version X.Y]
      A complete version resource (to be included as type 16) whose root block
      holds StringFileInfo, VarFileInfo and, with --interval, the block
      "Compatibility" with the 16-byte binary value "Interval".

  mkres.py reqlist OUT [LIB.DLL=X.Y ...]
      The RequiredLibraryList resource (type 256, id 10000): format word 1,
      140 bytes of head, the entry count, then per entry an 8-byte version
      and the NUL-terminated file name.

A version X.Y is the 32-bit word (X << 16) | Y followed by the word 3.10;
the version 0 is eight zero bytes.
"""
import argparse
import struct
import sys

SECOND_WORD = (3 << 16) | 10


def version_word(text):
    major, _, minor = text.partition(".")
    major, minor = int(major), int(minor or 0)
    if not (0 <= major <= 0xFFFF and 0 <= minor <= 0xFFFF):
        raise ValueError("version out of range: " + text)
    return (major << 16) | minor


def version_value(text):
    if text in ("0", "0.0"):
        return bytes(8)
    return struct.pack("<II", version_word(text), SECOND_WORD)


def pad4(data):
    return data + bytes(-len(data) % 4)


def block(key, value=b"", wtype=1, value_length=None, children=()):
    """One node of the version tree; wLength counts the node without trailing padding."""
    if value_length is None:
        value_length = len(value) if wtype == 0 else len(value) // 2
    head_key = key.encode("utf-16-le") + b"\0\0"
    data = struct.pack("<HHH", 0, value_length, wtype) + head_key
    data = pad4(data)
    data += value
    for child in children:
        data = pad4(data) + child
    return struct.pack("<H", len(data)) + data[2:]


def text_value(text):
    return (text + "\0").encode("utf-16-le")


def fixed_file_info(file_type, ms, ls):
    return struct.pack("<13I",
                       0xFEEF04BD, 0x00010000,
                       ms, ls, ms, ls,
                       0x3F, 0,
                       0x00040004,               # VOS_NT_WINDOWS32
                       1 if file_type == "app" else 2,
                       0, 0, 0)


def cmd_version(args):
    ms = version_word(args.file_version)
    ls = 0
    strings = [
        ("CompanyName", "QOR"),
        ("FileDescription", args.description or args.name),
        ("FileVersion", args.file_version),
        ("InternalName", args.name),
        ("OriginalFilename", args.filename or args.name),
        ("ProductName", "QOR Internet Suite"),
        ("ProductVersion", args.file_version),
    ]
    table = block("040904E4", children=[block(k, text_value(v)) for k, v in strings])
    children = [
        block("StringFileInfo", children=[table]),
        block("VarFileInfo", children=[block("Translation", struct.pack("<HH", 0x0409, 1252), wtype=0)]),
    ]
    if args.interval:
        low, _, high = args.interval.partition("-")
        children.append(block("Compatibility", children=[
            block("Interval", version_value(low) + version_value(high or low), wtype=0)]))
    root = block("VS_VERSION_INFO", fixed_file_info(args.type, ms, ls), wtype=0, children=children)
    return root


def cmd_reqlist(args):
    entries = b""
    for item in args.entries:
        name, sep, ver = item.partition("=")
        if not sep or not name:
            raise ValueError("entry must be NAME=VERSION: " + item)
        entries += version_value(ver) + name.encode("cp1252") + b"\0"
    return struct.pack("<H", args.format) + bytes(140) + struct.pack("<H", len(args.entries)) + entries


def main(argv):
    parser = argparse.ArgumentParser()
    sub = parser.add_subparsers(dest="cmd", required=True)
    v = sub.add_parser("version")
    v.add_argument("out")
    v.add_argument("--name", required=True)
    v.add_argument("--filename")
    v.add_argument("--description")
    v.add_argument("--type", choices=("app", "dll"), default="dll")
    v.add_argument("--interval")
    v.add_argument("--file-version", default="1.0")
    r = sub.add_parser("reqlist")
    r.add_argument("out")
    r.add_argument("--format", type=int, default=1)
    r.add_argument("entries", nargs="*")
    args = parser.parse_args(argv)
    data = cmd_version(args) if args.cmd == "version" else cmd_reqlist(args)
    try:
        with open(args.out, "rb") as f:
            if f.read() == data:
                return 0
    except OSError:
        pass
    with open(args.out, "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
