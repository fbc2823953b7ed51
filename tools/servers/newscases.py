#!/usr/bin/env python3
"""A scripted NNTP server with fixed groups and articles, for the news
client's exact pages and for faults a real server does not produce.

  newscases.py --host H --port P --log FILE [--plain] [--drop-after N]
               [--greeting TEXT]

Every command line is appended to FILE as "<connection> <line>"; the bytes
of the last POST (its lines up to the ending dot) go to FILE.post as
received.

  --plain          XGTITLE and XOVER are answered with 500
  --drop-after N   each connection is closed after N commands past the probes
  --greeting TEXT  the greeting line instead of "200 ..."

Groups: comp.test (articles 1 to 100; 95 has no Subject and no Message-ID),
comp.lang.c (1 to 6, threads in its overview), comp.empty (no articles),
drop.mid (the connection ends in the middle of HEAD 3), drop.now (the
connection ends at GROUP). Article <big@x> has a line of 1000 characters
and about 40 000 bytes of body.
"""
import fnmatch
import socketserver
import sys
import threading

from loopback import Server, arguments

ACTIVE = [
    ("comp.test", 100, 1, "y", "Tests of the <news> pages"),
    ("comp.lang.c", 6, 1, "y", "The C language"),
    ("comp.empty", 0, 1, "y", "Nothing at all"),
    ("Comp.Upper", 10, 5, "m", "Moderated, in capitals"),
    ("alt.test", 7, 2, "y", "Elsewhere"),
    ("drop.mid", 5, 1, "y", "Ends early"),
]

OVERVIEW = [
    "1\tPointers\tAnn <ann@x>\tMon, 1 Jan 1996 10:00:00 GMT\t<p1@x>\t\t100\t5",
    "2\tRe: Pointers\tBob <bob@x>\tMon, 1 Jan 1996 11:00:00 GMT\t<p2@x>\t<p1@x>\t100\t5",
    "3\tArrays\tCy <cy@x>\tMon, 1 Jan 1996 12:00:00 GMT\t<a1@x>\t\t100\t5",
    "4\tRe: Pointers\tDi <di@x>\tMon, 1 Jan 1996 13:00:00 GMT\t<p3@x>\t<p1@x> <p2@x>\t100\t5",
    "5\tRe: Pointers\tEd <ed@x>\tMon, 1 Jan 1996 14:00:00 GMT\t<p4@x>\t<p1@x>\t100\t5",
    "6\ttoo few fields\t<bad@x>",
]

ARTICLES = {
    "<p3@x>": [
        "From: John Doe <jd@x>",
        "Subject: Re: Pointers",
        "Date: Mon, 1 Jan 1996 13:00:00 GMT",
        "Organization: Test <Lab>",
        "Newsgroups: comp.lang.c,comp.test",
        "References: <p1@x> <p2@x>",
        "Message-ID: <p3@x>",
        "X-Other: ignored",
        "",
        "First line.",
        "..leading dot",
        "..",
        "Last line.",
    ],
    "<html@x>": [
        "From: web@x",
        "Subject: Raw",
        "Content-Type: text/html; charset=us-ascii",
        "",
        "<p>raw <b>HTML</b></p>",
    ],
    "<big@x>": ["From: big@x", "Subject: Big", ""] + ["x" * 1000]
    + ["line %03d " % n + "y" * 90 for n in range(400)],
    "<a1@x>": [
        "From: Cy <cy@x>",
        "Subject: Arrays",
        "Newsgroups: comp.lang.c",
        "",
        "Arrays decay.",
    ],
}


def head(group, number):
    if group == "comp.test" and 1 <= number <= 100:
        lines = [f"From: Poster {number} <u{number}@x>"]
        if number != 95:
            lines += [f"Subject: Article {number}", f"Message-ID: <a{number}@test>  "]
        lines.append("Lines: 1")
        return lines
    if group == "comp.lang.c" and 1 <= number <= 5:
        fields = OVERVIEW[number - 1].split("\t")
        return [f"From: {fields[2]}", f"Subject: {fields[1]}", f"Message-ID: {fields[4]}"]
    if group == "drop.mid" and 1 <= number <= 5:
        return [f"From: d{number}@x", f"Subject: Drop {number}", f"Message-ID: <d{number}@x>"]
    return None


