#pragma once
// Writes DIALOG entries: the header, the lines, the cameras, then a tail of
// texts and bytecode that the lines point into (dialogTailOffset).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zalvern::testing {

struct DialogLineLayout {
  std::array<uint32_t, 8> scripts{};
  uint32_t textOffset = 0;
  std::array<int16_t, 5> values{};
  std::string name;
  std::array<int16_t, 4> moreValues{};
};

struct DialogLayout {
  uint16_t headerValue = 0;
  std::vector<DialogLineLayout> lines;
  std::vector<std::vector<uint8_t>> cameras;  // 44-byte rows (cameraRow)
  std::optional<int16_t> lineCount;           // overrides the counts written
  std::optional<int16_t> cameraCount;
  std::optional<int16_t> cameraCountAgain;
  std::vector<uint8_t> tail;
};

uint32_t dialogTailOffset(DialogLayout const& layout);
std::vector<uint8_t> writeDialog(DialogLayout const& layout);
// Texts one after the other, each followed by a NUL.
std::vector<uint8_t> dialogTexts(std::vector<std::string> const& texts);

}  // namespace zalvern::testing
