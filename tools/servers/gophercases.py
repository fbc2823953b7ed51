#!/usr/bin/env python3
"""A loopback Gopher server for the replies gophernicus does not give.

  gophercases.py --host H --port P

The command is one line; by what it holds:
  ""               a menu of one item of each kind
  "/odd"           a menu of malformed and unusual lines
  "/many"          a menu of 25 items
  "/cut"           two items, then the connection ends in the middle of a line
  "/long"          an item line of 3000 characters, then one ordinary item
  "/cso WORDS"     a CSO (ph) reply: two records, "nobody" in WORDS: no match
  a tab in it      a menu whose one item names the command received
  "/echo..."       the command received, byte for byte, as the document
  anything else    "item <command>" as the document
In item names the command's tab, CR and LF are shown as <TAB>, <CR>, <LF>.
"""
import socketserver
import sys

from loopback import Server, arguments


def menu(lines):
    return "".join(line + "\r\n" for line in lines) + ".\r\n"


def shown(command):
    return command.replace("\t", "<TAB>").replace("\r", "<CR>").replace("\n", "<LF>")


class Handler(socketserver.StreamRequestHandler):
    timeout = 10

    def handle(self):
        raw = self.rfile.readline(65536)
        command = raw.decode("latin-1")
        selector = command.rstrip("\r\n")
        host, port = self.server.server_address[0], self.server.server_address[1]
        here = "\t%s\t%d" % (host, port)
        if selector == "":
            reply = menu([
                "0About the cases\t/about" + here,
                "1Sub menu\t/pub/x y\tother.example\t70",
                "7Find things\t/find" + here,
                "2Phone book\t/cso" + here,
                "8Terminal\t\tterm.example\t23",
                "IA picture\t/pic.gif" + here,
            ])
        elif selector == "/odd":
            reply = menu([
                "0No port field\t/sel\thost.example",
                "0Port zero\t/sel\thost.example\t0",
                "1Gopher plus\t/plus\thost.example\t70\t+",
                "3Nothing here\terror\terror.host\t1",
                "0Error item\t\terror.host\t1",
                "i",
                "",
                "wWeb page\thttp://www.example/page.html",
                "8Telnet with user\tguest\tterm.example\t2323",
                "XUnknown type\t/x\thost.example\t70",
                "0Caf\xe9\t/caf\xe9 menu#1\thost.example\t70",
            ])
        elif selector == "/many":
            reply = menu(["0Item %d\t/item/%d%s" % (n, n, here) for n in range(25)])
        elif selector == "/cut":
            reply = "0First\t/first" + here + "\r\n0Second\t/second" + here + "\r\n0Thi"
        elif selector == "/long":
            reply = menu(["0" + "A" * 3000 + "\t/long" + here, "0After\t/after" + here])
        elif selector.startswith("/cso "):
            if "nobody" in selector:
                reply = "501:No matches to your query.\r\n"
            else:
                reply = ("102:There were 2 matches to your request.\r\n"
                         "-200:1:     name: Ann Smith\r\n"
                         "-200:1:    email: ann@example.org\r\n"
                         "-200:1:    phone: 555 0100\r\n"
                         "-200:2:     name: Bob Jones\r\n"
                         "-200:2:    phone: 555 0101\r\n"
                         "-200 a line without its fields\r\n"
                         "200:Ok.\r\n"
                         "-200:3:     name: After the end\r\n")
        elif "\t" in selector:
            reply = menu(["0" + shown(command) + "\t/sent" + here])
        elif selector.startswith("/echo"):
            reply = command
        else:
            reply = "item " + selector
        self.wfile.write(reply.encode("latin-1"))


def main(argv):
    parser = arguments()
    args = parser.parse_args(argv)
    with Server((args.host, args.port), Handler) as server:
        server.serve_forever()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
