"""What the Firefox and WebKit drivers share: a visit in the terms of Chromium's (webpage.Visit), so the same cases
run in every engine; a private X desktop to draw on; errors the page did not catch, collected by the page itself."""

import json
import os

from browser import PageServer, ProtocolError, Tab
from recording import RECORDER, Recording
from support.harness import Desktop
from webpage import STATE_LOG, Visit

# Neither WebDriver reports a page's uncaught errors the way DevTools does; the page keeps them.
ERROR_LOG = """
window.__vimbraErrors = [];
window.addEventListener('error', (e) => window.__vimbraErrors.push(String(e.error || e.message)));
window.addEventListener('unhandledrejection', (e) => window.__vimbraErrors.push(String(e.reason)));
"""


class EngineTab(Tab):
    """A page in another engine with Chromium's Tab's interface: evaluate, real clicks and keys as WebDriver input
    sources, and what Tab builds on them (wait_for, state, box, click). Subclasses evaluate and perform."""

    # WebDriver's codes for the keys the tests press, and for the modifiers held.
    KEYS = {"Escape": "\ue00c", "Enter": "\ue006", "Tab": "\ue004", "f": "f", "F": "F"}
    MODIFIERS = {"Shift": "\ue008", "Control": "\ue009", "Alt": "\ue00a", "Meta": "\ue03d"}

    def __init__(self):
        pass

    def screen_size(self, width, height):
        raise NotImplementedError

    def evaluate(self, expression, timeout=60.0):
        raise NotImplementedError

    def perform(self, source):
        """Runs one WebDriver input source's actions, and releases what it held."""
        raise NotImplementedError

    def click_at(self, x, y):
        self.perform({"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
                      "actions": [{"type": "pointerMove", "x": int(round(x)), "y": int(round(y)), "origin": "viewport"},
                                  {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]})

    def key(self, name, *modifiers):
        """A key pressed and released, with modifiers ("Control", "Alt", "Meta", "Shift") held around it."""
        held = [self.MODIFIERS[m] for m in modifiers]
        value = self.KEYS[name]
        self.perform({"type": "key", "id": "keyboard", "actions":
                      [{"type": "keyDown", "value": m} for m in held] + [{"type": "keyDown", "value": value},
                                                                          {"type": "keyUp", "value": value}]
                      + [{"type": "keyUp", "value": m} for m in reversed(held)]})


class EngineVisit(Visit):
    """The page folder served and loaded in a fresh browser of one engine, the recorder, the state log and the error
    log in every document before the page's own scripts. Subclasses start the browser (self.browser, with close()
    and pid) and its tab."""

    def __init__(self, folder, scripts=(), size=(1280, 720)):
        self.busy, self.closed = [], False
        self.server = self.desktop = self.browser = None
        self.scripts = (RECORDER, STATE_LOG, ERROR_LOG, *scripts)
        try:
            self.server = self.serve(folder, self.scripts)
            self.desktop = Desktop(size[0] + 320, size[1] + 280).__enter__()
            self.start(size)
        except Exception:
            self.close()
            raise
        self.recording = Recording(self.tab)

    def serve(self, folder, scripts):
        return PageServer(folder)

    def start(self, size):
        raise NotImplementedError

    def close(self):
        if self.closed:
            return
        self.closed = True
        for proc in self.busy:
            proc.kill()
            proc.wait()
        for part in (self.browser, self.server):
            if part:
                part.close()
        if self.desktop:
            self.desktop.__exit__(None, None, None)

    def exceptions(self):
        try:
            return self.tab.evaluate("window.__vimbraErrors || []")
        except ProtocolError as error:
            return [str(error)]

    def opened_tabs(self):
        """The address of every tab the page opened, as last known, by the tab's id."""
        return self.browser.opened_tabs()

    def front(self):
        self.browser.front()


def script_tag(source):
    """source as an inline script, safe inside HTML."""
    return "<script>%s</script>" % source.replace("</", "<\\/")


def js(value):
    return json.dumps(value)
