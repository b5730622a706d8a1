#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The bad-input sweep: each program started in a folder of its own with one of its files
broken in one way, checked for its exit status and its message, and for leaving every
file of the folder as it was (nothing changed, nothing lost, nothing added).

    sweep.py lflinux  PROGRAM DATA_DIR [PART_OF_TEST_NAMES]
    sweep.py literfal PROGRAM DATA_DIR [PART_OF_TEST_NAMES]

lflinux runs in a pseudo-terminal of 80x25; when it reaches the menu it is shown its
results screen ("3") and then ended with "4". literfal runs on Qt's offscreen platform
with the tests' library that prints each message box ("box: ...") and closes it; a
start that shows no box and ends in "started" (the last file checked, the window shown)
counts as a good start, and the program is then ended with SIGTERM.

As root, every case runs as the user "nobody" (root ignores permission bits), in a
folder owned by nobody. Exit status 77: skipped (a needed part is missing).
"""
import hashlib
import os
import pwd
import grp
import random
import re
import selectors
import shutil
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from literfal_test import (REZ_SIZE, VORTOJ_SIZE, boxes_closed, read_file,  # noqa: E402
                           runnable_by_anyone, table, write_file)

PROGRAM = None
DATA_DIR = None

# ---------------------------------------------------------------------------------------
# The broken files. Each kind turns a good file's bytes into the file put in the folder.
#   missing        no such file
#   empty          0 bytes
#   one-byte       its first byte
#   short-by-one   one byte less than the good file
#   long-by-one    one byte more (a zero)
#   random         random bytes: for the two fixed-size files as many as the good file
#                  holds, for the music 4096
#   directory      an empty folder of that name
#   no-read        the good file, mode 0200 (may be written, not read)
#   no-write-file  the good file, mode 0444
#   no-write-dir   the good file, and the folder mode 0555
# And three kinds of file that are no regular file, each refused as a file that cannot be
# read, at once: opening a FIFO, or reading it, would wait for a writer for ever.
#   fifo           a FIFO (named pipe)
#   socket         a Unix socket
#   device         a character device made by the test (1, 3: what /dev/null is; root only)
# ---------------------------------------------------------------------------------------
KINDS = ["missing", "empty", "one-byte", "short-by-one", "long-by-one", "random",
         "directory", "no-read", "no-write-file", "no-write-dir"]
ODD_KINDS = ["fifo", "socket", "device"]


def by_kind(default, others):
    """Each kind of KINDS with its outcome: `default`, but where `others` says otherwise."""
    assert set(others) <= set(KINDS), set(others) - set(KINDS)
    return {kind: others.get(kind, default) for kind in KINDS}


def cases(files, odd):
    """The table {(file, kind): outcome} of {file: outcome by kind}, and of {file: outcome
    for each of ODD_KINDS}."""
    table = {(name, kind): outcome for name, kinds in files.items() for kind, outcome in kinds.items()}
    table.update({(name, kind): outcome for name, outcome in odd.items() for kind in ODD_KINDS})
    return table


# What lflinux does (exit status, and what it shows). "menu" means: the menu appears, the
# results screen shows the given line, and "4" ends the program with status 0. Otherwise
# the one-line report "IO-Error N <file>" and the exit status N, before any menu.
DEFAULTS_LINE = "  5000 Profesoro Arbaro"
OURS_LINE = "  7777 Sweep Ludanto"     # place 1 of the good results file below
ZERO_LINE = "     0 " + "?" * 13       # a 1-byte file: name length 13, no name bytes

LFLINUX = cases({
    # The word list: read whole, never written. Its size is not checked beyond the
    # 141,616 bytes read, nor its order.
    "VORTOJ.BIN": by_kind(("menu", OURS_LINE), {
        "missing": ("ioerror", 2),
        "empty": ("ioerror", 100), "one-byte": ("ioerror", 100), "short-by-one": ("ioerror", 100),
        "directory": ("ioerror", 5), "no-read": ("ioerror", 5),
    }),
    # The results file: one that does not open for reading and writing (also a folder)
    # counts as missing and gives the defaults; a short one fills the table as far as it
    # goes, the rest zero; an empty one is read error 100. Nothing is written at start.
    "LITERFAL.REZ": by_kind(("menu", OURS_LINE), {
        "missing": ("menu", DEFAULTS_LINE),
        "empty": ("ioerror", 100),
        "one-byte": ("menu", ZERO_LINE),
        "random": ("menu", None),
        "directory": ("menu", DEFAULTS_LINE), "no-read": ("menu", DEFAULTS_LINE),
        "no-write-file": ("menu", DEFAULTS_LINE),
    }),
}, {"VORTOJ.BIN": ("ioerror", 5), "LITERFAL.REZ": ("ioerror", 5)})

# What literfal does: "runs" (no box, still running after the start), or a box with the
# given text and the exit status. Word list: "Erraro en legado VORTOJ.BIN", status 1.
# Music: the platform's error box, status 1, no window shown. Results file: "LITERFAL.REZ
# estas malbona" and status 0 when it exists but cannot be opened for reading and writing
# or holds fewer than 280 bytes; a folder of that name is no file (the defaults).
RUNS = ("runs",)
VORTOJ_BOX = ("box", "Erraro en legado VORTOJ.BIN", 1)
REZ_BOX = ("box", "LITERFAL.REZ estas malbona", 0)
MUZIKO_OPEN_BOX = ("box", "Ne eblas malfermi la muzikdosieron muziko.mid", 1)
MUZIKO_MIDI_BOX = ("box", "La muzikdosiero muziko.mid ne estas norma MIDI-dosiero", 1)
LITERFAL = cases({
    "VORTOJ.BIN": by_kind(VORTOJ_BOX, {
        "long-by-one": RUNS, "random": RUNS, "no-write-file": RUNS, "no-write-dir": RUNS,
    }),
    "muziko.mid": by_kind(MUZIKO_MIDI_BOX, {
        "missing": MUZIKO_OPEN_BOX, "no-read": MUZIKO_OPEN_BOX,
        "long-by-one": RUNS,  # bytes after the last track are not read
        "directory": ("box", "Ne eblas malfermi la muzikdosieron muziko.mid: gi estas dosierujo", 1),
        "no-write-file": RUNS, "no-write-dir": RUNS,
    }),
    "LITERFAL.REZ": by_kind(RUNS, {
        "empty": REZ_BOX, "one-byte": REZ_BOX, "short-by-one": REZ_BOX,
        "no-read": REZ_BOX, "no-write-file": REZ_BOX,
    }),
}, {"VORTOJ.BIN": VORTOJ_BOX, "muziko.mid": MUZIKO_OPEN_BOX, "LITERFAL.REZ": REZ_BOX})

# lflinux's way back to the normal screen: the cursor shown, then the normal screen.
LEAVE = "\x1b[?25h\x1b[?1049l"

# What AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer print.
SANITIZER_REPORT = r"runtime error:|ERROR: AddressSanitizer|ERROR: LeakSanitizer"

# An upper bound for literfal's start, never a pass/fail time.
LITERFAL_START_S = 120


def good_results_file():
    """A whole table: place 1 "Sweep Ludanto" 7777, then four more; every score below
    2**24, so that the last byte of the file is a zero."""
    data = table([(b"Sweep Ludanto", 7777), (b"Kapitano Stelaro", 4000), (b"Ana Florbeda", 3000),
                  (b"Lino Parvo", 2000), (b"Maro Kvietan", 1000)])
    assert len(data) == REZ_SIZE and data[-1] == 0
    return data


def good_files(program):
    files = {"VORTOJ.BIN": read_file(os.path.join(DATA_DIR, "VORTOJ.BIN"))}
    assert len(files["VORTOJ.BIN"]) == VORTOJ_SIZE
    files["LITERFAL.REZ"] = good_results_file()
    if program == "literfal":
        files["muziko.mid"] = read_file(os.path.join(DATA_DIR, "muziko.mid"))
    return files


def broken(kind, good, name):
    rng = random.Random(name + kind)
    return {
        "empty": b"",
        "one-byte": good[:1],
        "short-by-one": good[:-1],
        "long-by-one": good + b"\0",
        "random": bytes(rng.randrange(256) for _ in range(len(good) if name != "muziko.mid" else 4096)),
    }.get(kind, good)


def unprivileged():
    """The user and group to run as, or None when we are not root (then the bits hold)."""
    if os.geteuid() != 0:
        return None
    try:
        return pwd.getpwnam("nobody").pw_uid, grp.getgrnam("nogroup").gr_gid
    except KeyError:
        return "missing"


def snapshot(folder):
    """Every entry of the folder: its type, mode and, for a file, its content's digest."""
    result = {}
    for entry in sorted(os.listdir(folder)):
        path = os.path.join(folder, entry)
        st = os.lstat(path)
        digest = None
        if os.path.isfile(path) and not os.path.islink(path):
            try:
                with open(path, "rb") as f:  # as the test's own user
                    digest = hashlib.sha256(f.read()).hexdigest()
            except PermissionError:
                digest = "unreadable"
        result[entry] = (oct(st.st_mode), st.st_size, digest)
    return result


