"""The layers of src/ and the check that refuses an include running back up them."""
import os
import re

# The layers of src/, the one table of them: each folder is a library over the layers below it, lowest first, with
# what it holds and the folders it may include from besides itself. src/CMakeLists.txt and the README point here.
LAYERS = {
    # every word the intro shows and the build-time event address (header only)
    "texts": set(),
    # the browser build's contract with its page: what the program and the page call of each other
    "contract": set(),
    # the embedded font, tracks and icon, and their lookup (in a browser, the page's streams of the tracks)
    "media": {"contract"},
    # one header per seam, one file per platform: prompt, page opener, memory, entry, failure reports
    "platform": {"texts", "contract"},
    # the drawing and system names the show uses: SFML's own, or our WebGL backend (gfx/web/)
    "gfx": set(),
    # the two sounds' seam: SFML's own, or ours over SDL2 (sound/sdl/), Web Audio (sound/web/) or nothing
    # (sound/silent/)
    "sound": {"gfx", "contract"},
    # the music made from the SID tunes: libsidplayfp's emulation and our mastering, for sidrender and the web
    # build only (libsidplayfp is GPL-2+: the desktop, Windows and capture programs never link it); it renders at
    # the sound seam's track rate, and no layer below it includes it
    "synth": {"sound"},
    # Application, Intro's declaration, window, events, loading, the timeline seam
    "app": {"texts", "contract", "media", "platform", "gfx", "sound"},
    # the sequencer, the music clock, the toolkit and one file per scene (Intro's members)
    "scenes": {"texts", "contract", "media", "platform", "gfx", "sound", "app"},
    # one frame of the show and the watch on its sound, shared by the three programs
    "show": {"texts", "contract", "media", "platform", "gfx", "sound", "app", "scenes"},
    # the programs: the intro's entry and frame loop; the capture into a video file; the browser's show
    "intro": {"texts", "contract", "media", "platform", "gfx", "sound", "app", "scenes", "show"},
    "capture": {"texts", "contract", "media", "platform", "gfx", "sound", "app", "scenes", "show"},
    "web": {"texts", "contract", "media", "platform", "gfx", "sound", "app", "scenes", "show", "synth"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
SOURCE_SUFFIXES = (".hpp", ".cpp", ".h", ".in")


def violations(src):
    """Lists "file: includes target" for every include that a layer may not make; unknown folders count too."""
    found = []
    for folder in sorted(os.listdir(src)):
        path = os.path.join(src, folder)
        if not os.path.isdir(path):
            continue
        if folder not in LAYERS:
            found.append(f"{folder}/: a folder that is no layer")
            continue
        allowed = LAYERS[folder] | {folder}
        for root, _, files in os.walk(path):
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                file = os.path.join(root, name)
                with open(file, encoding="utf-8") as f:
                    text = f.read()
                for target in INCLUDE.findall(text):
                    layer = target.split("/")[0] if "/" in target else None
                    if layer is None:
                        found.append(f"{os.path.relpath(file, src)}: includes {target} without its layer")
                    elif layer not in allowed:
                        found.append(f"{os.path.relpath(file, src)}: includes {target}")
    return found
