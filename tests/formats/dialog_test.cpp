/*
 * Builds DIALOG records in memory and checks what parseDialog makes of them. Each test fills a
 * DialogLayout, lets writeDialog turn it into bytes, and then compares the decoded dialog or the
 * exact error text. Offsets into the tail come from dialogTailOffset, so the lines and cameras
 * must be in the layout before it is called. Refused records are built right at a limit, several
 * with an accepted neighbour beside them.
 */
#include "formats/dialog.h"

#include <gtest/gtest.h>

#include "formats/decode_budget.h"
#include "tests/support/dialog_writer.h"
#include "tests/support/record_writer.h"

namespace zalvern::formats {
namespace {

using namespace zalvern::testing;

TEST(DialogTest, ReadsLinesTextsAndCameras) {
  DialogLayout layout;
  layout.headerValue = 0x77;
  layout.lines.resize(2);
  layout.cameras = {cameraRow({{256, 0, 0}, {}, 4}), cameraRow({{}, {}, 5})};
  // Taken after the lines and cameras are set, since the tail lies behind them and its offset
  // depends on both.
  uint32_t const tail = dialogTailOffset(layout);
  layout.tail = dialogTexts({"Hello", "\xE9", "", "four", "five", "six"});
  // The six texts take 6 + 2 + 1 + 5 + 5 + 4 = 23 bytes with their NULs, so this byte lands at
  // tail + 23, where the first script offset points.
  layout.tail.push_back(0x2A);
  layout.lines[0] = {{tail + 23, 0, 0, 0, 0, 0, 0, tail}, tail, {1, 2, 3, 4, 5}, "Anna", {6, 7, 8, -9}};
  auto bytes = writeDialog(layout);
  auto dialog = parseDialog(bytes);
  ASSERT_TRUE(dialog.ok()) << dialog.error();
  auto const& d = dialog.value();
  EXPECT_EQ(d.headerValue, 0x77);
  ASSERT_EQ(d.lines.size(), 2u);
  auto const& line = d.lines[0];
  EXPECT_EQ(line.texts[0], "Hello");
  // The single byte E9 is decoded to two bytes of UTF-8, while rawTexts keeps the byte as stored.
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

  DialogLayout layout;
  layout.lines.resize(1);
  layout.lines[0].textOffset = dialogTailOffset(layout);
  layout.tail = std::vector<uint8_t>(6, 0);
  auto six = parseDialog(writeDialog(layout));
  ASSERT_TRUE(six.ok()) << six.error();
  for (auto const& t : six.value().lines[0].texts) EXPECT_EQ(t, "");
  // Five zero bytes end only five texts; the sixth starts at the end of the record and finds no
  // NUL.
  layout.tail = std::vector<uint8_t>(5, 0);
  EXPECT_EQ(parseDialog(writeDialog(layout)).error(), "DIALOG: entry 0: unterminated text");
}

TEST(DialogTest, Failures) {
  // Sets the counts without adding lines or cameras, so the padding alone decides whether the
  // record is long enough for them.
  auto withCounts = [](int16_t lines, int16_t cameras, int16_t again, size_t padding) {
    DialogLayout layout;
    layout.lineCount = lines;
    layout.cameraCount = cameras;
    layout.cameraCountAgain = again;
    layout.tail = std::vector<uint8_t>(padding, 0);
    return writeDialog(layout);
  };
  EXPECT_EQ(parseDialog(std::vector<uint8_t>(7)).error(), "DIALOG: record too short");
  EXPECT_EQ(parseDialog(withCounts(-1, 0, 0, 0)).error(), "DIALOG: negative counts");
  EXPECT_EQ(parseDialog(withCounts(0, -1, -1, 0)).error(), "DIALOG: negative counts");
  // The padding has room for three cameras of 44 bytes, so only the disagreement between the two
  // counts can fail.
  EXPECT_EQ(parseDialog(withCounts(0, 2, 3, 3 * 44)).error(), "DIALOG: camera count duplicate differs");
  // One line and one camera need 64 + 44 bytes; the padding is one byte short of that.
  EXPECT_EQ(parseDialog(withCounts(1, 1, 1, 64 + 43)).error(), "DIALOG: entries or cameras out of record");
  EXPECT_EQ(parseDialog(withCounts(0x7FFF, 0x7FFF, 0x7FFF, 0)).error(), "DIALOG: entries or cameras out of record");

  // The fifth script offset (line offset 16) at the entry's size fails.
  DialogLayout layout;
  layout.lines.resize(1);
  uint32_t const size = dialogTailOffset(layout) + 4;
  layout.tail = {0, 0, 0, 0};
  layout.lines[0].scripts = {1, 2, 3, 4, size, 0, 0, 0};
  EXPECT_EQ(parseDialog(writeDialog(layout)).error(), "DIALOG: entry 0: script out of record");
  // The last byte of the entry is still a valid script offset.
  layout.lines[0].scripts[4] = size - 1;
  EXPECT_TRUE(parseDialog(writeDialog(layout)).ok());
  layout.lines[0].textOffset = size;
  EXPECT_EQ(parseDialog(writeDialog(layout)).error(), "DIALOG: entry 0: unterminated text");
}

TEST(DialogTest, LinesSharingOneTextAreBoundedByTheEntry) {
  // Every line names the same texts: a few lines decode as usual, but many
  // lines over a long text would copy it out once per line.
  auto sharing = [](size_t lines, size_t length) {
    DialogLayout layout;
    layout.lines.resize(lines);
    uint32_t const tail = dialogTailOffset(layout);
    for (auto& line : layout.lines) line.textOffset = tail;
    layout.tail = dialogTexts({std::string(length, 'a'), "b", "", "", "", ""});
    return writeDialog(layout);
  };
  auto few = parseDialog(sharing(64, 100));
  ASSERT_TRUE(few.ok()) << few.error();
  EXPECT_EQ(few.value().lines[63].texts[0], std::string(100, 'a'));
  EXPECT_EQ(few.value().lines[63].texts[1], "b");

  auto const bytes = sharing(200, 20000);
  uint64_t const limit = DecodeBudget(bytes.size()).limit();
  // 20001 bytes for the long text, 2 for "b" and 4 for the empty ones.
  uint64_t const perLine = 20000 + 1 + 2 + 4;  // the texts and their NULs
  EXPECT_EQ(parseDialog(bytes).error(), "DIALOG: entry " + std::to_string(limit / perLine) +
                                            " decodes to more than " + std::to_string(limit) + " bytes");
}

}  // namespace
}  // namespace zalvern::formats
