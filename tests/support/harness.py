"""A private X desktop for end-to-end runs of the built intro: Xvfb, a window manager, xdotool, screenshots."""

import collections
import ctypes
import ctypes.util
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from support.numbers import SAMPLE_RATE

EXE = os.environ.get("VIMBRA_EXE", "")
EVENT_URL = os.environ.get("VIMBRA_EVENT_URL", "")
PROMPT_TITLE = "Vimbra 2021 Invitation by Trelkam"
WINDOW_TITLE = "VIMBRA 2021 INVITATION"


def wait_until(condition, timeout, interval=0.05):
    """Polls condition until it gives something true or the deadline passes; returns what it gave last.

    Tests wait for what they need to see rather than for a fixed time, so a loaded machine only makes them slower."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(interval)


def read_text(path):
    try:
        with open(path) as f:
            return f.read()
    except OSError as error:
        return str(error)



def end_process(proc, timeout=10.0, terminate=True):
    """Waits for proc to end, asked to with SIGTERM unless it was told another way; one that does not is killed."""
    if terminate and proc.poll() is None:
        proc.terminate()
    try:
        proc.wait(timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()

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
        pixels = self.region(box)
        # Counted by colour: a box holds a few hundred colours at most, so the predicate runs that often.
        colours = collections.Counter(zip(pixels[0::3], pixels[1::3], pixels[2::3]))
        return sum(n for rgb, n in colours.items() if predicate(rgb))


class _XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage, as far as the masks.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


class _Screen:
    """The root window read straight from the X server (XGetImage): a screenshot in milliseconds where
    ImageMagick's import takes a second on a busy machine, so pictures are taken near the moments asked for."""

    ALL_PLANES = ctypes.c_ulong(-1).value
    Z_PIXMAP = 2

    def __init__(self, display_name):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XGetImage.restype = ctypes.POINTER(_XImage)
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                       ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = self.x11.XOpenDisplay(display_name.encode())
        if not self.display:
            raise RuntimeError("cannot open display %s" % display_name)
        self.root = self.x11.XDefaultRootWindow(self.display)

    def grab(self, width, height):
        image = self.x11.XGetImage(self.display, self.root, 0, 0, width, height, self.ALL_PLANES, self.Z_PIXMAP)
        if not image:
            raise RuntimeError("XGetImage failed")
        try:
            im = image.contents
            # 24-bit colour in 32-bit pixels, least significant byte first: blue, green, red, pad.
            assert (im.bits_per_pixel, im.byte_order, im.red_mask, im.green_mask, im.blue_mask) == \
                (32, 0, 0xFF0000, 0xFF00, 0xFF), "unexpected pixel format"
            stride = im.bytes_per_line
            raw = ctypes.string_at(im.data, stride * height)
        finally:
            self.x11.XDestroyImage(image)
        if stride != width * 4:
            raw = b"".join(raw[y * stride:y * stride + width * 4] for y in range(height))
        rgb = bytearray(width * height * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = raw[2::4], raw[1::4], raw[0::4]
        return Image(width, height, bytes(rgb))

    def close(self):
        self.x11.XCloseDisplay(self.display)


class Desktop:
    """Xvfb on a free display with openbox, torn down on exit."""

    def __init__(self, width=1280, height=720):
        self.size = (width, height)
        self.tmp = tempfile.mkdtemp(prefix="vimbra-e2e-")
        self.procs = []
        self._screen = None

    def __enter__(self):
        read_fd, write_fd = os.pipe()
        # What the server and the window manager say is kept, for the report of a run that went wrong.
        self.logs = {name: open(os.path.join(self.tmp, name + ".log"), "w") for name in ("Xvfb", "openbox")}
        xvfb = subprocess.Popen(
            # -noreset: a server that resets when its last client leaves refuses
            # whoever connects during the reset (an xdotool call can be that last client).
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "%dx%dx24" % self.size, "-nolisten", "tcp",
             "-noreset"],
            pass_fds=[write_fd], stdout=self.logs["Xvfb"], stderr=subprocess.STDOUT)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        self.procs.append(xvfb)
        self.display = ":" + number
        self.env = dict(os.environ, DISPLAY=self.display, NO_AT_BRIDGE="1")
        # A window mapped before openbox's start-up ends can stay unmapped for good (openbox queues the request
        # while it adopts the windows already there and never reads that queue again): its start-up command
        # runs once it has finished, and the check window alone does not say so.
        started = os.path.join(self.tmp, "openbox-started")
        self.procs.append(subprocess.Popen(["openbox", "--sm-disable", "--startup", "touch " + started], env=self.env,
                                           stdout=self.logs["openbox"], stderr=subprocess.STDOUT))
        if not wait_until(lambda: os.path.exists(started) and self.window_manager_running(), 30.0, interval=0.1):
            raise RuntimeError("openbox did not start on %s\n%s" % (self.display, self.report()))
        return self

    def window_manager_running(self):
        out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env, capture_output=True,
                             text=True).stdout
        return "window id #" in out

    def __exit__(self, *exc):
        if self._screen:
            self._screen.close()
            self._screen = None
        for proc in reversed(self.procs):
            end_process(proc, 5)
        for log in self.logs.values():
            log.close()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def report(self):
        """What the desktop looked like and what its server and window manager said, for a failure's message."""
        lines = ["focus: %r" % self.xdotool("getwindowfocus", "getwindowname", check=False)]
        for window in self.xdotool("search", "--name", ".", check=False).split():
            info = subprocess.run(["xwininfo", "-id", window], env=self.env, capture_output=True, text=True).stdout
            state = subprocess.run(["xprop", "-id", window, "WM_STATE", "_NET_WM_STATE", "WM_TRANSIENT_FOR"],
                                   env=self.env, capture_output=True, text=True).stdout
            fields = [line.strip() for line in info.splitlines() if "xwininfo:" in line or "Map State" in line]
            lines.append("window %s: %s; %s" % (window, "; ".join(fields), " ".join(state.split())))
        for name, log in self.logs.items():
            log.flush()
            with open(log.name) as f:
                lines.append("%s said: %r" % (name, f.read()[-2000:]))
        for proc in self.procs:
            lines.append("%s: %s" % (proc.args[0], "running" if proc.poll() is None else "ended %r" % proc.poll()))
        return "\n".join(lines)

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

    def focus(self, window, timeout=10.0):
        """Activates window and returns once it has the keyboard focus (True), or False at the deadline."""
        def focused():
            if self.xdotool("getwindowfocus", check=False) == window:
                return True
            self.xdotool("windowactivate", "--sync", window, check=False)
            return self.xdotool("getwindowfocus", check=False) == window

        return wait_until(focused, timeout, interval=0.1)

    def geometry(self, window):
        """(x, y, width, height) of a window's drawing area on the screen."""
        # xwininfo, not xdotool: under a reparenting window manager xdotool counts the frame twice.
        out = subprocess.run(["xwininfo", "-id", window], env=self.env, capture_output=True, text=True,
                             check=True).stdout
        values = dict(line.strip().split(":", 1) for line in out.splitlines() if ":" in line)
        return tuple(int(values[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))

    def screenshot(self):
        if self._screen is None:
            self._screen = _Screen(self.display)
        return self._screen.grab(*self.size)


def wave_output(desktop, path):
    """The environment that sends the intro's sound to OpenAL's file writer at path, as 16-bit stereo at the
    tracks' rate."""
    conf = os.path.join(desktop.tmp, "alsoft.conf")
    with open(conf, "w") as f:
        f.write("[general]\nfrequency = %d\nchannels = stereo\nsample-type = int16\n[wave]\nfile = %s\n"
                % (SAMPLE_RATE, path))
    return {"ALSOFT_DRIVERS": "wave", "ALSOFT_CONF": conf}


def lines_of(path):
    """The lines of a log, none while it does not exist."""
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return f.read().splitlines()


class StandInLauncher:
    """An xdg-open first on the PATH that writes down what it was asked to open and what it saw of the
    accessibility setting, instead of opening anything."""

    def __init__(self, folder):
        self.bindir = os.path.join(folder, "bin")
        os.makedirs(self.bindir, exist_ok=True)
        self.opened_log = os.path.join(folder, "opened.log")
        self.env_log = os.path.join(folder, "opened-env.log")
        launcher = os.path.join(self.bindir, "xdg-open")
        with open(launcher, "w") as f:
            f.write("#!/bin/sh\nprintf '%%s\\n' \"$#:$1\" >> '%s'\n" % self.opened_log)
            f.write("printf '%%s\\n' \"NO_AT_BRIDGE=${NO_AT_BRIDGE-unset}\" >> '%s'\n" % self.env_log)
        os.chmod(launcher, 0o755)
        self.path = self.bindir + os.pathsep + os.environ.get("PATH", "")

    def opened(self):
        """Every address it was given, as 'argc:first-argument'."""
        return lines_of(self.opened_log)

    def opened_env(self):
        """What each launch saw of the accessibility setting, as 'NO_AT_BRIDGE=value' or 'NO_AT_BRIDGE=unset'."""
        return lines_of(self.env_log)


class IntroRun:
    """The built executable on a desktop, with a stand-in browser launcher that records what it was asked to open."""

    def __init__(self, desktop, extra_env=None, command_prefix=(), drop_env=()):
        self.desktop = desktop
        self.launcher = StandInLauncher(desktop.tmp)
        self.opened, self.opened_env = self.launcher.opened, self.launcher.opened_env
        env = dict(desktop.env, PATH=self.launcher.path, ALSOFT_DRIVERS="null")
        env.update(extra_env or {})
        for name in drop_env:
            env.pop(name, None)
        self.stderr_path = os.path.join(desktop.tmp, "stderr.log")
        self.stderr_file = open(self.stderr_path, "w")
        self.proc = subprocess.Popen([*command_prefix, EXE], env=env, stdout=subprocess.DEVNULL,
                                     stderr=self.stderr_file)

    def answer_prompt(self, choice):
        """Answers the prompt as a keyboard user would: Enter, Escape, or the button's mnemonic."""
        # A cold start of GTK on a busy machine (font caches, the accessibility bus) can take many seconds.
        prompt = self.desktop.find_window(PROMPT_TITLE, 30.0)
        if prompt is None:
            raise AssertionError("the prompt did not appear\n" + self.report())
        self.desktop.xdotool("windowactivate", "--sync", prompt, check=False)
        keys = {"Fullscreen": "Return", "Window": "alt+w", "Exit": "alt+e", "Escape": "Escape"}[choice]
        self.desktop.xdotool("key", "--clearmodifiers", keys)
        return prompt

    def intro_window(self, timeout=15.0):
        """The intro window's id; a failure, with what the program and the desktop were doing, if none came."""
        window = self.desktop.find_window(WINDOW_TITLE, timeout)
        if window is None:
            raise AssertionError("no intro window\n" + self.report())
        return window

    def report(self):
        """The program's status, its threads' stacks while it runs, its stderr and the desktop's state."""
        lines = ["status %r, stderr: %r" % (self.proc.poll(), self.stderr())]
        if self.proc.poll() is None:
            lines.append("threads waiting in: %r" % [read_text("/proc/%d/task/%s/wchan" % (self.proc.pid, task))
                                                     for task in os.listdir("/proc/%d/task" % self.proc.pid)])
            if shutil.which("gdb"):
                stacks = subprocess.run(["gdb", "-batch", "-p", str(self.proc.pid), "-ex", "thread apply all bt 30"],
                                        capture_output=True, text=True, timeout=120).stdout
                lines.append("stacks:\n" + "\n".join(line for line in stacks.splitlines()
                                                      if line.startswith(("#", "Thread"))))
        return "\n".join(lines + [self.desktop.report()])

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

    def close(self):
        self.kill()
        self.stderr_file.close()


class Wine:
    """A fresh Wine prefix on a private desktop, made once per test module (it costs seconds), with a stand-in
    browser launcher: Wine hands http addresses to the host's xdg-open, this one writes down what it was given."""

    def __init__(self):
        self.started = time.monotonic()
        self.desktop = Desktop().__enter__()
        tmp = self.desktop.tmp
        launcher = StandInLauncher(tmp)
        self.opened = launcher.opened
        self.env = dict(self.desktop.env, WINEPREFIX=os.path.join(tmp, "prefix"), WINEARCH="win64",
                        # No Mono or Gecko to offer (nothing is downloaded), no menu entries in anyone's home.
                        WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d", WINEDEBUG="-all",
                        HOME=tmp, LC_ALL="C.UTF-8", PATH=launcher.path)
        subprocess.run(["wine", "wineboot", "--init"], env=self.env, check=True, timeout=300,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.prefix_seconds = time.monotonic() - self.started

    def close(self):
        subprocess.run(["wineserver", "--kill"], env=self.env, timeout=30)
        self.desktop.__exit__(None, None, None)
        sys.stderr.write("wine stage: fresh prefix %.1f s, whole stage %.1f s\n"
                         % (self.prefix_seconds, time.monotonic() - self.started))

    def wait_idle(self):
        """Returns once every Wine process of the prefix has ended (and with them anything they launched)."""
        subprocess.run(["wineserver", "--wait"], env=self.env, timeout=60)

    def press(self, title, keys, stderr=lambda: ""):
        """Types keys into the box titled title once it has the keyboard: keys sent earlier reach no button.
        stderr gives what the program said, for the failure's message."""
        window = self.desktop.find_window(title, 30.0)
        if window is None or not self.desktop.focus(window, 20):
            raise AssertionError("no box titled %r with the keyboard; stderr: %r" % (title, stderr()))
        for key in keys:
            self.desktop.xdotool("key", "--clearmodifiers", key)
