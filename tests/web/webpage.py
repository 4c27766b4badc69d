"""One visit to a page in headless Chromium: served from its folder, the recorder and a state log injected before it
loads, answered with real clicks and keys; and the canvas as a screen for the end-to-end runs' show module."""

import base64
import json
import subprocess
import sys
import time

from browser import Browser, PageServer, ProtocolError
from recording import RECORDER, Recording
from support.harness import Image
from support.numbers import CANVAS
from support.show import Screen
from support.sound import BLOCK, RATE

# The tap's delay line in recorder.js: the recording runs this far behind the context's clock.
TAP_DELAY = 1.0

# Every data-state the page passes through: whether the progress bar was on screen in it, and the audio clock then.
STATE_LOG = """
window.__vimbraStates = [];
document.addEventListener('DOMContentLoaded', () => {
    const note = () => {
        const progress = document.getElementById('progress');
        const audio = window.__vimbraAudio;
        window.__vimbraStates.push([document.body.dataset.state,
                                    !!progress && progress.getClientRects().length > 0,
                                    audio && audio.contexts.length ? audio.contexts[0].currentTime : null]);
    };
    note();
    new MutationObserver(note).observe(document.body, {attributes: true, attributeFilter: ['data-state']});
});
"""
NO_WEB_AUDIO = "delete window.AudioContext; delete window.webkitAudioContext;"
NO_WEBGL = """
(() => {
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
        return /webgl/.test(kind) ? null : getContext.call(this, kind, ...rest);
    };
})();
"""


# A slower device's Worker, as the DevTools protocol cannot make one: each of its turns stretched, the time it
# worked since its last turn waited again (factor - 1) times before the next. The factor can change later.
SLOW_TURNS = """
(() => {
    self.__vimbraSlow = %f;
    const real = self.setTimeout.bind(self);
    let began = null;
    self.setTimeout = (callback, delay, ...args) => {
        const worked = began === null ? 0 : performance.now() - began;
        return real(() => {
            began = performance.now();
            callback(...args);
        }, (delay || 0) + (self.__vimbraSlow - 1) * worked);
    };
})();
"""


def attach_to_workers(tab):
    """A device setting for Visit: the page's Workers wait at their start for Visit.slow_worker."""
    tab.send("Target.setAutoAttach", {"autoAttach": True, "waitForDebuggerOnStart": True, "flatten": True})


def fake_clock(seconds):
    """A script that moves the page's wall clock by whole seconds, as faketime does for the desktop runs."""
    return """
(() => {
    const shift = %d;
    const now = Date.now;
    const Real = Date;
    Date.now = () => now() + shift;
    window.Date = class extends Real {
        constructor(...args) {
            if (args.length)
                super(...args);
            else
                super(now() + shift);
        }
        static now() { return now() + shift; }
    };
})();
""" % (seconds * 1000)


