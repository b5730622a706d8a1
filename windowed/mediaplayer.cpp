#include "mediaplayer.h"

#include <dlfcn.h>
#include <fluidsynth.h>

#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

bool TMediaPlayer::s_manualClock = false;

namespace {

// Where Debian's General MIDI soundfonts live; the small TimGM6mb comes with FluidSynth's runtime.
const char* const kSoundfonts[] = {
    "/usr/share/sounds/sf2/TimGM6mb.sf2",   "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/soundfonts/default.sf2",
    "/usr/share/soundfonts/FluidR3_GM.sf2",
};

// Audio outputs to try in order; FluidSynth's default does not fall back by itself.
const char* const kAudioDrivers[] = {"pulseaudio", "alsa"};

constexpr int kLogLevels = FLUID_DBG + 1;
constexpr int kSilentClockMs = 20;
constexpr int kSilentChunkFrames = 512;

// Silences FluidSynth's log (and ALSA's own error printer) while we try things that are allowed to
// fail: an audio output that is not there is not worth a screenful of errors.
class TQuietLog {
 public:
  TQuietLog() {
    for (int level = FLUID_PANIC; level < kLogLevels; ++level) {
      m_previous[level] = fluid_set_log_function(level, nullptr, nullptr);
    }
    // libasound is loaded with FluidSynth; look its hook up rather than link it for this alone.
    m_alsaSetHandler =
        reinterpret_cast<AlsaSetHandler>(dlsym(RTLD_DEFAULT, "snd_lib_error_set_handler"));
    if (m_alsaSetHandler != nullptr) m_alsaSetHandler(&IgnoreAlsaError);
  }
  ~TQuietLog() {
    for (int level = FLUID_PANIC; level < kLogLevels; ++level) {
      fluid_set_log_function(level, m_previous[level], nullptr);
    }
    if (m_alsaSetHandler != nullptr) m_alsaSetHandler(nullptr);
  }
  TQuietLog(const TQuietLog&) = delete;
  TQuietLog& operator=(const TQuietLog&) = delete;

 private:
  using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
  using AlsaSetHandler = int (*)(AlsaErrorHandler);
  static void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

  fluid_log_function_t m_previous[kLogLevels] = {};
  AlsaSetHandler m_alsaSetHandler = nullptr;
};

// Reads a standard MIDI file's structure as FluidSynth's player will: the header chunk, then the
// declared number of track chunks, each a well-formed sequence of events. Returns what is wrong,
// or an empty string for a file that can be played. `lengthTicks` receives the piece's length.
std::string MidiProblem(const QByteArray& bytes, std::int64_t& lengthTicks) {
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
  const std::size_t size = static_cast<std::size_t>(bytes.size());
  auto be = [&](std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = (value << 8) | data[at + i];
    return value;
  };
  lengthTicks = 0;
  if (size < 14 || std::memcmp(data, "MThd", 4) != 0) return "it does not begin with a MIDI header";
  const std::uint32_t headerLength = be(4, 4);
  if (headerLength < 6 || headerLength > size - 8) return "its header is damaged";
  const std::uint32_t format = be(8, 2);
  const std::uint32_t tracks = be(10, 2);
  const std::uint32_t division = be(12, 2);
  if (format > 2) return "its format is unknown";
  if (tracks == 0 || (format == 0 && tracks != 1)) return "its number of tracks is wrong";
  if (division == 0) return "its time unit is zero";
  if ((division & 0x8000) != 0) return "it counts time in SMPTE frames, which cannot be played";

  std::size_t at = 8 + headerLength;
  std::uint32_t tracksRead = 0;
  while (tracksRead < tracks) {
    if (size - at < 8) return "it ends before its last track";
    const bool isTrack = std::memcmp(data + at, "MTrk", 4) == 0;
    const std::uint32_t chunkLength = be(at + 4, 4);
    at += 8;
    if (chunkLength > size - at) return "a track runs past the end of the file";
    const std::size_t end = at + chunkLength;
    if (!isTrack) {  // other chunks are allowed and skipped
      at = end;
      continue;
    }
    auto readVarLength = [&](std::size_t& pos, std::uint32_t& value) {
      value = 0;
      for (int i = 0; i < 4; ++i) {
        if (pos >= end) return false;
        const unsigned char byte = data[pos++];
        value = (value << 7) | (byte & 0x7F);
        if ((byte & 0x80) == 0) return true;
      }
      return false;
    };
    std::int64_t ticks = 0;
    unsigned char runningStatus = 0;
    std::size_t pos = at;
    while (pos < end) {
      std::uint32_t delta = 0;
      if (!readVarLength(pos, delta)) return "a track has a damaged event time";
      ticks += delta;
      if (pos >= end) return "a track ends inside an event";
      unsigned char status = data[pos];
      if (status >= 0x80) {
        ++pos;
      } else if (runningStatus != 0) {
        status = runningStatus;
      } else {
        return "a track has data without an event";
      }
      std::uint32_t skip = 0;
      if (status == 0xFF) {  // meta event: type, length, data
        if (pos >= end) return "a track ends inside an event";
        ++pos;
        if (!readVarLength(pos, skip)) return "a track has a damaged event length";
        runningStatus = 0;
      } else if (status == 0xF0 || status == 0xF7) {  // system exclusive: length, data
        if (!readVarLength(pos, skip)) return "a track has a damaged event length";
        runningStatus = 0;
      } else if (status >= 0xF0) {
        return "a track has an event that does not belong in a file";
      } else {
        runningStatus = status;
        skip = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
      }
      if (skip > end - pos) return "a track ends inside an event";
      pos += skip;
    }
    lengthTicks = std::max(lengthTicks, ticks);
    ++tracksRead;
    at = end;
  }
  if (lengthTicks == 0) return "it holds no music";
  return {};
}

QPixmap Glyph(bool play) {
  QPixmap pixmap(12, 12);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setPen(Qt::black);
  if (play) {  // a green triangle pointing right
    painter.setBrush(QColor(0, 160, 0));
    painter.drawPolygon(QPolygon({QPoint(2, 0), QPoint(10, 5), QPoint(10, 6), QPoint(2, 11)}));
  } else {  // two yellow bars
    painter.setBrush(QColor(224, 208, 0));
    painter.drawRect(2, 0, 2, 11);
    painter.drawRect(7, 0, 2, 11);
  }
  return pixmap;
}

QAbstractButton* MakeButton(QWidget* parent, bool play, int x, int width) {
  auto* button = new QToolButton(parent);
  button->setIcon(QIcon(Glyph(play)));
  button->setIconSize(QSize(12, 12));
  button->setFocusPolicy(Qt::NoFocus);
  button->setGeometry(x, 0, width, 30);
  button->setEnabled(false);
  return button;
}

}  // namespace

