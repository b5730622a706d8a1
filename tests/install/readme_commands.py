#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The commands of README.md, run as a newcomer runs them: in a fresh clone of the
committed tree, in the order the README shows them.

  readme_commands.py SOURCE WORK [unittest arguments]

SOURCE is the git checkout whose README is read and which is cloned into WORK/clone
(made anew at every run). Every command of the README's ```sh blocks is listed in
COMMANDS below: run as written, run with the changes listed (a temporary prefix instead
of ~/.local, a few seconds instead of an hour), or named as not run and why. A README
command missing from the list, or a listed one gone from the README, fails the test, so
the two cannot drift apart.
"""

import os
import re
import shlex
import shutil
import subprocess
import sys
import unittest
from pathlib import Path

# README command -> why it is not run here (a string), or the changes that it is run with
# (a list of (old, new) pairs, each found in the command and replaced wherever it stands).
COMMANDS = {
    "./play": [("./play", "./play --build-only")],  # the game itself waits for a player
    "./test": "the whole test suite, this test among it",
    "packaging/build-deb": "install.build_deb runs it in the source tree for install.Package",
    "sudo apt install ./build-deb/literfal-data_*.deb ./build-deb/lflinux_*.deb ./build-deb/literfal_*.deb":
        "it changes the machine",
    "scripts/install-deps windowed": [],
    "cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DLITERFAL_TESTS=OFF -DLITERFAL_BENCH=OFF": [],
    'cmake --build build-release -j"$(nproc)"': [],
    "cmake --install build-release --prefix ~/.local": [("~/.local", "{work}/prefix")],
    "scripts/install-deps test": "./test runs it",
    "cmake --preset test": "the build of ./test, with sanitizers",
    'cmake --build --preset test -j"$(nproc)"': "the build of ./test",
    "cmake --preset web && cmake --build --preset web": [],
    'ctest --preset test -j"$(nproc)"': "./test runs the tests",
    "ctest --preset test -L core": "./test runs these tests among the others",
    "./test --quick": "./test runs these tests among the others",
    "scripts/check-setups all": "a fresh clone and a whole ./test for each of five setups",
    "bench/measure_console.sh": [("bench/measure_console.sh", "bench/measure_console.sh --seconds 1")],
    "bench/run-all.sh": "about eight minutes of measuring",
    "build-bench/bench/literfal_bench --benchmark_filter=EKZISTAS": "needs bench/run-all.sh's build",
    "tests/fuzz/fuzz.sh build build-fuzz": [],
    "FUZZ_NEW_INPUTS=/tmp/new tests/fuzz/fuzz.sh run build-fuzz fuzz_rezultoj -max_total_time=3600 -jobs=2": [
        ("/tmp/new", "{work}/new"), ("-max_total_time=3600 -jobs=2", "-runs=2000")],
    "mkdir -p /tmp/useful && build-fuzz/fuzz_rezultoj -merge=1 /tmp/useful tests/fuzz/corpus/fuzz_rezultoj /tmp/new": [
        ("/tmp/useful", "{near}/useful"), ("/tmp/new", "{near}/new")],
}
SKIPPED = 77  # fuzz.sh: no clang on this machine

SOURCE, WORK = (Path(a).resolve() for a in sys.argv[1:3])
CLONE = WORK / "clone"


def readme_commands(readme):
    """The command lines of the ```sh blocks, without their trailing comments."""
    commands, in_block = [], False
    for line in readme.read_text().splitlines():
        if line.startswith("```"):
            in_block = line == "```sh"
            continue
        command = re.sub(r"\s+#\s.*$", "", line).strip()
        if in_block and command:
            commands.append(command)
    return commands


def as_run(command):
    """The command with its listed changes made."""
    for old, new in COMMANDS[command]:
        if old not in command:
            raise AssertionError(f"{old!r} is not in the README command {command!r}")
        # {work} as a whole path, quoted for sh; {near} the same folder from the clone, for
        # libFuzzer, whose merge runs itself again through a shell with its paths unquoted.
        command = command.replace(old, new.format(work=shlex.quote(str(WORK)),
                                                  near=os.path.relpath(WORK, CLONE)))
    return command


class Readme(unittest.TestCase):
    def test_every_command_is_run_or_named_as_not_run(self):
        commands = readme_commands(SOURCE / "README.md")
        self.assertEqual(sorted(set(commands)), sorted(COMMANDS))

    def test_commands_work_in_a_fresh_clone_in_order(self):
        shutil.rmtree(WORK, ignore_errors=True)
        WORK.mkdir(parents=True)
        subprocess.run(["git", "clone", "--quiet", str(SOURCE), str(CLONE)], check=True)
        outputs = {}
        for command in readme_commands(CLONE / "README.md"):
            if isinstance(COMMANDS[command], str):
                print(f"not run: {command} ({COMMANDS[command]})", flush=True)
                continue
            run = as_run(command)
            print(f"$ {run}", flush=True)
            result = subprocess.run(["sh", "-c", run], cwd=CLONE, stdout=subprocess.PIPE,
                                    stderr=subprocess.STDOUT, text=True)
            print(result.stdout, flush=True)
            if result.returncode == SKIPPED and "fuzz" in command:
                print("skipped: no clang", flush=True)
                continue
            self.assertEqual(result.returncode, 0, f"{run}\n{result.stdout}")
            outputs[command] = result.stdout
        self.check_results(outputs)

    def check_results(self, outputs):
        self.assertIn("Building lflinux in build-play/", outputs["./play"])
        self.assertTrue(os.access(CLONE / "build-play/console/lflinux", os.X_OK))
        for name in ("index.html", "literfal.wasm", "VORTOJ.TXT", "muziko.ogg", "sw.js"):
            self.assertTrue((CLONE / "build-web/site" / name).is_file(), name)

        prefix = WORK / "prefix"
        windowed = (CLONE / "build-release/windowed/literfal").exists()
        for program in ["lflinux"] + (["literfal"] if windowed else []):
            with self.subTest(program=program):
                self.assertTrue(os.access(prefix / "bin" / program, os.X_OK))
                self.assertTrue((prefix / f"share/man/man6/{program}.6.gz").is_file())
                needed = subprocess.run(["readelf", "-dW", str(prefix / "libexec/literfal" / program)],
                                        capture_output=True, text=True, check=True).stdout
                self.assertIn("libstdc++", needed)
                self.assertNotIn("libasan", needed)

        self.assertRegex(outputs["bench/measure_console.sh"], r"menu: +CPU \d+\.\d+ s over 1 s")
        self.assertRegex(outputs["bench/measure_console.sh"], r"game without keys: CPU")

        if (CLONE / "build-fuzz/fuzz_rezultoj").exists():
            self.assertTrue(any((WORK / "useful").iterdir()))

        # Nothing tracked changed and nothing new outside the ignored build folders: the
        # fuzz corpus, the README and bench/RESULTS.md are as committed.
        status = subprocess.run(["git", "status", "--porcelain"], cwd=CLONE, capture_output=True,
                                text=True, check=True).stdout
        self.assertEqual(status, "")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:])
