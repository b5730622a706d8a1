#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The habits the build holds every change to.

  style.py format SOURCE             every C++ file as the committed .clang-format lays it out
  style.py presets SOURCE            one minimum CMake version in CMakeLists.txt and the presets
  style.py tidy SOURCE BUILD FOLDER  the committed .clang-tidy finds nothing in FOLDER's files
  style.py map SOURCE                the README's "Where things are" names every tracked file
                                     (by name, or by its name without the extension for a
                                     header and its .cpp)

Exits 77 (skipped) when clang-format or clang-tidy is missing.
"""

import json
import re
import shutil
import subprocess
import sys
from pathlib import Path

SKIPPED = 77
# Our code; build-*/ holds generated files and third-party copies.
FOLDERS = ("core", "console", "windowed", "web", "tools", "bench", "tests")


def our_cpp_files(source):
    """The C++ files of our folders: those git tracks, or every one outside a checkout."""
    try:
        listed = subprocess.run(["git", "-C", str(source), "ls-files", "-z", "--", *FOLDERS],
                                capture_output=True, check=True).stdout.decode().split("\0")
        files = [source / name for name in listed if name]
    except (OSError, subprocess.CalledProcessError):
        files = [path for folder in FOLDERS for path in (source / folder).rglob("*")]
    return sorted(path for path in files if path.suffix in (".cpp", ".h") and path.is_file())


def check_format(source):
    if shutil.which("clang-format") is None:
        print("clang-format is missing: skipped")
        return SKIPPED
    files = our_cpp_files(source)
    result = subprocess.run(["clang-format", "--dry-run", "--Werror", *map(str, files)],
                            cwd=source, capture_output=True, text=True)
    wrong = sorted(set(re.findall(r"^(\S+?):\d+:\d+: error:", result.stderr, re.M)))
    print(f"{len(files)} files checked")
    if result.returncode == 0:
        return 0
    print(result.stderr[:20000], end="")
    print("not formatted (clang-format -i FILE):", *wrong, sep="\n  ")
    return 1


def check_presets(source):
    lists = (source / "CMakeLists.txt").read_text()
    wanted = re.search(r"cmake_minimum_required\(VERSION (\d+)\.(\d+)(?:\.(\d+))?\)", lists)
    least = json.loads((source / "CMakePresets.json").read_text())["cmakeMinimumRequired"]
    in_lists = tuple(int(part or 0) for part in wanted.groups())
    in_presets = (least.get("major", 0), least.get("minor", 0), least.get("patch", 0))
    print(f"CMakeLists.txt: {in_lists}, CMakePresets.json: {in_presets}")
    return 0 if in_lists == in_presets else 1


def check_tidy(source, build, folder):
    runner = shutil.which("run-clang-tidy")
    if runner is None or shutil.which("clang-tidy") is None:
        print("clang-tidy is missing: skipped")
        return SKIPPED
    # Findings in headers count only for our own headers, not for those in the build folder.
    ours = "^" + re.escape(str(source.resolve())) + "/(" + "|".join(FOLDERS) + ")/"
    files = "^" + re.escape(str((source / folder).resolve())) + "/"
    result = subprocess.run([runner, "-quiet", "-j1", "-p", str(build), "-header-filter", ours,
                             files], cwd=source, capture_output=True, text=True)
    plain = re.sub(r"\x1b\[[0-9;]*m", "", result.stdout)  # without the terminal's colours
    findings = [line for line in plain.splitlines() if re.search(r": (error|warning): ", line)]
    print(*findings, sep="\n")
    if result.returncode != 0 and not findings:
        print(plain[-20000:], result.stderr[-5000:], sep="\n")
    return 0 if result.returncode == 0 and not findings else 1


# The README's map names every tracked file; the pictures, the icons and the fuzz seeds
# are named there as a group, and every folder's CMakeLists.txt once for all.
MAPPED_AS_GROUP = ("windowed/pictures/", "packaging/icons/", "tests/fuzz/corpus/")


def check_map(source):
    readme = (source / "README.md").read_text(encoding="utf-8")
    start = readme.index("## Where things are")
    end = readme.find("\n## ", start + 1)
    section = readme[start:end if end >= 0 else len(readme)]
    named = {word for quoted in re.findall(r"`([^`]+)`", section)
             for word in re.split(r"[\s,]+", quoted)}
    named |= {word.rstrip("/").rsplit("/", 1)[-1] for word in named}
    listed = subprocess.run(["git", "-C", str(source), "ls-files", "-z"],
                            capture_output=True, check=True).stdout.decode().split("\0")
    missing = []
    for path in filter(None, listed):
        name = path.rsplit("/", 1)[-1]
        if path.startswith(MAPPED_AS_GROUP) or name == "CMakeLists.txt":
            continue
        if name not in named and name.split(".")[0] not in named:
            missing.append(path)
    for path in missing:
        print(f"README.md, Where things are: {path} is not named")
    return 1 if missing else 0


def main(argv):
    what, source = argv[1], Path(argv[2])
    if what == "format":
        return check_format(source)
    if what == "presets":
        return check_presets(source)
    if what == "tidy":
        return check_tidy(source, Path(argv[3]), argv[4])
    if what == "map":
        return check_map(source)
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
