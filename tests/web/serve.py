# A static server of the working folder for the browser tests, on a free local port. With
# --isolated every answer carries the two headers that make a page cross-origin isolated, as
# the playground's debugger needs (its worker reads a SharedArrayBuffer); the first line it
# prints says the port, as python3 -m http.server's does.
import functools
import http.server
import sys


class IsolatedHandler(http.server.SimpleHTTPRequestHandler):
    def end_headers(self):
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        super().end_headers()


def main():
    handler = IsolatedHandler if "--isolated" in sys.argv[1:] else http.server.SimpleHTTPRequestHandler
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(handler, directory="."))
    print(f"Serving HTTP on 127.0.0.1 port {server.server_address[1]}", flush=True)
    server.serve_forever()


main()