class Visit:
    """The page folder served and loaded in a fresh browser, with the recorder in every document."""

    def __init__(self, folder, scripts=(), size=(1280, 720), browser_args=(), device=None, address=None):
        """device(tab), when given, sets up the emulated device or link before the page loads; address, when
        given, is loaded instead of the served folder's."""
        self.server = PageServer(folder)
        self.browser = Browser(*size, extra_args=browser_args)
        try:
            self.tab = self.browser.open_tab()
            self.tab.screen_size(*size)
            if device:
                device(self.tab)
            self.browser.send("Target.setDiscoverTargets", {"discover": True})
            # Tabs the page opens are the page targets not here now: one opened with noopener names no opener.
            self.known = {t["targetId"] for t in self.browser.send("Target.getTargets")["targetInfos"]}
            for script in (RECORDER, STATE_LOG, *scripts):
                self.tab.inject(script)
            self.tab.navigate(address or self.server.url)
        except Exception:
            self.close()
            raise
        self.recording = Recording(self.tab)
        self.busy = []
        self.closed = False

    def close(self):
        if self.closed:
            return
        self.closed = True
        for proc in self.busy:
            proc.kill()
            proc.wait()
        self.browser.close()
        self.server.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def slow_worker(self, factor, timeout=30.0):
        """Finds the page's Worker waiting at its start (the visit made with attach_to_workers), stretches its turns
        factor times and lets it run. Whatever else waits at its start (the audio worklets) runs as it is."""
        deadline = time.monotonic() + timeout
        resumed = set()
        self.worker = None
        while self.worker is None:
            for event in self.browser.events("Target.attachedToTarget", self.tab.session):
                session = event["sessionId"]
                if session in resumed:
                    continue
                resumed.add(session)
                if event["targetInfo"]["type"] == "worker" and self.worker is None:
                    self.worker = session
                    # From now on nothing waits at its start.
                    self.tab.send("Target.setAutoAttach", {"autoAttach": True, "waitForDebuggerOnStart": False,
                                                           "flatten": True})
                    self._slow_from_first_statement(session, factor, deadline)
                    continue
                try:
                    self.browser.send("Runtime.runIfWaitingForDebugger", session=session)
                except ProtocolError:
                    pass  # gone already, or never waiting
            if self.worker is None and time.monotonic() > deadline:
                raise AssertionError("the page started no Worker: state %r" % self.tab.state())
            time.sleep(0.02)

    def _slow_from_first_statement(self, session, factor, deadline):
        # A module Worker gets its global scope when its script runs: the slowing goes in at the script's first
        # statement, before anything of it has run.
        self.browser.send("Debugger.enable", session=session)
        point = self.browser.send("Debugger.setBreakpointByUrl", {"urlRegex": r"synth-worker\.js$", "lineNumber": 0},
                                  session)["breakpointId"]
        self.browser.send("Runtime.runIfWaitingForDebugger", session=session)
        while not self.browser.events("Debugger.paused", session):
            if time.monotonic() > deadline:
                raise AssertionError("the page's Worker never ran its script")
            time.sleep(0.005)
        frame = self.browser.events("Debugger.paused", session)[0]["callFrames"][0]["callFrameId"]
        self.browser.send("Debugger.evaluateOnCallFrame", {"callFrameId": frame, "expression": SLOW_TURNS % factor},
                          session)
        self.browser.send("Debugger.removeBreakpoint", {"breakpointId": point}, session)
        self.browser.send("Debugger.resume", session=session)
        self.browser.send("Debugger.disable", session=session)

    def set_worker_slowdown(self, factor):
        self.browser.send("Runtime.evaluate", {"expression": "self.__vimbraSlow = %f" % factor}, self.worker)

    def load_machine(self, processes):
        """Busy processes that compete with the browser for the CPU until the visit ends."""
        self.busy += [subprocess.Popen([sys.executable, "-c", "while True: pass"]) for _ in range(processes)]

    def wait_state(self, *states, timeout=60.0):
        expression = "%s.includes(document.body && document.body.dataset.state)" % json.dumps(list(states))
        try:
            self.tab.wait_for(expression, timeout)
        except AssertionError:
            raise AssertionError("the page did not reach %s: state %r, message %r, exceptions %r" % (
                "/".join(states), self.tab.state(), self.message(), self.exceptions()))
        return self.tab.state()

    def message(self):
        return self.tab.evaluate("(() => { const m = document.getElementById('message');"
                                 " return m && m.getClientRects().length ? m.innerText : null; })()")

    def visible(self, selector):
        return self.tab.evaluate("(() => { const e = document.querySelector(%s);"
                                 " return !!e && e.getClientRects().length > 0 &&"
                                 " getComputedStyle(e).visibility !== 'hidden'; })()" % json.dumps(selector))

    def exceptions(self):
        """What the page threw and did not catch, as text."""
        return [e["exceptionDetails"].get("exception", {}).get("description", e["exceptionDetails"].get("text"))
                for e in self.browser.events("Runtime.exceptionThrown", self.tab.session)]

    def audio(self):
        """The page's AudioContexts' states and rates, the tracks started, whether the recorder is listening."""
        return self.tab.evaluate("(() => { const a = window.__vimbraAudio; if (!a) return null;"
                                 " return {contexts: a.contexts.map(c => [c.state, c.sampleRate]),"
                                 " starts: a.starts, stops: a.stops, ready: !!a.ready, readyAt: a.readyAt, errors: a.errors}; })()")

    def state_frame(self, state):
        """The audio context's frame when the page last entered state."""
        entered = [t for s, _, t in self.tab.evaluate("window.__vimbraStates") if s == state]
        return None if not entered or entered[-1] is None else round(entered[-1] * RATE)

    def show_time(self):
        """The show's time by its sound: seconds of the first track played so far."""
        return self.tab.evaluate("window.__vimbraAudio.showTime()")

    def opened_tabs(self):
        """The address of every tab the page opened, as last known."""
        addresses = {}
        for event in ("Target.targetCreated", "Target.targetInfoChanged"):
            for params in self.browser.events(event):
                info = params["targetInfo"]
                if info["type"] == "page" and info["targetId"] not in self.known:
                    addresses[info["targetId"]] = info["url"]
        return addresses

    def wait_for_tabs(self, count, settle=1.5, timeout=20.0):
        """The opened tabs' addresses once count of them have an address and no more came for settle seconds."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            tabs = self.opened_tabs()
            if len(tabs) >= count and all(url not in ("", "about:blank") for url in tabs.values()):
                break
            time.sleep(0.1)
        time.sleep(settle)
        # A tab opened in front would hide the page, which then gets no animation frames.
        self.front()
        return sorted(self.opened_tabs().values())

    def front(self):
        """The page's tab in front again."""
        self.browser.send("Target.activateTarget", {"targetId": self.tab.target})

    def silent_after(self, frame, seconds=0.5):
        """Whether the page's sound is silent from context frame on for at least seconds, or the context stopped
        rendering: (verdict, what was found)."""
        wanted = frame + int((TAP_DELAY + seconds) * RATE)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            self.recording.fetch()
            if self.recording.next_frame is not None and self.recording.next_frame >= wanted + 64 * BLOCK:
                break
            time.sleep(0.1)
        states = [c[0] for c in self.audio()["contexts"]]
        data, end = self.recording.data(), self.recording.next_frame
        if end is None or end < wanted:
            stopped = all(state != "running" for state in states)
            return stopped, "the recorder stopped at frame %r, contexts %s" % (end, states)
        since = frame + int(TAP_DELAY * RATE)
        begin = self.recording.first_frame()
        tail = data[(since - begin) * 4:]
        loud = len(tail) - len(tail.lstrip(b"\0"))
        if tail.strip(b"\0"):
            return False, "sound %.3f s after frame %d" % (loud / 4 / RATE, frame)
        return True, "silent for %.2f s" % (len(tail) / 4 / RATE)


