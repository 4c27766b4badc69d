"""What the tests of the dependency scripts share: running a script for its prefix, and running offline in a
private network namespace, where any download fails."""

import subprocess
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