TMediaPlayer::TMediaPlayer(QWidget* parent)
    : QWidget(parent),
      m_playButton(MakeButton(this, true, 0, 28)),
      m_pauseButton(MakeButton(this, false, 28, 29)),
      m_silentClock(new QTimer(this)) {
  setFixedSize(57, 30);
  setFocusPolicy(Qt::NoFocus);
  connect(m_playButton, &QAbstractButton::clicked, this, &TMediaPlayer::PlayClicked);
  connect(m_pauseButton, &QAbstractButton::clicked, this, &TMediaPlayer::PauseClicked);
  m_silentClock->setInterval(kSilentClockMs);
  connect(m_silentClock, &QTimer::timeout, this, &TMediaPlayer::SilentClockTick);
}

TMediaPlayer::~TMediaPlayer() { Close(); }

void TMediaPlayer::UseManualClock(bool on) { s_manualClock = on; }

void TMediaPlayer::Open(const QString& fileName) {
  Close();
  if (QFileInfo(fileName).isDir()) {
    throw std::runtime_error(QStringLiteral("Cannot open the music file \"%1\": it is a directory.")
                                 .arg(fileName)
                                 .toStdString());
  }
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    throw std::runtime_error(QStringLiteral("Cannot open the music file \"%1\": %2.")
                                 .arg(fileName, file.errorString())
                                 .toStdString());
  }
  const QByteArray music = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    throw std::runtime_error(QStringLiteral("Cannot read the music file \"%1\": %2.")
                                 .arg(fileName, file.errorString())
                                 .toStdString());
  }
  std::int64_t lengthTicks = 0;
  const std::string problem = MidiProblem(music, lengthTicks);
  if (!problem.empty()) {
    throw std::runtime_error(QStringLiteral("\"%1\" is not a standard MIDI file: %2.")
                                 .arg(fileName, QString::fromStdString(problem))
                                 .toStdString());
  }
  try {
    OpenDevice(music);
  } catch (...) {
    Close();
    throw;
  }
  m_state = TState::Stopped;
  SetButtons(true, false);
}

