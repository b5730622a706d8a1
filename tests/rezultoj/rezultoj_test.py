#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""No result is ever lost.

DuLudoj: two real lflinux in pseudo-terminals in one folder, both reaching "Via nomo?";
the names entered one right after the other, and one after the other's save: both results
are in the file.
Mortigoj: a save killed (strace injects SIGKILL) at each step of the in-place rewrite, as
the user "nobody" in a folder it may not write, leaves a whole table; a save killed before
its rename, followed by a real game's save, leaves only the two data files in the folder;
a flush that fails after the rewrite in place is reported as such, the table in the file.

Malrapida: a save held up for seconds in its fsync (strace) while a real game saves: the
game waits, tells the player, and both results are in the file; SIGTERM ends a game that
waits so.

KajLiterfal: the same with one lflinux and one literfal (on an X server of its own, Xvfb,
driven by xdotool), both at the name prompt at once.

Usage: rezultoj_test.py LFLINUX ENTER_RESULT LITERFAL-or-none [unittest arguments]
Exit status 77: skipped (pyte or pexpect missing).
"""

import fcntl
import os
import pwd
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "console"))
from literfal_test import (boxes_closed, entry, midi_piece, places, runnable_by_anyone,  # noqa: E402
                           table)
try:
    import lflinux_e2e as e2e
except ImportError as error:
    print("skipped: %s" % error)
    sys.exit(77)

ENTER_RESULT = None  # set from the command line
LITERFAL = None

# Five places where a game without words (score 0) enters at place 2.
TABLE = table([(b"Ana", 50), (b"Bo", -3), (b"Ci", -4), (b"Do", -5), (b"Eo", -6)])


class Folder(e2e.Folder):
    def start_game(self):
        s = self.start_menu()
        s.send("1")
        return s

    def play_both_to_the_prompt(self, games):
        """Drops letters in every game until each asks for the name."""
        def at_prompt(s):
            return s.lines()[0].startswith("Via nomo?")
        for s in games:
            s.wait_for(at_prompt, "the name prompt", timeout=120,
                       poke=lambda: [g.send(" ") for g in games if not at_prompt(g)])
        for s in games:
            s.send("\x15")  # spaces typed while the prompt came up: the line kill wipes them

    def results_screen(self, s):
        s.send("3")
        s.wait_for(lambda s: s.lines()[0].startswith("    50 Ana"), "the results screen")
        s.pump(0.2)
        return [line.rstrip() for line in s.lines()[:5]]


class DuLudoj(Folder):
    def check_both_entered(self, first_saved, second_saved):
        got = places(self.read("LITERFAL.REZ"))
        # Equal scores: the result saved first stays above.
        self.assertEqual(got, [(b"Ana", 50), (first_saved, 0), (second_saved, 0),
                               (b"Bo", -3), (b"Ci", -4)])
        self.assertEqual(sorted(os.listdir(self.dir)), ["LITERFAL.REZ", "VORTOJ.BIN"])

    def test_names_entered_one_right_after_the_other(self):
        self.write("LITERFAL.REZ", TABLE)
        games = [self.start_game(), self.start_game()]
        self.play_both_to_the_prompt(games)
        games[0].send("Unua\r")
        games[1].send("Dua\r")
        for s in games:
            s.wait_for(e2e.menu_shown, "the menu after the name")
        got = places(self.read("LITERFAL.REZ"))
        saved = [got[1][0], got[2][0]]
        self.assertEqual(sorted(saved), [b"Dua", b"Unua"])
        self.check_both_entered(*saved)

    def test_the_second_save_keeps_the_first(self):
        # The second game loaded the table long before the first saved.
        self.write("LITERFAL.REZ", TABLE)
        games = [self.start_game(), self.start_game()]
        self.play_both_to_the_prompt(games)
        games[0].send("Unua\r")
        games[0].wait_for(e2e.menu_shown, "the menu after the first name")
        games[1].send("Dua\r")
        games[1].wait_for(e2e.menu_shown, "the menu after the second name")
        self.check_both_entered(b"Unua", b"Dua")
        # The second game shows the table it saved, the first game's result in it.
        self.assertEqual(self.results_screen(games[1]),
                         ["    50 Ana", "     0 Unua", "     0 Dua", "    -3 Bo", "    -4 Ci"])
        for s in games:
            s.send("4")
            self.assertEqual(s.finish(), (0, None))


def strace_or_skip(test):
    if shutil.which("strace") is None:
        test.skipTest("strace is missing")


class Mortigoj(Folder):
    def run_as_player(self, inject, name, score):
        """enter_result under strace, SIGKILL at the first call of `inject` (None: no kill);
        as "nobody" when we are root. Returns True when the save was killed."""
        # strace injects only into the calls it traces.
        command = ["strace", "-f", "-o", os.devnull, "-e", "trace=%s" % (inject or "none")]
        if inject:
            command += ["-e", "inject=%s:signal=KILL:when=1" % inject]
        program = ENTER_RESULT
        if os.geteuid() == 0:
            command += ["-u", "nobody"]
            program = runnable_by_anyone(ENTER_RESULT)
        command += [program, self.path("LITERFAL.REZ"), name, str(score)]
        # LeakSanitizer (in a sanitizer build) cannot work under ptrace.
        env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
        done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
        killed = done.returncode in (-9, 137)
        self.assertTrue(killed or done.returncode == 0, done.stderr.decode())
        return killed

    def player_owns(self, name):
        if os.geteuid() == 0:
            user = pwd.getpwnam("nobody")
            os.chown(self.path(name), user.pw_uid, user.pw_gid)

    def test_a_kill_at_each_step_of_the_in_place_rewrite_leaves_a_whole_table(self):
        strace_or_skip(self)
        try:
            pwd.getpwnam("nobody")
        except KeyError:
            self.skipTest("no user nobody to drop privileges to")
        old = TABLE + b"a longer file's tail"
        new = TABLE[:56] + entry(b"Nova", 40) + TABLE[56:224]
        # Each step, and what the file holds when the save dies as it begins that step.
        steps = [("flock", old), ("pwrite64", old), ("ftruncate", new + old[280:]),
                 ("fsync", new), (None, new)]
        for step, expected in steps:
            with self.subTest(step=step):
                self.write("LITERFAL.REZ", old)
                self.player_owns("LITERFAL.REZ")
                os.chmod(self.dir, 0o555)  # the folder may not be written: no new file
                try:
                    self.assertEqual(self.run_as_player(step, "Nova", 40), step is not None)
                    self.assertEqual(self.read("LITERFAL.REZ"), expected)
                    # The next save, not killed, finds a whole table and enters into it.
                    self.run_as_player(None, "Sekva", 45)
                finally:
                    os.chmod(self.dir, 0o755)
                after = places(self.read("LITERFAL.REZ"))
                self.assertEqual(after[1], (b"Sekva", 45))
                self.assertEqual(len(self.read("LITERFAL.REZ")), 280)
                self.assertEqual(sorted(os.listdir(self.dir)), ["LITERFAL.REZ", "VORTOJ.BIN"])

    def test_a_failed_flush_after_the_rewrite_in_place_says_the_table_is_in_the_file(self):
        strace_or_skip(self)
        try:
            user = pwd.getpwnam("nobody")
        except KeyError:
            self.skipTest("no user nobody to drop privileges to")
        self.write("LITERFAL.REZ", TABLE)
        self.player_owns("LITERFAL.REZ")
        os.chmod(self.dir, 0o555)  # no new file beside it: the rewrite in place
        command = ["strace", "-f", "-o", os.devnull, "-e", "trace=fsync",
                   "-e", "inject=fsync:error=EIO:when=1"]
        if os.geteuid() == 0:
            command += ["-u", user.pw_name]
        command += [runnable_by_anyone(ENTER_RESULT), self.path("LITERFAL.REZ"), "Nova", "40"]
        try:
            done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                  env=dict(os.environ, ASAN_OPTIONS="detect_leaks=0"))
        finally:
            os.chmod(self.dir, 0o755)
        self.assertEqual(done.returncode, 101)
        self.assertIn("IO-Error 101 %s: the new table is in the file, but the flush to the disk "
                      "failed (Input/output error)" % self.path("LITERFAL.REZ"),
                      done.stderr.decode())
        self.assertEqual(places(self.read("LITERFAL.REZ"))[1], (b"Nova", 40))

    def test_a_save_killed_before_its_rename_leaves_no_debris_after_the_next(self):
        strace_or_skip(self)
        self.player_owns(".")  # the folder is the player's: saves make a new file and rename it
        for step in ["fsync", "rename"]:
            with self.subTest(step=step):
                self.write("LITERFAL.REZ", TABLE)
                self.player_owns("LITERFAL.REZ")
                self.assertTrue(self.run_as_player(step, "Nova", 40))
                self.assertEqual(self.read("LITERFAL.REZ"), TABLE)
                left = [n for n in os.listdir(self.dir) if n.endswith(".tmp")]
                self.assertEqual(len(left), 1)  # what the kill left
                s = self.start_game()  # a real game's save, in the same folder
                self.play_both_to_the_prompt([s])
                s.send("Ludanto\r")
                s.wait_for(e2e.menu_shown, "the menu after the name")
                self.assertEqual(sorted(os.listdir(self.dir)), ["LITERFAL.REZ", "VORTOJ.BIN"])
                self.assertEqual(places(self.read("LITERFAL.REZ"))[1], (b"Ludanto", 0))
                s.send("4")
                self.assertEqual(s.finish(), (0, None))


# What a save says while it waits for another game's save.
NOTICE = "Atendu, mi petas: alia ludo nun konservas la rezultojn."


def slow_save(path, name, delay):
    """enter_result saving `name` with score 0, its first fsync held up for `delay` seconds
    (strace), as on slow storage: it holds the lock all that time."""
    command = ["strace", "-f", "-o", os.devnull, "-e", "trace=fsync",
               "-e", "inject=fsync:delay_enter=%d:when=1" % int(delay * 1e6),
               ENTER_RESULT, path, name, "0"]
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
    return subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)


class Malrapida(Folder):
    def test_a_save_held_up_for_seconds_keeps_the_other_result(self):
        """A save held up in its fsync for 2.5 s and for 10 s; 0.3 s after it began, a real
        game saves: the game waits as long as it takes, tells the player so, and both
        results are in the file."""
        strace_or_skip(self)
        for delay in [2.5, 10]:
            with self.subTest(delay=delay):
                self.write("LITERFAL.REZ", TABLE)
                game = self.start_game()
                self.play_both_to_the_prompt([game])
                slow = slow_save(self.path("LITERFAL.REZ"), "Malrapida", delay)
                end = time.monotonic() + e2e.WAIT
                while not [n for n in os.listdir(self.dir) if n.endswith(".tmp")]:
                    self.assertLess(time.monotonic(), end, "the slow save made no new file")
                    time.sleep(0.02)
                time.sleep(0.3)  # in its fsync now
                game.send("Ludanto\r")
                game.wait_for(lambda s: s.lines()[0].rstrip() == NOTICE, "the notice")
                self.assertIsNone(slow.poll())  # told while the other save still runs
                game.wait_for(e2e.menu_shown, "the menu after the save", timeout=delay + e2e.WAIT)
                _, errors = slow.communicate(timeout=e2e.WAIT)
                self.assertEqual(slow.returncode, 0, errors.decode())
                self.assertEqual(places(self.read("LITERFAL.REZ")),
                                 [(b"Ana", 50), (b"Malrapida", 0), (b"Ludanto", 0), (b"Bo", -3),
                                  (b"Ci", -4)])
                self.assertEqual(sorted(os.listdir(self.dir)), ["LITERFAL.REZ", "VORTOJ.BIN"])
                game.send("4")
                self.assertEqual(game.finish(), (0, None))


    def test_sigterm_ends_a_game_that_waits_for_the_lock(self):
        """A save that waits for a lock another process keeps: SIGTERM ends the game within
        a second, the terminal given back, and the file is as the holder keeps it."""
        self.write("LITERFAL.REZ", TABLE)
        game = self.start_game()
        self.play_both_to_the_prompt([game])
        with open(self.path("LITERFAL.REZ"), "rb") as held:
            fcntl.flock(held, fcntl.LOCK_EX)
            game.send("Ludanto\r")
            game.wait_for(lambda s: s.lines()[0].rstrip() == NOTICE, "the notice")
            start = time.monotonic()
            game.child.kill(signal.SIGTERM)
            self.assertEqual(game.finish(), (None, signal.SIGTERM))
            self.assertLess(time.monotonic() - start, 1.0)
        self.assertIn(e2e.LEAVE, game.raw[game.raw.rindex(NOTICE.encode()):])
        self.assertEqual(self.read("LITERFAL.REZ"), TABLE)
        self.assertEqual(sorted(os.listdir(self.dir)), ["LITERFAL.REZ", "VORTOJ.BIN"])


# A standard MIDI file of format 0: three beats of piano, for literfal's "muziko.mid".
MIDI = midi_piece([60, 64, 67])


class KajLiterfal(Folder):
    def setUp(self):
        super().setUp()
        if LITERFAL is None:
            self.skipTest("literfal is not built")
        for tool in ["Xvfb", "xdotool"]:
            if shutil.which(tool) is None:
                self.skipTest(tool + " is missing")
        self.processes = []
        read, write = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "800x600x24",
                                 "-nolisten", "tcp"], pass_fds=[write],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        self.processes.append(xvfb)
        with os.fdopen(read) as display:
            self.display = ":" + display.readline().strip()
        self.supp = os.path.join(tempfile.mkdtemp(prefix="lsan-"), "supp")
        with open(self.supp, "w") as f:  # the X libraries' own leaks at exit
            f.write("leak:libdbus-1.so\nleak:libxcb\nleak:libX11\n")

    def tearDown(self):
        for p in reversed(self.processes):
            p.kill()
            p.wait()
        shutil.rmtree(os.path.dirname(self.supp))
        super().tearDown()

    def xdotool(self, *args, check=True):
        done = subprocess.run(["xdotool"] + list(args), capture_output=True, text=True,
                              env=dict(os.environ, DISPLAY=self.display), timeout=e2e.WAIT)
        if check:
            self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout.split()

    def window(self, name):
        """The id of the visible window called `name`, once there is one."""
        return self.xdotool("search", "--sync", "--onlyvisible", "--name", name)[0]

    def test_lflinux_and_literfal_save_at_once(self):
        self.write("muziko.mid", MIDI)
        self.write("LITERFAL.REZ", TABLE)
        # Message boxes ("La ludo estas finita") are closed as they show.
        env = boxes_closed(dict(os.environ, DISPLAY=self.display, QT_QPA_PLATFORM="xcb",
                                LSAN_OPTIONS="suppressions=" + self.supp))
        literfal = subprocess.Popen([LITERFAL], cwd=self.dir, env=env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
        self.processes.append(literfal)
        game = self.window("^L I T E R F A L$")
        console = self.start_game()

        # Both games drop their letters until each asks for the name.
        def dialog():
            found = self.xdotool("search", "--onlyvisible", "--name", "^Nomo$", check=False)
            return found[0] if found else None

        end = time.monotonic() + 120
        while dialog() is None:
            self.assertIsNone(literfal.poll())
            self.assertLess(time.monotonic(), end, "no name dialog")
            self.xdotool("windowfocus", "--sync", game, check=False)
            self.xdotool("key", "space", check=False)
            if not console.lines()[0].startswith("Via nomo?"):
                console.send(" ")
            console.pump(0.1)
        self.play_both_to_the_prompt([console])

        self.xdotool("windowfocus", "--sync", dialog(), check=False)
        self.xdotool("key", "ctrl+a")  # a space may have come in first
        self.xdotool("type", "Fenestra")
        self.xdotool("key", "Return")
        console.send("Konzolo\r")
        console.wait_for(e2e.menu_shown, "the menu after the name")
        end = time.monotonic() + e2e.WAIT
        while time.monotonic() < end:
            got = places(self.read("LITERFAL.REZ"))
            if {got[1][0], got[2][0]} == {b"Fenestra", b"Konzolo"}:
                break
            time.sleep(0.1)
        self.assertEqual(sorted([got[1][0], got[2][0]]), [b"Fenestra", b"Konzolo"])
        self.assertEqual(got[0], (b"Ana", 50))
        self.assertEqual(got[3:], [(b"Bo", -3), (b"Ci", -4)])
        self.assertEqual(sorted(os.listdir(self.dir)), ["LITERFAL.REZ", "VORTOJ.BIN", "muziko.mid"])


if __name__ == "__main__":
    e2e.LFLINUX = os.path.abspath(sys.argv.pop(1))
    ENTER_RESULT = os.path.abspath(sys.argv.pop(1))
    LITERFAL = sys.argv.pop(1)
    LITERFAL = None if LITERFAL == "none" else os.path.abspath(LITERFAL)
    unittest.main()
