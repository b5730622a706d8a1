#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""End-to-end tests of lflinux: the real program in a pseudo-terminal, its output read
into an 80x25 or 80x24 screen by pyte. Each test runs in a folder of its own with a word list
written by the test.

Usage: lflinux_e2e.py PATH-TO-LFLINUX [unittest arguments, e.g. -k Menu]
"""

import os
import pwd
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import pexpect
import pyte

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from literfal_test import (LETTERS, entry, informoj, read_file, runnable_by_anyone,  # noqa: E402
                           signifoj, utf8_word, word_list, write_file)

LFLINUX = None  # set from the command line

WAIT = 30  # seconds: an upper bound for anything to appear, never a pass/fail time

MENU = [
    "+-----------------------------+",
    "| 1. Nova ludo                |",
    "| 2. Informoj                 |",
    "| 3. Rezultoj                 |",
    "| 4. Fino                     |",
    "+-----------------------------+",
]

# The information screen, rows 1 to 24.
INFO = informoj("kKonzolaInformEkrano")

def padded(lines, rows=25):
    out = [line.ljust(80) for line in lines]
    return out + [" " * 80] * (rows - len(out))


def default_signals():
    """What a terminal's shell gets: Python ignores SIGPIPE and SIGXFSZ, and a child would
    inherit that."""
    for signo in (signal.SIGPIPE, signal.SIGXFSZ):
        signal.signal(signo, signal.SIG_DFL)


class Sesio:
    """lflinux (or a shell command) in a pty of 80x25, its output kept as a screen.
    `term` is the TERM it gets (None: unset); `env` adds to its environment."""

    def __init__(self, folder, rows=25, columns=80, command=None, term="xterm", env=None):
        self.screen = pyte.Screen(columns, rows)
        self.stream = pyte.ByteStream(self.screen)
        self.raw = b""
        env = {**os.environ, "LC_ALL": "C.UTF-8", **(env or {})}
        env.pop("TERM", None)
        if term is not None:
            env["TERM"] = term
        if command is None:
            # Without arguments pexpect splits the command as a shell would: quoted, the
            # program's path may hold spaces.
            self.child = pexpect.spawn(shlex.quote(LFLINUX), cwd=folder,
                                       dimensions=(rows, columns), env=env,
                                       preexec_fn=default_signals)
        else:
            self.child = pexpect.spawn("/bin/sh", ["-c", command], cwd=folder,
                                       dimensions=(rows, columns), env=env,
                                       preexec_fn=default_signals)

    def pump(self, timeout=0.05):
        try:
            while True:
                data = self.child.read_nonblocking(65536, timeout=timeout)
                self.raw += data
                self.stream.feed(data)
                timeout = 0.01
        except pexpect.TIMEOUT:
            pass
        except pexpect.EOF:
            pass

    def lines(self):
        return self.screen.display

    def text(self):
        return "\n".join(self.lines())

    def wait_for(self, predicate, what, timeout=WAIT, poke=None):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            self.pump()
            if predicate(self):
                return
            if poke:
                poke()
            if not self.child.isalive():
                self.pump()
                if predicate(self):
                    return
                break
        raise AssertionError("waited for %s; screen:\n%s" % (what, self.text()))

    def wait_lines(self, expected, what):
        self.wait_for(lambda s: s.lines()[: len(expected)] == [l.ljust(80) for l in expected], what)

    def send(self, data):
        self.child.send(data)

    def finish(self):
        """Waits for the end; returns (exit status, signal)."""
        end = time.monotonic() + WAIT
        while time.monotonic() < end:
            try:
                data = self.child.read_nonblocking(65536, timeout=0.1)
                self.raw += data
                self.stream.feed(data)
            except pexpect.TIMEOUT:
                continue
            except pexpect.EOF:
                break
        else:
            raise AssertionError("the program did not end; screen:\n" + self.text())
        self.child.close()
        return self.child.exitstatus, self.child.signalstatus

    def close(self):
        try:
            if self.child.isalive():
                self.child.kill(signal.SIGKILL)
            self.child.close(force=True)
        except (OSError, pexpect.ExceptionPexpect):
            pass  # already reaped by the test


def menu_shown(s):
    return s.lines()[:6] == [l.ljust(80) for l in MENU]


def well_letters(s):
    """(row, column, character) of every letter inside the well, rows and columns from 1."""
    found = []
    for r in range(2, 19, 2):
        line = s.lines()[r - 1]
        for c in range(8, 33, 3):
            if line[c - 1] != " ":
                found.append((r, c, line[c - 1]))
    return found


def info_shown(s):
    """The whole information screen on rows 1 to 24, and nothing below."""
    lines = s.lines()
    return (lines[:24] == [l.ljust(80) for l in INFO]
            and all(l == " " * 80 for l in lines[24:]))


# The alternate screen and the cursor: the only sequences of their kind that lflinux writes.
ENTER = b"\x1b[?1049h"
LEAVE = b"\x1b[?25h\x1b[?1049l"  # the cursor shown, then the normal screen
SCREEN_AND_CURSOR = re.compile(rb"\x1b\[\?(?:1049|25)[hl]")


def screen_and_cursor(raw):
    """The alternate-screen and cursor sequences in raw, in order, as '1049h', '25l'..."""
    return [m.group()[3:].decode() for m in SCREEN_AND_CURSOR.finditer(raw)]


class Folder(unittest.TestCase):
    words = []  # the word list of the test's folder

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="lflinux-")
        # Cleanups run last added, first run: the folder goes after whatever a test adds
        # later (a tmux server whose socket is in it).
        self.addCleanup(shutil.rmtree, self.dir)
        os.chmod(self.dir, 0o755)
        self.write("VORTOJ.BIN", word_list(self.words))
        self.sessions = []

    def tearDown(self):
        for s in self.sessions:
            s.close()

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        write_file(self.path(name), data)

    def read(self, name):
        return read_file(self.path(name))

    def start(self, **kw):
        s = Sesio(self.dir, **kw)
        self.sessions.append(s)
        return s

    def start_menu(self):
        s = self.start()
        s.wait_for(menu_shown, "the menu")
        return s

    def start_game(self):
        s = self.start_menu()
        s.send("1")
        s.wait_for(lambda s: well_letters(s), "the first letter")
        return s

    def start_in_bash(self, first=""):
        """lflinux started by an interactive bash (whose job control stops it at Ctrl-Z)
        after the commands `first`; returned at the menu."""
        s = Sesio(self.dir, command="exec bash --norc --noprofile -i")
        self.sessions.append(s)
        s.send("PS1='$ '; %s%s\r" % (first, shlex.quote(LFLINUX)))
        s.wait_for(menu_shown, "the menu")
        return s


class Ludo(Folder):
    def play_to_the_prompt(self, s):
        s.wait_for(lambda s: s.lines()[0].startswith("Via nomo?"), "the name prompt",
                   timeout=120, poke=lambda: s.send(" "))
        # Spaces typed while the prompt came up are wiped with the terminal's own line kill.
        s.send("\x15")

    def test_results_file_that_cannot_be_written_or_read_ends_with_io_error_5(self):
        """A results file that became read-only while the game ran, and one that became
        write-only: the save ends the program with IO-Error 5 and says why, and the file
        stays as it was."""
        table = entry(b"Ana", 50)
        for mode, reason in [
                (0o444, "Permission denied"),
                (0o200, "cannot be read (Permission denied), so it is kept as it is")]:
            with self.subTest(mode=oct(mode)):
                self.write("LITERFAL.REZ", table)
                os.chmod(self.path("LITERFAL.REZ"), 0o644)
                program = shlex.quote(LFLINUX)
                if os.geteuid() == 0:
                    try:
                        user = pwd.getpwnam("nobody")
                    except KeyError:
                        self.skipTest("no user nobody to drop privileges to")
                    os.chown(self.path("LITERFAL.REZ"), user.pw_uid, user.pw_gid)
                    program = "setpriv --reuid=nobody --regid=nogroup --clear-groups " + \
                        shlex.quote(runnable_by_anyone(LFLINUX))
                s = Sesio(self.dir, command=program + "; echo status=$?; stty -a; sleep 60")
                self.sessions.append(s)
                s.wait_for(menu_shown, "the menu")
                os.chmod(self.path("LITERFAL.REZ"), mode)  # loaded already
                s.send("1")
                self.play_to_the_prompt(s)
                s.send("Bertilo\r")
                s.wait_for(lambda s: "status=" in s.raw.decode("utf-8", "replace"), "the end")
                out = s.raw.decode("utf-8", "replace")
                # Written on the normal screen, right after the way back from the game's.
                self.assertRegex(out, r"\x1b\[\?1049lIO-Error 5 LITERFAL\.REZ: %s\r?\n"
                                 % re.escape(reason))
                self.assertIn("status=5", out)
                s.wait_for(lambda s: " icanon " in s.raw.decode() and " echo " in s.raw.decode(),
                           "the terminal in its own mode")
                s.close()
                os.chmod(self.path("LITERFAL.REZ"), 0o644)
                self.assertEqual(self.read("LITERFAL.REZ"), table)
                self.assertEqual(sorted(os.listdir(self.dir)), ["LITERFAL.REZ", "VORTOJ.BIN"])


class Nomoj(Folder):
    """Names from a results file that travelled between players, on the results screen of a
    UTF-8 terminal and of an ASCII one: no byte of a name reaches the terminal as a control,
    and a name's letters stay letters where the terminal shows UTF-8."""

    NAMES = [b"\xc4\x9doja",  # ĝoja: 0x9D is OSC in an 8-bit terminal
             b"Ren\xe9",  # Latin-1
             b"\xe2\x80\xaeevil",  # a right-to-left override
             b"a\x1b]0;x\x07b",  # a window title
             b"\xc2\x9b31m"]  # U+009B, the 8-bit CSI
    UTF8 = ["   500 ĝoja", "   400 Ren?", "   300 ?evil", "   200 a?]0;x?b", "   100 ?31m"]
    ASCII = ["   500 ??oja", "   400 Ren?", "   300 ???evil", "   200 a?]0;x?b", "   100 ??31m"]

    def test_results_screen_in_a_utf8_and_an_ascii_terminal(self):
        self.write("LITERFAL.REZ", b"".join(entry(name, 500 - 100 * i)
                                            for i, name in enumerate(self.NAMES)))
        # The locale as the terminal's user sets it; a UTF-8 one not installed here still
        # says what the terminal shows.
        for locale, shown in [("C.UTF-8", self.UTF8), ("C", self.ASCII),
                              ("xx_XX.UTF-8", self.UTF8)]:
            with self.subTest(locale=locale):
                s = self.start(command="LC_ALL=%s exec %s" % (locale, shlex.quote(LFLINUX)))
                s.wait_for(menu_shown, "the menu")
                s.send("3")
                s.wait_for(lambda s: s.lines()[0].startswith("   500 "), "the results screen")
                s.pump(0.2)
                self.assertEqual([line.rstrip() for line in s.lines()[:5]], shown)
                s.send("4")
                self.assertEqual(s.finish(), (0, None))
                self.assertNotIn(b"\x1b]", s.raw)
                self.assertNotIn(b"\x07", s.raw)
                if shown is self.ASCII:
                    self.assertTrue(all(byte < 0x80 for byte in s.raw))
                else:
                    text = s.raw.decode("utf-8")  # strictly: no broken sequence
                    self.assertFalse([c for c in text if 0x80 <= ord(c) <= 0x9F
                                      or 0x202A <= ord(c) <= 0x202E])
                    self.assertIn(self.NAMES[0], s.raw)


