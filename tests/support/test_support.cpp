// SPDX-License-Identifier: GPL-2.0-or-later
#include "test_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "ioerror.h"
#include "literoj.h"
#include "plej.h"
#include "vortunit.h"

namespace literfal::testing {

// ---- Folders, files and programs --------------------------------------------------------

TempDir::TempDir() : TempDir(std::filesystem::temp_directory_path()) {}

TempDir::TempDir(const std::filesystem::path& base) {
  // mkdtemp writes over the six X's in place, so the pattern must be a mutable string that ends in
  // them. `base` must already exist.
  std::string pattern = (base / "literfal-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a temporary folder in " + base.string());
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  // Failures land in this error code instead of being thrown, because an exception leaving a
  // destructor would end the program.
  std::error_code ignored;
  // A test may have taken the write permission away; the owner may always give it back.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string ReadFile(const std::filesystem::path& path) {
  // A stream that failed to open yields no characters, so a missing file and an empty one look the
  // same to the caller.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Bytes ReadBytes(const std::filesystem::path& path) {
  const std::string bytes = ReadFile(path);
  return {bytes.begin(), bytes.end()};
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer before the check below; a full disk may show up only then.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void WriteFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  WriteFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Other exception types pass through to the caller.
int IoErrorNumberOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const IoError& error) {
    return error.Number();
  }
  return 0;
}

