// SPDX-License-Identifier: GPL-2.0-or-later
// lflinux: the console program. Start-up, the main menu, the game loop, the information
// and results screens, and the end of a game with the name prompt.
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "ekran.h"
#include "horlogho.h"
#include "ioerror.h"
#include "klavoj.h"
#include "nomo.h"
#include "plejdosiero.h"
#include "reguloj.h"
#include "terminal.h"
#include "vortdosiero.h"

namespace literfal {
namespace {

constexpr std::string_view kMenuo[] = {
    "+-----------------------------+", "| 1. Nova ludo                |",
    "| 2. Informoj                 |", "| 3. Rezultoj                 |",
    "| 4. Fino                     |", "+-----------------------------+",
};

constexpr std::string_view kInformoj[] = {
    "                        LITERFAL",
    "                     por DOS teksto",
    "         Linuksa versio de la projekto Literfal, por terminalo",
    "     Faris: la kontribuantoj de Literfal; vortoj el wesperanto,",
    "       FreeDict epo-eng kaj fortunes-eo. Libera programo (GPL-2+).",
    "",
    "      De plafono al la planko falas diversaj ",
    "literoj. Kaj do? Provu konstrui kiom ajn eble ",
    "vortojn troveblajn en PIV, kiuj estas longaj inter",
    "3 kaj 7 literojn. Kiam vi kolektas la vorton, ",
    "la vorto malaperas, kaj vi ricevas spacon por ",
    "daurigi la ludon. Se la vorto ne troveblas en PIV ",
    "kriu libere, sed la komputilo ne zorgos pri vi.",
    "Se vi opinias ke la vorto ekzistas en PIV, informu ",
    "min por korekti la programon. La ludo dum la tempo",
    "estas pli kaj pli rapida. La fino de la ludo estas ",
    "kiam vi ne plu havas spacon.",
    "",
    "Vi povas uzi jenajn klavojn:",
    "",
    "O       Maldekstren",
    "P       Dekstren",
    "Q       Provu hazardon per alia litero",
    "Spaco   Faligu la literon",
};
static_assert(std::size(kInformoj) == 24);

constexpr std::string_view kTroMalgranda = "La terminalo estas tro malgranda: necesas 80x24.";

class Lflinux final : public Observanto {
 public:
  Lflinux(Terminalo& terminalo, const Vortaro& vortaro)
      : t_(terminalo), ludo_(vortaro, *this, hazardo_, kKonzolaKolumno) {}

  void ONCREATE() {
    PLEJ = LoadPlejKonzola();
    ekran_.MalplenigiLASTA();
  }

  void MAINMENU() {
    for (;;) {
      MontruMenuon();
      const unsigned char key = t_.ReadKey([this] { MontruMenuon(); });
      if (!GrandaSufiche()) {
        // Only the notice is on the screen: "4" or Escape still ends the program.
        if (key == '4' || key == kEskapo) return;
        continue;
      }
      switch (key) {
        case '1':
          MAINPROC();
          break;
        case '2':
          SKRIBUINFO();
          break;
        case '3':
          SKRIBUREZ();
          break;
        case '4':
          return;
        default:
          break;
      }
    }
  }

 private:
  // 80x24, the size terminals open with, holds every screen: the information screen's
  // 24 lines are the most.
  bool GrandaSufiche() const {
    int columns = 0, rows = 0;
    t_.Size(columns, rows);
    // A terminal that does not tell its size is taken to be large enough.
    return (columns == 0 && rows == 0) || (columns >= 80 && rows >= 24);
  }

  void MontruMenuon() {
    t_.CursorVisible(true);
    t_.ClrScr();
    if (!GrandaSufiche()) {
      t_.Write(kTroMalgranda);
    } else {
      for (std::string_view line : kMenuo) t_.WriteLn(line);
    }
    t_.Flush();
  }

