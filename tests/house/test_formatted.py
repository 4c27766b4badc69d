"""Every C and C++ source of src/ is as clang-format lays it out by the project's .clang-format (Debian 12's
clang-format 14: another version may lay out some lines otherwise), but for the few NOT_YET names, and the check
finds a file that is not."""
import os
import shutil
import subprocess
import tempfile
import unittest

SOURCE = os.environ.get("VIMBRA_SOURCE_DIR", "")
SUFFIXES = (".cpp", ".hpp", ".h")
# Laid out by hand in the page's protocol work, whose author formats them: the check names them while they are off
# and fails once one is formatted, so it leaves this list.
NOT_YET = ["src/contract/Contract.hpp", "src/web/Show.cpp"]


def clang_format():
    tool = shutil.which("clang-format")
    if tool is None:
        raise RuntimeError("no clang-format: scripts/setup-packages.sh test installs it")
    return tool


def unformatted(root, files):
    """The files among `files` (relative to root, whose .clang-format rules) that clang-format would change."""
    found = []
    for name in files:
        result = subprocess.run([clang_format(), "--dry-run", "--Werror", "--style=file", name], cwd=root,
                                capture_output=True, text=True)
        if result.returncode != 0:
            found.append(name)
    return found


def tracked_sources(root):
    out = subprocess.run(["git", "-C", root, "ls-files", "-z", "src"], capture_output=True, check=True).stdout
    return sorted(n for n in out.decode().split("\0") if n.endswith(SUFFIXES))


class Formatted(unittest.TestCase):
    def test_every_source_of_src_is_formatted(self):
        files = tracked_sources(SOURCE)
        self.assertIn("src/synth/Synth.h", files)
        self.assertEqual(unformatted(SOURCE, files), NOT_YET)

    def test_a_file_laid_out_otherwise_is_found(self):
        with tempfile.TemporaryDirectory() as root:
            shutil.copy(os.path.join(SOURCE, ".clang-format"), root)
            samples = {
                "kept.cpp": 'extern "C"\n{\nint f();\n}\n\nclass A\n{\n  public:\n    int m_a = 0;\n};\n',
                "access.hpp": "class A\n{\npublic:\n    int m_a = 0;\n};\n",
                "extern.h": 'extern "C"\n{\n    int f();\n}\n',
                "brace.cpp": "int f() {\n    return 1;\n}\n",
            }
            for name, text in samples.items():
                with open(os.path.join(root, name), "w") as f:
                    f.write(text)
            self.assertEqual(unformatted(root, sorted(samples)), ["access.hpp", "brace.cpp", "extern.h"])


if __name__ == "__main__":
    unittest.main()
