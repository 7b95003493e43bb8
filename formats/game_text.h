#pragma once
// The game's text: Windows-1252 bytes, often in fixed-length NUL-padded fields,
// converted to UTF-8 on load.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zalvern::formats {

// A fixed-length field: stops at the first NUL byte or at `length`.
std::string gameTextToUtf8(uint8_t const* field, std::size_t length);
// The same into `out`, which has room for kMaxUtf8PerByte x length bytes;
// returns the number of bytes written.
inline constexpr std::size_t kMaxUtf8PerByte = 3;
std::size_t gameTextToUtf8(uint8_t const* field, std::size_t length, char* out);
// A whole string: every byte converted, NUL bytes kept.
std::string gameTextToUtf8(std::string const& text);
// Appends the UTF-8 form of a code point up to U+FFFF.
void encodeUtf8(std::string& out, unsigned codePoint);

// The Windows-1252 byte of a code point; none when the code page has no
// such character (the C1 controls U+0080-U+009F, and everything its table
// leaves out).
std::optional<uint8_t> gameTextByte(unsigned codePoint);
// UTF-8 text (typed by the player) as game text: each character the code
// page holds becomes its byte; any other character, and any malformed
// sequence, is left out, never kept as some other byte.
std::string utf8ToGameText(std::string_view text);

// A fixed-length field kept as its raw bytes up to the first NUL (names that
// are used as keys and must not merge through the conversion).
std::string rawField(uint8_t const* field, std::size_t length);

}  // namespace zalvern::formats
