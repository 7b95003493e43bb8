/*
 * Builds a zero-filled scenario image and patches counts, offsets and values into it, with six
 * sections packed one after another from byte 1420. Only the variables and linked scenes get
 * contents; the other four sections have a count and an offset but stay zero. A start file is the
 * same image cut short.
 */
#include "tests/support/start_writer.h"

#include <algorithm>

#include "tests/support/byte_writer.h"

namespace zalvern::testing {

namespace {
constexpr uint32_t pad4(uint32_t x) { return (x + 3) & ~3u; }
}  // namespace

std::vector<uint8_t> writeScenarioImage(ScenarioImageLayout const& layout) {
  ByteWriter out;
  out.zeros(8192);
  uint16_t const counts[6] = {static_cast<uint16_t>(layout.variables.size()),
                              static_cast<uint16_t>(layout.linkedScenes.size()),
                              layout.placements, layout.characters, layout.addresses, layout.zones};
  // Bit sections round up to whole bytes before the padding: 9 placements need 18 bits, so 3
  // bytes, stored as 4.
  uint32_t const sizes[5] = {4u * counts[0], pad4(2u * counts[1]), pad4((2u * counts[2] + 7) / 8),
                             pad4((counts[3] + 7u) / 8), pad4((counts[4] + 7u) / 8)};
  uint32_t offsets[6] = {1420};
  // Five sizes are enough, as nothing follows the last section. smallScenario has sizes 12, 8, 4,
  // 4, 4 and so offsets 1420, 1432, 1440, 1444, 1448, 1452.
  for (int i = 1; i < 6; ++i) offsets[i] = offsets[i - 1] + sizes[i - 1];
  for (int i = 0; i < 6; ++i) {
    out.patchU32(8 + 4 * i, offsets[i]);
    out.patchU16(32 + 2 * i, counts[i]);
  }
  for (int axis = 0; axis < 3; ++axis) out.patchI32(44 + 4 * axis, layout.position[axis]);
  out.patchI32(56, layout.angle);
  out.patchU16(332, layout.activeCharacterId);
  // Each text has 256 bytes before the next field, at 592 and 848; a shorter one is ended by the
  // image's zeros.
  out.patchBytes(336, {reinterpret_cast<uint8_t const*>(layout.firstText.data()), layout.firstText.size()});
  out.patchBytes(592, {reinterpret_cast<uint8_t const*>(layout.secondText.data()), layout.secondText.size()});
  for (size_t i = 0; i < layout.objectList0.size(); ++i) out.patchU16(848 + 2 * i, layout.objectList0[i]);
  out.patchU16(1414, layout.currentArea);
  out.patchU16(1416, layout.currentLinkedScene);
  for (size_t i = 0; i < layout.variables.size(); ++i) out.patchI32(offsets[0] + 4 * i, layout.variables[i]);
  for (size_t i = 0; i < layout.linkedScenes.size(); ++i) {
    out.patchU16(offsets[1] + 2 * i, static_cast<uint16_t>(layout.linkedScenes[i]));
  }
  std::vector<uint8_t> image = std::move(out).take();
  image.resize(8192);
  return image;
}

std::vector<uint8_t> writeStartFile(ScenarioImageLayout const& layout) {
  std::vector<uint8_t> image = writeScenarioImage(layout);
  // Section contents past byte 5,686 are dropped here.
  image.resize(0x1636);
  return image;
}

ScenarioImageLayout smallScenario() {
  ScenarioImageLayout layout;
  layout.variables = {10, -20, 30};
  layout.linkedScenes = {-1, 4, -1};
  layout.placements = 9;
  layout.characters = 12;
  layout.addresses = 20;
  layout.zones = 17;
  layout.currentArea = 1;
  // Matches linkedScenes[1], the entry of the current area.
  layout.currentLinkedScene = 4;
  return layout;
}

}  // namespace zalvern::testing
