#!/usr/bin/env python3
"""A loopback charging server: 402 replies and checks of the paid retry.

  paycases.py --host H --port P [--email KEY] [--address KEY]

  /pay1/...   asks for "x-varo-charge" (the answer comes as -1, keyed by the
              client's address, --address)
  /pay2/...   asks for "X-Varo-Charge-2" (keyed by the e-mail, --email)
  /other/...  asks for "x-bank-transfer", a method the client does not know

A request without Payment-Method gets "402 Payment Required" with the
method and "Payment-Cost: $0.25". A retry is unscrambled here, on its own,
and must carry the method answered for that path, a ChargeTo with a good
CRC, check byte and padding, and a ChargeToDigest that is the MD5 of the
charge: then the reply is 200 "paid <charge>", otherwise 400 with the
reason. The scrambling constants are the client's defaults.
"""
import hashlib
import socketserver
import sys

from loopback import Server, arguments

ALPHABET = "Vq3Xb9LkTz0RmF7hWc2NpJ5sYg8DxK1vHt4QnB6wZr-GjM_yCfPdSlA.eEuIaOoU"
OFFSET, PAD_MIN, PAD_MAX, CHECK_SEED = 0x5A, 4, 11, 0xA5
COST = "$0.25"


def crc16(data):
    crc = 0
    for byte in data:
        crc ^= byte << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x8005) if crc & 0x8000 else (crc << 1)
            crc &= 0xFFFF
    return bytes((crc >> 8, crc & 0xFF))


def unscramble(text, key):
    """The charge, or raises ValueError with what is wrong."""
    bits = held = 0
    data = bytearray()
    for ch in text:
        at = ALPHABET.find(ch)
        if at < 0:
            raise ValueError("character %r outside the alphabet" % ch)
        bits = ((bits << 6) | at) & 0xFFFFFF
        held += 6
        if held >= 8:
            held -= 8
            data.append((bits >> held) & 0xFF)
    if len(data) < 3:
        raise ValueError("too short")
    body = len(data) - 3
    if crc16(data[:body + 1]) != bytes(data[body + 1:]):
        raise ValueError("bad CRC")
    total = 0
    for byte in data[:body]:
        total ^= byte
    pad = data[body] ^ CHECK_SEED ^ total
    if not PAD_MIN <= pad <= PAD_MAX or pad > body:
        raise ValueError("bad padding %d" % pad)
    key = key.encode("latin-1")
    return bytes((((data[i] - OFFSET) & 0xFF) ^ key[i % len(key)]) for i in range(body - pad)).decode("latin-1")


class Handler(socketserver.StreamRequestHandler):
    def reply(self, status, reason, body, headers=()):
        head = ["HTTP/1.0 %d %s" % (status, reason), "Content-Type: text/plain",
                "Content-Length: %d" % len(body.encode("latin-1"))] + list(headers)
        self.wfile.write(("\r\n".join(head) + "\r\n\r\n" + body).encode("latin-1"))

    def handle(self):
        words = self.rfile.readline(65536).decode("latin-1").split()
        headers = {}
        while True:
            field = self.rfile.readline(65536).decode("latin-1")
            if field in ("", "\r\n", "\n"):
                break
            name, _, value = field.partition(":")
            name = name.strip().lower()
            if name in headers:
                headers[name] = None  # a repeated payment header is refused below
            else:
                headers[name] = value.strip()
        path = words[1] if len(words) > 1 else "/"
        if path.startswith("/pay1/"):
            asked, answered, key = "x-varo-charge", "x-varo-charge-1", self.server.address
        elif path.startswith("/pay2/"):
            asked, answered, key = "X-Varo-Charge-2", "x-varo-charge-2", self.server.email
        else:
            asked, answered, key = "x-bank-transfer", None, None
        method = headers.get("payment-method", "")
        if method == "":
            self.reply(402, "Payment Required", "pay for " + path,
                       ["Payment-Method: " + asked, "Payment-Cost: " + COST])
            return
        if method != answered:
            self.reply(400, "Bad Payment", "method %r, wanted %r" % (method, answered))
            return
        charge_to, digest = headers.get("chargeto"), headers.get("chargetodigest")
        if not charge_to or not digest:
            self.reply(400, "Bad Payment", "ChargeTo and ChargeToDigest once each")
            return
        try:
            charge = unscramble(charge_to, key)
        except ValueError as e:
            self.reply(400, "Bad Payment", "ChargeTo: " + str(e))
            return
        if hashlib.md5(charge.encode("latin-1")).hexdigest() != digest:
            self.reply(400, "Bad Payment", "ChargeToDigest is not the MD5 of " + charge)
            return
        self.reply(200, "OK", "paid " + charge)


def main(argv):
    parser = arguments()
    parser.add_argument("--email", default="buyer@example.org")
    parser.add_argument("--address", default="127.0.0.1")
    args = parser.parse_args(argv)
    with Server((args.host, args.port), Handler) as server:
        server.email, server.address = args.email, args.address
        server.serve_forever()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
