// SPDX-License-Identifier: GPL-2.0-or-later
// data/muziko.mid played by FluidSynth, the synthesiser of the windowed program: it is
// taken as a MIDI file, plays to its end in about a minute, and sounds all through.

#include <fluidsynth.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr const char* kSoundFont = "/usr/share/sounds/sf2/TimGM6mb.sf2";

TEST(MusicPlayedByFluidSynth, LastsAboutAMinuteAndIsNeverSilentForLong) {
  if (!std::filesystem::exists(kSoundFont)) GTEST_SKIP() << "no sound font (timgm6mb-soundfont)";
  ASSERT_TRUE(fluid_is_midifile(MUSIC_FILE));

  fluid_settings_t* settings = new_fluid_settings();
  fluid_settings_setnum(settings, "synth.sample-rate", kRate);
  // The player advances with the samples written below, not with the clock.
  fluid_settings_setstr(settings, "player.timing-source", "sample");
  fluid_settings_setint(settings, "synth.lock-memory", 0);
  fluid_synth_t* synth = new_fluid_synth(settings);
  ASSERT_NE(fluid_synth_sfload(synth, kSoundFont, 1), FLUID_FAILED);
  fluid_player_t* player = new_fluid_player(synth);
  ASSERT_EQ(fluid_player_add(player, MUSIC_FILE), FLUID_OK);
  ASSERT_EQ(fluid_player_play(player), FLUID_OK);

  // Loudness of every second of sound until the player reports the end of the piece.
  constexpr int kBlock = 441;
  std::vector<float> left(kBlock), right(kBlock);
  std::vector<double> seconds;
  double energy = 0;
  long frames = 0;
  while (fluid_player_get_status(player) == FLUID_PLAYER_PLAYING && frames < 120L * kRate) {
    fluid_synth_write_float(synth, kBlock, left.data(), 0, 1, right.data(), 0, 1);
    for (int i = 0; i < kBlock; ++i) energy += left[i] * left[i] + right[i] * right[i];
    frames += kBlock;
    if (frames % kRate == 0) {
      seconds.push_back(std::sqrt(energy / (2.0 * kRate)));
      energy = 0;
    }
  }
  delete_fluid_player(player);
  delete_fluid_synth(synth);
  delete_fluid_settings(settings);

  const double length = static_cast<double>(frames) / kRate;
  EXPECT_GE(length, 50.0);
  EXPECT_LE(length, 80.0);
  // Every second but the last holds music at a level well above silence.
  ASSERT_GE(seconds.size(), 2u);
  for (size_t s = 0; s + 1 < seconds.size(); ++s) EXPECT_GT(seconds[s], 0.005) << "second " << s;
}

}  // namespace
