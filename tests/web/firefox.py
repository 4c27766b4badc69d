"""Firefox ESR driven over WebDriver BiDi, which it has built in (no geckodriver): headed on a private X server,
where it has WebGL (headless it has none here), its sound through a private PulseAudio that plays into a null sink
(without a sound server its AudioContext never runs)."""

import base64
import json
import os
import shutil
import socket
import struct
import subprocess
import tempfile
import threading
import time

from browser import Messages, ProtocolError, decode_png
from support.harness import end_process
from support.numbers import SAMPLE_RATE
from engine import EngineTab, EngineVisit, js

FIREFOX = os.environ.get("VIMBRA_FIREFOX", "firefox-esr")

# The shipped popup blocker and autoplay rules, not automation's (remote.prefs.recommended would relax them); no
# first-run pages; everything it would fetch from elsewhere sent to a closed port (localhost is never proxied).
PREFS = {
    "remote.prefs.recommended": False,
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.page": 0,
    "browser.startup.homepage_override.mstone": "ignore",
    "startup.homepage_welcome_url": "",
    "browser.aboutwelcome.enabled": False,
    "datareporting.policy.dataSubmissionPolicyBypassNotification": True,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "app.update.disabledForTesting": True,
    "network.proxy.type": 1,
    "network.proxy.share_proxy_settings": True,
}


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class WebSocket:
    """A WebSocket client of text messages, enough for BiDi: the machine's Python may have no library for one."""

    def __init__(self, port, path, timeout=10.0):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall(("GET %s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                           "Sec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\n\r\n" % (path, port, key)).encode())
        self.pending = b""
        while b"\r\n\r\n" not in self.pending:
            self.pending += self._recv()
        head, self.pending = self.pending.split(b"\r\n\r\n", 1)
        if b" 101 " not in head.split(b"\r\n")[0]:
            raise ConnectionError("no WebSocket: %r" % head[:200])
        self.sock.settimeout(None)
        self.lock = threading.Lock()

    def _recv(self):
        chunk = self.sock.recv(1 << 20)
        if not chunk:
            raise ConnectionError("the WebSocket closed")
        return chunk

    def _take(self, n):
        while len(self.pending) < n:
            self.pending += self._recv()
        data, self.pending = self.pending[:n], self.pending[n:]
        return data

    def send(self, data, opcode=1):
        data = data.encode() if isinstance(data, str) else data
        n = len(data)
        head = bytes([0x80 | opcode]) + (bytes([0x80 | n]) if n < 126 else
                                         bytes([0x80 | 126]) + struct.pack(">H", n) if n < 65536 else
                                         bytes([0x80 | 127]) + struct.pack(">Q", n))
        mask = os.urandom(4)
        masked = (int.from_bytes(data, "little") ^ int.from_bytes(mask * (n // 4 + 1), "little")
                  & ((1 << (8 * n)) - 1)).to_bytes(n, "little")
        with self.lock:
            self.sock.sendall(head + mask + masked)

    def receive(self):
        """The next whole text message; pings answered on the way."""
        message = b""
        while True:
            first, second = self._take(2)
            n = second & 0x7F
            if n == 126:
                n = struct.unpack(">H", self._take(2))[0]
            elif n == 127:
                n = struct.unpack(">Q", self._take(8))[0]
            data = self._take(n)
            opcode = first & 0x0F
            if opcode == 8:
                raise ConnectionError("the WebSocket closed")
            if opcode == 9:
                self.send(data, 10)
            elif opcode != 10:
                message += data
                if first & 0x80:
                    return message.decode()

    def close(self):
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.sock.close()


class SoundServer:
    """A private PulseAudio with one null sink, on a socket of its own."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="vimbra-pulse-")
        self.pacer = None
        self.socket = os.path.join(self.folder, "native")
        env = dict(os.environ, HOME=self.folder, XDG_RUNTIME_DIR=self.folder, PULSE_RUNTIME_PATH=self.folder,
                   PULSE_STATE_PATH=self.folder)
        self.log = open(os.path.join(self.folder, "pulseaudio.log"), "w")
        # -n: none of the machine's configuration, so no real device and no other client's socket.
        self.proc = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--log-target=stderr",
             "-L", "module-null-sink sink_name=vimbra rate=%d" % SAMPLE_RATE,
             "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + self.socket],
            env=env, stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 20
        while not os.path.exists(self.socket):
            if self.proc.poll() is not None or time.monotonic() > deadline:
                self.close()
                raise RuntimeError("pulseaudio did not start: %s" % self.said())
            time.sleep(0.05)
        self.address = "unix:" + self.socket
        # An idle null sink renders up to 2 s of silence ahead, and a new stream waits for that to pass before its
        # first read: a context made in a click ran 0.8 to 2 s later. A client asking for 20 ms keeps the sink
        # stepping as a sound device does, and a new stream starts within tens of milliseconds.
        try:
            self.pacer = subprocess.Popen(
                ["pacat", "--playback", "--raw", "--format=s16le", "--rate=%d" % SAMPLE_RATE, "--channels=2",
                 "--latency-msec=20", "--client-name=vimbra-pacer", "/dev/zero"],
                env=dict(env, PULSE_SERVER=self.address), stdin=subprocess.DEVNULL, stdout=self.log,
                stderr=subprocess.STDOUT)
        except OSError:
            self.close()
            raise

    def said(self):
        self.log.flush()
        with open(self.log.name, errors="replace") as f:
            return f.read()[-2000:]

    def close(self):
        if self.pacer:
            end_process(self.pacer)
        end_process(self.proc)
        self.log.close()
        shutil.rmtree(self.folder, ignore_errors=True)


def value_of(remote):
    """A BiDi remote value as plain Python."""
    kind = remote["type"]
    if kind in ("undefined", "null"):
        return None
    if kind in ("string", "boolean"):
        return remote["value"]
    if kind == "number":
        value = remote["value"]
        return {"NaN": float("nan"), "Infinity": float("inf"), "-Infinity": float("-inf"), "-0": -0.0}.get(value, value)
    if kind in ("array", "set"):
        return [value_of(v) for v in remote.get("value", [])]
    if kind in ("object", "map"):
        return {k if isinstance(k, str) else value_of(k): value_of(v) for k, v in remote.get("value", [])}
    if kind == "bigint":
        return int(remote["value"])
    return remote.get("value")


class Firefox:
    """One Firefox with a fresh profile on a display, a BiDi session, and the events it sends kept."""

    def __init__(self, display_env):
        self.profile = tempfile.mkdtemp(prefix="vimbra-firefox-")
        prefs = dict(PREFS, **{"network.proxy.http": "127.0.0.1", "network.proxy.http_port": free_port(),
                               "network.proxy.ssl": "127.0.0.1", "network.proxy.ssl_port": free_port()})
        with open(os.path.join(self.profile, "user.js"), "w") as f:
            f.writelines("user_pref(%s, %s);\n" % (json.dumps(k), json.dumps(v)) for k, v in prefs.items())
        self.sound = SoundServer()
        port = free_port()
        self.log_path = os.path.join(self.profile, "stderr.log")
        self.log = open(self.log_path, "w")
        env = dict(display_env, PULSE_SERVER=self.sound.address, MOZ_CRASHREPORTER_DISABLE="1")
        self.proc = subprocess.Popen(
            [FIREFOX, "--remote-debugging-port=%d" % port, "--profile", self.profile, "--no-remote", "--new-instance",
             "about:blank"], env=env, stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT)
        self.pid = self.proc.pid
        deadline = time.monotonic() + 60
        while True:
            try:
                self.socket = WebSocket(port, "/session")
                break
            except OSError:
                if self.proc.poll() is not None or time.monotonic() > deadline:
                    self.close()
                    raise RuntimeError("Firefox did not start its remote agent: %s" % self.stderr())
                time.sleep(0.2)
        self.messages = Messages("Firefox")
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        self.send("session.new", {"capabilities": {}})
        self.send("session.subscribe", {"events": ["browsingContext.contextCreated",
                                                   "browsingContext.navigationStarted"]})
        self.context = self.send("browsingContext.getTree", {"maxDepth": 0})["contexts"][0]["context"]
        self.known = {c["context"] for c in self.send("browsingContext.getTree", {"maxDepth": 0})["contexts"]}

    def _read(self):
        try:
            while True:
                self.messages.arrived(json.loads(self.socket.receive()))
        except (OSError, ConnectionError, ValueError):
            pass
        self.messages.ended()

    def send(self, method, params=None, timeout=60.0):
        ident = self.messages.number()
        self.socket.send(json.dumps({"id": ident, "method": method, "params": params or {}}))
        reply = self.messages.reply(ident, method, timeout, self.stderr)
        if reply.get("type") == "error":
            raise ProtocolError("%s: %s: %s" % (method, reply.get("error"), reply.get("message")))
        return reply["result"]

    def events(self, method):
        return [e["params"] for e in self.messages.events(lambda e: e.get("method") == method)]

    def opened_tabs(self):
        """The address each tab the page opened went to, by its id."""
        addresses = {}
        for params in self.events("browsingContext.contextCreated"):
            if params.get("parent") is None and params["context"] not in self.known:
                addresses.setdefault(params["context"], params.get("url", ""))
        for params in self.events("browsingContext.navigationStarted"):
            if params["context"] in addresses and params.get("url") not in (None, "", "about:blank"):
                addresses[params["context"]] = params["url"]
        return addresses

    def front(self):
        self.send("browsingContext.activate", {"context": self.context})

    def stderr(self):
        self.log.flush()
        with open(self.log_path, errors="replace") as f:
            return f.read()

    def close(self):
        if getattr(self, "socket", None):
            try:
                self.send("browser.close", timeout=10)
            except ProtocolError:
                pass
            self.socket.close()
        end_process(self.proc, terminate=False)
        self.log.close()
        self.sound.close()
        shutil.rmtree(self.profile, ignore_errors=True)


class FirefoxTab(EngineTab):
    def __init__(self, firefox):
        self.firefox, self.context = firefox, firefox.context

    def send(self, method, params=None, timeout=60.0):
        return self.firefox.send(method, params, timeout)

    def inject(self, source):
        self.send("script.addPreloadScript", {"functionDeclaration": "() => {\n%s\n}" % source})

    def screen_size(self, width, height):
        self.send("browsingContext.setViewport", {"context": self.context,
                                                  "viewport": {"width": width, "height": height}})

    def navigate(self, url):
        self.send("browsingContext.navigate", {"context": self.context, "url": url, "wait": "none"})

    def evaluate(self, expression, timeout=60.0):
        reply = self.send("script.evaluate", {"expression": expression, "target": {"context": self.context},
                                              "awaitPromise": True, "resultOwnership": "none"}, timeout)
        if reply["type"] == "exception":
            details = reply["exceptionDetails"]
            raise ProtocolError("%s: %s" % (expression[:80], details.get("text")))
        return value_of(reply["result"])

    def perform(self, source):
        self.send("input.performActions", {"context": self.context, "actions": [source]})
        self.send("input.releaseActions", {"context": self.context})

    def screenshot(self, box=None):
        params = {"context": self.context}
        if box is not None:
            params["clip"] = {"type": "box", "x": box[0], "y": box[1], "width": box[2], "height": box[3]}
        return decode_png(base64.b64decode(self.send("browsingContext.captureScreenshot", params)["data"]))


class FirefoxVisit(EngineVisit):
    engine = "Firefox"

    def start(self, size):
        self.browser = Firefox(self.desktop.env)
        self.tab = FirefoxTab(self.browser)
        self.tab.screen_size(*size)
        self.focus()
        for script in self.scripts:
            self.tab.inject(script)
        self.tab.navigate(self.server.url)

    def focus(self):
        """Makes Firefox the focused window with a real click into its blank page: it does not count itself focused
        when only the window manager focused it, and a document without focus takes no Enter on a button."""
        window = self.desktop.xdotool("search", "--sync", "--onlyvisible", "--class", "firefox").split()[0]
        self.desktop.xdotool("mousemove", "--window", window, "200", "300", "click", "1")
        self.tab.wait_for("document.hasFocus()", 10)
