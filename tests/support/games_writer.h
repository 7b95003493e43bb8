#pragma once
// Writes option blocks and save-games files.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zalvern::testing {

struct OptionBlockLayout {
  uint32_t version = 0x10001;
  uint16_t width = 0, height = 0;
  int32_t viewDistance = 150;
  uint8_t shadows = 1;
  int32_t voiceAttenuation = 0, musicAttenuation = 0, effectsAttenuation = 0;
  uint16_t mouseX = 20, mouseY = 15;
  uint16_t duelLevel = 1, shootLevel = 1;
  uint8_t byte1444 = 0, byte1445 = 0, detail = 2;
  // The bindings of the keyboard, the mouse and the gamepad, from entry 0;
  // a table left empty stays unbound (zeros).
  std::vector<int32_t> keyboard;
  std::vector<int32_t> mouse;
  std::vector<int32_t> gamepad;
  // Best times per table (up to 5 each): name and time.
  std::array<std::vector<std::pair<std::string, int32_t>>, 4> bestTimes;
  bool fillUninterpreted = true;  // a byte pattern in the bytes the engine does not read
};

std::vector<uint8_t> writeOptionBlock(OptionBlockLayout const& layout);

struct SaveSlotLayout {
  int slot = 0;
  std::string name;  // raw bytes, cut to 32
  int32_t day = 0;
  int32_t timeOfDay = 0;
  std::vector<uint8_t> state;      // 8,192 bytes (zeros when empty)
  std::vector<uint8_t> thumbnail;  // 24,576 bytes (a pattern when empty)
};

// A whole 8,402,344-byte file: the header, then the given slots.
std::vector<uint8_t> writeSaveGamesImage(std::vector<uint8_t> const& header, std::vector<SaveSlotLayout> const& slots);

// 128 x 96 RGB555 pixels of a pattern that depends on `seed`.
std::vector<uint8_t> thumbnailPattern(int seed);

}  // namespace zalvern::testing
