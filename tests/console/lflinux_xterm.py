#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The terminal desktop entry as a player meets it: the game installed into a temporary
DESTDIR, its desktop entry's command run the way a desktop runs an entry with
Terminal=true (`x-terminal-emulator -e COMMAND`), here in Debian's xterm at its default
80x24 on an X server of our own (Xvfb). xterm logs what the program writes; pyte turns
that into the 80x24 screen, and xdotool types the keys.

Usage: lflinux_xterm.py CMAKE BUILD-DIR [unittest arguments]
Needs Debian's xvfb, xterm, xdotool, python3-pexpect and python3-pyte.
"""

import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import pyte

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from lflinux_e2e import LEAVE, MENU, WAIT, info_shown, menu_shown, well_letters  # noqa: E402

CMAKE = BUILD = None  # set from the command line


def desktop_entry(path):
    """The [Desktop Entry] group's keys."""
    keys = {}
    with open(path) as f:
        for line in f:
            line = line.strip()
            if line.startswith("[") and line != "[Desktop Entry]":
                break
            if "=" in line and not line.startswith("#"):
                key, value = line.split("=", 1)
                keys.setdefault(key, value)
    return keys


class XtermLog:
    """What xterm shows, read from its log into an 80x24 screen."""

    def __init__(self, path):
        self.path = path
        self.offset = 0
        self.raw = b""
        self.screen = pyte.Screen(80, 24)
        self.stream = pyte.ByteStream(self.screen)

    def pump(self):
        try:
            with open(self.path, "rb") as f:
                f.seek(self.offset)
                data = f.read()
        except FileNotFoundError:
            return
        self.offset += len(data)
        self.raw += data
        self.stream.feed(data)

    def lines(self):
        return self.screen.display

    def wait_for(self, predicate, what, alive, poke=None):
        end = time.monotonic() + WAIT
        while time.monotonic() < end:
            self.pump()
            if predicate(self):
                return
            if not alive():
                self.pump()
                if predicate(self):
                    return
                break
            if poke:
                poke()
            time.sleep(0.1)
        raise AssertionError("waited for %s; screen:\n%s" % (what, "\n".join(self.lines())))


class DesktopEntry(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="lflinux-xterm-")
        self.processes = []
        self.root = os.path.join(self.work, "root")
        self.home = os.path.join(self.work, "home")
        os.mkdir(self.home)
        env = dict(os.environ, DESTDIR=self.root)
        subprocess.run([CMAKE, "--install", BUILD, "--prefix", "/usr"], env=env, check=True,
                       stdout=subprocess.DEVNULL)
        self.display = self.start_xvfb()

    def tearDown(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.kill()
                process.wait()
        shutil.rmtree(self.work)

    def start_xvfb(self):
        # Xvfb picks a free display number itself and writes it once it accepts clients.
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                                 "-nolisten", "tcp"], pass_fds=[write_end],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(xvfb)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            number = f.readline().strip()
        self.assertTrue(number.isdigit(), "Xvfb did not start")
        return ":" + number

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=self.display),
                              check=True, capture_output=True, text=True, timeout=WAIT).stdout

    def test_terminal_entry_plays_in_a_default_sized_xterm_and_leaves_it(self):
        entry = desktop_entry(os.path.join(self.root, "usr/share/applications/lflinux.desktop"))
        self.assertEqual(entry.get("Terminal"), "true")
        log = os.path.join(self.work, "xterm.log")
        env = dict(os.environ, HOME=self.home, DISPLAY=self.display,
                   PATH=os.path.join(self.root, "usr/bin") + ":" + os.environ["PATH"])
        env.pop("XDG_DATA_HOME", None)
        # The desktop's own command line, with xterm's size made explicit and its log on.
        xterm = subprocess.Popen(["xterm", "-geometry", "80x24", "-l", "-lf", log,
                                  "-e", *shlex.split(entry["Exec"])],
                                 cwd=self.home, env=env, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL, preexec_fn=os.setsid)
        self.processes.append(xterm)
        alive = lambda: xterm.poll() is None
        shown = XtermLog(log)
        shown.wait_for(menu_shown, "the menu in xterm", alive)
        self.assertEqual(shown.lines()[:6], [l.ljust(80) for l in MENU])

        # Keys go where the pointer is: there is no window manager to give focus.
        window = self.xdotool("search", "--sync", "--pid", str(xterm.pid)).split()[0]
        self.xdotool("mousemove", "--window", window, "40", "40")
        self.xdotool("type", "2")
        shown.wait_for(info_shown, "the information screen on rows 1 to 24", alive)
        self.xdotool("type", "1")  # leaves the screen and starts a game
        # The information text crosses the well's columns too: wait for the play screen.
        shown.wait_for(lambda s: s.lines()[2][50:62] == "Rezulto    0" and well_letters(s),
                       "the first letter", alive)
        self.assertEqual(shown.lines()[2][50:62], "Rezulto    0")
        shown.wait_for(menu_shown, "the menu after Escape", alive,
                       poke=lambda: self.xdotool("key", "Escape"))
        self.xdotool("type", "4")
        xterm.wait(timeout=WAIT)  # the window closes with the program
        shown.pump()
        self.assertTrue(shown.raw.endswith(LEAVE), shown.raw[-40:])
        # Played in the game folder of the XDG data home, made on first use.
        folder = os.path.join(self.home, ".local/share/literfal")
        self.assertTrue(os.path.islink(os.path.join(folder, "VORTOJ.BIN")), os.listdir(self.home))


if __name__ == "__main__":
    CMAKE, BUILD = sys.argv.pop(1), sys.argv.pop(1)
    unittest.main()
