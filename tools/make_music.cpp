// SPDX-License-Identifier: GPL-2.0-or-later
// Makes the windowed program's music "muziko.mid", a cheerful tune of our own.
//
//   make_music OUTPUT_FILE
//
// A folk dance in G major, 4/4 at 132 beats a minute: a bar of accompaniment to start,
// then the tune twice through (A A' B A, four bars each), the first time on the flute, the
// second on the accordion with a glockenspiel an octave above, and a closing chord. Under
// the tune an oom-pah accompaniment: tuba on the strong beats, guitar chords on the weak
// ones, kick drum, hi-hat and tambourine on General MIDI's percussion channel. 34 bars,
// about 62 seconds; the game plays it in a loop.
//
// The file is a standard MIDI file of format 1: a tempo track and one track per part,
// 480 ticks to the quarter note.

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int kQuarter = 480;  // ticks
constexpr int kEighth = kQuarter / 2;
constexpr int kHalf = kQuarter * 2;
constexpr int kBar = kQuarter * 4;
constexpr int kBeatsPerMinute = 132;

// Pitches by name, MIDI numbers.
enum Pitch : int {
  kRest = 0,
  D2 = 38,
  E2 = 40,
  G2 = 43,
  A2 = 45,
  C3 = 48,
  D3 = 50,
  G3 = 55,
  A3 = 57,
  B3 = 59,
  C4 = 60,
  D4 = 62,
  E4 = 64,
  Fs4 = 66,
  G4 = 67,
  A4 = 69,
  B4 = 71,
  C5 = 72,
  D5 = 74,
  E5 = 76,
  Fs5 = 78,
  G5 = 79,
};

struct Note {
  int pitch;
  int length;  // ticks
};

constexpr Note q(int p) { return {p, kQuarter}; }
constexpr Note e(int p) { return {p, kEighth}; }
constexpr Note h(int p) { return {p, kHalf}; }

using Phrase = std::vector<Note>;

// The tune, four bars a phrase.
const Phrase kOpening = {
    e(D5), e(B4), e(G4), e(B4), q(D5), q(G5),                 // G
    q(E5), e(C5), e(E5), q(D5), q(B4),                        // C, G
    e(C5), e(B4), e(A4), e(C5), e(A4), e(Fs4), e(A4), e(C5),  // Am, D7
};
const Phrase kHomeEnding = {q(B4), q(A4), h(G4)};                                 // G
const Phrase kRisingEnding = {q(G4), e(A4), e(B4), e(C5), e(D5), e(E5), e(Fs5)};  // G, D7
const Phrase kMiddle = {
    q(G5),  e(E5), e(G5), q(E5), q(C5),                       // C
    q(D5),  e(B4), e(D5), q(B4), q(G4),                       // G
    e(A4),  e(B4), e(C5), e(D5), e(E5), e(D5), e(C5), e(A4),  // Am, D
    q(Fs5), e(E5), e(D5), q(C5), q(A4),                       // D7
};

enum Chord { G, C, D, D7, Am };

// Two chords a bar, one for each half.
using Harmony = std::vector<Chord>;
const Harmony kOpeningChords = {G, G, C, G, Am, D7};
const Harmony kHomeChords = {G, G};
const Harmony kRisingChords = {G, D7};
const Harmony kMiddleChords = {C, C, G, G, Am, D, D7, D7};

struct Voicing {
  int bass_root, bass_fifth;
  std::vector<int> guitar;
};

Voicing VoicingOf(Chord c) {
  switch (c) {
    case G:
      return {G2, D2, {G3, B3, D4}};
    case C:
      return {C3, G2, {G3, C4, E4}};
    case D:
      return {D3, A2, {A3, D4, Fs4}};
    case D7:
      return {D3, A2, {A3, C4, Fs4}};
    case Am:
      return {A2, E2, {A3, C4, E4}};
  }
  return {};
}

struct Event {
  int tick;
  int order;  // at the same tick: note-offs (0) before control events (1) before note-ons (2)
  std::vector<std::uint8_t> bytes;
};

class Track {
 public:
  explicit Track(std::string name) { Meta(0, 0x03, {name.begin(), name.end()}); }

