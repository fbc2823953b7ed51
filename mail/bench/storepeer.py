#!/usr/bin/env python3
"""The store benchmark's peers, timed inside Python.

  storepeer.py download HOST USER PASSWORD DIR RESULT
      poplib: TOP n 0 for every message (the listing), then RETR each,
      appended to DIR/QM_INBOX.MSG with fsync, a 170-byte record appended
      to DIR/QM_INBOX.HDR with fsync, and DELE; messages per second.
  storepeer.py compact DIR RESULT
      the live ranges of DIR/QM_INBOX.MSG (records of DIR/QM_INBOX.HDR)
      copied into new files with fsync, both renamed over the old; MB of
      the old message file per second.
"""
import os
import poplib
import struct
import sys
import time

RECORD = 170


def record(flags, number, offset, length, sender=b"", subject=b""):
    r = struct.pack("<HhI", flags, number, offset) + sender[:64].ljust(65, b"\0") + b"".ljust(21, b"\0")
    r += b"N\0\0" + subject[:60].ljust(61, b"\0") + str(length).encode().ljust(12, b"\0")
    assert len(r) == RECORD
    return r


def download(host, user, password, folder, result):
    start = time.perf_counter()
    p = poplib.POP3(host, 110, timeout=60)
    p.apop(user, password)
    count = len(p.list()[1])
    heads = [p.top(i, 0)[1] for i in range(1, count + 1)]
    with open(os.path.join(folder, "QM_INBOX.MSG"), "ab") as m, open(os.path.join(folder, "QM_INBOX.HDR"), "ab") as x:
        if x.tell() == 0:
            x.write(b"\0" * RECORD)
            x.flush()
            os.fsync(x.fileno())
        for i in range(1, count + 1):
            data = b"\r\n".join(p.retr(i)[1]) + b"\r\n"
            offset = m.tell()
            m.write(data)
            m.flush()
            os.fsync(m.fileno())
            sender = next((h[6:] for h in heads[i - 1] if h.startswith(b"From: ")), b"")
            subject = next((h[9:] for h in heads[i - 1] if h.startswith(b"Subject: ")), b"")
            x.write(record(0, i, offset, len(data), sender, subject))
            x.flush()
            os.fsync(x.fileno())
            p.dele(i)
    p.quit()
    took = time.perf_counter() - start
    open(result, "w").write(f"{count / took} {count}\n")


def compact(folder, result):
    msg, hdr = os.path.join(folder, "QM_INBOX.MSG"), os.path.join(folder, "QM_INBOX.HDR")
    size = os.path.getsize(msg)
    start = time.perf_counter()
    index = open(hdr, "rb").read()
    kept = [index[:RECORD]]
    with open(msg, "rb") as src, open(msg + ".new", "wb") as out:
        for at in range(RECORD, len(index) - RECORD + 1, RECORD):
            r = index[at:at + RECORD]
            flags, number, offset = struct.unpack("<HhI", r[:8])
            if flags:
                continue
            length = int(r[158:170].split(b"\0")[0])
            src.seek(offset)
            new = out.tell()
            out.write(src.read(length))
            kept.append(r[:2] + struct.pack("<hI", len(kept), new) + r[8:])
        out.flush()
        os.fsync(out.fileno())
    with open(hdr + ".new", "wb") as out:
        out.write(b"".join(kept))
        out.flush()
        os.fsync(out.fileno())
    os.replace(msg + ".new", msg)
    os.replace(hdr + ".new", hdr)
    took = time.perf_counter() - start
    open(result, "w").write(f"{size / 1048576 / took} {len(kept) - 1}\n")


if __name__ == "__main__":
    if sys.argv[1] == "download":
        download(*sys.argv[2:7])
    else:
        compact(*sys.argv[2:4])
