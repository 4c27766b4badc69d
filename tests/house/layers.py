"""The layers of src/ and the check that refuses an include running back up them."""
import os
import re

# Each folder of src/ and the folders it may include from (besides itself).
LAYERS = {
    "texts": set(),
    "media": set(),
    "platform": {"texts"},
    "gfx": set(),
    "sound": {"gfx"},
    "app": {"texts", "media", "platform", "gfx", "sound"},
    "scenes": {"texts", "media", "platform", "gfx", "sound", "app"},
    "show": {"texts", "media", "platform", "gfx", "sound", "app", "scenes"},
    "intro": {"texts", "media", "platform", "gfx", "sound", "app", "scenes", "show"},
    "capture": {"texts", "media", "platform", "gfx", "sound", "app", "scenes", "show"},
    "web": {"texts", "media", "platform", "gfx", "sound", "app", "scenes", "show"},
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
