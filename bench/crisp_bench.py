"""The page's pace where its text is rasterised at many device pixels: a phone at device pixel ratio 3 (390 x 844
CSS pixels, its canvas buffer 1170 x 878) and the browser's full screen at 1920 x 1080 (the picture 1440 x 1080),
each on a fast screen (Chromium's frame-rate limit off); and the longest gap between drawn frames in the first 5 s
of the scroller, 282 glyphs a frame, with the page's thread slowed 4x, at ratio 2 and in the full screen.

Frames are timed in the page by the browser tests' recorder (tests/web/recorder.js): each animation frame's stamp,
the show time it saw and whether it drew.

    VIMBRA_WEB_PAGE=build-web/web python3 bench/crisp_bench.py
"""

import os
import statistics
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "web"))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))
from webpage import Visit  # noqa: E402

FOLDER = os.environ.get("VIMBRA_WEB_PAGE", "")
FAST_SCREEN = ("--disable-frame-rate-limit", "--disable-gpu-vsync")
# The scroller's first 5 s of show time: the soundtrack starts 4 s in, the scroller at its beat 48.
SCROLLER = (4.0 + 48 * 60 / 102, 4.0 + 48 * 60 / 102 + 5.0)
SHOWN = 30.0  # seconds of show watched for the pace


def phone(tab):
    tab.send("Emulation.setDeviceMetricsOverride", {
        "width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True, "screenWidth": 390,
        "screenHeight": 844, "screenOrientation": {"type": "portraitPrimary", "angle": 0}})
    tab.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})


def laptop(tab):
    tab.send("Emulation.setDeviceMetricsOverride", {"width": 1024, "height": 768, "deviceScaleFactor": 2,
                                                     "mobile": False})


def tap(tab, selector):
    left, top, width, height = tab.box(selector)
    point = {"x": left + width / 2, "y": top + height / 2}
    tab.send("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [point]})
    tab.send("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})


def most_in_a_second(stamps):
    most, first = 0, 0
    for last, stamp in enumerate(stamps):
        while stamp - stamps[first] >= 1000.0:
            first += 1
        most = max(most, last - first + 1)
    return most


# (name, viewport, device set-up, the prompt's button, pressed by touch)
PROFILES = {
    "phone, ratio 3": ((390, 844), phone, "#window", True),
    "laptop, ratio 2": ((1280, 720), laptop, "#window", False),
    "full screen 1920x1080": ((1920, 1080), None, "#fullscreen", False),
}


def run(name, fast, throttle, until):
    size, device, button, touch = PROFILES[name]
    with Visit(FOLDER, (), size, FAST_SCREEN if fast else (), device=device) as visit:
        visit.wait_state("prompt")
        if throttle:
            visit.tab.send("Emulation.setCPUThrottlingRate", {"rate": throttle})
        if touch:
            tap(visit.tab, button)
        else:
            visit.tab.click(button)
        visit.wait_state("playing", timeout=60)
        visit.tab.wait_for("window.__vimbraAudio.starts.length > 0", 60)
        visit.tab.wait_for("window.__vimbraAudio.showTime() > %f" % until, until + 90, interval=0.5)
        buffer = visit.tab.evaluate("[document.getElementById('screen').width, document.getElementById('screen').height]")
        frames = visit.tab.evaluate("window.__vimbraAudio.frames")
        visit.tab.key("Escape")
    return buffer, [f for f in frames if f[1] is not None]


def pace(name):
    buffer, frames = run(name, True, None, SHOWN)
    frames = [f for f in frames if f[1] >= 1.0]
    drawn = [f for f in frames if f[3]]
    seconds = (frames[-1][0] - frames[0][0]) / 1000.0
    gaps = [b[0] - a[0] for a, b in zip(drawn, drawn[1:])]
    return ("| %s | %dx%d | %.0f | %.1f | %d | %.1f ms | %.1f ms |"
            % (name, buffer[0], buffer[1], len(frames) / seconds, len(drawn) / seconds,
               most_in_a_second([f[0] for f in drawn]), statistics.median(gaps), max(gaps)))


def slowed(name):
    buffer, frames = run(name, False, 4, SCROLLER[1] + 0.5)
    drawn = [f for f in frames if f[3] and SCROLLER[0] <= f[1] <= SCROLLER[1]]
    gaps = [b[0] - a[0] for a, b in zip(drawn, drawn[1:])]
    costs = [f[2] for f in drawn]
    return ("| %s, CPU 4x slower | %dx%d | %d | %.1f ms | %.1f ms | %.2f ms | %.2f ms |"
            % (name, buffer[0], buffer[1], len(drawn), statistics.median(gaps), max(gaps), statistics.median(costs),
               max(costs)))


def main():
    if not FOLDER or not os.path.isfile(os.path.join(FOLDER, "index.html")):
        sys.exit("crisp_bench.py: VIMBRA_WEB_PAGE names no built page (a folder with index.html): %r" % FOLDER)
    print("| on a fast screen | canvas buffer | animation frames/s | drawn frames/s | most drawn in a second "
          "| drawn-frame gap: median | longest |")
    print("|---|---|---|---|---|---|---|")
    for name in ("phone, ratio 3", "full screen 1920x1080"):
        print(pace(name), flush=True)
    print()
    print("| the scroller's first 5 s | canvas buffer | drawn frames | gap: median | longest "
          "| frame callback: median | longest |")
    print("|---|---|---|---|---|---|---|")
    for name in ("laptop, ratio 2", "full screen 1920x1080"):
        print(slowed(name), flush=True)


if __name__ == "__main__":
    main()
