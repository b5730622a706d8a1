// SPDX-License-Identifier: GPL-2.0-or-later
// One finished game's save, without the game, for the tests and the measurement that kill
// saves at chosen or random moments:
//   enter_result FILE NAME SCORE
// Loads the table from FILE as the console program does, writes "ready" and a line end to
// the standard output once it is loaded (a killer's clock starts there), then enters the
// result as both programs do. Exit status 0, or the IO-Error number with its report.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ioerror.h"
#include "plejdosiero.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: enter_result FILE NAME SCORE\n", stderr);
    return 2;
  }
  const std::string path = argv[1];
  try {
    literfal::Plej plej = literfal::LoadPlejKonzola(path);
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    literfal::EnterResult(plej, argv[2], static_cast<std::int32_t>(std::atol(argv[3])), path);
  } catch (const literfal::IoError& error) {
    std::fprintf(stderr, "%s\n", literfal::IoErrorLine(error).c_str());
    return error.Number();
  }
  return 0;
}
