# SPDX-License-Identifier: GPL-2.0-or-later
"""The measuring scripts' sections of bench/RESULTS.md: each script writes its figures
between a begin and an end marker of its own and leaves the rest of the file, written by
hand, as it is. A file without the markers gets the section at its end."""
import os


def with_section(text, begin, end, section):
    """`text` with the part between `begin` and `end` replaced by `section`."""
    block = begin + "\n" + section.strip("\n") + "\n" + end
    if begin in text and end in text.split(begin, 1)[1]:
        head, rest = text.split(begin, 1)
        return head + block + rest.split(end, 1)[1]
    return text.rstrip("\n") + "\n\n" + block + "\n"


def write_section(path, begin, end, section):
    """The file at `path` (made when missing) with its section between the markers anew."""
    text = ""
    if os.path.exists(path):
        with open(path) as f:
            text = f.read()
    with open(path, "w") as f:
        f.write(with_section(text, begin, end, section))
