// SPDX-License-Identifier: GPL-2.0-or-later
#include "klavoj.h"

namespace literfal {

void KlavDekodilo::Ground(unsigned char byte) {
  if (byte == kEskapo) {
    fazo_ = Fazo::Eskapo;
  } else {
    klavoj_.push_back(byte);
  }
}

void KlavDekodilo::Feed(unsigned char byte) {
  switch (fazo_) {
    case Fazo::Bazo:
      Ground(byte);
      return;
    case Fazo::Eskapo:
      if (byte == '[') {
        fazo_ = Fazo::Csi;
        longo_ = 0;
      } else if (byte == 'O') {
        fazo_ = Fazo::Ss3;
      } else {
        // Escape followed by anything else: the Escape was a key of its own.
        klavoj_.push_back(kEskapo);
        fazo_ = Fazo::Bazo;
        Ground(byte);
      }
      return;
    case Fazo::Csi:
      if (byte >= 0x20 && byte <= 0x3F) {                    // parameters and intermediates
        if (++longo_ > kPlejLongaSekvo) fazo_ = Fazo::Bazo;  // garbage: drop it
        return;
      }
      if (byte >= 0x40 && byte <= 0x7E) {  // the final byte ends the sequence
        // The Linux console's F1..F5 are "ESC [ [ A".."ESC [ [ E".
        fazo_ = (byte == '[' && longo_ == 0) ? Fazo::CsiLinukso : Fazo::Bazo;
        return;
      }
      fazo_ = Fazo::Bazo;  // a broken sequence; the byte stands for itself
      Ground(byte);
      return;
    case Fazo::CsiLinukso:
    case Fazo::Ss3:
      fazo_ = Fazo::Bazo;
      if (byte < 0x20 || byte > 0x7E) Ground(byte);
      return;
  }
}

void KlavDekodilo::Pause() {
  if (fazo_ == Fazo::Eskapo) klavoj_.push_back(kEskapo);
  fazo_ = Fazo::Bazo;
}

unsigned char KlavDekodilo::TakeKey() {
  unsigned char key = klavoj_.front();
  klavoj_.pop_front();
  return key;
}

void KlavDekodilo::Clear() {
  klavoj_.clear();
  fazo_ = Fazo::Bazo;
}

Komando KomandoDe(unsigned char key) {
  switch (key) {
    case 'O':
    case 'o':
      return Komando::Maldekstren;
    case 'P':
    case 'p':
      return Komando::Dekstren;
    case 'Q':
    case 'q':
      return Komando::Hazardo;
    case ' ':
      return Komando::Faligu;
    case kEskapo:
      return Komando::Rezignu;
    default:
      return Komando::Nenio;
  }
}

}  // namespace literfal