  void Meta(int tick, std::uint8_t type, std::vector<std::uint8_t> data) {
    std::vector<std::uint8_t> b{0xFF, type};
    AppendLength(b, static_cast<std::uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    events_.push_back({tick, 1, b});
  }
  void Program(int channel, int program) {
    events_.push_back(
        {0, 1, {static_cast<std::uint8_t>(0xC0 | channel), static_cast<std::uint8_t>(program)}});
  }
  void Control(int channel, int control, int value, int tick = 0) {
    events_.push_back({tick,
                       1,
                       {static_cast<std::uint8_t>(0xB0 | channel),
                        static_cast<std::uint8_t>(control), static_cast<std::uint8_t>(value)}});
  }
  void Play(int channel, int tick, int length, int pitch, int velocity) {
    events_.push_back({tick,
                       2,
                       {static_cast<std::uint8_t>(0x90 | channel), static_cast<std::uint8_t>(pitch),
                        static_cast<std::uint8_t>(velocity)}});
    events_.push_back(
        {tick + length,
         0,
         {static_cast<std::uint8_t>(0x80 | channel), static_cast<std::uint8_t>(pitch), 64}});
  }

  // The chunk, its events in time order and closed by end-of-track at the given tick.
  std::vector<std::uint8_t> Chunk(int end_tick) const {
    std::vector<Event> sorted = events_;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Event& a, const Event& b) {
      return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    std::vector<std::uint8_t> data;
    int now = 0;
    for (const Event& ev : sorted) {
      AppendLength(data, static_cast<std::uint32_t>(ev.tick - now));
      data.insert(data.end(), ev.bytes.begin(), ev.bytes.end());
      now = ev.tick;
    }
    AppendLength(data, static_cast<std::uint32_t>(std::max(0, end_tick - now)));
    data.insert(data.end(), {0xFF, 0x2F, 0x00});

    std::vector<std::uint8_t> chunk{'M', 'T', 'r', 'k'};
    AppendBig(chunk, static_cast<std::uint32_t>(data.size()), 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    return chunk;
  }

  static void AppendBig(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }

 private:
  // A variable-length quantity: seven bits a byte, most significant first.
  static void AppendLength(std::vector<std::uint8_t>& out, std::uint32_t v) {
    std::uint8_t groups[5];
    int n = 0;
    do {
      groups[n++] = static_cast<std::uint8_t>(v & 0x7F);
      v >>= 7;
    } while (v != 0);
    while (n > 1) out.push_back(static_cast<std::uint8_t>(groups[--n] | 0x80));
    out.push_back(groups[0]);
  }

  std::vector<Event> events_;
};

// General MIDI channels (from 0) and programs (from 0).
constexpr int kFluteChannel = 0, kFlute = 73;
constexpr int kAccordionChannel = 1, kAccordion = 21;
constexpr int kGlockenspielChannel = 2, kGlockenspiel = 9;
constexpr int kGuitarChannel = 3, kGuitar = 24;  // nylon strings
constexpr int kTubaChannel = 4, kTuba = 58;
constexpr int kDrumChannel = 9;
constexpr int kKick = 36, kHiHat = 42, kTambourine = 54, kCrash = 49;

// Plays a phrase from the given tick on; notes are held for most of their length so that
// repeated notes stay apart. Returns the tick after the phrase.
int PlayPhrase(Track& t, int channel, int tick, const Phrase& phrase, int velocity,
               int transpose = 0) {
  for (const Note& n : phrase) {
    if (n.pitch != kRest) t.Play(channel, tick, n.length * 7 / 8, n.pitch + transpose, velocity);
    tick += n.length;
  }
  return tick;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_music OUTPUT_FILE\n";
    return 2;
  }

  // One pass of the tune: A, A with the rising ending, B, A. Each A is the opening
  // followed by an ending.
  struct Part {
    const Phrase* opening;
    const Phrase* ending;
  };
  const std::vector<Part> pass = {{&kOpening, &kHomeEnding},
                                  {&kOpening, &kRisingEnding},
                                  {&kMiddle, nullptr},
                                  {&kOpening, &kHomeEnding}};

  Track tempo("Muziko");
  tempo.Meta(0, 0x58, {4, 2, 24, 8});  // 4/4, a click a quarter, 8 32nds a quarter
  tempo.Meta(0, 0x59, {1, 0});         // G major
  const std::uint32_t micros = 60'000'000 / kBeatsPerMinute;
  tempo.Meta(0, 0x51,
             {static_cast<std::uint8_t>(micros >> 16), static_cast<std::uint8_t>(micros >> 8),
              static_cast<std::uint8_t>(micros)});

  Track flute("Flute"), accordion("Accordion"), glockenspiel("Glockenspiel"), guitar("Guitar"),
      tuba("Tuba"), drums("Drums");
  flute.Program(kFluteChannel, kFlute);
  accordion.Program(kAccordionChannel, kAccordion);
  glockenspiel.Program(kGlockenspielChannel, kGlockenspiel);
  guitar.Program(kGuitarChannel, kGuitar);
  tuba.Program(kTubaChannel, kTuba);
  // Volume (7), pan (10) and a little reverb (91) for each part.
  const struct {
    Track* track;
    int channel, volume, pan;
  } mix[] = {{&flute, kFluteChannel, 110, 64},
             {&accordion, kAccordionChannel, 127, 58},
             {&glockenspiel, kGlockenspielChannel, 70, 76},
             {&guitar, kGuitarChannel, 85, 44},
             {&tuba, kTubaChannel, 100, 64},
             {&drums, kDrumChannel, 90, 64}};
  for (const auto& m : mix) {
    m.track->Control(m.channel, 7, m.volume);
    m.track->Control(m.channel, 10, m.pan);
    m.track->Control(m.channel, 91, 40);
  }

  // The chords of the whole piece, half a bar each, and where the tune starts.
  Harmony chords = {G, G};  // the bar before the tune
  const int tune_start = kBar;
  int tick = tune_start;
  for (int round = 0; round < 2; ++round) {
    for (const Part& part : pass) {
      const bool second = round == 1;
      Track& melody = second ? accordion : flute;
      const int channel = second ? kAccordionChannel : kFluteChannel;
      const int start = tick;
      tick = PlayPhrase(melody, channel, tick, *part.opening, second ? 112 : 104);
      if (part.ending) tick = PlayPhrase(melody, channel, tick, *part.ending, second ? 112 : 104);
      if (second) {
        int t = PlayPhrase(glockenspiel, kGlockenspielChannel, start, *part.opening, 60, 12);
        if (part.ending) PlayPhrase(glockenspiel, kGlockenspielChannel, t, *part.ending, 60, 12);
      }
      const Harmony& first = part.opening == &kMiddle ? kMiddleChords : kOpeningChords;
      chords.insert(chords.end(), first.begin(), first.end());
      if (part.ending == &kHomeEnding)
        chords.insert(chords.end(), kHomeChords.begin(), kHomeChords.end());
      if (part.ending == &kRisingEnding)
        chords.insert(chords.end(), kRisingChords.begin(), kRisingChords.end());
    }
  }
  const int final_bar = tick;
  const int end = final_bar + kBar;

  // Oom-pah: the bass on beats one and three (the root, or the fifth when the chord stays
  // for the whole bar), the guitar on beats two and four.
  for (size_t i = 0; i < chords.size(); ++i) {
    const int half = static_cast<int>(i) * kHalf;
    const Voicing v = VoicingOf(chords[i]);
    const bool held = i % 2 == 1 && chords[i] == chords[i - 1];
    tuba.Play(kTubaChannel, half, kQuarter * 3 / 4, held ? v.bass_fifth : v.bass_root, 92);
    for (int p : v.guitar) guitar.Play(kGuitarChannel, half + kQuarter, kQuarter / 2, p, 62);
  }
  // The closing chord, held for the whole last bar.
  const Voicing home = VoicingOf(G);
  tuba.Play(kTubaChannel, final_bar, kBar - kEighth, home.bass_root, 96);
  for (int p : home.guitar) guitar.Play(kGuitarChannel, final_bar, kBar - kEighth, p, 70);
  accordion.Play(kAccordionChannel, final_bar, kBar - kEighth, G4, 92);
  glockenspiel.Play(kGlockenspielChannel, final_bar, kHalf, G5, 60);

  // Percussion: kick on one and three, hi-hat on every eighth (softer off the beat),
  // tambourine on two and four from the tune's second pass on.
  const int second_pass = tune_start + 16 * kBar;
  for (int t = 0; t < final_bar; t += kEighth) {
    const int in_bar = t % kBar;
    if (in_bar % kHalf == 0) drums.Play(kDrumChannel, t, kEighth, kKick, in_bar == 0 ? 88 : 76);
    drums.Play(kDrumChannel, t, kEighth / 2, kHiHat, t % kQuarter == 0 ? 58 : 40);
    if (t >= second_pass && in_bar % kHalf == kQuarter)
      drums.Play(kDrumChannel, t, kEighth, kTambourine, 52);
  }
  drums.Play(kDrumChannel, final_bar, kEighth, kKick, 96);
  drums.Play(kDrumChannel, final_bar, kQuarter, kCrash, 70);
  // Silence every part at the very end, cymbal and reverb included, so that the piece
  // ends with its last bar and starts again from the top without a pause.
  for (const auto& m : mix) m.track->Control(m.channel, 120, 0, end);

  std::vector<std::uint8_t> file{'M', 'T', 'h', 'd'};
  Track::AppendBig(file, 6, 4);
  Track::AppendBig(file, 1, 2);  // format 1
  const std::vector<const Track*> tracks = {&tempo,  &flute, &accordion, &glockenspiel,
                                            &guitar, &tuba,  &drums};
  Track::AppendBig(file, static_cast<std::uint32_t>(tracks.size()), 2);
  Track::AppendBig(file, kQuarter, 2);
  for (const Track* t : tracks) {
    const std::vector<std::uint8_t> chunk = t->Chunk(end);
    file.insert(file.end(), chunk.begin(), chunk.end());
  }

  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  out.close();
  if (!out) {
    std::cerr << "make_music: cannot write " << argv[1] << '\n';
    return 1;
  }
  return 0;
}
