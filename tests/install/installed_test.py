#!/usr/bin/python3
"""The installed game: the files of an install into a temporary DESTDIR, its desktop
entries, software-centre entry and man pages as the desktop tools and man read them, the
launchers run from a pseudo-terminal, and the Debian package.

  installed_test.py --install CMAKE BUILD ROOT     install BUILD under ROOT (prefix /usr)
  installed_test.py SOURCE BUILD ROOT WINDOWED [unittest arguments]

WINDOWED is 1 when the build has the windowed program literfal. Needs Debian's
python3-pexpect (seen by /usr/bin/python3), desktop-file-utils, appstream, man-db and
dpkg-dev.
"""

import gzip
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

import pexpect

ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
APPSTREAM_ID = "io.github.literfal.literfal"
MENU_LINE = rb"\| 1\. Nova ludo {16}\|"

if len(sys.argv) >= 5 and sys.argv[1] != "--install":
    SOURCE, BUILD, ROOT = (Path(a).resolve() for a in sys.argv[1:4])
    PREFIX = ROOT / "usr"
    WINDOWED = sys.argv[4] == "1"
    PROGRAMS = ["lflinux"] + (["literfal"] if WINDOWED else [])
    MAN_SOURCES = {"lflinux": SOURCE / "console/lflinux.6", "literfal": SOURCE / "packaging/literfal.6"}
else:
    WINDOWED = False


def expected_files(windowed):
    """Every file that an install holds, relative to DESTDIR, prefix /usr."""
    files = [
        "usr/bin/lflinux",
        "usr/lib/literfal/lflinux",
        "usr/share/literfal/VORTOJ.BIN",
        "usr/share/man/man6/lflinux.6.gz",
        "usr/share/applications/lflinux.desktop",
        "usr/share/doc/literfal/copyright",
    ]
    files += [f"usr/share/icons/hicolor/{n}x{n}/apps/literfal.png" for n in ICON_SIZES]
    if windowed:
        files += [
            "usr/bin/literfal",
            "usr/lib/literfal/literfal",
            "usr/share/literfal/muziko.mid",
            "usr/share/man/man6/literfal.6.gz",
            "usr/share/applications/literfal.desktop",
            f"usr/share/metainfo/{APPSTREAM_ID}.metainfo.xml",
        ]
    return sorted(files)


def files_under(root):
    return sorted(str(p.relative_to(root)) for p in root.rglob("*") if not p.is_dir())


def install(cmake, build, root):
    shutil.rmtree(root, ignore_errors=True)
    env = dict(os.environ, DESTDIR=str(root))
    subprocess.run([cmake, "--install", build, "--prefix", "/usr"], env=env, check=True,
                   stdout=subprocess.DEVNULL)


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, **kwargs)


class Files(unittest.TestCase):
    def test_install_holds_every_file_and_nothing_else(self):
        self.assertEqual(files_under(ROOT), expected_files(WINDOWED))

    def test_programs_are_the_built_ones_under_lib(self):
        for program in PROGRAMS:
            with self.subTest(program=program):
                installed = PREFIX / "lib/literfal" / program
                self.assertTrue(os.access(installed, os.X_OK))
                self.assertEqual(installed.read_bytes()[:4], b"\x7fELF")

    def test_launchers_are_sh_scripts(self):
        for program in PROGRAMS:
            with self.subTest(program=program):
                launcher = PREFIX / "bin" / program
                self.assertTrue(os.access(launcher, os.X_OK))
                self.assertTrue(launcher.read_text().startswith("#!/bin/sh\n"))
                result = run(["sh", "-n", str(launcher)])
                self.assertEqual((result.returncode, result.stderr), (0, ""))

    def test_data_files_are_the_shipped_ones(self):
        names = ["VORTOJ.BIN"] + (["muziko.mid"] if WINDOWED else [])
        for name in names:
            with self.subTest(name=name):
                self.assertEqual((PREFIX / "share/literfal" / name).read_bytes(),
                                 (SOURCE / "data" / name).read_bytes())

    def test_icons_are_rgba_pngs_of_their_size(self):
        for size in ICON_SIZES:
            with self.subTest(size=size):
                png = (PREFIX / f"share/icons/hicolor/{size}x{size}/apps/literfal.png").read_bytes()
                self.assertEqual(png[:8], b"\x89PNG\r\n\x1a\n")
                self.assertEqual(png[12:16], b"IHDR")
                width, height, depth, colour = struct.unpack(">IIBB", png[16:26])
                self.assertEqual((width, height, depth, colour), (size, size, 8, 6))


