#!/usr/bin/python3
"""A mail store for the viewer's screen test: the default folders of the
mailbox tests' store, and an inbox of three messages.

  make DIR   a long message with a five-line header, a message with two
             attached files (as the store keeps them), and a short one
"""
import binascii
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mailboxstore  # noqa: E402


def uu(name, data):
    lines = ["begin 644 %s" % name]
    for at in range(0, len(data), 45):
        lines.append(binascii.b2a_uu(data[at:at + 45]).decode("ascii").rstrip("\n"))
    lines += ["`", "end", ""]
    return "\r\n".join(lines)


def attached(name, data):
    return ("\r\n<---- Begin Attached File ---->\r\n" + uu(name, data)
            + "\r\n<---- End Attached File ---->\r\n")


def make(directory):
    mailboxstore.make(directory, 0, 0, 0)
    body = "".join("Line %d of the long message, with some words to fill it.\r\n" % i for i in range(1, 301))
    messages = [
        ("Ann <ann@example.org>", "01/02/24 10:00:00", "Long",
         "From: Ann <ann@example.org>\r\nTo: erin@example.org\r\nSubject: Long\r\n"
         "Date: Tue, 2 Jan 2024 10:00:00 +0000\r\nX-Note: five lines\r\n\r\n" + body),
        ("bob@example.net", "01/03/24 10:00:00", "Files",
         "From: bob@example.net\r\nSubject: Files\r\nX-Varo-Attachment: one.bin\r\n"
         "X-Varo-Attachment: two.txt\r\n\r\nTwo files.\r\n"
         + attached("one.bin", bytes(range(256)) * 8) + attached("two.txt", b"plain text\r\n")),
        ("carla@example.com", "01/04/24 10:00:00", "Short",
         "From: carla@example.com\r\nSubject: Short\r\n\r\nShort.\r\n"),
    ]
    records = [bytes(mailboxstore.RECORD.size)]
    data = []
    offset = 0
    for i, (sender, date, subject, text) in enumerate(messages):
        raw = text.encode("cp1252")
        status = b"N " if subject == "Files" else b"n "
        records.append(mailboxstore.RECORD.pack(0, i + 1, offset, sender.encode(), date.encode(), status,
                                                subject.encode(), str(len(raw)).encode()))
        data.append(raw)
        offset += len(raw)
    with open(os.path.join(directory, "QM_INBOX.HDR"), "wb") as f:
        f.write(b"".join(records))
    with open(os.path.join(directory, "QM_INBOX.MSG"), "wb") as f:
        f.write(b"".join(data))


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] != "make":
        sys.exit(__doc__)
    make(sys.argv[2])
