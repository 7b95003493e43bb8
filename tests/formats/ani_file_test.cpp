/*
 * Checks parseAniFile on files built in memory. writeAniFile turns class specs into bytes and
 * reports where each record landed; a test parses those bytes as they are or first overwrites
 * 32-bit words at the reported offsets. Patching is how classes come to share records, records to
 * share a bank, and chains to loop, none of which a spec can express. A patch replaces a word in
 * place, so the other reported offsets stay valid. Apart from the budget test, the tests start
 * from sampleClasses, and their expected values depend on its order and ids.
 */
#include "formats/ani_file.h"

#include <gtest/gtest.h>

#include "formats/decode_budget.h"
#include "tests/support/ani_writer.h"
#include "tests/support/byte_writer.h"

namespace zalvern::formats {
namespace {

using testing::AniAnimationSpec;
using testing::AniClassSpec;
using testing::ByteWriter;
using testing::kAniRecordBankOffset;
using testing::kAniRecordNextOffset;
using testing::writeAniFile;

// Indices 0 and 2 both have class id 1 and index 1 has no animations, which covers first-match
// lookup and an empty list. Only the walk has a bank; another record gets one only through a
// patch. Reordering entries breaks the tests that address recordOffsets[class][record].
std::vector<AniClassSpec> sampleClasses() {
  AniAnimationSpec walk{2, 11, testing::AnimBankSpec{30, {{1, "Hips", {{0, 1, 0}}, {{1, 0, 0, 0}}}}},
                        {-4.0f, 12.0f}, {17, -1}, "WALK\xE9"};
  AniAnimationSpec idle{1, 0, std::nullopt, {0, 0}, {-1, -1}, "IDLE"};
  AniAnimationSpec run{2, 12, std::nullopt, {3, 4}, {5, 6}, "RUN"};
  return {{1, 77, {4, 5, 6}, {walk, idle, run}}, {2, 0, {}, {}}, {1, 1, {}, {idle}}};
}

TEST(AniFileTest, ReadsClassesInListOrder) {
  auto const layout = writeAniFile(sampleClasses());
  auto result = parseAniFile(layout.bytes);
  ASSERT_TRUE(result.ok()) << result.error();
  AniFile const& file = result.value();
  // ASSERT, not EXPECT: a wrong count must stop the test before the indexing below runs past the
  // vector.
  ASSERT_EQ(file.classes.size(), 3u);
  AniClass const& first = file.classes[0];
  EXPECT_EQ(first.value, 77u);
  EXPECT_EQ(first.values, (std::array<uint16_t, 3>{4, 5, 6}));
  ASSERT_EQ(first.animations.size(), 3u);
  AniAnimation const& walk = first.animations[0];
  EXPECT_EQ(walk.kind, 2u);
  EXPECT_EQ(walk.id, 11u);
  EXPECT_TRUE(walk.hasBank);
  ASSERT_NE(walk.bank, nullptr);
  EXPECT_EQ(walk.bank->frameCount, 30u);
  EXPECT_EQ(walk.bank->tracks[0].name, "Hips");
  EXPECT_EQ(walk.cueTimes, (std::array<float, 2>{-4.0f, 12.0f}));
  EXPECT_EQ(walk.cueSounds, (std::array<int16_t, 2>{17, -1}));
  // The stored name ends in the single byte 0xE9; decoded names are UTF-8, where that character
  // takes the two bytes C3 A9.
  EXPECT_EQ(walk.name, "WALK\xC3\xA9");
  EXPECT_FALSE(first.animations[1].hasBank);
  EXPECT_EQ(first.animations[1].bank, nullptr);
  EXPECT_TRUE(file.classes[1].animations.empty());

  // Lookups take the first match.
  EXPECT_EQ(file.findClass(1), &file.classes[0]);
  EXPECT_EQ(file.findClass(3), nullptr);
  EXPECT_EQ(first.findAnimation(12), &first.animations[2]);
  EXPECT_EQ(first.findAnimation(0), nullptr);  // even though IDLE has id 0
  EXPECT_EQ(first.findAnimation(13), nullptr);
  // The result keeps list order and points into the class's own animations: kind 2 matches indices
  // 0 and 2 and skips idle, whose kind is 1.
  auto const kind2 = first.animationsOfKind(2);
  ASSERT_EQ(kind2.size(), 2u);
  EXPECT_EQ(kind2[0], &first.animations[0]);
  EXPECT_EQ(kind2[1], &first.animations[2]);
  EXPECT_TRUE(first.animationsOfKind(9).empty());
}

TEST(AniFileTest, RecordsNamingOneBankShareIt) {
  auto layout = writeAniFile(sampleClasses());
  // The third record of class 1 points at the walk's bank, and class 2
  // starts at the walk's record.
  ByteWriter w;
  w.bytes(layout.bytes);
  // The bank field means the same place from any record, so copying the walk's word into the run's
  // record makes both name one bank.
  uint32_t const walkBank = loadU32(layout.bytes.data() + layout.recordOffsets[0][0] + kAniRecordBankOffset);
  w.patchU32(layout.recordOffsets[0][2] + kAniRecordBankOffset, walkBank);
  // The header takes 8 bytes and each class row 24, with the first-record offset 4 bytes into the
  // row. Row 1 starts at 32, so its field is at 36.
  w.patchU32(8 + 24 + 4, layout.recordOffsets[0][0]);
  auto result = parseAniFile(w.span());
  ASSERT_TRUE(result.ok()) << result.error();
  AniFile const& file = result.value();
  auto const& walk = file.classes[0].animations[0].bank;
  ASSERT_NE(walk, nullptr);
  // Compares pointers, not contents: two equal copies of the bank would fail here.
  EXPECT_EQ(file.classes[0].animations[2].bank, walk);
  EXPECT_EQ(file.classes[1].animations[0].bank, walk);
}

TEST(AniFileTest, ClassesMayShareRecords) {
  auto layout = writeAniFile(sampleClasses());
  // Class 2 starts at the second record of class 1.
  ByteWriter w;
  w.bytes(layout.bytes).patchU32(8 + 24 + 4, layout.recordOffsets[0][1]);
  auto result = parseAniFile(w.span());
  ASSERT_TRUE(result.ok()) << result.error();
  // The chain is entered at its second record, so the class gets idle and run. Id 12 is therefore
  // at index 1 here, but at index 2 in class index 0.
  ASSERT_EQ(result.value().classes[1].animations.size(), 2u);
  EXPECT_EQ(result.value().classes[1].animations[1].id, 12u);
}

TEST(AniFileTest, RecordsOfSeveralClassesNamingOneBankShareIt) {
  auto layout = writeAniFile(sampleClasses());
  auto const& records = layout.recordOffsets[0];
  ByteWriter w;
  w.bytes(layout.bytes);
  uint32_t const bank = loadU32(layout.bytes.data() + records[0] + kAniRecordBankOffset);
  // These are three separate records, unlike a record reached from two classes. The idle record of
  // the last class has no bank in its spec, so its hasBank comes from the patched word alone.
  w.patchU32(records[2] + kAniRecordBankOffset, bank).patchU32(layout.recordOffsets[2][0] + kAniRecordBankOffset, bank);
  auto result = parseAniFile(w.span());
  ASSERT_TRUE(result.ok()) << result.error();
  auto const& classes = result.value().classes;
  // Without this check, three null banks would satisfy the comparisons below.
  ASSERT_NE(classes[0].animations[0].bank, nullptr);
  EXPECT_EQ(classes[0].animations[2].bank, classes[0].animations[0].bank);
  EXPECT_EQ(classes[2].animations[0].bank, classes[0].animations[0].bank);
  EXPECT_TRUE(classes[2].animations[0].hasBank);
  EXPECT_EQ(classes[2].animations[0].bank->tracks[0].name, "Hips");
}

TEST(AniFileTest, ClassesWalkingOneChainAreBoundedByTheFile) {
  // Every class starts at the first record of one long chain: a few classes
  // decode as usual, but many would each copy the whole chain out.
  auto sharing = [](uint32_t classes, uint32_t records) {
    std::vector<AniClassSpec> specs(classes);
    // Ids equal the indices, so the class number in the error tells how many classes fitted into
    // the budget.
    for (uint32_t c = 0; c < classes; ++c) specs[c].id = c;
    // Only class 0 owns records. The others are written empty and get their start from the patch
    // loop, which therefore begins at 1.
    specs[0].animations.resize(records);
    auto layout = writeAniFile(specs);
    ByteWriter w;
    w.bytes(layout.bytes);
    for (uint32_t c = 1; c < classes; ++c) w.patchU32(8 + 24 * c + 4, layout.recordOffsets[0][0]);
    return std::move(w).take();
  };
  auto few = parseAniFile(sharing(16, 40));
  // 16 classes x 40 records x 36 bytes come to 23,040 decoded bytes, which the budget allows.
  ASSERT_TRUE(few.ok()) << few.error();
  EXPECT_EQ(few.value().classes[15].animations.size(), 40u);

  auto const bytes = sharing(2000, 500);
  uint64_t const limit = DecodeBudget(bytes.size()).limit();
  // Each class costs 36 x 500 = 18,000 bytes, and the full set would need 36,000,000. Class c is
  // the first to fail when (c + 1) x 18,000 exceeds the limit, which is c = limit / 18,000 rounded
  // down.
  EXPECT_EQ(parseAniFile(bytes).error(), "ANI: class " + std::to_string(limit / (36 * 500)) +
                                             " decodes to more than " + std::to_string(limit) + " bytes");
}

TEST(AniFileTest, Failures) {
  auto const layout = writeAniFile(sampleClasses());
  auto const& records = layout.recordOffsets[0];
  // Each call starts again from the unpatched layout, so one case never carries the damage of
  // another.
  auto patched = [&](size_t at, uint32_t value) {
    ByteWriter w;
    w.bytes(layout.bytes).patchU32(at, value);
    return std::move(w).take();
  };
  struct Case {
    char const* what;
    std::vector<uint8_t> bytes;
    std::string message;
  };
  // Words are stored little-endian, so 0x56302E34 puts "4.0V" at the start. An offset of size - 35
  // leaves one byte less than a 36-byte record needs. The two loop cases cover a cycle through the
  // whole list and a record that is its own successor. A bank offset equal to the file size leaves
  // no byte for the bank's header, and that error carries the animation id as well as the class
  // id.
  std::vector<Case> const cases = {
      {"seven bytes", {0x33, 0x2E, 0x30, 0x56, 0, 0, 0}, "ANI: missing \"3.0V\" magic"},
      {"other magic", patched(0, 0x56302E34), "ANI: missing \"3.0V\" magic"},
      {"class table past the end", patched(4, 1000), "ANI: truncated class table"},
      // 24 x 0x0AAAAAAB wraps to 8 in 32 bits.
      {"wrapping class count", patched(4, 0x0AAAAAAB), "ANI: truncated class table"},
      {"first record outside", patched(8 + 4, static_cast<uint32_t>(layout.bytes.size() - 35)),
       "ANI: class 1: animation outside the file"},
      {"next record outside", patched(records[0] + kAniRecordNextOffset, 0xFFFFFFF0),
       "ANI: class 1: animation outside the file"},
      {"last points back to the first", patched(records[2] + kAniRecordNextOffset, records[0]),
       "ANI: class 1: animation list loops"},
      {"record points at itself", patched(records[1] + kAniRecordNextOffset, records[1]),
       "ANI: class 1: animation list loops"},
      {"bank outside the file", patched(records[2] + kAniRecordBankOffset, static_cast<uint32_t>(layout.bytes.size())),
       "ANI: class 1: animation 12: Animation bank: truncated header"},
  };
  for (auto const& c : cases) {
    auto result = parseAniFile(c.bytes);
    ASSERT_FALSE(result.ok()) << c.what;
    EXPECT_EQ(result.error(), c.message) << c.what;
  }
}

}  // namespace
}  // namespace zalvern::formats