def desktop_entry(path):
    entry = {}
    for line in path.read_text().splitlines():
        if "=" in line and not line.startswith("#"):
            key, value = line.split("=", 1)
            entry[key] = value
    return entry


class Entries(unittest.TestCase):
    def test_desktop_entries_pass_desktop_file_validate(self):
        for program in PROGRAMS:
            with self.subTest(program=program):
                result = run(["desktop-file-validate",
                              str(PREFIX / f"share/applications/{program}.desktop")])
                self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))

    def test_desktop_entries_start_the_installed_commands(self):
        for program, terminal in (("lflinux", "true"), ("literfal", "false")):
            if program not in PROGRAMS:
                continue
            with self.subTest(program=program):
                entry = desktop_entry(PREFIX / f"share/applications/{program}.desktop")
                self.assertEqual(entry["Exec"], program)
                self.assertTrue((PREFIX / "bin" / entry["Exec"]).is_file())
                self.assertEqual(entry["Terminal"], terminal)
                self.assertTrue(
                    (PREFIX / f"share/icons/hicolor/48x48/apps/{entry['Icon']}.png").is_file())

    @unittest.skipUnless(WINDOWED, "no windowed program in this build")
    def test_metainfo_passes_appstreamcli_validate(self):
        result = run(["appstreamcli", "validate", "--no-net",
                      str(PREFIX / f"share/metainfo/{APPSTREAM_ID}.metainfo.xml")])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertNotIn("W:", result.stdout)

    @unittest.skipUnless(WINDOWED, "no windowed program in this build")
    def test_metainfo_finds_its_desktop_entry_in_the_tree(self):
        # validate-tree checks what validate cannot: that the launchable is installed.
        result = run(["appstreamcli", "validate-tree", "--no-net", str(ROOT)])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


class ManPages(unittest.TestCase):
    def test_pages_render_without_warnings(self):
        for program in PROGRAMS:
            with self.subTest(program=program):
                page = PREFIX / f"share/man/man6/{program}.6.gz"
                env = dict(os.environ, MANWIDTH="80", LANG="C.UTF-8", MAN_KEEP_FORMATTING="")
                result = run(["man", "--warnings", "-l", str(page)], env=env)
                self.assertEqual((result.returncode, result.stderr), (0, ""))
                self.assertIn("NAME", result.stdout)
                self.assertIn(f"{program.upper()}(6)", result.stdout.splitlines()[0])

    def test_pages_have_a_whatis_line(self):
        # lexgrog reads the NAME section as mandb does for whatis and apropos.
        for program in PROGRAMS:
            with self.subTest(program=program):
                result = run(["lexgrog", str(PREFIX / f"share/man/man6/{program}.6.gz")])
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                self.assertIn(f'"{program} - ', result.stdout)

    def test_pages_are_the_sources_compressed_reproducibly(self):
        # gzip -n: no name or time in the header, so the package is the same every build.
        for program in PROGRAMS:
            with self.subTest(program=program):
                data = (PREFIX / f"share/man/man6/{program}.6.gz").read_bytes()
                self.assertEqual(data[:2], b"\x1f\x8b")
                self.assertEqual(data[3] & 0x08, 0)  # no file name
                self.assertEqual(data[4:8], b"\0\0\0\0")  # no time stamp
                self.assertEqual(gzip.decompress(data), MAN_SOURCES[program].read_bytes())


