// SPDX-License-Identifier: GPL-2.0-or-later
// The music behind the player's two buttons: a piece that plays, stands still, goes back to its
// start and reports its end. Two engines: a synthesizer heard through the sound output, and,
// when no sound output opens, a silent one that only follows the piece's time on a clock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "midi.h"

// A piece of music checked at start-up and kept until the engine is made.
struct TMusic {
  std::vector<std::uint8_t> bytes;  // the MIDI file as read
  literfal::MidiFile midi;
  std::string soundfont;  // the General MIDI soundfont found for it
};

class TMusicEngine {
 public:
  virtual ~TMusicEngine() = default;
  // Plays on from where the piece stands.
  virtual void Play() = 0;
  // Stands still where the piece is; the next Play goes on from there.
  virtual void Hold() = 0;
  // Stands still at the start of the piece.
  virtual void Rewind() = 0;
  // Where the piece is, in MIDI ticks from its start.
  virtual std::uint32_t Position() const = 0;

  // Called on the event loop's thread once the piece has played to its end (after the
  // Play that started it); the piece then stands at its end.
  std::function<void()> OnPieceEnd;
};

// Monotonic time for the silent engine, with one alarm.
class TMusicClock {
 public:
  virtual ~TMusicClock() = default;
  virtual std::int64_t NowMicroseconds() const = 0;
  // Calls `alarm` from the event loop once the clock reaches `at`; replaces an earlier alarm.
  virtual void WakeAt(std::int64_t at, std::function<void()> alarm) = 0;
  virtual void Cancel() = 0;
};

// The soundfont to play with: the first General MIDI soundfont of the system that is there and
// has a soundfont's form. Throws std::runtime_error (Esperanto) when there is none.
std::string FindSoundfont();

// The synthesizer on the first sound output that opens, with the soundfont loaded; nullptr when
// no sound output opens. Throws std::runtime_error (Esperanto) when the music cannot be loaded.
std::unique_ptr<TMusicEngine> OpenSoundingEngine(const TMusic& music);

// Follows the piece's time on `clock` and renders nothing.
std::unique_ptr<TMusicEngine> MakeSilentEngine(const literfal::MidiFile& midi,
                                               std::unique_ptr<TMusicClock> clock);
// The event loop's monotonic clock.
std::unique_ptr<TMusicClock> MakeRealClock();

// What the game plays on: the sounding engine, or the silent one when there is no sound output.
std::unique_ptr<TMusicEngine> MakeMusicEngine(const TMusic& music);
