#!/usr/bin/env python3
"""A web server that answers every request with a page showing what it got,
and logs each request as one line for the form tests to read: method, path,
query, Content-Type, body and Referer, each %-escaped whole, separated by tabs.

  formecho.py --host H --port P --log FILE [--brief]

With --brief the answer is a short page naming the method and the size of
what came, so that a benchmark times the sending, not the showing.
"""
import html
import http.server
import sys
import urllib.parse

from loopback import serve_logging


class Handler(http.server.BaseHTTPRequestHandler):
    brief = False

    def answer(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        path, _, query = self.path.partition("?")
        fields = [self.command.encode(), path.encode("latin-1"), query.encode("latin-1"),
                  self.headers.get("Content-Type", "").encode("latin-1"), body,
                  self.headers.get("Referer", "").encode("latin-1")]
        if self.server.log:
            with open(self.server.log, "a", encoding="ascii") as log:
                log.write("\t".join(urllib.parse.quote_from_bytes(f, safe="") for f in fields) + "\n")
        if self.brief:
            page = ("<TITLE>Echo</TITLE>%s %d bytes\n" % (self.command, len(body))).encode("latin-1")
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(page)))
            self.end_headers()
            self.wfile.write(page)
            return
        shown = "".join("<LI>%s = %s" % (html.escape(k), html.escape(v))
                        for k, v in urllib.parse.parse_qsl(query or body.decode("latin-1"),
                                                           keep_blank_values=True))
        page = ("<HTML><HEAD><TITLE>Echo</TITLE></HEAD><BODY><H1>%s %s</H1><UL>%s</UL>"
                "<PRE>%s</PRE></BODY></HTML>\n" % (self.command, html.escape(path), shown,
                                                   html.escape(body.decode("latin-1")))).encode("latin-1")
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(page)))
        self.end_headers()
        self.wfile.write(page)

    do_GET = answer
    do_POST = answer

    def log_message(self, *args):
        pass


if __name__ == "__main__":
    argv = sys.argv[1:]
    Handler.brief = "--brief" in argv
    sys.exit(serve_logging(Handler, [a for a in argv if a != "--brief"]))
