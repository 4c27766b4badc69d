"""The web release's server: it answers on 127.0.0.1 alone, at the address it prints, with the page's files
as they are, .wasm as application/wasm and nothing a browser would cache; it serves a zip or a folder, by
default the newest release zip, on a free port or the one asked for; Ctrl-C ends it and removes the unpacked
copy."""

import errno
import http.client
import os
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import unittest
import zipfile

SOURCE = os.environ.get("VIMBRA_SOURCE_DIR", "")
SERVE = os.path.join(SOURCE, "scripts", "serve-web.sh")

PAGE = {
    "index.html": b"<!doctype html>\n<title>VIMBRA 2021 INVITATION</title>\n",
    "vimbra-invitation.js": b"var Module = {};\n",
    "vimbra-invitation.wasm": b"\0asm\1\0\0\0" + bytes(range(256)),
    "page.css": b"body { background: #000; }\n",
}

TYPES = {
    "index.html": "text/html; charset=utf-8",
    "vimbra-invitation.js": "text/javascript; charset=utf-8",
    "vimbra-invitation.wasm": "application/wasm",
    "page.css": "text/css; charset=utf-8",
}


def write_page(folder, files):
    os.makedirs(folder, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def write_release(path, files, top="vimbra-invitation-1.0-web/"):
    """A zip shaped as the release: the page inside one top folder, beside a readme."""
    with zipfile.ZipFile(path, "w") as z:
        for name, data in dict(files, **{"readme.txt": b"read me\n"}).items():
            z.writestr(top + name, data)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Server:
    """serve-web.sh running with its own temporary folder; the address it printed."""

    def __init__(self, *args, script=SERVE):
        self.tmp = tempfile.mkdtemp(prefix="serve-web-test-")
        self.process = subprocess.Popen([script, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                        env=dict(os.environ, TMPDIR=self.tmp))
        self.line = self.process.stdout.readline().rstrip("\n")
        found = re.fullmatch(r"http://127\.0\.0\.1:(\d+)/", self.line)
        if not found:
            self.stop()
            raise AssertionError("no address printed: {!r}, stderr: {}".format(self.line, self.process.stderr.read()))
        self.port = int(found.group(1))

    def get(self, path, headers=None, host="127.0.0.1"):
        connection = http.client.HTTPConnection(host, self.port, timeout=10)
        try:
            connection.request("GET", path, headers=headers or {})
            response = connection.getresponse()
            return response.status, dict(response.getheaders()), response.read()
        finally:
            connection.close()

    def stop(self, sig=signal.SIGINT):
        if self.process.poll() is None:
            self.process.send_signal(sig)
        try:
            return self.process.wait(timeout=10)
        finally:
            self.process.stdout.close()
            self.process.stderr.close()
            shutil.rmtree(self.tmp, ignore_errors=True)


class Serving(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="serve-web-fixture-")
        self.addCleanup(shutil.rmtree, self.work, ignore_errors=True)
        self.zip = os.path.join(self.work, "vimbra-invitation-1.0-web.zip")
        write_release(self.zip, PAGE)
        self.folder = os.path.join(self.work, "web")
        write_page(self.folder, PAGE)

    def serve(self, *args):
        server = Server(*args)
        self.addCleanup(server.stop)
        return server

    def test_the_page_with_its_types_and_no_caching(self):
        port = free_port()
        for args, expected_port in (((self.zip,), None), ((self.folder, str(port)), port), ((self.zip, "0"), None)):
            with self.subTest(args=args):
                server = self.serve(*args)
                if expected_port:
                    self.assertEqual(server.port, expected_port)
                status, headers, body = server.get("/")
                self.assertEqual((status, body), (200, PAGE["index.html"]))
                for name, data in PAGE.items():
                    status, headers, body = server.get("/" + name)
                    self.assertEqual(status, 200, name)
                    self.assertTrue(body == data, name + " was altered")
                    self.assertEqual(headers["Content-type"], TYPES[name])
                    self.assertEqual(headers["Cache-Control"], "no-store")
                # A browser that kept a copy anyway gets the file again, never "not modified".
                status, _, body = server.get("/vimbra-invitation.wasm",
                                             {"If-Modified-Since": "Fri, 01 Jan 2100 00:00:00 GMT"})
                self.assertEqual((status, body), (200, PAGE["vimbra-invitation.wasm"]))
                server.stop()

    def test_only_127_0_0_1_listens(self):
        server = self.serve(self.zip)
        # Another loopback address reaches a server bound to all interfaces, and never one bound to 127.0.0.1.
        for family, host in ((socket.AF_INET, "127.0.0.2"), (socket.AF_INET6, "::1")):
            with self.subTest(host=host), socket.socket(family) as s:
                s.settimeout(5)
                try:
                    code = s.connect_ex((host, server.port))
                except OSError as error:  # no IPv6 here at all
                    code = error.errno
                self.assertIn(code, (errno.ECONNREFUSED, errno.EADDRNOTAVAIL, errno.ENETUNREACH, errno.EAFNOSUPPORT))
        listening = []
        for table in ("/proc/net/tcp", "/proc/net/tcp6"):
            with open(table) as f:
                for line in f.readlines()[1:]:
                    local, state = line.split()[1], line.split()[3]
                    if state == "0A" and int(local.split(":")[1], 16) == server.port:
                        listening.append(local.split(":")[0])
        self.assertEqual(listening, ["0100007F"], "listening on other than 127.0.0.1")

    def test_ctrl_c_ends_it_and_removes_the_unpacked_copy(self):
        server = Server(self.zip)
        self.assertEqual(server.get("/")[0], 200)
        self.assertNotEqual(os.listdir(server.tmp), [], "the zip was not unpacked under TMPDIR")
        tmp = server.tmp
        server.tmp = tempfile.mkdtemp()  # stop() removes its folder: keep the one to check
        try:
            self.assertEqual(server.stop(signal.SIGINT), 0)
            self.assertEqual(os.listdir(tmp), [])
        finally:
            shutil.rmtree(tmp, ignore_errors=True)

    def test_the_newest_release_zip_by_default(self):
        # The script finds dist/ beside its own folder: a copy of it in a tree of the clone's shape.
        scripts = os.path.join(self.work, "clone", "scripts")
        os.makedirs(os.path.join(self.work, "clone", "dist"))
        shutil.copytree(os.path.join(SOURCE, "scripts"), scripts,
                        ignore=lambda _, names: [n for n in names if not n.startswith("serve-web")])
        dist = os.path.join(self.work, "clone", "dist")
        now = time.time()
        for name, age in (("vimbra-invitation-1.0-web.zip", 0), ("vimbra-invitation-0.9-web.zip", 3600),
                          ("vimbra-invitation-1.1-web.zip", 7200)):
            write_release(os.path.join(dist, name), dict(PAGE, **{"index.html": name.encode()}))
            os.utime(os.path.join(dist, name), (now - age, now - age))
        write_release(os.path.join(dist, "vimbra-invitation-1.0-win64.zip"), {"index.html": b"not the web's"})
        # Also as `make serve-web PORT=...` calls it: an empty first argument.
        port = free_port()
        for args in ((), ("", str(port))):
            with self.subTest(args=args):
                server = Server(*args, script=os.path.join(scripts, "serve-web.sh"))
                self.addCleanup(server.stop)
                self.assertEqual(server.get("/")[2], b"vimbra-invitation-1.0-web.zip")
                if args:
                    self.assertEqual(server.port, port)
                server.stop()


class Refusals(unittest.TestCase):
    def test_what_cannot_be_served(self):
        with tempfile.TemporaryDirectory() as work:
            not_a_zip = os.path.join(work, "page.zip")
            with open(not_a_zip, "w") as f:
                f.write("not a zip\n")
            empty = os.path.join(work, "empty")
            os.mkdir(empty)
            busy = socket.socket()
            busy.bind(("127.0.0.1", 0))
            busy.listen()
            page = os.path.join(work, "web")
            write_page(page, PAGE)
            with busy:
                for args, message in (((not_a_zip,), "neither a folder nor a zip"), ((empty,), "no index.html"),
                                      ((page, str(busy.getsockname()[1])), "cannot listen on 127.0.0.1:")):
                    with self.subTest(args=args):
                        made = subprocess.run([SERVE, *args], capture_output=True, text=True, timeout=30)
                        self.assertEqual(made.returncode, 1)
                        self.assertEqual(made.stdout, "")
                        self.assertIn(message, made.stderr)


if __name__ == "__main__":
    unittest.main()
