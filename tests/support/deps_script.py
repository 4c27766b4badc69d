"""What the tests of the dependency scripts share: running a script for its prefix, and running offline in a
private network namespace, where any download fails."""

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
