// The windowed program's music data/muziko.mid: a well-formed standard MIDI file of
// format 1 that lasts about a minute, and that make_music makes again byte for byte.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "files.h"

namespace {

using tools_test::Big;
using tools_test::ReadFile;

// One decoded event. The tick is absolute, summed from the file's delta times, and data leaves out
// the status byte and any length prefix. meta_type stays 0 unless status is 0xFF.
struct MidiEvent {
  std::uint32_t tick;
  std::uint8_t status;  // 0xFF for meta events, 0xF0/0xF7 for system exclusive
  std::uint8_t meta_type;
  std::vector<std::uint8_t> data;
};

struct MidiFile {
  int format = -1;
  // Taken from the header and kept apart from tracks.size(), so that a test can compare the two.
  int declared_tracks = 0;
  int division = 0;
  std::vector<std::vector<MidiEvent>> tracks;
};

// Reads a file into events, running status included; any error of structure is a test
// failure with a message.
class Parser {
 public:
  explicit Parser(std::vector<std::uint8_t> bytes) : b_(std::move(bytes)) {}

  MidiFile Parse() {
    MidiFile f;
    Expect(Text(4) == "MThd", "header chunk");
    // Big reads without moving at_, so the position is advanced by hand after each use.
    Expect(Big(b_, at_, 4) == 6, "header length 6");
    at_ += 4;
    f.format = static_cast<int>(Big(b_, at_, 2));
    f.declared_tracks = static_cast<int>(Big(b_, at_ + 2, 2));
    f.division = static_cast<int>(Big(b_, at_ + 4, 2));
    at_ += 6;
    while (ok_ && at_ < b_.size()) {
      Expect(Text(4) == "MTrk", "track chunk");
      const size_t length = Big(b_, at_, 4);
      at_ += 4;
      const size_t end = at_ + length;
      Expect(end <= b_.size(), "track chunk inside the file");
      if (!ok_) break;
      // Track stops at the end-of-track event even when bytes remain before end, and a last event
      // may run beyond end; the equality check after it catches both.
      f.tracks.push_back(Track(end));
      Expect(at_ == end, "track chunk ends at its end-of-track event");
    }
    return f;
  }

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

 private:
  std::vector<MidiEvent> Track(size_t end) {
    std::vector<MidiEvent> events;
    std::uint32_t tick = 0;
    // Starts at 0 for each track, meaning no status seen yet, so a status can't carry over from
    // the previous track.
    std::uint8_t running = 0;
    while (ok_ && at_ < end) {
      tick += Length();
      MidiEvent ev{tick, 0, 0, {}};
      std::uint8_t first = Byte();
      if (first == 0xFF) {
        ev.status = 0xFF;
        ev.meta_type = Byte();
        ev.data = Bytes(Length());
      } else if (first == 0xF0 || first == 0xF7) {
        ev.status = first;
        ev.data = Bytes(Length());
      } else {
        // A set top bit marks a status byte; otherwise the byte is already the first data byte and
        // the last channel status applies again. After 90 43 68, the bytes 43 00 following the
        // next delta time are read as another 0x90 event.
        if (first & 0x80) {
          running = first;
          first = Byte();
        }
        Expect(running != 0, "a channel event with a status");
        ev.status = running;
        ev.data.push_back(first);
        const std::uint8_t kind = running & 0xF0;
        // Program change (0xC0) and channel pressure (0xD0) carry one data byte, the other channel
        // messages two.
        if (kind != 0xC0 && kind != 0xD0) ev.data.push_back(Byte());
        for (std::uint8_t d : ev.data) Expect(d < 0x80, "data bytes below 128");
      }
      events.push_back(ev);
      if (ev.status == 0xFF && ev.meta_type == 0x2F) break;
    }
    Expect(!events.empty() && events.back().status == 0xFF && events.back().meta_type == 0x2F &&
               events.back().data.empty(),
           "track ends with end-of-track");
    return events;
  }

  // Joins seven bits a byte, most significant first, until a byte has its top bit clear. For 83 60
  // that gives 3 * 128 + 96 = 480.
  std::uint32_t Length() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const std::uint8_t byte = Byte();
      v = v << 7 | (byte & 0x7F);
      if (!(byte & 0x80)) return v;
    }
    Expect(false, "variable-length numbers of at most four bytes");
    return v;
  }
  // After a failure this returns 0 and leaves at_ alone, so callers need no check of their own
  // after each read; their loops end through ok_.
  std::uint8_t Byte() {
    Expect(at_ < b_.size(), "no read past the end");
    return ok_ ? b_[at_++] : 0;
  }
  // Testing ok_ in the loop keeps a false, huge length from filling the vector with zeros once the
  // input has run out.
  std::vector<std::uint8_t> Bytes(size_t n) {
    std::vector<std::uint8_t> v;
    for (size_t i = 0; i < n && ok_; ++i) v.push_back(Byte());
    return v;
  }
  std::string Text(size_t n) {
    std::string s;
    for (std::uint8_t c : Bytes(n)) s.push_back(static_cast<char>(c));
    return s;
  }
  // Keeps the first failure only, since later ones are usually its consequences. The offset is
  // where reading stood at the check, which can be just after the offending bytes.
  void Expect(bool condition, const char* what) {
    if (!condition && ok_) {
      ok_ = false;
      error_ = std::string("expected ") + what + " at byte " + std::to_string(at_);
    }
  }

  std::vector<std::uint8_t> b_;
  size_t at_ = 0;
  bool ok_ = true;
  std::string error_;
};

