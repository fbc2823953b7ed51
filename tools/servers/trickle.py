#!/usr/bin/env python3
"""A web server that answers every request with a page that comes a few
bytes every 100 ms, for a minute, and logs each request line it gets: a
transfer that is still running when a person cancels it or closes the
window.

  trickle.py --host H --port P [--log FILE]
"""
import socketserver
import sys
import time

from loopback import Server, arguments


class Handler(socketserver.StreamRequestHandler):
    def handle(self):
        request = self.rfile.readline(65536).decode("latin-1").rstrip("\r\n")
        while self.rfile.readline(65536).strip():
            pass
        if self.server.log:
            with open(self.server.log, "a") as log:
                log.write(request + "\n")
        try:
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


def main(argv):
    parser = arguments()
    parser.add_argument("--log")
    args = parser.parse_args(argv)
    with Server((args.host, args.port), Handler) as server:
        server.log = args.log
        server.serve_forever()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
