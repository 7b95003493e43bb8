// Lays out arbitrary marked-up text against a small synthetic font set: into
// an image with a run list, measuring only, and as section picks. The first
// two bytes choose the style flags and the screen size.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/ui/font_set.h"
#include "game/ui/text_layout.h"

namespace {

// An FNT file: the 2048-byte glyph table, then one 6 x 9 glyph for every
// letter and digit (offsets in units of 8 bytes).
std::vector<uint8_t> sampleFont() {
  std::vector<uint8_t> bytes(2048, 0);
  for (int c = '0'; c <= 'z'; ++c) {
    std::size_t offset = bytes.size();
    std::size_t row = 8 * std::size_t(c);
    bytes[row] = uint8_t((offset / 8) & 0xFF);
    bytes[row + 1] = uint8_t((offset / 8) >> 8);
    bytes[row + 4] = 6;
    bytes[row + 6] = 9;
    for (int i = 0; i < 54; ++i) bytes.push_back(uint8_t((c + i) % 40));
    while (bytes.size() % 8 != 0) bytes.push_back(0);
  }
  return bytes;
}

zalvern::game::FontSet const& fonts() {
  static zalvern::game::FontSet const set = [] {
    std::vector<std::vector<uint8_t>> files(13, sampleFont());
    auto loaded = zalvern::game::FontSet::fromFiles(files);
    zalvern::game::FontSet result = std::move(loaded.value());
    result.setScale(1.5);
    return result;
  }();
  return set;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  if (size < 2) return 0;
  using namespace zalvern::game;
  static ScreenImage image{640, 480, std::vector<uint32_t>(640 * 480)};
  std::vector<TextRun> runs;
  TextContext ctx;
  ctx.fonts = &fonts();
  bool small = (data[1] & 1) != 0;
  ctx.width = small ? 512 : 640;
  ctx.height = small ? 384 : 480;
  ctx.clipSlack = (data[1] & 2) != 0;
  ctx.highlight = data[1] & 4;
  ctx.image = &image;
  ctx.runs = &runs;
  TextStyle style;
  style.flags = uint32_t(data[0]) << 8 | data[1];
  style.flags &= ~kTextMeasure;
  style.font = 'J';
  style.altFont = data[0];
  style.selected = data[1] % 4;
  style.scrollX = data[0] % 7 - 3;
  style.scrollY = data[1] % 5 - 2;
  std::string text(reinterpret_cast<char const*>(data + 2), size - 2);
  TextBox box;
  int drawn = drawTextBox(box, ctx, 20, 10, 300 + data[0], 400, text, &style);
  style.flags |= kTextMeasure;
  int measured = drawTextBox(box, ctx, 20, 10, 300 + data[0], 400, text, &style);
  if (drawn != measured) __builtin_trap();
  std::string section = textSection(data[0] % 3, text.c_str());
  return section.size() == 0xFFFFFFFF ? 0 : 0;
}
