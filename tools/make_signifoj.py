#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Makes SIGNIFOJ.TXT, the meanings of the words of VORTOJ.BIN for a learner, from
Debian's bilingual dictionaries.

  dict-freedict-epo-eng  the FreeDict Esperanto-English dictionary (dictd .index and
                         .dict.dz): English, first choice
  apertium-eo-en         eo-en.autobil.bin: English where FreeDict has nothing
  apertium-eo-fr         fr-eo.autobil.bin, read in reverse: French
  apertium-eo-es         es-eo.autobil.bin, read in reverse: Spanish

The compiled Apertium dictionaries are read through lt-print (lttoolbox-dev), which
writes a transducer as text: every path from the start to a final state is one pair
"lemma<tag>..." -> "lemma<tag>...". Only the lemma and its first tag are kept.

A word of the list gets, in each language, the first of these that the dictionary has:

 1. the word itself ("ĉevalo": horse, steed);
 2. its dictionary form, with the inflection spelled out ("aeras": aeri, to air, present
    tense; "domojn": domo, plural, accusative);
 3. its root under another ending ("aeras" from "aero": root of aero; verb, present tense);
 4. its root with the common prefixes and suffixes taken off, each explained
    ("mal·san·ul·o": san-, healthy; mal-: opposite; -ul-: person; noun);
 5. two roots ("sun·lum·o": sun + light; noun), but not in another language for a word
    that English knows as a word of its own.
Nothing else: a word none of these reaches gets no meaning in that language rather than
a guess. The word's parts (joined by "·") come from the analysis that gave its English
meaning, else the first language's.

The output is the file format that core/signifoj.h reads; beside it goes
OUTPUT.sources with the package versions read and the coverage per language. The same
package versions always give the same bytes.

Usage: make_signifoj.py OUTPUT [--vortoj FILE] [--freedict-index FILE]
           [--freedict-dict FILE] [--en FILE] [--fr FILE] [--es FILE]