class Handler(socketserver.StreamRequestHandler):
    def send(self, text):
        self.wfile.write(text.encode("latin-1") + b"\r\n")

    def log(self, line):
        with self.server.lock:
            with open(self.server.log_path, "ab") as f:
                f.write(b"%d " % self.number + line + b"\n")

    def handle(self):
        with self.server.lock:
            self.server.connections += 1
            self.number = self.server.connections
        options = self.server.options
        self.send(options.greeting)
        self.wfile.flush()
        if not options.greeting.startswith("2"):
            return
        group = None
        served = 0
        probing = True
        while True:
            raw = self.rfile.readline(4096)
            if not raw:
                return
            self.log(raw.rstrip(b"\r\n"))
            line = raw.decode("latin-1").rstrip("\r\n")
            word, _, arg = line.partition(" ")
            word = word.upper()
            probe = probing and word in ("XGTITLE", "XOVER") and not arg
            if not probe:
                probing = False
            if word == "QUIT":
                self.send("205 bye")
                return
            if word in ("XGTITLE", "XOVER") and options.plain:
                self.send("500 command not recognized")
            elif probe:
                self.send("412 no newsgroup selected" if word == "XOVER" else "481 no pattern")
            elif word == "LIST" and arg.upper() in ("", "ACTIVE"):
                self.send("215 list follows")
                for name, last, first, flag, _ in ACTIVE:
                    self.send(f"{name} {last:010d} {first:010d} {flag}")
                self.send("broken.line 5")
                self.send(".")
            elif word == "LIST" and arg.upper() == "NEWSGROUPS" or word == "XGTITLE":
                self.send("282 list follows" if word == "XGTITLE" else "215 descriptions follow")
                for name, _, _, _, text in ACTIVE:
                    if word != "XGTITLE" or fnmatch.fnmatch(name.lower(), arg.lower()):
                        self.send(f"{name}\t{text}")
                self.send(".")
            elif word == "GROUP":
                if arg == "drop.now":
                    return
                entry = [a for a in ACTIVE if a[0] == arg]
                if not entry:
                    self.send(f"411 no such group {arg}")
                else:
                    group = arg
                    name, last, first, _, _ = entry[0]
                    if last == 0:
                        self.send(f"211 0 0 0 {name}")
                    else:
                        self.send(f"211 {last - first + 1} {first} {last} {name}")
            elif word == "HEAD":
                number = int(arg) if arg.isdigit() else 0
                if group == "drop.mid" and number == 3:
                    self.wfile.write(b"221 3 <d3@x> head\r\nFrom: d3@x\r\n")
                    self.wfile.flush()
                    return
                lines = head(group, number)
                if lines is None:
                    self.send(f"423 no article {number}")
                else:
                    self.send(f"221 {number} head")
                    for text in lines:
                        self.send(text)
                    self.send(".")
            elif word == "XOVER":
                if group != "comp.lang.c":
                    self.send("224 overview follows")
                    self.send(".")
                else:
                    self.send("224 overview follows")
                    for text in OVERVIEW:
                        self.send(text)
                    self.send(".")
            elif word == "ARTICLE":
                lines = ARTICLES.get(arg)
                if lines is None:
                    self.send(f"430 no such article {arg}")
                else:
                    self.send(f"220 0 {arg} article")
                    for text in lines:
                        self.send(text)
                    self.send(".")
            elif word == "POST":
                self.send("340 send article")
                self.wfile.flush()
                data = b""
                while True:
                    piece = self.rfile.readline(65536)
                    if not piece:
                        return
                    data += piece
                    if piece in (b".\r\n", b".\n"):
                        break
                with self.server.lock:
                    with open(self.server.log_path + ".post", "wb") as f:
                        f.write(data)
                if b"Subject: refuse" in data:
                    self.send("441 posting failed")
                else:
                    self.send("240 article posted")
            else:
                self.send("500 command not recognized")
            self.wfile.flush()
            if not probe:
                served += 1
                if options.drop_after and served >= options.drop_after:
                    return


def main(argv):
    parser = arguments()
    parser.add_argument("--log", required=True)
    parser.add_argument("--plain", action="store_true")
    parser.add_argument("--drop-after", type=int, default=0)
    parser.add_argument("--greeting", default="200 qor news cases ready (posting ok)")
    args = parser.parse_args(argv)
    open(args.log, "wb").close()
    with Server((args.host, args.port), Handler) as server:
        server.options = args
        server.log_path = args.log
        server.lock = threading.Lock()
        server.connections = 0
        server.serve_forever()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
