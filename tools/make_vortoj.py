#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Makes the game's word list VORTOJ.BIN from three Debian packages.

  wesperanto             /usr/share/dict/esperanto: the word forms (GPL-2+)
  dict-freedict-epo-eng  the FreeDict Esperanto-English index: which forms are real
                         words (a headword, or an inflection of one)
  fortunes-eo            Zamenhof's proverbs: everyday words first

The rule is fixed so that the same package versions always give the same file:

 1. Forms of the word file that are 3 to 7 letters of the game's alphabet, all
    lower-case (so no names).
 2. Of those, the forms that are a headword of the dictionary, or whose lemma is
    (-oj -on -ojn -> -o; -aj -an -ajn -> -a; -as -is -os -us -u -> -i; -en -> -e).
 3. Ranked: headwords first; then by occurrences in the proverbs, most first; then
    shorter first; then by the product of the letters' counts in the bag ELEKTO,
    larger first (easier to build on the board); then in the word order.
 4. The first 17702 of that ranking, written in the word order as 8-byte records
    (length, letter codes, zero bytes).

Beside the output goes OUTPUT.sources with the package versions read and the count
left after each step. With fewer than 17702 words nothing is written.

Usage: make_vortoj.py OUTPUT [--words FILE] [--index FILE] [--proverbs FILE...]
"""

import argparse
import collections
import os
import subprocess
import sys
import tempfile

VORTNOMBRO = 17702
RECORD = 8
MIN_LETTERS, MAX_LETTERS = 3, 7

# Letter codes: capitals keep ASCII, the accented letters are 91..96.
CODES = {ch: ord(ch.upper()) for ch in "abcdefghijklmnoprstuvz"}
CODES.update({"ŝ": 91, "ĝ": 92, "ĉ": 93, "ĥ": 94, "ŭ": 95, "ĵ": 96})

# The bag of new letters, as in core/literoj.h.
ELEKTO = ("EEEEEEEEEEEAAAAAAAAAAIIIIIIIIIOOOOOOONNNNNNNSSSSSSTTTTTTRRRRRRLLLLLKKKKUUUMMMDDDPPPJJJVVGFC]BH\\_Z[`^")
assert len(ELEKTO) == 100
BAG_COUNT = collections.Counter(ord(c) for c in ELEKTO)
assert set(BAG_COUNT) == set(CODES.values())

# Inflection endings and what they stand for in the dictionary, longest first.
LEMMA_ENDINGS = [
    ("ojn", "o"), ("ajn", "a"),
    ("oj", "o"), ("on", "o"), ("aj", "a"), ("an", "a"),
    ("as", "i"), ("is", "i"), ("os", "i"), ("us", "i"), ("en", "e"),
    ("u", "i"),
]

PACKAGES = ["wesperanto", "dict-freedict-epo-eng", "fortunes-eo"]
WORDS_FILE = "/usr/share/dict/esperanto"
INDEX_FILE = "/usr/share/dictd/freedict-epo-eng.index"


def lemma(word):
    for ending, base in LEMMA_ENDINGS:
        if word.endswith(ending):
            return word[: -len(ending)] + base
    return None


def encode(word):
    return bytes(CODES[ch] for ch in word)


def is_game_word(form):
    return MIN_LETTERS <= len(form) <= MAX_LETTERS and all(ch in CODES for ch in form)


def read_forms(path):
    with open(path, encoding="utf-8") as f:
        lines = [line.rstrip("\n") for line in f]
    return sorted({line for line in lines if is_game_word(line)}, key=encode)


def read_headwords(path):
    """The first column of a dictd index, lower-cased."""
    headwords = set()
    with open(path, encoding="utf-8") as f:
        for line in f:
            headwords.add(line.split("\t", 1)[0].lower())
    return headwords


def split_letters(text):
    """Words of a text: runs of letters, lower-cased; anything else separates."""
    words, current = [], []
    for ch in text:
        if ch.isalpha():
            current.append(ch)
        elif current:
            words.append("".join(current).lower())
            current = []
    if current:
        words.append("".join(current).lower())
    return words


def count_words(paths):
    counts = collections.Counter()
    for path in paths:
        with open(path, encoding="utf-8") as f:
            counts.update(split_letters(f.read()))
    return counts


def bag_product(word):
    product = 1
    for code in encode(word):
        product *= BAG_COUNT[code]
    return product


def rank_key(word, headwords, counts):
    return (word not in headwords, -counts.get(word, 0), len(word), -bag_product(word), encode(word))


def choose(forms, headwords, counts, how_many=VORTNOMBRO):
    """Returns (real words, chosen words in the word order)."""
    real = [w for w in forms if w in headwords or lemma(w) in headwords]
    ranked = sorted(real, key=lambda w: rank_key(w, headwords, counts))
    chosen = sorted(ranked[:how_many], key=encode)
    return real, chosen


def records(words):
    out = bytearray()
    for word in words:
        code = encode(word)
        out += bytes([len(code)]) + code + bytes(RECORD - 1 - len(code))
    return bytes(out)


def package_version(name):
    result = subprocess.run(["dpkg-query", "-W", "-f=${Version}", name],
                            capture_output=True, text=True)
    return result.stdout.strip() if result.returncode == 0 and result.stdout.strip() else "not installed"


def proverb_files():
    """The proverb texts of fortunes-eo: its regular files under the fortunes folder,
    less the strfile indexes (.dat); symbolic links are skipped so no text counts twice."""
    result = subprocess.run(["dpkg", "-L", "fortunes-eo"], capture_output=True, text=True)
    if result.returncode != 0:
        return []
    paths = []
    for path in result.stdout.split("\n"):
        if ("/fortunes/" in path and not path.endswith(".dat") and os.path.isfile(path)
                and not os.path.islink(path)):
            paths.append(path)
    return sorted(paths)


def write_atomically(path, data):
    folder = os.path.dirname(os.path.abspath(path))
    fd, temp = tempfile.mkstemp(dir=folder, prefix=".make_vortoj.")
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
        os.chmod(temp, 0o644)
        os.replace(temp, path)
    except BaseException:
        os.unlink(temp)
        raise


def main(argv):
    parser = argparse.ArgumentParser(description="Makes the word list VORTOJ.BIN.")
    parser.add_argument("output", help="the file to write, e.g. data/VORTOJ.BIN")
    parser.add_argument("--words", default=WORDS_FILE, help="word forms, one a line (UTF-8)")
    parser.add_argument("--index", default=INDEX_FILE, help="dictd index of the dictionary")
    parser.add_argument("--proverbs", nargs="+", help="proverb texts (default: fortunes-eo's files)")
    args = parser.parse_args(argv)

    proverbs = args.proverbs if args.proverbs else proverb_files()
    if not proverbs:
        sys.exit("make_vortoj: no proverb texts found (is fortunes-eo installed?)")
    try:
        forms = read_forms(args.words)
        headwords = read_headwords(args.index)
        counts = count_words(proverbs)
    except OSError as e:
        sys.exit(f"make_vortoj: {e}")

    real, chosen = choose(forms, headwords, counts)
    in_dictionary = sum(1 for w in real if w in headwords)
    in_proverbs = sum(1 for w in real if counts[w] > 0)
    lines = [f"{name} {package_version(name)}" for name in PACKAGES]
    lines += [
        f"forms of 3 to 7 game letters, lower-case: {len(forms)}",
        f"of those, a headword or an inflection of one: {len(real)}",
        f"  headwords: {in_dictionary}",
        f"  found in the proverbs: {in_proverbs}",
        f"words written: {len(chosen)}",
    ]
    report = "\n".join(lines) + "\n"
    sys.stdout.write(report)
    if len(chosen) < VORTNOMBRO:
        sys.exit(f"make_vortoj: only {len(chosen)} words survive, {VORTNOMBRO} are needed; "
                 f"nothing written")

    write_atomically(args.output, records(chosen))
    write_atomically(args.output + ".sources", report.encode("utf-8"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
