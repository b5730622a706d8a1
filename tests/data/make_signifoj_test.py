#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""tools/make_signifoj.py on small hand-made sources of each format, and the meanings
of real words in the shipped SIGNIFOJ.TXT as a learner must see them.

Usage: make_signifoj_test.py TOOLS_DIR SIGNIFOJ_TXT
"""
import os
import subprocess
import sys
import tempfile
import unittest

TOOLS = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "tools")
SHIPPED = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(TOOLS, "..", "data", "SIGNIFOJ.TXT")
sys.path.insert(0, TOOLS)
sys.dont_write_bytecode = True  # leave no __pycache__ in the source tree
import make_signifoj as ms  # noqa: E402


def att(pairs, tag_loop=True):
    """lt-print's text of a transducer that holds `pairs`, one path each, symbol by
    symbol with the shorter side padded by ε; with `tag_loop`, the states after the
    first tag loop on further tags, as compiled dictionaries do."""
    def symbols(side):
        out, at = [], 0
        while at < len(side):
            end = side.index(">", at) + 1 if side[at] == "<" else at + 1
            out.append(side[at:end])
            at = end
        return out

    lines, final, next_state = [], 1, 2
    for given, got in pairs:
        a, b = symbols(given), symbols(got)
        length = max(len(a), len(b))
        a += ["ε"] * (length - len(a))
        b += ["ε"] * (length - len(b))
        state = 0
        for i in range(length):
            target = final if i == length - 1 else next_state
            if target != final:
                next_state += 1
            lines.append(f"{state}\t{target}\t{a[i]}\t{b[i]}\t0.000000\t")
            state = target
    if tag_loop:
        lines.append(f"{final}\t{final}\t<pl>\t<pl>\t0.000000\t")
    lines.append(f"{final}\t0.000000")
    return "\n".join(lines) + "\n"


def freedict(folder, entries):
    """A dictd index and dictionary of `entries` (headword line, translations) in `folder`."""
    digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"

    def number(n):
        text = ""
        while True:
            text = digits[n % 64] + text
            n //= 64
            if n == 0:
                return text

    data, index = b"", []
    for head, translations in entries:
        entry = f"{head}\n{translations}\n".encode()
        index.append(f"{head.split(' /')[0].lower()}\t{number(len(data))}\t{number(len(entry))}")
        data += entry
    with open(os.path.join(folder, "fd.dict"), "wb") as f:
        f.write(data)
    with open(os.path.join(folder, "fd.index"), "w", encoding="utf-8") as f:
        f.write("\n".join(sorted(index)) + "\n")
    return os.path.join(folder, "fd.index"), os.path.join(folder, "fd.dict")


class Sources(unittest.TestCase):
    def test_freedict_keeps_lower_case_entries_and_marks_verbs(self):
        with tempfile.TemporaryDirectory() as folder:
            index, data = freedict(folder, [
                ("abelo /abˈelo/", "bee"), ("Abelo /abˈelo/", "Abel"),
                ("iri /ˈiri/ <v>", "go, walk"), ("domo /dˈomo/", "house; home, house"),
            ])
            entries = ms.read_freedict(index, data)
        self.assertEqual(entries, {"abelo": (["bee"], False), "iri": (["go", "walk"], True),
                                   "domo": (["house", "home"], False)})

    def test_apertium_pairs_are_read_both_ways_past_the_tags_loops(self):
        text = att([("aero<n>", "air<n>"), ("aeri<vblex>", "air<vblex>"), ("aero<n>", "sky<n>")])
        self.assertEqual(sorted(ms.read_att(text, 0)),
                         [("aeri<vblex>", "air<vblex>"), ("aero<n>", "air<n>"), ("aero<n>", "sky<n>")])
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "fr-eo.att")
            with open(path, "w", encoding="utf-8") as f:
                f.write(att([("cheval<n><m>", "ĉevalo<n>"), ("jument<n><f>", "ĉevalo<n>"),
                             ("Paris<np>", "Parizo<np>"), ("pomme de terre<n>", "terpomo<n>")]))
            entries = ms.read_apertium(path, from_esperanto=False)
        # A name's path is not followed; a translation of several words is one.
        self.assertEqual(entries, {"ĉevalo": (["cheval", "jument"], False),
                                   "terpomo": (["pomme de terre"], False)})


class Analysis(unittest.TestCase):
    def lexicon(self, language="en", **entries):
        return ms.Lexicon(language, {lemma: (glosses.split(", "), lemma.endswith("i"))
                                     for lemma, glosses in entries.items()})

    def test_each_step_of_the_analysis(self):
        en = self.lexicon(aero="air", aeri="air", domo="house", sano="health", suno="sun",
                          lumo="light", kato="cat", tre="very", kiu="who")
        cases = {
            # an entry of its own
            "kato": ("kat·o", "cat"),
            "tre": ("tre", "very"),
            # the dictionary form, the inflection spelled out
            "aeras": ("aer·as", "to air (present tense)"),
            "domojn": ("dom·o·j·n", "house (plural; accusative)"),
            "kiujn": ("kiu·j·n", "who (plural; accusative)"),
            # the root under another ending
            "aera": ("aer·a", "air (root of aero; adjective)"),
            # an affix chain
            "malsanulo": ("mal·san·ul·o", "health (root of sano; mal-: opposite; -ul-: person; noun)"),
            # two roots
            "sunlumo": ("sun·lum·o", "sun + light (noun)"),
            # a missing root: nothing rather than a guess
            "ĉevalo": (None, None),
        }
        for word, (parts, gloss) in cases.items():
            with self.subTest(word):
                result = ms.analyse(word, en)
                self.assertEqual((result[0] and "·".join(result[0]), result[1]) if result else (None, None),
                                 (parts, gloss))

    def test_other_languages_give_their_own_notes_and_no_two_roots_for_a_known_word(self):
        en = self.lexicon(purpura="purple")
        fr = self.lexicon("fr", aero="air", puro="pur")
        self.assertEqual(ms.explain("aeras", [en, fr])[1], ["", "air (racine de aero; verbe, présent)"])
        # English knows "purpura" as a word: French does not read it as pur + pur.
        self.assertEqual(ms.explain("purpura", [en, fr])[1], ["purple", ""])

    def test_the_file_is_one_line_a_word_with_the_coverage(self):
        en = self.lexicon(kato="cat")
        fr = self.lexicon("fr", kato="chat")
        text, steps = ms.make(["hundo", "kato"], [en, fr])
        self.assertEqual(text, "LITERFAL-SIGNIFOJ 1\t2\nen\tfr\nhundo\t\t\nkat·o\tcat\tchat\n")
        self.assertEqual(ms.coverage(["hundo", "kato"], steps)[0], "with a meaning in en: 1 of 2 (50.0 %)")

    def test_the_tool_end_to_end_on_small_sources(self):
        with tempfile.TemporaryDirectory() as folder:
            index, data = freedict(folder, [("kato /kˈato/", "cat"), ("iri /ˈiri/ <v>", "go")])
            vortoj = os.path.join(folder, "VORTOJ.BIN")
            with open(vortoj, "wb") as f:
                for word in (b"IRAS", b"KATO", b"ZUMO"):
                    f.write(bytes([len(word)]) + word + bytes(7 - len(word)))
            paths = {}
            for language, pairs in (("en", [("kato<n>", "cat<n>")]), ("fr", [("chat<n>", "kato<n>")]),
                                    ("es", [("ir<vblex>", "iri<vblex>")])):
                paths[language] = os.path.join(folder, language + ".att")
                with open(paths[language], "w", encoding="utf-8") as f:
                    f.write(att(pairs))
            out = os.path.join(folder, "SIGNIFOJ.TXT")
            result = subprocess.run(
                [sys.executable, os.path.join(TOOLS, "make_signifoj.py"), out, "--vortoj", vortoj,
                 "--freedict-index", index, "--freedict-dict", data,
                 "--en", paths["en"], "--fr", paths["fr"], "--es", paths["es"]],
                capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stderr)
            with open(out, encoding="utf-8") as f:
                self.assertEqual(f.read(), "LITERFAL-SIGNIFOJ 1\t3\nen\tfr\tes\n"
                                           "ir·as\tto go (present tense)\t\tir (presente)\n"
                                           "kat·o\tcat\tchat\t\nzumo\t\t\t\n")
            self.assertIn("with a meaning in en: 2 of 3 (66.7 %)", result.stdout)


class ShippedMeanings(unittest.TestCase):
    """Words a learner forms, with what the shipped file must tell, checked by hand
    against FreeDict and the Apertium dictionaries."""

    CASES = [
        # word: parts, English, French, Spanish (a part of each gloss; None: no gloss)
        ("aeras", "aer·as", "to air (present tense)", "air (racine de aero; verbe, présent)", "aire"),
        ("aktisto", "aktist·o", "actuary", "greffier", "escribano"),
        ("akvo", "akv·o", "water", "eau", "agua"),
        ("aŭto", "aŭt·o", "car", "voiture", "coche"),
        ("bela", "bel·a", "beautiful", "beau", "bonito"),
        ("bovisto", "bov·ist·o", "cow, ox (root of bovo; -ist-: professional", "bœuf", "vaquero"),
        ("domoj", "dom·o·j", "house", "maison (pluriel)", "casa (plural)"),
        ("ekblovi", "ekblov·i", "to start to blow", "souffler (racine de blovi; ek-", "soplar"),
        ("fiŝo", "fiŝ·o", "fish", "poisson", "pez"),
        ("hejmen", "hejm·e·n", "home(wards)", "(direction)", "(dirección)"),
        ("hundo", "hund·o", "dog", "chien", "perro"),
        ("iras", "ir·as", "to go, to walk (present tense)", "aller (présent)", "ir (presente)"),
        ("iris", "ir·is", "(past tense)", "(passé)", "(pasado)"),
        ("iros", "ir·os", "(future tense)", "(futur)", "(futuro)"),
        ("irus", "ir·us", "(conditional)", "(conditionnel)", "(condicional)"),
        ("iru", "ir·u", "(imperative)", "(impératif)", "(imperativo)"),
        ("kaj", "kaj", "and", "et", "y"),
        ("kato", "kat·o", "cat", "chat", "gato"),
        ("kien", "kien", "where to", "où", "adonde"),
        ("lernejo", "lernej·o", "school", "école", "escuela"),
        ("libro", "libr·o", "book", "livre", "libro"),
        ("malbela", "malbel·a", "ugly", "laid", "feo"),
        ("malsana", "malsan·a", "sick", "malade", "enfermo"),
        ("manĝi", "manĝ·i", "to eat", "manger", "comer"),
        ("nun", "nun", "now", "maintenant", "ahora"),
        ("suno", "sun·o", "sun", "soleil", "sol"),
        ("tre", "tre", "very", "très", "muy"),
        ("ĉevalon", "ĉeval·o·n", "horse, steed (accusative)", "cheval", "caballo"),
        ("ĝardeno", "ĝarden·o", "garden", "jardin", "jardín"),
        ("ĥoro", "ĥor·o", "choir", None, None),
        ("ĵaŭdo", "ĵaŭd·o", "Thursday", "jeudi", "jueves"),
        ("ŝipo", "ŝip·o", "ship", "bateau", "barco"),
    ]

    def test_real_words(self):
        lines = {}
        with open(SHIPPED, encoding="utf-8") as f:
            for line in f.read().split("\n")[2:-1]:
                fields = line.split("\t")
                lines[fields[0].replace("·", "")] = fields
        for word, parts, *glosses in self.CASES:
            with self.subTest(word):
                fields = lines[word]
                self.assertEqual(fields[0], parts)
                for gloss, shipped in zip(glosses, fields[1:]):
                    if gloss is None:
                        self.assertEqual(shipped, "")
                    else:
                        self.assertIn(gloss, shipped)


if __name__ == "__main__":
    unittest.main()
