// Parses arbitrary bytes as a SCENE entry and as an AREA entry.
#include <cstddef>
#include <cstdint>

#include "formats/scene_records.h"

namespace {
// Traps when a script or address offset of a parsed scene or area points past its bytes; 0 is let
// through as no offset. An area is checked through the scene inside it.
void checkOffsets(zalvern::formats::Scene const& scene) {
  auto const size = scene.bytes.size();
  if (scene.entryScript != 0 && scene.entryScript >= size) __builtin_trap();
  for (auto const& zone : scene.zones) {
    for (auto s : zone.scripts) if (s != 0 && s >= size) __builtin_trap();
  }
  for (auto const& address : scene.addresses) {
    if (address.offset != 0 && address.offset >= size) __builtin_trap();
  }
  // Reads the last four bytes of the row, the furthest a whole integer can start.
  for (auto const& c : scene.characters) (void)c.rawInt(c.row.size() - 4);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  std::span<uint8_t const> const bytes(data, size);
  if (auto scene = zalvern::formats::parseScene(bytes); scene.ok()) checkOffsets(scene.value());
  if (auto area = zalvern::formats::parseArea(bytes); area.ok()) checkOffsets(area.value().scene);
  // The first byte doubles as the text offset, so an empty input is left out.
  if (size > 0) (void)zalvern::formats::readRecordText(bytes, data[0]);
  return 0;
}
