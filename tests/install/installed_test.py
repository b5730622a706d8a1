#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The installed game: the files of an install into a temporary DESTDIR, its desktop
entries, software-centre entry and man pages as the desktop tools and man read them, the
launchers run from a pseudo-terminal, the Debian packages of packaging/build-deb and
their build log, and what debian/rules and build-deb make of a packager's options.

  installed_test.py --install CMAKE BUILD ROOT     install BUILD under ROOT (prefix /usr)
  installed_test.py SOURCE BUILD ROOT WINDOWED [unittest arguments]

WINDOWED is 1 when the build has the windowed program literfal; the Package tests read
the packages in BUILD/tests/install/deb and their log, built with DEBFULLNAME, DEBEMAIL
and DEB_BUILD_OPTIONS as set here.
Needs Debian's python3-pexpect (seen by /usr/bin/python3), desktop-file-utils, appstream,
man-db, dpkg-dev and lintian; the packages' autopkgtests need xvfb, xauth and xdotool.
"""

import gzip
import json
import os
import re
import shlex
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
PROGRAM_DIR = "usr/libexec/literfal"

if len(sys.argv) >= 5 and not sys.argv[1].startswith("--"):
    SOURCE, BUILD, ROOT = (Path(a).resolve() for a in sys.argv[1:4])
    PREFIX = ROOT / "usr"
    WINDOWED = sys.argv[4] == "1"
    PROGRAMS = ["lflinux"] + (["literfal"] if WINDOWED else [])
    MAN_SOURCES = {"lflinux": SOURCE / "console/lflinux.6", "literfal": SOURCE / "packaging/literfal.6"}
    DEBS = BUILD / "tests/install/deb"
    MAINTAINER = f"{os.environ.get('DEBFULLNAME')} <{os.environ.get('DEBEMAIL')}>"
else:
    WINDOWED = False


def package_files(command_dir="usr/bin", changelog=False):
    """The files of each package, relative to DESTDIR, prefix /usr: {package: [files]}.
    A plain install holds them all, without the packages' changelogs."""
    docs = ["copyright"] + (["changelog.gz"] if changelog else [])
    packages = {
        "literfal-data": [
            "usr/share/literfal/VORTOJ.BIN",
            "usr/share/literfal/muziko.mid",
            "usr/share/literfal/SIGNIFOJ.TXT",
        ] + [f"usr/share/icons/hicolor/{n}x{n}/apps/literfal.png" for n in ICON_SIZES],
        "lflinux": [
            f"{command_dir}/lflinux",
            f"{PROGRAM_DIR}/lflinux",
            "usr/share/man/man6/lflinux.6.gz",
            "usr/share/applications/lflinux.desktop",
        ],
        "literfal": [
            f"{command_dir}/literfal",
            f"{PROGRAM_DIR}/literfal",
            "usr/share/man/man6/literfal.6.gz",
            "usr/share/applications/literfal.desktop",
            f"usr/share/metainfo/{APPSTREAM_ID}.metainfo.xml",
        ],
    }
    for package, files in packages.items():
        files += [f"usr/share/doc/{package}/{doc}" for doc in docs]
        files.sort()
    return packages


