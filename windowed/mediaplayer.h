// The game window's music player: two buttons (Play, Pause) in front of a MIDI sequencer made of a
// FluidSynth synthesizer, a General MIDI soundfont and a MIDI file player.
//
// The device works with or without a sound output. When no audio driver can be opened (a machine
// without speakers or sound server), the piece is still rendered at real-time pace on the event
// loop and the samples are thrown away: it advances, ends and notifies exactly as when it is heard.
#pragma once

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QString>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <vector>

class QTimer;
struct _fluid_hashtable_t;  // fluid_settings_t
struct _fluid_synth_t;
struct _fluid_player_t;
struct _fluid_audio_driver_t;

class TMediaPlayer : public QWidget {
  Q_OBJECT

 public:
  explicit TMediaPlayer(QWidget* parent = nullptr);
  ~TMediaPlayer() override;

  // Opens a MIDI file on the synthesizer with the General MIDI soundfont. Starts nothing.
  // Throws std::runtime_error with a message for the player when the file is missing or
  // unreadable, is not a standard MIDI file, or when there is no soundfont (no device).
  void Open(const QString& fileName);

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

  QAbstractButton* PlayButton() const { return m_playButton; }
  QAbstractButton* PauseButton() const { return m_pauseButton; }

  // True when the device was opened without a sound output: the music is rendered and not heard.
  bool IsSilent() const { return m_audio == nullptr; }
  // Position of the piece in MIDI ticks (the file's time unit), 0 at the start.
  int Position() const;

  // Test hooks. With the manual clock on, players opened afterwards have no sound output and no
  // clock of their own: their music moves only by Advance(), as fast as the machine renders it.
  static void UseManualClock(bool on);
  // Renders `seconds` of music at once, stopping early at the end of the piece (the end is then
  // reported through the event loop, like a real end). Does nothing unless the manual clock is on.
  void Advance(double seconds);

 signals:
  // A play command has completed: true when the piece played to its end, false when it was
  // interrupted by Pause, Stop, Rewind or another Play. Always delivered through the event loop.
  void Notify(bool successful);

 private:
  enum class TState { Closed, Stopped, Playing, Paused };

  void Close();
  void OpenDevice(const QByteArray& music);
  bool OpenAudioOutput();
  void SetButtons(bool playEnabled, bool pauseEnabled);
  void PlayClicked();
  void PauseClicked();
  void Halt(TState state);
  void RewindDevice();
  void CompleteNotification(bool successful);
  void PieceEnded(unsigned generation);
  void RenderSilently(std::int64_t frames);
  void SilentClockTick();

  static int OnTick(void* data, int tick);
  static int RenderAudio(void* data, int len, int nfx, float* fx[], int nout, float* out[]);

  QAbstractButton* m_playButton;
  QAbstractButton* m_pauseButton;

  _fluid_hashtable_t* m_settings = nullptr;
  _fluid_synth_t* m_synth = nullptr;
  _fluid_player_t* m_player = nullptr;
  _fluid_audio_driver_t* m_audio = nullptr;
  int m_sampleRate = 44100;
  bool m_manualClock = false;

  TState m_state = TState::Closed;
  bool m_atEnd = false;                // the piece has played to its end and was not rewound since
  bool m_notificationPending = false;  // a Play waits for its Notify

  QTimer* m_silentClock;  // drives a device without sound output at real-time pace
  QElapsedTimer m_silentElapsed;
  std::int64_t m_silentFrames = 0;  // frames rendered since the silent clock was started
  std::vector<std::int16_t> m_scratch;

  // Shared with FluidSynth's audio thread.
  std::atomic<bool> m_render{false};  // the synthesizer may run (playing, or a tail after the end)
  std::atomic<bool> m_endArmed{
      false};  // the piece has been seen before its end since the last start
  std::atomic<bool> m_endReached{false};  // the end was reached and reported
  std::atomic<unsigned> m_generation{0};  // changes with each rewind: late end reports are dropped

  static bool s_manualClock;
};
