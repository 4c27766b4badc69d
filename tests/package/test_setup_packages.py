"""scripts/setup-packages.sh against stand-in dpkg-query, apt-get, sudo and id: who installs what, and when it
stops with the line to run instead."""

import os
import shutil
import subprocess
import tempfile
import unittest

SOURCE = os.environ.get("VIMBRA_SOURCE_DIR") or os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
SCRIPT = os.path.join(SOURCE, "scripts", "setup-packages.sh")
FFMPEG_DEV = {"libavformat-dev", "libavcodec-dev", "libswscale-dev", "libswresample-dev", "libavutil-dev"}


def package_list(script_text, name):
    """The words of one of the script's lists, with the lists it names expanded."""
    lists = {}
    for line in script_text.replace("\n  ", " ").splitlines():
        if "_packages=\"" in line and not line.startswith(" "):
            key, value = line.split("=", 1)
            words = []
            for word in value.strip('"').split():
                words += lists[word[1:]] if word.startswith("$") else [word]
            lists[key] = words
    return lists[name]


class Machine:
    """A scratch folder of stand-in commands, the only folder on PATH; each records its calls in one log.

    The real grep and env are copied in, never linked: nothing outside the scratch folder is touched."""

    def __init__(self, uid, has_sudo, has_apt, installed=()):
        self.dir = tempfile.mkdtemp(prefix="vimbra-setup-")
        self.bin = os.path.join(self.dir, "bin")
        os.mkdir(self.bin)
        self.log = os.path.join(self.dir, "calls.log")
        for tool in ("grep", "env"):
            shutil.copy2(shutil.which(tool), os.path.join(self.bin, tool))
        installed_list = os.path.join(self.dir, "installed")
        with open(installed_list, "w") as f:
            f.write("".join(name + "\n" for name in installed))
        # dpkg-query -W -f='${Status}' NAME
        self.fake("dpkg-query", 'name=$3\nif grep -qx "$name" \'%s\'; then printf "install ok installed"; exit 0; fi\n'
                                'echo "dpkg-query: no packages found matching $name" >&2; exit 1\n' % installed_list)
        self.fake("id", 'echo %d\n' % uid)
        if has_apt:
            # An install says which front end it got: it must not stop to ask anything.
            self.fake("apt-get", 'case $1 in install) set -- "$@" "DEBIAN_FRONTEND=${DEBIAN_FRONTEND-unset}" ;; esac\n'
                                 'printf "apt-get %%s\\n" "$*" >> \'%s\'\n' % self.log)
        if has_sudo:
            # Like the real one: the caller's environment does not reach the command.
            self.fake("sudo", 'printf "sudo\\n" >> \'%s\'\nexec env -i PATH="$PATH" "$@"\n' % self.log)

    def fake(self, name, body):
        path = os.path.join(self.bin, name)
        with open(path, "w") as f:
            f.write("#!/bin/sh\n" + body)
        os.chmod(path, 0o755)

    def run(self, task):
        env = {"PATH": self.bin, "HOME": self.dir, "LC_ALL": "C", "DEBIAN_FRONTEND": "dialog"}
        result = subprocess.run(["/bin/sh", SCRIPT, task], env=env, capture_output=True, text=True, timeout=30)
        calls = []
        if os.path.exists(self.log):
            with open(self.log) as f:
                calls = f.read().splitlines()
        return result, calls

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)


class SetupPackages(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(SCRIPT) as f:
            text = f.read()
        cls.lists = {task: package_list(text, task + "_packages") for task in ("run", "test", "package")}

    def machine(self, uid=0, has_sudo=True, has_apt=True, installed=()):
        machine = Machine(uid, has_sudo, has_apt, installed)
        self.addCleanup(machine.close)
        return machine

    def test_only_the_capture_tool_and_the_tests_bring_ffmpegs_development_packages(self):
        def installed_by(task):
            result, made = self.machine().run(task)
            self.assertEqual(result.returncode, 0, result.stderr)
            return set(made[-1].split()[4:-1])

        run = installed_by("run")
        self.assertIn("libsfml-dev", run)
        self.assertFalse(FFMPEG_DEV & run, "./run.sh would install FFmpeg's -dev packages")
        for task in ("test", "package"):
            with self.subTest(task=task):
                self.assertLessEqual(FFMPEG_DEV | run, installed_by(task))

    def test_who_installs_the_missing_packages(self):
        # (case, uid, sudo on PATH, apt-get on PATH) -> status, the calls made, a line stderr must hold
        cases = [
            ("root", 0, False, True, 0, ["apt-get update -q", "apt-get install -y -q {missing} {frontend}"], None),
            ("not root, with sudo", 1000, True, True, 0,
             ["sudo", "apt-get update -q", "sudo", "apt-get install -y -q {missing} {frontend}"], None),
            ("not root, no sudo", 1000, False, True, 1, [], "  apt-get update && apt-get install -y {missing}"),
            ("no apt-get", 0, True, False, 1, [],
             "install these Debian packages (or your system's equivalents) first: {missing}"),
        ]
        installed = ["cmake", "libgtk-3-dev"]
        missing = " ".join(p for p in self.lists["run"] if p not in installed)
        for name, uid, has_sudo, has_apt, status, calls, message in cases:
            with self.subTest(name):
                result, made = self.machine(uid, has_sudo, has_apt, installed).run("run")
                self.assertEqual(result.returncode, status, result.stderr)
                # Every install runs without questions, also through sudo, which drops the caller's environment.
                frontend = "DEBIAN_FRONTEND=noninteractive"
                self.assertEqual(made, [c.format(missing=missing, frontend=frontend) for c in calls])
                if message:
                    self.assertIn(message.format(missing=missing) + "\n", result.stderr)

    def test_nothing_is_called_when_nothing_is_missing(self):
        for task in ("run", "test", "package"):
            with self.subTest(task=task):
                result, made = self.machine(uid=1000, installed=self.lists[task]).run(task)
                self.assertEqual((result.returncode, made, result.stdout + result.stderr), (0, [], ""))

    def test_an_unknown_task_is_refused_with_the_usage(self):
        result, made = self.machine().run("everything")
        self.assertEqual(result.returncode, 2)
        self.assertIn("usage:", result.stderr)
        self.assertEqual(made, [])


if __name__ == "__main__":
    unittest.main()
