// SPDX-License-Identifier: GPL-2.0-or-later
// The check of a standard MIDI file, as the music player and the music tool's tests read one:
// the header chunk, then the declared number of track chunks, each a well-formed sequence of
// events. Plain C++, so that the tools' tests use the same reading as the game.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace literfal {

struct MidiEvent {
  std::uint32_t tick = 0;   // from the start of the track
  std::uint8_t status = 0;  // 0xFF for meta events, 0xF0/0xF7 for system exclusive
  std::uint8_t metaType = 0;
  std::vector<std::uint8_t> data;  // a channel event's data bytes, or the meta/sysex payload
};

struct MidiFile {
  int format = 0;
  int declaredTracks = 0;
  int division = 0;  // ticks per quarter note
  std::vector<std::vector<MidiEvent>> tracks;

  // The piece ends with the last event of its longest track.
  std::uint32_t LengthTicks() const;
  // Time from the start of the piece, following the tempo changes of all tracks (a quarter
  // note lasts half a second until the first one).
  std::int64_t MicrosecondsAt(std::uint32_t tick) const;
  // The tick that plays at a time from the start; the length for a time past the end.
  std::uint32_t TickAt(std::int64_t microseconds) const;
};

struct MidiCheck {
  MidiFile file;
  std::string problem;  // empty for a file that can be played, else what is wrong (Esperanto)
  bool Ok() const { return problem.empty(); }
};

MidiCheck CheckMidi(std::span<const std::uint8_t> bytes);

}  // namespace literfal
