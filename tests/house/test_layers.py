"""The house keeps its layers: src/ has no include that runs back up, and the check catches one that does."""
import os
import tempfile
import unittest

from layers import LAYERS, violations


def write(root, path, text):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w", encoding="utf-8") as f:
        f.write(text)


class Layers(unittest.TestCase):
    def test_the_source_tree_keeps_its_layers(self):
        src = os.environ["VIMBRA_SRC"]
        self.assertEqual(violations(src), [])
        # Every layer the table names is a real folder, so a renamed folder cannot slip past the check.
        for layer in LAYERS:
            self.assertTrue(os.path.isdir(os.path.join(src, layer)), layer)

    def test_includes_are_refused_or_allowed_by_layer(self):
        cases = [
            # (file, include, refused)
            ("media/Loading.cpp", "app/Intro.hpp", True),
            ("platform/PromptGtk.cpp", "app/Application.hpp", True),
            ("platform/PromptGtk.cpp", "media/Assets.hpp", True),
            ("media/Assets.cpp", "platform/Report.hpp", True),
            ("app/Application.cpp", "scenes/Toolkit.hpp", True),
            ("scenes/Title.cpp", "intro/Run.hpp", True),
            ("intro/main.cpp", "capture/Capture.hpp", True),
            ("app/Loading.cpp", "Intro.hpp", True),
            ("app/Loading.cpp", "media/Assets.hpp", False),
            ("scenes/Title.cpp", "app/Intro.hpp", False),
            ("capture/main.cpp", "scenes/Marks.hpp", False),
            ("platform/PromptGtk.cpp", "texts/Texts.hpp", False),
            ("sound/sdl/Sound.cpp", "media/Assets.hpp", True),
            ("sound/Sound.hpp", "app/Timeline.hpp", True),
            ("app/Timeline.hpp", "sound/Sound.hpp", False),
            ("capture/Capture.cpp", "sound/Sound.hpp", False),
            ("synth/Master.hpp", "sound/TrackRate.hpp", False),
            ("sound/web/Sound.cpp", "synth/Synth.h", True),
        ]
        for file, include, refused in cases:
            with self.subTest(file=file, include=include), tempfile.TemporaryDirectory() as src:
                write(src, file, f'// x\n#include "{include}"\n#include <vector>\n')
                found = violations(src)
                self.assertEqual(bool(found), refused, found)

    def test_an_unknown_folder_is_refused(self):
        with tempfile.TemporaryDirectory() as src:
            write(src, "misc/Util.cpp", "// nothing\n")
            self.assertEqual(violations(src), ["misc/: a folder that is no layer"])
        self.assertNotIn("misc", LAYERS)


if __name__ == "__main__":
    unittest.main()
