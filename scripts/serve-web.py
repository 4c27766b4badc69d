#!/usr/bin/env python3
"""Serves the web release on 127.0.0.1 only, until Ctrl-C: a release zip unpacked into a temporary folder,
or a page folder as it is. Prints the address (http://127.0.0.1:PORT/) on a line of its own."""

import argparse
import http.server
import os
import shutil
import signal
import sys
import tempfile
import zipfile

# Fixed here rather than read from the machine's mime.types, so every machine serves the page alike.
TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".wasm": "application/wasm",
    ".png": "image/png",
    ".ico": "image/x-icon",
    ".svg": "image/svg+xml",
    ".json": "application/json",
    ".txt": "text/plain; charset=utf-8",
}


class Handler(http.server.SimpleHTTPRequestHandler):
    def guess_type(self, path):
        return TYPES.get(os.path.splitext(path)[1].lower(), "application/octet-stream")

    def end_headers(self):
        # Each load reads the files afresh: a rebuilt page must never meet an old .wasm from the cache.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def send_head(self):
        # No conditional answers (304) either: no-store already asks browsers not to keep anything.
        if "If-Modified-Since" in self.headers:
            del self.headers["If-Modified-Since"]
        return super().send_head()


def unpack(archive, into):
    """The folder of the page inside an unpacked release zip: its one top folder."""
    with zipfile.ZipFile(archive) as z:
        z.extractall(into)
    tops = os.listdir(into)
    if len(tops) == 1 and os.path.isdir(os.path.join(into, tops[0])):
        return os.path.join(into, tops[0])
    return into


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("release", help="a web release zip or a page folder")
    parser.add_argument("port", nargs="?", type=int, default=0, help="0 or none: a free one")
    args = parser.parse_args()

    temporary = None
    try:
        if os.path.isdir(args.release):
            root = args.release
        elif zipfile.is_zipfile(args.release):
            temporary = tempfile.mkdtemp(prefix="vimbra-serve-web-")
            root = unpack(args.release, temporary)
        else:
            sys.exit("serve-web: {} is neither a folder nor a zip".format(args.release))
        if not os.path.isfile(os.path.join(root, "index.html")):
            sys.exit("serve-web: no index.html in {}".format(args.release))

        # SIGTERM ends it as Ctrl-C does, so the unpacked copy goes either way.
        signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
        handler = lambda *a, **k: Handler(*a, directory=root, **k)  # noqa: E731
        try:
            server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), handler)
        except OSError as error:
            sys.exit("serve-web: cannot listen on 127.0.0.1:{}: {}".format(args.port, error.strerror))
        with server:
            print("serve-web: serving {}; Ctrl-C stops".format(args.release), file=sys.stderr)
            print("http://127.0.0.1:{}/".format(server.server_address[1]), flush=True)
            try:
                server.serve_forever()
            except KeyboardInterrupt:
                pass
    finally:
        if temporary:
            shutil.rmtree(temporary, ignore_errors=True)


if __name__ == "__main__":
    main()
