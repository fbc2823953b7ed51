#!/usr/bin/env python3
"""A loopback TCP server for bulk transfers and abrupt ends. The client's
first line chooses what happens on its connection:

  BURST N            send N pattern bytes in one write, then close
  STREAM N           send N pattern bytes in 1 MB writes, then close
  SINK N DELAY CHUNK read N bytes, CHUNK bytes a read with DELAY ms between
                     reads, answer "GOT <count> <bad>" (bad: bytes off the
                     pattern) and close
  RESET              close with a reset (linger 0)
  GET /N HTTP/1.x    an HTTP/1.0 reply of N pattern bytes, sent as STREAM
                     sends them (for curl)

Pattern byte i is i % 251.

  bulk.py --host H --port P
"""
import socket
import socketserver
import struct
import sys
import time

from loopback import Server, arguments

BLOCK = bytes(i % 251 for i in range(251 * 4096))  # a whole number of periods


def pattern(n):
    return (BLOCK * (n // len(BLOCK) + 1))[:n]


def send_pattern(sock, n):
    while n > 0:
        part = BLOCK if n >= len(BLOCK) else BLOCK[:n]
        sock.sendall(part)
        n -= len(part)


def deepen(sock):
    # A deep send buffer keeps the stream from running dry between writes;
    # STREAM and GET send alike, so that their readers are compared fairly.
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 4 * 1024 * 1024)


class Handler(socketserver.StreamRequestHandler):
    rbufsize = 0

    def handle(self):
        sock = self.request
        words = self.rfile.readline(1024).decode("latin-1").split()
        if not words:
            return
        cmd = words[0].upper()
        if cmd == "BURST":
            sock.sendall(pattern(int(words[1])))
        elif cmd == "STREAM":
            deepen(sock)
            send_pattern(sock, int(words[1]))
        elif cmd == "SINK":
            total, delay = int(words[1]), int(words[2])
            chunk = min(int(words[3]), len(BLOCK))
            got = bad = 0
            while got < total:
                data = sock.recv(min(chunk, total - got))
                if not data:
                    break
                start = got % 251
                expected = (BLOCK * 2)[start:start + len(data)]
                if data != expected:
                    bad += sum(1 for a, b in zip(data, expected) if a != b)
                got += len(data)
                if delay:
                    time.sleep(delay / 1000.0)
            sock.sendall(f"GOT {got} {bad}\r\n".encode())
        elif cmd == "RESET":
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            sock.close()  # here, before socketserver's own shutdown sends a FIN
        elif cmd == "GET" and len(words) > 1:
            while self.rfile.readline(4096).strip():
                pass
            n = int(words[1].lstrip("/") or "0")
            deepen(sock)
            sock.sendall(f"HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n"
                         f"Content-Length: {n}\r\n\r\n".encode())
            send_pattern(sock, n)


def main(argv):
    parser = arguments()
    args = parser.parse_args(argv)
    with Server((args.host, args.port), Handler) as server:
        server.serve_forever()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
