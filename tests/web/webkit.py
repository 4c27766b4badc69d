"""WebKitGTK (the engine of Safari) driven by WebKitWebDriver, classic WebDriver over HTTP, in its MiniBrowser on a
private X server. Classic WebDriver runs nothing before a page's scripts, so the served index.html carries the
tests' scripts first: the page makes its AudioContext on the click, long after they ran."""

import base64
import functools
import json
import os
import re
import shutil
import subprocess
import tempfile
import time
import urllib.error
import urllib.request

from browser import PageServer, ProtocolError, decode_png
from engine import EngineTab, EngineVisit, script_tag
from firefox import free_port
from support.harness import Image, end_process

DRIVER = os.environ.get("VIMBRA_WEBKIT_DRIVER", "WebKitWebDriver")
MINIBROWSER = os.environ.get("VIMBRA_MINIBROWSER", "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser")


class PreloadServer(PageServer):
    """The page folder served with the scripts at the top of index.html's head."""

    class Handler(PageServer.Handler):
        def __init__(self, *args, scripts, **kwargs):
            self.scripts = scripts
            super().__init__(*args, **kwargs)

        def do_GET(self):
            if self.path.split("?")[0] not in ("/", "/index.html"):
                return super().do_GET()
            with open(os.path.join(self.directory, "index.html"), encoding="utf-8") as f:
                page = f.read()
            tags = "".join(script_tag(source) for source in self.scripts)
            # After the charset, which must come in the first kilobyte.
            anchor = re.search(r"<meta charset=[^>]*>|<head>", page, re.IGNORECASE)
            at = anchor.end() if anchor else 0
            body = (page[:at] + tags + page[at:]).encode()
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

    def __init__(self, folder, scripts):
        self.Handler = functools.partial(PreloadServer.Handler, scripts=scripts)
        super().__init__(folder)


class WebKit:
    """WebKitWebDriver on a free port and one session of MiniBrowser on a display."""

    def __init__(self, display_env):
        self.folder = tempfile.mkdtemp(prefix="vimbra-webkit-")
        self.log_path = os.path.join(self.folder, "driver.log")
        self.log = open(self.log_path, "w")
        self.port = free_port()
        self.proc = subprocess.Popen([DRIVER, "--port=%d" % self.port], env=dict(display_env, HOME=self.folder),
                                     stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT)
        self.pid = self.proc.pid
        self.session = None
        deadline = time.monotonic() + 30
        while True:
            try:
                self.request("GET", "/status")
                break
            except OSError:
                if self.proc.poll() is not None or time.monotonic() > deadline:
                    said = self.stderr()
                    self.close()
                    raise RuntimeError("WebKitWebDriver did not start: %s" % said)
                time.sleep(0.1)
        capabilities = {"browserName": "MiniBrowser",
                        "webkitgtk:browserOptions": {"binary": MINIBROWSER, "args": ["--automation"]}}
        reply = self.request("POST", "/session", {"capabilities": {"alwaysMatch": capabilities}}, timeout=60)
        self.session = reply["sessionId"]
        self.command("POST", "/timeouts", {"script": 300000})
        self.window = self.command("GET", "/window")
        self.known = set(self.command("GET", "/window/handles"))
        self.addresses = {}

    def request(self, method, path, body=None, timeout=60.0):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request("http://127.0.0.1:%d%s" % (self.port, path), data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as reply:
                return json.load(reply)["value"]
        except urllib.error.HTTPError as error:
            raise ProtocolError("%s %s: %s" % (method, path, error.read()[:2000].decode(errors="replace")))

    def command(self, method, path, body=None, timeout=60.0):
        return self.request(method, "/session/%s%s" % (self.session, path), body, timeout)

    def opened_tabs(self):
        """The address of every window the page opened, by its handle: each is visited to read it."""
        for handle in self.command("GET", "/window/handles"):
            if handle not in self.known and self.addresses.get(handle) in (None, "", "about:blank"):
                self.command("POST", "/window", {"handle": handle})
                self.addresses[handle] = self.command("GET", "/url")
                self.command("POST", "/window", {"handle": self.window})
        return dict(self.addresses)

    def front(self):
        self.command("POST", "/window", {"handle": self.window})

    def stderr(self):
        self.log.flush()
        with open(self.log_path, errors="replace") as f:
            return f.read()

    def close(self):
        if self.session:
            try:
                self.command("DELETE", "", timeout=20)
            except (OSError, ProtocolError):
                pass
        end_process(self.proc)
        self.log.close()
        shutil.rmtree(self.folder, ignore_errors=True)


class WebKitTab(EngineTab):
    def __init__(self, webkit):
        self.webkit = webkit

    def screen_size(self, width, height):
        """The page's viewport at width x height: the window's outer size set, then corrected by its frame."""
        self.webkit.command("POST", "/window/rect", {"width": width, "height": height})
        for _ in range(3):
            inner = self.evaluate("[window.innerWidth, window.innerHeight]")
            if tuple(inner) == (width, height):
                return
            rect = self.webkit.command("GET", "/window/rect")
            self.webkit.command("POST", "/window/rect", {"width": rect["width"] + width - inner[0],
                                                         "height": rect["height"] + height - inner[1]})
            time.sleep(0.2)

    def navigate(self, url):
        self.webkit.command("POST", "/url", {"url": url})

    def evaluate(self, expression, timeout=60.0):
        script = ("const done = arguments[arguments.length - 1];"
                  "Promise.resolve().then(() => (%s)).then((v) => done({value: v === undefined ? null : v}),"
                  " (e) => done({error: String(e && e.stack || e)}));" % expression)
        reply = self.webkit.command("POST", "/execute/async", {"script": script, "args": []}, timeout)
        if "error" in reply:
            raise ProtocolError("%s: %s" % (expression[:80], reply["error"]))
        return reply["value"]

    def perform(self, source):
        self.webkit.command("POST", "/actions", {"actions": [source]})
        self.webkit.command("DELETE", "/actions")

    def screenshot(self, box=None):
        picture = decode_png(base64.b64decode(self.webkit.command("GET", "/screenshot")))
        if box is None:
            return picture
        return Image(box[2], box[3], picture.region(tuple(int(v) for v in box)))


class WebKitVisit(EngineVisit):
    engine = "WebKit"

    def serve(self, folder, scripts):
        return PreloadServer(folder, scripts)

    def start(self, size):
        self.browser = WebKit(self.desktop.env)
        self.tab = WebKitTab(self.browser)
        self.tab.screen_size(*size)
        self.tab.navigate(self.server.url)