class Music : public testing::Test {
 protected:
  // Runs before each TEST_F, so every test parses the file afresh; a fatal failure here skips the
  // test's body.
  void SetUp() override {
    Parser parser(ReadFile(MUSIC_FILE));
    midi_ = parser.Parse();
    ASSERT_TRUE(parser.ok()) << parser.error();
  }
  MidiFile midi_;
};

TEST_F(Music, IsFormatOneWithATempoTrackAndItsDeclaredTracks) {
  EXPECT_EQ(midi_.format, 1);
  EXPECT_GT(midi_.division, 0);
  EXPECT_LT(midi_.division, 0x8000) << "ticks per quarter note, not SMPTE time";
  ASSERT_EQ(static_cast<int>(midi_.tracks.size()), midi_.declared_tracks);
  ASSERT_GE(midi_.tracks.size(), 4u) << "a tempo track and a few parts";

  bool tempo = false;
  for (const MidiEvent& ev : midi_.tracks[0]) {
    EXPECT_EQ(ev.status, 0xFF) << "the tempo track holds meta events only";
    if (ev.status == 0xFF && ev.meta_type == 0x51) tempo = true;
  }
  EXPECT_TRUE(tempo);
  for (size_t t = 1; t < midi_.tracks.size(); ++t)
    for (const MidiEvent& ev : midi_.tracks[t])
      EXPECT_FALSE(ev.status == 0xFF && ev.meta_type == 0x51) << "a tempo change in track " << t;
}

TEST_F(Music, LastsAboutAMinute) {
  // Tempo changes from the tempo track; the piece ends with its last end-of-track.
  std::map<std::uint32_t, std::uint32_t> tempo{{0, 500000}};
  for (const MidiEvent& ev : midi_.tracks.at(0))
    if (ev.status == 0xFF && ev.meta_type == 0x51 && ev.data.size() == 3)
      tempo[ev.tick] = Big(ev.data, 0, 3);
  std::uint32_t end = 0;
  // back() relies on the parser having required an end-of-track event in every track.
  for (const auto& track : midi_.tracks) end = std::max(end, track.back().tick);

  double seconds = 0;
  for (auto it = tempo.begin(); it != tempo.end() && it->first < end; ++it) {
    const auto next = std::next(it);
    const std::uint32_t until = next == tempo.end() ? end : std::min(end, next->first);
    // Ticks times microseconds a quarter, scaled to seconds. make_music's 65280 ticks at 454545
    // give about 61.8; the product exceeds 32 bits, hence the cast to double first.
    seconds += static_cast<double>(until - it->first) * it->second / 1e6 / midi_.division;
  }
  EXPECT_GE(seconds, 50.0);
  EXPECT_LE(seconds, 80.0);
}

TEST_F(Music, EveryNoteThatStartsAlsoEnds) {
  for (size_t t = 0; t < midi_.tracks.size(); ++t) {
    // A count rather than a flag, because a key may be struck again before its first note ends.
    std::map<std::pair<int, int>, int> sounding;  // (channel, key) -> notes on
    size_t notes = 0;
    for (const MidiEvent& ev : midi_.tracks[t]) {
      const int kind = ev.status & 0xF0, channel = ev.status & 0x0F;
      if (ev.status >= 0xF0 || (kind != 0x80 && kind != 0x90)) continue;
      const auto key = std::make_pair(channel, static_cast<int>(ev.data[0]));
      // By MIDI convention a note-on with velocity 0 is a note-off, so it takes the other branch.
      if (kind == 0x90 && ev.data[1] > 0) {
        ++sounding[key];
        ++notes;
      } else {
        ASSERT_GT(sounding[key], 0) << "a note-off without its note in track " << t;
        --sounding[key];
      }
    }
    for (const auto& [key, count] : sounding)
      EXPECT_EQ(count, 0) << "key " << key.second << " still sounds at the end of track " << t;
    // Track 0 is exempt because it holds the tempo and no notes.
    if (t > 0) {
      EXPECT_GT(notes, 0u) << "track " << t << " plays nothing";
    }
  }
}

TEST_F(Music, HasMelodyBassAndPercussion) {
  std::set<int> programs, channels;
  for (const auto& track : midi_.tracks)
    for (const MidiEvent& ev : track) {
      if (ev.status >= 0xF0) continue;
      if ((ev.status & 0xF0) == 0xC0) programs.insert(ev.data[0]);
      if ((ev.status & 0xF0) == 0x90) channels.insert(ev.status & 0x0F);
    }
  EXPECT_GE(programs.size(), 3u) << "a few General MIDI instruments";
  EXPECT_TRUE(channels.count(9)) << "percussion on channel 10";
  EXPECT_GE(channels.size(), 3u);
}

TEST(MakeMusic, MakesTheCommittedFileAgain) {
  tools_test::ScratchDir dir;
  // An empty path is how ScratchDir reports that it could not create its directory.
  ASSERT_FALSE(dir.path().empty());
  const std::filesystem::path made = dir.path() / "muziko.mid";
  ASSERT_EQ(tools_test::Run({MAKE_MUSIC, made.string()}), 0);
  const std::vector<std::uint8_t> committed = ReadFile(MUSIC_FILE);
  // ReadFile gives an empty vector for a file it can't open, so without this check two unreadable
  // files would compare equal.
  ASSERT_FALSE(committed.empty());
  // Any change to the bytes make_music writes fails here until the committed file is made again
  // with it.
  EXPECT_EQ(ReadFile(made), committed);
}

}  // namespace
