// SPDX-License-Identifier: GPL-2.0-or-later
// Keys from the terminal's bytes: the play and menu keys pass through as they are, a lone
// Escape becomes the key 27 once nothing followed it for a moment, and the multi-byte
// sequences of cursor and function keys are swallowed whole so that they never act.
// A pure unit: bytes and "nothing came for a while" go in, keys come out.
#pragma once

#include <deque>

#include "reguloj.h"

namespace literfal {

inline constexpr unsigned char kEscape = 27;
// How long a lone Escape waits for the rest of a sequence before it counts as a key.
inline constexpr int kEscapeWaitMs = 40;

class KeyDecoder {
 public:
  // One byte read from the terminal.
  void Feed(unsigned char byte);
  // Nothing more arrived within the Escape delay: a waiting Escape becomes the key 27 and
  // an unfinished sequence is dropped.
  void EscapeDelayPassed();
  // A byte waits for the rest of a sequence; the caller pauses after the delay.
  bool Pending() const { return phase_ != Phase::Plain; }

  bool HasKey() const { return !keys_.empty(); }
  unsigned char TakeKey();
  // Forgets every key and any unfinished sequence (before the name prompt).
  void Clear();

 private:
  enum class Phase { Plain, Escape, Csi, CsiLinux, Ss3 };
  static constexpr int kLongestSequence = 32;  // parameter bytes of one sequence, at most

  void Ground(unsigned char byte);

  Phase phase_ = Phase::Plain;
  int length_ = 0;
  std::deque<unsigned char> keys_;
};

// The play keys: O/o left, P/p right, Q/q trade, space drop, Escape abandon.
Komando KomandoFor(unsigned char key);

}  // namespace literfal
