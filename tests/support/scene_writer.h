#pragma once
// Writes SCENE and AREA entries: the header, the eight tables in order, then a
// tail of texts and bytecode that rows point into (sceneTailOffset).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zalvern::testing {

struct SceneRecordLayout {
  uint32_t entryScript = 0;
  // Rows of tables 1 to 8 (row sizes 20, 24, 68, 24, 276, 16, 44, 8).
  std::array<std::vector<std::vector<uint8_t>>, 8> tables;
  std::vector<uint8_t> tail;
};

struct AreaHeaderLayout {
  std::array<uint8_t, 32> raw8{};
  std::string decor, script, navMap, pathGraph, animationSet, sky;
  uint16_t musicTrack = 0;
  std::array<uint32_t, 4> ambientColours{};
  uint32_t fogDistance = 0;
  std::array<uint32_t, 2> pedestrianSkins{};
  std::array<uint16_t, 2> vehicleSkins{};
  uint16_t weather = 0;
  uint16_t ambientMode = 0;
  // The area's own objects (object list 3, a shop's stock): when given, the
  // header grows to 256 bytes and record bytes 224 to 255 hold these ids,
  // -1 after the last.
  std::vector<int16_t> objectIds;
};

uint32_t sceneTailOffset(SceneRecordLayout const& layout, bool area, AreaHeaderLayout const& header = {});
std::vector<uint8_t> writeScene(SceneRecordLayout const& layout);
std::vector<uint8_t> writeArea(SceneRecordLayout const& layout, AreaHeaderLayout const& header);

std::vector<uint8_t> characterPlacementRow(int16_t slot, int16_t id, std::array<int32_t, 3> position,
                                           int16_t heading, int16_t placedBit);
std::vector<uint8_t> objectPlacementRow(int16_t slot, int16_t id, std::array<int32_t, 3> position,
                                        std::array<int16_t, 3> angles, int16_t placementIndex);
std::vector<uint8_t> zoneRow(std::array<uint32_t, 3> scripts, std::array<int32_t, 12> corners,
                             uint16_t facingCentre, uint16_t facingWidth, int16_t tag, int16_t value);
std::vector<uint8_t> objectDefinitionRow(std::array<int16_t, 7> values, std::string const& model);
std::vector<uint8_t> pointRow(std::array<int32_t, 3> position, int16_t angle, int16_t value);
std::vector<uint8_t> addressRow(uint32_t offset, int16_t number, int16_t value);

struct CharacterRowLayout {
  uint32_t text1 = 0;
  uint32_t text2 = 0;
  std::string text8, text40, animationSet, text108, modelName;
  std::vector<std::pair<size_t, int32_t>> ints;  // raw s32 values at row offsets 152 to 269
  int16_t value270 = 0;
  uint16_t characterId = 0;
  std::string controlFile1, controlFile2;  // row offsets 81 and 90
};
std::vector<uint8_t> characterRow(CharacterRowLayout const& layout);

}  // namespace zalvern::testing