def make_odd_file(kind, path):
    if kind == "fifo":
        os.mkfifo(path, 0o666)
    elif kind == "socket":
        with socket.socket(socket.AF_UNIX) as unix:
            unix.bind(path)
    else:
        os.mknod(path, 0o666 | stat.S_IFCHR, os.makedev(1, 3))


class Folder:
    """A temporary folder that holds the good files but one broken, owned by the user the
    program runs as."""

    def __init__(self, program, name, kind, user):
        self.base = tempfile.mkdtemp(prefix="literfal-sweep-")
        os.chmod(self.base, 0o755)
        self.path = os.path.join(self.base, "ludo")
        os.mkdir(self.path)
        for file, good in good_files(program).items():
            if file != name:
                self._write(file, good, 0o644)
        if kind == "directory":
            os.mkdir(os.path.join(self.path, name))
        elif kind in ODD_KINDS:
            make_odd_file(kind, os.path.join(self.path, name))
        elif kind != "missing":
            mode = {"no-read": 0o200, "no-write-file": 0o444}.get(kind, 0o644)
            self._write(name, broken(kind, good_files(program)[name], name), mode)
        if user is not None:
            for entry in os.listdir(self.path) + [""]:
                os.chown(os.path.join(self.path, entry), user[0], user[1])
        os.chmod(self.path, 0o555 if kind == "no-write-dir" else 0o755)
        # A home and a runtime folder of the program's own user, outside the swept folder.
        self.home = os.path.join(self.base, "home")
        os.mkdir(self.home, 0o700)
        if user is not None:
            os.chown(self.home, user[0], user[1])

    def _write(self, file, data, mode):
        write_file(os.path.join(self.path, file), data, mode)

    def remove(self):
        os.chmod(self.path, 0o755)
        shutil.rmtree(self.base, ignore_errors=True)