class Vicoj24(Folder):
    """The size terminals open with: 80x24 holds every screen."""

    def test_menu_information_screen_and_game(self):
        s = self.start(rows=24)
        s.wait_for(menu_shown, "the menu")
        self.assertEqual(s.lines(), padded(MENU, rows=24))
        s.send("2")
        # The first line stays on row 1: the last one is written without a line break.
        s.wait_for(info_shown, "the information screen on rows 1 to 24")
        s.pump(0.3)
        self.assertTrue(info_shown(s), s.text())
        self.assertEqual((s.screen.cursor.y, s.screen.cursor.x), (23, len(INFO[-1])))
        s.send("1")
        # The information text also stands in the well's columns: wait for the play screen.
        s.wait_for(lambda s: s.lines()[2][50:62] == "Rezulto    0" and well_letters(s),
                   "the first letter")
        self.assertEqual(s.lines()[20], "#" * 45 + " " * 35)
        self.assertEqual(s.lines()[2][50:62], "Rezulto    0")
        self.assertEqual(s.lines()[21:], [" " * 80] * 3)
        s.wait_for(menu_shown, "the menu after Escape", poke=lambda: s.send("\x1b"))
        s.send("4")
        self.assertEqual(s.finish(), (0, None))

    def test_resize_between_24_and_25_rows_draws_the_screen_again(self):
        s = self.start_menu()
        s.send("2")
        s.wait_for(info_shown, "the information screen")
        for rows in (24, 25, 24):
            # pyte drops the top row when it shrinks: only a redraw brings row 1 back.
            s.screen.resize(rows, 80)
            s.child.setwinsize(rows, 80)
            s.wait_for(info_shown, "the information screen in %d rows" % rows)
        s.send("1")
        s.wait_for(lambda s: s.lines()[2][50:62] == "Rezulto    0" and well_letters(s),
                   "the first letter")
        s.screen.resize(25, 80)
        s.child.setwinsize(25, 80)
        s.screen.reset()
        s.wait_for(lambda s: s.lines()[20].startswith("#" * 45) and well_letters(s),
                   "the play screen in 25 rows")
        s.wait_for(menu_shown, "the menu", poke=lambda: s.send("\x1b"))


