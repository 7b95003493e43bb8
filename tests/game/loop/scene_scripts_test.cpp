// The scene-script commands with the built-in effects and recording ones:
// path moves, bank animations, waits, pool overruns and the exact warning
// lines.

#include "game/loop/scene_scripts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/characters/perso.h"
#include "tests/support/pose_fixture.h"
#include "tests/support/record_store.h"

namespace zalvern::game {
namespace {

using formats::ScxCommand;

// Script parameters are raw 32-bit words in one pool, whole numbers and floats side by side, so a
// float is stored by its bit pattern. A cast would store the rounded number instead: 2.5f would
// become 2.
uint32_t bits(float value) {
  uint32_t out;
  std::memcpy(&out, &value, sizeof out);
  return out;
}

// Undoes bits(), so the value a test stored, or one a command wrote back, can be compared as a
// float.
float asFloat(uint32_t value) {
  float out;
  std::memcpy(&out, &value, sizeof out);
  return out;
}

// Records blocked-move questions and answers them; keeps a mirror tree and
// one character, and records the animation-effect calls.
struct RecordingEffects : ScriptEffects {
  // One recorded updateSfx call. The defaulted comparison is exact on the floats too, so an
  // expected entry must hold exactly the values the command passed.
  struct Sfx {
    unsigned long long bank;
    int node;
    std::array<float, 3> delta;
    float frames, dt;
    bool operator==(Sfx const&) const = default;
  };
  SceneNodeTree* otherNodeTree() override { return withMirror ? &mirror : nullptr; }
  // The answer is the same for every node and position; a test switches it between calls to stop a
  // move midway.
  bool moveBlocked(std::string const&, std::array<float, 3> const&) override { return blocked; }
  // With the defaults no node has a character. A test has to set both character and characterNode
  // to reach the code that moves one.
  Perso* findCharacter(int node) override { return node == characterNode ? character : nullptr; }
  void syncCharacterCollision(Perso&) override { ++collisionSyncs; }
  void applyCharacterPose(Perso&) override { ++poses; }
  // The returned flag steers the bank command: false ends it at once with answer 0, whatever its
  // run limit, which PlayBankEndsWhenItsEffectsSayStop relies on.
  bool updateSfx(unsigned long long bank, int node, std::array<float, 3> const& delta, float frames,
                 float dt) override {
    sfx.push_back({bank, node, delta, frames, dt});
    return sfxGoesOn;
  }
  bool hasSceneSound(unsigned, std::size_t) override { return soundKnown; }
  // The returned instance 6 is told apart from the plain started mark: a play command keeps 1 as
  // its progress, while the near variant keeps 7, this instance plus one.
  int playSceneSound(unsigned sound, bool flag, std::string const& node) override {
    sounds.push_back("play " + std::to_string(sound) + " " + std::to_string(flag) + " " + node);
    return 6;
  }
  int playSceneSoundNear(unsigned sound, bool flag, std::string const& node) override {
    sounds.push_back("near " + std::to_string(sound) + " " + std::to_string(flag) + " " + node);
    return 6;
  }
  // Sound 1 is playing as instance 3.
  int findSceneSoundInstance(unsigned sound, std::string const& node) override {
    // The search itself is recorded, not just its result, so tests can tell a command that looked
    // and found nothing from one that never looked.
    sounds.push_back("find " + std::to_string(sound) + " " + node);
    return sound == 1 ? 3 : -1;
  }
  bool stopSceneSoundInstance(int instance) override {
    sounds.push_back("stop " + std::to_string(instance));
    return true;
  }
  // A second tree, apart from the one nodeTree() gives. Its node indexes need not match the first
  // tree's, so a mirrored move has to find its node by name.
  SceneNodeTree mirror;
  bool withMirror = false;
  bool blocked = false;
  Perso* character = nullptr;
  int characterNode = -1;
  int collisionSyncs = 0;
  int poses = 0;
  std::vector<Sfx> sfx;
  bool sfxGoesOn = true;
  bool soundKnown = true;
  std::vector<std::string> sounds;
};

struct SceneScriptsTest : ::testing::Test {
  // Sets up file 0 with a single path of two keys, so that linear sampling at time t gives (t, 2t,
  // 0): (4, 8, 0) at time 4. Many expected positions below come from this.
  SceneScriptsTest() {
    formats::ScxPath path;
    path.value = 10;
    path.keys = store.keep<formats::ScxPathKey>({{0.0f, {0, 0, 0}, {1, 0, 0, 0}}, {10.0f, {10, 20, 0}, {1, 0, 0, 0}}});
    script.paths = {store.keep(std::vector{path})};
    object.name = "door";
    // Only node index 0 resolves, to "leaf". The sound test uses index 4 to get the error for a
    // node outside this table.
    object.nodeNames = store.keep<std::string_view>({"leaf"});
  }
  // A follow-path command: node 0, path 0 of file 0, the given mode,
  // direction, relative flag and run time.
  ScxCommand followPath(int32_t mode, int32_t dir, uint32_t relative, float run) {
    script.parameterPool = {0, 0, 0, static_cast<uint32_t>(mode), static_cast<uint32_t>(dir), relative, bits(run),
                            0, 0, 0, 0, 0, 0, 0, 0};
    ScxCommand c;
    c.code = 0x3000008;
    // A limit of 1 makes the command answer 0 once its first run is over; 1 means it still has
    // steps to do.
    c.runLimit = 1;
    return c;
  }
  // A bank command on node 0 playing bank `bank`, with its start offsets
  // (parameters 7 to 9, or 9 to 11 on a path of file 0).
  ScxCommand playBank(uint32_t bank, std::array<float, 3> offset, bool onPath = false) {
    std::vector<uint32_t> pool = {0, bank, 0, 0, 0, bits(90.0f), 0};
    // Parameters 7 and 8 name the path file and the path, which pushes the offsets two places
    // back.
    if (onPath) pool.insert(pool.end(), {0, 0});
    for (float v : offset) pool.push_back(bits(v));
    script.parameterPool = pool;
    ScxCommand c;
    c.code = onPath ? 0x200002A : 0x2000004;
    c.runLimit = 1;
    return c;
  }
  // Indexes from the start of the pool, so it fits commands whose parameters begin there. The step
  // before in the overshoot test has its own block further on.
  float param(uint32_t k) const { return asFloat(script.parameterPool[k]); }
  // The node must be in the tree already, through a command that resolved it or through
  // findOrAddNode; find answers -1 for a name it does not know.
  std::array<float, 3> leaf() { return effects.nodeTree().node(effects.nodeTree().find("leaf", 0)).position; }