def expected_files(windowed):
    """Every file that a plain install holds, relative to DESTDIR, prefix /usr."""
    packages = package_files()
    if not windowed:
        del packages["literfal"]
    return sorted(file for files in packages.values() for file in files)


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

    def test_programs_are_the_built_ones_under_libexec(self):
        for program in PROGRAMS:
            with self.subTest(program=program):
                installed = ROOT / PROGRAM_DIR / program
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
        for name in ("VORTOJ.BIN", "muziko.mid", "SIGNIFOJ.TXT"):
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

    def test_pages_headers_give_one_date_and_the_release(self):
        # .TH TITLE SECTION DATE SOURCE MANUAL, in both pages (the windowed one included).
        version = run(["dpkg-parsechangelog", "-l", str(SOURCE / "debian/changelog"), "-S", "Version"],
                      check=True).stdout.strip()
        dates = set()
        for program, source in MAN_SOURCES.items():
            with self.subTest(program=program):
                header = next(line for line in source.read_text().splitlines() if line.startswith(".TH "))
                title, section, date, release, manual = shlex.split(header)[1:]
                self.assertEqual((title, section, release, manual),
                                 (program.upper(), "6", f"Literfal {version}", "Games"))
                self.assertRegex(date, r"^\d{4}-\d\d-\d\d$")
                dates.add(date)
        self.assertEqual(len(dates), 1, dates)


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
        # Quoted: pexpect splits a command given without arguments as a shell would.
        child = pexpect.spawn(shlex.quote(str(PREFIX / "bin/lflinux")), cwd=str(self.here), env=env,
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
        self.assertEqual(exe, (ROOT / PROGRAM_DIR / "lflinux").resolve())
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
        program = (ROOT / PROGRAM_DIR / "literfal").resolve()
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


def installed_dependencies(depends, skip):
    """The installed packages that a Depends value needs, directly or through them,
    each alternative and virtual package resolved to what is installed here (the
    packages named in skip left out), and the dependencies that nothing installed
    satisfies."""
    provided = {}
    listing = run(["dpkg-query", "-W", "-f", "${Package}\t${Provides}\t${db:Status-Status}\n"],
                  check=True).stdout
    installed = set()
    for line in listing.splitlines():
        package, provides, status = line.split("\t")
        if status != "installed":
            continue
        installed.add(package)
        for name in relation_names(provides):
            provided.setdefault(name, []).append(package)

    closure, unresolved, todo = set(), [], [depends]
    while todo:
        for alternatives in todo.pop().split(","):
            if not alternatives.strip():
                continue
            names = relation_names(alternatives.replace("|", ","))
            if set(names) & skip:
                continue
            found = [n for n in names if n in installed] or \
                    [p for n in names for p in provided.get(n, [])]
            if not found:
                unresolved.append(alternatives.strip())
            for package in found[:1]:
                if package not in closure:
                    closure.add(package)
                    fields = run(["dpkg-query", "-W", "-f", "${Pre-Depends},${Depends}", package],
                                 check=True).stdout
                    todo.append(fields)
    return closure, unresolved


def relation_names(relations):
    """The package names of a relation field, without versions or architectures."""
    return [re.split(r"[\s(:]", r.strip())[0] for r in relations.split(",") if r.strip()]


def copy_source(folder):
    """SOURCE's files, as packaging/build-deb copies them, into folder: the files git tracks
    or would track (outside a git checkout, everything but build-*/ and play-dir/)."""
    if not (SOURCE / ".git").exists():
        shutil.copytree(SOURCE, folder, symlinks=True,
                        ignore=shutil.ignore_patterns("build-*", "play-dir"))
        return
    listing = run(["git", "-C", str(SOURCE), "ls-files", "-z", "--cached", "--others",
                   "--exclude-standard"], check=True).stdout
    for name in filter(None, listing.split("\0")):
        if (SOURCE / name).is_file():  # not a file deleted but not yet committed
            (folder / name).parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(SOURCE / name, folder / name, follow_symlinks=False)


class Rules(unittest.TestCase):
    """debian/rules and packaging/build-deb under a packager's options: the compiler flags
    of the package build, the tests it runs and its jobs."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = Path(tempfile.mkdtemp(prefix="literfal-rules-"))
        # A path with a space: dpkg-buildflags gives no map of it.
        cls.tree = cls.tmp / "with space/literfal"
        copy_source(cls.tree)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def rules(self, targets, options="", profiles="", dry_run=False):
        env = dict(os.environ, DEB_BUILD_OPTIONS=options, DEB_BUILD_PROFILES=profiles)
        env.pop("DEB_BUILD_MAINT_OPTIONS", None)
        return run(["make", "-f", "debian/rules"] + (["-n"] if dry_run else []) + targets,
                   cwd=self.tree, env=env)

    def test_noopt_is_the_packages_optimisation_and_the_path_is_mapped_out(self):
        # As dh_auto_configure sets up the build: every compile command of the packages.
        result = self.rules(["override_dh_auto_configure"], options="noopt nocheck")
        self.assertEqual(result.returncode, 0, result.stdout[-3000:] + result.stderr[-3000:])
        build = next(self.tree.glob("obj-*"))
        cache = (build / "CMakeCache.txt").read_text()
        self.assertEqual(re.search(r"^CMAKE_BUILD_TYPE:STRING=(.*)$", cache, re.M).group(1), "None")
        commands = json.loads((build / "compile_commands.json").read_text())
        self.assertGreater(len(commands), 20)
        for command in commands:
            with self.subTest(file=command["file"]):
                arguments = shlex.split(command["command"])
                self.assertEqual([a for a in arguments if re.fullmatch(r"-O.?", a)], ["-O0"])
                self.assertNotIn("-DNDEBUG", arguments)
                self.assertIn(f"-ffile-prefix-map={self.tree}=.", arguments)
                self.assertNotIn("/tests/", command["file"])  # nocheck: no test is built

    def test_the_build_runs_the_quick_tests_unless_nocheck(self):
        targets = ["override_dh_auto_configure", "override_dh_auto_build", "override_dh_auto_test"]
        for options, profiles, tests in (("", "", True), ("nocheck", "", False),
                                         ("", "nocheck", False)):
            with self.subTest(DEB_BUILD_OPTIONS=options, DEB_BUILD_PROFILES=profiles):
                result = self.rules(targets, options, profiles, dry_run=True)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn(f"-DLITERFAL_TESTS={'ON' if tests else 'OFF'}", result.stdout)
                self.assertEqual("core_test konzolo_test" in result.stdout, tests)
                self.assertEqual("dh_auto_test" in result.stdout, tests)

    def test_build_deb_runs_a_job_for_each_processor_or_as_many_as_the_user_says(self):
        # dpkg-buildpackage as build-deb calls it, with a debian/rules that writes down the
        # options it was handed and stops the build.
        fake = self.tmp / "fake"
        fake.mkdir()
        (fake / "rules").write_text('#!/bin/sh\nprintf %s "$DEB_BUILD_OPTIONS" > "$0.options"\nexit 1\n')
        (fake / "dpkg-buildpackage").write_text(
            f'#!/bin/sh\nexec /usr/bin/dpkg-buildpackage --rules-file="{fake}/rules" "$@"\n')
        for script in ("rules", "dpkg-buildpackage"):
            (fake / script).chmod(0o755)
        for options, expected in ((None, {f"parallel={os.cpu_count()}"}),
                                  ("nocheck parallel=3", {"nocheck", "parallel=3"})):
            with self.subTest(DEB_BUILD_OPTIONS=options):
                env = dict(os.environ, PATH=f"{fake}:{os.environ['PATH']}",
                           LITERFAL_DEB_BUILD=str(self.tmp / "deb"))
                env.pop("DEB_BUILD_OPTIONS", None)
                if options is not None:
                    env["DEB_BUILD_OPTIONS"] = options
                result = run([str(SOURCE / "packaging/build-deb")], env=env)
                self.assertNotEqual(result.returncode, 0)
                self.assertEqual(set((fake / "rules.options").read_text().split()), expected,
                                 result.stdout[-2000:] + result.stderr[-2000:])
                (fake / "rules.options").unlink()


class Package(unittest.TestCase):
    """The packages of packaging/build-deb (dpkg-buildpackage with debian/), read with
    dpkg-deb, checked by lintian and tried with their autopkgtests."""

    NAMES = ("literfal-data", "lflinux", "literfal")
    DEBUG = ("lflinux-dbgsym", "literfal-dbgsym")

    @classmethod
    def setUpClass(cls):
        cls.debs = {}
        for deb in DEBS.glob("*.deb"):
            cls.debs[deb.name.split("_")[0]] = deb
        cls.version = run(["dpkg-parsechangelog", "-l", str(SOURCE / "debian/changelog"),
                           "-S", "Version"], check=True).stdout.strip()

    def field(self, package, name):
        return run(["dpkg-deb", "-f", str(self.debs[package]), name], check=True).stdout.strip()

    def test_three_packages_and_their_symbols_named_for_apt_install(self):
        self.assertEqual(sorted(self.debs), sorted(self.NAMES + self.DEBUG))
        arch = run(["dpkg", "--print-architecture"], check=True).stdout.strip()
        self.assertRegex(self.version, r"^\d+\.\d+\.\d+$")  # a native package
        for package, deb in self.debs.items():
            with self.subTest(package=package):
                self.assertEqual(self.field(package, "Version"), self.version)
                self.assertEqual(self.field(package, "Architecture"),
                                 "all" if package == "literfal-data" else arch)
                self.assertEqual(deb.name, f"{package}_{self.version}_{self.field(package, 'Architecture')}.deb")

    def test_control_fields(self):
        for package in self.NAMES:
            with self.subTest(package=package):
                self.assertEqual(self.field(package, "Package"), package)
                # dpkg leaves the field out of the package named as its source.
                self.assertEqual(self.field(package, "Source") or package, "literfal")
                self.assertEqual(self.field(package, "Section"), "games")
                self.assertEqual(self.field(package, "Maintainer"), MAINTAINER)
                self.assertEqual(self.field(package, "Multi-Arch"),
                                 "foreign" if package == "literfal-data" else "no")
                description = self.field(package, "Description").splitlines()
                self.assertTrue(description[0].startswith("Esperanto word game of falling letters"))
                self.assertGreater(len(description), 3)

    def test_dependencies(self):
        depends = {p: [d.strip() for d in self.field(p, "Depends").split(",")]
                   for p in ("lflinux", "literfal")}
        data = f"literfal-data (= {self.version})"
        self.assertEqual(self.field("literfal-data", "Depends"), "")
        for package in ("lflinux", "literfal"):
            with self.subTest(package=package):
                self.assertIn(data, depends[package])
                self.assertIn("libc6", {d.split()[0] for d in depends[package]})
                self.assertIn("libstdc++6", {d.split()[0] for d in depends[package]})
                self.assertEqual(self.field(f"{package}-dbgsym", "Depends"), f"{package} (= {self.version})")
        windowed = set(depends["literfal"])
        for needed in ("timgm6mb-soundfont | sf2-soundfont-gm", "fonts-dejavu-extra",
                       "fonts-liberation2"):
            self.assertIn(needed, windowed)
        self.assertTrue({"libqt6widgets6", "libfluidsynth3"} <= {d.split()[0] for d in windowed})
        self.assertEqual(self.field("literfal", "Suggests"), "qt6-wayland")
        self.assertEqual(self.field("literfal", "Recommends"), "qt6-translations-l10n")

    def test_console_game_installs_without_qt_or_fluidsynth(self):
        # Everything that installing lflinux pulls in, resolved through what is installed
        # here; the windowed package's closure shows that the resolving sees Qt.
        banned = re.compile(r"qt|fluidsynth|soundfont")
        ours = set(self.NAMES)  # literfal-data depends on nothing (test_dependencies)
        console, unresolved = installed_dependencies(self.field("lflinux", "Depends"), ours)
        self.assertEqual(unresolved, [])
        self.assertIn("libstdc++6", console)
        self.assertEqual(sorted(p for p in console if banned.search(p)), [])
        windowed, _ = installed_dependencies(self.field("literfal", "Depends"), ours)
        self.assertTrue({"libqt6widgets6", "libfluidsynth3"} <= windowed)

    def test_contents(self):
        expected = package_files(command_dir="usr/games", changelog=True)
        for package in self.NAMES:
            with self.subTest(package=package):
                listing = run(["dpkg-deb", "-c", str(self.debs[package])], check=True).stdout
                files = sorted(line.split()[-1].removeprefix("./") for line in listing.splitlines()
                               if not line.startswith("d"))
                self.assertEqual(files, expected[package])

    def test_programs_are_hardened_and_stripped(self):
        for package in ("lflinux", "literfal"):
            with self.subTest(package=package), tempfile.TemporaryDirectory() as tmp:
                run(["dpkg-deb", "-x", str(self.debs[package]), tmp], check=True)
                program = Path(tmp) / PROGRAM_DIR / package
                sections = run(["readelf", "-SW", str(program)], check=True).stdout
                self.assertNotIn(".symtab", sections)
                self.assertNotIn(".comment", sections)
                dynamic = run(["readelf", "-dW", str(program)], check=True).stdout
                self.assertRegex(dynamic, r"FLAGS.*\bBIND_NOW\b")
                symbols = run(["readelf", "--dyn-syms", "-W", str(program)], check=True).stdout
                self.assertRegex(symbols, r"__\w+_chk\b")  # fortified calls
                self.assertIn("__stack_chk_fail", symbols)
                self.assertIn("GNU_RELRO", run(["readelf", "-lW", str(program)], check=True).stdout)

    def test_symbols_package_holds_the_programs_debug_information(self):
        for package in ("lflinux", "literfal"):
            with self.subTest(package=package), tempfile.TemporaryDirectory() as tmp:
                run(["dpkg-deb", "-x", str(self.debs[package]), tmp], check=True)
                run(["dpkg-deb", "-x", str(self.debs[f"{package}-dbgsym"]), tmp], check=True)
                notes = run(["readelf", "-nW", str(Path(tmp) / PROGRAM_DIR / package)], check=True).stdout
                build_id = re.search(r"Build ID: ([0-9a-f]+)", notes).group(1)
                debug = Path(tmp) / f"usr/lib/debug/.build-id/{build_id[:2]}/{build_id[2:]}.debug"
                sections = run(["readelf", "-SW", str(debug)], check=True).stdout
                self.assertIn(".debug_info", sections)
                self.assertIn(".symtab", sections)

    def test_changelog_is_the_sources_signed_by_the_maintainer(self):
        # One entry, as committed, signed by whoever built the packages.
        committed = (SOURCE / "debian/changelog").read_text()
        signed = re.sub(r"(?m)^ -- .+>  ", f" -- {MAINTAINER}  ", committed, count=1)
        self.assertEqual(len(re.findall(r"(?m)^literfal \(", committed)), 1)
        for package in self.NAMES:
            with self.subTest(package=package), tempfile.TemporaryDirectory() as tmp:
                run(["dpkg-deb", "-x", str(self.debs[package]), tmp], check=True)
                changelog = Path(tmp) / f"usr/share/doc/{package}/changelog.gz"
                self.assertEqual(gzip.decompress(changelog.read_bytes()).decode(), signed)

    def build_log(self):
        logs = list(DEBS.glob("*.build"))
        self.assertEqual(len(logs), 1)
        return logs[0].read_text(errors="replace")

    def test_build_ran_the_quick_tests_of_the_core_and_the_console(self):
        log = self.build_log()
        passed = re.findall(r"^ *\d+/\d+ Test +#\d+: (\S+) \.+ +Passed", log, re.M)
        self.assertEqual({name.split(".")[0] for name in passed}, {"core", "console"})
        self.assertEqual([name for name in passed if name.startswith("console.e2e")], [])
        self.assertRegex(log, rf"(?m)^100% tests passed, 0 tests failed out of {len(passed)}$")

    def test_build_ran_a_job_for_each_processor_and_warned_of_nothing(self):
        # Or as many jobs as the DEB_BUILD_OPTIONS of the build said.
        log = self.build_log()
        asked = re.search(r"\bparallel=(\d+)", os.environ.get("DEB_BUILD_OPTIONS", ""))
        jobs = re.search(r"^\s*cd obj-\S+ && make -j(\d+) .* lflinux literfal ", log, re.M)
        self.assertEqual(int(jobs.group(1)), int(asked.group(1)) if asked else os.cpu_count())
        self.assertEqual(re.findall(r"^.*\bwarning: .*$", log, re.M), [])

    def test_build_compiled_with_debians_flags_alone(self):
        log = self.build_log()
        flags = run(["dpkg-buildflags", "--get", "CXXFLAGS"], check=True,
                    env=dict(os.environ, DEB_BUILD_MAINT_OPTIONS="hardening=+all")).stdout.split()
        optimisation = [flag for flag in flags if re.fullmatch(r"-O.?", flag)]
        compiles = [shlex.split(line) for line in log.splitlines()
                    if "/usr/bin/c++ " in line and " -c " in line and " -o " in line]
        self.assertGreater(len(compiles), 20)
        for arguments in compiles:
            with self.subTest(file=arguments[-1]):
                self.assertEqual([a for a in arguments if re.fullmatch(r"-O.?", a)], optimisation)
                self.assertNotIn("-DNDEBUG", arguments)

    def test_lintian_finds_nothing_in_the_source_and_the_packages(self):
        # Pedantic and experimental tags too: a tag that stays must be overridden in the
        # package with a comment that says why.
        changes = list(DEBS.glob("*.changes"))
        self.assertEqual(len(changes), 1)
        # lintian may leave a temporary file of its own behind: in a folder of the test's.
        with tempfile.TemporaryDirectory() as tmp:
            result = run(["lintian", "--pedantic", "-E", "--fail-on",
                          "error,warning,info,pedantic", str(changes[0])],
                         env=dict(os.environ, TMPDIR=tmp))
        tags = [line for line in result.stdout.splitlines() if re.match(r"^[EWIPX]: ", line)]
        self.assertEqual((result.returncode, tags), (0, []), result.stdout + result.stderr)

    def test_autopkgtests_pass_on_the_unpacked_packages(self):
        # The scripts of debian/tests as autopkgtest runs them, with the commands of the
        # three packages unpacked into a folder first on PATH (the launchers find their
        # programs and data relative to themselves) instead of installed.
        tests = (SOURCE / "debian/tests/control").read_text()
        names = re.findall(r"^Tests: (.+)$", tests, re.MULTILINE)
        self.assertEqual(names, ["lflinux", "literfal"])
        with tempfile.TemporaryDirectory() as tmp:
            root = Path(tmp) / "root"
            for package in self.NAMES:
                run(["dpkg-deb", "-x", str(self.debs[package]), str(root)], check=True)
            env = dict(os.environ, PATH=f"{root}/usr/games:{os.environ.get('PATH', '/usr/bin:/bin')}",
                       AUTOPKGTEST_TMP=tmp)
            env.pop("DISPLAY", None)
            for name in names:
                with self.subTest(test=name):
                    result = run([str(SOURCE / "debian/tests" / name)], env=env, timeout=240)
                    self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                    self.assertIn(name, result.stdout)


if __name__ == "__main__":
    if sys.argv[1] == "--install":
        install(sys.argv[2], sys.argv[3], Path(sys.argv[4]))
    else:
        unittest.main(argv=[sys.argv[0]] + sys.argv[5:])
