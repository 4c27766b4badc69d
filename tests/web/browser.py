"""Debian's headless Chromium driven over the DevTools protocol (its pipe transport), a page folder served on
127.0.0.1, and screenshots decoded into the end-to-end runs' Image."""

import base64
import functools
import http.server
import json
import os
import shutil
import struct
import subprocess
import tempfile
import threading
import time
import zlib

from sanitized import check_console
from support.harness import Image, end_process

CHROMIUM = os.environ.get("VIMBRA_CHROMIUM", "chromium")
# Set for a page built with the sanitizers: each tab follows its Workers' consoles too, and a browser that closes
# with a sanitizer's line on any of them fails its test (sanitized.py).
SANITIZED = os.environ.get("VIMBRA_WEB_SANITIZED") == "1"


class PageServer:
    """A folder served over HTTP on a free port of 127.0.0.1, in a thread of the test."""

    class Handler(http.server.SimpleHTTPRequestHandler):
        # Browsers compile WebAssembly as it streams in only when it comes with its own type.
        extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map, **{".wasm": "application/wasm"})

        def log_message(self, *args):
            pass

    def __init__(self, folder):
        if not os.path.isfile(os.path.join(folder, "index.html")):
            raise RuntimeError("no index.html in %r" % folder)
        handler = functools.partial(self.Handler, directory=folder)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.url = "http://127.0.0.1:%d/" % self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class ProtocolError(RuntimeError):
    pass


class Messages:
    """What a browser's reader thread hands over: replies to numbered commands, which a command waits for, and
    events, kept in order."""

    def __init__(self, name):
        self.name = name
        self._next_id = 0
        self._lock = threading.Lock()
        self._replies = {}
        self._reply_ready = threading.Condition(self._lock)
        self._events = []
        self._closed = False

    def number(self):
        with self._lock:
            self._next_id += 1
            return self._next_id

    def arrived(self, message):
        with self._lock:
            if "id" in message:
                self._replies[message["id"]] = message
                self._reply_ready.notify_all()
            else:
                self._events.append(message)

    def ended(self):
        with self._lock:
            self._closed = True
            self._reply_ready.notify_all()

    def reply(self, ident, method, timeout, stderr):
        """The reply to command ident; a browser gone or silent past the timeout raises, with its stderr."""
        deadline = time.monotonic() + timeout
        with self._lock:
            while ident not in self._replies:
                left = deadline - time.monotonic()
                if self._closed or left <= 0:
                    state = "gone" if self._closed else "silent"
                    raise ProtocolError("no reply to %s (%s %s); stderr: %s"
                                        % (method, self.name, state, stderr()[-2000:]))
                self._reply_ready.wait(left)
            return self._replies.pop(ident)

    def events(self, keep):
        with self._lock:
            return [e for e in self._events if keep(e)]