class CanvasScreen(Screen):
    """The show's canvas in the show module's terms, its clock the show's own time read off its sound (the start
    is 0). Each picture is read back from the canvas in the animation frame that drew it, dated by the show's
    time of that frame: a screenshot lands somewhere in the quarter second and more it takes on a busy machine,
    and the question's first cue holds its picture a third of a second."""

    def __init__(self, visit, selector=CANVAS):
        self.visit, self.tab, self.selector = visit, visit.tab, selector
        self.clock = visit.show_time
        self.start = (0.0, 0.0)
        self.kept = []

    def picture(self):
        # A page that left the show draws no frame to read: it answers null at once instead of never.
        got = self.tab.evaluate(
            "new Promise((resolve) => { const left = setInterval(() => { if (document.body.dataset.state !== 'playing')"
            " { clearInterval(left); resolve(null); } }, 100); window.__vimbraAudio.grab(%s).then((picture) =>"
            " { clearInterval(left); resolve(picture); }); })" % json.dumps(self.selector))
        if got is None:
            raise AssertionError("the page left the show: state %r, message %r"
                                 % (self.tab.state(), self.visit.message()))
        if (got["width"], got["height"]) != (800, 600) or got["before"] is None:
            raise AssertionError("the canvas read back: %dx%d at show time %r"
                                 % (got["width"], got["height"], got["before"]))
        rgba = base64.b64decode(got["data"])
        rgb = bytearray(len(rgba) // 4 * 3)
        for channel in range(3):
            rgb[channel::3] = rgba[channel::4]
        return got["before"], got["after"], Image(800, 600, bytes(rgb))


class CanvasDesktop:
    """The canvas in the show module's terms: a desktop of one window whose screenshots are the canvas's picture."""

    def __init__(self, tab, box):
        self.tab, self.box = tab, box

    def geometry(self, window):
        return (0, 0) + tuple(self.box[2:])

    def screenshot(self):
        return self.tab.screenshot(self.box)
