#!/usr/bin/python3
"""A mail store for the mailbox window's tests and benchmark, and the
benchmark's peer.

  make DIR INBOX PROJECTS OLD   the default folders, "Projects" below the
                                root and "Old" below it, with that many
                                messages in the inbox, Projects and Old
  peer DIR BASE ORDER           reads BASE.HDR, builds the list's display
                                strings and sorts them as the list does;
                                prints "open_ms: N" and "sort_ms: N"

The files are the store's: 64-byte folder entries and 170-byte index
records, little-endian, an all-zero index header, messages back to back.
"""
import functools
import os
import struct
import sys
import time

FOLDER = struct.Struct("<Hh33s13s14s")
RECORD = struct.Struct("<HhI65s21s3s61s12s")

SENDERS = ["Ann Archer <ann@example.org>", "bob@example.net", "Carla Diaz <carla@example.com>",
           "dave@mail.example", "Eve <eve@example.org>", "frank@example.net"]
WORDS = ["Budget", "meeting", "Re: plans", "Lunch", "report", "Invoice", "holiday", "Fwd: photos",
         "draft", "Status"]
# Dates across the turn of the century, as the listing writes them.
FIXED_DATES = ["12/31/99 23:59:59", "01/01/00 00:00:01", "01/01/24 12:00:00"]


def entry(number, name, folder_file):
    index = folder_file[:-4] + ".HDR" if folder_file else ""
    return FOLDER.pack(0, number, name.encode("cp1252"), folder_file.encode(), index.encode())


def date_of(i):
    return "%02d/%02d/%02d %02d:%02d:%02d" % (1 + i % 12, 1 + (i * 7) % 28, (95 + i) % 100, i % 24, (i * 13) % 60,
                                              i % 60)


def write_folder(directory, base, count, subject_prefix):
    records = [bytes(RECORD.size)]
    messages = []
    offset = 0
    for i in range(count):
        subject = "%s %s %d" % (subject_prefix, WORDS[(i * 3) % len(WORDS)], i + 1)
        date = FIXED_DATES[i] if i < len(FIXED_DATES) else date_of(i)
        sender = SENDERS[i % len(SENDERS)]
        body = "From: %s\r\nSubject: %s\r\nDate: %s\r\n\r\nMessage %d of %s.\r\n" % (sender, subject, date, i + 1,
                                                                                     base)
        data = body.encode("cp1252")
        status = b"r " if i % 4 == 0 else b"n "
        records.append(RECORD.pack(0, i + 1, offset, sender.encode()[:64], date.encode(), status,
                                   subject.encode()[:60], str(len(data)).encode()))
        messages.append(data)
        offset += len(data)
    if count:
        with open(os.path.join(directory, base + ".HDR"), "wb") as f:
            f.write(b"".join(records))
        with open(os.path.join(directory, base + ".MSG"), "wb") as f:
            f.write(b"".join(messages))


def make(directory, inbox, projects, old):
    os.makedirs(directory, exist_ok=True)
    root = [entry(0, "Mail Folders", "MAILROOT.FLD"), entry(1, "Inbox", "QM_INBOX.FLD"),
            entry(2, "Outbox", "QMOUTBOX.FLD"), entry(3, "Waste Basket", "TRASHBKT.FLD"),
            entry(4, "Sent Mail", "SENTMAIL.FLD"), entry(5, "Projects", "QMF00001.FLD")]
    files = {"MAILROOT.FLD": root}
    for name in ("QM_INBOX.FLD", "QMOUTBOX.FLD", "TRASHBKT.FLD", "SENTMAIL.FLD", "QMF00001.FLD"):
        files[name] = [entry(0, "", "MAILROOT.FLD")]
    files["QMF00001.FLD"].append(entry(1, "Old", "QMF00002.FLD"))
    files["QMF00002.FLD"] = [entry(0, "", "QMF00001.FLD")]
    for name, entries in files.items():
        with open(os.path.join(directory, name), "wb") as f:
            f.write(b"".join(entries))
    write_folder(directory, "QM_INBOX", inbox, "Inbox")
    write_folder(directory, "QMF00001", projects, "Project")
    write_folder(directory, "QMF00002", old, "Old")


