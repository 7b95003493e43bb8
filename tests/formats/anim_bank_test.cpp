/*
 * Checks the animation bank reader through three entry points: parseAnimBankFile for a bank that
 * is the whole input, parseAnimBank for one at an offset, and readAnimBank with the caller's arena
 * and budget. A bank is an 8-byte header, 40-byte track rows and the key tables the rows point to,
 * with offsets counted from the bank's start. Input comes from writeAnimBank or is written word by
 * word with ByteWriter. The failure and sharing tests then overwrite row fields located with
 * animTrackRowOffset.
 */
#include "formats/anim_bank.h"

#include <gtest/gtest.h>

#include "tests/support/anim_bank_writer.h"
#include "tests/support/byte_writer.h"
#include "tests/support/record_store.h"

namespace zalvern::formats {
namespace {

using testing::AnimBankSpec;
using testing::ByteWriter;
using testing::animTrackRowOffset;
using testing::valuesOf;
using testing::writeAnimBank;

using Vec3 = std::array<float, 3>;
using Quat = std::array<float, 4>;

// The key counts differ between tracks and between the two tables of a track, and track 1 has no
// translations at all, so counts read from the wrong field or row show up.
AnimBankSpec twoTracks() {
  return {24,
          {{7, "Bip01 \xE9paule", {{1, 2, 3}, {4, 5, 6}}, {{1, 0, 0, 0}}},
           {9, "Root", {}, {{0.5f, 0.5f, 0.5f, 0.5f}, {0, 1, 0, 0}}}}};
}

TEST(AnimBankTest, ReadsTracksKeysAndExtent) {
  auto const bytes = writeAnimBank(twoTracks());
  auto result = parseAnimBankFile(bytes);
  ASSERT_TRUE(result.ok()) << result.error();
  AnimBank const& bank = result.value();
  EXPECT_EQ(bank.frameCount, 24u);
  ASSERT_EQ(bank.tracks.size(), 2u);
  EXPECT_EQ(bank.tracks[0].id, 7u);
  EXPECT_EQ(bank.tracks[0].name, "Bip01 \xC3\xA9paule");
  EXPECT_EQ(valuesOf(bank.tracks[0].translations), (std::vector<Vec3>{{1, 2, 3}, {4, 5, 6}}));
  EXPECT_EQ(valuesOf(bank.tracks[0].rotations), (std::vector<Quat>{{1, 0, 0, 0}}));
  EXPECT_TRUE(bank.tracks[1].translations.empty());
  EXPECT_EQ(bank.tracks[1].rotations.size(), 2u);
  // The extent takes in the key tables as well as the rows; here the keys run to the end of the
  // input.
  EXPECT_EQ(bank.extent, bytes.size());
  EXPECT_EQ(bank.findTrack(9), &bank.tracks[1]);
  EXPECT_EQ(bank.findTrack(8), nullptr);
}

TEST(AnimBankTest, EmptyBankAndDuplicateIds) {
  ByteWriter empty;
  // Three frames and no tracks: the header alone is a valid bank, and its extent is those 8 bytes.
  empty.u32(3).u32(0);
  auto result = parseAnimBankFile(empty.span());
  ASSERT_TRUE(result.ok());
  EXPECT_TRUE(result.value().tracks.empty());
  EXPECT_EQ(result.value().extent, 8u);

  auto const bytes = writeAnimBank({1, {{4, "first", {}, {}}, {4, "second", {}, {}}}});
  auto twice = parseAnimBankFile(bytes);
  ASSERT_TRUE(twice.ok());
  // With a repeated id the lookup returns the earlier row.
  EXPECT_EQ(twice.value().findTrack(4)->name, "first");
}

TEST(AnimBankTest, KeyCountWithOffsetZeroHasNoKeys) {
  ByteWriter out;
  // One row spelled out: id 5, a 20-byte name, then a count and an offset for each key table.
  // Offset 0 means there is no table, so the count is not held against the input, although 1000
  // translations would need 12,000 bytes.
  out.u32(1).u32(1).u32(5).fixedString("n", 20).u32(1000).u32(0).u32(1000).u32(0);
  auto result = parseAnimBankFile(out.span());
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_TRUE(result.value().tracks[0].translations.empty());
  EXPECT_TRUE(result.value().tracks[0].rotations.empty());
  // Header and one row, 8 + 40; absent tables add nothing.
  EXPECT_EQ(result.value().extent, 48u);
}

TEST(AnimBankTest, ReadsABankAtAnOffset) {
  auto const bank = writeAnimBank(twoTracks());
  ByteWriter out;
  // The bank's own offsets are not adjusted for the 5 bytes in front, so the keys come out right
  // only if offsets are counted from the bank. The extent is likewise a length, not an end
  // position in the input.
  out.zeros(5).bytes(bank);
  auto result = parseAnimBank(out.span(), 5);
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result.value().tracks[0].translations[1], (Vec3{4, 5, 6}));
  EXPECT_EQ(result.value().extent, bank.size());
}

TEST(AnimBankTest, Failures) {
  auto const good = writeAnimBank(twoTracks());
  struct Case {
    char const* what;
    std::vector<uint8_t> bytes;
    uint64_t offset;
    std::string message;
  };
  auto patched = [&](size_t at, uint32_t value) {
    ByteWriter w;
    w.bytes(good).patchU32(at, value);
    return std::move(w).take();
  };
  // The header needs 8 bytes and the first row ends at 48, so inputs of 7 and 47 bytes each stop
  // one byte early. An offset beyond the end must be caught before it is subtracted from the size,
  // where unsigned arithmetic would wrap. 40 translations need 480 bytes. Track 1 stores two
  // rotations, so a count of 3 asks for 48 bytes where 32 were written. 0x10000000 rotations x 16
  // bytes wrap to 0 in 32 bits, as the translation count below does with 12.
  std::vector<Case> const cases = {
      {"seven bytes", {1, 0, 0, 0, 0, 0, 0}, 0, "Animation bank: truncated header"},
      {"offset past the end", good, good.size() + 1, "Animation bank: truncated header"},
      {"offset leaves seven bytes", good, good.size() - 7, "Animation bank: truncated header"},
      {"one track in 47 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 47), 0,
       "Animation bank: truncated track table"},
      {"huge track count", patched(4, 0xFFFFFFFF), 0, "Animation bank: truncated track table"},
      {"translations past the end", patched(animTrackRowOffset(0) + 24, 40), 0,
       "Animation bank: track 0: translation keys outside the bank"},
      // 0x40000000 x 12 wraps to 0 in 32 bits.
      {"wrapping translation count", patched(animTrackRowOffset(0) + 24, 0x40000000), 0,
       "Animation bank: track 0: translation keys outside the bank"},
      {"translation offset past the end", patched(animTrackRowOffset(0) + 28, 0xFFFFFFF0), 0,
       "Animation bank: track 0: translation keys outside the bank"},
      {"rotations past the end", patched(animTrackRowOffset(1) + 32, 3), 0,
       "Animation bank: track 1: rotation keys outside the bank"},
      {"wrapping rotation count", patched(animTrackRowOffset(1) + 32, 0x10000000), 0,
       "Animation bank: track 1: rotation keys outside the bank"},
  };
  for (auto const& c : cases) {
    auto result = parseAnimBank(c.bytes, c.offset);
    // The ASSERT ends the test at the first input that parses, while a wrong message is reported
    // and the loop goes on.
    ASSERT_FALSE(result.ok()) << c.what;
    EXPECT_EQ(result.error(), c.message) << c.what;
  }
}

TEST(AnimBankTest, TracksSharingOneKeyTableAreBoundedByTheBank) {
  // Track 0 holds the keys; every other track is patched to name the same
  // ones, so each would copy them all out again.
  auto sharing = [](size_t tracks, size_t keys) {
    AnimBankSpec spec{1, std::vector<testing::AnimTrackSpec>(tracks)};
    spec.tracks[0].translations.assign(keys, {1, 2, 3});
    spec.tracks[0].rotations.assign(keys, {1, 0, 0, 0});
    auto const bytes = writeAnimBank(spec);
    ByteWriter w;
    w.bytes(bytes);
    for (size_t t = 1; t < tracks; ++t) {
      // Row bytes 24 to 39 hold count and offset of the translations, then count and offset of the
      // rotations. All four words are copied, so the track names the same tables with the same
      // lengths.
      for (size_t field = 24; field < 40; field += 4) {
        w.patchU32(animTrackRowOffset(t) + field, loadU32(bytes.data() + animTrackRowOffset(0) + field));
      }
    }
    return std::move(w).take();
  };
  // 8 tracks x 100 keys x 28 bytes (12 for a translation, 16 for a rotation) make 22,400 decoded
  // bytes, which fits.
  auto few = parseAnimBankFile(sharing(8, 100));
  ASSERT_TRUE(few.ok()) << few.error();
  EXPECT_EQ(valuesOf(few.value().tracks[7].translations), std::vector<Vec3>(100, Vec3{1, 2, 3}));
  EXPECT_EQ(valuesOf(few.value().tracks[7].rotations), std::vector<Quat>(100, Quat{1, 0, 0, 0}));

  // The budget is the whole input's when the caller gives one.
  auto const bytes = sharing(1000, 10000);
  // 10,000 keys of 28 bytes cost 280,000 bytes a track. The first track over the limit is limit /
  // 280,000 rounded down, because the tracks before it still fit.
  uint64_t const limit = DecodeBudget(bytes.size()).limit();
  std::string const message = "Animation bank: track " + std::to_string(limit / 280000) + " decodes to more than " +
                              std::to_string(limit) + " bytes";
  EXPECT_EQ(parseAnimBankFile(bytes).error(), message);
  // A budget made for zero bytes still allows kFloor, which one track of 280,000 bytes exceeds.
  // The error must quote this limit, not the larger input's.
  DecodeBudget small(0);
  Arena arena(bytes.size());
  EXPECT_EQ(readAnimBank(arena, bytes, 0, KeepBytes::kNo, small).error(),
            "Animation bank: track 0 decodes to more than " + std::to_string(DecodeBudget::kFloor) + " bytes");
}

TEST(AnimBankTest, TranslationsPastTheOwnKeysComeFromSharedBytes) {
  // Track 0 has one key; the bytes after it hold two more triples.
  ByteWriter out;
  // The row claims one translation at offset 48, directly behind the header and row, and has no
  // rotations.
  out.u32(2).u32(1).u32(1).fixedString("t", 20).u32(1).u32(48).u32(0).u32(0);
  // Ten floats fill bytes 48 to 87. Triples start at 48, 60 and 72; a fourth would start at 84 and
  // need 12 bytes where 4 remain.
  out.f32(1).f32(2).f32(3).f32(4).f32(5).f32(6).f32(7).f32(8).f32(9).f32(10);
  std::vector<uint8_t> const bytes = out.data();

  auto kept = parseAnimBank(bytes, 0, KeepBytes::kYes);
  ASSERT_TRUE(kept.ok()) << kept.error();
  auto const& track = kept.value().tracks[0];
  EXPECT_EQ(track.translationOffset, 48u);
  EXPECT_EQ(track.translationAt(0), (Vec3{1, 2, 3}));
  EXPECT_EQ(track.translationAt(1), (Vec3{4, 5, 6}));
  EXPECT_EQ(track.translationAt(2), (Vec3{7, 8, 9}));
  EXPECT_EQ(track.translationAt(3), (Vec3{0, 0, 0}));  // only 4 bytes left
  EXPECT_EQ(track.translationAt(-1), (Vec3{0, 0, 0}));
  // Multiplying this index by 12 would overflow 64 bits, so the range has to be checked without
  // forming the product.
  EXPECT_EQ(track.translationAt(INT64_MAX), (Vec3{0, 0, 0}));

  // This call keeps no bytes: the track's own key still reads back, but index 1 has nothing behind
  // it and gives zeros.
  auto alone = parseAnimBankFile(bytes);
  ASSERT_TRUE(alone.ok());
  EXPECT_EQ(alone.value().tracks[0].translationAt(0), (Vec3{1, 2, 3}));
  EXPECT_EQ(alone.value().tracks[0].translationAt(1), (Vec3{0, 0, 0}));
}

}  // namespace
}  // namespace zalvern::formats
