// Small fixtures for the windowed program's tests: a word list of chosen words, a bag
// that gives chosen letters, a short MIDI file and a temporary game folder.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <deque>
#include <string>
#include <vector>

#include "literoj.h"
#include "reguloj.h"
#include "vortunit.h"

// Gives the letters queued by the test, then "K" (a letter that starts no fixture word).
class QueuedLetters : public literfal::HazardaFonto {
 public:
  void Seed() override {}
  int Pozicio() override {
    char letter = 'K';
    if (!queue.empty()) {
      letter = queue.front();
      queue.pop_front();
    }
    return static_cast<int>(literfal::ELEKTO.find(letter));
  }
  std::deque<char> queue;
};

// A format-0 MIDI file: one piano note a beat long per entry of `notes`, 480 ticks a beat
// at the default tempo (half a second a beat).
inline QByteArray MidiFile(const std::vector<int>& notes) {
  QByteArray track;
  for (int note : notes) {
    track.append(char(0x00)).append(char(0x90)).append(char(note)).append(char(0x60));
    track.append(char(0x83))
        .append(char(0x60))
        .append(char(0x80))
        .append(char(note))
        .append(char(0x40));
  }
  track.append(char(0x00)).append(char(0xFF)).append(char(0x2F)).append(char(0x00));
  QByteArray file("MThd", 4);
  const char header[] = {0, 0, 0, 6, 0, 0, 0, 1, 0x01, char(0xE0)};
  file.append(header, sizeof header);
  file.append("MTrk", 4);
  const auto size = static_cast<quint32>(track.size());
  file.append(char(size >> 24)).append(char(size >> 16)).append(char(size >> 8)).append(char(size));
  return file + track;
}

inline void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
    qFatal("cannot write %s", qPrintable(path));
}

inline QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The word list file of a Vortaro, all 141,616 bytes.
inline QByteArray WordListBytes(const literfal::Vortaro& vortaro) {
  return QByteArray(reinterpret_cast<const char*>(vortaro.Bytes()), literfal::kVortaroBajtoj);
}

// One 56-byte results entry written out by hand: length, 50 name bytes, a spare byte,
// the score little-endian.
inline QByteArray ResultEntry(const QByteArray& name, qint32 score) {
  QByteArray entry(56, '\0');
  entry[0] = char(name.size());
  for (int i = 0; i < name.size(); ++i) entry[1 + i] = name[i];
  const auto value = static_cast<quint32>(score);
  for (int i = 0; i < 4; ++i) entry[52 + i] = char((value >> (8 * i)) & 0xFF);
  return entry;
}