int RunProgram(const std::vector<std::string>& argv) {
  // The pointers lead into the strings of `argv`, which must not be empty: args[0] is the program,
  // and execv needs the closing null.
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  // execv returns only on failure, so a program that cannot be started gives status 127, not -1.
  // _exit leaves without flushing the output buffers copied from the parent, which would print
  // their text twice.
  if (pid == 0) {
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  // A child ended by a signal has no exit status and gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

std::span<const std::uint8_t> Field(std::span<const std::uint8_t> bytes, std::size_t at,
                                    int count) {
  const auto size = static_cast<std::size_t>(count);
  // Subtracting avoids the overflow that at + size could have. With 8 bytes, at 6 and count 4, 4 >
  // 2 throws; a negative count becomes a huge size and throws too.
  if (at > bytes.size() || size > bytes.size() - at) throw std::out_of_range("past the end");
  return bytes.subspan(at, size);
}

}  // namespace

std::uint32_t LittleEndianAt(std::span<const std::uint8_t> bytes, std::size_t at, int count) {
  const std::span<const std::uint8_t> field = Field(bytes, at, count);
  std::uint32_t value = 0;
  // Goes from the last byte to the first: 88 13 (hex) gives 0x13, then 0x1388, which is 5000.
  for (auto byte = field.rbegin(); byte != field.rend(); ++byte) value = value << 8 | *byte;
  return value;
}

std::uint32_t BigEndianAt(std::span<const std::uint8_t> bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (std::uint8_t byte : Field(bytes, at, count)) value = value << 8 | byte;
  return value;
}

// ---- The game's files ---------------------------------------------------------------------

std::string ResultEntry(std::string_view name, std::int32_t score, std::uint8_t spare) {
  // Checked before the padding is worked out, since the unsigned subtraction would wrap for a
  // longer name.
  if (name.size() > kNomLongo) throw std::invalid_argument("a results entry holds 50 name bytes");
  std::string entry(1, static_cast<char>(name.size()));
  entry += name;
  entry += std::string(kNomLongo - name.size(), '\0');
  entry += static_cast<char>(spare);
  // Unsigned, a negative score keeps its two's complement bytes: -1 is written as FF FF FF FF, and
  // 1000 as E8 03 00 00.
  const auto value = static_cast<std::uint32_t>(score);
  for (int i = 0; i < 4; ++i) entry += static_cast<char>(value >> (8 * i));
  return entry;
}

std::string DefaultResults() {
  return ResultEntry("Profesoro Arbaro", 5000) + ResultEntry("Kapitano Stelaro", 4000) +
         ResultEntry("Ana Florbeda", 3000) + ResultEntry("Lino Parvo", 2000) +
         ResultEntry("Maro Kvietan", 1000);
}

std::string WordList(std::vector<std::string> words) {
  const Vortaro vortaro = Vortaro::FromWords(std::move(words));
  // The length is passed explicitly, so zero bytes in the table do not cut the string short.
  return {reinterpret_cast<const char*>(vortaro.Bytes()), kVortaroBajtoj};
}

bool IsGameLetter(unsigned char code) {
  const bool capital =
      code >= 'A' && code <= 'Z' && code != 'Q' && code != 'W' && code != 'X' && code != 'Y';
  return capital || IsAccented(code);
}

std::string SignifojText(const std::vector<std::string>& lines, int count) {
  // Any count from 0 up is written as given, even if it disagrees with the lines, so a test can
  // make a head that does not match.
  const int announced = count < 0 ? static_cast<int>(lines.size()) : count;
  std::string text = "LITERFAL-SIGNIFOJ 1\t" + std::to_string(announced) + "\nen\tfr\tes\n";
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// ---- MIDI ---------------------------------------------------------------------------------

namespace {

Bytes Joined(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace

Bytes BigEndian(std::uint32_t value, int count) {
  Bytes bytes;
  // Higher bytes that do not fit are dropped. `count` may be at most 4, as shifting a 32-bit value
  // by 32 or more is undefined.
  for (int i = count - 1; i >= 0; --i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  return bytes;
}

Bytes VariableLength(std::uint32_t value) {
  // The last byte has its top bit clear and those put in front have it set. 480 leaves 0x60 here,
  // then 3 becomes 0x83: 83 60. Zero still gives one byte.
  Bytes bytes{static_cast<std::uint8_t>(value & 0x7F)};
  for (value >>= 7; value != 0; value >>= 7) {
    bytes.insert(bytes.begin(), static_cast<std::uint8_t>(0x80 | (value & 0x7F)));
  }
  return bytes;
}

Bytes MidiHeader(std::uint16_t format, std::uint16_t tracks, std::uint16_t division,
                 std::uint8_t extra) {
  // The length field counts the extra bytes, so a reader that follows it finds the first track
  // after them. Bytes(extra, 0) needs its parentheses: braces would make a two-byte list.
  return Joined({Bytes{'M', 'T', 'h', 'd'}, BigEndian(6u + extra, 4), BigEndian(format, 2),
                 BigEndian(tracks, 2), BigEndian(division, 2), Bytes(extra, 0)});
}

Bytes MidiChunk(std::string_view tag, const Bytes& body) {
  return Joined(
      {Bytes(tag.begin(), tag.end()), BigEndian(static_cast<std::uint32_t>(body.size()), 4), body});
}

Bytes MidiTrack(const Bytes& events) { return MidiChunk("MTrk", events); }

Bytes EndOfTrack() { return {0x00, 0xFF, 0x2F, 0x00}; }

// Each note on has delta time 0 and so falls on the tick of the note off before it: four keys of
// 240 ticks last 960. Keys must be 0 to 127, because a set top bit marks a status byte.
Bytes NoteEvents(const std::vector<int>& keys, std::uint32_t ticks) {
  Bytes events;
  for (int key : keys) {
    const auto k = static_cast<std::uint8_t>(key);
    events.insert(events.end(), {0x00, 0x90, k, 100});  // note on at once
    const Bytes later = VariableLength(ticks);
    events.insert(events.end(), later.begin(), later.end());
    events.insert(events.end(), {0x80, k, 0});  // note off
  }
  return Joined({events, EndOfTrack()});
}

Bytes TempoEvent(std::uint32_t microseconds) {
  // The tempo has three bytes: 500000 becomes 07 A1 20, and anything above 0xFFFFFF loses its top
  // bits.
  return Joined({Bytes{0x00, 0xFF, 0x51, 0x03}, BigEndian(microseconds, 3)});
}

Bytes MidiPiece(const std::vector<int>& keys, std::uint32_t ticks, std::uint32_t tempo) {
  // The tempo event goes first, at delta time 0, so it governs the whole piece without moving a
  // note.
  const Bytes events =
      tempo == 0 ? NoteEvents(keys, ticks) : Joined({TempoEvent(tempo), NoteEvents(keys, ticks)});
  return Joined({MidiHeader(0, 1), MidiTrack(events)});
}

// ---- Letters ------------------------------------------------------------------------------

int ScriptedLetters::Pozicio() {
  char letter = whenEmpty_;
  if (!queue.empty()) {
    letter = queue.front();
    queue.pop_front();
  }
  // The result is an index into ELEKTO, not the letter; a letter that occurs there more than once
  // gives its first place.
  const std::size_t position = ELEKTO.find(letter);
  if (position == std::string_view::npos) throw std::invalid_argument("a letter not in the bag");
  return static_cast<int>(position);
}

}  // namespace literfal::testing
