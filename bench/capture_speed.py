"""Capture speed against real time at three sizes, where the time goes, and libx264 alone on the same frames.

Runs the built vimbra-capture on the whole show (--hold 0: 36.97 s of video) into an .mp4 at each size and reads
its closing line. The stages are wall time per frame in the thread that runs them: render and read-back (and the
conversion, when it runs on the GPU) in the frame loop; the conversion on the CPU and the encoding on the encoding
thread at the same time; so they add up to more than the whole.

libx264 alone: the video's frames decoded once into a raw NV12 file beside it, then encoded by ffmpeg's libx264
with the capture's settings and nothing else running: the least time the encoder needs for those frames here.
Needs a display (scripts/run-bench.sh starts one) and ffmpeg."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

EXE = os.environ.get("VIMBRA_CAPTURE_EXE", "build/src/vimbra-capture")
SIZES = os.environ.get("VIMBRA_SIZES", "1280x720 1920x1080 3840x2160").split()
# The capture's encoder settings (src/capture/VideoWriter.cpp).
X264 = ["-c:v", "libx264", "-preset", "veryfast", "-crf", "20", "-tune", "animation", "-g", "120"]
SUMMARY = re.compile(r"(\d+) frames, ([\d.]+) s of video in ([\d.]+) s, ([\d.]+)x real time \(render ([\d.]+) s, "
                     r"read-back ([\d.]+) s, conversion on the (\w+) ([\d.]+) s, encoding ([\d.]+) s\)")


def need(condition, what):
    if not condition:
        sys.exit("capture_speed.py: " + what)


def load():
    return "%.1f" % os.getloadavg()[0]


def x264_alone(video, size, frames, folder):
    """Seconds libx264 takes for the video's frames, read from a raw file; None when the disk has no room."""
    width, height = map(int, size.split("x"))
    raw = os.path.join(folder, "frames.nv12")
    needed = width * height * 3 // 2 * frames
    if shutil.disk_usage(folder).free < needed * 2:
        print("  libx264 alone at %s not measured: the raw frames need %.1f GB" % (size, needed / 1e9),
              file=sys.stderr)
        return None
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", video, "-f", "rawvideo", "-pix_fmt", "nv12", raw],
                   check=True)
    need(os.path.getsize(raw) == needed, "decoding %s gave %d bytes, not %d" % (video, os.path.getsize(raw), needed))
    start = time.monotonic()
    subprocess.run(["ffmpeg", "-v", "error", "-f", "rawvideo", "-pix_fmt", "nv12", "-s", size, "-r", "60", "-i", raw]
                   + X264 + ["-f", "null", "-"], check=True)
    seconds = time.monotonic() - start
    os.remove(raw)
    return seconds


def measure(size, folder):
    out = os.path.join(folder, "bench-%s.mp4" % size)
    before = load()
    run = subprocess.run([EXE, "--size", size, "--hold", "0", out], capture_output=True, text=True)
    after = load()
    match = SUMMARY.search(run.stderr)
    need(run.returncode == 0 and match, "capture at %s failed: %s" % (size, run.stderr))
    frames, video, wall, speed, render, read_back, path, conversion, encoding = match.groups()
    frames, wall, render, read_back, conversion, encoding = map(float, (frames, wall, render, read_back, conversion,
                                                                        encoding))
    megabytes = os.path.getsize(out) / 1e6
    alone = x264_alone(out, size, int(frames), folder)
    os.remove(out)
    per_frame = lambda seconds: "%.2f" % (1000.0 * seconds / frames)
    return [size, "%sx" % speed, "%.1f" % wall, "%.1f" % alone if alone else "-",
            "%.2f" % (wall / alone) if alone else "-", per_frame(render), per_frame(read_back),
            per_frame(conversion) + " (" + path + ")", per_frame(encoding), "%.1f" % megabytes, before + " / " + after]


def main():
    need(os.access(EXE, os.X_OK), "no capture program at %s: build the vimbra-capture target (make bench does)" % EXE)
    need(shutil.which("ffmpeg"), "no ffmpeg on PATH: install Debian's ffmpeg (scripts/setup-packages.sh test)")
    rows = []
    with tempfile.TemporaryDirectory(dir=os.path.dirname(os.path.abspath(EXE))) as folder:
        for size in SIZES:
            rows.append(measure(size, folder))
            print("  measured %s" % size, file=sys.stderr)
    print("| size | speed against real time | wall s | libx264 alone s | wall / libx264 alone | render ms/frame "
          "| read-back | conversion | encoding | file MB | load average before / after |")
    print("|---|---|---|---|---|---|---|---|---|---|---|")
    for row in rows:
        print("| " + " | ".join(row) + " |")


if __name__ == "__main__":
    main()
