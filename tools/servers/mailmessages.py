"""Messages the POP3 tests and the mail benchmark seed into a Maildir.

Each message is text with LF line ends, as a mail server stores it; the
fixture's twenty cover the cases the POP3 library's listing must get right
(no From, a tab in a Subject, encoded words, a folded Subject, a broken
Date, lines beginning with dots, attached files between the mail store's
marker lines).
"""
import os

BEGIN = "<---- Begin Attached File ---->"
END = "<---- End Attached File ---->"


def uu_lines(data, name):
    """The UU text of `data` as sharutils writes it."""
    def enc(v):
        v &= 63
        return chr(v + 32) if v else "`"
    out = ["begin 644 " + name]
    for at in range(0, len(data), 45):
        chunk = data[at:at + 45]
        line = enc(len(chunk))
        for i in range(0, len(chunk), 3):
            group = chunk[i:i + 3] + b"\0\0"
            a, b, c = group[0], group[1], group[2]
            line += enc(a >> 2) + enc((a << 4) | (b >> 4)) + enc((b << 2) | (c >> 6)) + enc(c)
        out.append(line)
    out += ["`", "end"]
    return out


def message(headers, body):
    return "\n".join(headers) + "\n\n" + "\n".join(body) + "\n"


def fixture_messages():
    """The twenty messages of the listing tests, in delivery order."""
    m = []
    m.append(message(["From: Alice Example <alice@example.com>", "To: qor20@example.com", "Subject: Lunch",
                      "Date: Mon, 01 Jan 1996 10:00:00 GMT", "Message-ID: <1@example.com>"],
                     ["Shall we meet at noon?", "", "Alice"]))
    m.append(message(["To: qor20@example.com", "Subject: Nobody sent this", "Date: Tue, 02 Jan 1996 11:30:15 +0100"],
                     ["A message without a From line."]))
    m.append(message(["From: bob@example.com", "To: qor20@example.com", "Subject: Tab\there",
                      "Date: Wed, 03 Jan 1996 12:00:00 -0500"], ["The subject holds a tab."]))
    m.append(message(["From: =?iso-8859-1?q?J=F6rg_M=FCller?= <joerg@example.com>", "To: qor20@example.com",
                      "Subject: =?utf-8?B?R3LDvMOfZQ==?= =?iso-8859-1?q?_aus_K=F6ln?=",
                      "Date: Thu, 04 Jan 96 08:05 PST"], ["Encoded words in From and Subject."]))
    m.append(message(["From: carol@example.com", "To: qor20@example.com", "Subject: A subject folded",
                      "\tover two lines", "Date: Fri, 05 Jan 1996 23:59:59 +0000"], ["Folded."]))
    m.append(message(["From: dave@example.com", "To: qor20@example.com", "Subject: Dots",
                      "Date: Sat, 06 Jan 1996 00:00:01 +0000"], [".", ".. two dots", ".leading dot", "end."]))
    m.append(message(["Received: from relay.example.com by mx.example.com; Sun, 07 Jan 1996 09:09:09 +0000",
                      "From: erin@example.com", "To: qor20@example.com", "Subject: Broken date",
                      "Date: yesterday afternoon"], ["The Date is broken; the relay's stamp is not."]))
    m.append(message(["From: frank@example.com", "To: qor20@example.com", "Subject: Read before",
                      "Date: Mon, 08 Jan 1996 10:00:00 +0000", "Status: RO"], ["Marked read by another reader."]))
    data = bytes(range(256)) * 3
    m.append(message(["From: grace@example.com", "To: qor20@example.com", "Subject: With a file",
                      "Date: Tue, 09 Jan 1996 10:00:00 +0000", "X-Varo-Attachment: bytes.bin",
                      "X-Mailer: QOR Mail 3.X (VARO, Inc.)"],
                     ["See the file.", "", BEGIN] + uu_lines(data, "bytes.bin") + ["", END]))
    m.append(message(["From: heidi@example.com", "To: qor20@example.com", "Subject: ",
                      "Date: Wed, 10 Jan 1996 10:00:00 +0000"], ["An empty subject."]))
    for i in range(11, 21):
        m.append(message([f"From: sender{i} <sender{i}@example.com>", "To: qor20@example.com",
                          f"Subject: Message {i}", f"Date: Thu, {i:02d} Jan 1996 {i:02d}:{i:02d}:{i:02d} +0000"],
                         [f"Body of message {i}.", "Second line."]))
    return m


def sized_message(i, size):
    """A plain message of about `size` bytes for the benchmark."""
    head = [f"From: bench{i} <bench{i}@example.com>", "To: bench@example.com", f"Subject: Bench message {i}",
            f"Date: Mon, 01 Jan 1996 10:{i // 60 % 60:02d}:{i % 60:02d} +0000", f"Message-ID: <bench{i}@example.com>"]
    line = "The quick brown fox jumps over the lazy dog " * 2
    body = []
    total = sum(len(h) + 1 for h in head) + 1
    while total < size:
        body.append(line[: min(len(line), size - total)].rstrip() or "x")
        total += len(body[-1]) + 1
    return message(head, body)


def seed(maildir, messages, owner=None, start=1000000000):
    """Writes the messages into maildir/new in order (their names sort as they were given)."""
    for sub in ("cur", "new", "tmp"):
        os.makedirs(os.path.join(maildir, sub), exist_ok=True)
    for i, text in enumerate(messages):
        name = f"{start + i}.M{i:06d}P1.qor"
        path = os.path.join(maildir, "new", name)
        with open(path, "w", encoding="latin-1", newline="\n") as f:
            f.write(text)
        os.utime(path, (start + i, start + i))


def main(argv):
    """mailmessages.py seed-bench MAILDIR N: N messages of 20 KB, owned by dovecot.
    mailmessages.py seed-fixture MAILDIR: the twenty fixture messages, owned by dovecot."""
    import pwd
    if not ((len(argv) == 3 and argv[0] == "seed-bench") or (len(argv) == 2 and argv[0] == "seed-fixture")):
        print(main.__doc__)
        return 2
    maildir = argv[1]
    start = 1100000000 + int(os.times().elapsed * 1000) % 100000000
    if argv[0] == "seed-fixture":
        for sub in ("new", "cur"):
            for name in os.listdir(os.path.join(maildir, sub)) if os.path.isdir(os.path.join(maildir, sub)) else []:
                os.unlink(os.path.join(maildir, sub, name))
        seed(maildir, fixture_messages(), start=start)
    else:
        seed(maildir, [sized_message(i, 20 * 1024) for i in range(1, int(argv[2]) + 1)], start=start)
    entry = pwd.getpwnam("dovecot")
    for root, dirs, files in os.walk(maildir):
        for n in dirs + files + ["."]:
            os.chown(os.path.join(root, n), entry.pw_uid, entry.pw_gid)
    return 0


if __name__ == "__main__":
    import sys
    sys.exit(main(sys.argv[1:]))
