"""An aiosmtpd handler that records every message it takes.

  python3 -m aiosmtpd -n -l HOST:25 -c smtprecorder.Recorder FOLDER

Each message is written to FOLDER/mail/<first recipient>, replacing an
earlier one: "MAIL FROM:<sender>", one "RCPT TO:<address>" line per
recipient, an empty line, then the data exactly as received (dot-stuffing
removed, line ends kept); and its first recipient is added as a line to
FOLDER/deliveries, so that messages can be counted. A recipient whose local part is "refused" gets
"550 5.1.1 <address>: Recipient address rejected".
"""
import os
import re


class Recorder:
    def __init__(self, folder):
        self.folder = os.path.join(folder, "mail")
        self.deliveries = os.path.join(folder, "deliveries")
        os.makedirs(self.folder, exist_ok=True)

    @classmethod
    def from_cli(cls, parser, *args):
        return cls(args[0] if args else os.getcwd())

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower().startswith("refused@"):
            return "550 5.1.1 <%s>: Recipient address rejected" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        name = re.sub(r"[^A-Za-z0-9@._-]", "_", envelope.rcpt_tos[0])
        head = "MAIL FROM:<%s>\r\n" % envelope.mail_from
        head += "".join("RCPT TO:<%s>\r\n" % r for r in envelope.rcpt_tos)
        path = os.path.join(self.folder, name)
        with open(path + ".part", "wb") as f:
            f.write(head.encode("latin-1") + b"\r\n" + envelope.original_content)
        os.replace(path + ".part", path)
        with open(self.deliveries, "a") as f:
            f.write(envelope.rcpt_tos[0] + "\n")
        return "250 Message accepted for delivery"
