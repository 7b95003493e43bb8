#pragma once
// IAM/GLOBAL: the game-wide scripts, object combinations, destinations, the
// global camera records and the game-wide settings words.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/camera_record.h"
#include "formats/result.h"

namespace zalvern::formats {

struct Global {
  struct Script {
    uint32_t offset = 0;  // of the bytecode, from the start of the file
    int16_t kind = 0;
    int16_t value = 0;
  };
  struct Combination {
    int16_t first = 0;
    int16_t second = 0;
    int16_t result = 0;
    bool active = false;  // value != 0
    int16_t value = 0;
  };
  struct Destination {
    int16_t address = 0;  // Tag address number
    int16_t area = 0;
    std::string name;     // UTF-8
    std::string rawName;  // the field's bytes up to the first NUL
  };

  uint32_t value0 = 0;
  uint32_t value1 = 0;
  std::vector<Script> scripts;
  std::vector<Combination> combinations;
  std::vector<Destination> destinations;
  std::vector<CameraRecord> cameras;
  std::array<int16_t, 24> settings{};  // header offsets 32 to 79
  std::vector<uint8_t> bytes;          // the whole file; global scripts run on it

  // Named settings words.
  int16_t weaponSetObject(int set) const { return set >= 0 && set < 16 ? settings[set] : int16_t{-1}; }
  int16_t inventoryObject() const { return settings[16]; }         // header offset 64
  int16_t textMessageObject(int n) const {                         // offsets 66, 68, 70
    return n >= 0 && n < 3 ? settings[17 + n] : int16_t{-1};
  }
  int16_t zoneQueryVariable() const { return settings[20]; }       // header offset 72
};

Result<Global> parseGlobal(std::span<uint8_t const> bytes);

}  // namespace zalvern::formats
