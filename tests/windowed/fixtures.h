// SPDX-License-Identifier: GPL-2.0-or-later
// The shared fixtures of tests/support in the Qt tests' types: a bag that gives chosen
// letters, a short MIDI file, results entries, word lists and whole files. Reading goes
// through QFile, which also reads the program's resources (":/A").
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <string>
#include <vector>

#include "test_support.h"

// Gives the letters queued by the test, then "K" (a letter that starts no fixture word).
struct QueuedLetters : literfal::testing::ScriptedLetters {
  QueuedLetters() : ScriptedLetters('K') {}
};

inline QByteArray AsQByteArray(const literfal::testing::Bytes& bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<qsizetype>(bytes.size()));
}

// A format-0 MIDI file: one piano note a beat long per entry of `notes`, 480 ticks a beat
// at the default tempo (half a second a beat).
inline QByteArray MidiFile(const std::vector<int>& notes) {
  return AsQByteArray(literfal::testing::MidiPiece(notes));
}

inline void WriteFile(const QString& path, const QByteArray& bytes) {
  literfal::testing::WriteFile(path.toStdString(), bytes.toStdString());
}

inline QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// VORTOJ.BIN holding `words`, all 141,616 bytes.
inline QByteArray WordList(std::vector<std::string> words) {
  return QByteArray::fromStdString(literfal::testing::WordList(std::move(words)));
}

// One 56-byte results entry written out by hand.
inline QByteArray ResultEntry(const QByteArray& name, qint32 score) {
  return QByteArray::fromStdString(literfal::testing::ResultEntry(name.toStdString(), score));
}
