#pragma once
// IAM/OBJECT: one 2,048-byte record per game object (the object id is the
// record's index), of which the first 1,304 bytes are read.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/result.h"

namespace zalvern::formats {

struct ObjectDefinition {
  static constexpr unsigned kStride = 2048;
  static constexpr unsigned kSize = 1304;

  std::array<int16_t, 7> values{};  // offsets 0 to 13: the object's header
  std::string shortText;            // UTF-8 (10-byte field)
  std::string name;                 // UTF-8 (32-byte field)
  std::string rawName;              // bytes up to the first NUL
  std::string description;          // UTF-8 (1,024-byte field)
  std::string rawDescription;       // bytes up to the first NUL

  int16_t type() const { return values[1]; }
  int16_t flags() const { return values[2]; }
};

Result<ObjectDefinition> parseObjectDefinition(std::span<uint8_t const> record);
// The whole file; a trailing part shorter than a record is ignored.
Result<std::vector<ObjectDefinition>> parseObjectTable(std::span<uint8_t const> bytes);

}  // namespace zalvern::formats
