#!/usr/bin/env python3
"""A web server that answers every request with a page that comes a few
bytes every 100 ms, for a minute, and logs each request line it gets: a
transfer that is still running when a person cancels it or closes the
window. Pictures come slowly too:

  /wait/NAME.gif   a small GIF after 400 ms
  /drop/NAME.gif   half a GIF, then the connection is closed
  other .gif       a small GIF whose comment trickles for a minute first

  trickle.py --host H --port P [--log FILE]
"""
import socketserver
import sys
import time

from loopback import serve_logging


# A 1 x 1 GIF: header, screen and colour table; the picture and trailer.
GIF_HEAD = bytes.fromhex("474946383961010001008000000000ff" "ffffff")
GIF_TAIL = bytes.fromhex("2c00000000010001000002024401003b")


class Handler(socketserver.StreamRequestHandler):
    def picture(self, path):
        self.wfile.write(b"HTTP/1.0 200 OK\r\nContent-Type: image/gif\r\n\r\n")
        if path.startswith("/wait/"):
            time.sleep(0.4)
            self.wfile.write(GIF_HEAD + GIF_TAIL)
        elif path.startswith("/drop/"):
            self.wfile.write(GIF_HEAD)
        else:
            self.wfile.write(GIF_HEAD + b"\x21\xfe")
            for _ in range(600):
                self.wfile.flush()
                time.sleep(0.1)
                self.wfile.write(b"\x04slow")
            self.wfile.write(b"\x00" + GIF_TAIL)
        self.wfile.flush()

    def handle(self):
        request = self.rfile.readline(65536).decode("latin-1").rstrip("\r\n")
        while self.rfile.readline(65536).strip():
            pass
        if self.server.log:
            with open(self.server.log, "a") as log:
                log.write(request + "\n")
        path = request.split(" ")[1] if request.count(" ") >= 1 else "/"
        try:
            if path.endswith(".gif"):
                self.picture(path)
                return
            self.wfile.write(b"HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n"
                             b"<HTML><HEAD><TITLE>A slow page</TITLE></HEAD><BODY><P>")
            self.wfile.flush()
            for _ in range(600):
                time.sleep(0.1)
                self.wfile.write(b"slow ")
                self.wfile.flush()
            self.wfile.write(b"</BODY></HTML>\n")
        except OSError:
            pass


if __name__ == "__main__":
    sys.exit(serve_logging(Handler, sys.argv[1:]))
