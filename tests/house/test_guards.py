"""The compile-time guards hold: the members' order the teardown rests on (Intro.hpp) and SFML's own types behind
the desktop's gfx names (tests/unit/gfx_seam_test.cpp). The real headers compile, and a copy of them with the fault
made fails to, with the guard's own message."""
import os
import shutil
import subprocess
import tempfile
import unittest

SRC = os.environ.get("VIMBRA_SRC", "")
CXX = os.environ.get("VIMBRA_CXX", "")
GFX_SEAM_TEST = os.environ.get("VIMBRA_GFX_SEAM_TEST", "")

INTRO = '#include "app/Intro.hpp"\n'

# (name, what is compiled, changes to the copy of src/ as (file, text, replacement), the message it must fail with)
FAULTS = [
    ("jingle_before_its_buffer", INTRO,
     [("app/Intro.hpp", "    sound::SoundBuffer m_jingleBuffer;\n    sound::Sound m_jingle;\n",
       "    sound::Sound m_jingle;\n    sound::SoundBuffer m_jingleBuffer;\n")],
     "declare each sound after its buffer"),
    ("soundtrack_before_the_window", INTRO,
     [("app/Application.hpp", "    gfx::Window m_window;\n", ""),
      ("app/Application.hpp", "    sound::Sound m_music;\n", "    sound::Sound m_music;\n    gfx::Window m_window;\n")],
     "all audio goes before the window"),
    ("timeline_before_the_sounds", INTRO,
     [("app/Intro.hpp", "    LiveTimeline m_liveTimeline{m_jingle, m_music};\n", ""),
      ("app/Intro.hpp", "    std::int16_t m_bpm", "    LiveTimeline m_liveTimeline{m_jingle, m_music};\n    std::int16_t m_bpm")],
     "before the sounds it reads"),
    ("a_wrapper_behind_a_gfx_name", None,
     [("gfx/Gfx.hpp", "using Text = sf::Text;", "struct Text : sf::Text\n{\n};")],
     "gfx::Text must be sf::Text"),
]


def compile_against(changes, source):
    """Compiles source (None: the gfx seam test) against a copy of src/ with the changes made: (ok, messages)."""
    with tempfile.TemporaryDirectory() as root:
        copy = os.path.join(root, "src")
        shutil.copytree(SRC, copy)
        for file, text, replacement in changes:
            path = os.path.join(copy, file)
            with open(path, encoding="utf-8") as f:
                content = f.read()
            if text not in content:
                raise AssertionError(f"{file} no longer holds {text!r}: the fault cannot be made")
            with open(path, "w", encoding="utf-8") as f:
                f.write(content.replace(text, replacement, 1))
        main = GFX_SEAM_TEST
        if source is not None:
            main = os.path.join(root, "main.cpp")
            with open(main, "w", encoding="utf-8") as f:
                f.write(source)
        run = subprocess.run([CXX, "-std=c++17", "-fsyntax-only", '-DVIMBRA_EVENT_URL="https://party.example/"',
                              "-I", copy, main], capture_output=True, text=True)
        return run.returncode == 0, run.stderr


@unittest.skipUnless(SRC and CXX and GFX_SEAM_TEST, "needs VIMBRA_SRC, VIMBRA_CXX and VIMBRA_GFX_SEAM_TEST")
class Guards(unittest.TestCase):
    def test_the_real_headers_pass_the_guards(self):
        for source in (INTRO, None):
            ok, messages = compile_against([], source)
            self.assertTrue(ok, messages)

    def test_each_fault_fails_the_build_with_its_guards_message(self):
        for name, source, changes, message in FAULTS:
            with self.subTest(name):
                ok, messages = compile_against(changes, source)
                self.assertFalse(ok, "the fault compiled")
                self.assertIn(message, messages)


if __name__ == "__main__":
    unittest.main()
