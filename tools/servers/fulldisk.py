#!/usr/bin/env python3
"""A small disk that fills up: a tmpfs of --size bytes mounted at DIR/full
while this process runs, for tests of what a full disk does to a save.

  fulldisk.py --host H --port P --dir DIR [--size BYTES]

The port answers once the disk is mounted (that is how the harness knows it
is ready). Ending the process (SIGTERM) unmounts it; a mount that an ended
run left behind is undone at start. Mounting needs root.
"""
import argparse
import os
import signal
import socket
import subprocess
import sys


def mounted(path):
    with open("/proc/mounts") as f:
        return any(line.split()[1] == path for line in f if len(line.split()) > 1)


def unmount(path):
    for _ in range(5):
        if not mounted(path):
            return True
        subprocess.run(["umount", path], check=False)
    return not mounted(path)


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--dir", required=True)
    parser.add_argument("--size", type=int, default=128 * 1024)
    args = parser.parse_args(argv)
    path = os.path.realpath(os.path.join(args.dir, "full"))
    os.makedirs(path, exist_ok=True)
    if not unmount(path):
        print(f"fulldisk: cannot unmount the old disk at {path}", file=sys.stderr)
        return 1
    if os.geteuid() != 0:
        print("fulldisk: mounting a tmpfs needs root", file=sys.stderr)
        return 1
    done = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={args.size},mode=0777", "tmpfs", path])
    if done.returncode != 0:
        print(f"fulldisk: cannot mount a tmpfs at {path}", file=sys.stderr)
        return 1

    def end(*_):
        unmount(path)
        sys.exit(0)

    signal.signal(signal.SIGTERM, end)
    signal.signal(signal.SIGINT, end)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((args.host, args.port))
    listener.listen(8)
    try:
        while True:
            connection, _ = listener.accept()
            connection.close()
    finally:
        unmount(path)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