A dictionary FILE is a compiled Apertium .bin, or the text lt-print writes of one.
"""

import argparse
import collections
import gzip
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # leave no __pycache__ in the source tree
import make_vortoj  # noqa: E402  (the letter codes and the atomic write)

HEADER = "LITERFAL-SIGNIFOJ 1"
LANGUAGES = ["en", "fr", "es"]
PACKAGES = ["dict-freedict-epo-eng", "apertium-eo-en", "apertium-eo-fr", "apertium-eo-es"]
FREEDICT_INDEX = "/usr/share/dictd/freedict-epo-eng.index"
FREEDICT_DICT = "/usr/share/dictd/freedict-epo-eng.dict.dz"
APERTIUM = {
    "en": "/usr/share/apertium/apertium-eo-en/eo-en.autobil.bin",
    "fr": "/usr/share/apertium/apertium-eo-fr/fr-eo.autobil.bin",
    "es": "/usr/share/apertium/apertium-es-eo/es-eo.autobil.bin",
}
# eo-en translates from Esperanto; the others into it, so they are read in reverse.
FROM_ESPERANTO = {"en": True, "fr": False, "es": False}
MIDDLE_DOT = "·"
MAX_TRANSLATIONS = 4  # of one Apertium lemma
MAX_GLOSS = 120       # characters of a dictionary's text, cut after a whole item
LETTERS = set(make_vortoj.CODES)

# What the grammar means, in each language. Keys: the endings and their pieces.
NOTES = {
    "o": ("noun", "nom", "sustantivo"),
    "a": ("adjective", "adjectif", "adjetivo"),
    "e": ("adverb", "adverbe", "adverbio"),
    "i": ("verb", "verbe", "verbo"),
    "as": ("present tense", "présent", "presente"),
    "is": ("past tense", "passé", "pasado"),
    "os": ("future tense", "futur", "futuro"),
    "us": ("conditional", "conditionnel", "condicional"),
    "u": ("imperative", "impératif", "imperativo"),
    "j": ("plural", "pluriel", "plural"),
    "n": ("accusative", "accusatif", "acusativo"),
    "en": ("towards", "direction", "dirección"),
    "verb": ("verb", "verbe", "verbo"),
    "root": ("root of {}", "racine de {}", "raíz de {}"),
}
# The common affixes and what they add.
PREFIXES = {
    "mal": ("opposite", "contraire", "contrario"),
    "re": ("again, back", "de nouveau", "de nuevo"),
    "ge": ("both sexes", "les deux sexes", "ambos sexos"),
    "ek": ("beginning, sudden", "début, soudain", "comienzo, súbito"),
    "dis": ("apart", "dispersion", "dispersión"),
    "mis": ("wrongly", "mal, à tort", "erróneamente"),
}
SUFFIXES = {
    "ist": ("professional, adherent", "professionnel, adepte", "profesional, adepto"),
    "ej": ("place", "lieu", "lugar"),
    "ul": ("person", "personne", "persona"),
    "in": ("female", "féminin", "femenino"),
    "et": ("small", "petit", "pequeño"),
    "eg": ("big", "grand", "grande"),
    "il": ("tool", "outil", "herramienta"),
    "ig": ("make, cause", "faire, rendre", "hacer, causar"),
    "iĝ": ("become", "devenir", "volverse"),
    "ec": ("quality", "qualité", "cualidad"),
    "ad": ("action", "action", "acción"),
    "aĵ": ("thing", "chose", "cosa"),
    "ebl": ("possible", "possible", "posible"),
    "em": ("inclined to", "enclin à", "propenso a"),
    "estr": ("leader", "chef", "jefe"),
    "uj": ("container", "récipient", "recipiente"),
}
# Inflections: the ending, the dictionary form's ending and the pieces it spells.
INFLECTIONS = [
    ("ojn", "o", ["o", "j", "n"]), ("ajn", "a", ["a", "j", "n"]),
    ("oj", "o", ["o", "j"]), ("aj", "a", ["a", "j"]),
    ("on", "o", ["o", "n"]), ("an", "a", ["a", "n"]), ("en", "e", ["e", "n"]),
    ("as", "i", ["as"]), ("is", "i", ["is"]), ("os", "i", ["os"]), ("us", "i", ["us"]),
    ("u", "i", ["u"]),
    ("jn", "", ["j", "n"]), ("j", "", ["j"]), ("n", "", ["n"]),
]
ENDINGS = ["o", "a", "i", "e"]
# Words ending in a vowel that are not a root with an ending: the pronouns and the
# table of correlatives.
CORRELATIVES = {p + s for p in ("ki", "ti", "i", "ĉi", "neni")
                for s in ("a", "al", "am", "e", "el", "es", "o", "om", "u")}
UNSPLIT = CORRELATIVES | {"oni", "ili", "tiu", "ĉiu"}


def note(key, language, *args):
    return NOTES[key][LANGUAGES.index(language)].format(*args)


# --- Reading the sources ---------------------------------------------------------------

def decode_base64_number(text):
    digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
    number = 0
    for ch in text:
        number = number * 64 + digits.index(ch)
    return number


def clean_items(text):
    """A dictionary's translations as a list of items, split at ',' and ';'."""
    items = []
    for part in text.replace(";", ",").split(","):
        item = " ".join(part.split())
        if item and item not in items:
            items.append(item)
    return items


def join_items(items, limit=MAX_GLOSS):
    """Items joined by ", ", as many whole ones as fit in `limit` characters (at least one)."""
    out = ""
    for item in items:
        candidate = item if not out else out + ", " + item
        if out and len(candidate) > limit:
            break
        out = candidate
    return out