def command(user):
    # Through env: pexpect would split a lone command at its spaces.
    if user is None:
        return ["env", PROGRAM]
    return ["setpriv", "--reuid=%d" % user[0], "--regid=%d" % user[1], "--clear-groups", "--",
            runnable_by_anyone(PROGRAM)]


def run_lflinux(folder, user):
    """Starts lflinux in an 80x25 pseudo-terminal; returns (status, output text). A program
    that neither shows its menu nor ends within 30 s fails the test, and is then sent SIGTERM,
    which must end it within a second wherever it waits."""
    import pexpect
    argv = command(user)
    env = dict(os.environ, TERM="xterm", LC_ALL="C.UTF-8")
    child = pexpect.spawn(argv[0], argv[1:], cwd=folder, env=env, dimensions=(25, 80),
                          timeout=30, encoding="latin-1")
    output = ""
    try:
        try:
            index = child.expect([r"\| 4\. Fino", pexpect.EOF])
        except pexpect.TIMEOUT:
            child.kill(signal.SIGTERM)
            ended = child.expect([pexpect.EOF, pexpect.TIMEOUT], timeout=1) == 0
            raise AssertionError("no menu and no end within 30 s; SIGTERM %s" %
                                 ("ended it" if ended else "did not end it within a second"))
        output += child.before + (child.after if isinstance(child.after, str) else "")
        if index == 0:
            # "3" shows the results; "4" leaves that screen and is the menu's next choice.
            # The keys wait in the terminal until the program reads them, one at a time.
            child.send("34")
            child.expect(pexpect.EOF)
            output += child.before + (child.after if isinstance(child.after, str) else "")
        output += child.read() if child.isalive() else ""
    finally:
        child.close()
    if child.signalstatus is not None:
        return -child.signalstatus, output
    return child.exitstatus, output


