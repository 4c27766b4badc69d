"""Lists the cases of a test module as Class.test_name, one a line, for the CMake helper that makes a ctest test of
each. Read from the source, nothing imported: a case may come from a class of a module beside it (as the browser
tests share their page behaviours) or of the support package, so the bases imported from those are read too. A
base it cannot read is an error, not a case left out."""

import ast
import os
import sys

TESTS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def classes(path):
    """A module's classes as name -> (bases, test methods), and the sibling modules its names come from."""
    with open(path, encoding="utf-8") as f:
        tree = ast.parse(f.read(), path)
    found, imported = {}, {}
    for node in tree.body:
        if isinstance(node, ast.ImportFrom) and node.module and node.level == 0:
            for alias in node.names:
                imported[alias.asname or alias.name] = (node.module, alias.name)
        elif isinstance(node, ast.ClassDef):
            bases = [ast.unparse(base) for base in node.bases]
            tests = [item.name for item in node.body
                     if isinstance(item, (ast.FunctionDef, ast.AsyncFunctionDef)) and item.name.startswith("test")]
            found[node.name] = (bases, tests)
    return found, imported


def methods(folder, path, name, seen=()):
    """The test methods of a class and of its bases from this module, a sibling one or the support package;
    whether it is a unittest.TestCase; and the bases it could not read."""
    found, imported = classes(path)
    if name not in found:
        module, original = imported.get(name, (None, None))
        for source in (os.path.join(folder, "%s.py" % module), os.path.join(TESTS, *module.split(".")) + ".py") \
                if module else ():
            if os.path.exists(source):
                return methods(folder, source, original, seen)
        return set(), False, [name]
    bases, tests = found[name]
    names, is_case, unread = set(tests), False, []
    for base in bases:
        if base in ("unittest.TestCase", "TestCase"):
            is_case = True
        elif base not in seen:
            more, case, missing = methods(folder, path, base, seen + (name,))
            names |= more
            is_case = is_case or case
            unread += missing
    return names, is_case, unread


def cases(path):
    folder = os.path.dirname(os.path.abspath(path))
    listed = []
    for name in classes(path)[0]:
        tests, is_case, unread = methods(folder, path, name)
        if is_case and unread:
            raise SystemExit("%s: cannot read %s, a base of the test case %s" % (path, ", ".join(unread), name))
        if is_case:
            listed += ["%s.%s" % (name, test) for test in sorted(tests)]
    return listed


if __name__ == "__main__":
    print("\n".join(cases(sys.argv[1])))