def read_freedict(index_path, dict_path):
    """{headword: (translations, is_verb)} of the entries whose headword is written in
    lower case (a capital marks a name), in the order of the index."""
    opener = gzip.open if dict_path.endswith(".dz") or dict_path.endswith(".gz") else open
    with opener(dict_path, "rb") as f:
        data = f.read()
    entries = {}
    with open(index_path, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if len(fields) != 3:
                continue
            start, length = decode_base64_number(fields[1]), decode_base64_number(fields[2])
            lines = data[start:start + length].decode("utf-8").strip().split("\n")
            head = lines[0].split(" /", 1)[0].strip()
            if head != head.lower() or " " in head:
                continue
            items, verb = entries.get(head, ([], False))
            for translation in lines[1:]:
                for item in clean_items(translation):
                    if item not in items:
                        items.append(item)
            entries[head] = (items, verb or "<v>" in lines[0])
    return {head: value for head, value in entries.items() if value[0]}


def read_att(text, esperanto_side):
    """The pairs of a transducer written by lt-print: (input, output) strings of every
    path to a final state, each cut once both sides have their first tag. Only paths
    whose Esperanto side (0 the input, 1 the output) spells a word in lower case are
    followed (the patterns of names and numbers would give millions), and no path goes
    round a loop (the tags' loops), so the listing ends."""
    pairs = []
    for section in text.split("--\n"):
        arcs, finals = collections.defaultdict(list), set()
        for line in section.splitlines():
            fields = line.split("\t")
            if len(fields) >= 4:
                arcs[int(fields[0])].append(
                    (int(fields[1]), fields[2].replace("ε", ""), fields[3].replace("ε", "")))
            elif fields[0].strip():
                finals.add(int(fields[0]))
        pairs += _section_pairs(arcs, finals, esperanto_side)
    return pairs


def looping_states(arcs):
    """The states on a loop (a strongly connected part of more than one state, or a state
    with an arc to itself): a dictionary's words never loop, only its patterns (numbers,
    names) and its tags do."""
    states = set(arcs) | {t for out in arcs.values() for t, _, _ in out}
    order, seen = [], set()
    for root in sorted(states):  # first pass: finishing order
        if root in seen:
            continue
        seen.add(root)
        stack = [(root, iter(arcs.get(root, ())))]
        while stack:
            state, rest = stack[-1]
            step = next(rest, None)
            if step is None:
                stack.pop()
                order.append(state)
            elif step[0] not in seen:
                seen.add(step[0])
                stack.append((step[0], iter(arcs.get(step[0], ()))))
    back = collections.defaultdict(list)
    for state, out in arcs.items():
        for target, _, _ in out:
            back[target].append(state)
    looping, assigned = set(), set()
    for root in reversed(order):  # second pass: the parts, on the reversed arcs
        if root in assigned:
            continue
        part, stack = [], [root]
        assigned.add(root)
        while stack:
            state = stack.pop()
            part.append(state)
            for source in back[state]:
                if source not in assigned:
                    assigned.add(source)
                    stack.append(source)
        if len(part) > 1:
            looping.update(part)
    looping.update(s for s, out in arcs.items() if any(t == s for t, _, _ in out))
    return looping


def _section_pairs(arcs, finals, esperanto_side):
    looping = looping_states(arcs)
    tails = {}  # (state, side): what that side spells from the state up to its first tag

    def tail(state, side, visiting):
        key = (state, side)
        if key in tails:
            return tails[key]
        if state in visiting:
            return []
        visiting.add(state)
        found = []
        for target, given, got in arcs[state]:
            symbol = given if side == 0 else got
            if symbol.startswith("<"):
                found.append(symbol)
            elif target not in looping:
                found += [symbol + rest for rest in tail(target, side, visiting)]
        visiting.discard(state)
        tails[key] = sorted(set(found))
        return tails[key]

    pairs = []
    on_path = {0}
    stack = [(0, "", "", 0)]  # state, input so far, output so far, next arc to try
    while stack:
        state, given, got, arc = stack.pop()
        if arc == 0 and ("<" in given or "<" in got):
            # The first tag on one side: the other side's lemma is what it spells from
            # here up to its own first tag.
            if "<" in given and "<" in got:
                pairs.append((given, got))
            elif "<" in given:
                pairs += [(given, got + rest) for rest in tail(state, 1, set())]
            else:
                pairs += [(given + rest, got) for rest in tail(state, 0, set())]
            on_path.discard(state)
            continue
        if arc == 0 and state in finals:
            pairs.append((given, got))
        if arc < len(arcs[state]):
            stack.append((state, given, got, arc + 1))
            target, a, b = arcs[state][arc]
            eo = (a, b)[esperanto_side]
            if "<" not in (given, got)[esperanto_side] and eo and eo not in LETTERS and eo[0] != "<":
                continue
            if "<" in given + a and "<" in got + b:
                pairs.append((given + a, got + b))  # both first tags: the rest are tags
            elif target not in on_path and target not in looping:
                on_path.add(target)
                stack.append((target, given + a, got + b, 0))
        else:
            on_path.discard(state)
    return pairs


def lemma_and_tag(side):
    """"aero<n><sg>" -> ("aero", "n"); nothing for a side with no tag."""
    if "<" not in side:
        return None
    lemma, rest = side.split("<", 1)
    return lemma, rest.split(">", 1)[0]


def read_apertium(path, from_esperanto):
    """{Esperanto lemma: (translations, is_verb)} of a bilingual dictionary."""
    if path.endswith(".bin"):
        result = subprocess.run(["lt-print", path], capture_output=True, text=True)
        if result.returncode != 0:
            raise OSError(f"lt-print {path}: {result.stderr.strip()}")
        text = result.stdout
    else:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    entries = {}
    for given, got in read_att(text, 0 if from_esperanto else 1):
        eo, other = (given, got) if from_esperanto else (got, given)
        eo, other = lemma_and_tag(eo), lemma_and_tag(other)
        if not eo or not other:
            continue
        (lemma, tag), translation = eo, other[0].strip()
        if not lemma or any(ch not in LETTERS for ch in lemma):
            continue
        if not translation or "#" in translation or "<" in translation:
            continue
        items, verb = entries.get(lemma, ([], False))
        if translation not in items and len(items) < MAX_TRANSLATIONS:
            items.append(translation)
        entries[lemma] = (items, verb or tag.startswith("v"))
    return entries


def read_vortoj(path):
    """The words of VORTOJ.BIN, lower case with their real letters, in the word order."""
    letters = {code: ch for ch, code in make_vortoj.CODES.items()}
    with open(path, "rb") as f:
        data = f.read()
    words = []
    for at in range(0, len(data) - len(data) % make_vortoj.RECORD, make_vortoj.RECORD):
        length = min(data[at], make_vortoj.RECORD - 1)
        codes = data[at + 1:at + 1 + length]
        if length and all(code in letters for code in codes):
            words.append("".join(letters[code] for code in codes))
    return words


# --- The lexicon of one language -------------------------------------------------------

class Lexicon:
    """One language's meanings of Esperanto lemmas, and the roots they give."""

    def __init__(self, language, *sources):
        self.language = language
        self.entries = {}
        for source in sources:  # the first source's meaning of a lemma wins
            for lemma, value in source.items():
                self.entries.setdefault(lemma, value)
        self.roots = {}
        for lemma in sorted(self.entries):
            stem, ending = split_ending(lemma)
            if ending:
                self.roots.setdefault(stem, []).append(lemma)

    def gloss(self, lemma):
        items, verb = self.entries[lemma]
        if self.language == "en" and verb:
            items = [item if item.startswith("to ") else "to " + item for item in items]
        return join_items(items)

    def lemma_of_root(self, root, ending):
        """The lemma of `root` under `ending` when there is one, else under the first of
        o, a, i, e that the dictionary has."""
        lemmas = self.roots.get(root, [])
        for wanted in [ending] + ENDINGS:
            if root + wanted in lemmas:
                return root + wanted
        return None


def split_ending(lemma):
    """"ĉevalo" -> ("ĉeval", "o"); a word that is no root with an ending -> (word, "")."""
    if lemma in UNSPLIT or len(lemma) < 3 or lemma[-1] not in ENDINGS:
        return lemma, ""
    stem = lemma[:-1]
    if not any(ch in "aeiou" for ch in stem):
        return lemma, ""  # tre, pli, tri: particles
    return stem, lemma[-1]


def grammar(word):
    """The word's root and the endings after it: [(root, pieces, ending class)], the
    readings of its last letters as endings, longest first."""
    readings = []
    for ending, base, pieces in INFLECTIONS:
        if not base:
            continue  # -j and -n after a pronoun or a correlative: no root to split off
        if word.endswith(ending) and len(word) > len(ending) + 1:
            stem, base_ending = split_ending(word[: -len(ending)] + base)
            if base_ending:
                readings.append((stem, pieces, base_ending))
    stem, ending = split_ending(word)
    if ending:
        readings.append((stem, [ending], ending))
    return readings


def ending_notes(pieces, language, whole):
    """What the endings say; `whole` adds the word class ("noun") for -o, -a, -e, -i."""
    notes = []
    for piece in pieces:
        if piece in ("o", "a", "e", "i"):
            if whole:
                notes.append(note(piece, language))
        elif piece in ("as", "is", "os", "us", "u"):
            notes.append((note("verb", language) + ", " if whole else "") + note(piece, language))
        elif piece == "n" and pieces[:1] == ["e"]:
            notes.append(note("en", language))
        else:
            notes.append(note(piece, language))
    return notes


def with_notes(head, notes):
    return head + (" (" + "; ".join(notes) + ")" if notes else "")


def affix_readings(root):
    """(prefixes, base, suffixes) readings of a root, fewest affixes first, then the
    longest base."""
    found = []

    def strip(prefixes, rest, suffixes):
        if prefixes or suffixes:
            found.append((list(prefixes), rest, list(suffixes)))
        for prefix in PREFIXES:
            if rest.startswith(prefix) and len(rest) - len(prefix) >= 3 and not suffixes:
                strip(prefixes + [prefix], rest[len(prefix):], suffixes)
        for suffix in SUFFIXES:
            if rest.endswith(suffix) and len(rest) - len(suffix) >= 3:
                strip(prefixes, rest[: -len(suffix)], [suffix] + suffixes)

    strip([], root, [])
    unique = []
    for reading in found:
        if reading not in unique:
            unique.append(reading)
    return sorted(unique, key=lambda r: (len(r[0]) + len(r[2]), -len(r[1]), r[0], r[2]))


def analyse(word, lexicon, two_roots=True):
    """(parts, gloss, how) of a word in one language, or None when the dictionary reaches
    none of its readings; `how` names the step that found it."""
    language = lexicon.language
    entries = lexicon.entries
    readings = grammar(word)
    # 1. The word itself.
    if word in entries:
        parts = [readings[0][0]] + readings[0][1] if readings else [word]
        return parts, lexicon.gloss(word), "itself"
    # 2. Its dictionary form.
    for stem, pieces, ending in readings:
        lemma = stem + ending
        if lemma in entries and pieces != [ending]:
            return ([stem] + pieces, with_notes(lexicon.gloss(lemma), ending_notes(pieces, language, False)),
                    "dictionary form")
    for ending, base, pieces in INFLECTIONS[-3:]:  # kiujn, min: a word with -j, -n
        lemma = word[: -len(ending)]
        if word.endswith(ending) and lemma in entries and len(lemma) >= 2:
            said = ["e"] + pieces if lemma.endswith("e") else pieces  # kien: towards
            return ([lemma] + pieces, with_notes(lexicon.gloss(lemma), ending_notes(said, language, False)),
                    "dictionary form")
    # 3. Its root under another ending.
    for stem, pieces, ending in readings:
        lemma = lexicon.lemma_of_root(stem, ending)
        if lemma:
            notes = [note("root", language, lemma)] + ending_notes(pieces, language, True)
            return [stem] + pieces, with_notes(lexicon.gloss(lemma), notes), "another ending"
    # 4. Its root with affixes.
    for stem, pieces, ending in readings:
        for prefixes, base, suffixes in affix_readings(stem):
            lemma = lexicon.lemma_of_root(base, ending)
            if not lemma:
                continue
            notes = [note("root", language, lemma)]
            notes += [f"{p}-: {PREFIXES[p][LANGUAGES.index(language)]}" for p in prefixes]
            notes += [f"-{s}-: {SUFFIXES[s][LANGUAGES.index(language)]}" for s in suffixes]
            notes += ending_notes(pieces, language, True)
            return prefixes + [base] + suffixes + pieces, with_notes(lexicon.gloss(lemma), notes), "affixes"
    # 5. Two roots.
    for stem, pieces, ending in readings if two_roots else []:
        for cut in range(3, len(stem) - 2):
            first, second = stem[:cut], stem[cut:]
            first_lemma = lexicon.lemma_of_root(first, "o")
            second_lemma = lexicon.lemma_of_root(second, ending)
            if first_lemma and second_lemma:
                head = first_gloss(lexicon, first_lemma) + " + " + first_gloss(lexicon, second_lemma)
                return [first, second] + pieces, with_notes(head, ending_notes(pieces, language, True)), "two roots"
    return None


def first_gloss(lexicon, lemma):
    return lexicon.gloss(lemma).split(", ")[0]


STEPS = ["itself", "dictionary form", "another ending", "affixes", "two roots"]


def explain(word, lexicons):
    """The word's line of the file: its parts, one gloss for each language, and the step
    that found each gloss (None for none)."""
    # A word the first language (English, the largest dictionary) knows as a word of its
    # own is not read as two roots in another: such readings of a word that is one
    # ("purpur·a", "alpren·i") give nonsense.
    first = analyse(word, lexicons[0])
    lexicalised = first is not None and first[2] in ("itself", "dictionary form")
    results = [first] + [analyse(word, lexicon, not lexicalised) for lexicon in lexicons[1:]]
    parts = next((r[0] for r in results if r), [word])
    assert "".join(parts) == word, (word, parts)
    glosses = [" ".join(r[1].split()) if r else "" for r in results]
    return MIDDLE_DOT.join(parts), glosses, [r[2] if r else None for r in results]


def make(words, lexicons):
    """The file's text, and for each language how many words each step reached."""
    lines = [f"{HEADER}\t{len(words)}", "\t".join(lx.language for lx in lexicons)]
    steps = {lexicon.language: collections.Counter() for lexicon in lexicons}
    for word in words:
        parts, glosses, hows = explain(word, lexicons)
        lines.append("\t".join([parts] + glosses))
        for lexicon, how in zip(lexicons, hows):
            steps[lexicon.language][how] += 1
    return "\n".join(lines) + "\n", steps


def coverage(words, steps):
    """The report's lines on how many words have a meaning in each language, and how."""
    lines = []
    for language, counted in steps.items():
        found = len(words) - counted[None]
        lines.append(f"with a meaning in {language}: {found} of {len(words)} "
                     f"({100.0 * found / max(1, len(words)):.1f} %)")
        lines.append("  " + ", ".join(f"{step}: {counted[step]}" for step in STEPS))
    return lines


# --- The program -----------------------------------------------------------------------

def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description="Makes SIGNIFOJ.TXT, the meanings of the words.")
    parser.add_argument("output", help="the file to write, e.g. data/SIGNIFOJ.TXT")
    parser.add_argument("--vortoj", default=os.path.join(here, "..", "data", "VORTOJ.BIN"))
    parser.add_argument("--freedict-index", default=FREEDICT_INDEX)
    parser.add_argument("--freedict-dict", default=FREEDICT_DICT)
    for language in LANGUAGES:
        parser.add_argument(f"--{language}", default=APERTIUM[language],
                            help=f"the Apertium dictionary of {language} (.bin or lt-print's text)")
    args = parser.parse_args(argv)

    try:
        words = read_vortoj(args.vortoj)
        freedict = read_freedict(args.freedict_index, args.freedict_dict)
        apertium = {lang: read_apertium(getattr(args, lang), FROM_ESPERANTO[lang]) for lang in LANGUAGES}
    except (OSError, UnicodeDecodeError) as e:
        sys.exit(f"make_signifoj: {e}")
    lexicons = [Lexicon("en", freedict, apertium["en"]), Lexicon("fr", apertium["fr"]),
                Lexicon("es", apertium["es"])]
    text, steps = make(words, lexicons)

    lines = [f"{name} {make_vortoj.package_version(name)}" for name in PACKAGES]
    lines += coverage(words, steps)
    report = "\n".join(lines) + "\n"
    sys.stdout.write(report)
    make_vortoj.write_atomically(args.output, text.encode("utf-8"))
    make_vortoj.write_atomically(args.output + ".sources", report.encode("utf-8"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
