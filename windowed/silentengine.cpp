// SPDX-License-Identifier: GPL-2.0-or-later
// The silent music engine: without a sound output nothing is rendered. The piece's time is
// kept from a clock, and one alarm at the end of the piece is all it wakes for.
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <chrono>

#include "musicengine.h"

namespace {

class TRealClock final : public TMusicClock {
 public:
  TRealClock() {
    elapsed_.start();
    alarm_.setSingleShot(true);
    alarm_.setTimerType(Qt::PreciseTimer);  // the end of a minute-long piece, to the millisecond
    QObject::connect(&alarm_, &QTimer::timeout, [this] {
      if (wake_) wake_();
    });
  }

  std::int64_t NowMicroseconds() const override { return elapsed_.nsecsElapsed() / 1000; }

  void WakeAt(std::int64_t at, std::function<void()> alarm) override {
    wake_ = std::move(alarm);
    const std::int64_t left = std::max<std::int64_t>(0, at - NowMicroseconds());
    alarm_.start(std::chrono::milliseconds((left + 999) / 1000));
  }

  void Cancel() override { alarm_.stop(); }

 private:
  QElapsedTimer elapsed_;
  QTimer alarm_;
  std::function<void()> wake_;
};

class TSilentEngine final : public TMusicEngine {
 public:
  TSilentEngine(const literfal::MidiFile& midi, std::unique_ptr<TMusicClock> clock)
      : midi_(midi), length_(midi.MicrosecondsAt(midi.LengthTicks())), clock_(std::move(clock)) {}

  void Play() override {
    if (playing_) return;
    playing_ = true;
    startedAt_ = clock_->NowMicroseconds() - at_;
    clock_->WakeAt(startedAt_ + length_, [this] { End(); });
  }

  void Hold() override {
    at_ = Now();
    playing_ = false;
    clock_->Cancel();
  }

  void Rewind() override {
    Hold();
    at_ = 0;
  }

  std::uint32_t Position() const override { return midi_.TickAt(Now()); }

 private:
  // Time in the piece, which stands still at its end.
  std::int64_t Now() const {
    if (!playing_) return at_;
    return std::min(length_, clock_->NowMicroseconds() - startedAt_);
  }

  void End() {
    playing_ = false;
    at_ = length_;
    if (OnPieceEnd) OnPieceEnd();
  }

  literfal::MidiFile midi_;
  std::int64_t length_;  // microseconds
  std::unique_ptr<TMusicClock> clock_;
  bool playing_ = false;
  std::int64_t at_ = 0;         // time in the piece while it stands still
  std::int64_t startedAt_ = 0;  // clock time of the piece's start, while it plays
};

}  // namespace

std::unique_ptr<TMusicEngine> MakeSilentEngine(const literfal::MidiFile& midi,
                                               std::unique_ptr<TMusicClock> clock) {
  return std::make_unique<TSilentEngine>(midi, std::move(clock));
}

std::unique_ptr<TMusicClock> MakeRealClock() { return std::make_unique<TRealClock>(); }

std::unique_ptr<TMusicEngine> MakeMusicEngine(const TMusic& music) {
  if (std::unique_ptr<TMusicEngine> sounding = OpenSoundingEngine(music)) return sounding;
  return MakeSilentEngine(music.midi, MakeRealClock());
}
