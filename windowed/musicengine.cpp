// SPDX-License-Identifier: GPL-2.0-or-later
// The sounding music engine: a FluidSynth synthesizer with a General MIDI soundfont and a MIDI
// file player, heard through the first sound output that opens. Nothing of FluidSynth is seen
// outside this file.
//
// The FluidSynth library is opened when the music is loaded, after the window shows: linked to
// the program, it and the sixty libraries it needs would be loaded before the window.
#include "musicengine.h"

#include <dlfcn.h>
#include <fluidsynth.h>

#include <QMetaObject>
#include <QObject>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>

namespace {

// The library of the FluidSynth 2.2 and later that the header describes (Debian's libfluidsynth3).
static_assert(FLUIDSYNTH_VERSION_MAJOR == 2 && FLUIDSYNTH_VERSION_MINOR >= 2);
constexpr const char* kFluidSynthLibrary = "libfluidsynth.so.3";

// clang-format off
#define LITERFAL_FLUID_FUNCTIONS(X)                                                            \
  X(new_fluid_settings) X(delete_fluid_settings) X(fluid_settings_setstr)                      \
  X(fluid_settings_dupstr) X(fluid_free) X(new_fluid_synth) X(delete_fluid_synth)             \
  X(fluid_synth_sfload) X(fluid_synth_process) X(new_fluid_audio_driver2)                      \
  X(delete_fluid_audio_driver) X(new_fluid_player) X(delete_fluid_player)                      \
  X(fluid_player_add_mem) X(fluid_player_set_tick_callback) X(fluid_player_get_status)         \
  X(fluid_player_play) X(fluid_player_seek) X(fluid_player_get_current_tick)                   \
  X(fluid_player_get_total_ticks) X(fluid_set_log_function)
// clang-format on

// The functions of the library, by their own names.
struct TFluidSynth {
// The name is a declarator here and cannot stand in parentheses.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define LITERFAL_POINTER(name) decltype(&::name) name = nullptr;
  LITERFAL_FLUID_FUNCTIONS(LITERFAL_POINTER)
#undef LITERFAL_POINTER
  void* library = nullptr;
};

// The library, opened the first time it is asked for; throws when it cannot be opened.
const TFluidSynth& FluidSynth() {
  static const TFluidSynth* const loaded = []() -> const TFluidSynth* {
    static TFluidSynth fluid;
    fluid.library = dlopen(kFluidSynthLibrary, RTLD_NOW | RTLD_LOCAL);
    if (fluid.library == nullptr) return nullptr;
#define LITERFAL_RESOLVE(name)                                                      \
  fluid.name = reinterpret_cast<decltype(fluid.name)>(dlsym(fluid.library, #name)); \
  if (fluid.name == nullptr) return nullptr;
    LITERFAL_FLUID_FUNCTIONS(LITERFAL_RESOLVE)
#undef LITERFAL_RESOLVE
    return &fluid;
  }();
  if (loaded == nullptr) {
    throw std::runtime_error(std::string("La MIDI-sintezilo ne povis starti: mankas ") +
                             kFluidSynthLibrary);
  }
  return *loaded;
}

// Where Debian's General MIDI soundfonts live; the small TimGM6mb comes with FluidSynth's runtime.
const char* const kSoundfonts[] = {
    "/usr/share/sounds/sf2/TimGM6mb.sf2",   "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/soundfonts/default.sf2",
    "/usr/share/soundfonts/FluidR3_GM.sf2",
};

// Audio outputs to try in order; FluidSynth's default does not fall back by itself.
const char* const kAudioDrivers[] = {"pulseaudio", "alsa"};

constexpr int kLogLevels = FLUID_DBG + 1;

// Silences FluidSynth's log (and ALSA's own error printer) while we try things that are allowed to
// fail: an audio output that is not there is not worth a screenful of errors.
class TQuietLog {
 public:
  explicit TQuietLog(const TFluidSynth& fluid) : fluid_(fluid) {
    for (int level = FLUID_PANIC; level < kLogLevels; ++level) {
      previous_[level] = fluid_.fluid_set_log_function(level, nullptr, nullptr);
    }
    // libasound is loaded with FluidSynth; look its hook up rather than link it for this alone.
    alsaSetHandler_ =
        reinterpret_cast<AlsaSetHandler>(dlsym(fluid_.library, "snd_lib_error_set_handler"));
    if (alsaSetHandler_ != nullptr) alsaSetHandler_(&IgnoreAlsaError);
  }
  ~TQuietLog() {
    for (int level = FLUID_PANIC; level < kLogLevels; ++level) {
      fluid_.fluid_set_log_function(level, previous_[level], nullptr);
    }
    if (alsaSetHandler_ != nullptr) alsaSetHandler_(nullptr);
  }
  TQuietLog(const TQuietLog&) = delete;
  TQuietLog& operator=(const TQuietLog&) = delete;

 private:
  using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
  using AlsaSetHandler = int (*)(AlsaErrorHandler);
  static void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

  const TFluidSynth& fluid_;
  fluid_log_function_t previous_[kLogLevels] = {};
  AlsaSetHandler alsaSetHandler_ = nullptr;
};

// A soundfont file begins as a RIFF file of the form "sfbk".
bool HasSoundfontForm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char head[12] = {};
  return in.read(head, sizeof head) && std::string_view(head, 4) == "RIFF" &&
         std::string_view(head + 8, 4) == "sfbk";
}

class TFluidEngine final : public TMusicEngine {
 public:
  TFluidEngine() : fluid_(FluidSynth()) {
    settings_ = fluid_.new_fluid_settings();
    if (settings_ == nullptr) throw std::runtime_error("La MIDI-sintezilo ne povis starti");
    // The player follows the rendered samples, so it keeps time with what is heard.
    fluid_.fluid_settings_setstr(settings_, "player.timing-source", "sample");
    synth_ = fluid_.new_fluid_synth(settings_);
    if (synth_ == nullptr) throw std::runtime_error("La MIDI-sintezilo ne povis starti");
  }

  ~TFluidEngine() override {
    render_ = false;
    // The audio thread ends here, before anything it uses goes away.
    if (audio_ != nullptr) fluid_.delete_fluid_audio_driver(audio_);
    if (player_ != nullptr) fluid_.delete_fluid_player(player_);
    fluid_.delete_fluid_synth(synth_);
    fluid_.delete_fluid_settings(settings_);
  }
  TFluidEngine(const TFluidEngine&) = delete;
  TFluidEngine& operator=(const TFluidEngine&) = delete;

  bool OpenAudioOutput() {
    TQuietLog quiet(fluid_);
    for (const char* driver : kAudioDrivers) {
      fluid_.fluid_settings_setstr(settings_, "audio.driver", driver);
      audio_ = fluid_.new_fluid_audio_driver2(settings_, &TFluidEngine::RenderAudio, this);
      if (audio_ != nullptr) return true;
    }
    return false;
  }

  void Load(const TMusic& music) {
    bool loaded = false;
    {
      TQuietLog quiet(fluid_);
      loaded = fluid_.fluid_synth_sfload(synth_, music.soundfont.c_str(), 1) != FLUID_FAILED;
    }
    if (!loaded) throw std::runtime_error("La sonbanko " + music.soundfont + " estas difektita");
    player_ = fluid_.new_fluid_player(synth_);
    if (player_ == nullptr ||
        fluid_.fluid_player_add_mem(player_, music.bytes.data(), music.bytes.size()) != FLUID_OK) {
      throw std::runtime_error("La MIDI-sekvencilo ne povis starti");
    }
    fluid_.fluid_player_set_tick_callback(player_, &TFluidEngine::OnTick, this);
  }

  void Play() override {
    // The FluidSynth player is never stopped (a stop followed soon by a play leaves it
    // stopped): holding only holds the synthesizer still. It needs starting the first time and
    // after it has run out by itself beyond the end of the piece.
    if (fluid_.fluid_player_get_status(player_) != FLUID_PLAYER_PLAYING)
      fluid_.fluid_player_play(player_);
    render_ = true;
  }

  void Hold() override { render_ = false; }  // also cuts the tail after the end of a piece

  void Rewind() override {
    render_ = false;  // nothing sounds from the new place until the next play
    endArmed_ = false;
    ++generation_;
    endReached_ = false;
    // A player that has not started yet is at the start already. The seek itself is done by
    // the player before it plays anything more.
    if (fluid_.fluid_player_get_status(player_) != FLUID_PLAYER_READY)
      fluid_.fluid_player_seek(player_, 0);
  }

  std::uint32_t Position() const override {
    return static_cast<std::uint32_t>(std::max(0, fluid_.fluid_player_get_current_tick(player_)));
  }

 private:
  // Runs on the audio thread at each step of the piece. The end of the music is the last
  // event's tick: the player's own status says "done" only seconds later.
  static int OnTick(void* data, int tick) {
    auto* self = static_cast<TFluidEngine*>(data);
    const unsigned generation = self->generation_.load();
    if (tick < self->fluid_.fluid_player_get_total_ticks(self->player_)) {
      self->endArmed_ = true;
    } else if (self->endArmed_.exchange(false)) {
      self->endReached_ = true;
      QMetaObject::invokeMethod(
          &self->context_,
          [self, generation] {
            // A rewind since then makes the report late: it belongs to the piece before.
            if (generation == self->generation_.load() && self->OnPieceEnd) self->OnPieceEnd();
          },
          Qt::QueuedConnection);
    }
    return FLUID_OK;
  }

  // Runs on the audio thread, with the buffers zeroed.
  static int RenderAudio(void* data, int len, int nfx, float* fx[], int nout, float* out[]) {
    auto* self = static_cast<TFluidEngine*>(data);
    if (!self->render_.load()) return FLUID_OK;  // held still, or not loaded yet
    if (nfx == 0 && nout >= 2) {  // no separate effect outputs: mix reverb and chorus in
      float* effects[4] = {out[0], out[1], out[0], out[1]};
      return self->fluid_.fluid_synth_process(self->synth_, len, 4, effects, nout, out);
    }
    return self->fluid_.fluid_synth_process(self->synth_, len, nfx, fx, nout, out);
  }

  const TFluidSynth& fluid_;
  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
  fluid_player_t* player_ = nullptr;
  fluid_audio_driver_t* audio_ = nullptr;
  QObject context_;  // lives on the event loop's thread: the end reports go there

  // Shared with FluidSynth's audio thread.
  std::atomic<bool> render_{false};      // the synthesizer may run (playing, or a tail)
  std::atomic<bool> endArmed_{false};    // the piece was seen before its end since its start
  std::atomic<bool> endReached_{false};  // the end was reached and reported
  std::atomic<unsigned> generation_{0};  // changes with each rewind
};

}  // namespace

namespace {

// FluidSynth's own default soundfont, or an empty string. Opens the library: asked only when
// none of the usual places has a soundfont.
std::string BuiltInSoundfont() {
  std::string path;
  try {
    const TFluidSynth& fl = FluidSynth();
    if (fluid_settings_t* settings = fl.new_fluid_settings()) {
      char* builtIn = nullptr;
      if (fl.fluid_settings_dupstr(settings, "synth.default-soundfont", &builtIn) == FLUID_OK &&
          builtIn != nullptr) {
        path = builtIn;
        fl.fluid_free(builtIn);
      }
      fl.delete_fluid_settings(settings);
    }
  } catch (const std::runtime_error&) {
    // No library: no default either.
  }
  return path;
}

// The first soundfont of `candidates` that is there and has its form; `broken` gets the first
// one that is there without it.
std::string FirstSoundfont(const std::vector<std::string>& candidates, std::string& broken) {
  for (const std::string& path : candidates) {
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error)) continue;
    if (HasSoundfontForm(path)) return path;
    if (broken.empty()) broken = path;
  }
  return {};
}

}  // namespace

std::string FindSoundfont() {
  std::string broken;
  std::string found = FirstSoundfont({std::begin(kSoundfonts), std::end(kSoundfonts)}, broken);
  if (found.empty()) found = FirstSoundfont({BuiltInSoundfont()}, broken);
  if (!found.empty()) return found;
  if (!broken.empty()) throw std::runtime_error("La sonbanko " + broken + " estas difektita");
  throw std::runtime_error(
      "Mankas aparato por ludi MIDI-muzikon: neniu General MIDI-sonbanko trovigis (ekzemple "
      "/usr/share/sounds/sf2/TimGM6mb.sf2; instalu la pakon timgm6mb-soundfont)");
}

std::unique_ptr<TMusicEngine> OpenSoundingEngine(const TMusic& music) {
  auto engine = std::make_unique<TFluidEngine>();
  if (!engine->OpenAudioOutput()) return nullptr;
  engine->Load(music);
  return engine;
}
