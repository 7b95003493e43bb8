#pragma once
// GameSettingsBlock: the game's option block, the first 3,496 bytes of the
// save-games file: signature, version, the game's settings, three tables of
// input bindings and four tables of best times. Bytes the engine does not
// interpret are kept as last read and written back unchanged.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/result.h"

namespace zalvern::formats {

struct BestTime {
  std::array<uint8_t, 32> name{};  // NUL-padded; a first byte of 0 marks an empty entry
  int32_t time = 0;                // smaller is better
  bool empty() const { return name[0] == 0; }
};

class GameSettingsBlock {
 public:
  static constexpr std::size_t kSize = 3496;
  static constexpr std::size_t kBindings = 56;  // four control sets of 14 actions
  static constexpr int kBestTimeTables = 4;
  static constexpr int kBestTimeEntries = 5;

  using Bindings = std::array<int32_t, kBindings>;
  using BestTimeTable = std::array<BestTime, kBestTimeEntries>;

  // A block with the defaults.
  GameSettingsBlock();

  // The defaults: default bindings, empty best-time tables, no kept bytes.
  void setDefaults();

  // Every field as stored, whatever it holds: the readers of the volumes,
  // the mouse sensitivities and the difficulty levels bound them where they
  // use them, and a block with nothing changed is written back as it was.
  static Result<GameSettingsBlock> parse(std::span<uint8_t const> bytes);
  std::vector<uint8_t> serialize() const;

  // Inserts a time into table t (0..3) in order; false when t is out of range
  // or the table holds five better or equal times.
  bool insertBestTime(int table, uint8_t const* name32, int time);

  // The logical screen size: the stored size when both values are set, else 640 x 480.
  uint16_t logicalWidth() const { return screenWidth != 0 && screenHeight != 0 ? screenWidth : 640; }
  uint16_t logicalHeight() const { return screenWidth != 0 && screenHeight != 0 ? screenHeight : 480; }

  // The binding of an action (0..13) in a control set (0..3); 0 outside.
  static int32_t binding(Bindings const& table, int set, int action) {
    return set >= 0 && set < 4 && action >= 0 && action < 14 ? table[14 * set + action] : 0;
  }

  uint16_t screenWidth = 0;        // file offset 12; 0 = not stored
  uint16_t screenHeight = 0;       // 14
  int32_t viewDistancePercent = 150;  // 20
  uint8_t skyEnabled = 1;          // 16
  uint8_t shadowsEnabled = 1;      // 17
  int32_t voiceAttenuation = 0;    // 24
  int32_t musicAttenuation = 0;    // 28
  int32_t effectsAttenuation = 0;  // 32
  uint8_t spatialSound = 1;        // 36
  uint8_t gameFlag25 = 1;          // 37
  uint16_t duelLevel = 1;          // 38
  uint16_t shootLevel = 1;         // 40
  uint8_t gameFlag30 = 1;          // 42
  uint16_t mouseSensitivityX = 20; // 44
  uint16_t mouseSensitivityY = 15; // 46
  uint8_t mouseOption = 0;         // 48
  uint8_t option37 = 0;            // 49
  uint8_t rendererChoice = 0;      // 1444 (version 0x10001 on)
  uint8_t rendererChoice2 = 0;     // 1445 (version 0x10001 on): the light-marking / text option
  uint8_t crowdDensity = 3;        // 1446
  uint8_t renderQuality = 2;       // 1447: the detail level
  Bindings keyboardBindings{};     // 52
  Bindings gamepadBindings{};      // 500
  Bindings mouseBindings{};        // 276
  std::array<BestTimeTable, kBestTimeTables> bestTimes{};  // 724
  std::vector<uint8_t> kept;       // the block as last read; empty for defaults
};

}  // namespace zalvern::formats
