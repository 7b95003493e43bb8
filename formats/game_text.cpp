#include "formats/game_text.h"

#include <array>
#include <cstring>

namespace zalvern::formats {
namespace {

// Code points of Windows-1252's 0x80-0x9F; 0xFFFD for the five undefined bytes.
constexpr std::array<uint16_t, 32> kHighControls = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

unsigned codePointOf(uint8_t byte) { return byte < 0x80 ? byte : byte < 0xA0 ? kHighControls[byte - 0x80] : byte; }

// The UTF-8 form of a code point up to U+FFFF; returns the end of what it wrote.
char* encodeUtf8To(char* out, unsigned codePoint) {
  if (codePoint < 0x80) {
    *out++ = static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    *out++ = static_cast<char>(0xC0 | (codePoint >> 6));
    *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    *out++ = static_cast<char>(0xE0 | ((codePoint >> 12) & 0x0F));
    *out++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
  }
  return out;
}

// The code point of a UTF-8 sequence at `at` and its length in bytes; a
// malformed sequence gives no code point and the length to skip (its lead
// byte and the continuation bytes that follow it).
struct Decoded {
  std::optional<unsigned> codePoint;
  std::size_t length = 1;
};

Decoded decodeUtf8(std::string_view text, std::size_t at) {
  auto const continues = [&text](std::size_t i) {
    return i < text.size() && (static_cast<uint8_t>(text[i]) & 0xC0) == 0x80;
  };
  unsigned const lead = static_cast<uint8_t>(text[at]);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  unsigned codePoint = 0;
  unsigned least = 0;
  if (lead >= 0xC2 && lead < 0xE0) {
    length = 2;
    codePoint = lead & 0x1F;
    least = 0x80;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    length = 3;
    codePoint = lead & 0x0F;
    least = 0x800;
  } else if (lead >= 0xF0 && lead < 0xF5) {
    length = 4;
    codePoint = lead & 0x07;
    least = 0x10000;
  }
  std::size_t n = 1;
  while (n < length && continues(at + n)) {
    codePoint = (codePoint << 6) | (static_cast<uint8_t>(text[at + n]) & 0x3F);
    ++n;
  }
  bool const surrogate = codePoint >= 0xD800 && codePoint < 0xE000;
  if (length != 0 && n == length && codePoint >= least && codePoint <= 0x10FFFF && !surrogate) return {codePoint, n};
  while (continues(at + n)) ++n;
  return {std::nullopt, n};
}

void appendByte(std::string& out, uint8_t byte) {
  if (byte < 0x80) out.push_back(static_cast<char>(byte));
  else encodeUtf8(out, codePointOf(byte));
}

}  // namespace

void encodeUtf8(std::string& out, unsigned codePoint) {
  char bytes[3];
  out.append(bytes, encodeUtf8To(bytes, codePoint));
}

std::optional<uint8_t> gameTextByte(unsigned codePoint) {
  if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF)) return static_cast<uint8_t>(codePoint);
  if (codePoint == 0xFFFD) return std::nullopt;  // what the table gives the undefined bytes
  for (std::size_t i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] == codePoint) return static_cast<uint8_t>(0x80 + i);
  }
  return std::nullopt;
}

std::string utf8ToGameText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    Decoded const d = decodeUtf8(text, i);
    i += d.length;
    if (!d.codePoint) continue;
    if (std::optional<uint8_t> const byte = gameTextByte(*d.codePoint)) out.push_back(static_cast<char>(*byte));
  }
  return out;
}

std::string gameTextToUtf8(uint8_t const* field, std::size_t length) {
  // The text ends at the first NUL: reserving for it alone lets a short name
  // stay in the string's own buffer, however long its field.
  std::size_t n = 0;
  while (n < length && field[n] != 0) ++n;
  std::string out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) appendByte(out, field[i]);
  return out;
}

std::size_t gameTextToUtf8(uint8_t const* field, std::size_t length, char* out) {
  // Most names are ASCII: then the text is its bytes.
  std::size_t n = 0;
  uint8_t bits = 0;
  for (; n < length && field[n] != 0; ++n) bits |= field[n];
  if (bits < 0x80) {
    std::memcpy(out, field, n);
    return n;
  }
  char* const start = out;
  for (std::size_t i = 0; i < n; ++i) {
    if (field[i] < 0x80) *out++ = static_cast<char>(field[i]);
    else out = encodeUtf8To(out, codePointOf(field[i]));
  }
  return static_cast<std::size_t>(out - start);
}

std::string gameTextToUtf8(std::string const& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) appendByte(out, static_cast<uint8_t>(c));
  return out;
}

std::string rawField(uint8_t const* field, std::size_t length) {
  std::size_t n = 0;
  while (n < length && field[n] != 0) ++n;
  return std::string(reinterpret_cast<char const*>(field), n);
}

}  // namespace zalvern::formats
