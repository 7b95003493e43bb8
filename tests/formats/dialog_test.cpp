#include "formats/dialog.h"

#include <gtest/gtest.h>

#include "tests/support/dialog_writer.h"
#include "tests/support/record_writer.h"

namespace zalvern::formats {
namespace {

using namespace zalvern::testing;

TEST(DialogTest, ReadsLinesTextsAndCameras) {
  DialogSpec spec;
  spec.headerValue = 0x77;
  spec.lines.resize(2);
  spec.cameras = {cameraRow({{256, 0, 0}, {}, 4}), cameraRow({{}, {}, 5})};
  uint32_t const tail = dialogTailOffset(spec);
  spec.tail = dialogTexts({"Hello", "\xE9", "", "four", "five", "six"});
  spec.tail.push_back(0x2A);
  spec.lines[0] = {{tail + 23, 0, 0, 0, 0, 0, 0, tail}, tail, {1, 2, 3, 4, 5}, "Anna", {6, 7, 8, -9}};
  auto bytes = writeDialog(spec);
  auto dialog = parseDialog(bytes);
  ASSERT_TRUE(dialog.ok()) << dialog.error();
  auto const& d = dialog.value();
  EXPECT_EQ(d.headerValue, 0x77);
  ASSERT_EQ(d.lines.size(), 2u);
  auto const& line = d.lines[0];
  EXPECT_EQ(line.texts[0], "Hello");
  EXPECT_EQ(line.texts[1], "\xC3\xA9");
  EXPECT_EQ(line.rawTexts[1], "\xE9");
  EXPECT_EQ(line.texts[2], "");
  EXPECT_EQ(line.texts[5], "six");
  EXPECT_EQ(line.name, "Anna");
  EXPECT_EQ(line.values[4], 5);
  EXPECT_EQ(line.moreValues[3], -9);
  EXPECT_EQ(d.bytes[line.scripts[0]], 0x2A);
  EXPECT_EQ(d.lines[1].texts[0], "");  // no texts
  ASSERT_EQ(d.cameras.size(), 2u);
  EXPECT_EQ(d.cameras[0].eye[0], 38);
  EXPECT_EQ(d.cameras[1].id, 5);
  EXPECT_EQ(d.bytes, bytes);
}

TEST(DialogTest, EmptyDialogAndSixEmptyTexts) {
  auto empty = parseDialog(writeDialog({}));
  ASSERT_TRUE(empty.ok()) << empty.error();
  EXPECT_TRUE(empty.value().lines.empty());

  DialogSpec spec;
  spec.lines.resize(1);
  spec.lines[0].textOffset = dialogTailOffset(spec);
  spec.tail = std::vector<uint8_t>(6, 0);
  auto six = parseDialog(writeDialog(spec));
  ASSERT_TRUE(six.ok()) << six.error();
  for (auto const& t : six.value().lines[0].texts) EXPECT_EQ(t, "");
  spec.tail = std::vector<uint8_t>(5, 0);
  EXPECT_EQ(parseDialog(writeDialog(spec)).error(), "DIALOG: entry 0: unterminated text");
}

TEST(DialogTest, Failures) {
  auto withCounts = [](int16_t lines, int16_t cameras, int16_t again, size_t padding) {
    DialogSpec spec;
    spec.lineCount = lines;
    spec.cameraCount = cameras;
    spec.cameraCountAgain = again;
    spec.tail = std::vector<uint8_t>(padding, 0);
    return writeDialog(spec);
  };
  EXPECT_EQ(parseDialog(std::vector<uint8_t>(7)).error(), "DIALOG: record too short");
  EXPECT_EQ(parseDialog(withCounts(-1, 0, 0, 0)).error(), "DIALOG: negative counts");
  EXPECT_EQ(parseDialog(withCounts(0, -1, -1, 0)).error(), "DIALOG: negative counts");
  EXPECT_EQ(parseDialog(withCounts(0, 2, 3, 3 * 44)).error(), "DIALOG: camera count duplicate differs");
  EXPECT_EQ(parseDialog(withCounts(1, 1, 1, 64 + 43)).error(), "DIALOG: entries or cameras out of record");
  EXPECT_EQ(parseDialog(withCounts(0x7FFF, 0x7FFF, 0x7FFF, 0)).error(), "DIALOG: entries or cameras out of record");

  // The fifth script offset (line offset 16) at the entry's size fails.
  DialogSpec spec;
  spec.lines.resize(1);
  uint32_t const size = dialogTailOffset(spec) + 4;
  spec.tail = {0, 0, 0, 0};
  spec.lines[0].scripts = {1, 2, 3, 4, size, 0, 0, 0};
  EXPECT_EQ(parseDialog(writeDialog(spec)).error(), "DIALOG: entry 0: script out of record");
  spec.lines[0].scripts[4] = size - 1;
  EXPECT_TRUE(parseDialog(writeDialog(spec)).ok());
  spec.lines[0].textOffset = size;
  EXPECT_EQ(parseDialog(writeDialog(spec)).error(), "DIALOG: entry 0: unterminated text");
}

}  // namespace
}  // namespace zalvern::formats
