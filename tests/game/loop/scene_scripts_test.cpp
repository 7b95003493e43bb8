// The scene-script commands with the built-in effects and recording ones:
// path moves, waits, pool overruns and the exact warning lines.

#include "game/loop/scene_scripts.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zalvern::game {
namespace {

using formats::ScxCommand;

uint32_t bits(float value) {
  uint32_t out;
  std::memcpy(&out, &value, sizeof out);
  return out;
}

float asFloat(uint32_t value) {
  float out;
  std::memcpy(&out, &value, sizeof out);
  return out;
}

// Records blocked-move questions and answers them; keeps a mirror tree.
struct RecordingEffects : ScriptEffects {
  SceneNodeTree* otherNodeTree() override { return withMirror ? &mirror : nullptr; }
  bool moveBlocked(std::string const&, std::array<float, 3> const&) override { return blocked; }
  SceneNodeTree mirror;
  bool withMirror = false;
  bool blocked = false;
};

struct SceneScriptsTest : ::testing::Test {
  SceneScriptsTest() {
    auto paths = std::make_shared<std::vector<std::vector<formats::ScxPath>>>();
    formats::ScxPath path;
    path.value = 10;
    path.keys = {{0.0f, {0, 0, 0}, {1, 0, 0, 0}}, {10.0f, {10, 20, 0}, {1, 0, 0, 0}}};
    paths->push_back({path});
    script.paths = paths;
    object.name = "door";
    object.nodeNames = {"leaf"};
  }
  // A follow-path command: node 0, path 0 of file 0, the given mode,
  // direction, relative flag and run time.
  ScxCommand followPath(int32_t mode, int32_t dir, uint32_t relative, float run) {
    script.parameterPool = {0, 0, 0, static_cast<uint32_t>(mode), static_cast<uint32_t>(dir), relative, bits(run),
                            0, 0, 0, 0, 0, 0, 0, 0};
    ScxCommand c;
    c.code = 0x3000008;
    c.runLimit = 1;
    return c;
  }
  float param(uint32_t k) const { return asFloat(script.parameterPool[k]); }
  std::array<float, 3> leaf() { return effects.nodeTree().node(effects.nodeTree().find("leaf", 0)).position; }

  formats::Scx script;
  formats::ScxObject object;
  RecordingEffects effects;
  SceneScripts scripts{&effects};
};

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
  int const node = effects.findOrAddNode("leaf");
  effects.nodeTree().setPosition(node, {100, 0, 0});
  scripts.reinitCommand(script, object, command);
  scripts.runCommand(script, object, command, 1.0f);
  scripts.runCommand(script, object, command, 1.0f);
  EXPECT_EQ(leaf(), (std::array<float, 3>{104, 8, 0}));

  // Blocked with the activation flag: position and path time stay.
  object.objectFlags = 0x04;
  effects.blocked = true;
  float const before = param(7);
  EXPECT_EQ(scripts.runCommand(script, object, command, 1.0f), 1);
  EXPECT_EQ(leaf(), (std::array<float, 3>{104, 8, 0}));
  EXPECT_EQ(param(7), before);

  // Mirrored into the other tree by name.
  effects.blocked = false;
  effects.withMirror = true;
  int const twin = effects.mirror.addNode("leaf", -1);
  scripts.runCommand(script, object, command, 1.0f);
  EXPECT_EQ(effects.mirror.node(twin).position, leaf());
}

TEST_F(SceneScriptsTest, ExactWarningLines) {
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
    size_t const before = scripts.warnings().size();
    EXPECT_EQ(scripts.runCommand(script, object, command, 1.0f), 255);
    ASSERT_EQ(scripts.warnings().size(), before + 1);
    EXPECT_EQ(scripts.warnings().back(), c.line);
  }
}

TEST_F(SceneScriptsTest, PoolOverrunReportsAndRunsWithZeros) {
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
  ScxCommand command = followPath(2, 0, 0, 1.0f);
  for (int step = 0; step < 30; ++step) EXPECT_EQ(scripts.runCommand(script, object, command, 1.0f), 255);
  std::string const line = "Script: object \"door\", command 0x3000008: spline interpolation not ported";
  EXPECT_EQ(scripts.warnings(), std::vector<std::string>{line});
  EXPECT_EQ(scripts.repeatedWarnings().occurrences(line), 30u);
}

TEST_F(SceneScriptsTest, WaitByDurationAndRunLimit) {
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

}  // namespace
}  // namespace zalvern::game
