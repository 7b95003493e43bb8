#pragma once
// Writes IAM/GLOBAL files and IAM/OBJECT records.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zalvern::testing {

struct GlobalLayout {
  struct Script { uint32_t offset; int16_t kind; int16_t value; };
  struct Combination { int16_t first, second, result, value; };
  struct Destination { int16_t address, area; std::string name; };

  uint32_t value0 = 0;
  uint32_t value1 = 0;
  std::vector<Script> scripts;
  std::vector<Combination> combinations;
  std::vector<Destination> destinations;
  std::vector<std::vector<uint8_t>> cameras;  // 44-byte rows (cameraRow)
  std::array<int16_t, 24> settings{};
  std::vector<uint8_t> tail;  // bytecode and other bytes after the tables
};

// Where `tail` starts in the written file (the header, then the four tables).
uint32_t globalTailOffset(GlobalLayout const& layout);
std::vector<uint8_t> writeGlobal(GlobalLayout const& layout);

// One IAM/OBJECT record of 1,304 bytes (pad it to 2,048 with writeFixedRecords).
std::vector<uint8_t> objectRecord(std::array<int16_t, 7> values, std::string const& shortText,
                                  std::string const& name, std::string const& description);

}  // namespace zalvern::testing
