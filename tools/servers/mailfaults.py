#!/usr/bin/env python3
"""POP3 and SMTP servers that make the faults real servers do not.

  mailfaults.py --proto pop3|smtp --host H --port P --dir DIR

Each connection plays the case named in DIR/case when it is accepted (a
test writes that file before each call); every byte received is kept in
DIR/received.log (replaced at each connection). Any user and password log
on. POP3 cases:

  normal       two messages; no XTND XMIT
  xtnd         normal, and XTND XMIT takes a message into DIR/xmit.eml
  silent       no greeting at all
  silent-list  log-on works, then no answer to anything
  drop-retr    RETR sends part of the message and closes
  err-dele     DELE is answered -ERR
  long-line    message 1 holds a line of 8 MB
  bare-lf      every line ends in LF alone
  wrong-count  LIST says three but lists two; TOP 3 and RETR 3 fail
  nul          message 1 holds NUL bytes in its header and body
  lone-dot     message 1 holds an unstuffed "." line and goes on after it
  bad-dates    the messages' Dates cannot be read
  no-separator message 1 has no empty line; message 2 has none either
  slow         every TOP reply comes after 300 ms
  garbage      the greeting is +OK, then every reply is not POP3
  silent-retr2 RETR 2 gets no answer at all
  silent-dele2 three messages; DELE 2 gets no answer at all

SMTP cases: normal (takes everything), silent, garbage, drop-data (closes
after the data, before its reply), long-reply (an 8 MB reply line before 250), helo-only
(EHLO is refused with 500, HELO works), and STEP-CODE for a reply CODE at
one step: greet, ehlo, helo, mail, rcpt, data, end (greet-421, rcpt-550,
end-554, ...); ehlo-5xx also refuses HELO.
"""
import os
import socketserver
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from loopback import Server, arguments  # noqa: E402

MESSAGES = [
    "From: one@example.com\r\nTo: you@example.com\r\nSubject: First\r\n"
    "Date: Mon, 01 Jan 1996 10:00:00 +0000\r\n\r\nFirst body.\r\n",
    "From: two@example.com\r\nTo: you@example.com\r\nSubject: Second\r\n"
    "Date: Tue, 02 Jan 1996 10:00:00 +0000\r\n\r\nSecond body.\r\n..dotted\r\n",
]


class Played(socketserver.StreamRequestHandler):
    """A connection that plays the case of DIR/case and keeps what it receives."""
    def setup(self):
        super().setup()
        self.case = self.server.read_case()
        self.received = open(os.path.join(self.server.folder, "received.log"), "wb")

    def finish(self):
        self.received.close()
        try:
            super().finish()
        except OSError:
            pass

    def take(self, limit=65536):
        """One line from the client, kept in received.log; b"" at its end."""
        line = self.rfile.readline(limit)
        self.received.write(line)
        self.received.flush()
        return line


