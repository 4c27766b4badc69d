"""What the tests of the dependency scripts share: running a script for its prefix, running offline in a
private network namespace, where any download fails, and the checks every such script passes."""

import os
import shutil
import subprocess
import tempfile
import unittest


def prefix_of(script):
    """Runs a dependency script and returns the prefix it prints last."""
    made = subprocess.run([script], capture_output=True, text=True)
    if made.returncode != 0:
        raise RuntimeError("%s failed:\n%s" % (script, made.stderr))
    return made.stdout.strip().splitlines()[-1]


def no_network_namespace():
    """Why this user cannot make a private network namespace (a container may forbid it), or None if it can."""
    probe = subprocess.run(["unshare", "-rn", "true"], capture_output=True, text=True)
    return None if probe.returncode == 0 else "no network namespace for this user: " + probe.stderr.strip()


NO_NETWORK_NAMESPACE = no_network_namespace()
needs_network_namespace = unittest.skipIf(NO_NETWORK_NAMESPACE, NO_NETWORK_NAMESPACE)


def offline(*command, **kwargs):
    """Runs in a private network namespace without interfaces, where any download fails."""
    return subprocess.run(["unshare", "-rn", *command], capture_output=True, text=True, **kwargs)


def run_without(script, hidden):
    """Runs a dependency script with a PATH that has every command of this one but the hidden ones."""
    with tempfile.TemporaryDirectory() as bin_dir:
        for directory in os.environ["PATH"].split(os.pathsep):
            if not os.path.isdir(directory):
                continue
            for name in os.listdir(directory):
                link = os.path.join(bin_dir, name)
                if name not in hidden and not os.path.lexists(link):
                    os.symlink(os.path.join(directory, name), link)
        return subprocess.run([shutil.which("sh"), script], capture_output=True, text=True,
                              env=dict(os.environ, PATH=bin_dir))


class ScriptChecks:
    """What every dependency script does: a run that finds its prefix needs no network and rebuilds nothing; a
    missing tool is named with the Debian package that brings it; sources apt cannot reach are said to be so. A
    test module binds them to its script by subclassing with unittest.TestCase and these set."""

    script = ""
    stamp = ""  # the prefix's record of what it was built from, under the prefix
    cache_variable = ""  # the environment variable that chooses the script's cache
    first_source = ""  # the first source package the script fetches
    missing = []  # (hidden commands, the package the message must name)

    @classmethod
    def setUpClass(cls):
        cls.prefix = prefix_of(cls.script)

    @needs_network_namespace
    def test_a_second_run_is_offline_and_builds_nothing(self):
        stamp = os.path.join(self.prefix, self.stamp)
        before = os.stat(stamp).st_mtime_ns
        made = offline(self.script)
        self.assertEqual(made.returncode, 0, made.stderr)
        self.assertEqual(made.stdout.strip().splitlines()[-1], self.prefix)
        self.assertEqual(os.stat(stamp).st_mtime_ns, before)
        self.assertFalse(os.path.exists(self.prefix + ".work"), "a work folder was made")

    def test_a_missing_tool_is_named(self):
        for hidden, package in self.missing:
            with self.subTest(hidden=hidden):
                made = run_without(self.script, hidden)
                self.assertEqual(made.returncode, 1)
                self.assertEqual(made.stdout, "")
                self.assertIn("install Debian's " + package, made.stderr)

    @needs_network_namespace
    def test_no_reachable_sources_is_said(self):
        with tempfile.TemporaryDirectory() as cache:
            made = offline(self.script, env=dict(os.environ, **{self.cache_variable: cache}))
            self.assertEqual(made.returncode, 1)
            self.assertEqual(made.stdout, "")
            self.assertIn("no source package '%s' reachable" % self.first_source, made.stderr)
            self.assertEqual(sorted(os.listdir(cache)), ["apt"], "something was built")
