#!/usr/bin/env python3
"""A loopback HTTP server for the replies a file server does not give.

  httpcases.py --host H --port P [--proxy]

  /auth/...        401 with a Basic challenge (realm "qor test") until the
                   request carries user "reader", password "open sesame"
  /other/...       the same realm under another template
  /nochallenge     401 without WWW-Authenticate
  /redirect/abs    302 to http://H:P/landing/target.html
  /redirect/rel    302 to "target.html" (relative)
  /redirect/none   302 without Location
  /old/...         an HTTP/0.9 reply: the body alone, no status line
  /post            200, the request's Content-type and body echoed
  /echo            200, the request head echoed as text/plain
  /missing         404
  /forbidden       403
  anything else    200 "target <path>"

With --proxy the request line must carry a whole http address; its path is
served as above and every reply begins with "via proxy: <request line>".
"""
import base64
import socketserver
import sys

from loopback import Server, arguments

REALM = "qor test"
CREDENTIALS = "Basic " + base64.b64encode(b"reader:open sesame").decode()


class Handler(socketserver.StreamRequestHandler):
    def reply(self, status, reason, body, headers=(), content_type="text/html"):
        if self.server.proxy:
            body = "via proxy: " + self.request_line + "\n" + body
        head = ["HTTP/1.0 %d %s" % (status, reason), "Content-Type: " + content_type,
                "Content-Length: %d" % len(body.encode("latin-1"))]
        head += list(headers)
        self.wfile.write(("\r\n".join(head) + "\r\n\r\n" + body).encode("latin-1"))

    def handle(self):
        line = self.rfile.readline(65536).decode("latin-1")
        self.request_line = line.rstrip("\r\n")
        head = [self.request_line]
        words = self.request_line.split(" ")
        if len(words) == 2:
            # A simple request: no header follows, and the reply is the body alone.
            self.wfile.write(("simple " + self.request_line + "\n").encode("latin-1"))
            return
        headers = {}
        while True:
            field = self.rfile.readline(65536).decode("latin-1")
            if not field:
                break
            if field in ("\r\n", "\n"):
                break
            head.append(field.rstrip("\r\n"))
            name, _, value = field.partition(":")
            headers[name.strip().lower()] = value.strip()
        target = words[1] if len(words) > 1 else "/"
        if self.server.proxy:
            if not target.startswith("http://"):
                self.reply(400, "Bad Request", "not a proxy request")
                return
            target = "/" + target[len("http://"):].partition("/")[2]
        body = b""
        length = int(headers.get("content-length", "0") or 0)
        if length:
            body = self.rfile.read(length)
        self.route(target, headers, head, body)

    def route(self, path, headers, head, body):
        host = "http://%s:%d" % self.server.server_address
        if path.startswith("/auth/") or path.startswith("/other/"):
            if headers.get("authorization") == CREDENTIALS:
                self.reply(200, "OK", "<title>secret</title>secret page " + path)
            else:
                self.reply(401, "Unauthorized", "denied " + path,
                           ['WWW-Authenticate: Basic realm="%s"' % REALM])
        elif path == "/nochallenge":
            self.reply(401, "Unauthorized", "no challenge here")
        elif path == "/redirect/abs":
            self.reply(302, "Found", "moved", ["Location: " + host + "/landing/target.html"])
        elif path == "/redirect/rel":
            self.reply(302, "Found", "moved", ["Location: target.html"])
        elif path == "/redirect/none":
            self.reply(302, "Found", "moved nowhere")
        elif path.startswith("/old/"):
            self.wfile.write(b"<html>an old server</html>")
        elif path == "/post":
            self.reply(200, "OK", "type=%s\nbody=%s" % (headers.get("content-type", ""), body.decode("latin-1")),
                       content_type="text/plain")
        elif path == "/echo":
            self.reply(200, "OK", "\n".join(head) + "\n", content_type="text/plain")
        elif path == "/missing":
            self.reply(404, "Not Found", "<title>404</title>no such page")
        elif path == "/forbidden":
            self.reply(403, "Forbidden", "go away")
        else:
            self.reply(200, "OK", "target " + path)


def main(argv):
    parser = arguments()
    parser.add_argument("--proxy", action="store_true")
    args = parser.parse_args(argv)
    with Server((args.host, args.port), Handler) as server:
        server.proxy = args.proxy
        server.serve_forever()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
