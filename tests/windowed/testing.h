// SPDX-License-Identifier: GPL-2.0-or-later
// Test access to the game window and the music: a clock the test moves by hand, the silent
// engine on it, a game window that counts its beeps instead of sounding them, and the
// contrast of two colours.
//
//   FakeClock clock;
//   TInformoj informoj;
//   TestingForm2 form(vortaro, letters, informoj, musicFile, clock);  // the music loaded
//   form.MediaPlayer1->Play();
//   form.WordFound("KATO", 8);
//   QCOMPARE(form.beeps, 1);
//   clock.Advance(0.5);  // the silent music half a second on
//
// Nothing here compares with a recorded output; the tests write what they expect.
#pragma once

#include <QColor>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>

#include "ludo.h"
#include "mediaplayer.h"
#include "musicengine.h"

// Time stands still until Advance; an alarm that comes due rings within Advance, with the
// clock at the time Advance reached.
class FakeClock {
 public:
  std::int64_t now = 0;  // microseconds

  void Advance(double seconds) {
    now += static_cast<std::int64_t>(seconds * 1e6);
    if (alarm_ && now >= alarmAt_) {
      auto alarm = std::move(alarm_);
      alarm_ = nullptr;
      alarm();
    }
  }

  // The clock as an engine takes it; this FakeClock must outlive the engine.
  std::unique_ptr<TMusicClock> Handle() { return std::make_unique<Hand>(*this); }

  // A player whose engine is the silent one on this clock.
  TMediaPlayer::EngineMaker SilentEngines() {
    return [this](const TMusic& music) { return MakeSilentEngine(music.midi, Handle()); };
  }

 private:
  class Hand : public TMusicClock {
   public:
    explicit Hand(FakeClock& clock) : clock_(clock) {}
    std::int64_t NowMicroseconds() const override { return clock_.now; }
    void WakeAt(std::int64_t at, std::function<void()> alarm) override {
      clock_.alarmAt_ = at;
      clock_.alarm_ = std::move(alarm);
    }
    void Cancel() override { clock_.alarm_ = nullptr; }

   private:
    FakeClock& clock_;
  };

  std::int64_t alarmAt_ = 0;
  std::function<void()> alarm_;
};

// The game window with its beeps counted and its music from the test.
class TestingForm2 : public TForm2 {
 public:
  // Silent music on the test's clock, loaded at once.
  TestingForm2(const literfal::Vortaro& vortaro, literfal::HazardaFonto& hazardo,
               TInformoj& informoj, const QString& musicFile, FakeClock& clock)
      : TForm2(vortaro, hazardo, informoj, musicFile, clock.SilentEngines()) {
    MediaPlayer1->Load();
  }
  // Music made by `makeEngine` after the first paint, as in the program.
  TestingForm2(const literfal::Vortaro& vortaro, literfal::HazardaFonto& hazardo,
               TInformoj& informoj, const QString& musicFile, TMediaPlayer::EngineMaker makeEngine)
      : TForm2(vortaro, hazardo, informoj, musicFile, std::move(makeEngine)) {}

  int beeps = 0;

 protected:
  void Beep() override { ++beeps; }
};

// The contrast ratio of two colours as readability guidelines count it (1 to 21).
inline double Contrast(const QColor& one, const QColor& other) {
  auto luminance = [](const QColor& colour) {
    auto linear = [](double value) {
      return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
  };
  const double a = luminance(one);
  const double b = luminance(other);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}