class Ekrano(Folder):
    """The alternate screen and the cursor, read from the bytes the program writes."""

    def test_enter_and_leave_at_every_way_out(self):
        def four(s):
            s.send("1")
            s.wait_for(lambda s: well_letters(s), "the first letter")
            s.wait_for(menu_shown, "the menu after Escape", poke=lambda: s.send("\x1b"))
            s.send("4")
            return (0, None), ["1049h", "25l", "25h", "25h", "1049l"]

        def signal_in_play(s):
            s.send("1")
            s.wait_for(lambda s: well_letters(s), "the first letter")
            s.child.kill(signal.SIGUSR1)
            return (None, signal.SIGUSR1), ["1049h", "25l", "25h", "1049l"]

        def io_error(s):
            return (100, None), ["1049h", "25h", "1049l"]

        for what, play in [("four", four), ("signal in play", signal_in_play),
                           ("io error", io_error)]:
            with self.subTest(what):
                if play is io_error:
                    self.write("LITERFAL.REZ", b"")
                s = self.start()
                if play is not io_error:
                    s.wait_for(menu_shown, "the menu")
                status, sequences = play(s)
                self.assertEqual(s.finish(), status)
                self.assertTrue(s.raw.startswith(ENTER), s.raw[:40])
                self.assertEqual(screen_and_cursor(s.raw), sequences)
                # Nothing of the game after the way back; an error line comes after it.
                tail = s.raw[s.raw.rindex(LEAVE) + len(LEAVE):]
                if play is io_error:
                    self.assertRegex(tail, rb"^IO-Error 100 [^\n]*LITERFAL\.REZ[^\n]*\n$")
                else:
                    self.assertEqual(tail, b"")
                s.close()

    def test_dumb_or_unnamed_terminal_gets_no_screen_or_cursor_sequence(self):
        for term in ("dumb", "", None):
            with self.subTest(term=term):
                s = self.start(term=term)
                s.wait_for(menu_shown, "the menu")
                s.send("1")
                s.wait_for(lambda s: well_letters(s), "the first letter")
                s.wait_for(menu_shown, "the menu after Escape", poke=lambda: s.send("\x1b"))
                s.send("4")
                self.assertEqual(s.finish(), (0, None))
                self.assertEqual(screen_and_cursor(s.raw), [])

    def test_ctrl_z_in_play_leaves_the_screen_and_resume_comes_back_hidden(self):
        s = self.start_in_bash()
        s.send("1")
        s.wait_for(lambda s: well_letters(s), "the first letter")
        s.send("\x1a")
        s.wait_for(lambda s: b"Stopped" in s.raw, "the job stopped")
        stopped = s.raw.index(b"Stopped")
        self.assertEqual(screen_and_cursor(s.raw[:stopped]), ["1049h", "25l", "25h", "1049l"])
        s.send("fg\r")
        s.wait_for(lambda s: b"\x1b[21;1H" in s.raw[stopped:], "the play screen again")
        again = s.raw[stopped:]
        # Back on the alternate screen, the cursor hidden, before the board is drawn.
        self.assertEqual(screen_and_cursor(again[:again.index(b"\x1b[21;1H")]), ["1049h", "25l"])
        s.wait_for(menu_shown, "the menu after Escape", poke=lambda: s.send("\x1b"))
        s.send("4")
        s.wait_for(lambda s: LEAVE in s.raw[stopped:], "the way back to the shell")
        self.assertEqual(screen_and_cursor(s.raw[stopped:]), ["1049h", "25l", "25h", "25h", "1049l"])


