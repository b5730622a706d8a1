// SPDX-License-Identifier: GPL-2.0-or-later
// Plays the web page's game natively and prints what the page shows after every step, so
// that the test can compare the WebAssembly build with it step by step.
//   web_driver VORTOJ.BIN SEED STEPS
// STEPS: t a tick, l r u d the keys left, right, up (trade) and down (drop), n a new game
// with the seed plus the number of games before it. One line a step (see Record).
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "retaludo.h"

namespace {

// "<board> <letter> <column> <row> <score> <level> <interval> <timer on> <words joined by |>",
// the board's 81 letter codes as characters.
void Record(const literfal::RetaLudo& ludo) {
  const literfal::Stato& s = ludo.State();
  std::string words;
  for (const std::string& word : ludo.Ludo().LastajVortoj())
    words += (words.empty() ? "" : "|") + word;
  std::printf("%.*s %d %d %d %d %d %d %d %s\n", 81,
              reinterpret_cast<const char*>(s.KRUCVORTO.data()), s.LET, s.X, s.Y, s.REZULTO,
              s.NIVELO, s.INTERVAL, ludo.Ludo().TimerOn() ? 1 : 0, words.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: web_driver VORTOJ.BIN SEED STEPS\n");
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  literfal::RetaLudo ludo;
  if (!ludo.LoadWords(bytes)) {
    std::fprintf(stderr, "%s: not a word list\n", argv[1]);
    return 1;
  }
  const auto seed = static_cast<std::uint32_t>(std::stoul(argv[2]));
  std::uint32_t games = 0;
  ludo.NovaLudo(seed);
  for (const char step : std::string(argv[3])) {
    switch (step) {
      case 't':
        ludo.Ludo().Tiko();
        break;
      case 'l':
        ludo.Ludo().Klavo(literfal::KomandoForKey(literfal::kKlavoMaldekstren));
        break;
      case 'r':
        ludo.Ludo().Klavo(literfal::KomandoForKey(literfal::kKlavoDekstren));
        break;
      case 'u':
        ludo.Ludo().Klavo(literfal::KomandoForKey(literfal::kKlavoSupren));
        break;
      case 'd':
        ludo.Ludo().Klavo(literfal::KomandoForKey(literfal::kKlavoSuben));
        break;
      case 'n':
        ludo.NovaLudo(seed + ++games);
        break;
      default:
        std::fprintf(stderr, "unknown step %c\n", step);
        return 2;
    }
    Record(ludo);
  }
  return 0;
}
