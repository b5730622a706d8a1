// SPDX-License-Identifier: GPL-2.0-or-later
#include "programo.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <utility>

#include "informoj.h"
#include "klavoj.h"
#include "nomo.h"

namespace literfal {
namespace {

constexpr std::string_view kMenuo[] = {
    "+-----------------------------+", "| 1. Nova ludo                |",
    "| 2. Informoj                 |", "| 3. Rezultoj                 |",
    "| 4. Fino                     |", "+-----------------------------+",
};

constexpr std::string_view kTroMalgranda = "La terminalo estas tro malgranda: necesas 80x24.";

}  // namespace

Lflinux::Lflinux(Console& konzolo, Horlogho& horlogho, const Vortaro& vortaro,
                 HazardaFonto& hazardo, std::string rezultoj)
    : t_(konzolo),
      horlogho_(horlogho),
      rezultoj_(std::move(rezultoj)),
      ludo_(vortaro, *this, hazardo, kKonzolaKolumno) {}

void Lflinux::ONCREATE() {
  PLEJ = LoadPlejKonzola(rezultoj_);
  ekran_.MalplenigiLASTA();
}

void Lflinux::MAINMENU() {
  for (;;) {
    MontruMenuon();
    const unsigned char key = t_.ReadKey([this] { MontruMenuon(); });
    if (!GrandaSufiche()) {
      // Only the notice is on the screen: "4" or Escape still ends the program.
      if (key == '4' || key == kEscape) return;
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

// 80x24, the size terminals open with, holds every screen: the information screen's
// 24 lines are the most.
bool Lflinux::GrandaSufiche() const {
  int columns = 0, rows = 0;
  t_.Size(columns, rows);
  // A terminal that does not tell its size is taken to be large enough.
  return (columns == 0 && rows == 0) || (columns >= 80 && rows >= 24);
}

void Lflinux::MontruMenuon() {
  t_.CursorVisible(true);
  if (!GrandaSufiche()) {
    MontruAvizon();
    return;
  }
  t_.ClrScr();
  for (std::string_view line : kMenuo) t_.WriteLn(line);
  t_.Flush();
}

void Lflinux::MontruAvizon() {
  t_.ClrScr();
  t_.Write(kTroMalgranda);
  t_.Flush();
}

void Lflinux::MAINPROC() {
  t_.CursorVisible(false);  // shown again at the name prompt and in the menu
  t_.ClrScr();
  ludo_.NovaLudoKonzola();
  ekran_.MalplenigiLASTA();
  ekran_.Fono();
  std::int32_t last = 0;
  ekran_.REDRAW(ludo_.stato, t_);
  // While the terminal is too small the notice stands in place of the play screen and the
  // game's clock is held: no tick, and no key but Escape, which leaves the game. `since`
  // keeps how long ago the last tick was, so that the game carries on from where it was.
  bool held = false;
  std::int32_t since = 0;
  for (;;) {
    if (held) {
      if (t_.KeyPressed() && t_.ReadKey([] {}) == kEscape) return;  // nothing to see: just leave
      t_.Wait(-1);
    } else {
      const Tempo now = horlogho_.Nun();
      const bool ticked = TikoVenis(now.centonoj, last, ludo_.stato.INTERVAL);
      if (ticked) ludo_.ONTIMER();
      bool keyed = false;
      if (t_.KeyPressed()) {
        ludo_.ONKEYDOWN(KomandoFor(t_.ReadKey([] {})));
        keyed = true;
      }
      if (ludo_.stato.FINO) return;
      if (!ticked && !keyed) {
        // Nothing happened in this pass: sleep until the next tick is due or a key comes.
        t_.Wait(AtendoMs(horlogho_.Nun().mikrosekundoj, last, ludo_.stato.INTERVAL));
      }
    }
    if (t_.TakeRedraw()) {
      const bool small = !GrandaSufiche();
      if (small && !held) since = horlogho_.Nun().centonoj - last;
      if (!small && held) last = horlogho_.Nun().centonoj - since;
      held = small;
      if (held) {
        MontruAvizon();
      } else {
        t_.ClrScr();
        ekran_.REDRAW(ludo_.stato, t_);
      }
    }
  }
}

// Shows an information or results screen drawn by `draw` and waits until a key is waiting,
// without reading it, for the menu. While the terminal is too small the notice stands in its
// place and keys do nothing but Escape, which is taken and goes back to the menu.
void Lflinux::MontruEkranon(const std::function<void()>& draw) {
  const auto show = [this, &draw] {
    if (GrandaSufiche()) {
      draw();
    } else {
      MontruAvizon();
    }
  };
  show();
  for (;;) {
    t_.WaitKey(show);
    if (GrandaSufiche() || t_.ReadKey(show) == kEscape) return;
  }
}

void Lflinux::SKRIBUINFO() {
  MontruEkranon([this] {
    int columns = 0, rows = 0;
    t_.Size(columns, rows);
    t_.ClrScr();
    const int last = static_cast<int>(std::size(kKonzolaInformEkrano));
    for (int row = 1; row <= last; ++row) {
      // On a terminal of exactly 24 rows a line break after the last line would scroll
      // the first one away.
      if (row == last && rows == last) {
        t_.Write(kKonzolaInformEkrano[row - 1]);
      } else {
        t_.WriteLn(kKonzolaInformEkrano[row - 1]);
      }
      t_.Flush();
    }
  });
}

void Lflinux::SKRIBUREZ() {
  MontruEkranon([this] {
    t_.ClrScr();
    for (int place = 1; place <= kLokoj; ++place) {
      t_.WriteLn(ResultLine(PLEJ.Score(place), SafeTerminalName(PLEJ.Name(place), t_.Charset())));
      t_.Flush();
    }
  });
}

void Lflinux::ShowCell(int row, int col) { ekran_.BMD(ludo_.stato, row, col, t_); }

void Lflinux::WordFound(std::string_view word, std::int32_t points) {
  ekran_.AldonuVorton(word, points);
  if (std::find(trovitaj_.begin(), trovitaj_.end(), word) == trovitaj_.end()) {
    trovitaj_.emplace_back(word);
  }
}

void Lflinux::RedrawBoard() { ekran_.REDRAW(ludo_.stato, t_); }

// The game-over branch of the tick (the rules have set FINO): the high-score step.
void Lflinux::GameOver() {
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
  // Merged with the file, as another game may have saved; while another game's save
  // holds the file, the player is told after a moment, and signals are handled.
  bool told = false;
  EnterResult(PLEJ, name, score, rezultoj_, [this, &told](std::chrono::milliseconds waited) {
    while (t_.KeyPressed()) t_.ReadKey([] {});  // keys mean nothing here
    if (t_.TakeRedraw() || (!told && waited >= kAtenduPost)) {
      t_.ClrScr();
      t_.WriteLn(kAtenduTeksto);
      t_.Flush();
      told = true;
    }
    t_.Wait(static_cast<int>(kAtendoPasho.count()));
  });
}

}  // namespace literfal
