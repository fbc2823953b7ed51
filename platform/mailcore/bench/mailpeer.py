#!/usr/bin/env python3
"""The mail benchmark's peers, timed inside Python (the interpreter's start
is not counted, as the Wine program's is not).

  mailpeer.py pop3 HOST USER PASSWORD OUTFILE RESULT
      poplib: TOP n 0 for every message, then RETR into OUTFILE and DELE
      each; writes messages per second to RESULT.
  mailpeer.py smtp HOST STORED OFFSETS RESULT
      smtplib: each message of the stored file (OFFSETS: "offset length"
      lines) on a connection of its own; writes messages per second.
"""
import poplib
import smtplib
import sys
import time


def pop3(host, user, password, out, result):
    start = time.perf_counter()
    p = poplib.POP3(host, 110, timeout=60)
    p.apop(user, password)
    count = len(p.list()[1])
    for i in range(1, count + 1):
        p.top(i, 0)
    with open(out, "wb") as f:
        for i in range(1, count + 1):
            lines = p.retr(i)[1]
            f.write(b"\r\n".join(lines) + b"\r\n")
            p.dele(i)
    p.quit()
    took = time.perf_counter() - start
    open(result, "w").write(f"{count / took} {count}\n")


def smtp(host, stored, offsets, result):
    data = open(stored, "rb").read()
    spans = [tuple(map(int, line.split())) for line in open(offsets) if line.strip()]
    start = time.perf_counter()
    for offset, length in spans:
        message = data[offset:offset + length]
        s = smtplib.SMTP(host, 25, timeout=60)
        # The same envelope as the stored message gives: To, Cc and Bcc.
        s.sendmail("bench@example.com", ["sink@example.com", "copy@example.com", "blind@example.com"], message)
        s.quit()
    took = time.perf_counter() - start
    open(result, "w").write(f"{len(spans) / took} {len(spans)}\n")


if __name__ == "__main__":
    if sys.argv[1] == "pop3":
        pop3(*sys.argv[2:7])
    else:
        smtp(*sys.argv[2:6])
