// SPDX-License-Identifier: GPL-2.0-or-later
#include "fenestraludo.h"

namespace literfal {

Komando KomandoForKey(int virtualKey) {
  switch (virtualKey) {
    case kKlavoMaldekstren:
      return Komando::Maldekstren;
    case kKlavoDekstren:
      return Komando::Dekstren;
    case kKlavoSupren:
      return Komando::Intershanghu;
    case kKlavoSuben:
    case kKlavoSpaco:
      return Komando::Faligu;
    default:
      return Komando::Nenio;
  }
}

// The rules receive *this while lastaj_, trovitaj_ and the timer flags are still uninitialized;
// fenestro_, declared earlier, is already bound.
FenestraLudo::FenestraLudo(const Vortaro& vortaro, HazardaFonto& hazardo, Fenestro& fenestro)
    : fenestro_(fenestro), reguloj_(vortaro, *this, hazardo, kFenestraKolumno) {}

void FenestraLudo::SetTimer(bool on) {
  // Without this return, a new game begun while the timer runs would restart the countdown.
  if (on == timerOn_) return;
  timerOn_ = on;
  if (on) {
    fenestro_.StartTimer(reguloj_.stato.INTERVAL);
  } else {
    fenestro_.StopTimer();
  }
}

void FenestraLudo::NovaLudo() {
  SetTimer(true);
  reguloj_.NovaLudoFenestra();
  lastaj_.clear();
  trovitaj_.clear();
  fenestro_.ShowWords();
  fenestro_.ShowScore(reguloj_.stato.REZULTO);
  fenestro_.RedrawBoard();
}

void FenestraLudo::Tiko() {
  if (timerOn_) reguloj_.ONTIMER();
}

void FenestraLudo::Klavo(Komando komando) {
  if (timerOn_ && komando != Komando::Nenio) reguloj_.ONKEYDOWN(komando);
}

void FenestraLudo::Haltu() { SetTimer(false); }

void FenestraLudo::Pauzu() {
  // Pair each call with Daurigu: a second Pauzu in a row would note the timer as off, and Daurigu
  // would then leave it off.
  onBeforePause_ = timerOn_;
  SetTimer(false);
}

void FenestraLudo::Daurigu() { SetTimer(onBeforePause_); }

void FenestraLudo::WordFound(std::string_view word, std::int32_t points) {
  lastaj_.push_back(std::string(word) + ' ' + std::to_string(points));
  // One word comes in per call, so dropping one entry is enough: the fifth word pushes out the
  // first.
  if (lastaj_.size() > kVortojMontrataj) lastaj_.erase(lastaj_.begin());
  trovitaj_.append(word) += ' ';
  fenestro_.ShowWords();
  fenestro_.WordFound(word);
}

void FenestraLudo::GameOver() {
  // Off before the window hears of the end, so a Pauzu and Daurigu around its message cannot start
  // the timer again.
  SetTimer(false);
  fenestro_.GameOver(reguloj_.stato.REZULTO);
}

}  // namespace literfal