  testing::RecordStore store;
  formats::Scx script;
  formats::ScxObject object;
  // The object's steps and commands, when a test gives it some.
  std::vector<ScxCommand> steps;
  std::vector<ScxCommand> commands;
  RecordingEffects effects;
  // Keeps the address of effects, so it has to be declared after it. Assigning a fresh
  // RecordingEffects later leaves that address valid: recordings and node tree start anew, while
  // the warnings, which live in here, add up over a whole test.
  SceneScripts scripts{&effects};
};

// Forward, the calls sample at 0 and 4, and the third stops on the last key instead of a point
// short of or past it. Backward does the same from 10 down to 0.
TEST_F(SceneScriptsTest, FollowPathForwardAndBackward) {
  struct Case {
    int32_t dir;
    std::vector<uint8_t> answers;
    std::array<float, 3> end;
  };
  for (Case const& c : std::vector<Case>{{0, {1, 1, 0}, {10, 20, 0}}, {1, {1, 1, 0}, {0, 0, 0}}}) {
    SCOPED_TRACE(c.dir);
    effects = RecordingEffects{};
    ScxCommand command = followPath(1, c.dir, 0, 2.5f);  // 4 path units a step
    // The fresh effects come with an empty node tree, so indexes cached for the tree of the round
    // before must not be carried over. The other tests that replace effects in a loop do the same.
    object.nodeIndexCache.clear();
    scripts.reinitCommand(script, object, command);
    EXPECT_EQ(param(7), c.dir == 0 ? 0.0f : 10.0f);
    std::vector<uint8_t> answers;
    for (size_t i = 0; i < c.answers.size(); ++i) answers.push_back(scripts.runCommand(script, object, command, 1.0f));
    EXPECT_EQ(answers, c.answers);
    EXPECT_EQ(leaf(), c.end);
  }
  EXPECT_TRUE(scripts.warnings().empty());
}

TEST_F(SceneScriptsTest, FollowPathByModeAndRotation) {
  // Run time 2.5: the second call samples the path at time 4, between its
  // keys (0, 0, 0) at 0 and (10, 20, 0) at 10.
  struct Case {
    int32_t mode;
    std::array<float, 3> degrees;
    std::array<float, 3> at4;
  };
  std::vector<Case> const cases = {
      {0, {0, 0, 0}, {0, 0, 0}},   // between keys the position stays
      {1, {0, 0, 0}, {4, 8, 0}},   // linear
      {1, {0, 90, 0}, {0, 8, 4}},  // the path turned a quarter about y
      {0, {0, 90, 0}, {0, 0, 0}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.mode);
    effects = RecordingEffects{};
    object.nodeIndexCache.clear();
    ScxCommand command = followPath(c.mode, 0, 0, 2.5f);
    // Written after followPath, which zeroed them, and before the reinit. With 90 degrees about y,
    // x goes over into z: (4, 8, 0) becomes (0, 8, 4).
    for (uint32_t k = 0; k < 3; ++k) script.parameterPool[12 + k] = bits(c.degrees[k]);
    scripts.reinitCommand(script, object, command);
    EXPECT_EQ(scripts.runCommand(script, object, command, 1.0f), 1);
    EXPECT_EQ(scripts.runCommand(script, object, command, 1.0f), 1);
    // The turn goes through sines and cosines, so the result is compared with a tolerance rather
    // than exactly.
    for (size_t axis = 0; axis < 3; ++axis) EXPECT_NEAR(leaf()[axis], c.at4[axis], 1e-5f) << axis;
    // The turn is taken off the node's rotation again.
    SceneNodeTree::Mat3 const& r = effects.nodeTree().node(effects.nodeTree().find("leaf", 0)).rotation;
    for (size_t i = 0; i < 9; ++i) EXPECT_NEAR(r[i], SceneNodeTree::kIdentity[i], 1e-6f) << i;
  }
  EXPECT_TRUE(scripts.warnings().empty());
}

TEST_F(SceneScriptsTest, FollowPathMidwayRelativeBlockedAndMirrored) {
  ScxCommand command = followPath(1, 0, 0, 2.5f);
  scripts.reinitCommand(script, object, command);
  scripts.runCommand(script, object, command, 1.0f);
  scripts.runCommand(script, object, command, 1.0f);
  EXPECT_EQ(leaf(), (std::array<float, 3>{4, 8, 0}));  // sampled at 4

  // Relative: the move starts where the node stands.
  effects = RecordingEffects{};
  object.nodeIndexCache.clear();
  command = followPath(1, 0, 1, 2.5f);
  // The node is created and placed before the reinit so that the relative move finds it standing
  // at 100 on x. Path time 4 then adds (4, 8, 0), giving (104, 8, 0).
  int const node = effects.findOrAddNode("leaf");
  effects.nodeTree().setPosition(node, {100, 0, 0});
  scripts.reinitCommand(script, object, command);
  scripts.runCommand(script, object, command, 1.0f);
  scripts.runCommand(script, object, command, 1.0f);
  EXPECT_EQ(leaf(), (std::array<float, 3>{104, 8, 0}));

  // Blocked with the activation flag: position and path time stay.
  object.objectFlags = 0x04;
  effects.blocked = true;
  // Read after two free steps, so the check shows that a blocked step keeps the progress made so
  // far. The answer remains 1: the command waits for the way to clear instead of ending.
  float const before = param(7);
  EXPECT_EQ(scripts.runCommand(script, object, command, 1.0f), 1);
  EXPECT_EQ(leaf(), (std::array<float, 3>{104, 8, 0}));
  EXPECT_EQ(param(7), before);

  // Mirrored into the other tree by name.
  effects.blocked = false;
  // The activation flag is still set here, so this step asks about blocking again and is let
  // through by the answer just changed.
  effects.withMirror = true;
  int const twin = effects.mirror.addNode("leaf", -1);
  scripts.runCommand(script, object, command, 1.0f);
  EXPECT_EQ(effects.mirror.node(twin).position, leaf());
}

TEST_F(SceneScriptsTest, ExactWarningLines) {
  // Each case breaks one thing: an interpolation mode, a path file index and a path index. A
  // failing command answers 255, which differs from both still running (1) and done (0).
  struct Case {
    uint32_t file, path;
    int32_t mode;
    std::string line;
  };
  std::vector<Case> const cases = {
      {0, 0, 2, "Script: object \"door\", command 0x3000008: spline interpolation not ported"},
      {3, 0, 1, "Script: object \"door\", command 0x3000008: path file 3 missing"},
      {0, 5, 1, "Script: object \"door\", command 0x3000008: path 5 missing (the file has 1)"},
  };
  for (Case const& c : cases) {
    ScxCommand command = followPath(c.mode, 0, 0, 1.0f);
    script.parameterPool[1] = c.file;
    script.parameterPool[2] = c.path;
    // Counting from here shows that each failure adds just one line. The three texts differ, so
    // none is folded into an earlier one as a repeat.
    size_t const before = scripts.warnings().size();
    EXPECT_EQ(scripts.runCommand(script, object, command, 1.0f), 255);
    ASSERT_EQ(scripts.warnings().size(), before + 1);
    EXPECT_EQ(scripts.warnings().back(), c.line);
  }
}

TEST_F(SceneScriptsTest, PoolOverrunReportsAndRunsWithZeros) {
  // A wait needs two parameters, its duration and its elapsed time, and the pool ends after the
  // first. Neither the reinit nor the run may grow the pool to make room, which the size check at
  // the end confirms.
  script.parameterPool = {bits(2.0f)};
  ScxCommand wait;
  wait.code = 0x6000017;
  wait.parameterIndex = 0;
  scripts.reinitCommand(script, object, wait);
  EXPECT_EQ(scripts.runCommand(script, object, wait, 1.0f), 255);
  EXPECT_EQ(scripts.warnings().back(), "Script: object \"door\", command 0x6000017: parameter 1 outside the pool");
  EXPECT_EQ(script.parameterPool.size(), 1u);
}

TEST_F(SceneScriptsTest, AFailureRepeatedEveryStepIsWrittenOnceAndCounted) {
  // Mode 2 fails on every call, so 30 steps give 30 answers of 255. The list keeps one line while
  // the counter reaches 30, which stops a stuck script from flooding the log.
  ScxCommand command = followPath(2, 0, 0, 1.0f);
  for (int step = 0; step < 30; ++step) EXPECT_EQ(scripts.runCommand(script, object, command, 1.0f), 255);
  std::string const line = "Script: object \"door\", command 0x3000008: spline interpolation not ported";
  EXPECT_EQ(scripts.warnings(), std::vector<std::string>{line});
  EXPECT_EQ(scripts.repeatedWarnings().occurrences(line), 30u);
}

TEST_F(SceneScriptsTest, WaitByDurationAndRunLimit) {
  // A finished run starts the elapsed time over if the limit allows another. The surplus is
  // dropped: duration 1 with a step of 2 and no limit leaves 0, not 1. Where the last allowed run
  // ends, the time stays, as in the second case with 1.
  struct Case {
    float duration, dt;
    int32_t runLimit;
    uint8_t answer;
    float elapsed;
  };
  std::vector<Case> const cases = {
      {0.0f, 1.0f, 1, 0, 0.0f}, {1.0f, 1.0f, 1, 0, 1.0f}, {1.0f, 1.0f, 3, 1, 0.0f},
      {1.0f, 2.0f, -1, 1, 0.0f}, {3.0f, 1.0f, 1, 1, 1.0f},
  };
  for (Case const& c : cases) {
    // The elapsed time starts at 7, past each of the durations, so a reinit that failed to clear
    // it would show in every case.
    script.parameterPool = {bits(c.duration), bits(7.0f)};
    ScxCommand wait;
    wait.code = 0x6000017;
    wait.runLimit = c.runLimit;
    scripts.reinitCommand(script, object, wait);
    EXPECT_EQ(scripts.runCommand(script, object, wait, c.dt), c.answer) << c.duration << " " << c.dt;
    EXPECT_EQ(param(1), c.elapsed);
  }
  EXPECT_TRUE(scripts.warnings().empty());
}

// Neither case answers 255: a sprite missing from the scene is reported by the reinit and its run
// then counts as done, and so does a code nobody handles.
TEST_F(SceneScriptsTest, UnknownCodesAndSpritesAnswerDone) {
  script.parameterPool = {4, 0, 0, 0, 0, 0, 0};
  ScxCommand sprite;
  sprite.code = 0x400001B;
  scripts.reinitCommand(script, object, sprite);
  EXPECT_EQ(scripts.warnings().back(),
            "Script: object \"door\", command 0x400001B: Script_Reinit_Sprite: sprite index 4 not in the scene table");
  EXPECT_EQ(scripts.runCommand(script, object, sprite, 1.0f), 0);
  sprite.code = 0x7777;
  EXPECT_EQ(scripts.runCommand(script, object, sprite, 1.0f), 0);
}

TEST_F(SceneScriptsTest, SpriteResetsCopyTheirStartValueAndClearTheirProgress) {
  // Parameter 1 is a float: the reset copies its value into parameter 3 and
  // clears parameter 5, for each of the three sprite codes.
  script.sprites.resize(3);
  for (uint32_t code : {0x400001Bu, 0x400001Cu, 0x400001Du}) {
    SCOPED_TRACE(code);
    script.parameterPool = {2, bits(2.5f), 0, bits(9.0f), 0, 7};
    ScxCommand sprite;
    sprite.code = code;
    scripts.reinitCommand(script, object, sprite);
    EXPECT_EQ(param(3), 2.5f);
    EXPECT_EQ(script.parameterPool[5], 0u);
    // Parameter 1 is the source of the copy and has to survive it, or a second restart would begin
    // from another value.
    EXPECT_EQ(script.parameterPool[1], bits(2.5f));
  }
  EXPECT_TRUE(scripts.warnings().empty());
}

TEST_F(SceneScriptsTest, SpriteResetsGoOnPastAnUnknownSprite) {
  // The scene has no sprites: each reset reports the sprite index and still
  // clears its progress and makes its later checks.
  struct Case {
    uint32_t code;
    std::string routine;
    std::vector<uint32_t> pool, after;
    std::string later;  // the message of a later check, if any
  };
  std::vector<Case> const cases = {
      // path file 0 is there: parameter 6 is cleared and node 0 ("leaf") resolved
      {0x400000D, "Display3DSpriteOnPath", {1, 0, 0, 0, 0, 0, 9}, {1, 0, 0, 0, 0, 0, 0}, ""},
      {0x400001B, "Sprite", {2, bits(2.5f), 0, bits(9.0f), 0, 7}, {2, bits(2.5f), 0, bits(2.5f), 0, 0}, ""},
      {0x4000020, "MorphPaletteSprite", {3, 5, 0, bits(2.0f), 7}, {3, 5, 0, bits(2.0f), 0}, "source palette 5 missing"},
      {0x4000020, "MorphPaletteSprite", {4, 0, 6, bits(2.0f), 7}, {4, 0, 6, bits(2.0f), 0}, "target palette 6 missing"},
      {0x4000028, "Display3DSprite", {5, 0, bits(0.0f), 7}, {5, 0, bits(0.0f), 0}, "zero display duration"},
  };
  script.nodeCount = 2;
  // The node must be absent beforehand, or finding it at the end would not show that the path
  // sprite's reset resolved it in spite of the unknown sprite.
  ASSERT_EQ(effects.nodeTree().find("leaf", 0), -1);
  for (Case const& c : cases) {
    SCOPED_TRACE(c.code);
    script.parameterPool = c.pool;
    ScxCommand sprite;
    sprite.code = c.code;
    size_t const before = scripts.warnings().size();
    scripts.reinitCommand(script, object, sprite);
    EXPECT_EQ(script.parameterPool, c.after);
    char code[16];
    std::snprintf(code, sizeof code, "%X", c.code);
    std::string const prefix =
        "Script: object \"door\", command 0x" + std::string(code) + ": Script_Reinit_" + c.routine;
    std::vector<std::string> expected = {prefix + ": sprite index " + std::to_string(c.pool[0]) +
                                         " not in the scene table"};
    if (!c.later.empty()) expected.push_back(prefix + ": " + c.later);
    // Warnings of earlier cases are still in the list, so only those from this round are compared.
    // Their order counts: the sprite index comes first, then the later check.
    EXPECT_EQ(std::vector<std::string>(scripts.warnings().begin() + before, scripts.warnings().end()), expected);
  }
  EXPECT_GE(effects.nodeTree().find("leaf", 0), 0);
}

// ---- bank animations -----------------------------------------------------------

std::array<float, 3> scaled(std::array<float, 3> v) {
  for (float& x : v) x *= 0.39370078f;
  return v;
}

TEST_F(SceneScriptsTest, PlayBankOnANodeThatIsNoCharacterByRunLimit) {
  // Three frames, no bank data: the node is placed once at its position plus
  // the offsets and never moves by itself.
  struct Case {
    int32_t runLimit;
    float dt;
    std::vector<uint8_t> answers;
    float previous, current;  // parameters 2 and 3 afterwards
  };
  std::vector<Case> const cases = {
      {1, 1.0f, {1, 1, 0}, 2.0f, 3.0f},
      {2, 1.0f, {1, 1, 1}, 0.0f, 2.0f},   // 4 - 3 + 1: the next call starts over
      {-1, 1.5f, {1, 1}, 0.0f, 2.0f},     // 4 past 3: 1, + 1
      {1, 10.0f, {0}, 0.0f, 1.0f},
  };
  // A header with three frames but no bank behind it: the command can still time its run, as the
  // frame count comes from the header.
  script.bankHeaders = {{3, 1}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.runLimit);
    effects = RecordingEffects{};
    object.nodeIndexCache.clear();
    int const node = effects.findOrAddNode("leaf");
    effects.nodeTree().setPosition(node, {5, 5, 5});
    ScxCommand command = playBank(0, {10, 0, -20});
    command.runLimit = c.runLimit;
    scripts.reinitCommand(script, object, command);
    // Playback starts at frame 1 with 0 as the previous time. With limit 1 and a step of 1, the
    // times go 1, 2, 3; the third call would reach 4, past the last frame, so it answers 0 and
    // leaves 2 and 3 standing.
    EXPECT_EQ(param(2), 0.0f);
    EXPECT_EQ(param(3), 1.0f);
    std::vector<uint8_t> answers;
    for (size_t i = 0; i < c.answers.size(); ++i) answers.push_back(scripts.runCommand(script, object, command, c.dt));
    EXPECT_EQ(answers, c.answers);
    EXPECT_EQ(param(2), c.previous);
    EXPECT_EQ(param(3), c.current);
    std::array<float, 3> const offset = scaled({10, 0, -20});
    // The offset is in there once although several calls ran, so only the first call of a run
    // places the node. The call that ends at once with a step of 10 places it too.
    EXPECT_EQ(leaf(), (std::array<float, 3>{5 + offset[0], 5, 5 + offset[2]}));
    // The effects are updated on every call, including the last one, which answers 0.
    ASSERT_EQ(effects.sfx.size(), c.answers.size());
    EXPECT_EQ(effects.sfx.front(), (RecordingEffects::Sfx{0, node, {0, 0, 0}, 3.0f, c.dt}));
  }
  EXPECT_TRUE(scripts.warnings().empty());
}

TEST_F(SceneScriptsTest, PlayBankEndsWhenItsEffectsSayStop) {
  script.bankHeaders = {{3, 1}};
  ScxCommand command = playBank(0, {0, 0, 0});
  scripts.reinitCommand(script, object, command);
  effects.sfxGoesOn = false;
  EXPECT_EQ(scripts.runCommand(script, object, command, 1.0f), 0);
  EXPECT_EQ(param(3), 1.0f) << "the time does not advance";
}

TEST_F(SceneScriptsTest, PlayBankOnPathStartsAtThePathsFirstFrame) {
  script.bankHeaders = {{3, 1}};
  ScxCommand command = playBank(0, {0, 2.54f, 0}, true);
  // The node's own position is there to be ignored: on a path, the start is the path's point plus
  // the offset, so none of the 50s may show in the result.
  effects.nodeTree().setPosition(effects.findOrAddNode("leaf"), {50, 50, 50});
  scripts.reinitCommand(script, object, command);
  EXPECT_EQ(scripts.runCommand(script, object, command, 1.0f), 1);
  // The path at time 1: a tenth of the way to (10, 20, 0).
  EXPECT_NEAR(leaf()[0], 1.0f, 1e-6f);
  EXPECT_NEAR(leaf()[1], 2.0f + 0.39370078f * 2.54f, 1e-6f);
  EXPECT_NEAR(leaf()[2], 0.0f, 1e-6f);

  script.parameterPool[8] = 3;  // no such path
  // A previous time of 0 makes the next call a first call again, the one that needs the path to
  // place the node. Without it the missing path would not come up.
  script.parameterPool[2] = 0;
  EXPECT_EQ(scripts.runCommand(script, object, command, 1.0f), 255);
  EXPECT_EQ(scripts.warnings().back(), "Script: object \"door\", command 0x200002A: relative animation path missing");
}

TEST_F(SceneScriptsTest, PlayBankMissingBanks) {
  ScxCommand command = playBank(9, {0, 0, 0});
  script.bankHeaders = {{3, 1}};
  // The reinit and the run both look up bank 9 and write the same line, which is why it counts two
  // occurrences though it is listed once.
  scripts.reinitCommand(script, object, command);
  EXPECT_EQ(scripts.warnings().back(), "Script: object \"door\", command 0x2000004: animation bank 9 missing");
  EXPECT_EQ(scripts.runCommand(script, object, command, 1.0f), 255);
  EXPECT_EQ(scripts.warnings().size(), 1u) << "the same line is written once";
  EXPECT_EQ(scripts.repeatedWarnings().occurrences(scripts.warnings().back()), 2u);
}

// The object's second step plays a bank after a step whose last command
// played one too: the second goes on at the first one's overshoot.
TEST_F(SceneScriptsTest, PlayBankOvershootFromTheStepBefore) {
  struct Case {
    char const* name;
    uint32_t lastCode;
    bool viaChain;  // the last command is reached through a next link
    uint32_t lastBankFrames;
    float lastTime;
    float start;  // where the command starts (its own bank has 8 frames)
  };
  std::vector<Case> const cases = {
      {"overshoot", 0x2000004, false, 10, 12.5f, 3.5f},
      {"no overshoot", 0x2000004, false, 10, 5.0f, 1.0f},
      {"wrapped twice", 0x2000004, true, 4, 13.0f, 2.0f},
      {"capped at its own frames", 0x2000004, false, 10, 27.5f, 8.0f},
      {"zero frames", 0x2000004, false, 0, 2.5f, 3.5f},
      {"another command", 0x200002A, false, 10, 12.5f, 1.0f},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    effects = RecordingEffects{};
    object.nodeIndexCache.clear();
    ScxCommand command = playBank(0, {0, 0, 0});
    script.bankHeaders = {{8, 1}, {c.lastBankFrames, 1}};
    // The last command gets its own parameter block behind the first one, so the two do not share
    // their times. It names bank 1, and its fourth value is the time it stopped at.
    size_t const lastParams = script.parameterPool.size();
    script.parameterPool.insert(script.parameterPool.end(), {0, 1, 0, bits(c.lastTime)});
    ScxCommand last;
    last.code = c.lastCode;
    last.parameterIndex = static_cast<uint32_t>(lastParams);
    commands.clear();
    if (c.viaChain) {
      ScxCommand head;
      head.code = 0x6000017;
      // Index 0 in the object's command list, where last is put just below. The overshoot must
      // come from the end of the chain, as the head is only a wait.
      head.next = 0;
      commands.push_back(last);
      steps = {head, command};
    } else {
      steps = {last, command};
    }
    object.steps = steps;
    object.commands = commands;
    object.currentStep = 1;
    scripts.reinitCommand(script, object, command);
    // A step of 0 plays the start frame without moving on, and the call then leaves that frame in
    // parameter 2, where the next line reads it.
    EXPECT_EQ(scripts.runCommand(script, object, command, 0.0f), 1);
    EXPECT_EQ(param(2), c.start);
  }
  EXPECT_TRUE(scripts.warnings().empty()) << scripts.warnings().front();

  // The step before names a bank that does not exist.
  script.bankHeaders.resize(1);
  // The final case left a code here that hands on no overshoot, so the bank would not be looked
  // up. Setting the plain bank code, and parameter 2 back to 0, makes the next call ask for bank
  // 1, which the resize has removed.
  object.steps[0].code = 0x2000004;
  script.parameterPool[2] = 0;
  EXPECT_EQ(scripts.runCommand(script, object, object.steps[1], 0.0f), 255);
  EXPECT_EQ(scripts.warnings().back(),
            "Script: object \"door\", command 0x2000004: animation bank 1 missing (last command)");
}

TEST_F(SceneScriptsTest, PlayBankMovesACharacterByItsRootMotion) {
  // A one-node model whose root track moves by key k = (k, 10k, 100k).
  formats::ThreeDoModel const model = testing::chainModel(1);
  auto bank = std::make_shared<formats::AnimBank const>(testing::turningBank(4, {0}, 0.0));
  script.bankHeaders = {{4, 1}};
  script.banks = {bank};
  Perso hero;
  hero.animator = std::make_unique<CharacterAnimator>(&model);
  effects.character = &hero;
  effects.characterNode = effects.findOrAddNode("leaf");
  // These sevens must vanish: a character is placed from the root track and the offset, not from
  // where its node stood.
  effects.nodeTree().setPosition(effects.characterNode, {7, 7, 7});

  ScxCommand command = playBank(0, {2.54f, 0, 0});
  scripts.reinitCommand(script, object, command);
  EXPECT_EQ(scripts.runCommand(script, object, command, 1.0f), 1);
  // Placed at the root track's first key (0, 0, 0) plus the offset, then
  // moved by frame 1's motion; the character keeps its height.
  float const x = 0.39370078f * 2.54f;
  EXPECT_EQ(leaf(), (std::array<float, 3>{x + 1, 10, 100}));
  EXPECT_EQ(hero.position, (math::Vec3{x + 1, 0, 100}));
  // Scripted movement also renews what the character remembers of its own movement: the last valid
  // position follows along and the previous floor height is forgotten.
  EXPECT_EQ(hero.lastValidPosition, hero.position);
  EXPECT_EQ(hero.previousFloorHeight, Perso::kNoFloor);
  EXPECT_EQ(hero.angles, (math::Vec3{0, 90, 0}));
  EXPECT_EQ(hero.animator->current, bank.get());
  EXPECT_EQ(hero.animator->frame, 1.0f);
  EXPECT_EQ(effects.collisionSyncs, 2);
  EXPECT_EQ(effects.poses, 1);
  EXPECT_EQ(effects.sfx.back().delta, (std::array<float, 3>{1, 10, 100}));

  EXPECT_EQ(scripts.runCommand(script, object, command, 1.0f), 1);
  // Each frame adds its own key: 1 for frame 1 and 2 for frame 2 make x + 3, and 100 + 200 make
  // 300 on z. The height stays at 0 although the track also moves by 10 and 20 on y.
  EXPECT_EQ(hero.position, (math::Vec3{x + 3, 0, 300}));
  EXPECT_EQ(hero.animator->frame, 2.0f);
  EXPECT_TRUE(scripts.warnings().empty());
}

// ---- scales and sounds ------------------------------------------------------------

TEST_F(SceneScriptsTest, ScaleByAxisModeAndRunLimit) {
  // From 1 to 3 over two ticks.
  struct Case {
    uint32_t code;
    size_t axis;
    int32_t mode;
    int32_t runLimit;
    std::vector<uint8_t> answers;
    float scale;
    float current;  // parameter 4 afterwards
  };
  std::vector<Case> const cases = {
      {0x3000023, 0, 4, 1, {1, 1, 0}, 3.0f, 3.0f},
      {0x3000024, 1, 8, 2, {1, 1, 1}, 3.0f, 1.0f},  // counted, then back at the start
      {0x3000025, 2, 4, -1, {1, 1, 1, 1}, 1.0f, 2.0f},  // its second run has begun
      {0x3000023, 0, 5, 1, {255}, 1.0f, 1.0f},  // no such mode
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.code);
    effects = RecordingEffects{};
    object.nodeIndexCache.clear();
    // The current scale starts at 9, which is in no expected result, so the reinit has to replace
    // it with the start value 1.
    script.parameterPool = {0, static_cast<uint32_t>(c.mode), bits(1.0f), bits(3.0f), bits(9.0f), bits(2.0f),
                            bits(5.0f)};
    ScxCommand command;
    command.code = c.code;
    command.runLimit = c.runLimit;
    scripts.reinitCommand(script, object, command);
    std::vector<uint8_t> answers;
    for (size_t i = 0; i < c.answers.size(); ++i) answers.push_back(scripts.runCommand(script, object, command, 1.0f));
    EXPECT_EQ(answers, c.answers);
    SceneNodeTree const& tree = effects.nodeTree();
    EXPECT_EQ(tree.node(tree.find("leaf", 0)).scale[c.axis], c.scale);
    EXPECT_EQ(param(4), c.current);
  }
  EXPECT_EQ(scripts.warnings(), std::vector<std::string>{"Script: object \"door\", command 0x3000023: scale failed"});