  void MAINPROC() {
    t_.CursorVisible(false);  // shown again at the name prompt and in the menu
    t_.ClrScr();
    ludo_.NovaLudoKonzola();
    ekran_.MalplenigiLASTA();
    ekran_.Fono();
    std::int32_t last = 0;
    ekran_.REDRAW(ludo_.stato, t_);
    for (;;) {
      const Tempo now = Nun();
      const bool ticked = TikoVenis(now.centonoj, last, ludo_.stato.INTERVAL);
      if (ticked) ludo_.ONTIMER();
      bool keyed = false;
      if (t_.KeyPressed()) {
        ludo_.ONKEYDOWN(KomandoDe(t_.ReadKey([] {})));
        keyed = true;
      }
      if (ludo_.stato.FINO) return;
      if (!ticked && !keyed) {
        // Nothing happened in this pass: sleep until the next tick is due or a key comes.
        t_.Wait(AtendoMs(Nun().mikrosekundoj, last, ludo_.stato.INTERVAL));
      }
      if (t_.TakeRedraw()) {
        t_.ClrScr();
        ekran_.REDRAW(ludo_.stato, t_);
      }
    }
  }

  void SKRIBUINFO() {
    const auto show = [this] {
      int columns = 0, rows = 0;
      t_.Size(columns, rows);
      t_.ClrScr();
      const int last = static_cast<int>(std::size(kInformoj));
      for (int row = 1; row <= last; ++row) {
        // On a terminal of exactly 24 rows a line break after the last line would scroll
        // the first one away.
        if (row == last && rows == last) {
          t_.Write(kInformoj[row - 1]);
        } else {
          t_.WriteLn(kInformoj[row - 1]);
        }
        t_.Flush();
      }
    };
    show();
    t_.WaitKey(show);
  }

  void SKRIBUREZ() {
    const auto show = [this] {
      t_.ClrScr();
      for (int place = 1; place <= kLokoj; ++place) {
        t_.WriteLn(ResultLine(PLEJ.Score(place), SafeTerminalName(PLEJ.Name(place))));
        t_.Flush();
      }
    };
    show();
    t_.WaitKey(show);
  }

  // What the rules report.
  void ShowCell(int row, int col) override { ekran_.BMD(ludo_.stato, row, col, t_); }
  void WordFound(std::string_view word, std::int32_t points) override {
    ekran_.AldonuVorton(word, points);
  }
  void ScoreChanged(std::int32_t) override {}     // the redraw shows it
  void IntervalChanged(std::int16_t) override {}  // INTERVAL is read by the loop
  void RedrawBoard() override { ekran_.REDRAW(ludo_.stato, t_); }

  // The game-over branch of the tick (the rules have set FINO): the high-score step.
  void GameOver() override {
    t_.ClrScr();
    t_.Flush();
    const std::int32_t score = ludo_.stato.REZULTO;
    if (!PLEJ.Qualifies(score)) return;
    const std::string name = t_.ReadLine([this] {
      t_.ClrScr();
      t_.GotoXY(1, 1);
      t_.WriteLn("Via nomo?");
      t_.Flush();
    });
    EnterResult(PLEJ, name, score);  // merged with the file, as another game may have saved
  }

  Terminalo& t_;
  HorloghaFonto hazardo_;
  Reguloj ludo_;
  Ekran ekran_;
  Plej PLEJ;
};

void ReportIoError(const IoError& error) {
  Terminalo::Restarigi();
  const std::string line = IoErrorLine(error) + "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace
}  // namespace literfal

int main() {
  using namespace literfal;
  std::set_terminate([] {
    Terminalo::Restarigi();
    std::abort();
  });
  try {
    Terminalo terminalo;
    const Vortaro vortaro = INITVORT();
    Lflinux program(terminalo, vortaro);
    program.ONCREATE();
    program.MAINMENU();
    terminalo.Flush();
    return 0;
  } catch (const IoError& error) {
    ReportIoError(error);
    return error.Number();  // the man page's EXIT STATUS lists the numbers
  } catch (const std::exception& error) {
    Terminalo::Restarigi();
    std::fprintf(stderr, "lflinux: %s\n", error.what());
    return 1;
  }
}
