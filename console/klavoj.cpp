#include "klavoj.h"

namespace literfal {

void KlavDekodilo::Ground(unsigned char byte) {
  if (byte == kEskapo) {
    stato_ = Stato::Eskapo;
  } else {
    klavoj_.push_back(byte);
  }
}

void KlavDekodilo::Feed(unsigned char byte) {
  switch (stato_) {
    case Stato::Bazo:
      Ground(byte);
      return;
    case Stato::Eskapo:
      if (byte == '[') {
        stato_ = Stato::Csi;
        longo_ = 0;
      } else if (byte == 'O') {
        stato_ = Stato::Ss3;
      } else {
        // Escape followed by anything else: the Escape was a key of its own.
        klavoj_.push_back(kEskapo);
        stato_ = Stato::Bazo;
        Ground(byte);
      }
      return;
    case Stato::Csi:
      if (byte >= 0x20 && byte <= 0x3F) {                      // parameters and intermediates
        if (++longo_ > kPlejLongaSekvo) stato_ = Stato::Bazo;  // garbage: drop it
        return;
      }
      if (byte >= 0x40 && byte <= 0x7E) {  // the final byte ends the sequence
        // The Linux console's F1..F5 are "ESC [ [ A".."ESC [ [ E".
        stato_ = (byte == '[' && longo_ == 0) ? Stato::CsiLinukso : Stato::Bazo;
        return;
      }
      stato_ = Stato::Bazo;  // a broken sequence; the byte stands for itself
      Ground(byte);
      return;
    case Stato::CsiLinukso:
    case Stato::Ss3:
      stato_ = Stato::Bazo;
      if (byte < 0x20 || byte > 0x7E) Ground(byte);
      return;
  }
}

void KlavDekodilo::Pause() {
  if (stato_ == Stato::Eskapo) klavoj_.push_back(kEskapo);
  stato_ = Stato::Bazo;
}

unsigned char KlavDekodilo::TakeKey() {
  unsigned char key = klavoj_.front();
  klavoj_.pop_front();
  return key;
}

void KlavDekodilo::Clear() {
  klavoj_.clear();
  stato_ = Stato::Bazo;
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
