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

void appendByte(std::string& out, uint8_t byte) {
  if (byte < 0x80) out.push_back(static_cast<char>(byte));
  else encodeUtf8(out, codePointOf(byte));
}

}  // namespace

void encodeUtf8(std::string& out, unsigned codePoint) {
  char bytes[3];
  out.append(bytes, encodeUtf8To(bytes, codePoint));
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
