#!/usr/bin/env python3
"""pyftpdlib with the answers vsftpd does not give, chosen by the user name.

  ftpcases.py --host H --port P --root DIR

Every user but anonymous has the password "pw". PASV is refused unless the
user says otherwise, so the data connections are active ones.
  anonymous   the fixture tree; LIST of /odd is a fixed listing with odd line ends
  passive     PASV accepted
  short227    PASV answered with a 227 that lacks a port byte
  dos         SYST "215 Windows_NT"; lower: "215 unix"; nosyst: SYST refused
  quiet       the connection is closed silently after 0.5 s without a command
  timeout     the same with "421 Control connection timed out."
  busy        USER answered with 421 and the connection closed
  intruder    before the server's data connection, a connection from
              127.0.0.3 to the client's PORT sends other bytes
  cut         RETR sends the first half of the file, resets the data
              connection and says "226" as if all went well
Logins are logged as "USER 'name' logged in.", PORT commands as "PORT h1,...,p2".
"""
import argparse
import logging
import os
import socket
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ftptree  # noqa: E402

from pyftpdlib.authorizers import DummyAuthorizer  # noqa: E402
from pyftpdlib.handlers import FTPHandler  # noqa: E402
from pyftpdlib.servers import FTPServer  # noqa: E402

ODD_LISTING = (
    b"total 6\r\n"
    b"-rw-r--r--   1 owner    group          12 Dec 21 14:00 plain.txt\r\n"
    b"lrwxrwxrwx   1 owner    group           7 Dec 21 14:00 bin -> usr/bin\r\n"
    b"drwxr-xr-x   2 owner    group        4096 Dec 21 14:00 sub\rX"
    b"lrwxrwxrwx   1 owner    group         200 Dec 21 14:00 long -> usr/bin\n"
    b"-rw-r--r--   1 owner    group           5 Dec 21 14:00 last.gif"
)
SYST = {"dos": "215 Windows_NT", "lower": "215 unix Type: L8", "nosyst": "502 SYST not here."}
USERS = ("passive", "short227", "dos", "lower", "nosyst", "quiet", "timeout", "intruder", "cut")
IDLE = 0.5


class CutProducer:
    """The first half of a file; then the data connection ends with a reset."""

    def __init__(self, handler, data):
        self.handler = handler
        half = len(data) // 2
        self.chunks = [data[at:min(at + 65536, half)] for at in range(0, half, 65536)]

    def more(self):
        if self.chunks:
            return self.chunks.pop(0)
        data = self.handler.data_channel
        if data is not None:
            data.socket.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        return b""


class Handler(FTPHandler):
    banner = ("qor FTP cases ready, and this greeting runs over more than one line\r\n"
              "a line without a number\r\n"
              "2024 starts with other digits\r\n"
              + "x" * 254 + "220 a line longer than any reply line buffer " + "y" * 700)

    def ftp_USER(self, line):
        if line == "busy":
            self.respond("421 Too many users, try later.")
            self.close_when_done()
            return
        super().ftp_USER(line)

    def on_login(self, username):
        if username in ("quiet", "timeout"):
            self.timeout = IDLE
            if self._idler is not None and not self._idler.cancelled:
                self._idler.cancel()
            self._idler = self.ioloop.call_later(IDLE, self.handle_timeout, _errback=self.handle_error)

    def handle_timeout(self):
        if self.username == "quiet":
            self.close_when_done()
        else:
            super().handle_timeout()

    def ftp_SYST(self, line):
        if self.username in SYST:
            self.respond(SYST[self.username])
        else:
            super().ftp_SYST(line)

    def ftp_PASV(self, line):
        if self.username == "passive":
            return super().ftp_PASV(line)
        if self.username == "short227":
            self.respond("227 Entering Passive Mode (127,0,0,2,4).")
            return
        self.respond("502 PASV refused here.")

    def ftp_PORT(self, line):
        logging.info("PORT %s", line)
        if self.username == "intruder":
            numbers = [int(n) for n in line.split(",")]
            stranger = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            stranger.bind(("127.0.0.3", 0))
            stranger.connect(("%d.%d.%d.%d" % tuple(numbers[:4]), numbers[4] * 256 + numbers[5]))
            stranger.sendall(b"INTRUDER BYTES\r\n")
            self.strangers = getattr(self, "strangers", []) + [stranger]
        return super().ftp_PORT(line)

    def ftp_RETR(self, file):
        if self.username != "cut":
            return super().ftp_RETR(file)
        with open(file, "rb") as f:
            data = f.read()
        self.push_dtp_data(CutProducer(self, data), isproducer=True, cmd="RETR")
        return file

    def ftp_LIST(self, path):
        if os.path.basename(path.rstrip("/")) == "odd":
            self.push_dtp_data(ODD_LISTING, isproducer=False, cmd="LIST")
            return path
        return super().ftp_LIST(path)


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--root", required=True)
    args = parser.parse_args(argv)
    ftptree.main([args.root])
    authorizer = DummyAuthorizer()
    authorizer.add_anonymous(args.root)
    for user in USERS:
        authorizer.add_user(user, "pw", args.root, perm="elr")
    Handler.authorizer = authorizer
    Handler.permit_foreign_addresses = False
    logging.basicConfig(level=logging.INFO, stream=sys.stderr, format="%(asctime)s %(message)s")
    server = FTPServer((args.host, args.port), Handler)
    # A bounded poll, so the idle timers of the sessions run on time.
    server.serve_forever(timeout=0.1)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
