/*
 * Runs a character's move graph on scripted input and checks which move it reaches. A test lists
 * moves as MoveSpec rows; Walk makes them a one-group file and adds banks, an animator and a host.
 * After start, a step has the control poll the host for input masks, turn them into words, queue
 * them and let a word choose a child or a global move, while a move that runs out follows its
 * link. The rule tests at the top call the matching and window functions directly; the later ones
 * look at the current move, the queue and the frame cursor after a counted number of steps.
 */
#include "game/characters/character_control.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "tests/support/pose_fixture.h"
#include "tests/support/record_store.h"

namespace zalvern::game {
namespace {

using Ref = formats::CtlRef;

// A host that feeds scripted raw masks (the last one repeats) and records
// what the walk does to the character.
struct RecordingHost : ControlHost {
  unsigned nextInputMask() override {
    ++polls;
    if (masks.empty()) return 0;
    // Stays on the last mask once the script runs out, so a script of one mask is an input held
    // down.
    unsigned const m = masks[std::min(next, masks.size() - 1)];
    ++next;
    return m;
  }
  void rotateByStep(Vector const&) override { ++rotationsByStep; }
  void moveLocal(Vector const& v) override { moves.push_back(v); }
  void moveHorizontal(Vector const&) override { ++finishes; }
  bool registerModeCommand(std::string const& name) override {
    commands.push_back(name);
    return true;
  }
  // Also goes back to the first mask: next has run past the end of the old script and would
  // otherwise skip into the new one.
  void restartMasks(std::vector<unsigned> m) {
    masks = std::move(m);
    next = 0;
  }
  std::vector<unsigned> masks;
  std::size_t next = 0;
  // Counts requests even when there is no script, so tests can tell how often a step polled.
  int polls = 0;
  int rotationsByStep = 0;
  // Counts the calls of moveHorizontal, by which a test sees that an animation was played out.
  int finishes = 0;
  std::vector<Vector> moves;
  std::vector<std::string> commands;
};

// Tests fill this by position, so the order of the fields must stay as it is. A link left out
// refers to no move.
struct MoveSpec {
  uint32_t flags = 0;
  uint32_t condition = 0;
  int bank = 0;
  Ref link;
  std::vector<uint32_t> children;
  float linkFrame = 1.0f;
  uint16_t blendFrames = 0;
  uint16_t level = 0;
};

// The move of `s`; its children are kept in `store`.
formats::CtlFile::Move makeMove(MoveSpec const& s, zalvern::testing::RecordStore& store) {
  formats::CtlFile::Move m;
  m.flags = s.flags;
  m.word1 = s.condition;
  // The file keeps its floats as raw 32-bit words, so the value goes in by its bits and not by
  // conversion.
  m.words3to6[3] = std::bit_cast<uint32_t>(s.linkFrame);
  // The 16-bit fields are told apart by index alone: 1 is the blend length, 4 the level, and 3 the
  // combo polls that ComboWalk sets.
  m.shorts[1] = static_cast<int16_t>(s.blendFrames);
  m.shorts[4] = static_cast<int16_t>(s.level);
  m.bankIndex = s.bank;
  m.link = s.link;
  m.children = store.keep(s.children);
  return m;
}

// One start group of moves over banks of the given frame counts, a control
// over it and a recording host.
struct Walk {
  // Builds everything the control reads before the control itself. Without a second argument there
  // is one bank of three frames, which is why many tests below end a move after two steps.
  explicit Walk(std::vector<MoveSpec> const& specs, std::vector<uint32_t> bankFrames = {3}) {
    for (auto const& spec : specs) moves.push_back(makeMove(spec, store));
    file.groups.resize(1);
    file.groups[0].flags = 1;
    // The group refers to the vector and does not copy it: ComboWalk and ScanWalk change moves
    // afterwards and rely on the control seeing that. Adding moves after this line could leave the
    // group pointing at freed storage.
    file.groups[0].moves = moves;
    for (std::size_t i = 0; i < bankFrames.size(); ++i) {
      // Each bank starts 10 degrees further round than the one before, so no two of them hold the
      // same keys.
      file.banks.push_back(zalvern::testing::turningBank(bankFrames[i], {0, 1}, 10.0 * static_cast<double>(i)));
    }
    control = std::make_unique<CharacterControl>(file, animator, &host);
  }
  // Runs steps; stops at the first failing one.
  bool steps(int n) {
    for (int i = 0; i < n; ++i) {
      if (!control->step()) return false;
    }
    return true;
  }

