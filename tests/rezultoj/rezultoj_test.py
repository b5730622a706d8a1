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
driven by xdotool), both at the name prompt at once; and literfal's game window closed while
its save waits for the lock: the result is saved, then the program ends.

Vetkuro: racing pairs of one lflinux and one literfal, several pairs at a time, each in a
folder and on an X server of its own: the two names entered 0 to 50 ms apart, either first,
and both results in the file; a pair that fails gives its log (its steps with their times,
what literfal wrote, the console's screen, the file).

Usage: rezultoj_test.py LFLINUX ENTER_RESULT LITERFAL-or-none [unittest arguments]
Exit status 77: skipped (pyte or pexpect missing).
"""

import ctypes
import ctypes.util
import fcntl
import os
import pwd
import random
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
from literfal_test import (boxes_closed, entry, midi_piece, places, read_file,  # noqa: E402
                           runnable_by_anyone, table, wait_until, write_file)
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


class XServer:
    """An X server of its own (Xvfb, on the display it chooses) and xdotool on it."""

    def __init__(self):
        read, write = os.pipe()
        self.process = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0",
                                         "800x600x24", "-nolisten", "tcp"], pass_fds=[write],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as display:
            self.display = ":" + display.readline().strip()

    def xdotool(self, *args):
        """(exit status, the words xdotool printed)."""
        done = subprocess.run(["xdotool"] + list(args), capture_output=True, text=True,
                              env=dict(os.environ, DISPLAY=self.display), timeout=e2e.WAIT)
        return done.returncode, done.stdout.split()

    def window(self, name, sync=False):
        """The id of the visible window called `name` (a regular expression), or None; with
        `sync`, once there is one."""
        status, found = self.xdotool("search", *(["--sync"] if sync else []), "--onlyvisible",
                                     "--name", name)
        return found[0] if status == 0 and found else None

    def close(self):
        self.process.kill()
        self.process.wait()


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


def close_window(display, window):
    """Asks `window` to close, as a window manager's close button does: WM_DELETE_WINDOW
    (Xvfb has no window manager, and xdotool only destroys a window or kills its client)."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_XEvent)]
    x11.XFlush.argtypes = x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = x11.XOpenDisplay(display.encode())
    event = _XEvent()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = int(window)
    event.xclient.message_type = x11.XInternAtom(connection, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = x11.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
    x11.XSendEvent(connection, int(window), 0, 0, ctypes.byref(event))
    x11.XFlush(connection)
    x11.XCloseDisplay(connection)


def literfal_env(display, supp):
    """literfal's environment on `display`: its message boxes written to the standard error
    and closed as they show ("La ludo estas finita"), the X libraries' own leaks at exit
    suppressed (`supp`)."""
    return boxes_closed(dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb",
                             LSAN_OPTIONS="suppressions=" + supp))


class WithLiterfal(Folder):
    def setUp(self):
        super().setUp()
        if LITERFAL is None:
            self.skipTest("literfal is not built")
        for tool in ["Xvfb", "xdotool"]:
            if shutil.which(tool) is None:
                self.skipTest(tool + " is missing")
        self.processes = []  # killed at the end, last first
        self.supp = os.path.join(tempfile.mkdtemp(prefix="lsan-"), "supp")
        with open(self.supp, "w") as f:  # the X libraries' own leaks at exit
            f.write("leak:libdbus-1.so\nleak:libxcb\nleak:libX11\n")

    def tearDown(self):
        for p in reversed(self.processes):
            if isinstance(p, XServer):
                p.close()
            else:
                p.kill()
                p.wait()
        shutil.rmtree(os.path.dirname(self.supp))
        super().tearDown()

    def x_server(self):
        x = XServer()
        self.processes.append(x)
        return x


class KajLiterfal(WithLiterfal):
    def test_lflinux_and_literfal_save_at_once(self):
        self.write("muziko.mid", MIDI)
        self.write("LITERFAL.REZ", TABLE)
        x = self.x_server()
        literfal = subprocess.Popen([LITERFAL], cwd=self.dir, env=literfal_env(x.display, self.supp),
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(literfal)
        game = x.window("^L I T E R F A L$", sync=True)
        self.assertIsNotNone(game)
        console = self.start_game()

        # Both games drop their letters until each asks for the name.
        end = time.monotonic() + 120
        while x.window("^Nomo$") is None:
            self.assertIsNone(literfal.poll())
            self.assertLess(time.monotonic(), end, "no name dialog")
            x.xdotool("windowfocus", "--sync", game)
            x.xdotool("key", "space")
            if not console.lines()[0].startswith("Via nomo?"):
                console.send(" ")
            console.pump(0.1)
        self.play_both_to_the_prompt([console])

        x.xdotool("windowfocus", "--sync", x.window("^Nomo$"))
        self.assertEqual(x.xdotool("key", "ctrl+a")[0], 0)  # a space may have come in first
        self.assertEqual(x.xdotool("type", "Fenestra")[0], 0)
        self.assertEqual(x.xdotool("key", "Return")[0], 0)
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


    def test_the_window_closed_while_its_save_waits_still_saves(self):
        """The game window closed (as by a window manager's close button) while its save
        waits for another game's lock: the close waits with the clicks and keys, the result
        is saved once the lock is free, and then the program ends."""
        self.write("muziko.mid", MIDI)
        self.write("LITERFAL.REZ", TABLE)
        x = self.x_server()
        literfal = subprocess.Popen([LITERFAL], cwd=self.dir, env=literfal_env(x.display, self.supp),
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(literfal)
        game = x.window("^L I T E R F A L$", sync=True)
        self.assertIsNotNone(game)
        end = time.monotonic() + 120
        while x.window("^Nomo$") is None:
            self.assertIsNone(literfal.poll())
            self.assertLess(time.monotonic(), end, "no name dialog")
            x.xdotool("windowfocus", "--sync", game)
            x.xdotool("key", "space")
        with open(self.path("LITERFAL.REZ"), "rb") as held:
            fcntl.flock(held, fcntl.LOCK_EX)
            x.xdotool("windowfocus", "--sync", x.window("^Nomo$"))
            self.assertEqual(x.xdotool("key", "ctrl+a")[0], 0)
            self.assertEqual(x.xdotool("type", "Fenestra")[0], 0)
            self.assertEqual(x.xdotool("key", "Return")[0], 0)
            wait_until(lambda: x.window("^Nomo$") is None, "the name dialog to close", e2e.WAIT)
            close_window(x.display, game)
            time.sleep(1)
            self.assertIsNone(literfal.poll())  # still waiting for the lock
            self.assertEqual(self.read("LITERFAL.REZ"), TABLE)
        self.assertEqual(literfal.wait(timeout=e2e.WAIT), 0)
        self.assertEqual(places(self.read("LITERFAL.REZ"))[:3],
                         [(b"Ana", 50), (b"Fenestra", 0), (b"Bo", -3)])
        self.assertEqual(sorted(os.listdir(self.dir)), ["LITERFAL.REZ", "VORTOJ.BIN", "muziko.mid"])


class Paro:
    """One racing pair: an lflinux and a literfal in a folder of their own, the literfal on an
    X server of its own; the two names are entered `offset` seconds apart, the window's first
    when `window_first`. Everything it sees goes into its log, with the time since its start."""

    def __init__(self, test, number, offset, window_first):
        self.test, self.number = test, number
        self.offset, self.window_first = offset, window_first
        self.start = time.monotonic()
        self.lines = ["pair %d: %s first, the other %.0f ms later"
                      % (number, "literfal" if window_first else "lflinux", offset * 1000)]
        self.dir = os.path.join(test.dir, "paro%d" % number)
        os.mkdir(self.dir)
        for name, data in [("VORTOJ.BIN", test.read("VORTOJ.BIN")), ("muziko.mid", MIDI),
                           ("LITERFAL.REZ", TABLE)]:
            write_file(os.path.join(self.dir, name), data)
        self.x = test.x_server()
        self.errors = open(os.path.join(test.dir, "literfal%d.log" % number), "w+")
        self.literfal = subprocess.Popen([LITERFAL], cwd=self.dir,
                                         env=literfal_env(self.x.display, test.supp),
                                         stdout=subprocess.DEVNULL, stderr=self.errors)
        test.processes.append(self.literfal)
        self.console = e2e.Sesio(self.dir)
        test.sessions.append(self.console)
        self.game = self.dialog = None
        self.playing = False  # the console's game began
        self.stage = "playing"  # then "entered", "done"; or "failed"

    def note(self, text):
        self.lines.append("%7.3f %s" % (time.monotonic() - self.start, text))

    def console_at_prompt(self):
        return self.console.lines()[0].startswith("Via nomo?")

    def step(self):
        """One step of the pair's way: letters dropped until both games ask for the name,
        the names typed, the race, the results checked."""
        self.console.pump(0.01)
        if self.literfal.poll() is not None and self.stage != "done":
            self.fail("literfal ended with status %s" % self.literfal.returncode)
        elif self.stage == "playing":
            self.play()
        elif self.stage == "entered":
            self.check()

    def play(self):
        if self.game is None:
            self.game = self.x.window("^L I T E R F A L$")
            if self.game is not None:
                self.note("the game window is up")
            return
        if not self.playing:
            if e2e.menu_shown(self.console):
                self.console.send("1")
                self.playing = True
            return
        if self.dialog is None:
            self.dialog = self.x.window("^Nomo$")
            if self.dialog is None:
                self.x.xdotool("windowfocus", "--sync", self.game)
                self.x.xdotool("key", "space")
            else:
                self.note("literfal asks for the name")
        if not self.console_at_prompt():
            self.console.send(" ")
        elif self.dialog is not None:
            self.note("lflinux asks for the name")
            self.race()

    def race(self):
        self.console.send("\x15Konzolo")  # the spaces typed meanwhile wiped by the line kill
        self.x.xdotool("windowfocus", "--sync", self.dialog)
        self.x.xdotool("key", "ctrl+a")
        self.x.xdotool("type", "Fenestra")
        self.console.pump(0.05)
        enters = [("literfal", lambda: self.x.xdotool("key", "Return")),
                  ("lflinux", lambda: self.console.send("\r"))]
        if not self.window_first:
            enters.reverse()
        for i, (who, enter) in enumerate(enters):
            if i == 1:
                time.sleep(self.offset)
            sent = time.monotonic()
            enter()
            self.note("Enter for %s (%.0f ms to send)" % (who, (time.monotonic() - sent) * 1000))
        self.stage = "entered"
        self.entered = time.monotonic()

    def check(self):
        got = places(read_file(os.path.join(self.dir, "LITERFAL.REZ")))
        saved = sorted(name for name, _ in got[1:3])
        if saved == [b"Fenestra", b"Konzolo"] and e2e.menu_shown(self.console):
            self.note("both results are in the file")
            expected = [(b"Ana", 50), (got[1][0], 0), (got[2][0], 0), (b"Bo", -3), (b"Ci", -4)]
            left = sorted(os.listdir(self.dir))
            if got != expected or left != ["LITERFAL.REZ", "VORTOJ.BIN", "muziko.mid"]:
                self.fail("the file holds %s, the folder %s" % (got, left))
            else:
                self.stage = "done"
        elif time.monotonic() - self.entered > e2e.WAIT:
            self.fail("waited %d s for both results" % e2e.WAIT)

    def fail(self, why):
        self.note(why)
        self.stage = "failed"

    def log(self):
        """The pair's log: its steps, what literfal wrote, the console's screen and the file."""
        self.errors.seek(0)
        path = os.path.join(self.dir, "LITERFAL.REZ")
        return "\n".join(self.lines + [
            "literfal (status %s) wrote:" % self.literfal.poll(), self.errors.read().rstrip(),
            "the console's screen:", self.console.text().rstrip(),
            "the file: %s" % (places(read_file(path)) if os.path.exists(path) else "none")])

    def close(self):
        """Ends the pair's programs and its X server (the test's end would)."""
        self.console.close()
        self.literfal.kill()
        self.literfal.wait()
        self.x.close()
        self.errors.close()


class Vetkuro(WithLiterfal):
    """Racing pairs of the real programs, PAIRS in all (LITERFAL_PAIRS for a longer run by
    hand), AT_ONCE of them at the same time."""

    PAIRS = int(os.environ.get("LITERFAL_PAIRS", "8"))
    AT_ONCE = 4

    def test_racing_pairs_keep_both_results(self):
        """In each pair both games ask for the name; the names are entered 0 to 50 ms apart,
        either first; both results are in the file, and nothing else is left there."""
        seed = int(time.time())
        chance = random.Random(seed)
        failed = []
        for first in range(0, self.PAIRS, self.AT_ONCE):
            pairs = [Paro(self, n, chance.uniform(0, 0.05), chance.random() < 0.5)
                     for n in range(first, first + self.AT_ONCE)]
            end = time.monotonic() + 180  # an upper bound on a loaded machine
            while any(p.stage not in ("done", "failed") for p in pairs):
                for p in pairs:
                    if p.stage not in ("done", "failed"):
                        if time.monotonic() > end:
                            p.fail("waited 180 s for the pair")
                        else:
                            p.step()
            failed += [p.log() for p in pairs if p.stage == "failed"]
            for p in pairs:
                p.close()
        self.assertFalse(failed, "random seed %d\n\n%s" % (seed, "\n\n".join(failed)))


if __name__ == "__main__":
    e2e.LFLINUX = os.path.abspath(sys.argv.pop(1))
    ENTER_RESULT = os.path.abspath(sys.argv.pop(1))
    LITERFAL = sys.argv.pop(1)
    LITERFAL = None if LITERFAL == "none" else os.path.abspath(LITERFAL)
    unittest.main()
