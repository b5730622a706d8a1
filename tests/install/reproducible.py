#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The Debian packages are the same at every build: the checked-out commit of SOURCE is
cloned twice under WORK, at paths of different lengths, the second with a space (which
dpkg-buildflags will not map out of the programs: debian/rules does), packaging/build-deb
builds each clone, and every .deb and the source package must be byte for byte the same.

  reproducible.py SOURCE WORK [unittest arguments]

WORK is made anew at every run; a difference is shown by the files inside the packages
that differ.
"""

import filecmp
import hashlib
import io
import shutil
import subprocess
import sys
import tarfile
import unittest
from pathlib import Path

SOURCE, WORK = (Path(a).resolve() for a in sys.argv[1:3])
CLONES = (WORK / "a", WORK / "second build/literfal")


def build(clone, commit):
    subprocess.run(["git", "clone", "--quiet", "--no-hardlinks", str(SOURCE), str(clone)], check=True)
    subprocess.run(["git", "-C", str(clone), "checkout", "--quiet", commit], check=True)
    result = subprocess.run([str(clone / "packaging/build-deb")], cwd=clone, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True)
    if result.returncode != 0:
        raise AssertionError(f"packaging/build-deb failed in {clone}:\n{result.stdout[-5000:]}")
    return clone / "build-deb"


def checked_out_commit():
    return subprocess.run(["git", "-C", str(SOURCE), "rev-parse", "HEAD"], capture_output=True,
                          text=True, check=True).stdout.strip()


def members(deb):
    """{name: (mode, time, owner, sha256)} of the files in a .deb's control and data
    archives, and the names of those that hold the path WORK."""
    found, with_path = {}, []
    listing = subprocess.run(["ar", "t", str(deb)], capture_output=True, text=True, check=True).stdout
    for part in listing.split():
        if part.startswith(("control.tar", "data.tar")):
            data = subprocess.run(["ar", "p", str(deb), part], capture_output=True, check=True).stdout
            with tarfile.open(fileobj=io.BytesIO(data)) as archive:
                for entry in archive:
                    content = archive.extractfile(entry).read() if entry.isfile() else b""
                    if str(WORK).encode() in content:
                        with_path.append(entry.name)
                    found[f"{part}:{entry.name}"] = (entry.mode, entry.mtime, entry.uname,
                                                      hashlib.sha256(content).hexdigest())
    return found, with_path


class Reproducible(unittest.TestCase):
    def test_two_builds_at_different_paths_give_the_same_files(self):
        shutil.rmtree(WORK, ignore_errors=True)
        # The commit is read once: SOURCE may get new commits while the first clone builds.
        commit = checked_out_commit()
        first, second = (build(clone, commit) for clone in CLONES)
        names = sorted(p.name for p in first.iterdir()
                       if p.suffix in (".deb", ".dsc") or ".tar." in p.name)
        self.assertEqual(len([n for n in names if n.endswith(".deb")]), 5)
        self.assertEqual(names, sorted(p.name for p in second.iterdir()
                                       if p.suffix in (".deb", ".dsc") or ".tar." in p.name))
        for name in names:
            with self.subTest(file=name):
                same = filecmp.cmp(first / name, second / name, shallow=False)
                if name.endswith(".deb"):
                    (one, with_path), (two, _) = members(first / name), members(second / name)
                    differing = sorted(m for m in one.keys() | two.keys() if one.get(m) != two.get(m))
                    self.assertTrue(same, f"{name} differs; inside: {differing or 'the container only'}")
                    self.assertEqual(with_path, [], f"the build folder is named in {name}")
                self.assertTrue(same, name)
        shutil.rmtree(WORK)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:])