class Tmux(Folder):
    """A real terminal with an alternate screen (tmux, 80x24): the shell's screen as it
    was after each way out."""

    def tmux(self, *args, check=True, socket=None):
        return subprocess.run(["tmux", "-S", socket or self.socket, "-f", "/dev/null", *args],
                              check=check, capture_output=True, text=True, timeout=WAIT).stdout

    def pane(self):
        return self.tmux("capture-pane", "-p").splitlines()

    def wait_pane(self, predicate, what):
        end = time.monotonic() + WAIT
        while time.monotonic() < end:
            if predicate(self.pane()):
                return
            time.sleep(0.1)
        raise AssertionError("waited for %s; pane:\n%s" % (what, "\n".join(self.pane())))

    def test_shell_screen_and_cursor_come_back_at_each_way_out(self):
        def four():
            self.tmux("send-keys", "4")
            return 0, []

        def signal_in_play():
            self.tmux("send-keys", "1")
            self.wait_pane(lambda p: len(p) > 20 and p[20].startswith("#" * 45), "the play screen")
            shell = int(self.tmux("display", "-p", "#{pane_pid}"))
            os.kill(Terminalo.children(shell)[0], signal.SIGTERM)
            return 128 + signal.SIGTERM, ["Terminated"]  # the shell's own word

        def io_error():
            return 100, ["IO-Error 100 LITERFAL.REZ: file is empty"]

        for what, leave in [("four", four), ("signal in play", signal_in_play),
                            ("io error", io_error)]:
            with self.subTest(what):
                if leave is io_error:
                    self.write("LITERFAL.REZ", b"")
                self.socket = self.path("tmux-%s.sock" % leave.__name__)
                # The program's path is in the shell's environment: the command line is
                # as long wherever the program was built, and fits in one line.
                self.tmux("new-session", "-d", "-x", "80", "-y", "24", "-c", self.dir,
                          "-e", "LFLINUX=" + LFLINUX, "env PS1='$ ' TERM=screen sh")
                self.addCleanup(self.tmux, "kill-server", check=False, socket=self.socket)
                self.wait_pane(lambda p: p[0].rstrip() == "$", "the prompt")
                command = 'echo before; "$LFLINUX"; echo status=$?'
                self.tmux("send-keys", "-l", command)
                self.tmux("send-keys", "Enter")
                if leave is not io_error:
                    self.wait_pane(lambda p: p[:6] == MENU, "the menu")
                status, lines = leave()
                self.wait_pane(lambda p: any(l.startswith("status=") for l in p), "the shell")
                expected = ["$ " + command, "before"] + lines + ["status=%d" % status, "$"]
                self.assertEqual([l.rstrip() for l in self.pane() if l.strip()], expected)
                self.assertEqual(self.tmux("display", "-p", "#{alternate_on} #{cursor_flag}"),
                                 "0 1\n")
                if os.path.exists(self.path("LITERFAL.REZ")):
                    os.unlink(self.path("LITERFAL.REZ"))


class Eraroj(Folder):
    def test_word_list_that_may_not_be_read(self):
        if os.geteuid() != 0:
            os.chmod(self.path("VORTOJ.BIN"), 0)
            program = shlex.quote(LFLINUX)
        else:
            try:
                pwd.getpwnam("nobody")
            except KeyError:
                self.skipTest("no user nobody to drop privileges to")
            os.chmod(self.path("VORTOJ.BIN"), 0o600)
            program = "setpriv --reuid=nobody --regid=nogroup --clear-groups " + \
                shlex.quote(runnable_by_anyone(LFLINUX))
        s = Sesio(self.dir, command=program)
        self.sessions.append(s)
        status = s.finish()
        self.assertIn("IO-Error 5 ", s.raw.decode("utf-8", "replace"))
        self.assertEqual(status, (5, None))

    def test_not_a_terminal(self):
        cases = [
            ("input", dict(stdin=subprocess.DEVNULL, stdout=subprocess.PIPE)),
        ]
        for what, streams in cases:
            with self.subTest(what):
                done = subprocess.run([LFLINUX], cwd=self.dir, stderr=subprocess.PIPE, timeout=WAIT,
                                      **streams)
                lines = done.stderr.decode().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith("IO-Error "), lines)
                self.assertNotEqual(done.returncode, 0)
        # Output to a file while the keyboard is a terminal.
        s = Sesio(self.dir, command=shlex.quote(LFLINUX) + " >out.txt; echo status=$?")
        self.sessions.append(s)
        s.finish()
        self.assertRegex(s.raw.decode(), r"IO-Error \d+ [^\n]*\n")
        self.assertRegex(s.raw.decode(), r"status=[1-9]")
        self.assertEqual(self.read("out.txt"), b"")


