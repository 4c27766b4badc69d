"""A private X desktop for end-to-end runs of the built intro: Xvfb, a window manager, xdotool, screenshots."""

import os
import shutil
import signal
import subprocess
import tempfile
import time

EXE = os.environ.get("VIMBRA_EXE", "")
EVENT_URL = os.environ.get("VIMBRA_EVENT_URL", "")
PROMPT_TITLE = "Vimbra 2021 Invitation by Trelkam"
WINDOW_TITLE = "VIMBRA 2021 INVITATION"


class Image:
    """An RGB screenshot: width, height and a pixel lookup."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def region(self, box):
        """The raw RGB bytes of box (left, top, width, height), row by row: equal bytes, equal pictures."""
        left, top, w, h = box
        return b"".join(self.data[((top + y) * self.width + left) * 3:((top + y) * self.width + left + w) * 3]
                        for y in range(h))

    def count(self, box, predicate):
        """Pixels in box (left, top, width, height) for which predicate(rgb) holds."""
        left, top, w, h = box
        return sum(1 for y in range(top, top + h) for x in range(left, left + w) if predicate(self.pixel(x, y)))


def parse_ppm(raw):
    # P6 header: magic, width, height, maxval, each separated by whitespace.
    fields, pos = [], 0
    while len(fields) < 4:
        while raw[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not raw[end:end + 1].isspace():
            end += 1
        fields.append(raw[pos:end])
        pos = end
    assert fields[0] == b"P6", fields[0]
    width, height, maxval = int(fields[1]), int(fields[2]), int(fields[3])
    if maxval < 256:
        return Image(width, height, raw[pos + 1:pos + 1 + width * height * 3])
    # ImageMagick's Q16 build writes two big-endian bytes a channel; the high byte is the 8-bit value.
    return Image(width, height, raw[pos + 1:pos + 1 + width * height * 6:2])


class Desktop:
    """Xvfb on a free display with openbox, torn down on exit."""

    def __init__(self, width=1280, height=720):
        self.size = (width, height)
        self.tmp = tempfile.mkdtemp(prefix="vimbra-e2e-")
        self.procs = []

    def __enter__(self):
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(
            # -noreset: a server that resets when its last client leaves refuses
            # whoever connects during the reset (an xdotool call can be that last client).
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "%dx%dx24" % self.size, "-nolisten", "tcp",
             "-noreset"],
            pass_fds=[write_fd], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        self.procs.append(xvfb)
        self.display = ":" + number
        self.env = dict(os.environ, DISPLAY=self.display, NO_AT_BRIDGE="1")
        self.procs.append(subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        time.sleep(0.5)
        return self

    def __exit__(self, *exc):
        for proc in reversed(self.procs):
            proc.terminate()
            try:
                proc.wait(5)
            except subprocess.TimeoutExpired:
                proc.kill()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def xdotool(self, *args, check=True):
        result = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True)
        if check and result.returncode != 0:
            raise RuntimeError("xdotool %s failed: %s" % (args, result.stderr))
        return result.stdout.strip()

    def find_window(self, title, timeout=10.0):
        """The id of the first visible window whose name is exactly title."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            out = self.xdotool("search", "--onlyvisible", "--name", "^%s$" % title, check=False)
            if out:
                return out.splitlines()[0]
            time.sleep(0.1)
        return None

    def geometry(self, window):
        """(x, y, width, height) of a window's drawing area on the screen."""
        # xwininfo, not xdotool: under a reparenting window manager xdotool counts the frame twice.
        out = subprocess.run(["xwininfo", "-id", window], env=self.env, capture_output=True, text=True,
                             check=True).stdout
        values = dict(line.strip().split(":", 1) for line in out.splitlines() if ":" in line)
        return tuple(int(values[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))

    def screenshot(self):
        raw = subprocess.run(["import", "-window", "root", "ppm:-"], env=self.env, capture_output=True,
                             check=True).stdout
        return parse_ppm(raw)


class IntroRun:
    """The built executable on a desktop, with a stand-in browser launcher that records what it was asked to open."""

    def __init__(self, desktop, extra_env=None, command_prefix=(), drop_env=()):
        self.desktop = desktop
        bindir = os.path.join(desktop.tmp, "bin")
        os.makedirs(bindir, exist_ok=True)
        self.opened_log = os.path.join(desktop.tmp, "opened.log")
        self.opened_env_log = os.path.join(desktop.tmp, "opened-env.log")
        launcher = os.path.join(bindir, "xdg-open")
        with open(launcher, "w") as f:
            f.write("#!/bin/sh\nprintf '%%s\\n' \"$#:$1\" >> '%s'\n" % self.opened_log)
            f.write("printf '%%s\\n' \"NO_AT_BRIDGE=${NO_AT_BRIDGE-unset}\" >> '%s'\n" % self.opened_env_log)
        os.chmod(launcher, 0o755)
        env = dict(desktop.env, PATH=bindir + os.pathsep + os.environ.get("PATH", ""), ALSOFT_DRIVERS="null")
        env.update(extra_env or {})
        for name in drop_env:
            env.pop(name, None)
        self.stderr_path = os.path.join(desktop.tmp, "stderr.log")
        self.stderr_file = open(self.stderr_path, "w")
        self.proc = subprocess.Popen([*command_prefix, EXE], env=env, stdout=subprocess.DEVNULL,
                                     stderr=self.stderr_file)

    def answer_prompt(self, choice):
        """Answers the prompt as a keyboard user would: Enter, Escape, or the button's mnemonic."""
        prompt = self.desktop.find_window(PROMPT_TITLE)
        if prompt is None:
            raise AssertionError("the prompt did not appear; stderr: %r" % self.stderr())
        self.desktop.xdotool("windowactivate", "--sync", prompt, check=False)
        keys = {"Fullscreen": "Return", "Window": "alt+w", "Exit": "alt+e", "Escape": "Escape"}[choice]
        self.desktop.xdotool("key", "--clearmodifiers", keys)
        return prompt

    def intro_window(self, timeout=15.0):
        return self.desktop.find_window(WINDOW_TITLE, timeout)

    def key(self, *keys):
        self.desktop.xdotool("key", *keys)

    def wait(self, timeout=20.0):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def kill(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGKILL)
            self.proc.wait()

    def stderr(self):
        self.stderr_file.flush()
        with open(self.stderr_path) as f:
            return f.read()

    def opened(self):
        """Every address the stand-in launcher was given, as 'argc:first-argument'."""
        if not os.path.exists(self.opened_log):
            return []
        with open(self.opened_log) as f:
            return f.read().splitlines()

    def opened_env(self):
        """What each launch saw of the accessibility setting, as 'NO_AT_BRIDGE=value' or 'NO_AT_BRIDGE=unset'."""
        if not os.path.exists(self.opened_env_log):
            return []
        with open(self.opened_env_log) as f:
            return f.read().splitlines()

    def close(self):
        self.kill()
        self.stderr_file.close()
