"""What the loopback test servers share: a threading TCP server that ends
its connection threads with it, and the --host/--port arguments the harness
passes."""
import argparse
import socketserver


class Server(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True


def arguments():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, required=True)
    return parser


def serve_logging(handler, argv):
    """Serves `handler` on --host/--port with the --log file it writes (or
    None) as the server's `log`."""
    parser = arguments()
    parser.add_argument("--log")
    args = parser.parse_args(argv)
    with Server((args.host, args.port), handler) as server:
        server.log = args.log
        server.serve_forever()
