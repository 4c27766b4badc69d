"""Decoded tracks and where they sit in a recording, sample for sample: the check that a recording holds the
first track from its first sample to a hand-over, then the second track exactly, then silence. The Windows
intro's recording by SDL's disk driver and a page's by the injected recorder are both held to it; a recording
at another rate, resampled by a browser, is held to the tracks by correlation instead."""

import array
import subprocess

from support.numbers import SAMPLE_RATE as RATE

FRAME = 4  # bytes of one stereo 16-bit sample frame
BLOCK = 128  # frames Web Audio renders at a time


def decoded(path):
    """A track's samples as a recording holds them: interleaved signed 16-bit little-endian stereo at the tracks'
    rate."""
    return subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "s16le", "-ac", "2", "-ar", str(RATE), "-"],
                          capture_output=True, check=True).stdout


def first_sound(data):
    """The byte offset of the first frame that is not silence, or None."""
    stripped = data.lstrip(b"\0")
    return None if not stripped else (len(data) - len(stripped)) // FRAME * FRAME


def exact_prefix(data, start, track):
    """How many bytes of track data holds from start on, to the frame: found by blocks, then frame by frame."""
    n, step = 0, FRAME * BLOCK
    while n < len(track) and data[start + n:start + n + step] == track[n:n + step]:
        n += step
    while n < len(track) and data[start + n:start + n + FRAME] == track[n:n + FRAME]:
        n += FRAME
    return min(n, len(track))


def where(byte):
    return "%.4f s (frame %d, block %d)" % (byte / FRAME / RATE, byte // FRAME, byte // FRAME // BLOCK)


def check_sequence(data, first, second, hand_off, latest):
    """Why a recording is not the first track's samples from its first one until a hand-over hand_off to
    latest seconds into it, then every sample of the second track, then silence for a second at least;
    None when it is. Second part: what was found, as text."""
    onset = first_sound(data)
    if onset is None:
        return "the recording is silent", ""
    start = onset - first_sound(first)
    if start < 0:
        return "the first track's opening is missing", ""
    exact = exact_prefix(data, start, first)
    found = "first track exact for %s" % where(exact)
    # The hand-over is where the second track's samples begin; the first track's samples may run on a few frames
    # past it where both tracks happen to agree, so it is looked for from there back.
    earliest = int(hand_off * RATE) * FRAME
    for handed in range(exact, max(earliest, exact - FRAME * BLOCK) - FRAME, -FRAME):
        if exact_prefix(data, start + handed, second) == len(second):
            seconds = handed / FRAME / RATE
            found += "; second track from %.4f s into the first, exact to its end" % seconds
            if not hand_off <= seconds <= latest:
                return "the second track starts %.4f s into the first, not from %.4f to %.4f s" % (
                    seconds, hand_off, latest), found
            tail = data[start + handed + len(second):]
            if tail.strip(b"\0"):
                return "sound %s after the second track's end" % where(len(tail) - len(tail.lstrip(b"\0"))), found
            if len(tail) < RATE * FRAME:
                return "less than a second recorded after the second track", found
            return None, found
    if exact < earliest:
        return "the first track stops matching at %s" % where(exact), found
    return "no exact second track after %s of the first: %s" % (where(exact), after_first(data, start + exact, second)), \
        found


def after_first(data, at, second, reach=8192):
    """What follows where the first track stops matching, as text: the second track from a later frame of its own
    (its opening skipped), or from its start after some frames of something else (a gap), or neither."""
    matching = exact_prefix(data, at, second)
    if matching:
        return "the second track starts there but stops matching at %s of it" % where(matching)
    probe = FRAME * 1024
    for skipped in range(1, reach):
        if data[at:at + probe] == second[skipped * FRAME:skipped * FRAME + probe]:
            return "the second track follows from its frame %d on, its opening skipped" % skipped
    head = data.find(second[:probe], at, at + reach * FRAME + probe)
    while head >= 0 and (head - at) % FRAME:
        head = data.find(second[:probe], head + 1, at + reach * FRAME + probe)
    if head >= 0:
        gap = data[at:head]
        return "the second track starts %d frames later, after %s" % (
            (head - at) // FRAME, "silence" if not gap.strip(b"\0") else "other sound")
    return "the second track is not found within %d frames" % reach


def mono(track):
    """A track's frames as the mean of its two channels."""
    samples = array.array("h")
    samples.frombytes(track)
    return [(samples[i] + samples[i + 1]) / 2 for i in range(0, len(samples), 2)]


def smoothed(values):
    return [(a + b) / 2 for a, b in zip(values, values[1:])]


def correlation(a, b):
    n = len(a)
    mean_a, mean_b = sum(a) / n, sum(b) / n
    ab = sum((x - mean_a) * (y - mean_b) for x, y in zip(a, b))
    aa = sum((x - mean_a) ** 2 for x in a)
    bb = sum((y - mean_b) ** 2 for y in b)
    return ab / (aa * bb) ** 0.5 if aa and bb else (1.0 if aa == bb else 0.0)


def check_correlated(data, begin, rate, tracks, block=4096, least=0.95, reach=64):
    """Why a recording at another rate than the tracks' is not them, resampled, where they were started; None when it
    is. data: the recording from context frame begin on, at rate frames a second; tracks: (context second it
    starts, its samples at RATE) in order, each playing until the next starts. Every block of the recording is held
    to its stretch of the tracks by their correlation (the browser's resampler is not ours, so no sample is exact),
    at one lag found on the first block with sound; then a second of silence. Second part: what was found."""
    heard = mono(data)
    sources = [(start, mono(track)) for start, track in tracks]
    end = sources[-1][0] + len(sources[-1][1]) / RATE

    def expected(frame):
        t = (begin + frame) / rate
        value = 0.0
        for (start, samples), later in zip(sources, sources[1:] + [(float("inf"), None)]):
            if start <= t < later[0]:
                at = (t - start) * RATE
                i = int(at)
                if i + 1 < len(samples):
                    value = samples[i] + (samples[i + 1] - samples[i]) * (at - i)
        return value

    first = next((i for i, v in enumerate(heard) if v), None)
    if first is None:
        return "the recording is silent", ""
    last = int((end - begin / rate) * rate)
    if last + rate > len(heard):
        return "the recording ends %.2f s before a second after the last track" % ((last + rate - len(heard)) / rate), ""
    # Both through a two-frame mean, which takes out what lies near the rate's limit, where resamplers differ most.
    model = smoothed([expected(i) for i in range(last + reach + 1)])
    heard = smoothed(heard)
    probe = heard[first:first + block]
    lag = max(range(-reach, reach + 1), key=lambda d: correlation(probe, model[max(0, first + d):][:len(probe)])
              if first + d >= 0 else -1)
    worst, where_worst, blocks = 1.0, None, 0
    for at in range(first, last - block, block):
        got, want = heard[at:at + block], model[at + lag:at + lag + block]
        if not any(want) and not any(got):
            continue
        blocks += 1
        r = correlation(got, want)
        if r < worst:
            worst, where_worst = r, at
    found = "%d blocks of %d frames at %d Hz, lag %d frames, the least correlated %.4f at %.2f s" % (
        blocks, block, rate, lag, worst, (where_worst or 0) / rate)
    if worst < least:
        return "a block %.2f s in correlates %.4f with the tracks" % (where_worst / rate, worst), found
    if any(heard[last + reach:last + rate]):
        return "sound after the last track's end", found
    return None, found
