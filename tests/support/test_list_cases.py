"""The lister that makes one ctest test of each case finds every case unittest would run, wherever its class
takes them from, and stops rather than leave a case out."""

import os
import tempfile
import textwrap
import unittest

from support.list_cases import cases


class ListCases(unittest.TestCase):
    def listed(self, files):
        """The cases of test_it.py among files (name -> source), written into a fresh folder."""
        with tempfile.TemporaryDirectory() as folder:
            for name, source in files.items():
                with open(os.path.join(folder, name), "w") as f:
                    f.write(textwrap.dedent(source))
            return cases(os.path.join(folder, "test_it.py"))

    def test_cases_from_the_class_its_bases_a_sibling_and_the_support_package(self):
        listed = self.listed({
            "shared.py": """
                class Shared:
                    def test_from_a_sibling(self): pass
            """,
            "test_it.py": """
                import unittest
                from shared import Shared
                from support.deps_script import ScriptChecks

                class Failure(RuntimeError):
                    def test_not_a_case(self): pass

                class Mixin:
                    def test_from_a_mixin(self): pass
                    def helper(self): pass

                class Direct(unittest.TestCase):
                    def test_b(self): pass
                    def test_a(self): pass

                class Mixed(Mixin, Shared, unittest.TestCase):
                    def test_own(self): pass

                class Script(ScriptChecks, unittest.TestCase):
                    pass
            """,
        })
        self.assertEqual(listed, [
            "Direct.test_a", "Direct.test_b",
            "Mixed.test_from_a_mixin", "Mixed.test_from_a_sibling", "Mixed.test_own",
            "Script.test_a_missing_tool_is_named", "Script.test_a_second_run_is_offline_and_builds_nothing",
            "Script.test_no_reachable_sources_is_said",
        ])

    def test_a_base_it_cannot_read_stops_the_listing(self):
        with self.assertRaises(SystemExit) as stopped:
            self.listed({"test_it.py": """
                import unittest
                from elsewhere import Behaviours

                class Cases(Behaviours, unittest.TestCase):
                    def test_own(self): pass
            """})
        self.assertIn("Behaviours", str(stopped.exception))


if __name__ == "__main__":
    unittest.main()
