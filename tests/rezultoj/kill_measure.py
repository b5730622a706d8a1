#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Kills saves of the results file at random moments and counts what they leave. Run by
hand (it prints figures and passes no judgement on time):

    kill_measure.py ENTER_RESULT [KILLS_PER_PATH] [SEED]

ENTER_RESULT is the helper built beside the tests (build/tests/rezultoj/enter_result).
Both save paths are measured, KILLS_PER_PATH kills each (default 600):
  normal    the folder may be written: a new file, flushed and renamed over the old one;
  in place  the folder may not be written, the file may: the table written over the old
            one, the file cut to 280 bytes, flushed (as the user "nobody" when run as root;
            half of the trials start from a longer file, so that the cut matters).
Each trial starts the helper, waits for its "ready" (the table is loaded), waits a random
time from 0 to twice the time a whole save takes, and sends SIGKILL. The file left is
classed as the old table, the new table (a longer file whose first 280 bytes are the new
table counts as new: both programs read 280 bytes), or broken. Then one more save, not
killed, must enter its result into a whole table and leave no file but LITERFAL.REZ.
"""
import os
import pwd
import random
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time


sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from literfal_test import entry, runnable_by_anyone, table, write_file  # noqa: E402

OLD = table([(b"Ana", 500), (b"Bo", 400), (b"Ci", 300), (b"Do", 200), (b"Eo", 100)])
NEW = OLD[:112] + entry(b"Nova", 350) + OLD[112:224]
TAIL = b"the tail of a longer file"
ENV = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")


class Path:
    def __init__(self, helper, in_place):
        self.helper = helper
        self.in_place = in_place
        self.prefix = []
        self.user = None
        if in_place and os.geteuid() == 0:
            self.user = pwd.getpwnam("nobody")
            self.prefix = ["setpriv", "--reuid=nobody", "--regid=%d" % self.user.pw_gid,
                           "--clear-groups"]
            self.helper = runnable_by_anyone(helper)

    def folder(self, longer):
        d = tempfile.mkdtemp(prefix="literfal-kill-")
        write_file(os.path.join(d, "LITERFAL.REZ"), OLD + (TAIL if longer else b""))
        if self.user:
            os.chown(os.path.join(d, "LITERFAL.REZ"), self.user.pw_uid, self.user.pw_gid)
        if self.in_place:
            os.chmod(os.path.join(d, "LITERFAL.REZ"), 0o666)
            os.chmod(d, 0o555)
        return d

    def start(self, d, name, score):
        return subprocess.Popen(self.prefix + [self.helper, os.path.join(d, "LITERFAL.REZ"),
                                               name, str(score)],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=ENV)


def wait_until(moment):
    while time.perf_counter() < moment:
        pass


def calibrate(path, runs=30):
    """The median time from "ready" to the end of a whole save, in seconds."""
    times = []
    for _ in range(runs):
        d = path.folder(False)
        p = path.start(d, "Nova", 350)
        p.stdout.readline()
        start = time.perf_counter()
        p.wait()
        times.append(time.perf_counter() - start)
        shutil.rmtree(d, ignore_errors=True) if not path.in_place else remove(d)
    return statistics.median(times)


def remove(d):
    os.chmod(d, 0o755)
    shutil.rmtree(d)


def trial(path, span, rng, longer):
    d = path.folder(longer)
    try:
        p = path.start(d, "Nova", 350)
        assert p.stdout.readline() == b"ready\n"
        wait_until(time.perf_counter() + rng.uniform(0, span))
        p.send_signal(signal.SIGKILL)
        p.wait()
        killed = p.returncode == -signal.SIGKILL
        with open(os.path.join(d, "LITERFAL.REZ"), "rb") as f:
            left = f.read()
        if left == OLD + (TAIL if longer else b""):
            state = "old"
        elif left == NEW:
            state = "new"
        elif longer and left == NEW + TAIL:
            state = "new, longer"
        else:
            state = "broken"
        debris = sorted(n for n in os.listdir(d) if n != "LITERFAL.REZ")
        # The next save, not killed.
        q = path.start(d, "Sekva", 450)
        q.communicate()
        with open(os.path.join(d, "LITERFAL.REZ"), "rb") as f:
            after = f.read()
        next_ok = (q.returncode == 0 and len(after) == 280 and after[:56] == OLD[:56]
                   and after[56:62] == b"\x05Sekva" and os.listdir(d) == ["LITERFAL.REZ"])
        return killed, state, bool(debris), next_ok
    finally:
        remove(d)


def measure(path, kills, rng):
    span = calibrate(path) * 2
    counts = {}
    killed_count = debris_count = next_bad = 0
    for i in range(kills):
        killed, state, debris, next_ok = trial(path, span, rng, path.in_place and i % 2 == 1)
        killed_count += killed
        counts[state] = counts.get(state, 0) + 1
        debris_count += debris
        next_bad += not next_ok
    name = "in place" if path.in_place else "normal"
    print("%-8s  %d kills at random moments within %.2f ms after the table was loaded "
          "(%d before the helper ended)" % (name, kills, span * 1000, killed_count))
    print("          file left: %s" % ", ".join("%s %d" % kv for kv in sorted(counts.items())))
    print("          files besides LITERFAL.REZ right after the kill: %d; after the next save "
          "not whole or not alone: %d" % (debris_count, next_bad))
    return counts.get("broken", 0) + next_bad


def main():
    helper = os.path.abspath(sys.argv[1])
    kills = int(sys.argv[2]) if len(sys.argv) > 2 else 600
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    bad = measure(Path(helper, False), kills, rng) + measure(Path(helper, True), kills, rng)
    print("broken or left behind: %d of %d kills" % (bad, 2 * kills))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
