// The check of standard MIDI files on a table of good and broken files, and the piece's time.
#include "midi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes Big(std::uint32_t value, int count) {
  Bytes bytes;
  for (int i = count - 1; i >= 0; --i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  return bytes;
}

// A header chunk, with `extra` bytes after its six.
Bytes Header(std::uint32_t format, std::uint32_t tracks, std::uint32_t division = 480,
             std::uint8_t extra = 0) {
  return Bytes{'M', 'T', 'h', 'd'} + Big(6u + extra, 4) + Big(format, 2) + Big(tracks, 2) +
         Big(division, 2) + Bytes(extra, 0);
}

Bytes Chunk(const char* tag, const Bytes& body) {
  return Bytes(tag, tag + 4) + Big(static_cast<std::uint32_t>(body.size()), 4) + body;
}

Bytes Track(const Bytes& events) { return Chunk("MTrk", events); }

const Bytes kEnd = {0x00, 0xFF, 0x2F, 0x00};
// A piano note a beat long (480 ticks, as 0x83 0x60), then end of track.
const Bytes kNote = Bytes{0x00, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0} + kEnd;

// The last five bytes gone.
Bytes CutShort(Bytes bytes) {
  bytes.erase(bytes.end() - 5, bytes.end());
  return bytes;
}

struct Case {
  const char* name;
  Bytes bytes;
  const char* problem;  // empty: the file can be played
};

std::vector<Case> Cases() {
  const Bytes good = Header(0, 1) + Track(kNote);
  return {
      {"one track", good, ""},
      {"format 1, tempo track and a part",
       Header(1, 2) + Track(Bytes{0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20} + kEnd) + Track(kNote),
       ""},
      {"running status",
       Header(0, 1) +
           Track(Bytes{0x00, 0x90, 60, 100, 0x10, 64, 100, 0x83, 0x50, 0x80, 60, 0, 0x00, 64, 0} +
                 kEnd),
       ""},
      {"a longer header", Header(0, 1, 480, 2) + Track(kNote), ""},
      {"a foreign chunk is skipped", Header(0, 1) + Chunk("XFIH", Bytes{1, 2, 3}) + Track(kNote),
       ""},
      {"system exclusive", Header(0, 1) + Track(Bytes{0x00, 0xF0, 0x02, 0x7E, 0xF7} + kNote), ""},
      {"empty", Bytes{}, "ne komencigas per MIDI-kapo"},
      {"text",
       Bytes{'L', 'u', 'd', 'u', ' ', 'k', 'u', 'n', ' ', 'l', 'i', 't', 'e', 'r', 'o', 'j'},
       "ne komencigas per MIDI-kapo"},
      {"header longer than the file",
       Bytes{'M', 'T', 'h', 'd'} + Big(100, 4) + Big(0, 2) + Big(1, 2) + Big(480, 2) + Track(kNote),
       "kapo estas difektita"},
      {"header of 2 bytes",
       Bytes{'M', 'T', 'h', 'd'} + Big(2, 4) + Big(0, 2) + Big(1, 2) + Big(480, 2) + Track(kNote),
       "kapo estas difektita"},
      {"format 3", Header(3, 1) + Track(kNote), "formato"},
      {"format 0 with two tracks", Header(0, 2) + Track(kNote) + Track(kNote), "nombro de trakoj"},
      {"no tracks", Header(1, 0), "nombro de trakoj"},
      {"time unit zero", Header(0, 1, 0) + Track(kNote), "tempounuo"},
      {"SMPTE time", Header(0, 1, 0xE728) + Track(kNote), "SMPTE"},
      {"track missing", Header(1, 2) + Track(kNote), "antau sia lasta trako"},
      {"track cut short", CutShort(Header(0, 1) + Track(kNote)), "preter la fino"},
      {"data without an event", Header(0, 1) + Track(Bytes{0x00, 0x40, 0x40} + kEnd), "sen evento"},
      {"event cut inside its track", Header(0, 1) + Track(Bytes{0x00, 0x90, 60}), "meze de evento"},
      {"time of five bytes", Header(0, 1) + Track(Bytes{0x81, 0x81, 0x81, 0x81, 0x01} + kEnd),
       "tempon de evento"},
      {"meta length damaged", Header(0, 1) + Track(Bytes{0x00, 0xFF, 0x01, 0x81, 0x81, 0x81, 0x81}),
       "longon de evento"},
      {"real-time byte in a track", Header(0, 1) + Track(Bytes{0x00, 0xF8} + kEnd), "ne apartenas"},
      {"no music", Header(0, 1) + Track(kEnd), "neniun muzikon"},
  };
}

TEST(MidiCheck, TellsGoodFilesFromBrokenOnes) {
  for (const Case& c : Cases()) {
    const literfal::MidiCheck check = literfal::CheckMidi(c.bytes);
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
  const Bytes tempo = Bytes{0x00, 0xFF, 0x51, 0x03} + Big(500000, 3) +
                      Bytes{0x83, 0x60, 0xFF, 0x51, 0x03} + Big(250000, 3) + kEnd;
  const Bytes notes = Bytes{0x00, 0x90, 60, 100, 0x8B, 0x20, 60, 0} + kEnd;  // 1440 ticks later
  const literfal::MidiCheck check = literfal::CheckMidi(Header(1, 2) + Track(tempo) + Track(notes));
  ASSERT_TRUE(check.Ok()) << check.problem;
  const literfal::MidiFile& file = check.file;
  EXPECT_EQ(file.format, 1);
  EXPECT_EQ(file.declaredTracks, 2);
  EXPECT_EQ(file.division, 480);
  ASSERT_EQ(file.tracks.size(), 2u);
  ASSERT_EQ(file.tracks[1].size(), 3u);
  EXPECT_EQ(file.tracks[1][1].tick, 1440u);
  EXPECT_EQ(file.tracks[1][1].status, 0x90);  // the running status
  EXPECT_EQ(file.tracks[1][1].data, (Bytes{60, 0}));
  EXPECT_EQ(file.tracks[1][2].metaType, 0x2F);
  EXPECT_EQ(file.LengthTicks(), 1440u);
  EXPECT_EQ(file.MicrosecondsAt(480), 500000);
  EXPECT_EQ(file.MicrosecondsAt(1440), 1000000);
  EXPECT_EQ(file.TickAt(250000), 240u);
  EXPECT_EQ(file.TickAt(750000), 960u);
  EXPECT_EQ(file.TickAt(5000000), 1440u);
}

}  // namespace
