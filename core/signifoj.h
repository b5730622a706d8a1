// SPDX-License-Identifier: GPL-2.0-or-later
// The meanings of the words (glosses) for a learner, from the data file "SIGNIFOJ.TXT"
// that tools/make_signifoj.py makes from Debian's bilingual dictionaries.
//
// The file is UTF-8 text, lines ended by "\n", fields separated by a tab:
//   LITERFAL-SIGNIFOJ 1<TAB>17702           the format, then the number of words
//   en<TAB>fr<TAB>es                        the languages of the glosses, in column order
//   aer·as<TAB>to air (present tense)<TAB>aérer (présent)<TAB>airear (presente)
//   ...                                     one line for each word, in the word order
// A word's line starts with its parts (the word in lower case, its parts joined by "·"),
// then one gloss for each language; an empty gloss means that the sources have no
// meaning for it in that language. A gloss holds no control character (C0, DEL or C1),
// so that it can be written to a terminal as it is. Nothing here reads files: the
// programs read the bytes (signifdosiero.h), the web page fetches them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace literfal {

inline constexpr const char* kSignifojDosiero = "SIGNIFOJ.TXT";
inline constexpr std::string_view kSignifojKapo = "LITERFAL-SIGNIFOJ 1";
// The environment variable that chooses the language of the meanings on the desktop ("fr").
inline constexpr const char* kLingvoVariablo = "LITERFAL_LINGVO";
// The language every front end falls back to, and that every word's gloss is looked for in
// when the chosen language has none.
inline constexpr std::string_view kBazaLingvo = "en";

// What a player is shown of one word.
struct Klarigo {
  std::string vorto;   // the word with its real letters, lower case: "ĉevalo"
  std::string partoj;  // its parts: "ĉeval·o"
  std::string gloso;   // the meaning; empty when the sources have none
  std::string lingvo;  // the language of `gloso` (the chosen one, or kBazaLingvo)
};

class Signifoj {
 public:
  // Reads the file's bytes; on a fault gives nothing and says what is wrong in `eraro`
  // (with the line number), so that the game can go on without meanings.
  static std::optional<Signifoj> FromText(std::string_view text, std::string& eraro);

  // The languages of the glosses, in the file's order ("en", "fr", "es").
  const std::vector<std::string>& Lingvoj() const { return lingvoj_; }
  std::size_t Nombro() const { return vortoj_.size(); }

  // The word `codes` (letter codes, as the rules give a found word) explained in
  // `lingvo`, else in kBazaLingvo; nothing when the word has no line in the file.
  std::optional<Klarigo> Klarigu(std::string_view codes, std::string_view lingvo) const;

 private:
  struct Linio {
    std::string kodoj;      // the word in letter codes, the key of the binary search
    std::uint32_t komenco;  // where its line starts in the text
    std::uint32_t longo;    // and its length, without the line end
  };
  std::shared_ptr<const std::string> teksto_;  // the file as read
  std::vector<std::string> lingvoj_;
  std::vector<Linio> vortoj_;  // in the word order
};

// Letter codes to the word in lower case with its real letters: "]EVALO" -> "ĉevalo".
std::string Utf8El(std::string_view codes);

// The letter codes a word typed by a person can stand for: real letters ("ĉevalo"), the
// x-system ("cxevalo"), the h-system ("chevalo", also "au" for "aŭ"), or a mark after the
// letter ("c^evalo", "u~"), in any case. Where a spelling is ambiguous (h-system "ch" can be
// c + h) every reading is given, those with the fewest letters guessed first ("auto":
// "AUTO", then "A_TO"); nothing when the text holds a character of none of them or
// stands for no word of 3 to 7 letters.
std::vector<std::string> KodojEl(std::string_view spelling);

// Text for a terminal that cannot show UTF-8: Esperanto's letters in the x-system ("cx"),
// other accented Latin letters as their base letter ("oe" for "œ"), the middle dot as ".",
// dashes, quotation marks and no-break spaces as their plain ASCII likes, and anything else
// outside ASCII as "?".
std::string AsciiEl(std::string_view utf8);

// The language to show: `elekto` when one is set (a setting such as LITERFAL_LINGVO),
// else the first of `preferoj` (the desktop's or browser's languages, most preferred
// first, such as "fr_CA.UTF-8" or "es-419") whose language has glosses, else kBazaLingvo.
std::string ElektuLingvon(const std::vector<std::string>& haveblaj, std::string_view elekto,
                          const std::vector<std::string>& preferoj);

// The desktop's languages from the environment as gettext reads them: LANGUAGE (a list
// split at ':'), then LC_ALL, LC_MESSAGES and LANG, the first set of these three.
// `getenv` is passed in so that the tests can give their own.
std::vector<std::string> LingvojElMedio(const std::function<const char*(const char*)>& getenv);

}  // namespace literfal
