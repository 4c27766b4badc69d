"""Capture speed against real time at three sizes, where the time goes, its peak memory, and libx264 alone on the
same frames.

Runs the built vimbra-capture on the whole show (--hold 0: 36.97 s of video) into an .mp4 at each size and reads
its closing line. The stages are wall time per frame in the thread that runs them: render and read-back (and the
conversion, when it runs on the GPU) in the frame loop; the conversion on the CPU and the encoding on the encoding
thread at the same time; so they add up to more than the whole.

libx264 alone: the video's frames, decoded, encoded again by ffmpeg's libx264 with the capture's settings: about the
least time the encoder needs for those frames here. Wall and CPU time of both; on a shared machine the CPU times move
less with other people's work.
Needs a display (scripts/run-bench.sh starts one) and ffmpeg."""

import os
import re
import resource
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import summary  # noqa: E402

EXE = os.environ.get("VIMBRA_CAPTURE_EXE", "build/src/vimbra-capture")
SIZES = os.environ.get("VIMBRA_SIZES", "1280x720 1920x1080 3840x2160").split()
# The capture's encoder settings (src/capture/VideoWriter.cpp), its threads libavcodec's default for libx264: as many
# as libx264 picks for the machine's cores.
X264 = ["-c:v", "libx264", "-preset", "veryfast", "-crf", "20", "-tune", "animation", "-g", "120"]
SUMMARY = re.compile(r"(\d+) frames, ([\d.]+) s of video in ([\d.]+) s, ([\d.]+)x real time \(render ([\d.]+) s, "
                     r"read-back ([\d.]+) s, conversion on the (\w+) ([\d.]+) s, encoding ([\d.]+) s\)")


def need(condition, what):
    if not condition:
        sys.exit("capture_speed.py: " + what)


def children_cpu():
    """CPU seconds of every finished child so far: less moved by other work on the machine than wall time."""
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def load():
    return "%.1f" % os.getloadavg()[0]


def x264_alone(video, size):
    """Wall seconds of libx264 on the video's frames, and its own CPU seconds.

    A decoder in a second process feeds it the frames through a pipe: a raw file would be 7 GB at 1080p and 28 GB
    at 4K, and reading it back from the disk, not the encoder, would set the pace. The decoder is cheap beside the
    encoder (the video is a few megabytes) but shares the cores: the wall time is a little high, the CPU time not."""
    decoder = subprocess.Popen(["ffmpeg", "-v", "error", "-threads", "1", "-i", video, "-f", "rawvideo", "-pix_fmt",
                                "nv12", "-"], stdout=subprocess.PIPE)
    start = time.monotonic()
    encoder = subprocess.Popen(["ffmpeg", "-v", "error", "-f", "rawvideo", "-pix_fmt", "nv12", "-s", size, "-r", "60",
                                "-i", "-"] + X264 + ["-f", "null", "-"], stdin=decoder.stdout)
    decoder.stdout.close()
    _, status, usage = os.wait4(encoder.pid, 0)
    seconds = time.monotonic() - start
    encoder.returncode = os.waitstatus_to_exitcode(status)
    need(decoder.wait() == 0 and encoder.returncode == 0, "libx264 alone at %s failed" % size)
    return seconds, usage.ru_utime + usage.ru_stime


def measure(size, folder):
    out = os.path.join(folder, "bench-%s.mp4" % size)
    before, cpu = load(), children_cpu()
    with tempfile.TemporaryFile(mode="w+") as stderr:
        proc = subprocess.Popen([EXE, "--size", size, "--hold", "0", out], stdout=subprocess.DEVNULL, stderr=stderr)
        _, status, usage = os.wait4(proc.pid, 0)
        proc.returncode = os.waitstatus_to_exitcode(status)
        stderr.seek(0)
        errors = stderr.read()
    # Linux gives the peak resident set in KiB.
    peak = usage.ru_maxrss / 1024.0
    after, cpu = load(), children_cpu() - cpu
    match = SUMMARY.search(errors)
    need(proc.returncode == 0 and match, "capture at %s failed: %s" % (size, errors))
    frames, video, wall, speed, render, read_back, path, conversion, encoding = match.groups()
    frames, wall, render, read_back, conversion, encoding = map(float, (frames, wall, render, read_back, conversion,
                                                                        encoding))
    megabytes = os.path.getsize(out) / 1e6
    alone, alone_cpu = x264_alone(out, size)
    os.remove(out)
    if size == "1920x1080":
        summary.note("capture_1080p", float(speed), "libx264 alone %.2fx" % (float(video) / alone))
    per_frame = lambda seconds: "%.2f" % (1000.0 * seconds / frames)
    return [size, "%sx" % speed, "%.1f" % wall, "%.1f" % alone if alone else "-",
            "%.2f" % (wall / alone) if alone else "-", "%.1f" % cpu, "%.1f" % alone_cpu if alone else "-",
            "%.2f" % (cpu / alone_cpu) if alone else "-", per_frame(render), per_frame(read_back),
            per_frame(conversion) + " (" + path + ")", per_frame(encoding), "%.1f" % megabytes, "%.0f" % peak,
            before + " / " + after]


def main():
    need(os.access(EXE, os.X_OK), "no capture program at %s: build the vimbra-capture target (make bench does)" % EXE)
    need(shutil.which("ffmpeg"), "no ffmpeg on PATH: install Debian's ffmpeg (scripts/setup-packages.sh test)")
    rows = []
    with tempfile.TemporaryDirectory(dir=os.path.dirname(os.path.abspath(EXE))) as folder:
        for size in SIZES:
            rows.append(measure(size, folder))
            print("  measured %s" % size, file=sys.stderr)
    print("| size | speed against real time | wall s | libx264 alone s | wall / libx264 alone | CPU s | libx264 alone "
          "CPU s | CPU / libx264 alone | render ms/frame | read-back | conversion | encoding | file MB "
          "| peak memory MiB | load average before / after |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|")
    for row in rows:
        print("| " + " | ".join(row) + " |")


if __name__ == "__main__":
    main()