class Browser:
    """One headless Chromium with a private profile. Commands go over the DevTools pipe (fd 3 in, fd 4 out, one
    JSON message per NUL): no port to find and no WebSocket library to need."""

    def __init__(self, width=1280, height=720, extra_args=()):
        self.profile = tempfile.mkdtemp(prefix="vimbra-web-")
        to_browser, self._write_end = os.pipe()
        self._read_end, from_browser = os.pipe()

        def pipes():
            os.dup2(to_browser, 3)
            os.dup2(from_browser, 4)

        self.log_path = os.path.join(self.profile, "stderr.log")
        self.log = open(self.log_path, "w")
        # --no-sandbox: Chromium refuses to start as root with its sandbox, and tests run as root on CI.
        self.proc = subprocess.Popen(
            [CHROMIUM, "--headless", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--no-sandbox",
             "--user-data-dir=" + self.profile, "--remote-debugging-pipe", "--no-first-run",
             "--no-default-browser-check", "--window-size=%d,%d" % (width, height), *extra_args, "about:blank"],
            preexec_fn=pipes, pass_fds=(3, 4), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=self.log)
        os.close(to_browser)
        os.close(from_browser)
        self.size = (width, height)
        self.messages = Messages("browser")
        # Called with each event on the reader thread, which may send but never wait for a reply.
        self.listeners = []
        self.followed = {}  # session: what it is attached to
        self.reports_expected = False  # a test that plants faults reads the sanitizers' lines itself
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        pending = b""
        while True:
            try:
                data = os.read(self._read_end, 1 << 20)
            except OSError:
                data = b""
            if not data:
                break
            pending += data
            *messages, pending = pending.split(b"\0")
            for raw in messages:
                message = json.loads(raw)
                self.messages.arrived(message)
                if "id" not in message:
                    for listener in self.listeners:
                        listener(message)
        self.messages.ended()

    def post(self, method, params=None, session=None):
        """A command sent without waiting for its reply: its number."""
        ident = self.messages.number()
        message = {"id": ident, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self._write_end, json.dumps(message).encode() + b"\0")
        return ident

    def send(self, method, params=None, session=None, timeout=60.0):
        """A command's result; a protocol error raises."""
        ident = self.post(method, params, session)
        reply = self.messages.reply(ident, method, timeout, self.stderr)
        if "error" in reply:
            raise ProtocolError("%s: %s" % (method, reply["error"]))
        return reply["result"]

    def events(self, method, session=None):
        """The parameters of every event of that method so far (of one session, or of the browser's own)."""
        return [e.get("params", {}) for e in self.messages.events(
            lambda e: e["method"] == method and e.get("sessionId") == session)]

    def stderr(self):
        self.log.flush()
        with open(self.log_path, errors="replace") as f:
            return f.read()

    def open_tab(self):
        """A new tab of its own, attached."""
        target = self.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = self.send("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        return Tab(self, target, session)

    def console(self):
        """(where, level, text) of every console call so far, of the tabs ("page") and of the Workers they follow
        (their kind and script)."""
        return [(self.followed.get(e.get("sessionId"), "page"), e["params"]["type"],
                 " ".join(str(a.get("value", a.get("description", ""))) for a in e["params"].get("args", [])))
                for e in self.messages.events(lambda e: e["method"] == "Runtime.consoleAPICalled")]

    def follow_workers(self, session):
        """The Workers (and worklets) a tab starts, attached as they start, their consoles in console()."""
        def attached(message):
            if message["method"] == "Target.attachedToTarget" and message.get("sessionId") == session:
                params = message["params"]
                info = params["targetInfo"]
                self.followed[params["sessionId"]] = "%s %s" % (info["type"], info["url"].rsplit("/", 1)[-1])
                self.post("Runtime.enable", session=params["sessionId"])
        self.listeners.append(attached)
        self.send("Target.setAutoAttach", {"autoAttach": True, "waitForDebuggerOnStart": False, "flatten": True},
                  session)

    def close(self):
        self._close()
        if SANITIZED and not self.reports_expected:
            check_console(self.console())

    def _close(self):
        if self.proc.poll() is None:
            try:
                self.send("Browser.close", timeout=10)
            except ProtocolError:
                pass
            end_process(self.proc, terminate=False)
        os.close(self._write_end)
        self._reader.join(5)
        os.close(self._read_end)
        self.log.close()
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class Tab:
    """A page target and its session: scripts before the page loads, evaluation, real input, screenshots."""

    KEYS = {"Escape": ("Escape", "Escape", 27, None), "Enter": ("Enter", "Enter", 13, "\r"),
            "Tab": ("Tab", "Tab", 9, None), "f": ("f", "KeyF", 70, "f"), "F": ("F", "KeyF", 70, "F")}

    def __init__(self, browser, target, session):
        self.browser, self.target, self.session = browser, target, session
        self.send("Page.enable")
        self.send("Runtime.enable")
        if SANITIZED:
            browser.follow_workers(session)

    def send(self, method, params=None, timeout=60.0):
        return self.browser.send(method, params, self.session, timeout)

    def inject(self, source):
        """Runs source in every document of this tab before the page's own scripts."""
        self.send("Page.addScriptToEvaluateOnNewDocument", {"source": source})

    def screen_size(self, width, height):
        """The viewport, and the screen that fullscreen fills, at width x height CSS pixels, one device pixel each."""
        self.send("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False,
                   "screenWidth": width, "screenHeight": height})

    def navigate(self, url):
        self.send("Page.navigate", {"url": url})

    def evaluate(self, expression, timeout=60.0):
        """The value of a JavaScript expression (promises awaited); an exception in it raises."""
        reply = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                               "awaitPromise": True}, timeout)
        if "exceptionDetails" in reply:
            details = reply["exceptionDetails"]
            raise ProtocolError("%s: %s" % (expression[:80], details.get("exception", {}).get("description",
                                                                                          details.get("text"))))
        return reply["result"].get("value")

    def wait_for(self, expression, timeout, interval=0.05):
        """The expression's value once it is true; at the deadline, an AssertionError with its last value."""
        deadline = time.monotonic() + timeout
        while True:
            value = self.evaluate(expression)
            if value:
                return value
            if time.monotonic() >= deadline:
                raise AssertionError("timed out after %.0f s waiting for %s (last %r)" % (timeout, expression, value))
            time.sleep(interval)

    def state(self):
        return self.evaluate("document.body ? document.body.dataset.state : undefined")

    def box(self, selector):
        """(left, top, width, height) of an element in CSS pixels of the viewport."""
        return tuple(self.evaluate("(() => { const r = document.querySelector(%s).getBoundingClientRect(); "
                                   "return [r.left, r.top, r.width, r.height]; })()" % json.dumps(selector)))

    def click_at(self, x, y):
        """A real mouse click, as the browser gets one from a user: it lets the page start its sound."""
        for kind in ("mouseMoved", "mousePressed", "mouseReleased"):
            self.send("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, "button": "left",
                                                   "buttons": 1 if kind == "mousePressed" else 0,
                                                   "clickCount": 0 if kind == "mouseMoved" else 1})

    def click(self, selector):
        left, top, width, height = self.box(selector)
        self.click_at(left + width / 2, top + height / 2)

    # The protocol's modifier bits.
    MODIFIERS = {"Alt": 1, "Control": 2, "Meta": 4, "Shift": 8}

    def key(self, name, *modifiers):
        """A key pressed and released, with modifiers held ("Control", "Alt", "Meta", "Shift"): held, a key
        types no text."""
        key, code, keycode, text = self.KEYS[name]
        bits = sum(self.MODIFIERS[m] for m in modifiers)
        if bits & ~self.MODIFIERS["Shift"]:
            text = None
        down = {"type": "keyDown" if text else "rawKeyDown", "key": key, "code": code, "windowsVirtualKeyCode": keycode,
                "nativeVirtualKeyCode": keycode, "modifiers": bits}
        if text:
            down["text"] = down["unmodifiedText"] = text
        self.send("Input.dispatchKeyEvent", down)
        self.send("Input.dispatchKeyEvent", {"type": "keyUp", "key": key, "code": code, "modifiers": bits,
                                             "windowsVirtualKeyCode": keycode, "nativeVirtualKeyCode": keycode})

    def screenshot(self, box=None):
        """The picture on screen, of box (left, top, width, height) in CSS pixels or the whole viewport."""
        if box is None:
            metrics = self.send("Page.getLayoutMetrics")["cssVisualViewport"]
            box = (0, 0, metrics["clientWidth"], metrics["clientHeight"])
        left, top, width, height = box
        # optimizeForSpeed: zlib's fastest level and one filter, which decode here in a few milliseconds.
        data = self.send("Page.captureScreenshot", {"format": "png", "optimizeForSpeed": True,
                                                    "clip": {"x": left, "y": top, "width": width,
                                                             "height": height, "scale": 1}})["data"]
        return decode_png(base64.b64decode(data))