  // Reuses the pool of the last case with its duration set to 0. The reinit reports this itself,
  // before any run would have to divide by it.
  script.parameterPool[5] = bits(0.0f);
  ScxCommand command;
  command.code = 0x3000024;
  scripts.reinitCommand(script, object, command);
  EXPECT_EQ(scripts.warnings().back(), "Script: object \"door\", command 0x3000024: zero scale duration");
}

// There is no reinit here, so the progress in each pool is taken as it stands; that is how
// "already started" stays silent. A sound past the table or unknown to the bank is skipped as
// done, without a warning, while a bad node index fails with 255.
TEST_F(SceneScriptsTest, SoundCommands) {
  script.sounds.resize(2);
  // All bits set, the pool's form of -1: no node. The sound functions then get an empty name.
  uint32_t const none = static_cast<uint32_t>(-1);
  struct Case {
    char const* name;
    uint32_t code;
    std::vector<uint32_t> pool;
    float elapsed;
    bool known;
    std::vector<std::string> calls;
    uint8_t answer;
    int progress;  // the parameter that keeps the progress, -1 none
    uint32_t value;
  };
  std::vector<Case> const cases = {
      {"play at a node", 0x5000014, {1, 1, 0, 0}, 0, true, {"play 1 1 leaf"}, 0, 2, 1},
      {"play without a node", 0x5000014, {1, 2, 0, none}, 0, true, {"play 1 0 "}, 0, 2, 1},
      {"already started", 0x5000014, {1, 0, 1, none}, 0, true, {}, 0, 2, 1},
      {"past the sound table", 0x5000014, {2, 0, 0, none}, 0, true, {}, 0, 2, 0},
      {"not in the area's bank", 0x5000014, {1, 0, 0, none}, 0, false, {}, 0, 2, 0},
      {"node not in the object", 0x5000014, {1, 0, 0, 4}, 0, true, {}, 255, 2, 0},
      {"waits for its time", 0x5000015, {0, bits(2.0f), 1, 0, none}, 1.0f, true, {}, 1, 3, 0},
      {"at its time", 0x5000015, {0, bits(2.0f), 1, 0, 0}, 2.0f, true, {"near 0 1 leaf"}, 0, 3, 7},
      {"stop at a node", 0x5000016, {1, 0}, 0, true, {"find 1 leaf", "stop 3"}, 0, -1, 0},
      {"stop finds nothing", 0x5000016, {0, none}, 0, true, {"find 0 "}, 0, -1, 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    effects = RecordingEffects{};
    effects.soundKnown = c.known;
    script.parameterPool = c.pool;
    // The delayed sound compares the object's time with its parameter 1: at 1.0 of 2.0 it answers
    // 1 and plays nothing, and at exactly 2.0 it plays.
    object.elapsedTime = c.elapsed;
    ScxCommand command;
    command.code = c.code;
    EXPECT_EQ(scripts.runCommand(script, object, command, 1.0f), c.answer);
    EXPECT_EQ(effects.sounds, c.calls);
    // The stop commands keep no progress. Their -1 must not reach the cast, where it would become
    // a huge index far outside the pool.
    if (c.progress >= 0) {
      EXPECT_EQ(script.parameterPool[static_cast<size_t>(c.progress)], c.value);
    }
  }
  EXPECT_EQ(scripts.warnings(),
            std::vector<std::string>{"Script: object \"door\", command 0x5000014: node index 4 not in the object table"});
}

TEST_F(SceneScriptsTest, PlaySoundPlaysOncePerStartAndTheRestartStopsIt) {
  script.sounds.resize(2);
  script.parameterPool = {1, 0, 0, 0};
  ScxCommand play;
  play.code = 0x5000014;
  scripts.reinitCommand(script, object, play);
  EXPECT_TRUE(effects.sounds.empty()) << "nothing started yet";
  // The first call sets parameter 2 and the next two see it, so three steps make one play.
  for (int step = 0; step < 3; ++step) scripts.runCommand(script, object, play, 1.0f);
  EXPECT_EQ(effects.sounds, std::vector<std::string>{"play 1 0 leaf"});

  // Parameter 2 is set now, so this reinit looks for the sound and stops instance 3 before
  // clearing the mark. The first reinit found 0 there and asked nothing.
  scripts.reinitCommand(script, object, play);
  EXPECT_EQ(script.parameterPool[2], 0u);
  scripts.runCommand(script, object, play, 1.0f);
  EXPECT_EQ(effects.sounds, (std::vector<std::string>{"play 1 0 leaf", "find 1 leaf", "stop 3", "play 1 0 leaf"}));

  // A sound no longer playing is forgotten without a stop.
  script.parameterPool[0] = 0;
  effects.sounds.clear();
  scripts.reinitCommand(script, object, play);
  EXPECT_EQ(effects.sounds, std::vector<std::string>{"find 0 leaf"});
  EXPECT_EQ(script.parameterPool[2], 0u);
}

}  // namespace
}  // namespace zalvern::game