void TMediaPlayer::OpenDevice(const QByteArray& music) {
  m_manualClock = s_manualClock;
  // The manual clock is never heard: a lower rate makes its music cheaper.
  m_sampleRate = m_manualClock ? 22050 : 44100;
  m_settings = new_fluid_settings();
  if (m_settings == nullptr) throw std::runtime_error("The MIDI synthesizer could not be started.");
  fluid_settings_setstr(m_settings, "player.timing-source", "sample");
  fluid_settings_setnum(m_settings, "synth.sample-rate", m_sampleRate);
  m_synth = new_fluid_synth(m_settings);
  if (m_synth == nullptr) throw std::runtime_error("The MIDI synthesizer could not be started.");

  std::vector<std::string> soundfonts(std::begin(kSoundfonts), std::end(kSoundfonts));
  char* builtIn = nullptr;
  if (fluid_settings_dupstr(m_settings, "synth.default-soundfont", &builtIn) == FLUID_OK &&
      builtIn != nullptr) {
    soundfonts.emplace_back(builtIn);
    fluid_free(builtIn);
  }
  bool loaded = false;
  {
    TQuietLog quiet;
    for (const std::string& path : soundfonts) {
      if (QFileInfo(QString::fromStdString(path)).isFile() &&
          fluid_synth_sfload(m_synth, path.c_str(), 1) != FLUID_FAILED) {
        loaded = true;
        break;
      }
    }
  }
  if (!loaded) {
    throw std::runtime_error(
        "There is no device to play MIDI music: no General MIDI soundfont was found for the "
        "synthesizer (looked for /usr/share/sounds/sf2/TimGM6mb.sf2 and others; install the "
        "package timgm6mb-soundfont).");
  }

  m_player = new_fluid_player(m_synth);
  if (m_player == nullptr ||
      fluid_player_add_mem(m_player, music.constData(), static_cast<std::size_t>(music.size())) !=
          FLUID_OK) {
    throw std::runtime_error("The MIDI sequencer could not be started.");
  }
  fluid_player_set_tick_callback(m_player, &TMediaPlayer::OnTick, this);
  if (m_manualClock || !OpenAudioOutput()) {
    // Nobody hears a silent device: spare the effects.
    fluid_synth_reverb_on(m_synth, -1, 0);
    fluid_synth_chorus_on(m_synth, -1, 0);
  }
}

bool TMediaPlayer::OpenAudioOutput() {
  TQuietLog quiet;
  for (const char* driver : kAudioDrivers) {
    fluid_settings_setstr(m_settings, "audio.driver", driver);
    m_audio = new_fluid_audio_driver2(m_settings, &TMediaPlayer::RenderAudio, this);
    if (m_audio != nullptr) return true;
  }
  return false;  // silent: the event loop renders the music and throws it away
}

void TMediaPlayer::Close() {
  m_silentClock->stop();
  m_render = false;
  // The audio thread ends here, before anything it uses goes away.
  if (m_audio != nullptr) delete_fluid_audio_driver(m_audio);
  if (m_player != nullptr) delete_fluid_player(m_player);
  if (m_synth != nullptr) delete_fluid_synth(m_synth);
  if (m_settings != nullptr) delete_fluid_settings(m_settings);
  m_audio = nullptr;
  m_player = nullptr;
  m_synth = nullptr;
  m_settings = nullptr;
  ++m_generation;  // an end report still on its way belongs to the closed piece
  m_endArmed = false;
  m_endReached = false;
  m_atEnd = false;
  m_notificationPending = false;
  m_state = TState::Closed;
  SetButtons(false, false);
}

void TMediaPlayer::SetButtons(bool playEnabled, bool pauseEnabled) {
  m_playButton->setEnabled(playEnabled);
  m_pauseButton->setEnabled(pauseEnabled);
}

void TMediaPlayer::PlayClicked() {
  Play();
  SetButtons(false, true);
}

void TMediaPlayer::PauseClicked() { Pause(); }

void TMediaPlayer::Play() {
  if (m_state == TState::Closed) return;
  if (m_notificationPending) CompleteNotification(false);  // superseded by this play
  m_notificationPending = true;
  if (m_atEnd) RewindDevice();
  if (m_state == TState::Playing) return;
  m_state = TState::Playing;
  // The FluidSynth player is never stopped (a stop followed soon by a play leaves it stopped):
  // pausing only holds the synthesizer still. It needs starting the first time and after it has
  // run out by itself beyond the end of the piece.
  if (fluid_player_get_status(m_player) != FLUID_PLAYER_PLAYING) fluid_player_play(m_player);
  m_render = true;
  if (IsSilent() && !m_manualClock) {
    m_silentElapsed.start();
    m_silentFrames = 0;
    m_silentClock->start();
  }
}

