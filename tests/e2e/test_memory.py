"""The invitation screen left running: once its first frames are drawn, the intro's memory stays put."""

import os
import tempfile
import time
import unittest

from support.harness import Desktop, IntroRun, wait_until
from support.show import DARK_BLUE, INVITATION_HEADING_START, SHOW_LENGTH

PROBE = os.environ.get("VIMBRA_HEAP_PROBE", "")

# Everything the intro holds comes with the show's scenes and the invitation's first frames (its glyph pages
# among them); from SETTLE seconds after the invitation appears nothing more, to the byte.
SETTLE = 10.0
WATCH = 60.0
STEP = 10.0
# What the program holds from malloc (in use in the heap and in blocks mapped on their own), read by a probe
# preloaded into it once a second of frames, between frames. The slack is for a text whose buffer grows once to
# a longer string; a leak of 16 bytes a frame (32 with malloc's header, 60 frames a second) holds 112 KiB more
# after the watch.
HEAP_SLACK = 16 * 1024
# The resident anonymous memory: what a viewer sees, and the driver's own buffers outside malloc. A leak hides
# here for minutes, since freed blocks stay resident in the heap's holes and a leak fills those first; so this
# only bounds growth outside malloc, such as the heap's holes left by the driver's 1 MiB vertex buffers (the
# allocator setting in MemoryPosix.cpp). The bound leaves room for the heap's top to grow by two of glibc's
# 128 KiB pads.
RESIDENT_BOUND_KIB = 256


def anonymous_kib(pid):
    """The process's resident anonymous memory (RssAnon), in KiB."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("RssAnon:"):
                return int(line.split()[1])
    raise AssertionError("no RssAnon for %d" % pid)


def heap_bytes(log):
    """The probe's latest note: (frames drawn, bytes held from malloc)."""
    with open(log) as f:
        lines = [line.split() for line in f.read().splitlines()]
    if not lines:
        raise AssertionError("the heap probe noted nothing: was it preloaded?")
    frames, held = lines[-1]
    return int(frames), int(held)


class Memory(unittest.TestCase):
    @unittest.skipIf("ASAN_OPTIONS" in os.environ,
                     "AddressSanitizer's allocator stands in for glibc's and its quarantine holds freed memory: "
                     "neither the heap the probe reads nor the resident size says anything there")
    def test_invitation_screen_keeps_its_memory(self):
        self.assertTrue(os.path.isfile(PROBE), "VIMBRA_HEAP_PROBE names no probe library: %r" % PROBE)
        log = os.path.join(tempfile.mkdtemp(prefix="vimbra-heap-"), "heap.log")
        with Desktop() as desktop:
            run = IntroRun(desktop, extra_env={"LD_PRELOAD": PROBE, "VIMBRA_HEAP_LOG": log})
            self.addCleanup(run.close)
            run.answer_prompt("Window")
            window = run.intro_window()
            x, y = desktop.geometry(window)[:2]
            box = (x + INVITATION_HEADING_START[0], y + INVITATION_HEADING_START[1]) + INVITATION_HEADING_START[2:]

            def invitation():
                shot = desktop.screenshot()
                return shot.pixel(x + 5, y + 5) == DARK_BLUE and shot.count(box, lambda rgb: rgb != DARK_BLUE) > 50

            self.assertTrue(wait_until(invitation, SHOW_LENGTH + 30.0, interval=0.5),
                            "the invitation screen never came\n" + run.report())
            time.sleep(SETTLE)
            settled_err = run.stderr()
            heap = [heap_bytes(log)]
            resident = [anonymous_kib(run.proc.pid)]
            while len(resident) * STEP <= WATCH:
                time.sleep(STEP)
                self.assertIsNone(run.proc.poll(), "the intro ended on its own: " + run.stderr())
                heap.append(heap_bytes(log))
                resident.append(anonymous_kib(run.proc.pid))
            heap_growth = " ".join("%+d" % (held - heap[0][1]) for _, held in heap[1:])
            resident_growth = " ".join("%+d" % (kib - resident[0]) for kib in resident[1:])
            print("on the invitation screen, every %d s: held from malloc %d bytes, then %s; resident anonymous "
                  "%d KiB, then %s" % (STEP, heap[0][1], heap_growth, resident[0], resident_growth))
            # A probe that stopped noting would make any heap look flat.
            self.assertTrue(all(later[0] > earlier[0] for earlier, later in zip(heap, heap[1:])),
                            "the probe's notes stopped: %r" % heap)
            self.assertLess(heap[-1][1] - heap[0][1], HEAP_SLACK, "the heap grew: " + heap_growth)
            self.assertLess(resident[-1] - resident[0], RESIDENT_BOUND_KIB, "resident memory grew: " + resident_growth)
            self.assertEqual(run.stderr(), settled_err, "the invitation screen wrote to stderr")
            run.key("Escape")
            self.assertEqual(run.wait(10), 0)


if __name__ == "__main__":
    unittest.main()