def run_literfal(folder, home, user):
    """Starts literfal offscreen; returns (status, stderr) where status is None when it
    wrote "started" (its start is over and no box came; it is then ended with SIGTERM)."""
    env = boxes_closed(dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=home,
                            HOME=home))
    process = subprocess.Popen(command(user), cwd=folder, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    errors = b""
    status = None
    try:
        # A start is waited for as long as it takes (a loaded machine, a sanitized build).
        with selectors.DefaultSelector() as selector:
            selector.register(process.stderr, selectors.EVENT_READ)
            end = time.monotonic() + LITERFAL_START_S
            while b"started\n" not in errors:
                if not selector.select(max(0, end - time.monotonic())):
                    raise AssertionError("neither started nor ended: " + errors.decode())
                data = os.read(process.stderr.fileno(), 65536)
                if not data:  # the program has ended
                    status = process.wait(timeout=LITERFAL_START_S)
                    break
                errors += data
    finally:
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
            try:
                process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        errors += process.stderr.read()
        process.stderr.close()
    return status, errors.decode("utf-8", "replace")


class Sweep(unittest.TestCase):
    maxDiff = None

    def case(self, program, name, kind, expected):
        user = unprivileged()
        if user == "missing":
            self.skipTest("no user nobody / group nogroup to drop root's rights to")
        if kind == "device" and os.geteuid() != 0:
            self.skipTest("only root makes a device")
        folder = Folder(program, name, kind, user)
        try:
            before = snapshot(folder.path)
            if program == "lflinux":
                status, output = run_lflinux(folder.path, user)
                if expected[0] == "ioerror":
                    number = expected[1]
                    self.assertEqual(status, number, output)
                    # The line follows the program's way back to the normal screen, the
                    # cursor shown first, and nothing of the screen comes after it.
                    self.assertIn(LEAVE, output)
                    tail = output[output.rindex(LEAVE) + len(LEAVE):]
                    self.assertRegex(tail, r"^IO-Error %d %s" % (number, re.escape(name)))
                    self.assertNotIn("4. Fino", output)
                else:
                    self.assertEqual(status, 0, output)
                    self.assertNotIn("IO-Error", output)
                    if expected[1] is not None:
                        self.assertIn(expected[1], output)
            else:
                status, errors = run_literfal(folder.path, folder.home, user)
                boxes = [line[5:] for line in errors.splitlines() if line.startswith("box: ")]
                if expected[0] == "runs":
                    self.assertEqual(boxes, [], errors)
                    self.assertIsNone(status, "ended by itself: " + errors)
                else:
                    self.assertEqual(len(boxes), 1, errors)
                    self.assertIn(expected[1], boxes[0])
                    self.assertEqual(status, expected[2], errors)
            # In a sanitized build a report may come without changing the exit status.
            self.assertNotRegex(output if program == "lflinux" else errors, SANITIZER_REPORT)
            self.assertEqual(snapshot(folder.path), before, "the folder changed")
        finally:
            folder.remove()


class SaveInLockedFolder(unittest.TestCase):
    """lflinux with a results file of 1 byte (every place scores 0, so any game enters the
    table) in a folder that may not be written: a game dropped to its end asks for the
    name and saves in place, as no new file can be made beside the old one. The file then
    holds the whole table; nothing else in the folder changes."""

    def test_game_over_saves_in_place(self):
        import pexpect
        user = unprivileged()
        if user == "missing":
            self.skipTest("no user nobody / group nogroup to drop root's rights to")
        folder = Folder("lflinux", "LITERFAL.REZ", "one-byte", user)
        try:
            os.chmod(folder.path, 0o555)
            before = snapshot(folder.path)
            argv = command(user)
            child = pexpect.spawn(argv[0], argv[1:], cwd=folder.path, dimensions=(25, 80),
                                  env=dict(os.environ, TERM="xterm"), timeout=120, encoding="latin-1")
            child.expect(r"\| 4\. Fino")
            child.send("1")
            # Drop every letter at once until the start cell is taken.
            while child.expect([r"Via nomo\?", pexpect.TIMEOUT], timeout=0.3) == 1:
                child.send(" ")
            child.send("\x15SWEEP\r")  # Ctrl-U first: a space typed late is not in the name
            child.expect(r"\| 4\. Fino")
            child.send("4")
            child.expect(pexpect.EOF)
            child.close()
            self.assertEqual(child.exitstatus, 0)

            after = snapshot(folder.path)
            self.assertEqual(sorted(after), sorted(before), "a file was added or lost")
            for name in after:
                if name != "LITERFAL.REZ":
                    self.assertEqual(after[name], before[name])
            saved = read_file(os.path.join(folder.path, "LITERFAL.REZ"))
            self.assertEqual(len(saved), REZ_SIZE)
            old_first = bytes([13]) + bytes(55)  # the 1-byte file's place 1, zero-filled
            score = int.from_bytes(saved[52:56], "little", signed=True)
            if score == 0:  # no word was made: the table is rewritten as it was read
                self.assertEqual(saved, old_first + bytes(REZ_SIZE - 56))
            else:  # a word was made: the new result is place 1, the rest moved down
                self.assertEqual(saved[:51], bytes([5]) + b"SWEEP" + bytes(45))
                self.assertEqual(saved[56:], old_first + bytes(REZ_SIZE - 112))
        finally:
            folder.remove()


def add_cases(program):
    table = LFLINUX if program == "lflinux" else LITERFAL
    names = sorted({name for name, _ in table})
    for name in names:
        for kind in KINDS + ODD_KINDS:
            if (name, kind) not in table:
                continue
            expected = table[(name, kind)]

            def test(self, name=name, kind=kind, expected=expected):
                self.case(program, name, kind, expected)
            test.__doc__ = "%s with %s %s: %s" % (program, name, kind, expected)
            setattr(Sweep, "test_%s_%s" % (name.replace(".", "_"), kind.replace("-", "_")), test)


def main():
    global PROGRAM, DATA_DIR
    if len(sys.argv) < 4 or sys.argv[1] not in ("lflinux", "literfal"):
        print(__doc__, file=sys.stderr)
        return 2
    program, PROGRAM, DATA_DIR = sys.argv[1], os.path.abspath(sys.argv[2]), sys.argv[3]
    if program == "lflinux":
        try:
            import pexpect  # noqa: F401
        except ImportError:
            print("python3-pexpect is missing: skipped", file=sys.stderr)
            return 77
    add_cases(program)
    loader = unittest.TestLoader()
    if len(sys.argv) > 4:  # a part of the test names, to run only those
        loader.testNamePatterns = ["*%s*" % sys.argv[4]]
    suite = loader.loadTestsFromTestCase(Sweep)
    if program == "lflinux":
        suite.addTests(loader.loadTestsFromTestCase(SaveInLockedFolder))
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
