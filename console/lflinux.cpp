// SPDX-License-Identifier: GPL-2.0-or-later
// lflinux: the console program. main() wires the real terminal and the system's clock to
// the program (programo.h) and reports what ends it.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "horlogho.h"
#include "ioerror.h"
#include "programo.h"
#include "reguloj.h"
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

}  // namespace
}  // namespace literfal

int main() {
  using namespace literfal;
  std::set_terminate([] {
    Terminal::Restore();
    std::abort();
  });
  try {
    Terminal terminalo;
    const Vortaro vortaro = INITVORT();
    SistemaHorlogho horlogho;
    HorloghaFonto hazardo;
    Lflinux program(terminalo, horlogho, vortaro, hazardo);
    program.ONCREATE();
    program.MAINMENU();
    terminalo.Flush();
    return 0;
  } catch (const IoError& error) {
    ReportIoError(error);
    return error.Number();  // the man page's EXIT STATUS lists the numbers
  } catch (const std::exception& error) {
    Terminal::Restore();
    std::fprintf(stderr, "lflinux: %s\n", error.what());
    return 1;
  }
}
