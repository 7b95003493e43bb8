// Parses arbitrary bytes as a scenario state (and as a start file when the size
// fits) and exercises the accessors of a state that validates.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <string>
#include <vector>

#include "formats/scenario_state.h"

namespace {

void exercise(zalvern::formats::ScenarioState state, uint8_t const* data, size_t size) {
  using zalvern::formats::ScenarioState;
  for (size_t i = 0; i + 2 < size && i < 64; i += 3) {
    int const index = static_cast<int16_t>(data[i] | (data[i + 1] << 8));
    switch (data[i + 2] % 8) {
      case 0: (void)state.variable(index); state.setVariable(index, index); break;
      case 1: (void)state.linkedScene(index); state.setLinkedScene(index, 1); break;
      case 2: (void)state.placementState(static_cast<unsigned>(index)); state.setPlacementState(index, 3); break;
      case 3: (void)state.characterPlaced(index); state.setCharacterPlaced(index, 1); break;
      case 4: (void)state.addressEnabled(index); state.setAddressEnabled(index, true); break;
      case 5: (void)state.zoneEnabled(static_cast<unsigned>(index)); state.setZoneEnabled(index, true); break;
      case 6: (void)state.objectListEntry(index % 5, static_cast<size_t>(index)); state.setObjectListEntry(index % 5, static_cast<size_t>(index), 9); break;
      default: (void)state.activeCharacterPosition(index); (void)state.activeCharacterKindCount(index); break;
    }
  }
  std::vector<uint8_t> record(data, data + (size < 300 ? size : 300));
  state.storeActiveCharacter(record, std::string(size % 300, 'a'), true, "b", size % 2 == 0);
  auto image = state.snapshotForSave(0, 0, {true, static_cast<float>(size) * 1e7f, -1, 1, static_cast<float>(size)});
  if (!zalvern::formats::parseScenarioState(image).ok() && state.validate().ok()) {
    // Area 0 always exists in a valid state, so the snapshot must validate.
    if (state.linkedScene(0).ok()) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  using zalvern::formats::ScenarioState;
  std::vector<uint8_t> image(ScenarioState::kSize, 0);
  std::copy(data, data + (size < image.size() ? size : image.size()), image.begin());
  if (auto state = zalvern::formats::parseScenarioState(image); state.ok()) exercise(state.value(), data, size);
  // The same bytes with the section offsets laid out from their counts, so the
  // accessors run on most inputs and not only on the rare valid ones.
  std::vector<uint8_t> laid = image;
  auto u16 = [&](size_t at) { return static_cast<uint32_t>(laid[at] | (laid[at + 1] << 8)); };
  auto put32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) laid[at + i] = static_cast<uint8_t>(v >> (8 * i)); };
  for (int i = 0; i < 6; ++i) { laid[32 + 2 * i] = static_cast<uint8_t>(laid[32 + 2 * i] % 64); laid[33 + 2 * i] = 0; }
  uint32_t offset = 1420;
  uint32_t const sizes[5] = {4 * u16(32), (2 * u16(34) + 3) & ~3u, ((2 * u16(36) + 7) / 8 + 3) & ~3u,
                             ((u16(38) + 7) / 8 + 3) & ~3u, ((u16(40) + 7) / 8 + 3) & ~3u};
  for (int i = 0; i < 6; ++i) { put32(8 + 4 * i, offset); if (i < 5) offset += sizes[i]; }
  if (u16(34) != 0) { uint32_t const area = u16(1414) % u16(34); laid[1414] = static_cast<uint8_t>(area); laid[1415] = 0; }
  if (auto state = zalvern::formats::parseScenarioState(laid); state.ok()) exercise(state.value(), data, size);
  image.resize(ScenarioState::kStartFileSize);
  if (auto state = zalvern::formats::parseStartFile(image); state.ok()) exercise(state.value(), data, size);
  (void)zalvern::formats::parseScenarioState({data, size});
  return 0;
}