# ---- The peer: the list's display strings and its comparison ----------------------

def cstr(raw):
    return raw.split(b"\0", 1)[0].decode("cp1252")


def display_string(status, sender, date, length, subject):
    limit = 145
    s = (status[:1] or "n") + "\t"

    def add(text):
        nonlocal s
        room = limit - len(s)
        if text and room > 0:
            s += text[:room]
    add(sender)
    if not date.startswith("\t"):
        s += "\t"
    add(date)
    if len(s) < 136:
        s += "\t"
        add(length)
    s += "\t"
    add(subject)
    return s


def number(text):
    text = text.lstrip(" ")
    digits = ""
    for c in text:
        if not c.isdigit():
            break
        digits += c
    return (int(digits[:6]) if digits else 0), len(digits), text[len(digits):]


def day_number(date):
    date = date[:19]
    month, _, rest = number(date)
    rest = rest[1:] if rest.startswith("/") else rest
    day, _, rest = number(rest)
    rest = rest[1:] if rest.startswith("/") else rest
    year, digits, _ = number(rest)
    if 0 < digits <= 2:
        year += 2000 if year < 70 else 1900
    return year * 400 + month * 31 + day


def seconds(date):
    date = date[:19]
    blank = date.find(" ")
    if blank < 0:
        return 0
    hours, _, rest = number(date[blank:])
    rest = rest[1:] if rest.startswith(":") else rest
    minutes, _, rest = number(rest)
    rest = rest[1:] if rest.startswith(":") else rest
    secs, _, _ = number(rest)
    return hours * 3600 + minutes * 60 + secs


def fields(text):
    parts = text.split("\t", 3)
    return parts + [""] * (4 - len(parts))


def compare(a, b, column):
    fa, fb = fields(a)[column - 1], fields(b)[column - 1]
    if column == 2:
        if not fa or not fb:
            return 0 if (not fa) == (not fb) else (-1 if not fa else 1)
        da, db = day_number(fa), day_number(fb)
        if da != db:
            return -1 if da < db else 1
        ta, tb = seconds(fa), seconds(fb)
        return (ta > tb) - (ta < tb)
    if column == 3:
        sa, sb = number(fa)[0], number(fb)[0]
        return (sa > sb) - (sa < sb)
    la, lb = fa.lower(), fb.lower()
    return (la > lb) - (la < lb)


def peer(directory, base, order):
    start = time.perf_counter()
    with open(os.path.join(directory, base + ".HDR"), "rb") as f:
        data = f.read()
    rows = []
    for at in range(RECORD.size, len(data) - RECORD.size + 1, RECORD.size):
        flags, num, offset, sender, date, status, subject, length = RECORD.unpack_from(data, at)
        if flags:
            continue
        text = display_string(cstr(status), cstr(sender), cstr(date), cstr(length), cstr(subject))
        rows.append((num, offset, int(cstr(length) or 0), text[2:]))
    column = abs(order)
    key = functools.cmp_to_key(lambda a, b: compare(a[3], b[3], column))
    rows.sort(key=key, reverse=order < 0)
    opened = time.perf_counter()
    rows.sort(key=functools.cmp_to_key(lambda a, b: compare(a[3], b[3], 4)))
    done = time.perf_counter()
    print("open_ms: %.1f" % ((opened - start) * 1000))
    print("sort_ms: %.1f" % ((done - opened) * 1000))
    print("rows: %d" % len(rows))


def main(argv):
    if len(argv) == 5 and argv[0] == "make":
        make(argv[1], int(argv[2]), int(argv[3]), int(argv[4]))
    elif len(argv) == 4 and argv[0] == "peer":
        peer(argv[1], argv[2], int(argv[3]))
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
