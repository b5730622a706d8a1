#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Writes the word list as the page fetches it, VORTOJ.TXT, from VORTOJ.BIN.

    pack_words.py VORTOJ.BIN VORTOJ.TXT

One line a record, in the file's order: a digit, the number of letters the word shares with
the word of the line before, then the letters that follow. The list is sorted, so most words
share most of their letters with the one before: gzip makes the text some 21 KB, where the
8-byte records are 51 KB, and the page rebuilds the records from it (kerno.js) before the
rules read them as they read VORTOJ.BIN. Fails, writing nothing, when a record would not come
back byte for byte (a length over 7, a byte after the word that is not 0, a letter that is a
line's end)."""

import sys

RECORD = 8


def words_of(table):
    for start in range(0, len(table), RECORD):
        record = table[start:start + RECORD]
        yield record[1:1 + record[0]]


def pack(table):
    lines = []
    before = b""
    for word in words_of(table):
        shared = 0
        while shared < min(len(word), len(before)) and word[shared] == before[shared]:
            shared += 1
        lines.append(bytes([ord("0") + shared]) + word[shared:])
        before = word
    return b"".join(line + b"\n" for line in lines)


def unpack(text):
    """The records the page makes of `text` (as kerno.js does)."""
    table = bytearray()
    word = b""
    for line in text.split(b"\n")[:-1]:
        word = word[:line[0] - ord("0")] + line[1:]
        table += bytes([len(word)]) + word + bytes(RECORD - 1 - len(word))
    return bytes(table)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], "rb") as f:
        table = f.read()
    text = pack(table)
    if len(table) % RECORD != 0 or unpack(text) != table:
        sys.exit(f"{sys.argv[1]}: its records cannot be written as lines and read back whole")
    with open(sys.argv[2], "wb") as f:
        f.write(text)


if __name__ == "__main__":
    main()
