// SPDX-License-Identifier: GPL-2.0-or-later
// lflinux: the console program. main() reads the command line (klarigoj.h), wires the real
// terminal and the system's clock to the program (programo.h) and reports what ends it.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "horlogho.h"
#include "ioerror.h"
#include "klarigoj.h"
#include "programo.h"
#include "reguloj.h"
#include "signifoj.h"
#include "terminal.h"
#include "vortdosiero.h"

namespace literfal {
namespace {

void ReportIoError(const IoError& error) {
  Terminal::Restore();
  const std::string line = IoErrorLine(error) + "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

// The game on the terminal; with `explain` (--signifoj), once the terminal is restored,
// the words found with their meanings on the shell's screen.
int Play(bool explain) {
  std::set_terminate([] {
    Terminal::Restore();
    std::abort();
  });
  bool played = false;  // the menu was reached: there is something to explain
  std::vector<std::string> found;
  int status = 0;
  try {
    Terminal terminalo;
    const Vortaro vortaro = INITVORT();
    SistemaHorlogho horlogho;
    HorloghaFonto hazardo;
    Lflinux program(terminalo, horlogho, vortaro, hazardo);
    try {
      program.ONCREATE();
      played = true;
      program.MAINMENU();
      terminalo.Flush();
    } catch (...) {
      found = program.TrovitajVortoj();  // the words of a game that a file ended
      throw;
    }
    found = program.TrovitajVortoj();
  } catch (const IoError& error) {
    ReportIoError(error);
    status = error.Number();  // the man page's EXIT STATUS lists the numbers
  } catch (const std::exception& error) {
    Terminal::Restore();
    std::fprintf(stderr, "lflinux: %s\n", error.what());
    status = 1;
  }
  if (explain && played) {
    const std::string text =
        SignifojPostLudo(found, kSignifojDosiero, std::getenv, StandardOutput());
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
  }
  return status;
}

// lflinux --signifo VORTO: no terminal of the game's, only the answer.
int LookUp(const std::string& word) {
  const CommandResult result =
      SerchuSignifon(word, kVortojDosiero, kSignifojDosiero, std::getenv, StandardOutput());
  std::fputs(result.out.c_str(), stdout);
  std::fputs(result.err.c_str(), stderr);
  std::fflush(stdout);
  return result.status;
}

}  // namespace
}  // namespace literfal

int main(int argc, char** argv) {
  using namespace literfal;
  const Arguments arguments = ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
  switch (arguments.action) {
    case Arguments::Action::Play:
    case Arguments::Action::PlayThenExplain:
      return Play(arguments.action == Arguments::Action::PlayThenExplain);
    case Arguments::Action::LookUp:
      return LookUp(arguments.word);
    case Arguments::Action::Help:
      std::fputs(Helpo().c_str(), stdout);
      return 0;
    case Arguments::Action::Wrong:
      break;
  }
  std::fprintf(stderr, "%s\n", std::string(kUzo).c_str());
  return kExitUsage;
}
