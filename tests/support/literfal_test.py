# SPDX-License-Identifier: GPL-2.0-or-later
"""What the test scripts share, so that each fixture is written one way: the game's files
written out by hand (word lists, results entries, a MIDI piece), whole files and
screenshots.

A script in tests/AREA/ imports it with
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
    import literfal_test
"""

import atexit
import os
import re
import shutil
import tempfile
import time

RECORDS = 17702  # records of VORTOJ.BIN, eight bytes each
VORTOJ_SIZE = RECORDS * 8  # 141,616
ENTRY_SIZE = 56  # one place of LITERFAL.REZ
PLACES = 5
REZ_SIZE = ENTRY_SIZE * PLACES  # 280

# The game's letters as codes: A..Z less Q, W, X, Y, and 91..96 for the accented ones.
LETTERS = [c for c in range(ord("A"), ord("Z") + 1) if chr(c) not in "QWXY"] + list(range(91, 97))


def word_list(words):
    """VORTOJ.BIN bytes: the words (bytes of letter codes) sorted in the word order (bytes,
    a word before its continuations), padded in front with empty records up to 17702."""
    words = sorted(set(words))
    assert len(words) <= RECORDS
    records = [bytes(8)] * (RECORDS - len(words))
    records += [bytes([len(w)]) + w + bytes(7 - len(w)) for w in words]
    data = b"".join(records)
    assert len(data) == VORTOJ_SIZE
    return data


# The accented letters' codes 91..96 as written.
ACCENTED = {91: "ŝ", 92: "ĝ", 93: "ĉ", 94: "ĥ", 95: "ŭ", 96: "ĵ"}


def utf8_word(codes):
    """A word of letter codes (bytes) in lower case with its real letters: b"]EVALO" -> "ĉevalo"."""
    return "".join(ACCENTED.get(c) or chr(c).lower() for c in codes)


def signifoj(lines, languages=("en", "fr", "es")):
    """SIGNIFOJ.TXT bytes: the head, the languages, then `lines` (a word's parts and its
    glosses, tab-separated, in the word order)."""
    head = ["LITERFAL-SIGNIFOJ 1\t%d" % len(lines), "\t".join(languages)]
    return "".join(line + "\n" for line in head + list(lines)).encode()


def entry(name, score, spare=0):
    """One 56-byte entry of LITERFAL.REZ: the name's length, the name (bytes) padded with
    zeros to 50, the spare byte, the score as a signed 32-bit little-endian number."""
    assert len(name) <= 50
    return bytes([len(name)]) + name.ljust(50, b"\0") + bytes([spare]) + score.to_bytes(4, "little", signed=True)


def table(places):
    """LITERFAL.REZ of (name, score) places, in their order."""
    return b"".join(entry(name, score) for name, score in places)


def places(data):
    """(name, score) of each place of a 280-byte table."""
    out = []
    for p in range(PLACES):
        e = data[ENTRY_SIZE * p: ENTRY_SIZE * (p + 1)]
        out.append((e[1:1 + min(e[0], 50)], int.from_bytes(e[52:56], "little", signed=True)))
    return out


def midi_piece(keys):
    """A standard MIDI file of format 0: one piano note a beat long (480 ticks, half a
    second) per key."""
    events = b""
    for key in keys:
        events += bytes([0x00, 0x90, key, 100, 0x83, 0x60, 0x80, key, 0])
    events += bytes([0x00, 0xFF, 0x2F, 0x00])
    header = b"MThd" + (6).to_bytes(4, "big") + bytes([0, 0, 0, 1, 0x01, 0xE0])
    return header + b"MTrk" + len(events).to_bytes(4, "big") + events


class Picture:
    """A binary PPM picture (P6, 8 bits a channel, as ImageMagick's import writes it)."""

    def __init__(self, path):
        data = read_file(path)
        fields, pos = [], 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b"#":
                pos = data.index(b"\n", pos)
                continue
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[pos:end])
            pos = end
        assert fields[0] == b"P6" and fields[3] == b"255", fields
        self.width, self.height = int(fields[1]), int(fields[2])
        self.rgb = data[pos + 1:]

    def pixel(self, x, y):
        """(red, green, blue) of the pixel in column x of row y, both from 0 at the top left."""
        i = 3 * (y * self.width + x)
        return tuple(self.rgb[i:i + 3])


def read_file(path):
    with open(path, "rb") as f:
        return f.read()


def informoj(name):
    """The lines of one information text of core/informoj.h, by its name there
    ("kKonzolaInformEkrano", "kFenestraRegulTeksto"): each line is a plain string literal
    followed by a comma, as web/informoj.cmake reads it for the page."""
    source = read_file(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                    "core", "informoj.h")).decode()
    body = source[source.index(name + "[] = {"):]
    return re.findall(r'"([^"\\]*)",', body[:body.index("};")])


def write_file(path, data, mode=None):
    """Writes the file whole; with `mode`, gives it that mode."""
    with open(path, "wb") as f:
        f.write(data)
    if mode is not None:
        os.chmod(path, mode)


_copies = {}


def runnable_by_anyone(program):
    """A copy of `program` that any user may run, for a test that drops root's rights: the
    build folder may lie where "nobody" cannot reach it (a home of mode 0700, Debian's
    default for a new user, as root runs ./test through sudo). The copies of a script lie
    in one temporary folder of mode 0755, removed when the script ends."""
    program = os.path.abspath(program)
    if program not in _copies:
        if not _copies:
            folder = tempfile.mkdtemp(prefix="literfal-programs-")
            os.chmod(folder, 0o755)
            atexit.register(shutil.rmtree, folder, ignore_errors=True)
            _copies[None] = folder
        folder = os.path.join(_copies[None], str(len(_copies)))
        os.mkdir(folder)
        os.chmod(folder, 0o755)
        copy = os.path.join(folder, os.path.basename(program))
        shutil.copy2(program, copy)
        os.chmod(copy, 0o755)
        _copies[program] = copy
    return _copies[program]


def boxes_closed(env):
    """`env` for the windowed program with its message boxes written to the standard error and
    closed, and "started" written once its start is over: the test library that CTest names
    in LITERFAL_CLOSE_BOXES preloaded. LD_PRELOAD is split at spaces and the build folder may
    have one in its path (or be out of another user's reach): a copy in a temporary folder is
    preloaded. The sanitizers' runtime is then not the first library loaded, which they are
    told is meant."""
    library = runnable_by_anyone(os.environ["LITERFAL_CLOSE_BOXES"])
    options = [env.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]
    return dict(env, LD_PRELOAD=library, ASAN_OPTIONS=":".join(filter(None, options)))


def wait_until(predicate, what, timeout):
    """The first true value of `predicate()`, asked every 50 ms; AssertionError naming `what`
    when none came within `timeout` seconds (an upper bound, never a pass/fail time)."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError(f"waited {timeout} s for {what}")
