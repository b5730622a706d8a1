// SPDX-License-Identifier: GPL-2.0-or-later
#include "nomo.h"

namespace literfal {

namespace {

// Length of the valid UTF-8 character starting at `at`, or 0 when the bytes there are
// not one (overlong forms, surrogates and values above U+10FFFF are not valid).
std::size_t ValidSequence(std::string_view s, std::size_t at, char32_t* point) {
  // `point` is written only when the sequence is valid; on a 0 result it keeps what the caller had
  // there.
  const auto lead = static_cast<unsigned char>(s[at]);
  std::size_t length;
  char32_t value;
  char32_t minimum;
  if (lead < 0x80) {
    *point = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    // `minimum` is the lowest value that needs this length. The bytes C0 80 decode to 0, below
    // 0x80, and are refused as overlong.
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    // Continuation bytes (80 to BF) and F8 to FF cannot begin a character.
    return 0;
  }
  // A character cut off by the end of the text is refused before its missing bytes are read.
  if (at + length > s.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(s[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: C5 9C starts as 5 and becomes 5 * 64 + 0x1C = 0x15C,
    // which is Ŝ.
    value = (value << 6) | (next & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *point = value;
  return length;
}

bool IsValidUtf8(std::string_view s) {
  char32_t point;
  for (std::size_t at = 0; at < s.size();) {
    const std::size_t length = ValidSequence(s, at, &point);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

}  // namespace

std::string CutName(std::string_view name, std::size_t limit) {
  if (name.size() <= limit) return std::string(name);
  // The whole name is tested, so one bad byte even beyond the limit selects the plain cut.
  if (!IsValidUtf8(name)) return std::string(name.substr(0, limit));
  // `name[end]` is the first byte dropped, and it exists because the name is longer than `limit`.
  // While it is a continuation byte the cut moves back: with a limit of 50 and a two-byte
  // character at 49 and 50, 49 bytes remain.
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return std::string(name.substr(0, end));
}

std::u32string DecodeName(std::string_view bytes) {
  std::u32string points;
  char32_t point;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = ValidSequence(bytes, at, &point);
    if (length == 0) {
      // Going through unsigned char avoids sign extension, so a lone E9 becomes U+00E9. Moving on
      // by one byte lets a valid character right after it still be decoded.
      points += static_cast<char32_t>(static_cast<unsigned char>(bytes[at]));
      at += 1;
    } else {
      points += point;
      at += length;
    }
  }
  return points;
}

bool IsHiddenInName(char32_t code) {
  return code < 32 || (code >= 127 && code <= 0x9F) || code == 0x2028 || code == 0x2029 ||
         code == 0x061C || code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
         (code >= 0x2066 && code <= 0x2069);
}

namespace {

std::string SafeUtf8Name(std::string_view bytes) {
  std::string shown;
  for (std::size_t at = 0; at < bytes.size();) {
    char32_t point = 0;
    const std::size_t length = ValidSequence(bytes, at, &point);
    if (length == 0 || IsHiddenInName(point)) {
      shown += '?';
      at += length == 0 ? 1 : length;
    } else {
      shown.append(bytes.substr(at, length));
      at += length;
    }
  }
  return shown;
}

}  // namespace

std::string SafeTerminalName(std::string_view bytes, TerminalCharset charset) {
  if (charset == TerminalCharset::Utf8) return SafeUtf8Name(bytes);
  const unsigned highest = charset == TerminalCharset::Ascii ? 126 : 255;
  std::string shown;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    const bool control = byte < 32 || (byte >= 127 && byte <= 0x9F);
    shown += control || byte > highest ? '?' : c;
  }
  return shown;
}

}  // namespace literfal