class Launcher(unittest.TestCase):
    """The installed lflinux command run from a folder with HOME in a temporary folder."""

    def setUp(self):
        self.tmp = Path(tempfile.mkdtemp(prefix="literfal-launcher-")).resolve()
        self.home = self.tmp / "home"
        self.here = self.tmp / "here"
        self.home.mkdir()
        self.here.mkdir()
        self.data = (PREFIX / "share/literfal").resolve()

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def env(self, **extra):
        env = {"HOME": str(self.home), "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
               "TERM": "xterm", "LANG": "C.UTF-8"}
        env.update(extra)
        return env

    def play_console(self, env):
        """Starts lflinux through its launcher, waits for the menu, notes the folder the
        program runs in, and quits with "4". Returns that folder."""
        child = pexpect.spawn(str(PREFIX / "bin/lflinux"), cwd=str(self.here), env=env,
                              dimensions=(25, 80), timeout=60)
        try:
            child.expect(MENU_LINE)
            exe = Path(os.readlink(f"/proc/{child.pid}/exe"))
            folder = Path(os.readlink(f"/proc/{child.pid}/cwd"))
            child.send(b"4")
            child.expect(pexpect.EOF)
        finally:
            child.close(force=True)
        self.assertEqual(child.exitstatus, 0)
        self.assertEqual(exe, (PREFIX / "lib/literfal/lflinux").resolve())
        return folder

    def assert_game_folder(self, folder):
        """folder has a link to every installed data file."""
        for data in sorted(self.data.iterdir()):
            link = folder / data.name
            self.assertTrue(link.is_symlink(), link)
            self.assertEqual(link.resolve(), data)

    def test_first_use_makes_the_game_folder_in_the_data_home(self):
        cases = (
            ("XDG_DATA_HOME unset", {}, "home/.local/share/literfal"),
            ("XDG_DATA_HOME set", {"XDG_DATA_HOME": "@/xdg"}, "xdg/literfal"),
            ("XDG_DATA_HOME empty", {"XDG_DATA_HOME": ""}, "home/.local/share/literfal"),
            ("XDG_DATA_HOME relative", {"XDG_DATA_HOME": "xdg"}, "home/.local/share/literfal"),
        )
        for name, extra, expected in cases:
            with self.subTest(name):
                extra = {k: v.replace("@", str(self.tmp)) for k, v in extra.items()}
                folder = self.play_console(self.env(**extra))
                self.assertEqual(folder, self.tmp / expected)
                self.assert_game_folder(folder)
                self.assertEqual(list(self.here.iterdir()), [])
                shutil.rmtree(folder)

    def test_plays_in_the_current_folder_when_it_holds_the_word_list(self):
        shutil.copy(self.data / "VORTOJ.BIN", self.here / "VORTOJ.BIN")
        self.assertEqual(self.play_console(self.env()), self.here)
        self.assertFalse((self.home / ".local").exists())

    def test_keeps_the_players_files_and_mends_broken_links(self):
        folder = self.home / ".local/share/literfal"
        folder.mkdir(parents=True)
        results = bytes(range(256)) + bytes(24)
        (folder / "LITERFAL.REZ").write_bytes(results)
        own_list = folder / "VORTOJ.BIN"
        shutil.copy(self.data / "VORTOJ.BIN", own_list)
        broken = sorted(n.name for n in self.data.iterdir() if n.name != "VORTOJ.BIN")
        for name in broken:
            (folder / name).symlink_to(self.tmp / "gone" / name)

        self.assertEqual(self.play_console(self.env()), folder)
        self.assertFalse(own_list.is_symlink())
        self.assertEqual((folder / "LITERFAL.REZ").read_bytes(), results)
        for name in broken:
            self.assertEqual((folder / name).resolve(), self.data / name)

    @unittest.skipUnless(WINDOWED, "no windowed program in this build")
    def test_literfal_needs_the_music_too_to_play_here(self):
        cases = (
            ("word list only", ["VORTOJ.BIN"], "home/.local/share/literfal"),
            ("word list and music", ["VORTOJ.BIN", "muziko.mid"], "here"),
        )
        for name, files, expected in cases:
            with self.subTest(name):
                for file in files:
                    shutil.copy(self.data / file, self.here / file)
                folder = self.start_window(self.env(QT_QPA_PLATFORM="offscreen"))
                self.assertEqual(folder, self.tmp / expected)
                if expected != "here":
                    self.assert_game_folder(folder)
                for file in files:
                    (self.here / file).unlink()

    def start_window(self, env):
        """Starts literfal through its launcher and returns the folder that the real
        program runs in, once the launcher has handed over to it."""
        program = (PREFIX / "lib/literfal/literfal").resolve()
        process = subprocess.Popen([str(PREFIX / "bin/literfal")], cwd=self.here, env=env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        try:
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline and process.poll() is None:
                try:
                    if Path(os.readlink(f"/proc/{process.pid}/exe")) == program:
                        return Path(os.readlink(f"/proc/{process.pid}/cwd"))
                except OSError:
                    pass
                time.sleep(0.01)
            self.fail(f"literfal did not start (exit status {process.poll()})")
        finally:
            process.kill()
            process.wait()


class Package(unittest.TestCase):
    """cpack -G DEB from the build, read with dpkg-deb."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = Path(tempfile.mkdtemp(prefix="literfal-deb-"))
        result = run(["cpack", "-G", "DEB", "--config", str(BUILD / "CPackConfig.cmake"),
                      "-B", str(cls.tmp)], cwd=BUILD)
        if result.returncode != 0:
            shutil.rmtree(cls.tmp)
            raise AssertionError("cpack failed:\n" + result.stdout + result.stderr)
        cls.debs = sorted(cls.tmp.glob("*.deb"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def field(self, name):
        return run(["dpkg-deb", "-f", str(self.debs[0]), name], check=True).stdout.strip()

    def test_one_package_named_for_apt_install(self):
        self.assertEqual(len(self.debs), 1)
        arch = run(["dpkg", "--print-architecture"], check=True).stdout.strip()
        self.assertEqual(self.debs[0].name, f"literfal_{self.field('Version')}_{arch}.deb")

    def test_control_fields(self):
        self.assertEqual(self.field("Package"), "literfal")
        self.assertEqual(self.field("Section"), "games")
        self.assertTrue(self.field("Maintainer"))
        description = self.field("Description").splitlines()
        self.assertEqual(description[0], "Esperanto word game of falling letters")
        self.assertGreater(len(description), 3)

    def test_runtime_dependencies(self):
        depends = [d.strip() for d in self.field("Depends").split(",")]
        names = {d.split()[0] for d in depends}
        self.assertIn("libc6", names)
        self.assertIn("libstdc++6", names)
        if WINDOWED:
            self.assertIn("libqt6widgets6", names)
            self.assertIn("libfluidsynth3", names)
            self.assertIn("timgm6mb-soundfont | sf2-soundfont-gm", depends)
            self.assertEqual(self.field("Recommends"), "qt6-wayland")

    def test_contents_are_the_install_under_usr(self):
        listing = run(["dpkg-deb", "-c", str(self.debs[0])], check=True).stdout.splitlines()
        files = sorted(line.split()[-1].removeprefix("./") for line in listing
                       if not line.startswith("d"))
        self.assertEqual(files, expected_files(WINDOWED))


if __name__ == "__main__":
    if sys.argv[1] == "--install":
        install(sys.argv[2], sys.argv[3], Path(sys.argv[4]))
    else:
        unittest.main(argv=[sys.argv[0]] + sys.argv[5:])
