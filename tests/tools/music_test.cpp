// SPDX-License-Identifier: GPL-2.0-or-later
// The windowed program's music data/muziko.mid: a well-formed standard MIDI file of
// format 1 that lasts about a minute, and that make_music makes again byte for byte.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "midi.h"
#include "test_support.h"

namespace {

using literfal::testing::BigEndianAt;
using literfal::testing::ReadBytes;

using literfal::MidiEvent;
using literfal::MidiFile;

// The file read by the game's own MIDI check, held to this file's stricter form: a header of
// six bytes, nothing but track chunks that tile the file, each ending with its end-of-track
// event, and channel data bytes below 128.
class Music : public testing::Test {
 protected:
  // Runs before each test of the fixture. A failed ASSERT here keeps the test body from running,
  // so the tests may rely on `midi_` being read and on each track having at least one event.
  void SetUp() override {
    const std::vector<std::uint8_t> bytes = ReadBytes(MUSIC_FILE);
    literfal::MidiCheck check = literfal::CheckMidi(bytes);
    ASSERT_TRUE(check.Ok()) << check.problem;
    midi_ = std::move(check.file);
    ASSERT_EQ(BigEndianAt(bytes, 4, 4), 6u) << "header length 6";
    // The first track chunk starts after the header chunk: 8 bytes of tag and length, then the 6
    // bytes checked above.
    size_t at = 14;
    for (size_t t = 0; t < midi_.tracks.size(); ++t) {
      // Checked before the tag and length are read, since the string built from iterators has no
      // bounds check of its own. The loop then steps from chunk to chunk by declared length, so a
      // wrong length shows up as a bad tag or a wrong end.
      ASSERT_LE(at + 8, bytes.size());
      EXPECT_EQ(std::string(bytes.begin() + at, bytes.begin() + at + 4), "MTrk") << "chunk " << t;
      at += 8 + BigEndianAt(bytes, at + 4, 4);
    }
    EXPECT_EQ(at, bytes.size()) << "track chunks only, up to the end of the file";
    for (const auto& track : midi_.tracks) {
      ASSERT_FALSE(track.empty());
      const MidiEvent& last = track.back();
      EXPECT_TRUE(last.status == 0xFF && last.metaType == 0x2F && last.data.empty())
          << "track ends with end-of-track";
      for (const MidiEvent& ev : track) {
        // System and meta events are left out because their data may hold any byte value.
        if (ev.status >= 0xF0) continue;
        for (std::uint8_t d : ev.data) EXPECT_LT(d, 0x80) << "data bytes below 128";
      }
    }
  }
  MidiFile midi_;
};

TEST_F(Music, IsFormatOneWithATempoTrackAndItsDeclaredTracks) {
  EXPECT_EQ(midi_.format, 1);
  EXPECT_GT(midi_.division, 0);
  // A set top bit in the division means SMPTE time, in which the tempo arithmetic of
  // LastsAboutAMinute would not hold.
  EXPECT_LT(midi_.division, 0x8000) << "ticks per quarter note, not SMPTE time";
  ASSERT_EQ(static_cast<int>(midi_.tracks.size()), midi_.declaredTracks);
  ASSERT_GE(midi_.tracks.size(), 4u) << "a tempo track and a few parts";

  bool tempo = false;
  // In format 1 the tempo map belongs in the first track and governs all the others, which is why
  // the loop further down refuses tempo events elsewhere.
  for (const MidiEvent& ev : midi_.tracks[0]) {
    EXPECT_EQ(ev.status, 0xFF) << "the tempo track holds meta events only";
    if (ev.status == 0xFF && ev.metaType == 0x51) tempo = true;
  }
  EXPECT_TRUE(tempo);
  for (size_t t = 1; t < midi_.tracks.size(); ++t)
    for (const MidiEvent& ev : midi_.tracks[t])
      EXPECT_FALSE(ev.status == 0xFF && ev.metaType == 0x51) << "a tempo change in track " << t;
}

TEST_F(Music, LastsAboutAMinute) {
  // Tempo changes from the tempo track; the piece ends with its last end-of-track.
  std::map<std::uint32_t, std::uint32_t> tempo{{0, 500000}};
  // The map starts with the MIDI default of 500000 microseconds a beat; an event at tick 0
  // replaces it, and of two events at one tick the later wins.
  for (const MidiEvent& ev : midi_.tracks.at(0))
    if (ev.status == 0xFF && ev.metaType == 0x51 && ev.data.size() == 3)
      tempo[ev.tick] = BigEndianAt(ev.data, 0, 3);
  std::uint32_t end = 0;
  for (const auto& track : midi_.tracks) end = std::max(end, track.back().tick);

  double seconds = 0;
  // Adds up the stretches between tempo changes. At 480 ticks a beat, 960 ticks at 500000 come to
  // 960 * 500000 / 1e6 / 480 = 1 second. Changes at or after the end are left out, which also
  // keeps the unsigned `until - it->first` from wrapping.
  for (auto it = tempo.begin(); it != tempo.end() && it->first < end; ++it) {
    const auto next = std::next(it);
    const std::uint32_t until = next == tempo.end() ? end : std::min(end, next->first);
    seconds += static_cast<double>(until - it->first) * it->second / 1e6 / midi_.division;
  }
  EXPECT_GE(seconds, 50.0);
  EXPECT_LE(seconds, 80.0);
  // The game's silent music keeps the same time.
  EXPECT_NEAR(midi_.MicrosecondsAt(midi_.LengthTicks()) / 1e6, seconds, 0.01);
  // The length in ticks is the latest end-of-track among all tracks, not the end of the last note.
  EXPECT_EQ(midi_.LengthTicks(), end);
}

TEST_F(Music, EveryNoteThatStartsAlsoEnds) {
  for (size_t t = 0; t < midi_.tracks.size(); ++t) {
    // Made anew for each track, so a note has to end in the track that started it. It holds a
    // count, as the same key may be struck again before its first note-off.
    std::map<std::pair<int, int>, int> sounding;  // (channel, key) -> notes on
    size_t notes = 0;
    for (const MidiEvent& ev : midi_.tracks[t]) {
      const int kind = ev.status & 0xF0, channel = ev.status & 0x0F;
      if (ev.status >= 0xF0 || (kind != 0x80 && kind != 0x90)) continue;
      const auto key = std::make_pair(channel, static_cast<int>(ev.data[0]));
      // A note-on with velocity 0 is a note-off by the MIDI standard, so it falls to the other
      // branch.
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
    // Track 0 holds the tempo and needs no notes.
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
      // Program numbers are gathered over all channels, and channels only where a note-on occurs,
      // so a channel that is set up but never plays does not count.
      if ((ev.status & 0xF0) == 0xC0) programs.insert(ev.data[0]);
      if ((ev.status & 0xF0) == 0x90) channels.insert(ev.status & 0x0F);
    }
  EXPECT_GE(programs.size(), 3u) << "a few General MIDI instruments";
  // Channels are stored from 0, so the percussion channel 10 is 9 in the status byte.
  EXPECT_TRUE(channels.count(9)) << "percussion on channel 10";
  EXPECT_GE(channels.size(), 3u);
}

TEST(MakeMusic, MakesTheCommittedFileAgain) {
  literfal::testing::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::filesystem::path made = dir.path() / "muziko.mid";
  // Exit status 0 is required first, so a tool that failed to run is told apart from one that
  // wrote other bytes.
  ASSERT_EQ(literfal::testing::RunProgram({MAKE_MUSIC, made.string()}), 0);
  const std::vector<std::uint8_t> committed = ReadBytes(MUSIC_FILE);
  // ReadBytes gives an empty result for a file it cannot read; without this line two unreadable
  // files would count as equal.
  ASSERT_FALSE(committed.empty());
  EXPECT_EQ(ReadBytes(made), committed);
}

}  // namespace
