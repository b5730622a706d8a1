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
  explicit TQuietLog(const TFluidSynth& fluid) : m_fluid(fluid) {
    for (int level = FLUID_PANIC; level < kLogLevels; ++level) {
      m_previous[level] = m_fluid.fluid_set_log_function(level, nullptr, nullptr);
    }
    // libasound is loaded with FluidSynth; look its hook up rather than link it for this alone.
    m_alsaSetHandler =
        reinterpret_cast<AlsaSetHandler>(dlsym(m_fluid.library, "snd_lib_error_set_handler"));
    if (m_alsaSetHandler != nullptr) m_alsaSetHandler(&IgnoreAlsaError);
  }
  ~TQuietLog() {
    for (int level = FLUID_PANIC; level < kLogLevels; ++level) {
      m_fluid.fluid_set_log_function(level, m_previous[level], nullptr);
    }
    if (m_alsaSetHandler != nullptr) m_alsaSetHandler(nullptr);
  }
  TQuietLog(const TQuietLog&) = delete;
  TQuietLog& operator=(const TQuietLog&) = delete;

 private:
  using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
  using AlsaSetHandler = int (*)(AlsaErrorHandler);
  static void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

  const TFluidSynth& m_fluid;
  fluid_log_function_t m_previous[kLogLevels] = {};
  AlsaSetHandler m_alsaSetHandler = nullptr;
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
  TFluidEngine() : fl(FluidSynth()) {
    m_settings = fl.new_fluid_settings();
    if (m_settings == nullptr) throw std::runtime_error("La MIDI-sintezilo ne povis starti");
    // The player follows the rendered samples, so it keeps time with what is heard.
    fl.fluid_settings_setstr(m_settings, "player.timing-source", "sample");
    m_synth = fl.new_fluid_synth(m_settings);
    if (m_synth == nullptr) throw std::runtime_error("La MIDI-sintezilo ne povis starti");
  }

  ~TFluidEngine() override {
    m_render = false;
    // The audio thread ends here, before anything it uses goes away.
    if (m_audio != nullptr) fl.delete_fluid_audio_driver(m_audio);
    if (m_player != nullptr) fl.delete_fluid_player(m_player);
    fl.delete_fluid_synth(m_synth);
    fl.delete_fluid_settings(m_settings);
  }
  TFluidEngine(const TFluidEngine&) = delete;
  TFluidEngine& operator=(const TFluidEngine&) = delete;

  bool OpenAudioOutput() {
    TQuietLog quiet(fl);
    for (const char* driver : kAudioDrivers) {
      fl.fluid_settings_setstr(m_settings, "audio.driver", driver);
      m_audio = fl.new_fluid_audio_driver2(m_settings, &TFluidEngine::RenderAudio, this);
      if (m_audio != nullptr) return true;
    }
    return false;
  }

  void Load(const TMusic& music) {
    bool loaded = false;
    {
      TQuietLog quiet(fl);
      loaded = fl.fluid_synth_sfload(m_synth, music.soundfont.c_str(), 1) != FLUID_FAILED;
    }
    if (!loaded) throw std::runtime_error("La sonbanko " + music.soundfont + " estas difektita");
    m_player = fl.new_fluid_player(m_synth);
    if (m_player == nullptr ||
        fl.fluid_player_add_mem(m_player, music.bytes.data(), music.bytes.size()) != FLUID_OK) {
      throw std::runtime_error("La MIDI-sekvencilo ne povis starti");
    }
    fl.fluid_player_set_tick_callback(m_player, &TFluidEngine::OnTick, this);
  }

  void Play() override {
    // The FluidSynth player is never stopped (a stop followed soon by a play leaves it
    // stopped): holding only holds the synthesizer still. It needs starting the first time and
    // after it has run out by itself beyond the end of the piece.
    if (fl.fluid_player_get_status(m_player) != FLUID_PLAYER_PLAYING)
      fl.fluid_player_play(m_player);
    m_render = true;
  }

  void Hold() override { m_render = false; }  // also cuts the tail after the end of a piece

  void Rewind() override {
    m_render = false;  // nothing sounds from the new place until the next play
    m_endArmed = false;
    ++m_generation;
    m_endReached = false;
    // A player that has not started yet is at the start already. The seek itself is done by
    // the player before it plays anything more.
    if (fl.fluid_player_get_status(m_player) != FLUID_PLAYER_READY)
      fl.fluid_player_seek(m_player, 0);
  }

  std::uint32_t Position() const override {
    return static_cast<std::uint32_t>(std::max(0, fl.fluid_player_get_current_tick(m_player)));
  }

 private:
  // Runs on the audio thread at each step of the piece. The end of the music is the last
  // event's tick: the player's own status says "done" only seconds later.
  static int OnTick(void* data, int tick) {
    auto* self = static_cast<TFluidEngine*>(data);
    const unsigned generation = self->m_generation.load();
    if (tick < self->fl.fluid_player_get_total_ticks(self->m_player)) {
      self->m_endArmed = true;
    } else if (self->m_endArmed.exchange(false)) {
      self->m_endReached = true;
      QMetaObject::invokeMethod(
          &self->m_context,
          [self, generation] {
            // A rewind since then makes the report late: it belongs to the piece before.
            if (generation == self->m_generation.load() && self->PieceEnded) self->PieceEnded();
          },
          Qt::QueuedConnection);
    }
    return FLUID_OK;
  }

  // Runs on the audio thread, with the buffers zeroed.
  static int RenderAudio(void* data, int len, int nfx, float* fx[], int nout, float* out[]) {
    auto* self = static_cast<TFluidEngine*>(data);
    if (!self->m_render.load()) return FLUID_OK;  // held still, or not loaded yet
    if (nfx == 0 && nout >= 2) {  // no separate effect outputs: mix reverb and chorus in
      float* effects[4] = {out[0], out[1], out[0], out[1]};
      return self->fl.fluid_synth_process(self->m_synth, len, 4, effects, nout, out);
    }
    return self->fl.fluid_synth_process(self->m_synth, len, nfx, fx, nout, out);
  }

  const TFluidSynth& fl;
  fluid_settings_t* m_settings = nullptr;
  fluid_synth_t* m_synth = nullptr;
  fluid_player_t* m_player = nullptr;
  fluid_audio_driver_t* m_audio = nullptr;
  QObject m_context;  // lives on the event loop's thread: the end reports go there

  // Shared with FluidSynth's audio thread.
  std::atomic<bool> m_render{false};      // the synthesizer may run (playing, or a tail)
  std::atomic<bool> m_endArmed{false};    // the piece was seen before its end since its start
  std::atomic<bool> m_endReached{false};  // the end was reached and reported
  std::atomic<unsigned> m_generation{0};  // changes with each rewind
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
