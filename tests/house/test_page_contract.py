"""The page and the program meet in one place: no JavaScript in the C++ sources, and every hook the program's
library calls on Module is listed in the library's head and set by the page."""
import os
import re
import tempfile
import unittest

SRC = os.environ.get("VIMBRA_SRC", "")
LIBRARY = os.path.join("contract", "contract.js")
PAGE = os.path.join("web", "page", "page.js")
# What puts JavaScript or the page's names into C++.
SCATTERED = re.compile(r"\bEM_JS\b|\bEM_ASM\w*|\bMAIN_THREAD_EM_ASM\w*|\bemscripten_run_script\w*|\bModule\s*[\[.]")
HOOK = re.compile(r"Module\['(\w+)'\]")


def scattered(src):
    """'file:line: text' for every C++ line under src that carries JavaScript or names the page's Module."""
    found = []
    for root, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".cpp", ".hpp", ".h", ".in")):
                continue
            path = os.path.join(root, name)
            with open(path, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    if SCATTERED.search(line):
                        found.append("%s:%d: %s" % (os.path.relpath(path, src), number, line.strip()))
    return found


def unlisted_hooks(library, page):
    """The Module names the library reads that its head does not list, or the page's script never sets."""
    head = library[:library.index("mergeInto")]
    found = []
    for hook in sorted(set(HOOK.findall(library))):
        if not re.search(r"Module\.%s\b" % hook, head):
            found.append("%s: not in the library's head" % hook)
        if not re.search(r"\b%s\s*:" % hook, page):
            found.append("%s: the page never sets it" % hook)
    return found


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


class PageContract(unittest.TestCase):
    def test_no_cpp_source_carries_javascript(self):
        self.assertEqual(scattered(SRC), [])
        # The check finds each way in, in a fixture of its own.
        cases = ["EM_JS(void, f, (), { alert(1); });", "EM_ASM({ console.log($0); }, 1);",
                 "int x = EM_ASM_INT({ return 1; });", "emscripten_run_script(\"alert(1)\");",
                 "// reads Module['audioContext']", "// Module.showEnded()", "int notModule = 0; // EMJS"]
        for line in cases:
            with self.subTest(line), tempfile.TemporaryDirectory() as src:
                with open(os.path.join(src, "Show.cpp"), "w", encoding="utf-8") as f:
                    f.write("// a file\n%s\n" % line)
                self.assertEqual(len(scattered(src)), 0 if "EMJS" in line else 1, line)

    def test_every_hook_the_library_calls_is_listed_and_set_by_the_page(self):
        library = read(os.path.join(SRC, LIBRARY))
        self.assertTrue(HOOK.findall(library), "the library calls no hook: the pattern no longer matches")
        self.assertEqual(unlisted_hooks(library, read(os.path.join(SRC, PAGE))), [])
        # A hook renamed on one side only is found.
        renamed = library.replace("Module['showFailed']", "Module['showFailure']")
        self.assertEqual(unlisted_hooks(renamed, read(os.path.join(SRC, PAGE))),
                         ["showFailure: not in the library's head", "showFailure: the page never sets it"])


if __name__ == "__main__":
    unittest.main()