void TMediaPlayer::Pause() { Halt(TState::Paused); }

void TMediaPlayer::Stop() { Halt(TState::Stopped); }

void TMediaPlayer::Halt(TState state) {
  if (m_state == TState::Closed) return;
  m_render = false;  // also cuts the tail after the end of a piece
  m_silentClock->stop();
  if (m_state == TState::Playing || state == TState::Stopped) m_state = state;
  if (m_notificationPending) CompleteNotification(false);
  SetButtons(true, false);
}

void TMediaPlayer::Rewind() {
  if (m_state == TState::Closed) return;
  if (m_state == TState::Playing) {
    m_silentClock->stop();
    m_state = TState::Stopped;
    if (m_notificationPending) CompleteNotification(false);
  }
  RewindDevice();
}

void TMediaPlayer::RewindDevice() {
  m_render = false;  // nothing sounds from the new place until the next play
  m_endArmed = false;
  ++m_generation;
  m_endReached = false;
  m_atEnd = false;
  // A player that has not started yet is at the start already. The seek itself is done by the
  // player before it plays anything more.
  if (fluid_player_get_status(m_player) != FLUID_PLAYER_READY) fluid_player_seek(m_player, 0);
}

bool TMediaPlayer::IsPlaying() const { return m_state == TState::Playing; }

int TMediaPlayer::Position() const {
  return m_player != nullptr ? fluid_player_get_current_tick(m_player) : 0;
}

void TMediaPlayer::CompleteNotification(bool successful) {
  m_notificationPending = false;
  QMetaObject::invokeMethod(
      this, [this, successful] { emit Notify(successful); }, Qt::QueuedConnection);
}

// Runs on the thread that renders the music, at each step of the piece. The end of the music is
// the last event's tick: the player's own status says "done" only seconds later.
int TMediaPlayer::OnTick(void* data, int tick) {
  auto* self = static_cast<TMediaPlayer*>(data);
  const unsigned generation = self->m_generation.load();
  if (tick < fluid_player_get_total_ticks(self->m_player)) {
    self->m_endArmed = true;
  } else if (self->m_endArmed.exchange(false)) {
    self->m_endReached = true;
    QMetaObject::invokeMethod(
        self, [self, generation] { self->PieceEnded(generation); }, Qt::QueuedConnection);
  }
  return FLUID_OK;
}

void TMediaPlayer::PieceEnded(unsigned generation) {
  if (generation != m_generation.load()) return;  // rewound or closed since
  m_atEnd = true;
  if (m_state != TState::Playing) return;  // paused or stopped just before: already notified
  m_state = TState::Stopped;
  m_silentClock->stop();
  SetButtons(true, false);
  if (m_notificationPending) {
    m_notificationPending = false;
    emit Notify(true);
  }
}

// Runs on FluidSynth's audio thread, with the buffers zeroed.
int TMediaPlayer::RenderAudio(void* data, int len, int nfx, float* fx[], int nout, float* out[]) {
  auto* self = static_cast<TMediaPlayer*>(data);
  if (!self->m_render.load()) return FLUID_OK;  // held still: paused, stopped or rewound
  if (nfx == 0 && nout >= 2) {  // no separate effect outputs: mix reverb and chorus into the music
    float* effects[4] = {out[0], out[1], out[0], out[1]};
    return fluid_synth_process(self->m_synth, len, 4, effects, nout, out);
  }
  return fluid_synth_process(self->m_synth, len, nfx, fx, nout, out);
}

void TMediaPlayer::RenderSilently(std::int64_t frames) {
  m_scratch.resize(2 * kSilentChunkFrames);
  while (frames > 0 && m_render && !m_endReached) {
    const int chunk = static_cast<int>(std::min<std::int64_t>(frames, kSilentChunkFrames));
    fluid_synth_write_s16(m_synth, chunk, m_scratch.data(), 0, 2, m_scratch.data(), 1, 2);
    frames -= chunk;
  }
}

void TMediaPlayer::SilentClockTick() {
  const std::int64_t due = m_silentElapsed.nsecsElapsed() / 1000 * m_sampleRate / 1000000;
  // After a long stall (a blocked event loop) the music goes on from there instead of racing.
  const std::int64_t frames = std::min<std::int64_t>(due - m_silentFrames, m_sampleRate);
  m_silentFrames = due;
  RenderSilently(frames);
}

void TMediaPlayer::Advance(double seconds) {
  if (!m_manualClock || m_synth == nullptr || seconds <= 0) return;
  RenderSilently(std::llround(seconds * m_sampleRate));
}
