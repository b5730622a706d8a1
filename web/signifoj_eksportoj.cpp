// SPDX-License-Identifier: GPL-2.0-or-later
// The functions of the meanings' WebAssembly module (signifoj.wasm), a module of its own
// beside the game's so that the page's first frame never waits for it: the page fetches it
// with SIGNIFOJ.TXT once the game plays. The same exchange as the game's module: the page
// asks for a buffer, writes into it and calls the function that reads it; texts come back
// as the address of a NUL-terminated UTF-8 string that stays valid until the next call.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "signifoj.h"

#define EXPORT(name) extern "C" __attribute__((export_name(#name)))

namespace {

// Made once and never taken down, as in the game's module.
std::optional<literfal::Signifoj>& Loaded() {
  static auto* signifoj = new std::optional<literfal::Signifoj>;
  return *signifoj;
}

std::vector<std::uint8_t>& Buffer() {
  static auto* buffer = new std::vector<std::uint8_t>;
  return *buffer;
}

const char* Text(std::string text) {
  static auto* held = new std::string;
  *held = std::move(text);
  return held->c_str();
}

// What the last load() found wrong.
std::string& Fault() {
  static auto* fault = new std::string;
  return *fault;
}

std::string_view BufferBytes(std::uint32_t size) {
  const std::vector<std::uint8_t>& buffer = Buffer();
  return {reinterpret_cast<const char*>(buffer.data()), std::min<std::size_t>(size, buffer.size())};
}

// The buffer's first `size` bytes split at `separator`.
std::vector<std::string> BufferFields(std::uint32_t size, char separator) {
  std::vector<std::string> fields;
  std::string_view rest = BufferBytes(size);
  for (std::size_t at; (at = rest.find(separator)) != std::string_view::npos;) {
    fields.emplace_back(rest.substr(0, at));
    rest.remove_prefix(at + 1);
  }
  fields.emplace_back(rest);
  return fields;
}

}  // namespace

// A buffer of `size` bytes for the page to fill.
EXPORT(buffer) std::uint8_t* ExportBuffer(std::uint32_t size) {
  Buffer().assign(size, 0);
  return Buffer().data();
}

// The meanings from the first `size` bytes of the buffer (the file SIGNIFOJ.TXT): 1 when
// read; 0 when they are not a file of meanings, and error() says why.
EXPORT(load) int ExportLoad(std::uint32_t size) {
  std::string eraro;
  Loaded() = literfal::Signifoj::FromText(BufferBytes(size), eraro);
  Buffer().clear();
  Buffer().shrink_to_fit();
  Fault() = Loaded() ? std::string() : std::string(literfal::kSignifojDosiero) + ": " + eraro;
  return Loaded() ? 1 : 0;
}

// What the last load() found wrong; empty when it read the meanings.
EXPORT(error) const char* ExportError() { return Fault().c_str(); }

// The languages of the glosses, one code a line ("en\nfr\nes"); empty before load().
EXPORT(languages) const char* ExportLanguages() {
  std::string codes;
  if (Loaded()) {
    for (const std::string& code : Loaded()->Lingvoj()) codes += (codes.empty() ? "" : "\n") + code;
  }
  return Text(codes);
}

// The language to show: the buffer holds the player's setting (empty: none) and then the
// browser's languages, most preferred first, one a line.
EXPORT(choose_language) const char* ExportChooseLanguage(std::uint32_t size) {
  std::vector<std::string> lines = BufferFields(size, '\n');
  const std::string setting = lines.front();
  lines.erase(lines.begin());
  static const std::vector<std::string> kNone;
  return Text(literfal::ElektuLingvon(Loaded() ? Loaded()->Lingvoj() : kNone, setting, lines));
}

// The meaning of a word: the buffer holds its letter codes, a tab and the language to
// show. Gives "word<TAB>parts<TAB>gloss<TAB>language of the gloss" (the word with its real
// letters; the gloss and its language empty when the sources have none), or an empty text
// when the word has no line.
EXPORT(explain) const char* ExportExplain(std::uint32_t size) {
  if (!Loaded()) return Text("");
  const std::string_view bytes = BufferBytes(size);
  const std::size_t tab = bytes.find('\t');
  const std::optional<literfal::Klarigo> klarigo =
      Loaded()->Klarigu(bytes.substr(0, tab),
                        tab == std::string_view::npos ? std::string_view() : bytes.substr(tab + 1));
  if (!klarigo) return Text("");
  return Text(klarigo->vorto + '\t' + klarigo->partoj + '\t' + klarigo->gloso + '\t' +
              klarigo->lingvo);
}
