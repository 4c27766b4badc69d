"""Lists the cases of a test module as Class.test_name, one a line, for the CMake helper that makes a ctest test of
each. Read from the source, nothing imported: a case may come from a class of a module beside it (as the browser
tests share their page behaviours), so the bases imported from a sibling module are read too."""

import ast
import os
import sys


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
    """The test methods of a class and of its bases from this module or a sibling one, in unittest's order; and
    whether it is a unittest.TestCase."""
    found, imported = classes(path)
    if name not in found:
        if name in imported and os.path.exists(os.path.join(folder, imported[name][0] + ".py")):
            module, original = imported[name]
            return methods(folder, os.path.join(folder, module + ".py"), original, seen)
        return set(), False
    bases, tests = found[name]
    names, is_case = set(tests), False
    for base in bases:
        if base in ("unittest.TestCase", "TestCase"):
            is_case = True
        elif base not in seen:
            more, case = methods(folder, path, base, seen + (name,))
            names |= more
            is_case = is_case or case
    return names, is_case


def cases(path):
    folder = os.path.dirname(os.path.abspath(path))
    listed = []
    for name in classes(path)[0]:
        tests, is_case = methods(folder, path, name)
        if is_case:
            listed += ["%s.%s" % (name, test) for test in sorted(tests)]
    return listed


if __name__ == "__main__":
    print("\n".join(cases(sys.argv[1])))