class Pop3(Played):
    def setup(self):
        super().setup()
        self.eol = b"\n" if self.case == "bare-lf" else b"\r\n"

    def send(self, text):
        if isinstance(text, str):
            text = text.encode("latin-1")
        if self.case == "slow" and text.startswith(b"+OK top"):
            time.sleep(0.3)
        self.wfile.write(text + self.eol)
        self.wfile.flush()

    def messages(self):
        case = self.case
        if case == "long-line":
            return ["From: a@example.com\r\nSubject: Long\r\n\r\n" + "x" * (8 * 1024 * 1024) + "\r\nend\r\n",
                    MESSAGES[1]]
        if case == "nul":
            return ["From: a\0b@example.com\r\nSubject: Nu\0l\r\n\r\nBody\0with NUL.\r\n", MESSAGES[1]]
        if case == "lone-dot":
            return ["From: a@example.com\r\nSubject: Dot\r\n\r\nbefore\r\n.\r\nafter the dot\r\n", MESSAGES[1]]
        if case == "bad-dates":
            return ["From: a@example.com\r\nSubject: Bad\r\nDate: 45 Foo 19999 99:99\r\n\r\nx\r\n",
                    "From: b@example.com\r\nSubject: Worse\r\nDate: \r\n\r\ny\r\n"]
        if case == "silent-dele2":
            return MESSAGES + ["From: three@example.com\r\nTo: you@example.com\r\nSubject: Third\r\n"
                               "Date: Wed, 03 Jan 1996 10:00:00 +0000\r\n\r\nThird body.\r\n"]
        if case == "no-separator":
            return ["From: a@example.com\r\nSubject: Glued\r\nThis line is body text.\r\nMore body.\r\n",
                    "From: b@example.com\r\nSubject: Header only\r\n"]
        return MESSAGES

    def multi(self, text):
        for line in text.split("\r\n")[:-1] if text.endswith("\r\n") else text.split("\r\n"):
            self.send(("." + line) if line.startswith(".") else line)
        self.send(".")

    def handle(self):
        case = self.case
        if case == "silent":
            self.rfile.readline()
            return
        self.send("+OK mailfaults ready")
        msgs = self.messages()
        count = len(msgs)
        deleted = set()
        while True:
            line = self.take()
            if not line:
                return
            if case == "silent-list" and not line.upper().startswith((b"USER", b"PASS", b"CAPA")):
                time.sleep(120)
                return
            if case == "garbage" and not line.upper().startswith(b"QUIT"):
                self.send("hello, this is not POP3")
                continue
            words = line.decode("latin-1").strip().split(" ")
            verb = words[0].upper()
            arg = int(words[1]) if len(words) > 1 and words[1].isdigit() else 0
            if verb in ("USER", "PASS", "NOOP", "RSET"):
                self.send("+OK")
            elif verb == "CAPA":
                self.send("+OK Capability list follows")
                for c in ("USER", "TOP", "PIPELINING", "UIDL"):
                    self.send(c)
                self.send(".")
            elif verb == "STAT":
                self.send(f"+OK {count} {sum(len(m) for m in msgs)}")
            elif verb == "LIST":
                if case == "wrong-count":
                    self.send("+OK 3 messages")
                else:
                    self.send(f"+OK {count} messages")
                for i, m in enumerate(msgs, 1):
                    if i not in deleted:
                        self.send(f"{i} {len(m)}")
                self.send(".")
            elif verb == "UIDL":
                self.send("+OK")
                for i in range(1, count + 1):
                    if i not in deleted:
                        self.send(f"{i} uid-{case}-{i}")
                self.send(".")
            elif verb in ("TOP", "RETR"):
                if arg < 1 or arg > count or arg in deleted:
                    self.send("-ERR no such message")
                    continue
                if case == "silent-retr2" and verb == "RETR" and arg == 2:
                    time.sleep(120)
                    return
                text = msgs[arg - 1]
                if verb == "TOP":
                    cut = text.find("\r\n\r\n")
                    text = text[:cut + 4] if cut >= 0 else text
                self.send(f"+OK {verb.lower()} {len(text)} octets")
                if verb == "RETR" and case == "drop-retr":
                    self.wfile.write(text[: len(text) // 2].encode("latin-1"))
                    self.wfile.flush()
                    return
                if case == "lone-dot" and verb == "RETR":
                    for part in text.split("\r\n")[:-1]:
                        self.send(part)
                    self.send(".")
                    continue
                self.multi(text)
            elif verb == "DELE":
                if case == "silent-dele2" and arg == 2:
                    time.sleep(120)
                    return
                if case == "err-dele":
                    self.send("-ERR DELE refused by the site's policy")
                elif arg < 1 or arg > count or arg in deleted:
                    self.send("-ERR no such message")
                else:
                    deleted.add(arg)
                    self.send("+OK deleted")
            elif verb == "XTND" and case == "xtnd" and len(words) > 1 and words[1].upper() == "XMIT":
                self.send("+OK Start sending the message")
                data = b""
                while True:
                    part = self.take(1 << 24)
                    if not part:
                        return
                    if part in (b".\r\n", b".\n"):
                        break
                    data += part
                path = os.path.join(self.server.folder, "xmit.eml")
                with open(path + ".part", "wb") as f:
                    f.write(data)
                os.replace(path + ".part", path)
                self.send("+OK Message sent")
            elif verb == "QUIT":
                self.send("+OK bye")
                return
            else:
                self.send("-ERR unknown command " + verb)


class Smtp(Played):
    def reply(self, text):
        self.wfile.write(text.encode("latin-1") + b"\r\n")
        self.wfile.flush()

    def fault(self, step, default):
        """The reply of this step: the case's code when it names the step."""
        name, _, code = self.case.partition("-")
        if name == step and code.isdigit():
            return f"{code} mailfaults refuses at {step}"
        return default

    def handle(self):
        case = self.case
        if case == "silent":
            time.sleep(120)
            return
        greeting = self.fault("greet", "220 mailfaults ESMTP")
        self.reply(greeting)
        if not greeting.startswith("220"):
            self.rfile.readline()
            return
        while True:
            line = self.take()
            if not line:
                return
            verb = line.split(b" ", 1)[0].strip().upper()
            if case == "garbage":
                self.reply("what is this")
                continue
            if verb == b"EHLO":
                if case == "helo-only" or self.case.startswith("ehlo-5"):
                    self.reply("500 5.5.1 EHLO unknown")
                elif case == "long-reply":
                    self.reply("250-" + "y" * (8 * 1024 * 1024))
                    self.reply("250 mailfaults")
                else:
                    self.reply(self.fault("ehlo", "250-mailfaults\r\n250 8BITMIME"))
            elif verb == b"HELO":
                default = "250 mailfaults"
                if self.case.startswith("ehlo-5"):
                    default = "501 5.5.2 HELO refused too"
                self.reply(self.fault("helo", default))
            elif verb == b"MAIL":
                self.reply(self.fault("mail", "250 2.1.0 Ok"))
            elif verb == b"RCPT":
                self.reply(self.fault("rcpt", "250 2.1.5 Ok"))
            elif verb == b"DATA":
                answer = self.fault("data", "354 End data with <CR><LF>.<CR><LF>")
                self.reply(answer)
                if not answer.startswith("354"):
                    continue
                while True:
                    part = self.take(1 << 24)
                    if not part:
                        return
                    if part == b".\r\n":
                        break
                if case == "drop-data":
                    return
                self.reply(self.fault("end", "250 2.0.0 Ok: queued"))
            elif verb == b"QUIT":
                self.reply("221 2.0.0 Bye")
                return
            elif verb == b"RSET":
                self.reply("250 2.0.0 Ok")
            else:
                self.reply("502 5.5.2 Error: command not recognized")


class FaultServer(Server):
    def read_case(self):
        try:
            with open(os.path.join(self.folder, "case")) as f:
                return f.read().strip() or "normal"
        except OSError:
            return "normal"


def main():
    parser = arguments()
    parser.add_argument("--proto", choices=("pop3", "smtp"), required=True)
    parser.add_argument("--dir", required=True)
    args = parser.parse_args()
    handler = Pop3 if args.proto == "pop3" else Smtp
    with FaultServer((args.host, args.port), handler) as server:
        server.folder = args.dir
        server.serve_forever()


if __name__ == "__main__":
    main()