STTY = re.compile(r"^([0-9a-f]+(?::[0-9a-f]+){10,})\r?$", re.M)


# One signal of each kind that ends the program, where it can come: one the wait notes
# (at the menu and in a game), a real-time one, and the faults, whose handler restores the
# terminal itself and hands them back to what was there before the program (AddressSanitizer
# is told to leave them alone). The unit tests in signals_test.cpp take every signal of each
# kind in-process.
SIGNAL_KINDS = [(signal.SIGTERM, "game"), (signal.SIGHUP, "menu"),
                (signal.SIGRTMIN + 5, "game"), (signal.SIGSEGV, "game"), (signal.SIGABRT, "menu")]
FAULTS_TO_THE_PROGRAM = {"ASAN_OPTIONS": ":".join(
    filter(None, [os.environ.get("ASAN_OPTIONS"), "handle_segv=0:handle_sigbus=0:handle_sigfpe=0"]))}


class Terminalo(Folder):
    def shell(self):
        # No core files from the signals that would dump one.
        s = Sesio(self.dir, env=FAULTS_TO_THE_PROGRAM,
                  command="ulimit -c 0; stty -g; %s; echo status=$?; stty -g; sleep 60"
                  % shlex.quote(LFLINUX))
        self.sessions.append(s)
        s.wait_for(menu_shown, "the menu")
        return s

    @staticmethod
    def children(parent):
        found = []
        for pid in os.listdir("/proc"):
            if pid.isdigit():
                try:
                    with open("/proc/%s/stat" % pid) as f:
                        fields = f.read().rsplit(")", 1)[1].split()
                except OSError:
                    continue
                if int(fields[1]) == parent and fields[0] != "Z":
                    found.append(int(pid))
        return found

    def program_pid(self, shell_pid):
        found = self.children(shell_pid)
        self.assertEqual(len(found), 1, "lflinux under the shell")
        return found[0]

    def settings_after(self, s, status):
        s.wait_for(lambda s: len(STTY.findall(s.raw.decode("utf-8", "replace"))) == 2,
                   "the second stty -g")
        out = s.raw.decode("utf-8", "replace")
        self.assertIn("status=%d" % status, out)
        before, after = STTY.findall(out)
        self.assertEqual(before, after)

    def test_settings_restored_after_four(self):
        s = self.shell()
        s.send("4")
        self.settings_after(s, 0)

    def test_settings_restored_and_the_same_signal_ends_the_program(self):
        for signo, where in SIGNAL_KINDS:
            name = signal.Signals(signo).name if signo in signal.Signals._value2member_map_ \
                else "SIGRTMIN+%d" % (signo - signal.SIGRTMIN)
            with self.subTest(signal=name, where=where):
                s = self.shell()
                if where == "game":
                    s.send("1")
                    s.wait_for(lambda s: well_letters(s), "the first letter")
                os.kill(self.program_pid(s.child.pid), signo)
                self.settings_after(s, 128 + signo)
                # Back on the normal screen with the cursor shown.
                self.assertEqual(screen_and_cursor(s.raw)[-2:], ["25h", "1049l"])
                s.close()
        self.assertFalse(os.path.exists(self.path("LITERFAL.REZ")))

    def test_terminal_going_away_ends_like_a_hangup(self):
        for hangup in ("delivered", "ignored"):
            with self.subTest(hangup=hangup):
                program = shlex.quote(LFLINUX)
                command = program if hangup == "delivered" else "trap '' HUP; exec " + program
                s = Sesio(self.dir, command=command)
                self.sessions.append(s)
                s.wait_for(menu_shown, "the menu")
                pid = s.child.pid
                os.close(s.child.child_fd)  # the terminal goes away: end of input
                end = time.monotonic() + WAIT
                status = None
                while time.monotonic() < end:
                    done, status = os.waitpid(pid, os.WNOHANG)
                    if done:
                        break
                    time.sleep(0.05)
                s.child.closed = True
                self.assertIsNotNone(status)
                self.assertTrue(os.WIFSIGNALED(status), status)
                self.assertEqual(os.WTERMSIG(status), signal.SIGHUP)

    def test_ctrl_z_suspends_with_the_terminal_restored_and_resume_redraws(self):
        s = self.start_in_bash("stty -g >before.txt; ")
        s.send("2")
        s.wait_for(lambda s: s.lines()[0].strip() == "LITERFAL", "the information screen")
        s.send("\x1a")
        s.wait_for(lambda s: "Stopped" in s.raw.decode("utf-8", "replace"), "the job stopped")
        # The typed command holds $((1+1)); only its output holds "SAME-2".
        s.send("stty -g | cmp - before.txt && echo SAME-$((1+1))\r")
        s.wait_for(lambda s: "SAME-2" in s.raw.decode("utf-8", "replace"), "the same settings")
        s.screen.reset()
        s.send("fg\r")
        s.wait_for(lambda s: s.lines()[0].strip() == "LITERFAL" and
                   s.lines()[23].startswith("Spaco   Faligu"), "the information screen again")
        s.send("4")  # leaves the screen and is the menu's choice
        s.wait_for(lambda s: not self.children(s.child.pid), "the program's end")
        s.send("echo status=$?; stty -g | cmp - before.txt && echo SAME-$((2+1))\r")
        s.wait_for(lambda s: "SAME-3" in s.raw.decode("utf-8", "replace"), "the end")
        self.assertIn("status=0", s.raw.decode("utf-8", "replace"))

    def stopped_in_a_game(self):
        """A game started from bash and stopped by Ctrl-Z; the session, and where its output
        stood at the stop."""
        s = self.start_in_bash("stty -g >before.txt; ")
        s.send("1")
        s.wait_for(lambda s: well_letters(s), "the first letter")
        s.send("\x1a")
        s.wait_for(lambda s: b"Stopped" in s.raw, "the job stopped")
        return s, len(s.raw)

    def test_ctrl_z_then_kill_ends_by_the_signal_leaving_the_shells_terminal(self):
        s, stopped = self.stopped_in_a_game()
        s.send("kill %1\r")
        s.wait_for(lambda s: not self.children(s.child.pid), "the program's end")
        s.send("jobs\r")
        # The shell's word for a job ended by SIGTERM.
        s.wait_for(lambda s: b"Terminated" in s.raw[stopped:], "the job ended by SIGTERM")
        s.send("stty -g | cmp - before.txt && echo SAME-$((1+1))\r")
        s.wait_for(lambda s: b"SAME-2" in s.raw, "the same settings")
        # Nothing of the game's screen or cursor after the stop: the shell's screen stays.
        self.assertEqual(screen_and_cursor(s.raw[stopped:]), [])

    def test_ctrl_z_then_bg_waits_without_drawing_and_fg_resumes(self):
        s, stopped = self.stopped_in_a_game()
        s.send("bg\r")
        s.wait_for(lambda s: re.search(rb"\[1\]\+ [^\r\n]*&", s.raw[stopped:]),
                   "the job in the background")
        asked = len(s.raw)
        s.send("jobs\r")
        s.wait_for(lambda s: re.search(rb"\[1\]\+ +(Running|Stopped)", s.raw[asked:]),
                   "the job's state")
        self.assertRegex(s.raw[asked:], rb"\[1\]\+ +Running")  # not stopped again
        # Nothing drawn in the background, and no mode set.
        self.assertEqual(screen_and_cursor(s.raw[stopped:]), [])
        resumed = len(s.raw)
        s.send("fg\r")
        s.wait_for(lambda s: b"\x1b[21;1H" in s.raw[resumed:], "the play screen again")
        again = s.raw[resumed:]
        self.assertEqual(screen_and_cursor(again[:again.index(b"\x1b[21;1H")]), ["1049h", "25l"])
        s.wait_for(lambda s: well_letters(s), "the letter in the well again")
        os.kill(self.program_pid(s.child.pid), signal.SIGTERM)
        s.wait_for(lambda s: b"Terminated" in s.raw[resumed:], "the end by SIGTERM")
        s.send("stty -g | cmp - before.txt && echo SAME-$((1+1))\r")
        s.wait_for(lambda s: b"SAME-2" in s.raw, "the same settings")
        self.assertEqual(screen_and_cursor(s.raw[resumed:]), ["1049h", "25l", "25h", "1049l"])

    def test_small_terminal_waits_for_a_larger_window(self):
        s = self.start(rows=23)
        notice = "La terminalo estas tro malgranda: necesas 80x24."
        s.wait_for(lambda s: s.lines()[0].startswith(notice), "the notice")
        s.send("1")  # not a choice while the notice is shown
        s.pump(0.3)
        self.assertTrue(s.lines()[0].startswith(notice))
        s.screen.resize(24, 80)
        s.child.setwinsize(24, 80)
        s.wait_for(menu_shown, "the menu once the window is large enough")
        s.screen.resize(24, 79)
        s.child.setwinsize(24, 79)
        s.wait_for(lambda s: s.lines()[0].startswith(notice), "the notice again")
        s.send("\x1b")
        self.assertEqual(s.finish(), (0, None))

    def test_game_shrunk_shows_the_notice_holds_the_clock_and_carries_on(self):
        s = self.start_game()
        notice = b"La terminalo estas tro malgranda: necesas 80x24."
        s.screen.resize(20, 60)
        s.child.setwinsize(20, 60)
        s.wait_for(lambda s: notice in s.raw, "the notice")
        shown = s.raw.rindex(notice) + len(notice)
        cleared = s.raw.rindex(b"\x1b[H\x1b[2J", 0, shown)
        self.assertEqual(s.lines()[0], notice.decode().ljust(60))
        s.send("p")  # no key but Escape counts while the notice shows
        end = time.monotonic() + 3
        while time.monotonic() < end:
            s.pump()
        # No tick while small: nothing at all written after the notice.
        self.assertEqual(s.raw[shown:], b"")
        before = pyte.Screen(80, 25)
        pyte.ByteStream(before).feed(s.raw[:cleared])
        s.screen.resize(25, 80)
        s.child.setwinsize(25, 80)
        s.wait_for(lambda s: re.search(rb"\x1b\[21;1H#{45} {34}", s.raw[shown:]),
                   "the whole play screen again")
        redrawn = re.search(rb"\x1b\[21;1H#{45} {34}", s.raw[shown:]).end() + shown
        after = pyte.Screen(80, 25)
        pyte.ByteStream(after).feed(s.raw[shown:redrawn])
        self.assertEqual(after.display[:21], before.display[:21])  # the same board
        self.assertEqual(len([c for c in "".join(after.display[1:18:2]) if c.isalpha()]), 1)
        s.wait_for(menu_shown, "the menu", poke=lambda: s.send("\x1b"))

    def test_resize_in_play_draws_the_screen_again(self):
        s = self.start_game()
        s.screen.reset()
        s.child.setwinsize(25, 80)  # same size: still a SIGWINCH
        s.child.kill(signal.SIGWINCH)
        s.wait_for(lambda s: s.lines()[20].startswith("#" * 45) and
                   s.lines()[2][50:62] == "Rezulto    0", "the whole play screen again")
        self.assertFalse(menu_shown(s))
        s.wait_for(menu_shown, "the menu", poke=lambda: s.send("\x1b"))


