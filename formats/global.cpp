/*
 * Decodes a fixed 80-byte header and four tables into an owning Global. The size check comes first
 * because the header words are read without further checks. Rows are then reached through the
 * table directory, and a bad script offset or camera record fails the whole parse.
 */
#include "formats/global.h"

#include <string>

#include "formats/byte_reader.h"
#include "formats/game_text.h"
#include "formats/table_reader.h"

namespace zalvern::formats {

namespace {
constexpr uint64_t kGlobalHeaderSize = 80;
// Same order as the names bound from the directory: scripts, combinations, destinations, cameras.
// A destination row is two 16-bit words plus a 32-byte name, 36 in all.
constexpr std::array<uint64_t, 4> kGlobalRowSizes = {8, 8, 36, CameraRecord::kSize};
}  // namespace

Result<Global> parseGlobal(std::span<uint8_t const> bytes) {
  if (bytes.size() < kGlobalHeaderSize) return Failure{"GLOBAL: file too short"};
  uint8_t const* p = bytes.data();
  auto directory = readTableDirectory(bytes, 8, 24, kGlobalRowSizes, "GLOBAL: negative count",
                                      "GLOBAL: table extends past end of file");
  if (!directory.ok()) return failureOf(directory);
  auto const& [scripts, combinations, destinations, cameras] = directory.value();

  Global global;
  global.value0 = loadU32(p);
  global.value1 = loadU32(p + 4);
  for (uint64_t i = 0; i < scripts.count(); ++i) {
    uint8_t const* row = scripts.row(i);
    Global::Script script{loadU32(row), loadI16(row + 4), loadI16(row + 6)};
    // Checks only where the bytecode starts, not how long it runs; an offset equal to the file
    // size already fails.
    if (script.offset >= bytes.size()) {
      return Failure{"GLOBAL: script " + std::to_string(i) + " outside the file"};
    }
    global.scripts.push_back(script);
  }
  combinations.readInto(global.combinations, [](uint8_t const* row) {
    int16_t const value = loadI16(row + 6);
    return Global::Combination{loadI16(row), loadI16(row + 2), loadI16(row + 4), value != 0, value};
  });
  destinations.readInto(global.destinations, [](uint8_t const* row) {
    return Global::Destination{loadI16(row), loadI16(row + 2), gameTextToUtf8(row + 4, 32), rawField(row + 4, 32)};
  });
  for (uint64_t i = 0; i < cameras.count(); ++i) {
    auto camera = readCameraRecord({cameras.row(i), CameraRecord::kSize});
    if (!camera.ok()) return failureOf(camera);
    global.cameras.push_back(camera.value());
  }
  // The last word is read at 32 + 2 * 23 = 78 and ends at 80, just inside the checked header.
  for (size_t i = 0; i < global.settings.size(); ++i) global.settings[i] = loadI16(p + 32 + 2 * i);
  global.bytes.assign(bytes.begin(), bytes.end());
  return global;
}

}  // namespace zalvern::formats
