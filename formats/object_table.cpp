/*
 * Decodes a table of fixed-stride object records; the first record that fails ends the whole
 * parse, so a caller gets the full list or a failure.
 */
#include "formats/object_table.h"

#include "formats/byte_reader.h"
#include "formats/game_text.h"
#include "formats/iam_archive.h"

namespace zalvern::formats {

Result<ObjectDefinition> parseObjectDefinition(std::span<uint8_t const> record) {
  if (record.size() < ObjectDefinition::kSize) return Failure{"IAM\\OBJECT: record too short"};
  uint8_t const* p = record.data();
  ObjectDefinition object;
  // The seven values fill bytes 0 to 13. The last field ends at 280 + 1024 = 1304, which is kSize,
  // so the size check above covers the reads below.
  for (size_t i = 0; i < object.values.size(); ++i) object.values[i] = loadI16(p + 2 * i);
  object.shortText = gameTextToUtf8(p + 14, 10);
  object.name = gameTextToUtf8(p + 24, 32);
  object.rawName = rawField(p + 24, 32);
  object.description = gameTextToUtf8(p + 280, 1024);
  object.rawDescription = rawField(p + 280, 1024);
  return object;
}

Result<std::vector<ObjectDefinition>> parseObjectTable(std::span<uint8_t const> bytes) {
  // Integer division: 5,000 bytes give 2 records, and fewer than 2,048 give an empty list, not a
  // failure.
  size_t const count = bytes.size() / ObjectDefinition::kStride;
  std::vector<ObjectDefinition> objects;
  objects.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    auto record = fixedRecord(bytes, ObjectDefinition::kStride, static_cast<unsigned>(i), ObjectDefinition::kSize);
    if (!record.ok()) return failureOf(record);
    auto object = parseObjectDefinition(record.value());
    if (!object.ok()) return failureOf(object);
    objects.push_back(std::move(object.value()));
  }
  return objects;
}

}  // namespace zalvern::formats
