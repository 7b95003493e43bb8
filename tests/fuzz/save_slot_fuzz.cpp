// Parses arbitrary bytes as a save slot and as the scenario state inside it.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "formats/games_file.h"
#include "formats/scenario_state.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  auto slot = zalvern::formats::parseSaveSlot({data, size});
  if (slot.ok()) {
    if (slot.value().name.size() > 32 || slot.value().state.size() != 8192) __builtin_trap();
    (void)zalvern::formats::parseScenarioState(slot.value().state);
  }
  std::vector<uint8_t> small(data, data + size);
  (void)zalvern::formats::clearSaveSlotsByName(small, std::string_view(reinterpret_cast<char const*>(data), size));
  (void)zalvern::formats::checkGamesImage(small, small);
  return 0;
}
