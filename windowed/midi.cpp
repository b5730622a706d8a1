// SPDX-License-Identifier: GPL-2.0-or-later
#include "midi.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace literfal {

namespace {

// Used until the first tempo event takes effect: 120 quarter notes a minute.
constexpr std::uint32_t kDefaultTempo = 500000;  // microseconds a quarter note

// Reads one chunk's events; `problem` gets the first fault found.
class TrackReader {
 public:
  // `at` must not lie beyond `end`, nor `end` beyond the bytes: CheckMidi tests the chunk length
  // against the file before it makes a reader.
  TrackReader(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t end)
      : bytes_(bytes), pos_(at), end_(end) {}

  // Runs to the end of the chunk, with no special case for an end-of-track event. On a fault the
  // events read before it stay in `events`.
  std::string Read(std::vector<MidiEvent>& events) {
    std::uint32_t tick = 0;
    std::uint8_t runningStatus = 0;
    while (pos_ < end_) {
      std::uint32_t delta = 0;
      if (!VarLength(delta)) return "trako havas difektitan tempon de evento";
      tick += delta;
      if (pos_ >= end_) return "trako finigas meze de evento";
      MidiEvent event;
      event.tick = tick;
      event.status = bytes_[pos_];
      if (event.status >= 0x80) {
        // Only a real status byte is consumed. In 90 3C 40 00 3E 40 the second event, after its
        // delta of 0, starts with 3E: the status 90 is reused and 3E is left to be copied as data.
        ++pos_;
      } else if (runningStatus != 0) {
        event.status = runningStatus;
      } else {
        return "trako havas datumojn sen evento";
      }
      std::uint32_t length = 0;
      if (event.status == 0xFF) {  // meta event: type, length, data
        if (pos_ >= end_) return "trako finigas meze de evento";
        event.metaType = bytes_[pos_++];
        if (!VarLength(length)) return "trako havas difektitan longon de evento";
        // A data byte straight after a meta or system exclusive event has no status to reuse and
        // is refused.
        runningStatus = 0;
      } else if (event.status == 0xF0 || event.status == 0xF7) {  // system exclusive
        if (!VarLength(length)) return "trako havas difektitan longon de evento";
        runningStatus = 0;
      } else if (event.status >= 0xF0) {
        return "trako havas eventon, kiu ne apartenas al dosiero";
      } else {
        runningStatus = event.status;
        const std::uint8_t kind = event.status & 0xF0;
        // Program change (C0) and channel pressure (D0) carry one data byte, the other channel
        // events two.
        length = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
      }
      // `pos_` never passes `end_`, so the subtraction cannot wrap.
      if (length > end_ - pos_) return "trako finigas meze de evento";
      event.data.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(pos_),
                        bytes_.begin() + static_cast<std::ptrdiff_t>(pos_ + length));
      pos_ += length;
      events.push_back(std::move(event));
    }
    return {};
  }

 private:
  // Seven bits a byte, the highest first, with the top bit set on all but the last: 81 48 gives (1
  // << 7) | 48 hex = 200. Fails at the end of the chunk or when a fourth byte still asks for more,
  // so a value stays below 2^28.
  bool VarLength(std::uint32_t& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
      if (pos_ >= end_) return false;
      const std::uint8_t byte = bytes_[pos_++];
      value = (value << 7) | (byte & 0x7F);
      if ((byte & 0x80) == 0) return true;
    }
    return false;
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t pos_;
  std::size_t end_;
};

// Checks no bounds: the caller makes sure that `count` bytes, at most four, follow `at`. 07 A1 20
// gives 500000.
std::uint32_t BigEndian(std::span<const std::uint8_t> bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
  return value;
}

std::string CheckHeader(std::span<const std::uint8_t> bytes, MidiFile& file,
                        std::size_t& headerEnd) {
  // Eight bytes of chunk header and six of fields; the size is tested first, so that the reads
  // below stay inside.
  if (bytes.size() < 14 || std::memcmp(bytes.data(), "MThd", 4) != 0)
    return "gi ne komencigas per MIDI-kapo";
  const std::uint32_t headerLength = BigEndian(bytes, 4, 4);
  // A header longer than six bytes is accepted, and `headerEnd` skips the rest of it.
  if (headerLength < 6 || headerLength > bytes.size() - 8) return "gia kapo estas difektita";
  file.format = static_cast<int>(BigEndian(bytes, 8, 2));
  file.declaredTracks = static_cast<int>(BigEndian(bytes, 10, 2));
  file.division = static_cast<int>(BigEndian(bytes, 12, 2));
  if (file.format > 2) return "gia formato estas nekonata";
  if (file.declaredTracks == 0 || (file.format == 0 && file.declaredTracks != 1))
    return "gia nombro de trakoj estas malgusta";
  if (file.division == 0) return "gia tempounuo estas nulo";
  // From here on the division is 1 to 32767, so the time conversions can divide by it.
  if ((file.division & 0x8000) != 0) return "gi mezuras la tempon per SMPTE-kadroj";
  headerEnd = 8 + headerLength;
  return {};
}

