#!/usr/bin/env python3
"""Serves a Gopher tree with a server that inetd would run: each connection
becomes the standard input and output of one run of the server's command,
as an unprivileged user, with a private world-readable copy of the tree.

  gopherinetd.py --host H --port P --user U --tree DIR -- COMMAND ARGS...

In COMMAND and ARGS, {root} is replaced by the copy of the tree. Files of the
tree whose names lie in a cgi-bin folder are made executable. The copy lies
in the system's temporary folder, which the user can reach wherever the
build tree is, and is removed when the server ends.
"""
import argparse
import os
import pwd
import shutil
import signal
import socket
import sys
import tempfile


def copy_tree(source):
    root = tempfile.mkdtemp(prefix="qor-gopher-")
    shutil.copytree(source, root, dirs_exist_ok=True)
    os.chmod(root, 0o755)
    for folder, dirs, files in os.walk(root):
        for d in dirs:
            os.chmod(os.path.join(folder, d), 0o755)
        for f in files:
            executable = os.path.basename(folder) == "cgi-bin"
            os.chmod(os.path.join(folder, f), 0o755 if executable else 0o644)
    return root


def serve(args, command):
    entry = pwd.getpwnam(args.user)
    root = copy_tree(args.tree)
    command = [word.replace("{root}", root) for word in command]

    def finish(*_):
        shutil.rmtree(root, ignore_errors=True)
        os._exit(0)

    signal.signal(signal.SIGTERM, finish)
    signal.signal(signal.SIGINT, finish)
    signal.signal(signal.SIGCHLD, signal.SIG_IGN)  # no zombies
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((args.host, args.port))
    listener.listen(16)
    while True:
        try:
            connection, _ = listener.accept()
        except InterruptedError:
            continue
        if os.fork() == 0:
            signal.signal(signal.SIGCHLD, signal.SIG_DFL)  # the server waits for its scripts
            listener.close()
            os.dup2(connection.fileno(), 0)
            os.dup2(connection.fileno(), 1)
            connection.close()
            os.setgroups([])
            os.setgid(entry.pw_gid)
            os.setuid(entry.pw_uid)
            os.chdir(root)
            os.execve(command[0], command, {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin"})
        connection.close()


def main(argv):
    cut = argv.index("--") if "--" in argv else len(argv)
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--user", default="nobody")
    parser.add_argument("--tree", required=True)
    args = parser.parse_args(argv[:cut])
    command = argv[cut + 1:]
    if not command:
        parser.error("a command is needed after --")
    if not os.access(command[0], os.X_OK):
        print(f"{command[0]} is not installed (run ./qor setup)", file=sys.stderr)
        return 1
    return serve(args, command)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
