#!/usr/bin/env python3
"""A loopback SMTP server for the faults a real server does not make. The
name the client gives in HELO picks the case:

  refuse-data   DATA is answered "554 5.5.1 No valid recipients"
  drop          MAIL FROM is answered with a continuation line and a cut
                final line, then the connection is closed
  long-reply    the HELO reply has a 1000-byte continuation line first
  anything else every command is taken

Every session's bytes, as received, are written to DIR/<HELO name>.log
before the reply to QUIT (or at the end of the connection).

  smtpcases.py --host H --port P --dir DIR
"""
import os
import re
import socketserver

from loopback import Server, arguments


class Handler(socketserver.StreamRequestHandler):
    def reply(self, text):
        self.wfile.write(text)
        self.wfile.flush()

    def save(self):
        name = re.sub(r"[^A-Za-z0-9._-]", "_", self.helo or "none")
        path = os.path.join(self.server.folder, name + ".log")
        with open(path + ".part", "wb") as f:
            f.write(b"".join(self.received))
        os.replace(path + ".part", path)

    def handle(self):
        self.helo = None
        self.received = []
        self.reply(b"220 smtpcases ready\r\n")
        in_data = False
        while True:
            line = self.rfile.readline(65536)
            if not line:
                break
            self.received.append(line)
            if in_data:
                if line == b".\r\n":
                    in_data = False
                    self.reply(b"250 2.0.0 Ok: queued\r\n")
                continue
            verb = line.split(b" ", 1)[0].strip().upper()
            if verb == b"HELO":
                self.helo = line[5:].strip().decode("latin-1")
                if self.helo == "long-reply":
                    self.reply(b"250-" + b"x" * 1000 + b"\r\n250 smtpcases\r\n")
                else:
                    self.reply(b"250 smtpcases\r\n")
            elif verb == b"MAIL" and self.helo == "drop":
                self.reply(b"250-first\r\n250 cut")
                break
            elif verb == b"DATA":
                if self.helo == "refuse-data":
                    self.reply(b"554 5.5.1 No valid recipients\r\n")
                else:
                    in_data = True
                    self.reply(b"354 End data with <CR><LF>.<CR><LF>\r\n")
            elif verb == b"QUIT":
                self.save()
                self.reply(b"221 Bye\r\n")
                return
            else:
                self.reply(b"250 Ok\r\n")
        self.save()


def main():
    parser = arguments()
    parser.add_argument("--dir", required=True)
    args = parser.parse_args()
    with Server((args.host, args.port), Handler) as server:
        server.folder = args.dir
        server.serve_forever()


if __name__ == "__main__":
    main()
