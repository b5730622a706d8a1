// SPDX-License-Identifier: GPL-2.0-or-later
#include "klavoj.h"

namespace literfal {

void KeyDecoder::Ground(unsigned char byte) {
  if (byte == kEscape) {
    phase_ = Phase::Escape;
  } else {
    keys_.push_back(byte);
  }
}

void KeyDecoder::Feed(unsigned char byte) {
  switch (phase_) {
    case Phase::Plain:
      Ground(byte);
      return;
    case Phase::Escape:
      if (byte == '[') {
        phase_ = Phase::Csi;
        length_ = 0;
      } else if (byte == 'O') {
        phase_ = Phase::Ss3;
      } else {
        // Escape followed by anything else: the Escape was a key of its own.
        keys_.push_back(kEscape);
        phase_ = Phase::Plain;
        Ground(byte);
      }
      return;
    case Phase::Csi:
      if (byte >= 0x20 && byte <= 0x3F) {                         // parameters and intermediates
        if (++length_ > kLongestSequence) phase_ = Phase::Plain;  // garbage: drop it
        return;
      }
      if (byte >= 0x40 && byte <= 0x7E) {  // the final byte ends the sequence
        // The Linux console's F1..F5 are "ESC [ [ A".."ESC [ [ E".
        phase_ = (byte == '[' && length_ == 0) ? Phase::CsiLinux : Phase::Plain;
        return;
      }
      phase_ = Phase::Plain;  // a broken sequence; the byte stands for itself
      Ground(byte);
      return;
    case Phase::CsiLinux:
    case Phase::Ss3:
      phase_ = Phase::Plain;
      if (byte < 0x20 || byte > 0x7E) Ground(byte);
      return;
  }
}

void KeyDecoder::EscapeDelayPassed() {
  if (phase_ == Phase::Escape) keys_.push_back(kEscape);
  phase_ = Phase::Plain;
}

unsigned char KeyDecoder::TakeKey() {
  unsigned char key = keys_.front();
  keys_.pop_front();
  return key;
}

void KeyDecoder::Clear() {
  keys_.clear();
  phase_ = Phase::Plain;
}

Komando KomandoFor(unsigned char key) {
  switch (key) {
    case 'O':
    case 'o':
      return Komando::Maldekstren;
    case 'P':
    case 'p':
      return Komando::Dekstren;
    case 'Q':
    case 'q':
      return Komando::Intershanghu;
    case ' ':
      return Komando::Faligu;
    case kEscape:
      return Komando::Rezignu;
    default:
      return Komando::Nenio;
  }
}

}  // namespace literfal
