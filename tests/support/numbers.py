"""The show's numbers for the Python tests, read from tests/show.json, which the C++ tests read too
(tests/common/ShowNumbers)."""

import json
import os

TESTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
with open(os.path.join(TESTS, "show.json")) as _f:
    NUMBERS = json.load(_f)
SAMPLE_RATE = NUMBERS["sampleRate"]
TEMPO = NUMBERS["tempo"]
BEAT = 60.0 / TEMPO
HAND_OFF = NUMBERS["handOver"]  # seconds of jingle before the soundtrack starts
SOUNDTRACK = NUMBERS["soundtrackFrames"] / SAMPLE_RATE
SHOW_LENGTH = HAND_OFF + SOUNDTRACK
JINGLE_STEP = 60.0 / (NUMBERS["jingleTempo"] * NUMBERS["jingleStepsPerBeat"])  # seconds
# The invitation's heading begins left of the greetings heading: ink here is the invitation screen.
INVITATION_HEADING_START = tuple(NUMBERS["invitation"]["headingStart"])
INVITATION_HEADING = tuple(NUMBERS["invitation"]["heading"])
INVITATION_BODY = tuple(NUMBERS["invitation"]["body"])
DARK_BLUE = tuple(NUMBERS["darkBlue"])
CANVAS = "#" + NUMBERS["canvas"]  # the page's canvas, as a selector