def _unfilter_up(row, prior):
    """PNG's Up filter undone for a whole row at once: bytewise addition modulo 256 on one big integer."""
    n = len(row)
    a, b = int.from_bytes(row, "little"), int.from_bytes(prior, "little")
    low, high = int.from_bytes(b"\x7f" * n, "little"), int.from_bytes(b"\x80" * n, "little")
    return (((a & low) + (b & low)) ^ ((a ^ b) & high)).to_bytes(n, "little")


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else (b if pb <= pc else c)


def decode_png(data):
    """An 8-bit RGB or RGBA PNG (no interlace) as an Image of RGB. The rows Chromium's fast encoder writes (None
    and Up) decode quickly; the other filters by a slow loop."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, chunks, header = 8, [], None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks.append(body)
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError("unsupported PNG: depth %d, colour type %d, interlace %d" % (depth, colour, interlace))
    channels = 3 if colour == 2 else 4
    stride = width * channels
    raw = zlib.decompress(b"".join(chunks))
    rows, prior = [], bytes(stride)
    for y in range(height):
        kind, row = raw[y * (stride + 1)], raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)]
        if kind == 2:
            row = _unfilter_up(row, prior)
        elif kind != 0:
            out = bytearray(row)
            for i in range(stride):
                a = out[i - channels] if i >= channels else 0
                b, c = prior[i], (prior[i - channels] if i >= channels else 0)
                out[i] = (out[i] + (a if kind == 1 else (a + b) // 2 if kind == 3 else _paeth(a, b, c))) & 0xFF
            row = bytes(out)
        rows.append(row)
        prior = row
    pixels = b"".join(rows)
    if channels == 4:
        rgb = bytearray(width * height * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = pixels[0::4], pixels[1::4], pixels[2::4]
        pixels = bytes(rgb)
    return Image(width, height, pixels)