  // Declared first so that it is destroyed last: the moves refer to the child lists it keeps.
  zalvern::testing::RecordStore store;
  std::vector<formats::CtlFile::Move> moves;  // of the start group; a test may change them
  formats::ThreeDoModel model = zalvern::testing::chainModel(2);
  formats::CtlFile file;
  CharacterAnimator animator{&model};
  RecordingHost host;
  std::unique_ptr<CharacterControl> control;
};

// Marks the move at which a group is entered.
constexpr uint32_t kEntry = 0x20;

// A raw mask becomes an input word. No press gives the word 0x40000000, but a bit past the 14
// inputs gives 0, which is not the same. Swapping exchanges inputs 1 and 2 and leaves the others:
// 5 is inputs 1 and 3, and turns into 6, inputs 2 and 3.
TEST(CharacterControlRules, InputMapping) {
  struct Case {
    uint32_t mask;
    bool swapped;
    uint32_t word;
  } const cases[] = {
      {0, false, 0x40000000}, {1, false, 0x1},   {0x2000, false, 0x2000}, {0x4000, false, 0},
      {3, false, 0x3},        {1, true, 0x2},    {2, true, 0x1},          {5, true, 0x6},
  };
  Walk walk({MoveSpec{kEntry}});
  for (auto const& c : cases) {
    walk.control->flags = c.swapped ? uint32_t{CharacterControl::kInputsSwapped} : 0u;
    EXPECT_EQ(walk.control->mapInput(c.mask), c.word) << c.mask << " swapped " << c.swapped;
  }
  walk.control->flags = 0;
  // Input 1 now answers to bits 0x10 and 0x20, so pressing 0x20 sets it as well as input 6.
  walk.control->inputMasks[0] = 0x30;
  EXPECT_EQ(walk.control->mapInput(0x20), 0x21u);  // input 1 through its own mask, input 6 itself
}

TEST(CharacterControlRules, MatchRule) {
  // The low bits of a condition name inputs that must be down. The bits 15 places higher name
  // inputs that must be up, so 0x2 becomes 0x10000 and 0x2000 becomes 0x10000000. Flag 0x80000
  // demands that nothing else is down.
  struct Case {
    uint32_t condition;
    uint32_t flags;
    uint32_t input;
    bool match;
  } const cases[] = {
      {0x1, 0, 0x1, true},
      {0x1, 0, 0x3, true},
      {0x3, 0, 0x1, false},
      {0x1, 0x80000, 0x3, false},  // exact
      {0x3, 0x80000, 0x3, true},
      {0x1 | 0x10000, 0, 0x1, true},   // input 2 must be absent
      {0x1 | 0x10000, 0, 0x3, false},
      {0x10000000, 0, 0x2000, false},  // the last negation bit
      {0x80000000, 0, 0x4, true},      // any real input
      {0x80000000, 0, 0x40000000, false},
      {0x40000000, 0, 0x1, true},  // "no input" alone matches every word
      {0x40000000, 0x80000, 0x1, false},
  };
  zalvern::testing::RecordStore store;
  for (auto const& c : cases) {
    formats::CtlFile::Move m = makeMove({c.flags, c.condition}, store);
    EXPECT_EQ(CharacterControl::matches(m, c.input), c.match) << std::hex << c.condition << " vs " << c.input;
  }
}

// A window of 0 to 0 sets no limit. Otherwise the step must begin inside the window, as 2 to 3
// does in 2..4, or jump over it entirely, as 1 to 5 does, so that a short window is not missed. A
// step that only enters the window has to wait for the next one.
TEST(CharacterControlRules, WindowRule) {
  struct Case {
    float s, e, p, f;
    bool holds;
  } const cases[] = {
      {0, 0, 5, 6, true},  {2, 4, 2, 3, true},   {2, 4, 1, 3, false},  // opened during the step, still open
      {2, 4, 1, 5, true},  {2, 4, 4.5f, 5, false}, {2, 4, 0, 1, false}, {2, 4, 3, 4, true},
  };
  Walk walk({MoveSpec{kEntry}});
  for (auto const& c : cases) {
    formats::CtlFile::Move m = makeMove({}, walk.store);
    m.words3to6[1] = std::bit_cast<uint32_t>(c.s);
    m.words3to6[2] = std::bit_cast<uint32_t>(c.e);
    walk.control->prevFrame = c.p;
    walk.control->frame = c.f;
    EXPECT_EQ(walk.control->windowHolds(m), c.holds) << c.s << ".." << c.e << " over " << c.p << ".." << c.f;
  }
}

// Gives the part of a step that lies in the window: from 5 to 7 in 2..6 it is 6 - 5 = 1. A current
// frame below the previous one means that the animation restarted; from 9 round to 6 the amount is
// then the whole window, 6 - 2 = 4.
TEST(CharacterControlRules, WindowAmount) {
  struct Case {
    float s, e, p, f;
    bool applies;
    float amount;
  } const cases[] = {
      {2, 6, 3, 4, true, 1.0f},   {2, 6, 5, 7, true, 1.0f},  {2, 6, 1, 2, false, 0},
      {2, 6, 7, 8, false, 0},     {2, 6, 9, 3, true, 2.0f},  // restarted inside the window
      {2, 6, 9, 6, true, 4.0f},   {2, 6, 9, 1, false, 0},
  };
  for (auto const& c : cases) {
    // An impossible amount, to expose a call that reports success without writing a result.
    float amount = -1.0f;
    bool const applies = CharacterControl::windowAmount(c.s, c.e, c.p, c.f, amount);
    EXPECT_EQ(applies, c.applies) << c.p << ".." << c.f;
    // The amount is left unchecked when the window does not apply.
    if (c.applies) {
      EXPECT_FLOAT_EQ(amount, c.amount);
    }
  }
}

// With three frames, start leaves the cursor on 2, the first step reaches 3 and the second
// restarts the move, which puts the cursor back on 2 and adds one to the repeats.
TEST(CharacterControlTest, APlainMoveRestartsItselfCountingRepeats) {
  Walk walk({MoveSpec{kEntry}});
  ASSERT_TRUE(walk.control->start(false));
  EXPECT_EQ(walk.control->current, (Ref{0, 0}));
  EXPECT_EQ(walk.control->endFrame, 3.0f);
  EXPECT_EQ(walk.control->frame, 2.0f);
  ASSERT_TRUE(walk.steps(1));
  EXPECT_EQ(walk.control->frame, 3.0f);
  EXPECT_EQ(walk.control->repeatCount, 0);
  ASSERT_TRUE(walk.steps(1));
  EXPECT_EQ(walk.control->repeatCount, 1);
  EXPECT_EQ(walk.control->frame, 2.0f);
  ASSERT_TRUE(walk.steps(2));
  EXPECT_EQ(walk.control->repeatCount, 2);
  walk.control->setInputEnabled(false);
  ASSERT_TRUE(walk.steps(2));
  // The restart during these two steps does not raise the count to 3: with input disabled it is
  // back at 0.
  EXPECT_EQ(walk.control->repeatCount, 0);
}

// When the cursor lands exactly on the end frame, exactFrameEnd decides whether the animation is
// played out before the restart. The host sees that as one call of moveHorizontal.
TEST(CharacterControlTest, ExactFrameEndPlaysTheAnimationOutAtTheEndFrame) {
  for (bool exact : {false, true}) {
    Walk walk({MoveSpec{kEntry}});
    walk.control->exactFrameEnd = exact;
    ASSERT_TRUE(walk.control->start(false));
    ASSERT_TRUE(walk.steps(2));  // the cursor sits exactly on frame 3
    EXPECT_EQ(walk.host.finishes, exact ? 1 : 0) << exact;
  }
}

// A parent offering three children for input 1 at levels 1, 3 and 2.
TEST(CharacterControlTest, TheLevelFilterPicksTheChild) {
  struct Case {
    bool filter;
    uint16_t level;
    // Without the filter the first matching child wins. With it the highest level not above the
    // character's own wins: level 5 takes move 2, which has level 3, level 2 takes move 3, and
    // level 0 finds none, so the walk stays on move 0.
    int32_t chosen;
  } const cases[] = {{false, 0, 1}, {true, 2, 3}, {true, 5, 2}, {true, 1, 1}, {true, 0, 0}};
  for (auto const& c : cases) {
    Walk walk({{kEntry | 0x400, 0, 0, {}, {1, 2, 3}},
               {0, 1, 0, {}, {}, 1, 0, 1},
               {0, 1, 0, {}, {}, 1, 0, 3},
               {0, 1, 0, {}, {}, 1, 0, 2}},
              {10});
    walk.host.masks = {1};
    walk.control->level = c.level;
    if (c.filter) walk.control->flags |= CharacterControl::kLevelFilter;
    ASSERT_TRUE(walk.control->start(true));
    ASSERT_TRUE(walk.steps(1));
    EXPECT_EQ(walk.control->current.move, c.chosen) << "level " << c.level;
  }
}

// One step asks the host 16 times, but the mask of the last poll is not used. The 15 equal masks
// before it leave a single word in the queue, and the poll counter is back at 0.
TEST(CharacterControlTest, TheSixteenthMaskOfAStepIsDropped) {
  Walk walk({MoveSpec{kEntry}}, {50});
  std::vector<unsigned> masks(15, 1);
  masks.push_back(2);
  walk.host.masks = masks;
  ASSERT_TRUE(walk.control->start(true));
  ASSERT_TRUE(walk.steps(1));
  EXPECT_EQ(walk.host.polls, 16);
  EXPECT_EQ(walk.control->ownPollCounter, 0u);
  ASSERT_EQ(walk.control->queueCount, 1);
  EXPECT_EQ(walk.control->queue[0], 0x1u);
}

TEST(CharacterControlTest, ALatchedInputWaitsForItsRelease) {
  // P offers L for input 1; L latches it, pops the queue and leads back to P.
  Walk walk({{kEntry | 0x400, 0, 0, {}, {1}}, {0x1 | 0x40000000 | 0x100000, 1, 0, {0, 0}}}, {2});
  walk.host.masks = {1};
  ASSERT_TRUE(walk.control->start(true));
  int entries = 0;
  // A failed assertion in here leaves just the lambda, not the test, so the checks after it still
  // run.
  auto run = [&](int n) {
    for (int i = 0; i < n; ++i) {
      Ref const before = walk.control->current;
      ASSERT_TRUE(walk.control->step());
      // Counts the changes from P to L, which shows how often the held input was accepted.
      if (before.move == 0 && walk.control->current.move == 1) ++entries;
    }
  };
  run(8);
  // Input 1 stays down for all eight steps, yet L is entered once: the latch hides the input until
  // it has been up.
  EXPECT_EQ(entries, 1);
  EXPECT_EQ(walk.control->latched[0], 1u);
  walk.host.restartMasks({0});
  run(2);
  EXPECT_EQ(walk.control->latched[0], 0u);
  walk.host.restartMasks({1});
  run(3);
  EXPECT_EQ(entries, 2);
}

// The first step reaches frame 3 of P and the second enters T, whose end frame is its blend
// length, 4. While T is current the animator already fades from P's bank to the bank of T's link,
// so after four more steps Q goes on without a jump in the pose.
TEST(CharacterControlTest, ATransitionFadesIntoItsLinkThenPlaysIt) {
  // P (chained) ends into T, a transition of 4 frames into Q.
  Walk walk({{kEntry | 0x1, 0, 0, {0, 1}}, {0x8000, 0, 0, {0, 2}, {}, 1.0f, 4}, {0, 0, 1}}, {3, 6});
  ASSERT_TRUE(walk.control->start(false));
  ASSERT_TRUE(walk.steps(2));
  EXPECT_EQ(walk.control->current, (Ref{0, 1}));
  EXPECT_EQ(walk.control->endFrame, 4.0f);
  EXPECT_EQ(walk.animator.fadeTo, &walk.file.banks[1]);
  EXPECT_EQ(walk.animator.fadeFrom, &walk.file.banks[0]);
  ASSERT_TRUE(walk.steps(4));
  EXPECT_EQ(walk.control->current, (Ref{0, 2}));
  EXPECT_EQ(walk.animator.current, &walk.file.banks[1]);
  EXPECT_FALSE(walk.animator.fading());
  EXPECT_EQ(walk.control->endFrame, 6.0f);
}

// Moves with flag 0x2 are passed through to their link. A chain of them that ends in no link gives
// no move to stand on, so the jump fails, but without an error text, unlike a cycle.
TEST(CharacterControlTest, ATransitChainEndingInNoneFails) {
  Walk walk({{kEntry}, {0x2, 0, 0, {0, 2}}, {0x2, 0, 0, {}}, {kEntry | 0x2}});
  ASSERT_TRUE(walk.control->start(false));
  EXPECT_FALSE(walk.control->jumpTo({0, 1}, 1.0f, false));
  EXPECT_TRUE(walk.control->lastError().empty());
  walk.file.groups.push_back({0, 0, "G", walk.store.keep(std::vector{makeMove({kEntry | 0x2, 0, 0, {}}, walk.store)})});
  // A new control is made after the group is added, so that it is built over both groups.
  CharacterControl second(walk.file, walk.animator, &walk.host);
  ASSERT_TRUE(second.start(false));
  EXPECT_FALSE(second.startMoveGroup(1));
  // The failed jump leaves the first control usable.
  EXPECT_TRUE(walk.control->jumpTo({0, 0}, 1.0f, true));
}

// Links that lead round in a circle must end in a failure with a message, not in an endless
// search. The cases place the circle where start, a jump or an ordinary step runs into it.
TEST(CharacterControlTest, CyclicLinksFailWithAMessage) {
  struct Case {
    char const* what;
    std::vector<MoveSpec> moves;
    bool failsAtStart;
    Ref jump;
  } const cases[] = {
      {"transit links", {{kEntry}, {0x2, 0, 0, {0, 2}}, {0x2, 0, 0, {0, 1}}}, false, {0, 1}},
      {"transition links at the start", {{kEntry | 0x8000, 0, 0, {0, 1}}, {0x8000, 0, 0, {0, 0}}}, true, {}},
      {"the first move reached", {{kEntry | 0x1, 0, 0, {0, 1}}, {0x8000, 0, 0, {0, 2}}, {0x2, 0, 0, {0, 1}}}, false, {}},
      {"transition pairs",
       {{kEntry | 0x1, 0, 0, {0, 1}}, {0x8000, 0, 0, {0, 2}, {}, 1, 2}, {0x8000, 0, 0, {0, 1}}, {0, 0, 0}},
       false,
       {}},
  };
  for (auto const& c : cases) {
    Walk walk(c.moves);
    bool ok = walk.control->start(false);
    if (c.failsAtStart) {
      EXPECT_FALSE(ok) << c.what;
    } else if (c.jump.valid()) {
      ASSERT_TRUE(ok) << c.what;
      ok = walk.control->jumpTo(c.jump, 1.0f, false);
      EXPECT_FALSE(ok) << c.what;
    } else {
      ASSERT_TRUE(ok) << c.what;
      // Twenty steps are far more than the three-frame animation needs to reach its link, and
      // steps stops at the first failure.
      ok = walk.steps(20);
      EXPECT_FALSE(ok) << c.what;
    }
    EXPECT_EQ(walk.control->lastError(), CharacterControl::kCycleMessage) << c.what;
  }
}

// An instant move normally uses up the inputs it asked for. These conditions all match word 1 but
// take nothing from it, so the same child would match again without end if the search did not
// stop.
TEST(CharacterControlTest, InstantMovesThatTakeNoBitsEndTheirSearch) {
  // Conditions that remove nothing from the input word 1.
  for (uint32_t condition : {0x40000000u, 0x80000000u, 0x10000u}) {
    Walk walk({{kEntry, 0, 0, {}, {1}}, {0x2 | 0x100, condition}}, {20});
    walk.host.masks = {1};
    ASSERT_TRUE(walk.control->start(true));
    ASSERT_TRUE(walk.steps(1)) << std::hex << condition;
    EXPECT_EQ(walk.host.rotationsByStep, 1) << std::hex << condition;
  }
}

// A link frame in proportion to the animation being left needs its length as divisor. Here that
// length is 0, so the 2.0 given in the row must come through unchanged.
TEST(CharacterControlTest, AnEndFrameOfZeroLeavesTheLinkFrame) {
  // The start move's bank has no frames; its transition recomputes its link
  // frame in proportion to the left animation.
  Walk walk({{kEntry | 0x1, 0, 0, {0, 1}}, {0x8000 | 0x10000, 0, 1, {0, 2}, {}, 2.0f, 3}, {0, 0, 1}}, {0, 8});
  // Set before start, whose result is not tested because the start bank has no frames.
  walk.control->flags |= CharacterControl::kSuspended;
  walk.control->start(false);
  EXPECT_EQ(walk.control->endFrame, 0.0f);
  ASSERT_TRUE(walk.control->step());
  EXPECT_EQ(walk.control->current, (Ref{0, 1}));
  EXPECT_EQ(walk.control->moveState({0, 1}).linkFrame, 2.0f);
}

// The new length goes to the move that the current one links to, and only if that is a transition:
// from move 0 it reaches move 1 and replaces 4 by 7, while move 2 links to a plain move and is
// refused.
TEST(CharacterControlTest, LinkBlendFramesOnlyForATransitionLink) {
  Walk walk({{kEntry | 0x1, 0, 0, {0, 1}}, {0x8000, 0, 0, {0, 2}, {}, 1.0f, 4}, {0, 0, 0, {0, 0}}}, {3});
  EXPECT_FALSE(walk.control->setLinkBlendFrames(7));  // no current move
  ASSERT_TRUE(walk.control->start(false));
  EXPECT_TRUE(walk.control->setLinkBlendFrames(7));
  EXPECT_EQ(walk.control->moveState({0, 1}).blendFrames, 7);
  ASSERT_TRUE(walk.control->jumpTo({0, 2}, 1.0f, false));
  EXPECT_FALSE(walk.control->setLinkBlendFrames(9));  // links to a plain move
  EXPECT_EQ(walk.control->previous, (Ref{0, 0}));
}

// P offers, in this order, AC (exactly inputs 1 and 2), A (input 2) and C
// (input 1, a combo over `comboPolls` polls).
struct ComboWalk : Walk {
  explicit ComboWalk(uint16_t comboPolls)
      : Walk({{kEntry | 0x400, 0, 0, {}, {1, 2, 3}}, {0x80000, 0x3}, {0, 0x2}, {0, 0x1}}, {10}) {
    // Works after the base class is built, because the control's group refers to this same vector.
    moves[3].shorts[3] = static_cast<int16_t>(comboPolls);
  }
};

TEST(CharacterControlCombos, ASecondInputWithinTheComboReplacesTheQueuedWord) {
  // Input 2 is queued, then input 1 starts the combo and both together
  // replace the queued word: AC instead of A.
  struct Case {
    uint16_t comboPolls;
    int32_t chosen;
  } const cases[] = {{2, 1}, {0, 2}};
  // With two combo polls the mask 3 arrives in time and its word takes the place of the queued 2,
  // so AC matches exactly. With none, word 2 stays first in the queue and A is taken.
  for (auto const& c : cases) {
    ComboWalk walk(c.comboPolls);
    walk.host.masks = {2, 1, 3};
    ASSERT_TRUE(walk.control->start(true));
    ASSERT_TRUE(walk.steps(1));
    EXPECT_EQ(walk.control->current.move, c.chosen) << "combo polls " << c.comboPolls;
  }
}

TEST(CharacterControlCombos, AComboWithoutASecondInputActsWhenItsPollsRunOut) {
  ComboWalk walk(2);
  walk.host.masks = {1};
  ASSERT_TRUE(walk.control->start(true));
  ASSERT_TRUE(walk.steps(1));
  // C is remembered as pending but not entered, as a second input could still turn it into AC.
  EXPECT_EQ(walk.control->combo, (Ref{0, 3}));
  EXPECT_EQ(walk.control->current.move, 0);
  EXPECT_EQ(walk.host.polls, 2);  // the combo stops the polling at once
  ASSERT_TRUE(walk.steps(1));
  EXPECT_EQ(walk.control->comboCount, 2);
  EXPECT_EQ(walk.control->current.move, 0);
  ASSERT_TRUE(walk.steps(1));  // the word is queued, and C is taken
  EXPECT_EQ(walk.control->current.move, 3);
}

// A chained P (its own link) before two children that may act before the end
// of its animation: K1 for input 2, K2 for input 4 in the window [5, 6].
struct ScanWalk : Walk {
  explicit ScanWalk(bool scans)
      : Walk({{kEntry | 0x1 | (scans ? 0x8u : 0u), 0, 0, {0, 0}, {1, 2}}, {0x80000000, 0x2}, {0x80000000, 0x4}},
             {20}) {
    auto& k2 = moves[2];
    // The limits are set here because a MoveSpec has no fields for a window.
    k2.words3to6[1] = std::bit_cast<uint32_t>(5.0f);
    k2.words3to6[2] = std::bit_cast<uint32_t>(6.0f);
  }
};

// With flag 0x8 on the parent, both words 0x1 are thrown away until 0x2 finds K1. Without it the
// first 0x1 stays at the head of the queue and blocks the rest.
TEST(CharacterControlQueue, TheScanDropsWordsThatNoChildTakes) {
  struct Case {
    bool scans;
    int32_t chosen;
  } const cases[] = {{true, 1}, {false, 0}};
  for (auto const& c : cases) {
    ScanWalk walk(c.scans);
    ASSERT_TRUE(walk.control->start(false));
    walk.control->queueMoves({0x1, 0x1, 0x2}, 0);
    ASSERT_TRUE(walk.steps(1));
    EXPECT_EQ(walk.control->current.move, c.chosen) << "scans " << c.scans;
  }
}

// The scan removes 0x1, which no child takes, but keeps 0x4: it fits K2, whose window has not come
// yet, so it must not be lost.
TEST(CharacterControlQueue, TheScanWaitsForTheWindowOfTheChildItFound) {
  ScanWalk walk(true);
  ASSERT_TRUE(walk.control->start(false));
  walk.control->queueMoves({0x1, 0x4}, 0);
  for (int step = 1; step <= 4; ++step) {
    ASSERT_TRUE(walk.steps(1));
    EXPECT_EQ(walk.control->current.move, 0) << step;
    ASSERT_EQ(walk.control->queueCount, 1) << step;
    EXPECT_EQ(walk.control->queue[0], 0x4u) << step;
  }
  ASSERT_TRUE(walk.steps(1));  // the step from frame 5 to 6 lies in the window
  EXPECT_EQ(walk.control->current.move, 2);
}

TEST(CharacterControlGlobals, TheGroupsGlobalMovesAreOfferedAfterTheChildren) {
  // P offers child A (input 1); G1 and G2 are global moves for input 2 and N a
  // move for input 4 that is neither a child nor global.
  struct Case {
    // Parent flag 0x2000 opens the group's moves marked 0x4000. Mask 3 fits both A and G1 and goes
    // to A, mask 2 goes to G1 as the first of two equal globals, and mask 4 finds nothing because
    // N is not marked.
    bool offers;
    unsigned mask;
    int32_t chosen;
  } const cases[] = {{true, 2, 2}, {true, 1, 1}, {true, 3, 1}, {true, 4, 0}, {false, 2, 0}};
  for (auto const& c : cases) {
    Walk walk({{kEntry | 0x400 | (c.offers ? 0x2000u : 0u), 0, 0, {}, {1}},
               {0, 0x1},
               {0x4000, 0x2},
               {0x4000, 0x2},
               {0, 0x4}},
              {10});
    walk.host.masks = {c.mask};
    ASSERT_TRUE(walk.control->start(true));
    ASSERT_TRUE(walk.steps(1));
    EXPECT_EQ(walk.control->current.move, c.chosen) << "offers " << c.offers << " mask " << c.mask;
  }
}

TEST(CharacterControlGlobals, GlobalMovesIgnoreTheFlagsTheQueueRequires) {
  // Before the end of a chained move a child must have 0x80000000; K lacks
  // it and is refused, the global G lacks it too and is taken.
  Walk walk({{kEntry | 0x1 | 0x2000, 0, 0, {0, 0}, {1}}, {0, 0x2}, {0x4000, 0x2}}, {20});
  ASSERT_TRUE(walk.control->start(false));
  walk.control->queueMoves({0x2}, 0);
  // Both K and G ask for input 2, so the move reached shows which one the missing flag kept out.
  ASSERT_TRUE(walk.steps(1));
  EXPECT_EQ(walk.control->current.move, 2);
}

// These calls work on the queue, the flags and the counters alone, so the walk is not started.
TEST(CharacterControlTest, QueueOperations) {
  Walk walk({MoveSpec{kEntry}});
  walk.control->queueMoves({1, 2, 3}, 0x100);
  EXPECT_EQ(walk.control->queueCount, 3);
  // The second argument is added to each word as bits: 3 with 0x100 gives 0x103.
  EXPECT_EQ(walk.control->queue[2], 0x103u);
  walk.control->ownPollCounter = 7;
  walk.control->setInputHeld(true);
  EXPECT_EQ(walk.control->flags, CharacterControl::kInputHeld);
  walk.control->setInputHeld(false);
  EXPECT_EQ(walk.control->flags, 0u);
  // Letting go of held input discards the queued words and leaves one word for no input, so old
  // presses do not act later.
  EXPECT_EQ(walk.control->queueCount, 1);
  EXPECT_EQ(walk.control->queue[0], CharacterControl::kNoInput);
  EXPECT_EQ(walk.control->queue[1], 0u);
  EXPECT_EQ(walk.control->ownPollCounter, 0u);
  EXPECT_EQ(walk.control->ownRestartCounter, 1u);
  walk.control->queueMoves({4, 5}, 0);
  walk.control->ownPollCounter = 3;
  walk.control->setInputEnabled(false);
  EXPECT_EQ(walk.control->flags, CharacterControl::kInputDisabled);
  // Disabling input empties the queue in the same way and sets its poll counter back.
  EXPECT_EQ(walk.control->queueCount, 1);
  EXPECT_EQ(walk.control->queue[0], CharacterControl::kNoInput);
  EXPECT_EQ(walk.control->ownPollCounter, 0u);
}

}  // namespace
}  // namespace zalvern::game
