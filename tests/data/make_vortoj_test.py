#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The rules of tools/make_vortoj.py, on small hand-made sources in a temp folder.

Usage: make_vortoj_test.py TOOLS_DIR
"""
import os
import subprocess
import sys
import tempfile
import unittest

TOOLS = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "tools")
sys.path.insert(0, TOOLS)
sys.dont_write_bytecode = True  # leave no __pycache__ in the source tree
import make_vortoj as mv  # noqa: E402


class Lemma(unittest.TestCase):
    def test_endings_lead_back_to_the_dictionary_form(self):
        cases = {
            "domoj": "domo", "domon": "domo", "domojn": "domo",
            "belaj": "bela", "belan": "bela", "belajn": "bela",
            "iras": "iri", "iris": "iri", "iros": "iri", "irus": "iri", "iru": "iri",
            "hejmen": "hejme",
            "domo": None, "bela": None, "iri": None, "hejme": None,
        }
        for form, base in cases.items():
            self.assertEqual(mv.lemma(form), base, form)


class Letters(unittest.TestCase):
    def test_only_three_to_seven_lower_case_game_letters(self):
        cases = {
            "kato": True, "ĉambro": True, "ĵaŭdo": True, "aĝo": True, "ŝipetoj": True,
            "la": False, "malbonaj": False, "Parizo": False, "xilofono": False,
            "kvar": True, "quo": False, "aŭ-aŭ": False, "bel'": False, "Ĉambro": False,
        }
        for form, kept in cases.items():
            self.assertEqual(mv.is_game_word(form), kept, form)

    def test_codes_are_capitals_and_91_to_96(self):
        self.assertEqual(mv.encode("ŝĝĉĥŭĵ"), bytes([91, 92, 93, 94, 95, 96]))
        self.assertEqual(mv.encode("ĉambro"), b"]AMBRO")

    def test_proverbs_split_at_every_non_letter(self):
        self.assertEqual(mv.split_letters("Al ĉiu besto -- plaĉas l'akvo;\nne-ne!%\n"),
                         ["al", "ĉiu", "besto", "plaĉas", "l", "akvo", "ne", "ne"])


class Ranking(unittest.TestCase):
    def test_headwords_then_proverbs_then_short_then_common_letters_then_order(self):
        headwords = {"zumo", "abio"}
        counts = {"kato": 3, "bovo": 1}
        forms = ["abioj", "bovo", "kato", "zumo", "abio", "ĵeti", "eta", "sata", "zumu"]
        ranked = sorted(forms, key=lambda w: mv.rank_key(w, headwords, counts))
        # abio and zumo are headwords; kato before bovo by the proverbs; then eta,
        # the shortest; sata (6*10*6*10) before ĵeti (1*11*6*9) and zumu (1*3*3*3);
        # abioj, five letters, last.
        self.assertEqual(ranked, ["abio", "zumo", "kato", "bovo", "eta", "sata", "ĵeti", "zumu", "abioj"])

    def test_choice_is_cut_to_the_best_and_written_in_the_word_order(self):
        real, chosen = mv.choose(["ĉaro", "zumo", "arbo", "arboj", "kato"], {"ĉaro", "arbo", "zumo"},
                                 {}, how_many=3)
        self.assertEqual(real, ["ĉaro", "zumo", "arbo", "arboj"])  # arboj by its lemma, kato not at all
        self.assertEqual(chosen, ["arbo", "zumo", "ĉaro"])

    def test_records_are_length_letters_and_zeros(self):
        self.assertEqual(mv.records(["abc", "ĉambroj"]),
                         b"\x03ABC\0\0\0\0" + b"\x07]AMBROJ")


class Program(unittest.TestCase):
    def test_too_few_words_writes_nothing_and_says_so(self):
        with tempfile.TemporaryDirectory() as folder:
            words = os.path.join(folder, "words")
            index = os.path.join(folder, "index")
            proverbs = os.path.join(folder, "proverbs")
            with open(words, "w", encoding="utf-8") as f:
                f.write("domo\ndomoj\nKato\nkato\n")
            with open(index, "w", encoding="utf-8") as f:
                f.write("00databaseutf8\tA\tB\ndomo\tcK\td\nkato\tcL\td\n")
            with open(proverbs, "w", encoding="utf-8") as f:
                f.write("Kato kaj domo\n%\n")
            out = os.path.join(folder, "VORTOJ.BIN")
            result = subprocess.run([sys.executable, os.path.join(TOOLS, "make_vortoj.py"), out,
                                     "--words", words, "--index", index, "--proverbs", proverbs],
                                    capture_output=True, text=True)
            self.assertNotEqual(result.returncode, 0)
            self.assertIn("only 3 words survive, 17702 are needed", result.stderr)
            self.assertEqual(sorted(os.listdir(folder)), ["index", "proverbs", "words"])


if __name__ == "__main__":
    unittest.main()
