// SPDX-License-Identifier: GPL-2.0-or-later
// The game window's music player: two buttons (Play, Pause) in front of a music engine.
//
// Opening checks the MIDI file and finds the soundfont at once, so that a start-up with broken
// music ends before the window shows. The engine itself (the soundfont loaded, the sound output
// opened) is made after the player's first paint, off the way to the window; Play is enabled once
// it is there. Without a sound output the engine is silent and follows the piece's time: the
// piece advances, ends and notifies exactly as when it is heard.
#pragma once

#include <QAbstractButton>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "musicengine.h"

class TMediaPlayer : public QWidget {
  Q_OBJECT

 public:
  using EngineMaker = std::function<std::unique_ptr<TMusicEngine>(const TMusic&)>;

  explicit TMediaPlayer(QWidget* parent = nullptr, EngineMaker makeEngine = MakeMusicEngine);
  ~TMediaPlayer() override;

  // Reads and checks a MIDI file and finds the soundfont to play it with. Starts nothing.
  // Throws std::runtime_error with a message for the player when the file is missing or
  // unreadable, is not a standard MIDI file, or when there is no usable soundfont.
  void Open(const QString& fileName);
  // Makes the engine for the opened music and offers Play. Runs by itself after the first paint;
  // throws std::runtime_error with a message for the player when the music cannot be loaded.
  void Load();

  // Plays from where the piece is (from the start when it has played to its end), with
  // notification: Notify(true) once the piece has played to its end. Leaves the buttons as they
  // are: only the Play button's own press enables Pause.
  void Play();
  // Pause and Stop halt the music where it is (Play goes on from there) and end a pending
  // notification with Notify(false). Both leave the buttons offering Play.
  void Pause();
  void Stop();
  // Goes back to the start of the piece; takes effect before any further note sounds. A piece
  // that is playing is interrupted (Notify(false)). Leaves the buttons as they are.
  void Rewind();
  // Playing: not stopped, paused or ended.
  bool IsPlaying() const;
  // Position of the piece in MIDI ticks (the file's time unit), 0 at the start.
  int Position() const;

  QAbstractButton* PlayButton() const { return playButton_; }
  QAbstractButton* PauseButton() const { return pauseButton_; }

 signals:
  // A play command has completed: true when the piece played to its end, false when it was
  // interrupted by Pause, Stop, Rewind or another Play. Delivered through the event loop, but
  // for the end of a piece, which arrives from the event loop itself.
  void Notify(bool successful);
  // The music could not be loaded after the first paint: the message for the player.
  void LoadFailed(const QString& message);
  // The music was loaded after the first paint: Play is offered.
  void Loaded();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  enum class TState { Closed, Opened, Stopped, Playing, Paused };

  void SetButtons(bool playEnabled, bool pauseEnabled);
  void PlayClicked();
  void LoadAfterFirstPaint();
  void Halt(TState state);
  void RewindEngine();
  void CompleteNotification(bool successful);
  void PieceEnded();

  QAbstractButton* playButton_;
  QAbstractButton* pauseButton_;
  EngineMaker makeEngine_;
  TMusic music_;
  std::unique_ptr<TMusicEngine> engine_;

  TState state_ = TState::Closed;
  bool loadQueued_ = false;
  bool atEnd_ = false;                // the piece has played to its end and was not rewound since
  bool notificationPending_ = false;  // a Play waits for its Notify
};
