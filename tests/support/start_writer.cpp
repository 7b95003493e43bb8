#include "tests/support/start_writer.h"

#include <algorithm>

#include "tests/support/byte_writer.h"

namespace zalvern::testing {

namespace {
constexpr uint32_t pad4(uint32_t x) { return (x + 3) & ~3u; }
}  // namespace

std::vector<uint8_t> writeScenarioImage(ScenarioImageSpec const& spec) {
  ByteWriter out;
  out.zeros(8192);
  uint16_t const counts[6] = {static_cast<uint16_t>(spec.variables.size()),
                              static_cast<uint16_t>(spec.linkedScenes.size()),
                              spec.placements, spec.characters, spec.addresses, spec.zones};
  uint32_t const sizes[5] = {4u * counts[0], pad4(2u * counts[1]), pad4((2u * counts[2] + 7) / 8),
                             pad4((counts[3] + 7u) / 8), pad4((counts[4] + 7u) / 8)};
  uint32_t offsets[6] = {1420};
  for (int i = 1; i < 6; ++i) offsets[i] = offsets[i - 1] + sizes[i - 1];
  for (int i = 0; i < 6; ++i) {
    out.patchU32(8 + 4 * i, offsets[i]);
    out.patchU16(32 + 2 * i, counts[i]);
  }
  for (int axis = 0; axis < 3; ++axis) out.patchI32(44 + 4 * axis, spec.position[axis]);
  out.patchI32(56, spec.angle);
  out.patchU16(332, spec.activeCharacterId);
  out.patchBytes(336, {reinterpret_cast<uint8_t const*>(spec.firstText.data()), spec.firstText.size()});
  out.patchBytes(592, {reinterpret_cast<uint8_t const*>(spec.secondText.data()), spec.secondText.size()});
  for (size_t i = 0; i < spec.objectList0.size(); ++i) out.patchU16(848 + 2 * i, spec.objectList0[i]);
  out.patchU16(1414, spec.currentArea);
  out.patchU16(1416, spec.currentLinkedScene);
  for (size_t i = 0; i < spec.variables.size(); ++i) out.patchI32(offsets[0] + 4 * i, spec.variables[i]);
  for (size_t i = 0; i < spec.linkedScenes.size(); ++i) {
    out.patchU16(offsets[1] + 2 * i, static_cast<uint16_t>(spec.linkedScenes[i]));
  }
  std::vector<uint8_t> image = std::move(out).take();
  image.resize(8192);
  return image;
}

std::vector<uint8_t> writeStartFile(ScenarioImageSpec const& spec) {
  std::vector<uint8_t> image = writeScenarioImage(spec);
  image.resize(0x1636);
  return image;
}

ScenarioImageSpec smallScenario() {
  ScenarioImageSpec spec;
  spec.variables = {10, -20, 30};
  spec.linkedScenes = {-1, 4, -1};
  spec.placements = 9;
  spec.characters = 12;
  spec.addresses = 20;
  spec.zones = 17;
  spec.currentArea = 1;
  spec.currentLinkedScene = 4;
  return spec;
}

}  // namespace zalvern::testing