# Every three-letter word of the game's letters but Ĥ and Ĵ (17,576 of the list's 17,702
# records): three letters come to rest on each other in a column and read a word, unless one
# of them is Ĥ or Ĵ.
THREE = sorted(bytes([a, b, c]) for a in LETTERS for b in LETTERS for c in LETTERS
               if 94 not in (a, b, c) and 96 not in (a, b, c))


def parts(codes):
    return utf8_word(codes[:2]) + "·" + utf8_word(codes[2:])


def meanings(codes):
    """(English, French) of a word of THREE; the French long enough to be wrapped in 50
    columns."""
    word = utf8_word(codes)
    return ("sense of “%s”" % word,
            "sens équivalent de %s, une phrase assez longue pour deux lignes" % word)


def as_ascii(text):
    """What lflinux writes for `text` on a terminal without UTF-8 (the letters of THREE's
    meanings only)."""
    for letter, written in (("·", "."), ("—", "-"), ("“", '"'), ("”", '"'), ("é", "e"),
                            ("ŝ", "sx"), ("ĝ", "gx"), ("ĉ", "cx"), ("ŭ", "ux")):
        text = text.replace(letter, written)
    return text


MARKED = {("^", "S"): "ŝ", ("^", "G"): "ĝ", ("^", "C"): "ĉ", ("^", "H"): "ĥ", ("^", "J"): "ĵ",
          ("~", "U"): "ŭ"}


