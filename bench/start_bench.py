"""The web show's start on slower devices and at the click, in Debian's headless Chromium: the Worker's speed and
the longest wait before the show with its turns stretched 1, 2, 4 and 10 times (tests/web/webpage.py's
SLOW_TURNS, as the browser tests slow it); the visitor's click to the show's first frame and to the question's
first letter, clicked the moment the prompt is ready and 2 s later, with the page's CPU at full speed and slowed
4x; and over slow 4G the first letter from the navigation, Window clicked the moment the prompt shows. The
engines' figures (Firefox, WebKit) are web_bench.py's.

    VIMBRA_WEB_PAGE=build-web/web python3 bench/start_bench.py     # VIMBRA_ROUNDS=n for other than three runs
"""

import os
import statistics
import sys
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "web"))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))
sys.path.insert(0, HERE)
from webpage import Visit, attach_to_workers  # noqa: E402
from web_bench import CLICK_TIME, FIRST_LETTER, SLOW_4G, ThrottledLink  # noqa: E402
from lighthouse_bench import static_host  # noqa: E402

FOLDER = os.environ.get("VIMBRA_WEB_PAGE", "")
ROUNDS = int(os.environ.get("VIMBRA_ROUNDS", "3"))
RATE = 44100
# Both tracks' frames: the jingle's and the soundtrack's.
BOTH_TRACKS = 877669 + 1452976
# The Worker's reports to the page, as they arrive: when, and the frames made of both tracks.
WORKER_REPORTS = """
(() => {
    window.__vimbraMade = [];
    const handler = Object.getOwnPropertyDescriptor(Worker.prototype, 'onmessage');
    Object.defineProperty(Worker.prototype, 'onmessage', {
        set(f) {
            handler.set.call(this, (event) => {
                if (event.data && event.data.kind === 'made')
                    window.__vimbraMade.push([performance.now(), event.data.made[0] + event.data.made[1],
                                              event.data.speed]);
                f(event);
            });
        },
        configurable: true,
    });
})();
"""
# When the page's state changed, on the clock that starts with the navigation.
STATES = """
window.__vimbraStateAt = {};
document.addEventListener('DOMContentLoaded', () => {
    const note = () => { window.__vimbraStateAt[document.body.dataset.state] ??= performance.now(); };
    note();
    new MutationObserver(note).observe(document.body, {attributes: true, attributeFilter: ['data-state']});
});
"""
# The prompt on screen: painted (before its first paint the browser keeps the page it had, and its clicks).
PROMPT_SHOWN = ("performance.getEntriesByName('first-contentful-paint').length > 0 &&"
                " !!document.getElementById('window') && document.getElementById('window').getClientRects().length > 0")


def slowed_start(factor):
    """With the Worker's turns stretched factor times: the median of the speeds it reports, in multiples of real
    time, and the seconds from a click as the prompt shows to the show's start."""
    visit = Visit(FOLDER, [WORKER_REPORTS, STATES, CLICK_TIME], device=attach_to_workers)
    try:
        visit.slow_worker(factor)
        visit.tab.wait_for(PROMPT_SHOWN, 60, interval=0.01)
        visit.tab.click("#window")
        visit.tab.wait_for("document.body.dataset.state === 'playing' || document.body.dataset.state === 'failed'",
                           300, interval=0.1)
        if visit.tab.state() == "failed":
            return None, None, visit.message()
        started = visit.tab.evaluate("window.__vimbraStateAt.playing - window.__vimbraClick") / 1000
        visit.tab.wait_for("window.__vimbraMade.length && window.__vimbraMade[window.__vimbraMade.length - 1][1]"
                           " >= %d" % BOTH_TRACKS, 600, interval=0.5)
        made = visit.tab.evaluate("window.__vimbraMade")
        speed = statistics.median(m[2] for m in made) / RATE
        return speed, started, None
    finally:
        visit.close()


def click_to_frame(later, slowdown):
    """Milliseconds from the click's own time stamp to the end of the show's first frame that drew, and to the
    end of the first frame with the question's first letter on the canvas."""
    visit = Visit(FOLDER, [CLICK_TIME])
    try:
        visit.tab.wait_for("document.body && document.body.dataset.state === 'prompt'", 60, interval=0.005)
        if later:
            time.sleep(later)
        if slowdown:
            visit.tab.send("Emulation.setCPUThrottlingRate", {"rate": slowdown})
        load = os.getloadavg()[0]
        visit.tab.click("#window")
        letter = visit.tab.evaluate(FIRST_LETTER, timeout=60)
        click = visit.tab.evaluate("window.__vimbraClick")
        frames = visit.tab.evaluate("window.__vimbraAudio.frames")
        drawn = [f for f in frames if f[0] >= click and f[3]]
        return load, drawn[0][0] + drawn[0][2] - click, letter - click
    finally:
        visit.close()


def slow_4g_letter():
    """Seconds from navigating over slow 4G (the page from a static host with gzip) to the prompt on screen and to
    the question's first letter, Window clicked the moment the prompt shows."""
    visit = Visit(FOLDER, [])
    try:
        visit.wait_state("prompt")
        index = urllib.request.urlopen(visit.server.url).read()
        host = static_host(FOLDER, index)
        relay = ThrottledLink(host.server_address[1], SLOW_4G)
        try:
            visit.tab.navigate(relay.url)
            port = relay.url.rsplit(":", 1)[1].strip("/")
            visit.tab.wait_for("location.port === %r && %s" % (port, PROMPT_SHOWN), 120, interval=0.01)
            prompt = visit.tab.evaluate("performance.now()") / 1000
            visit.tab.click("#window")
            return prompt, visit.tab.evaluate(FIRST_LETTER, timeout=300) / 1000
        finally:
            relay.close()
            host.shutdown()
            host.server_close()
    finally:
        visit.close()


def main():
    if not FOLDER or not os.path.isfile(os.path.join(FOLDER, "index.html")):
        sys.exit("start_bench.py: VIMBRA_WEB_PAGE names no built page (a folder with index.html): %r" % FOLDER)
    print("| Worker's turns stretched | its speed (x real time) | click as the prompt shows -> the show's start |")
    print("|---|---|---|")
    for factor in (1, 2, 4, 10):
        for _ in range(ROUNDS):
            speed, started, failure = slowed_start(factor)
            if failure:
                print("| %dx | | %s |" % (factor, failure), flush=True)
            else:
                print("| %dx | %.2f | %.2f s |" % (factor, speed, started), flush=True)
    print()
    print("| click | page's CPU | load | click -> first frame drawn (<= 100 ms, <= 300 ms slowed) "
          "| click -> first letter |")
    print("|---|---|---|---|---|")
    for slowdown in (None, 4):
        for later in (0, 2):
            runs = [click_to_frame(later, slowdown) for _ in range(ROUNDS)]
            print("| %s | %s | %.1f | %s (median %.0f ms) | %s |" % (
                "2 s after the prompt" if later else "as the prompt is ready", "x4" if slowdown else "x1",
                max(r[0] for r in runs), ", ".join("%.0f ms" % r[1] for r in runs),
                statistics.median(r[1] for r in runs), ", ".join("%.0f ms" % r[2] for r in runs)), flush=True)
    print()
    print("| slow 4G (1.6 Mbit/s down, 750 kbit/s up, 150 ms) | prompt on screen | first letter (<= 3.0 s) |")
    print("|---|---|---|")
    for _ in range(ROUNDS):
        prompt, letter = slow_4g_letter()
        print("| chromium | %.2f s | %.2f s |" % (prompt, letter), flush=True)


if __name__ == "__main__":
    main()
