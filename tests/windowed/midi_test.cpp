// SPDX-License-Identifier: GPL-2.0-or-later
// The check of standard MIDI files on a table of good and broken files, and the piece's time.
#include "midi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using literfal::testing::BigEndian;
using literfal::testing::Bytes;
using literfal::testing::MidiChunk;
using literfal::testing::MidiHeader;
using literfal::testing::MidiTrack;

// Builds small MIDI files in memory, chunk by chunk with this operator, and hands each to
// CheckMidi. One test walks the table from Cases(), where every row holds a file and a fragment of
// the complaint it must raise. The other takes a single two-track file and checks its events, then
// the conversion between ticks and microseconds in both directions. Nothing is read from disk.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Ends the event lists that are spelled out byte by byte. kNote brings its own end of track, so a
// track made of kNote takes no second one.
const Bytes kEnd = literfal::testing::EndOfTrack();
// A piano note a beat long (480 ticks, as 0x83 0x60), then end of track.
const Bytes kNote = literfal::testing::NoteEvents({60});

// The last five bytes gone.
Bytes CutShort(Bytes bytes) {
  // Needs at least five bytes, or the erase would start before the beginning. The cut comes after
  // the chunk is built, so the length in the track's header still counts the bytes that are gone.
  bytes.erase(bytes.end() - 5, bytes.end());
  return bytes;
}

// The problem is a part of the expected message, not the whole of it, so the wording around it may
// change freely.
struct Case {
  const char* name;
  Bytes bytes;
  const char* problem;  // empty: the file can be played
};

// In the running status row the second note has no status byte of its own. Its wait is 0x10 = 16
// ticks and the next is 0x83 0x50 = 3 * 128 + 80 = 464, together one beat of 480.
std::vector<Case> Cases() {
  const Bytes good = MidiHeader(0, 1) + MidiTrack(kNote);
  return {
      {"one track", good, ""},
      {"format 1, tempo track and a part",
       MidiHeader(1, 2) + MidiTrack(Bytes{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20} + kEnd) +
           MidiTrack(kNote),
       ""},
      {"running status",
       MidiHeader(0, 1) + MidiTrack(Bytes{0x00, 0x90, 60, 100, 0x10, 64, 100, 0x83, 0x50, 0x80, 60,
                                          0, 0x00, 64, 0} +
                                    kEnd),
       ""},
      {"a longer header", MidiHeader(0, 1, 480, 2) + MidiTrack(kNote), ""},
      {"a foreign chunk is skipped",
       MidiHeader(0, 1) + MidiChunk("XFIH", Bytes{1, 2, 3}) + MidiTrack(kNote), ""},
      {"system exclusive",
       MidiHeader(0, 1) + MidiTrack(Bytes{0x00, 0xF0, 0x02, 0x7E, 0xF7} + kNote), ""},
      {"empty", Bytes{}, "ne komencigas per MIDI-kapo"},
      {"text",
       Bytes{'L', 'u', 'd', 'u', ' ', 'k', 'u', 'n', ' ', 'l', 'i', 't', 'e', 'r', 'o', 'j'},
       "ne komencigas per MIDI-kapo"},
      {"header longer than the file",
       Bytes{'M', 'T', 'h', 'd'} + BigEndian(100, 4) + BigEndian(0, 2) + BigEndian(1, 2) +
           BigEndian(480, 2) + MidiTrack(kNote),
       "kapo estas difektita"},
      {"header of 2 bytes",
       Bytes{'M', 'T', 'h', 'd'} + BigEndian(2, 4) + BigEndian(0, 2) + BigEndian(1, 2) +
           BigEndian(480, 2) + MidiTrack(kNote),
       "kapo estas difektita"},
      {"format 3", MidiHeader(3, 1) + MidiTrack(kNote), "formato"},
      {"format 0 with two tracks", MidiHeader(0, 2) + MidiTrack(kNote) + MidiTrack(kNote),
       "nombro de trakoj"},
      {"no tracks", MidiHeader(1, 0), "nombro de trakoj"},
      {"time unit zero", MidiHeader(0, 1, 0) + MidiTrack(kNote), "tempounuo"},
      {"SMPTE time", MidiHeader(0, 1, 0xE728) + MidiTrack(kNote), "SMPTE"},
      {"track missing", MidiHeader(1, 2) + MidiTrack(kNote), "antau sia lasta trako"},
      {"track cut short", CutShort(MidiHeader(0, 1) + MidiTrack(kNote)), "preter la fino"},
      {"data without an event", MidiHeader(0, 1) + MidiTrack(Bytes{0x00, 0x40, 0x40} + kEnd),
       "sen evento"},
      {"event cut inside its track", MidiHeader(0, 1) + MidiTrack(Bytes{0x00, 0x90, 60}),
       "meze de evento"},
      {"time of five bytes",
       MidiHeader(0, 1) + MidiTrack(Bytes{0x81, 0x81, 0x81, 0x81, 0x01} + kEnd),
       "tempon de evento"},
      {"meta length damaged",
       MidiHeader(0, 1) + MidiTrack(Bytes{0x00, 0xFF, 0x01, 0x81, 0x81, 0x81, 0x81}),
       "longon de evento"},
      {"real-time byte in a track", MidiHeader(0, 1) + MidiTrack(Bytes{0x00, 0xF8} + kEnd),
       "ne apartenas"},
      {"no music", MidiHeader(0, 1) + MidiTrack(kEnd), "neniun muzikon"},
  };
}

