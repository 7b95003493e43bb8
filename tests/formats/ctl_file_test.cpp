/*
 * Checks parseCtlFile by writing a CtlSpec with writeCtlFile and comparing the decoded CtlFile.
 * Specs name parents, children and links by move id, while the decoded file holds positions:
 * indices within the group for parents and children, a group and move pair for links. A move's
 * flags decide which optional blocks it has and whether it has a name and a bank. sampleSpec
 * serves the broad read test and the lookups; the other tests build small specs, and the failure
 * cases cut or patch the written bytes to stop the reader in a chosen section.
 */
#include "formats/ctl_file.h"

#include <gtest/gtest.h>

#include "tests/support/anim_bank_writer.h"
#include "tests/support/byte_writer.h"
#include "tests/support/ctl_writer.h"
#include "tests/support/record_store.h"

namespace zalvern::formats {
namespace {

using testing::ByteWriter;
using testing::CtlGroupSpec;
using testing::CtlMoveSpec;
using testing::CtlProfileSpec;
using testing::CtlSpec;
using testing::valuesOf;
using testing::writeCtlFile;

// A move with these bits has neither name nor bank. In the failure cases this keeps later sections
// away, so a byte cut from the end falls in the section under test.
constexpr uint32_t kNoName = 0x8002;

CtlMoveSpec move(uint32_t id, uint32_t flags, std::string name = {}) {
  CtlMoveSpec m;
  m.id = id;
  m.flags = flags;
  m.name = std::move(name);
  return m;
}

CtlSpec sampleSpec() {
  // 0x10 brings the second name and 0x40 the rotation block.
  CtlMoveSpec walk = move(10, 0x20 | 0x40 | 0x10, "Walk");
  walk.parentIds = {12};
  // The repeated id is deliberate input: children are resolved one by one and not merged, so the
  // list becomes indices 1, 2, 1.
  walk.childIds = {11, 12, 11};
  walk.linkId = 20;
  walk.word1 = 1;
  walk.words3to6 = {3, 4, 5, 6};
  walk.shorts = {0, -2, 3, 4, 5};
  walk.rotationBlock = {1, 2, 3, 4, 5};
  walk.secondName = "Mode\xE9";
  walk.bank = testing::writeAnimBank({9, {{1, "Hips", {{1, 1, 1}}, {}}}});

  // 0x80 brings the second block and 0x2000000 the parameter block. No bank is set, because the
  // name equals the walk's apart from ASCII case and so refers to the walk's bank.
  CtlMoveSpec walkAgain = move(11, 0x80 | 0x2000000, "WALK");
  walkAgain.secondBlock = {6, 7, 8, 9, 10};
  walkAgain.parameterBlock = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  CtlFile::Voice voice;
  voice.head = {1, 2, 3};
  voice.value = 44;
  voice.shorts = {-5, 6};
  voice.bytes = {7, 8};
  voice.last = 99;
  // The test reads the second voice, whose fields are right only if the reader steps over the
  // first by its exact size.
  walkAgain.voices = {voice, voice};

  // 0x100 and 0x200 yield the same two blocks that 0x40 and 0x80 yield in the moves above. The
  // name is given but must not come back.
  CtlMoveSpec hidden = move(12, kNoName | 0x100 | 0x200, "ignored");
  hidden.rotationBlock = {-1, -2, -3, -4, -5};
  hidden.secondBlock = {-6, -7, -8, -9, -10};

  CtlMoveSpec run = move(20, 0x20, "Run");
  run.linkId = 12;
  run.bank = testing::writeAnimBank({4, {{2, "Root", {{1, 2, 3}}, {}}}});
  // This move and the next carry one bit of 0x8002 each; either bit alone leaves a move without a
  // bank.
  CtlMoveSpec flagOnly = move(21, 0x8000);
  CtlMoveSpec secondFlagOnly = move(22, 0x0002);

  CtlProfileSpec fight;
  fight.id = 5;
  fight.values = {1, -2, 3, -4};
  fight.slotValues[0] = 70;
  // Slots 0 and 11 are filled and those between are empty, so slot 11 reads correctly only if
  // empty slots keep their place.
  fight.slotValues[11] = 71;
  fight.slotItems[0] = {{1, 2, {7, 8, 9}}, {3, 4, {}}};
  fight.slotItems[11] = {{5, 6, {10}}};
  CtlProfileSpec empty;
  empty.id = 6;

  // The second number of a group marks the start group: 0 for the first, 1 for "Go", which
  // startGroupIndex then finds.
  return {0xABCD, {{100, 0, "Stand\xE9", {walk, walkAgain, hidden}}, {101, 1, "Go", {run, flagOnly, secondFlagOnly}}},
          {fight, empty}};
}

TEST(CtlFileTest, ReadsGroupsMovesBlocksAndProfiles) {
  auto bytes = writeCtlFile(sampleSpec());
  // Taken before the extra byte is added, so dataEnd must stop at the last bank and not at the end
  // of the input.
  size_t const fileEnd = bytes.size();
  bytes.push_back(0xEE);  // bytes after the banks are not read
  auto result = parseCtlFile(bytes);
  ASSERT_TRUE(result.ok()) << result.error();
  CtlFile const& ctl = result.value();
  EXPECT_EQ(ctl.headerWord, 0xABCDu);
  EXPECT_EQ(ctl.dataEnd, fileEnd);
  ASSERT_EQ(ctl.groups.size(), 2u);
  CtlFile::Group const& stand = ctl.groups[0];
  EXPECT_EQ(stand.id, 100u);
  EXPECT_EQ(stand.name, "Stand\xC3\xA9");
  ASSERT_EQ(stand.moves.size(), 3u);

  CtlFile::Move const& walk = stand.moves[0];
  // An 88-byte header and two 32-byte group rows put the first move at 152. Moves are 88 bytes as
  // well, so the next is at 240.
  EXPECT_EQ(walk.fileOffset, 88u + 2 * 32);
  EXPECT_EQ(walk.id, 10u);
  EXPECT_EQ(walk.word1, 1u);
  EXPECT_EQ(walk.words3to6, (std::array<uint32_t, 4>{3, 4, 5, 6}));
  EXPECT_EQ(walk.shorts, (std::array<int16_t, 5>{0, -2, 3, 4, 5}));
  EXPECT_EQ(walk.name, "Walk");
  // Parent id 12 is the third move of this group, hence index 2.
  EXPECT_EQ(valuesOf(walk.parents), (std::vector<uint32_t>{2}));
  EXPECT_EQ(valuesOf(walk.children), (std::vector<uint32_t>{1, 2, 1}));
  // Links reach across groups: id 20 is move 0 of group 1.
  EXPECT_EQ(walk.link, (CtlRef{1, 0}));
  EXPECT_TRUE(walk.hasRotationBlock);
  EXPECT_FALSE(walk.hasSecondBlock);
  EXPECT_FALSE(walk.hasParameterBlock);
  EXPECT_EQ(walk.rotationBlock, (std::array<float, 5>{1, 2, 3, 4, 5}));
  EXPECT_EQ(walk.secondName, "Mode\xC3\xA9");
  EXPECT_EQ(walk.bankIndex, 0);

  CtlFile::Move const& walkAgain = stand.moves[1];
  EXPECT_EQ(walkAgain.fileOffset, 88u + 2 * 32 + 88);
  EXPECT_FALSE(walkAgain.hasRotationBlock);
  EXPECT_TRUE(walkAgain.hasSecondBlock);
  EXPECT_TRUE(walkAgain.hasParameterBlock);
  EXPECT_EQ(walkAgain.secondBlock, (std::array<float, 5>{6, 7, 8, 9, 10}));
  EXPECT_EQ(walkAgain.parameterBlock[9], 10u);
  // A move without a link keeps the default reference.
  EXPECT_EQ(walkAgain.link, CtlRef{});
  EXPECT_EQ(walkAgain.bankIndex, 0);  // same name in another case: same bank
  ASSERT_EQ(walkAgain.voices.size(), 2u);
  EXPECT_EQ(walkAgain.voices[1].head[2], 3);
  EXPECT_EQ(walkAgain.voices[1].value, 44u);
  EXPECT_EQ(walkAgain.voices[1].shorts, (std::array<int16_t, 2>{-5, 6}));
  EXPECT_EQ(walkAgain.voices[1].bytes, (std::array<uint8_t, 2>{7, 8}));
  EXPECT_EQ(walkAgain.voices[1].last, 99u);

  CtlFile::Move const& hidden = stand.moves[2];
  EXPECT_EQ(hidden.name, "");
  // -1 stands for no bank.
  EXPECT_EQ(hidden.bankIndex, -1);
  EXPECT_TRUE(hidden.hasRotationBlock);
  EXPECT_TRUE(hidden.hasSecondBlock);
  EXPECT_EQ(hidden.rotationBlock[4], -5.0f);
  EXPECT_EQ(hidden.secondBlock[0], -6.0f);

  CtlFile::Group const& go = ctl.groups[1];
  // Bank indices run through the whole file, not per group: the first group's two named moves
  // share bank 0, so this move gets 1.
  EXPECT_EQ(go.moves[0].bankIndex, 1);
  EXPECT_EQ(go.moves[0].link, (CtlRef{0, 2}));
  EXPECT_EQ(go.moves[1].bankIndex, -1);
  EXPECT_EQ(go.moves[2].bankIndex, -1);

  ASSERT_EQ(ctl.banks.size(), 2u);
  EXPECT_EQ(ctl.banks[0].frameCount, 9u);
  EXPECT_EQ(ctl.banks[1].tracks[0].name, "Root");
  // Banks of a control file read keys past their own from the bytes after them.
  EXPECT_FALSE(ctl.banks[1].tracks[0].sharedBytes.empty());
  EXPECT_EQ(ctl.banks[1].tracks[0].translationAt(0), (std::array<float, 3>{1, 2, 3}));
  // This bank is the last one and has a single key, so no 12 bytes follow for index 1 and the
  // result is zeros.
  EXPECT_EQ(ctl.banks[1].tracks[0].translationAt(1), (std::array<float, 3>{0, 0, 0}));

  ASSERT_EQ(ctl.profiles.size(), 2u);
  CtlFile::Profile const& fight = ctl.profiles[0];
  EXPECT_EQ(fight.id, 5u);
  EXPECT_EQ(fight.values, (std::array<int16_t, 4>{1, -2, 3, -4}));
  EXPECT_EQ(fight.slots[0].value, 70u);
  ASSERT_EQ(fight.slots[0].items.size(), 2u);
  EXPECT_EQ(fight.slots[0].items[0].firstValue, 1u);
  EXPECT_EQ(fight.slots[0].items[0].lastValue, 2u);
  EXPECT_EQ(valuesOf(fight.slots[0].items[0].actions), (std::vector<uint32_t>{7, 8, 9}));
  // An item without actions is kept as an item with an empty list, so the one before it does not
  // absorb its place.
  EXPECT_TRUE(fight.slots[0].items[1].actions.empty());
  EXPECT_TRUE(fight.slots[5].items.empty());
  EXPECT_EQ(valuesOf(fight.slots[11].items[0].actions), (std::vector<uint32_t>{10}));
  EXPECT_EQ(ctl.profiles[1].id, 6u);
}

// The walk's names over the raw words: each field lands in its own place and
// reads back through its accessor.
TEST(CtlFileTest, NamedMoveFieldsRoundTrip) {
  CtlMoveSpec spec = move(1, 0x20 | 0x10 | 0x40 | 0x80, "Jump");
  // The helper spreads named values over the raw words of the spec. The fractions used here are
  // exact in binary, so the float comparisons below can be exact.
  testing::setMoveFields(spec, {.inputCondition = 0x80008001u,
                                .moveParameter = -1,
                                .windowStart = 2.5f,
                                .windowEnd = 7.25f,
                                .linkFrame = 3.5f,
                                .orderAndStep = 0x3020,
                                .blendFrames = 6,
                                .linkFrameOffset = 0xFFFE,
                                .comboPolls = 4,
                                .level = 9});
  // Both five-float blocks have one layout: start, end, then three values. They get different
  // numbers, so an accessor reading the wrong block fails.
  spec.rotationBlock = {1, 2, 10, 20, 30};
  spec.secondBlock = {3, 4, 0.5f, 0.25f, 0.125f};
  spec.secondName = "JUMP";
  CtlSpec file;
  file.groups = {{7, 1, "G", {spec}}};
  auto parsed = parseCtlFile(writeCtlFile(file));
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  CtlFile::Move const& m = parsed.value().groups[0].moves[0];
  // The same word is read raw and through its accessor, which ties inputCondition to word1.
  EXPECT_EQ(m.word1, 0x80008001u);
  EXPECT_EQ(m.inputCondition(), 0x80008001u);
  EXPECT_EQ(m.moveParameter(), -1);
  EXPECT_EQ(m.windowStart(), 2.5f);
  EXPECT_EQ(m.windowEnd(), 7.25f);
  EXPECT_EQ(m.linkFrame(), 3.5f);
  EXPECT_EQ(m.orderAndStep(), 0x3020);
  // The step is the top hex digit of orderAndStep: 0x3020 gives 3.
  EXPECT_EQ(m.frameStep(), 3);
  EXPECT_EQ(m.blendFrames(), 6);
  // Stays unsigned: a signed 16-bit reading would give -2. moveParameter, by contrast, must come
  // back as -1.
  EXPECT_EQ(m.linkFrameOffset(), 0xFFFE);
  EXPECT_EQ(m.comboPolls(), 4);
  EXPECT_EQ(m.level(), 9);
  // modeCommand reads the second name, which is present because the flags include 0x10.
  EXPECT_EQ(m.modeCommand(), "JUMP");
  ASSERT_TRUE(m.hasRotation());
  ASSERT_TRUE(m.hasTranslation());
  EXPECT_EQ(m.rotation().start, 1.0f);
  EXPECT_EQ(m.rotation().end, 2.0f);
  EXPECT_EQ(m.rotation().values, (std::array<float, 3>{10, 20, 30}));
  EXPECT_EQ(m.translation().start, 3.0f);
  EXPECT_EQ(m.translation().end, 4.0f);
  EXPECT_EQ(m.translation().values, (std::array<float, 3>{0.5f, 0.25f, 0.125f}));
  EXPECT_TRUE(m.voices.empty());
}

// The fighting data: the kind word, reaction kind and guard bits of every
// move, and an attack's parameter block.
TEST(CtlFileTest, FightingFieldsRoundTrip) {
  CtlMoveSpec attack = move(1, 0x20, "Punch");
  attack.kindWord = 0x09020010u;
  // The reaction kind is signed, whereas guardBits with its top bit set must read back as 0x8003
  // and not as a negative number.
  attack.kind = -3;
  attack.guardBits = 0x8003;
  // In order: attack type, damage, strike mask, hit window start and end, the two reactions, and
  // the throw offset. Two values are negative, to check that signs survive storage in the
  // parameter block.
  testing::setAttackFields(attack, {0x6, 25, 0x1021, 2.5f, 6.0f, 301, -1, {1.0f, -2.0f, 30.0f}});
  CtlMoveSpec plain = move(2, 0, "Stand");
  plain.kind = 20;
  CtlSpec file;
  file.groups = {{7, 1, "G", {attack, plain}}};
  auto parsed = parseCtlFile(writeCtlFile(file));
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  CtlFile::Move const& m = parsed.value().groups[0].moves[0];
  EXPECT_EQ(m.kindWord, 0x09020010u);
  EXPECT_EQ(m.kind, -3);
  EXPECT_EQ(m.guardBits, 0x8003);
  ASSERT_TRUE(m.isAttack());
  EXPECT_EQ(m.attackType(), 0x6u);
  EXPECT_EQ(m.damage(), 25);
  EXPECT_EQ(m.strikeMask(), 0x1021);
  EXPECT_EQ(m.hitWindowStart(), 2.5f);
  EXPECT_EQ(m.hitWindowEnd(), 6.0f);
  EXPECT_EQ(m.reaction1(), 301);
  EXPECT_EQ(m.reaction2(), -1);
  EXPECT_EQ(m.throwOffset(), (std::array<float, 3>{1.0f, -2.0f, 30.0f}));
  CtlFile::Move const& s = parsed.value().groups[0].moves[1];
  // A nonzero kind does not make a move an attack; this one has kind 20 but no attack data.
  EXPECT_FALSE(s.isAttack());
  EXPECT_EQ(s.kind, 20);
  EXPECT_EQ(s.kindWord, 0u);
}

TEST(CtlFileTest, Lookups) {
  auto result = parseCtlFile(writeCtlFile(sampleSpec()));
  ASSERT_TRUE(result.ok()) << result.error();
  CtlFile const& ctl = result.value();
  EXPECT_EQ(ctl.findGroup(101), &ctl.groups[1]);
  EXPECT_EQ(ctl.findGroup(102), nullptr);
  EXPECT_EQ(ctl.startGroupIndex(), 1);
  EXPECT_EQ(ctl.findProfile(6), &ctl.profiles[1]);
  EXPECT_EQ(ctl.findProfile(7), nullptr);
  // Takes a group index, not a group id, and returns the group and move pair. Indices outside the
  // list, -1 and 2 here, give the default reference.
  EXPECT_EQ(ctl.startMove(0), (CtlRef{0, 0}));
  EXPECT_EQ(ctl.startMove(1), (CtlRef{1, 0}));
  EXPECT_EQ(ctl.startMove(-1), CtlRef{});
  EXPECT_EQ(ctl.startMove(2), CtlRef{});

  // The group is not marked as start and its only move has the bits 0x8002, so there is neither a
  // start group nor a start move.
  CtlSpec noStart{0, {{1, 0, "g", {move(1, 0x8002)}}}, {}};
  auto plain = parseCtlFile(writeCtlFile(noStart));
  ASSERT_TRUE(plain.ok()) << plain.error();
  EXPECT_EQ(plain.value().startGroupIndex(), -1);
  EXPECT_EQ(plain.value().startMove(0), CtlRef{});
}

TEST(CtlFileTest, HeaderAloneIsAnEmptyFile) {
  auto const bytes = writeCtlFile({});
  // The empty spec gives just the fixed header; with no sections behind it, dataEnd is the
  // header's size.
  ASSERT_EQ(bytes.size(), 88u);
  auto result = parseCtlFile(bytes);
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_TRUE(result.value().groups.empty());
  EXPECT_TRUE(result.value().profiles.empty());
  EXPECT_TRUE(result.value().banks.empty());
  EXPECT_EQ(result.value().dataEnd, 88u);
}

TEST(CtlFileTest, BankKeysAreRawNamesWithAsciiCaseIgnored) {
  // Both names turn into "ABCDEFGHIJK" + 0xC3 in the first 12 bytes of their
  // UTF-8 form; as raw bytes they differ, so each keeps its own bank.
  CtlSpec spec{0,
               {{1, 0, "g",
                 {move(1, 0, "abcdefghijk\xE9"), move(2, 0, "ABCDEFGHIJK\xE8"), move(3, 0, "abcdefghijk\xE8"),
                  move(4, 0, "ABCDEFGHIJK\xC9")}}},
               {}};
  auto result = parseCtlFile(writeCtlFile(spec));
  ASSERT_TRUE(result.ok()) << result.error();
  auto const& moves = result.value().groups[0].moves;
  EXPECT_EQ(moves[0].name, "abcdefghijk\xC3\xA9");
  // Four moves, three banks: the second and third names differ only in the case of ASCII letters
  // and share one. The first and last differ in the byte 0xE9 against 0xC9 too, so each has its
  // own.
  EXPECT_EQ(result.value().banks.size(), 3u);
  EXPECT_EQ(moves[0].bankIndex, 0);
  EXPECT_EQ(moves[1].bankIndex, 1);
  EXPECT_EQ(moves[2].bankIndex, 1);
  EXPECT_EQ(moves[3].bankIndex, 2);  // only ASCII letters are folded
}

TEST(CtlFileTest, DuplicateIdsResolveToTheFirstMove) {
  CtlMoveSpec a = move(5, kNoName);
  a.childIds = {7};
  a.linkId = 7;
  // Id 7 occurs twice in the first group and once in the second. Both the child search and the
  // link search must stop at index 1 of the first group.
  CtlSpec spec{0, {{1, 0, "g", {a, move(7, kNoName), move(7, kNoName)}}, {2, 0, "h", {move(7, kNoName)}}}, {}};
  auto result = parseCtlFile(writeCtlFile(spec));
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(valuesOf(result.value().groups[0].moves[0].children), (std::vector<uint32_t>{1}));
  // The link search takes groups in file order, so the match in group 0 wins over the one in group
  // 1.
  EXPECT_EQ(result.value().groups[0].moves[0].link, (CtlRef{0, 1}));
}

TEST(CtlFileTest, Failures) {
  // Drops bytes from the end. What the last bytes belong to depends on the spec, so each case must
  // be built to end in the section it names.
  auto cut = [](CtlSpec const& spec, size_t less) {
    auto bytes = writeCtlFile(spec);
    bytes.resize(bytes.size() - less);
    return bytes;
  };
  auto patched = [](CtlSpec const& spec, size_t at, uint32_t value) {
    ByteWriter w;
    w.bytes(writeCtlFile(spec)).patchU32(at, value);
    return std::move(w).take();
  };
  // Wraps one move in a group called "Grp", the name the parent and child errors quote.
  auto one = [](CtlMoveSpec m) { return CtlSpec{0, {{1, 0, "Grp", {std::move(m)}}}, {}}; };
  CtlMoveSpec withChild = move(1, kNoName);
  // The move is its own child, so the id can be resolved and only the cut makes the case fail.
  withChild.childIds = {1};
  CtlMoveSpec withParent = move(1, kNoName);
  withParent.parentIds = {1};
  CtlMoveSpec missingChild = move(1, kNoName);
  missingChild.childIds = {2};
  // Both a parent and a child are missing. The expected error names the parent, which fixes the
  // order: parents are resolved before children.
  CtlMoveSpec missingParent = move(1, kNoName);
  missingParent.parentIds = {2};
  missingParent.childIds = {3};
  CtlMoveSpec missingLink = move(4, kNoName);
  missingLink.linkId = 9;
  CtlMoveSpec voices = move(1, kNoName);
  voices.voices = {CtlFile::Voice{}};
  CtlMoveSpec badBank = move(1, 0, "b");
  // One frame and five tracks, with no rows behind the header. The bank reader's failure is
  // reported as a truncated section, without its own message.
  badBank.bank = {1, 0, 0, 0, 5, 0, 0, 0};
  // An item with no actions makes the items the last section; the next spec adds one action, so
  // the cut moves on to the actions.
  CtlProfileSpec item;
  item.slotItems[3] = {{1, 2, {}}};
  CtlProfileSpec action;
  action.slotItems[3] = {{1, 2, {9}}};

  struct Case {
    char const* what;
    std::vector<uint8_t> bytes;
    std::string message;
  };
  // The header is 88 bytes, with the group count at 12 and the profile count at 76; a group row
  // has its move count 4 bytes in. 0x08000000 groups x 32 bytes wrap to 0 in 32 bits. A named move
  // ends the file with a 4-byte size and an 8-byte bank, so cutting 8 + 1 bytes reaches the size
  // and 8 + 4 + 1 the names. A voice record takes 32 bytes, so cutting 33 reaches the voice
  // header. Children are searched in their own group only, so a match in group "B" does not help
  // "A".
  std::vector<Case> const cases = {
      {"87 bytes", cut({}, 1), "CTL: missing \"CE70\" magic"},
      {"other magic", patched({}, 0, 0x30374543 + 1), "CTL: missing \"CE70\" magic"},
      {"group table", patched({}, 12, 1), "CTL: truncated group table"},
      {"wrapping group count", patched({}, 12, 0x08000000), "CTL: truncated group table"},
      {"move array", patched(one(move(1, kNoName)), 88 + 4, 2), "CTL: truncated move array"},
      // 88 x 0x02E8BA2F wraps to 8 in 32 bits.
      {"wrapping move count", patched(one(move(1, kNoName)), 88 + 4, 0x02E8BA2F), "CTL: truncated move array"},
      {"names", cut(one(move(1, 0, "n")), 8 + 4 + 1), "CTL: truncated section: names"},
      {"children", cut(one(withChild), 1), "CTL: truncated section: children"},
      {"parents", cut(one(withParent), 1), "CTL: truncated section: parents"},
      {"rotation block", cut(one(move(1, kNoName | 0x40)), 1), "CTL: truncated section: move blocks"},
      {"second block", cut(one(move(1, kNoName | 0x200)), 1), "CTL: truncated section: move blocks"},
      {"second name", cut(one(move(1, kNoName | 0x10)), 1), "CTL: truncated section: move blocks"},
      {"parameter block", cut(one(move(1, kNoName | 0x2000000)), 1), "CTL: truncated section: move blocks"},
      {"profiles", cut(CtlSpec{0, {}, {CtlProfileSpec{}}}, 1), "CTL: truncated section: profiles"},
      {"huge profile count", patched({}, 76, 0xFFFFFFFF), "CTL: truncated section: profiles"},
      {"profile items", cut(CtlSpec{0, {}, {item}}, 1), "CTL: truncated section: profile items"},
      {"profile actions", cut(CtlSpec{0, {}, {action}}, 1), "CTL: truncated section: profile actions"},
      {"voice header", cut(one(voices), 32 + 1), "CTL: truncated section: voices"},
      {"voice records", cut(one(voices), 1), "CTL: truncated section: voices"},
      {"bank size", cut(one(move(1, 0, "b")), 8 + 1), "CTL: truncated section: animation banks"},
      {"bank bytes", cut(one(move(1, 0, "b")), 1), "CTL: truncated section: animation banks"},
      {"bank content", writeCtlFile(one(badBank)), "CTL: truncated section: animation banks"},
      {"missing parent", writeCtlFile(one(missingParent)), "CTL: parent not found in table Grp"},
      {"missing child", writeCtlFile(one(missingChild)), "CTL: child not found in table Grp"},
      {"child in another group",
       writeCtlFile(CtlSpec{0, {{1, 0, "A", {missingChild}}, {2, 0, "B", {move(2, kNoName)}}}, {}}),
       "CTL: child not found in table A"},
      {"missing link", writeCtlFile(one(missingLink)), "CTL: link not found (move 4)"},
  };
  for (auto const& c : cases) {
    auto result = parseCtlFile(c.bytes);
    // The case name is printed on failure, since all the cases share this line.
    ASSERT_FALSE(result.ok()) << c.what;
    EXPECT_EQ(result.error(), c.message) << c.what;
  }
}

}  // namespace
}  // namespace zalvern::formats
