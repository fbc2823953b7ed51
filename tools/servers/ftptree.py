#!/usr/bin/env python3
"""Writes the tree the FTP servers of the tests serve.

  ftptree.py ROOT

ROOT gets README.txt, index.html, big.bin (10 MB of seeded random bytes), the
directories pub/dir, usr/bin and odd, and the symbolic link bin -> usr/bin.
odd holds names a listing must not cut: "with blank.txt", "50% #1.txt", the
directory "dir with blank" with "inner file.txt", and the links
abs-link -> /README.txt and "rel link" -> "with blank.txt".
Running it again leaves a complete tree as it is.
"""
import os
import random
import sys

BIG_SIZE = 10 * 1024 * 1024


def write(path, data):
    if os.path.exists(path) and os.path.getsize(path) == len(data):
        return
    with open(path + ".part", "wb") as f:
        f.write(data)
    os.replace(path + ".part", path)


def main(argv):
    root = argv[0]
    for folder in ("pub/dir", "usr/bin", "odd"):
        os.makedirs(os.path.join(root, folder), exist_ok=True)
    write(os.path.join(root, "README.txt"), b"Served by the FTP fixture.\r\nSecond line.\r\n")
    write(os.path.join(root, "index.html"), b"<TITLE>Fixture page</TITLE><H1>Fixture</H1>\n")
    write(os.path.join(root, "pub", "dir", "notes.txt"), b"notes\n")
    write(os.path.join(root, "big.bin"), random.Random(1114).randbytes(BIG_SIZE))
    odd = os.path.join(root, "odd")
    os.makedirs(os.path.join(odd, "dir with blank"), exist_ok=True)
    write(os.path.join(odd, "with blank.txt"), b"A name with a blank.\n")
    write(os.path.join(odd, "50% #1.txt"), b"Percent, hash and blank.\n")
    write(os.path.join(odd, "dir with blank", "inner file.txt"), b"Inside a directory with a blank.\n")
    for name, target in (("bin", "usr/bin"), ("odd/abs-link", "/README.txt"), ("odd/rel link", "with blank.txt")):
        link = os.path.join(root, name)
        if not os.path.islink(link):
            os.symlink(target, link)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
