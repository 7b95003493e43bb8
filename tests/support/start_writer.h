#pragma once
// Writes scenario state images (the 8,192-byte state of a save slot) and
// IAM/START files (their first 5,686 bytes) with a valid section layout.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zalvern::testing {

struct ScenarioImageLayout {
  std::vector<int32_t> variables;      // section 0
  std::vector<int16_t> linkedScenes;   // section 1, one per area
  uint16_t placements = 0;             // section 2 count (2-bit states, all 0)
  uint16_t characters = 0;             // section 3 count
  uint16_t addresses = 0;              // section 4 count
  uint16_t zones = 0;                  // section 5 count
  uint16_t currentArea = 0;
  uint16_t currentLinkedScene = 0;
  uint16_t activeCharacterId = 0xFFFF;
  std::array<int32_t, 3> position{};
  int32_t angle = 0;
  std::string firstText;
  std::string secondText;
  std::array<uint16_t, 18> objectList0{};
};

// The whole 8,192-byte image.
std::vector<uint8_t> writeScenarioImage(ScenarioImageLayout const& layout);
// The first 5,686 bytes of the image: an IAM/START file.
std::vector<uint8_t> writeStartFile(ScenarioImageLayout const& layout);

// A small valid state: 3 variables, 3 areas, a few bits in every section.
ScenarioImageLayout smallScenario();

}  // namespace zalvern::testing
