// SPDX-License-Identifier: GPL-2.0-or-later
// Keys from the terminal's bytes: the play and menu keys pass through as they are, a lone
// Escape becomes the key 27 once nothing followed it for a moment, and the multi-byte
// sequences of cursor and function keys are swallowed whole so that they never act.
// A pure unit: bytes and "nothing came for a while" go in, keys come out.
#pragma once

#include <deque>

#include "reguloj.h"

namespace literfal {

inline constexpr unsigned char kEskapo = 27;
// How long a lone Escape waits for the rest of a sequence before it counts as a key.
inline constexpr int kEskapoAtendoMs = 40;

class KlavDekodilo {
 public:
  // One byte read from the terminal.
  void Feed(unsigned char byte);
  // Nothing more arrived within the Escape delay: a waiting Escape becomes the key 27 and
  // an unfinished sequence is dropped.
  void Pause();
  // A byte waits for the rest of a sequence; the caller pauses after the delay.
  bool Pending() const { return fazo_ != Fazo::Bazo; }

  bool HasKey() const { return !klavoj_.empty(); }
  unsigned char TakeKey();
  // Forgets every key and any unfinished sequence (before the name prompt).
  void Clear();

 private:
  enum class Fazo { Bazo, Eskapo, Csi, CsiLinukso, Ss3 };
  static constexpr int kPlejLongaSekvo = 32;  // parameter bytes of one sequence, at most

  void Ground(unsigned char byte);

  Fazo fazo_ = Fazo::Bazo;
  int longo_ = 0;
  std::deque<unsigned char> klavoj_;
};

// The play keys: O/o left, P/p right, Q/q trade, space drop, Escape abandon.
Komando KomandoDe(unsigned char key);

}  // namespace literfal