// The tempo changes of all tracks in the order of their ticks, the default first.
std::vector<std::pair<std::uint32_t, std::uint32_t>> TempoMap(const MidiFile& file) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> tempi{{0, kDefaultTempo}};
  for (const auto& track : file.tracks) {
    for (const MidiEvent& event : track) {
      if (event.status == 0xFF && event.metaType == 0x51 && event.data.size() == 3)
        tempi.emplace_back(event.tick, BigEndian(event.data, 0, 3));
    }
  }
  // Stable, so the default stays ahead of a change at tick 0, and of several changes on one tick
  // the last one added governs what follows.
  std::stable_sort(tempi.begin(), tempi.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return tempi;
}

}  // namespace

std::uint32_t MidiFile::LengthTicks() const {
  std::uint32_t length = 0;
  for (const auto& track : tracks) {
    if (!track.empty()) length = std::max(length, track.back().tick);
  }
  return length;
}

std::int64_t MidiFile::MicrosecondsAt(std::uint32_t tick) const {
  const auto tempi = TempoMap(*this);
  std::int64_t micros = 0;
  for (std::size_t i = 0; i < tempi.size() && tempi[i].first < tick; ++i) {
    const std::uint32_t until = i + 1 < tempi.size() ? std::min(tick, tempi[i + 1].first) : tick;
    // At 480 ticks a quarter, with a change to 250000 at tick 480, tick 960 is at 500000 + 250000
    // = 750000. The product needs 64 bits.
    micros += static_cast<std::int64_t>(until - tempi[i].first) * tempi[i].second / division;
  }
  return micros;
}

std::uint32_t MidiFile::TickAt(std::int64_t microseconds) const {
  const std::uint32_t length = LengthTicks();
  const auto tempi = TempoMap(*this);
  std::int64_t micros = 0;
  for (std::size_t i = 0; i < tempi.size(); ++i) {
    const std::uint32_t from = tempi[i].first;
    if (from >= length) break;
    const std::uint32_t until =
        i + 1 < tempi.size() ? std::min(length, tempi[i + 1].first) : length;
    const std::int64_t span = static_cast<std::int64_t>(until - from) * tempi[i].second / division;
    // A stretch of no length, from changes on the same tick or a tempo of 0, is passed over here,
    // so the division below never meets a zero tempo.
    if (microseconds < micros + span) {
      // The inverse of MicrosecondsAt: in its example 625000 lies 125000 into the second stretch,
      // 125000 * 480 / 250000 = 240 ticks, so tick 720.
      return from +
             static_cast<std::uint32_t>((microseconds - micros) * division / tempi[i].second);
    }
    micros += span;
  }
  return length;
}

MidiCheck CheckMidi(std::span<const std::uint8_t> bytes) {
  MidiCheck check;
  MidiFile& file = check.file;
  std::size_t at = 0;
  check.problem = CheckHeader(bytes, file, at);
  if (!check.Ok()) return check;
  // Only track chunks count towards the declared number; whatever follows the last one is not
  // looked at.
  while (static_cast<int>(file.tracks.size()) < file.declaredTracks) {
    if (bytes.size() - at < 8) return {file, "gi finigas antau sia lasta trako"};
    const bool isTrack = std::memcmp(bytes.data() + at, "MTrk", 4) == 0;
    const std::uint32_t chunkLength = BigEndian(bytes, at + 4, 4);
    at += 8;
    if (chunkLength > bytes.size() - at) return {file, "trako etendigas preter la fino"};
    const std::size_t end = at + chunkLength;
    if (isTrack) {  // other chunks are allowed and skipped
      std::vector<MidiEvent> events;
      check.problem = TrackReader(bytes, at, end).Read(events);
      if (!check.Ok()) return check;
      file.tracks.push_back(std::move(events));
    }
    at = end;
  }
  // A file whose tracks all end at tick 0 has no length to play.
  if (file.LengthTicks() == 0) check.problem = "gi enhavas neniun muzikon";
  return check;
}

}  // namespace literfal
