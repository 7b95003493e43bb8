/*
 * Escapes control bytes one at a time and leaves other bytes alone, so multi-byte UTF-8 characters
 * come through unchanged.
 */
#include "formats/path_text.h"

#include <cstdio>

namespace zalvern {

std::string printableText(std::string_view text) {
  std::string out;
  for (char c : text) {
    // Where char is signed, bytes from 0x80 up would be negative and pass the < 0x20 test.
    auto const byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace zalvern