TEST(MidiCheck, TellsGoodFilesFromBrokenOnes) {
  for (const Case& c : Cases()) {
    const literfal::MidiCheck check = literfal::CheckMidi(c.bytes);
    // An empty string is found in any text, so without this branch a good file that was refused
    // would still pass.
    if (std::string(c.problem).empty()) {
      EXPECT_TRUE(check.Ok()) << c.name << ": " << check.problem;
    } else {
      EXPECT_NE(check.problem.find(c.problem), std::string::npos)
          << c.name << ": \"" << check.problem << "\"";
    }
  }
}

// Events are read with their ticks, running status resolved; the piece's time follows the
// tempo changes: a beat at 120 per minute, then three beats at 240 per minute.
TEST(MidiCheck, ReadsTheEventsAndThePiecesTime) {
  // A tempo is in microseconds per beat: 500000 is 120 beats a minute, 250000 is 240. The second
  // one comes 0x83 0x60 = 3 * 128 + 96 = 480 ticks after the first.
  const Bytes tempo = Bytes{0x00, 0xFF, 0x51, 0x03} + BigEndian(500000, 3) +
                      Bytes{0x83, 0x60, 0xFF, 0x51, 0x03} + BigEndian(250000, 3) + kEnd;
  // The wait is 0x8B 0x20 = 11 * 128 + 32. The note ends by a velocity of 0 under the status still
  // in force.
  const Bytes notes = Bytes{0x00, 0x90, 60, 100, 0x8B, 0x20, 60, 0} + kEnd;  // 1440 ticks later
  const literfal::MidiCheck check =
      literfal::CheckMidi(MidiHeader(1, 2) + MidiTrack(tempo) + MidiTrack(notes));
  ASSERT_TRUE(check.Ok()) << check.problem;
  const literfal::MidiFile& file = check.file;
  EXPECT_EQ(file.format, 1);
  EXPECT_EQ(file.declaredTracks, 2);
  EXPECT_EQ(file.division, 480);
  // Asserted, not expected, because the lines below index into the tracks and their events.
  ASSERT_EQ(file.tracks.size(), 2u);
  ASSERT_EQ(file.tracks[1].size(), 3u);
  EXPECT_EQ(file.tracks[1][1].tick, 1440u);
  EXPECT_EQ(file.tracks[1][1].status, 0x90);  // the running status
  EXPECT_EQ(file.tracks[1][1].data, (Bytes{60, 0}));
  EXPECT_EQ(file.tracks[1][2].metaType, 0x2F);
  EXPECT_EQ(file.LengthTicks(), 1440u);
  EXPECT_EQ(file.MicrosecondsAt(480), 500000);
  // The first 480 ticks take 500000 microseconds, the other 960 take two beats of 250000.
  EXPECT_EQ(file.MicrosecondsAt(1440), 1000000);
  EXPECT_EQ(file.TickAt(250000), 240u);
  // 500000 microseconds use up the first beat; the 250000 left are one beat at the faster tempo,
  // so 480 + 480.
  EXPECT_EQ(file.TickAt(750000), 960u);
  // A time past the end gives the last tick of the piece.
  EXPECT_EQ(file.TickAt(5000000), 1440u);
}

}  // namespace
