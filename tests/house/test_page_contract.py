"""The page and the program meet in one place: no JavaScript in the C++ sources, every hook the program's library
calls on Module is listed in the library's head and set by the page, the build holds the linked program to the
contract's lists, and the page's parts take their numbers and messages from their one protocol module."""
import importlib.util
import os
import re
import tempfile
import unittest

SRC = os.environ.get("VIMBRA_SRC", "")
LIBRARY = os.path.join("contract", "contract.js")
PAGE = os.path.join("web", "page", "page.js")
HEADER = os.path.join("contract", "Contract.hpp")
PROTOCOL = os.path.join("web", "page", "protocol.js")
# The page's parts, which speak the protocol, and the program's library, which speaks it to the player.
PARTS = [os.path.join("web", "page", name) for name in ("page.js", "synth-worker.js", "player.js")]
CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-web-contract.py")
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


def checker():
    found = importlib.util.spec_from_file_location("check_web_contract", CHECKER)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def protocol_numbers(protocol):
    """The protocol's numeric constants by name."""
    return {name: value for name, value in re.findall(r"^export const (\w+) = ([0-9.]+);", protocol, re.M)}


def protocol_kinds(protocol):
    return set(re.findall(r"kind: '(\w+)'", protocol))


def drift(part, text, numbers, kinds):
    """What a part of the page does outside the protocol: a protocol number of its own, a name of the protocol's it
    uses without importing it, a message kind the protocol does not build."""
    found = []
    imported = set()
    for names in re.findall(r"import \{([^}]*)\} from '\./protocol\.js'", text):
        imported |= {name.strip() for name in names.split(",")}
    whole = re.search(r"import \* as (\w+) from '\./protocol\.js'", text)
    if not imported and not whole and "Module['protocol']" not in text:
        found.append("%s: does not import protocol.js" % part)
    code = re.sub(r"//[^\n]*", "", text)
    for name, value in numbers.items():
        if float(value) >= 100 and re.search(r"(?<![\w.])%s(?![\w.])" % re.escape(value), code):
            found.append("%s: its own %s (protocol.js's %s)" % (part, value, name))
        used = re.search(r"(?<![\w.'])%s\b" % name, code)
        if used and name not in imported and not whole:
            found.append("%s: uses %s without importing it" % (part, name))
    for kind in set(re.findall(r"kind === '(\w+)'", code)) - kinds:
        found.append("%s: hears a message kind the protocol has not: %s" % (part, kind))
    return found


GLUE = """
var asmLibraryArg = {"a": _vimbra_page_started, "b": _emscripten_memcpy_big, "c": _vimbra_audio_now};
var _vimbra_start = Module["_vimbra_start"] = function() {};
var _malloc = Module["_malloc"] = function() {};
var ___errno_location = Module["___errno_location"] = function() {};
"""
HEADER_FIXTURE = """
#define VIMBRA_WEB_IMPORTS(X) \\
    X(vimbra_page_started) \\
    X(vimbra_audio_now)

#define VIMBRA_WEB_EXPORTS(X) \\
    X(vimbra_start) \\
    X(malloc)
"""
LIBRARY_FIXTURE = """mergeInto(LibraryManager.library, {
  vimbra_page_started: function() {},
  vimbra_audio_now__deps: [],
  vimbra_audio_now: function() {},
});"""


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

    def test_the_build_holds_the_program_to_the_contracts_lists(self):
        check = checker()
        self.assertEqual(check.problems(GLUE, HEADER_FIXTURE, LIBRARY_FIXTURE), [])
        # The real lists are read: a name each, none doubled.
        header = read(os.path.join(SRC, HEADER))
        imports, exports = check.listed(header, "VIMBRA_WEB_IMPORTS"), check.listed(header, "VIMBRA_WEB_EXPORTS")
        self.assertIn("vimbra_audio_start", imports)
        self.assertIn("vimbra_start", exports)
        self.assertEqual(len(set(imports + exports)), len(imports + exports))
        library = read(os.path.join(SRC, LIBRARY))
        self.assertEqual(sorted(re.findall(r"^  (vimbra_\w+): function", library, re.M)), sorted(imports))
        cases = [
            ("an export the list lacks", GLUE + 'var _vimbra_extra = Module["_vimbra_extra"] = 0;', HEADER_FIXTURE,
             LIBRARY_FIXTURE, "exported but not listed in VIMBRA_WEB_EXPORTS: vimbra_extra"),
            ("a listed export not exported", GLUE.replace('Module["_malloc"]', 'Module["_other"]'),
             HEADER_FIXTURE, LIBRARY_FIXTURE, "listed as an export but not exported: malloc"),
            ("an import the list lacks", GLUE.replace("_emscripten_memcpy_big", "_vimbra_secret"), HEADER_FIXTURE,
             LIBRARY_FIXTURE, "imported but not listed in VIMBRA_WEB_IMPORTS: vimbra_secret"),
            ("a listed import contract.js lacks", GLUE, HEADER_FIXTURE,
             LIBRARY_FIXTURE.replace("vimbra_audio_now: function", "vimbra_audio_then: function"),
             "listed as an import but contract.js does not define it: vimbra_audio_now"),
        ]
        for name, glue, header, library, problem in cases:
            with self.subTest(name):
                self.assertIn(problem, check.problems(glue, header, library))

    def test_the_pages_parts_take_their_numbers_and_messages_from_the_protocol(self):
        protocol = read(os.path.join(SRC, PROTOCOL))
        numbers, kinds = protocol_numbers(protocol), protocol_kinds(protocol)
        self.assertEqual(numbers.get("TRACK_RATE"), "44100")
        self.assertIn("PIECE_FRAMES", numbers)
        self.assertTrue({"lengths", "made", "holds", "fellBehind"} <= kinds, kinds)
        for part in PARTS + [LIBRARY]:
            with self.subTest(part):
                self.assertEqual(drift(part, read(os.path.join(SRC, part)), numbers, kinds), [])
        # Each way out of the protocol is found.
        planted = [
            ("const PIECE = 4096;\nimport {TRACK_RATE} from './protocol.js';\n", "its own 4096"),
            ("import {TRACK_RATE} from './protocol.js';\nconst n = PIECE_FRAMES;\n", "uses PIECE_FRAMES"),
            ("import {TRACK_RATE} from './protocol.js';\nif (m.kind === 'ready') go();\n", "kind the protocol"),
            ("const rate = 44100;\n", "does not import"),
        ]
        for text, problem in planted:
            with self.subTest(text):
                found = drift("fixture.js", text, numbers, kinds)
                self.assertTrue(any(problem in line for line in found), found)
        # The program's own rate is held to the protocol's by the build, which reads it from protocol.js.
        cmake = read(os.path.join(SRC, "CMakeLists.txt"))
        self.assertIn("TRACK_RATE", cmake)
        self.assertIn("VIMBRA_PROTOCOL_TRACK_RATE == sound::trackSampleRate", read(os.path.join(SRC, "web", "Show.cpp")))


if __name__ == "__main__":
    unittest.main()
