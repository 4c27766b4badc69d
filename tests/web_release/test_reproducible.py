"""Two web releases of one commit, each built by scripts/web-build.sh in a build folder of its own, are
byte-identical zips, and the page's program holds no path of the machine that built it."""

import os
import shutil
import subprocess
import tempfile
import unittest
import zipfile

SOURCE = os.environ.get("VIMBRA_SOURCE_DIR", "")
# Run by hand, without ctest's work folder, a fresh temporary one: never the current folder.
WORK = os.environ.get("VIMBRA_WEB_REPRODUCIBLE_WORK") or tempfile.mkdtemp(prefix="vimbra-web-reproducible-")
JOBS = os.environ.get("VIMBRA_JOBS", "2")

zips = {}  # build folder name -> zip path


def release(name):
    env = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}  # the last commit's, as make web
    env.update(VIMBRA_WEB_BUILD=os.path.join(WORK, name), VIMBRA_WEB_DIST=os.path.join(WORK, name + "-dist"),
               JOBS=JOBS)
    made = subprocess.run([os.path.join(SOURCE, "scripts", "web-build.sh")], capture_output=True, text=True,
                          cwd=SOURCE, env=env)
    if made.returncode != 0:
        raise RuntimeError("web-build.sh failed:\n{}{}".format(made.stdout[-4000:], made.stderr[-4000:]))
    return made.stdout.strip().splitlines()[-1]


def setUpModule():
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    # Folder names of different lengths, so that a path in the output shifts everything after it.
    for name in ("release-a", "second-release-b"):
        zips[name] = release(name)


def entries(z):
    return {i.filename: (i.date_time, i.external_attr, i.CRC, i.file_size) for i in z.infolist()}


class ReproducibleWebZip(unittest.TestCase):
    def test_two_builds_give_the_same_bytes(self):
        a, b = zips["release-a"], zips["second-release-b"]
        self.assertEqual(os.path.basename(a), os.path.basename(b))
        with open(a, "rb") as fa, open(b, "rb") as fb:
            same = fa.read() == fb.read()
        if not same:
            with zipfile.ZipFile(a) as za, zipfile.ZipFile(b) as zb:
                ea, eb = entries(za), entries(zb)
                differing = [n for n in sorted(set(ea) | set(eb)) if ea.get(n) != eb.get(n)]
            self.fail("the two web zips differ in: " + ", ".join(differing or ["the zip's own bytes"]))

    def test_no_build_path_in_the_page(self):
        with zipfile.ZipFile(zips["release-a"]) as z:
            program = [n for n in z.namelist() if n.endswith((".js", ".wasm", ".html"))]
            self.assertTrue(any(n.endswith(".wasm") for n in program), "no .wasm in the release")
            for name in program:
                data = z.read(name)
                for path in {SOURCE, WORK, os.path.expanduser("~")}:
                    with self.subTest(entry=name, path=path):
                        self.assertNotIn(path.encode(), data)


if __name__ == "__main__":
    unittest.main()
