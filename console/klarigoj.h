// SPDX-License-Identifier: GPL-2.0-or-later
// The meanings of the words in the shell, outside the game's screens: the list printed once
// the program has ended (lflinux --signifoj) and the look-up of one word (lflinux --signifo
// VORTO). Plain text for the terminal the shell runs in, wrapped to its width, the letters in
// its character set. What the player reads around the words is Esperanto in plain ASCII, as
// the game's own texts are; the words and their meanings keep their real letters where the
// terminal shows UTF-8, and are written in the x-system ("cx") where it does not.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "signifoj.h"

namespace literfal {

// The exit statuses besides 0 and the game's IO-Error numbers (lflinux(6), EXIT STATUS).
inline constexpr int kExitNotAWord = 1;  // --signifo: the word list has no such word
inline constexpr int kExitUsage = 2;     // an unknown option or wrong arguments
inline constexpr int kExitNoData = 3;    // --signifo: a data file missing, unreadable or damaged

// ---- The command line -------------------------------------------------------------------------

struct Arguments {
  enum class Action {
    Play,             // no arguments
    PlayThenExplain,  // --signifoj
    LookUp,           // --signifo VORTO
    Help,             // --help
    Wrong,            // anything else
  };
  Action action = Action::Play;
  std::string word;  // LookUp's word as typed
};
Arguments ParseArguments(const std::vector<std::string>& arguments);  // without argv[0]

// The usage line, without line end, and the help text.
inline constexpr std::string_view kUzo = "uzo: lflinux [--signifoj | --signifo VORTO | --help]";
std::string Helpo();

// ---- Text for the shell's terminal ----------------------------------------------------------

// Where the text goes: the width of the terminal in columns, and whether it shows UTF-8.
struct TextOutput {
  int columns = 80;
  bool utf8 = true;
};

// Standard output as it is: the terminal's width (TIOCGWINSZ), else 80 columns; UTF-8 when
// the terminal's character set is (LocaleCharset(), terminal.h: the environment's locale).
TextOutput StandardOutput();

// `text` broken at spaces into lines of at most `columns` characters (never fewer than 20),
// every line after the first indented by `indent` spaces (at most half the width); a word
// longer than a line is cut. Each line ends with "\n".
std::string Wrap(std::string_view text, int columns, int indent);

// ---- The meanings -------------------------------------------------------------------------------

// The language the player reads: LITERFAL_LINGVO, else the desktop's languages (LANGUAGE,
// then LC_ALL, LC_MESSAGES or LANG), among the languages of the file; else English.
std::string LegataLingvo(const std::vector<std::string>& haveblaj,
                         const std::function<const char*(const char*)>& getenv);

// One word as the player reads it, wrapped: its parts and its meaning in `lingvo`,
// "aer·as — to air (present tense)"; the English meaning marked "(angle)" where `lingvo`
// has none, "(neniu signifo)" where no language has one. `codes` is the word in letter
// codes, for a word the file has no line for.
std::string KlarigoTeksto(const std::optional<Klarigo>& klarigo, std::string_view codes,
                          std::string_view lingvo, const TextOutput& output);

// The text printed after the game (--signifoj): the words found (letter codes, each once, in
// the order they were first found) with their meanings from the file `signifoj`; or one line
// saying that no word was found, or that there are no meanings and why.
std::string SignifojPostLudo(const std::vector<std::string>& trovitaj, const std::string& signifoj,
                             const std::function<const char*(const char*)>& getenv,
                             const TextOutput& output);

// What a command gives: its exit status and the texts for standard output and error.
struct CommandResult {
  int status = 0;
  std::string out, err;
};

// The look-up from the shell (--signifo): `typed` in any common spelling (KodojEl), looked for
// in the word list `vortoj`, then explained from the file `signifoj`. 0 with the word's parts
// and meaning (every reading of the spelling that the list holds); kExitNotAWord with a line
// saying that the list has no such word; kExitNoData with a line naming the file that failed.
CommandResult SerchuSignifon(std::string_view typed, const std::string& vortoj,
                             const std::string& signifoj,
                             const std::function<const char*(const char*)>& getenv,
                             const TextOutput& output);

}  // namespace literfal
