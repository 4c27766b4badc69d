"""Commit subjects fit in 72 characters, so `git log --oneline` reads as a table of contents; the story goes in
the body. Commits from before the rule are left as they were written."""
import os
import subprocess
import tempfile
import unittest

SOURCE = os.environ.get("VIMBRA_SOURCE_DIR", "")
LIMIT = 72
# The last commit written before the rule.
BEFORE_THE_RULE = "395f58b"


def long_subjects(root, since):
    """'hash: subject' for every commit after since whose subject runs past the limit."""
    out = subprocess.run(["git", "-C", root, "log", "--format=%h %s", since + "..HEAD"], capture_output=True,
                         check=True, text=True).stdout
    return [line.replace(" ", ": ", 1) for line in out.splitlines() if len(line.split(" ", 1)[1]) > LIMIT]


def git(root, *args):
    subprocess.run(["git", "-C", root, *args], check=True, capture_output=True)


class CommitSubjects(unittest.TestCase):
    def test_every_subject_since_the_rule_fits(self):
        known = subprocess.run(["git", "-C", SOURCE, "cat-file", "-e", BEFORE_THE_RULE + "^{commit}"],
                               capture_output=True)
        if known.returncode != 0:
            self.skipTest("no history back to %s here (not a git checkout, or a shallow one)" % BEFORE_THE_RULE)
        self.assertEqual(long_subjects(SOURCE, BEFORE_THE_RULE), [])

    def test_a_long_subject_is_found_and_a_long_body_is_not(self):
        with tempfile.TemporaryDirectory(prefix="vimbra-house-") as root:
            git(root, "init", "-q")
            git(root, "-c", "user.name=t", "-c", "user.email=t@t", "commit", "-q", "--allow-empty", "-m", "base")
            git(root, "-c", "user.name=t", "-c", "user.email=t@t", "commit", "-q", "--allow-empty",
                "-m", "x" * LIMIT, "-m", "y" * 200)
            git(root, "-c", "user.name=t", "-c", "user.email=t@t", "commit", "-q", "--allow-empty",
                "-m", "z" * (LIMIT + 1))
            found = long_subjects(root, "HEAD~2")
        self.assertEqual(len(found), 1)
        self.assertTrue(found[0].endswith(": " + "z" * (LIMIT + 1)), found)


if __name__ == "__main__":
    unittest.main()
