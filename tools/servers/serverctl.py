#!/usr/bin/env python3
"""Starts and ends the loopback servers of a test run.

  serverctl.py start NAME --dir DIR [--host 127.0.0.1] [--port N] [--user U]
                [--template SRC:DEST ...] -- COMMAND ARGS...
  serverctl.py stop NAME --dir DIR

The server's own folder is DIR/NAME. In COMMAND, ARGS and every template the
words {dir}, {host} and {port} are replaced by that folder, the loopback
address and a free port (or the one given). The server must accept a TCP
connection on host:port within the start timeout; its host, port and process
id are written to DIR/NAME/host, /port and /pid, its output to DIR/NAME/log.
It is ended by that process id (its whole process group).
"""
import argparse
import os
import pwd
import shutil
import signal
import socket
import subprocess
import sys
import time


def free_port(host):
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind((host, 0))
        return s.getsockname()[1]


def accepts(host, port):
    try:
        with socket.create_connection((host, port), timeout=0.5):
            return True
    except OSError:
        return False


def alive(pid):
    try:
        os.kill(pid, 0)
    except OSError:
        return False
    try:
        done, _ = os.waitpid(pid, os.WNOHANG)
        return done == 0
    except ChildProcessError:
        return True


def stop(folder):
    pid_file = os.path.join(folder, "pid")
    try:
        pid = int(open(pid_file).read().strip())
    except (OSError, ValueError):
        return 0
    for sig, wait in ((signal.SIGTERM, 5.0), (signal.SIGKILL, 2.0)):
        try:
            os.killpg(pid, sig)
        except OSError:
            pass
        end = time.monotonic() + wait
        while time.monotonic() < end and alive(pid):
            time.sleep(0.05)
        if not alive(pid):
            break
    os.unlink(pid_file)
    return 0


def start(args, command):
    folder = os.path.join(args.dir, args.name)
    stop(folder)
    os.makedirs(folder, exist_ok=True)
    port = args.port or free_port(args.host)
    words = {"dir": folder, "host": args.host, "port": str(port)}

    def fill(text):
        for key, value in words.items():
            text = text.replace("{" + key + "}", value)
        return text

    for item in args.template:
        src, _, dest = item.partition(":")
        with open(src) as f:
            text = fill(f.read())
        with open(os.path.join(folder, dest), "w") as f:
            f.write(text)
    command = [fill(word) for word in command]
    preexec = os.setsid
    if args.user:
        entry = pwd.getpwnam(args.user)
        for root, dirs, files in os.walk(folder):
            for n in dirs + files + ["."]:
                try:
                    os.chown(os.path.join(root, n), entry.pw_uid, entry.pw_gid)
                except OSError:
                    pass

        def preexec():
            os.setsid()
            os.setgid(entry.pw_gid)
            os.setuid(entry.pw_uid)
    log = open(os.path.join(folder, "log"), "wb")
    proc = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                            preexec_fn=preexec, cwd=folder, close_fds=True)
    with open(os.path.join(folder, "pid"), "w") as f:
        f.write(str(proc.pid))
    end = time.monotonic() + args.timeout
    while time.monotonic() < end:
        if proc.poll() is not None:
            break
        if accepts(args.host, port):
            with open(os.path.join(folder, "host"), "w") as f:
                f.write(args.host)
            with open(os.path.join(folder, "port"), "w") as f:
                f.write(str(port))
            print(f"{args.name} serving on {args.host}:{port} (pid {proc.pid})")
            return 0
        time.sleep(0.05)
    print(f"{args.name} did not start on {args.host}:{port}", file=sys.stderr)
    sys.stderr.write(open(os.path.join(folder, "log"), errors="replace").read())
    stop(folder)
    return 1


def main(argv):
    if "--" in argv:
        cut = argv.index("--")
        argv, command = argv[:cut], argv[cut + 1:]
    else:
        command = []
    parser = argparse.ArgumentParser()
    parser.add_argument("action", choices=("start", "stop"))
    parser.add_argument("name")
    parser.add_argument("--dir", required=True)
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--user")
    parser.add_argument("--timeout", type=float, default=20.0)
    parser.add_argument("--template", action="append", default=[])
    args = parser.parse_args(argv)
    if not args.host.startswith("127."):
        parser.error("servers of the tests listen on loopback addresses only")
    if args.action == "stop":
        return stop(os.path.join(args.dir, args.name))
    if not command:
        parser.error("start needs a command after --")
    if shutil.which(command[0]) is None and not os.path.exists(command[0]):
        print(f"{args.name}: {command[0]} is not installed (run ./qor setup)", file=sys.stderr)
        return 1
    return start(args, command)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