def panel_words(s):
    """The found words in the side panel (rows 10 to 16), oldest first, with their real
    letters: the base letters, and the marks on the row above."""
    found = []
    for row in range(10, 17, 2):
        shown = re.match(r" *\d+ (\S+)", s.lines()[row - 1][50:])
        if shown:
            marks = s.lines()[row - 2][50 + shown.start(1):]
            found.append("".join(MARKED.get((mark, letter), letter.lower())
                                 for letter, mark in zip(shown.group(1), marks)))
    return found


class Signifoj(Folder):
    """lflinux --signifoj: the words found, with their meanings, on the shell's screen after
    the program; lflinux --signifo: the look-up without a terminal."""

    words = THREE

    def setUp(self):
        super().setUp()
        lines = ["\t".join((parts(w),) + meanings(w) + ("",)) for w in THREE]
        self.write("SIGNIFOJ.TXT", signifoj(lines))

    def play_and_explain(self, env, columns=80, words=2):
        """A game with --signifoj played until `words` words are found, then left for the menu
        and "4" (in a window of `columns` by then); the exit status, the panel's words and the
        lines written after the game's screen was left."""
        env = {"LITERFAL_LINGVO": "", "LANGUAGE": "", **env}
        s = Sesio(self.dir, env=env,
                  command=shlex.quote(LFLINUX) + " --signifoj; echo status=$?")
        self.sessions.append(s)
        s.wait_for(menu_shown, "the menu")
        # Drop every letter: three in the column read a word; a game that ends without enough
        # (an Ĥ or Ĵ in the way) is followed by another.
        s.wait_for(lambda s: len(panel_words(s)) >= words, "words found", timeout=120,
                   poke=lambda: s.send("1" if menu_shown(s) else " "))
        found = panel_words(s)
        s.wait_for(menu_shown, "the menu after Escape", poke=lambda: s.send("\x1b"))
        # Every Escape sent is taken once the information screen is shown and left.
        s.send("2")
        s.wait_for(info_shown, "the information screen")
        s.send("z")
        s.wait_for(menu_shown, "the menu")
        if columns != 80:
            s.screen.resize(24, columns)
            s.child.setwinsize(24, columns)
            s.wait_for(lambda s: s.lines()[0].startswith("La terminalo"), "the notice")
        s.send("4")
        s.wait_for(lambda s: re.search(rb"status=\d+\r\n", s.raw), "the end")
        after = s.raw[s.raw.rindex(LEAVE) + len(LEAVE):s.raw.index(b"status=")]
        status = int(re.search(rb"status=(\d+)", s.raw).group(1))
        return status, found, after.decode("utf-8").split("\r\n")[:-1]

    def entries(self, lines, columns):
        """The printout's entries, each a (first) line and the lines that continue it
        (indented) joined by a space; every line within `columns`."""
        for line in lines:
            self.assertLessEqual(len(line), columns, line)
        joined = []
        for line in lines:
            if line.startswith(" "):
                joined[-1] += " " + line.strip()
            else:
                joined.append(line)
        return joined

    def check(self, lines, found, heading, entry, columns=80, spell=lambda word: word):
        """The printout `lines`: the heading, then words of THREE each once, as `entry`
        writes them, the words `found` in the panel among them (`spell` writes a word as the
        terminal shows it)."""
        self.assertEqual(lines[0], heading, lines)
        entries = self.entries(lines[1:], columns)
        expected = {entry(w): w for w in THREE}
        words = [expected.get(e) for e in entries]
        self.assertNotIn(None, words, entries)
        self.assertEqual(len(set(words)), len(words), entries)  # each once
        for word in found:
            self.assertIn(spell(word), [spell(utf8_word(w)) for w in words])

    def test_after_the_game_in_english_in_french_and_in_ascii(self):
        status, found, lines = self.play_and_explain({})
        self.assertEqual(status, 0)
        self.check(lines, found, "La trovitaj vortoj kaj iliaj signifoj (angle):",
                   lambda w: "%s — %s" % (parts(w), meanings(w)[0]))

        # French, in a window of 50 columns by the end.
        status, found, lines = self.play_and_explain({"LITERFAL_LINGVO": "fr"}, columns=50)
        self.assertEqual(status, 0)
        self.check(lines, found, "La trovitaj vortoj kaj iliaj signifoj (france):",
                   lambda w: "%s — %s" % (parts(w), meanings(w)[1]), columns=50)
        self.assertGreater(len(lines), 1 + len(found))  # wrapped

        # A terminal of the "C" locale: ASCII only, the letters in the x-system; LANGUAGE
        # asks for German, which the file has no meanings in.
        status, found, lines = self.play_and_explain({"LC_ALL": "C", "LANGUAGE": "de"})
        self.assertEqual(status, 0)
        for line in lines:
            self.assertTrue(all(32 <= ord(c) < 127 for c in line), line)
        self.check(lines, found, "La trovitaj vortoj kaj iliaj signifoj (angle):",
                   lambda w: as_ascii("%s — %s" % (parts(w), meanings(w)[0])), spell=as_ascii)

    def test_after_the_game_a_fifo_for_the_meanings_costs_nothing_but_them(self):
        os.unlink(self.path("SIGNIFOJ.TXT"))
        os.mkfifo(self.path("SIGNIFOJ.TXT"))
        status, found, lines = self.play_and_explain({}, words=1)
        self.assertEqual(status, 0)
        self.assertTrue(found)
        self.assertEqual(lines, ["Neniuj signifoj: SIGNIFOJ.TXT: aliro rifuzita (not a regular "
                                 "file)"])

    def test_look_up_without_a_terminal(self):
        self.write("VORTOJ.BIN", word_list([b"]EVALO", b"KATO"]))
        self.write("SIGNIFOJ.TXT", signifoj(["kat·o\tcat\tchat\tgato",
                                             "ĉeval·o\thorse\t\tcaballo"]))
        horse = "ĉeval·o — horse\n"
        not_a_word = "lflinux: la vortlisto ne havas la vorton \"hundo\"\n"
        usage = "uzo: lflinux [--signifoj | --signifo VORTO | --help]\n"
        cases = [
            (["--signifo", "ĉevalo"], {}, 0, horse, ""),
            (["--signifo", "cxevalo"], {}, 0, horse, ""),
            (["--signifo=CHEVALO"], {}, 0, horse, ""),
            (["--signifo", "kato"], {"LITERFAL_LINGVO": "fr"}, 0, "kat·o — chat\n", ""),
            (["--signifo", "ĉevalo"], {"LANGUAGE": "fr"}, 0, "ĉeval·o — (angle) horse\n", ""),
            (["--signifo", "ĉevalo"], {"LC_ALL": "C", "LANG": "es_ES.UTF-8"}, 0,
             "cxeval.o - horse\n", ""),
            (["--signifo", "hundo"], {}, 1, "", not_a_word),
            (["--signifo"], {}, 2, "", usage),
            (["--signifoj", "kato"], {}, 2, "", usage),
            (["--nova"], {}, 2, "", usage),
        ]
        for arguments, env, status, out, err in cases:
            with self.subTest(arguments=arguments, env=env):
                env = {**os.environ, "LC_ALL": "C.UTF-8", "LITERFAL_LINGVO": "", "LANGUAGE": "",
                       **env}
                done = subprocess.run([LFLINUX] + arguments, cwd=self.dir, env=env,
                                      stdin=subprocess.DEVNULL, capture_output=True, timeout=WAIT)
                self.assertEqual((done.returncode, done.stdout.decode(), done.stderr.decode()),
                                 (status, out, err))
        help_ = subprocess.run([LFLINUX, "--help"], capture_output=True, timeout=WAIT)
        self.assertEqual(help_.returncode, 0)
        self.assertTrue(help_.stdout.decode().startswith(usage), help_.stdout)

        # A file missing: its name and why, and the status of a file missing.
        for name, line in [
                ("SIGNIFOJ.TXT", "lflinux: neniuj signifoj: SIGNIFOJ.TXT: dosiero ne trovita "
                                 "(No such file or directory)\n"),
                ("VORTOJ.BIN", "lflinux: VORTOJ.BIN: dosiero ne trovita (No such file or "
                               "directory)\n")]:
            with self.subTest(missing=name):
                os.unlink(self.path(name))
                done = subprocess.run([LFLINUX, "--signifo", "kato"], cwd=self.dir,
                                      capture_output=True, timeout=WAIT)
                self.assertEqual((done.returncode, done.stdout, done.stderr.decode()),
                                 (3, b"", line))


if __name__ == "__main__":
    LFLINUX = os.path.abspath(sys.argv.pop(1))
    unittest.main()
