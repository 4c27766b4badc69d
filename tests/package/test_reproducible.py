"""Two release builds of one commit, each in a build folder of its own, pack into byte-identical .deb
files, as `make package` makes them."""

import glob
import io
import os
import shutil
import subprocess
import tarfile
import tempfile
import unittest

SOURCE = os.environ.get("VIMBRA_SOURCE_DIR", "")
# Run by hand, without ctest's work folder, a fresh temporary one: never the current folder.
WORK = os.environ.get("VIMBRA_PACKAGE_WORK") or tempfile.mkdtemp(prefix="vimbra-reproducible-")
JOBS = os.environ.get("VIMBRA_JOBS", "2")

debs = {}  # build folder name -> {file name: path}


def run(*command, **kwargs):
    made = subprocess.run(command, capture_output=True, text=True, **kwargs)
    if made.returncode != 0:
        raise RuntimeError("{} failed:\n{}{}".format(" ".join(command), made.stdout[-4000:], made.stderr[-4000:]))
    return made.stdout


def release(name):
    build = os.path.join(WORK, name)
    run("cmake", "-S", SOURCE, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DVIMBRA_TESTS=OFF")
    run("cmake", "--build", build, "-j" + JOBS)
    dist = os.path.join(WORK, name + "-dist")
    # No SOURCE_DATE_EPOCH from outside: the packaging takes the last commit's time itself.
    env = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}
    run("cpack", "-G", "DEB", "--config", os.path.join(build, "CPackConfig.cmake"), "-B", dist, cwd=build, env=env)
    return {os.path.basename(p): p for p in glob.glob(os.path.join(dist, "*.deb"))}


def setUpModule():
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    for name in ("release-a", "second-release-b"):
        debs[name] = release(name)


def members(deb):
    """The .deb's members, with its control and data archives opened up: name -> (header, bytes)."""
    out = {}
    for name in run("ar", "t", deb).split():
        data = subprocess.run(["ar", "p", deb, name], capture_output=True, check=True).stdout
        out[name] = ("", data)
        if name.startswith(("control.tar", "data.tar")):
            with tarfile.open(fileobj=io.BytesIO(data)) as tar:
                for info in tar:
                    content = tar.extractfile(info).read() if info.isfile() else b""
                    out[name + ":" + info.name] = ((info.mtime, info.mode, info.uid, info.gid, info.uname), content)
    return out


class ReproducibleDebs(unittest.TestCase):
    def test_two_builds_give_the_same_bytes(self):
        a, b = debs["release-a"], debs["second-release-b"]
        self.assertEqual(sorted(a), sorted(b))
        self.assertTrue(any(name.startswith("vimbra-invitation_") for name in a), "no intro package made")
        for name in sorted(a):
            with self.subTest(deb=name):
                with open(a[name], "rb") as fa, open(b[name], "rb") as fb:
                    same = fa.read() == fb.read()
                if not same:
                    ma, mb = members(a[name]), members(b[name])
                    differing = [m for m in ma if ma[m] != mb.get(m)]
                    self.fail("{} differs between the two builds in: {}".format(name, ", ".join(differing)))


if __name__ == "__main__":
    unittest.main()
