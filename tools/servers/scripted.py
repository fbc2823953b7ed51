#!/usr/bin/env python3
"""A loopback TCP server that plays a script to every connection, for the
faults a real server does not produce (a drop mid-reply, a silent peer, a
malformed line).

  scripted.py --host H --port P SCRIPT

Script lines, run in order for each connection:
  send TEXT        send TEXT followed by CR LF (\\t, \\r, \\n, \\\\ and \\xHH are decoded)
  sendraw TEXT     send TEXT as it is (same escapes, no line end)
  expect PREFIX    read one line; close the connection unless it starts with PREFIX
  echo [PREFIX]    read lines and send each back behind PREFIX until "QUIT"
  sleep MS         wait
  close            close the connection
Blank lines and lines starting with '#' are skipped.
"""
import socket
import socketserver
import sys
import time

from loopback import Server, arguments


def decode(text):
    return text.encode("latin-1").decode("unicode_escape").encode("latin-1")


def load(path):
    steps = []
    with open(path, encoding="latin-1") as f:
        for line in f:
            line = line.rstrip("\r\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            word, _, rest = line.partition(" ")
            steps.append((word, rest))
    return steps


class Handler(socketserver.StreamRequestHandler):
    def read_line(self):
        return self.rfile.readline(65536).rstrip(b"\r\n")

    def handle(self):
        for word, rest in self.server.steps:
            if word == "send":
                self.wfile.write(decode(rest) + b"\r\n")
            elif word == "sendraw":
                self.wfile.write(decode(rest))
            elif word == "expect":
                if not self.read_line().startswith(decode(rest)):
                    return
            elif word == "echo":
                prefix = decode(rest)
                while True:
                    line = self.read_line()
                    if not line or line.upper() == b"QUIT":
                        break
                    self.wfile.write(prefix + line + b"\r\n")
            elif word == "sleep":
                self.wfile.flush()
                time.sleep(int(rest) / 1000.0)
            elif word == "close":
                return
            self.wfile.flush()


def main(argv):
    parser = arguments()
    parser.add_argument("script")
    args = parser.parse_args(argv)
    with Server((args.host, args.port), Handler) as server:
        server.steps = load(args.script)
        server.serve_forever()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
