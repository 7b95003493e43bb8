// The scene graph's scene-script objects against scripted command handlers:
// activation rows, command lists and repeats, chained objects, camera
// editings and the character swap.

#include <gtest/gtest.h>

#include <deque>
#include <map>

#include <fmt/format.h>

#include "game/scene/scene_graph.h"
#include "tests/support/record_store.h"

namespace zalvern::game {
namespace {

using formats::ScxCommand;
using formats::ScxObject;

// The area that scene() puts into entry 0. The tests use area 3 as one that has no scene.
constexpr int kArea = 7;

// Answers each command code from a queue; an empty queue answers 0.
struct ScriptedHandlers : ScriptHandlers {
  // Recorded under its own verb, so a test can tell the preparation of a command from its runs.
  // Activation already causes such calls, which is why several tests clear the list before they
  // step.
  void reinitCommand(formats::Scx&, ScxObject& object, ScxCommand& command) override {
    calls.push_back(fmt::format("reinit {} {:x}", object.name, command.code));
  }
  uint8_t runCommand(formats::Scx&, ScxObject& object, ScxCommand& command, float) override {
    calls.push_back(fmt::format("run {} {:x}", object.name, command.code));
    // Looking up a code without a script creates an empty queue, so a test only has to script the
    // commands that should answer something other than 0.
    auto& queue = answers[command.code];
    if (queue.empty()) return 0;
    uint8_t const answer = queue.front();
    queue.pop_front();
    return answer;
  }
  std::map<uint32_t, std::deque<uint8_t>> answers;
  std::vector<std::string> calls;
};

// `next` is an index into the object's pool of commands, not into its steps, and -1 ends the list.
// A run limit of 0 makes the command be skipped, while the default -1 lets it run.
ScxCommand command(uint32_t code, int32_t next = -1, int32_t runLimit = -1, uint32_t parameterIndex = 0) {
  ScxCommand c;
  c.code = code;
  c.next = next;
  c.runLimit = runLimit;
  c.parameterIndex = parameterIndex;
  return c;
}

// An object of a scene, with its steps and commands.
struct SceneObject {
  // Each entry of `steps` is the head of one command list; the rest of a list lies in `commands`
  // and is reached through `next`. Steps {A with next 0, C} and commands {B} give the lists A, B
  // and C.
  ScxObject object;
  std::vector<ScxCommand> steps;
  std::vector<ScxCommand> commands;
};

// Three names give the object the node slots 0 to 2, which is what the swap tests count on when
// they expect three overrides and treat slot 5 as absent.
constexpr std::string_view kNodeNames[] = {"root", "arm", "hand"};

SceneObject object(std::string_view name, int16_t id, std::vector<ScxCommand> steps,
                   std::vector<ScxCommand> commands = {}) {
  ScxObject o;
  o.name = name;
  o.objectId = id;
  o.nodeNames = kNodeNames;
  return {o, std::move(steps), std::move(commands)};
}

// The script that waits in activation row `row` (-1: none waits).
vm::TagContextRef waitingIn(int row) {
  // The row number is the slot of the waiting context, so the hook for cleared rows reports the
  // same number. The cast keeps rows up to 255, enough for the refused rows 32, 40 and 200.
  return row == -1 ? vm::TagContextRef{} : vm::TagContextRef{static_cast<uint8_t>(row), 1};
}

struct SceneGraphObjectsTest : ::testing::Test {
  void SetUp() override {
    graph.hooks.objectActivated = [this](int id) { activated.push_back(id); };
    graph.hooks.activationCleared = [this](vm::TagContextRef waiting) { cleared.push_back(waiting.slot); };
  }
  // Fills entry 0 directly and marks it shown, without going through a load. Calling it again
  // replaces the whole scene, so flags, cameras and pools must be set after it, and activation
  // rows filled earlier still refer to the old objects until a test resets them.
  formats::Scx& scene(std::vector<SceneObject> const& objects) {
    SceneGraph::Entry& e = graph.entry(0);
    e.state = SceneGraph::kShown;
    e.areaId = kArea;
    e.scriptedScene = {};
    for (SceneObject const& o : objects) e.scriptedScene.objects.add(o.object, o.steps, o.commands);
    e.scriptedScenePresent = true;
    return e.scriptedScene;
  }
  // Looked up anew at each use, so it refers to the current scene even after scene() has replaced
  // the objects.
  ScxObject& obj(size_t i) { return graph.entry(0).scriptedScene.objects[i]; }
  void steps(int count) {
    for (int i = 0; i < count; ++i) graph.update(1.0f);
  }

  // The store, the source and the handlers stand before the graph because members are built in
  // this order and destroyed in reverse: the graph is given finished objects and goes away before
  // them.
  zalvern::testing::RecordStore store;  // what the scenes built here view
  ScxSource scx;
  ScriptedHandlers handlers;
  SceneGraph graph{scx, &handlers};
  std::vector<int> activated;
  std::vector<int> cleared;
};

// The rows are numbered 0 to 31, so 31 is the last one accepted and 32 the first refused. Row -1
// starts the object without occupying a row. A refusal writes one warning, starts nothing and
// calls no hook.
TEST_F(SceneGraphObjectsTest, ActivationRowsAndRefusals) {
  struct Case {
    int area;
    int16_t id;
    int row;
    bool started;
    std::string warning;
  };
  std::vector<Case> const cases = {
      {kArea, 1, -1, true, ""},
      {kArea, 1, 31, true, ""},
      {kArea, 1, 32, false, "Scene graph: activation: table slot 32 outside the scene object table"},
      {kArea, 1, 200, false, "Scene graph: activation: table slot 200 outside the scene object table"},
      {kArea, 9, 0, false, "Scene graph: activation: object 9 is not in the scene of area 7"},
      {3, 1, 0, false, "Scene graph: activating object 1: no scripted scene for area 3"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(fmt::format("area {} object {} row {}", c.area, c.id, c.row));
    scene({object("door", 1, {command(0x6000017)})});
    // The rows are emptied after the scene is rebuilt, since the previous case may have left a
    // pointer to an object that is gone.
    graph.activationRows() = {};
    graph.warnings().clear();
    activated.clear();
    graph.activateObject(c.id, c.area, waitingIn(c.row), 1);
    EXPECT_EQ(obj(0).active, c.started ? 1 : 0);
    EXPECT_EQ(activated, c.started ? std::vector<int>{1} : std::vector<int>{});
    if (c.warning.empty()) {
      EXPECT_TRUE(graph.warnings().empty());
      EXPECT_EQ(graph.scriptArea(), kArea);
      EXPECT_EQ(obj(0).objectFlags & 0x04, 0x04);
    } else {
      EXPECT_EQ(graph.warnings(), std::vector<std::string>{c.warning});
    }
    // Rows 32 and 200 would index past the table, and -1 has no row to look at.
    if (c.row >= 0 && c.row < 32) {
      SceneGraph::ActivationRow const& row = graph.activationRows()[static_cast<size_t>(c.row)];
      EXPECT_EQ(row.object, c.started ? &obj(0) : nullptr);
      EXPECT_EQ(row.area, c.started ? kArea : -1);
    }
  }
}

TEST_F(SceneGraphObjectsTest, ARepeatedWarningIsWrittenOnceAndCounted) {
  scene({object("door", 1, {command(0x6000017)})});
  // Thirty refusals with the same text leave one line in the warnings, while the separate counter
  // reaches 30.
  for (int i = 0; i < 30; ++i) graph.activateObject(1, kArea, waitingIn(32), 0);
  std::string const text = "Scene graph: activation: table slot 32 outside the scene object table";
  EXPECT_EQ(graph.warnings(), std::vector<std::string>{text});
  EXPECT_EQ(graph.repeatedWarnings().occurrences(text), 30u);
}

TEST_F(SceneGraphObjectsTest, ABusyObjectKeepsItsRunStateButTakesTheRow) {
  scene({object("door", 1, {command(0x6000017)})});
  // Puts the object in the middle of a run by hand. A restart would show as a reset time or as a
  // reinit call, and neither may happen.
  obj(0).stateFlags = 0x1001;
  obj(0).active = 1;
  obj(0).currentStep = 0;
  obj(0).elapsedTime = 12.0f;
  graph.activateObject(1, kArea, waitingIn(4), 0);
  EXPECT_EQ(obj(0).elapsedTime, 12.0f);
  EXPECT_TRUE(handlers.calls.empty());
  EXPECT_EQ(graph.activationRows()[4].object, &obj(0));
  EXPECT_EQ(activated, std::vector<int>{1});
  EXPECT_EQ(graph.objectHasCameraEditing(1, kArea), false);
  // One non-zero entry among the four is enough for the query to say yes, even when the first is
  // 0.
  obj(0).cameraEditings[2] = 5;
  EXPECT_EQ(graph.objectHasCameraEditing(1, kArea), true);
  EXPECT_EQ(graph.objectHasCameraEditing(1, 3), false);
}

TEST_F(SceneGraphObjectsTest, CommandListsRunInTurnAndTheRowIsFreedAtTheEnd) {
  // List 0: A then B (through the pool of commands); list 1: C.
  scene({object("door", 1, {command(0xA, 0), command(0xC)}, {command(0xB)})});
  // A answers 1 once and then 0. The 1 holds list 0 for another step, and that step runs the whole
  // list again, so B runs twice although it answers 0 both times.
  handlers.answers[0xA] = {1, 0};
  obj(0).loopLimit = 1;
  graph.activateObject(1, kArea, waitingIn(3), 0);
  // Activation prepares the commands of both lists at once, following `next` into the pool, before
  // any of them runs.
  EXPECT_EQ(handlers.calls, (std::vector<std::string>{"reinit door a", "reinit door b", "reinit door c"}));
  handlers.calls.clear();
  steps(1);
  EXPECT_EQ(obj(0).stateFlags, 0x1001);
  steps(3);
  EXPECT_EQ(handlers.calls, (std::vector<std::string>{"run door a", "run door b", "run door a", "run door b",
                                                      "run door c"}));
  EXPECT_EQ(obj(0).active, 0);
  EXPECT_EQ(cleared, std::vector<int>{3});
  EXPECT_EQ(graph.activationRows()[3].object, nullptr);
  // Three steps run commands: A and B, A and B again, then C. The fourth finds nothing left to run
  // and adds no time.
  EXPECT_EQ(obj(0).elapsedTime, 3.0f);
}

TEST_F(SceneGraphObjectsTest, RepeatLimits) {
  // The limit counts passes through all lists of the object: 2 stops it after the second pass, and
  // -1 repeats it without end.
  for (int32_t limit : {2, -1}) {
    SCOPED_TRACE(limit);
    scene({object("door", 1, {command(0xA)})});
    obj(0).loopLimit = limit;
    handlers.calls.clear();
    graph.activateObject(1, kArea, waitingIn(-1), 0);
    steps(6);
    long const runs = std::count(handlers.calls.begin(), handlers.calls.end(), "run door a");
    long const reinits = std::count(handlers.calls.begin(), handlers.calls.end(), "reinit door a");
    if (limit == 2) {
      EXPECT_EQ(runs, 2);
      // One reinit comes from the activation and one precedes the second pass; none follows the
      // last pass.
      EXPECT_EQ(reinits, 2);
      EXPECT_EQ(obj(0).active, 0);
    } else {
      EXPECT_EQ(runs, 6);
      EXPECT_EQ(obj(0).active, 1);
      // With one list whose command answers 0, a pass takes a single step, so six steps make six
      // passes.
      EXPECT_EQ(obj(0).loopsDone, 6u);
    }
  }
}

TEST_F(SceneGraphObjectsTest, CommandRunLimitsAndMarkersAreSkipped) {
  // The list goes from the marker 0x1000001 to B, whose run limit is 0, and on to the marker
  // 0x1000002. Nothing in it reaches the handlers, yet it counts as finished, so the single pass
  // allowed is over after one step.
  scene({object("door", 1, {command(0x1000001, 0)}, {command(0xB, 1, 0), command(0x1000002, -1)})});
  obj(0).loopLimit = 1;
  graph.activateObject(1, kArea, waitingIn(-1), 0);
  handlers.calls.clear();
  steps(1);
  EXPECT_TRUE(handlers.calls.empty());
  EXPECT_EQ(obj(0).active, 0);
}

TEST_F(SceneGraphObjectsTest, AFailingCommandEndsTheAreasPassForTheStep) {
  scene({object("first", 1, {command(0xA)}), object("second", 2, {command(0xB)})});
  // 255 is the answer for a failure. It is scripted once, so in the second step the first object's
  // command answers 0 and the pass gets as far as the second object.
  handlers.answers[0xA] = {255};
  graph.activateObject(1, kArea, waitingIn(-1), 0);
  graph.activateObject(2, kArea, waitingIn(-1), 0);
  handlers.calls.clear();
  steps(1);
  EXPECT_EQ(handlers.calls, std::vector<std::string>{"run first a"});
  // The failure cuts the pass short but does not stop the object that caused it.
  EXPECT_EQ(obj(0).active, 1);
  steps(1);
  EXPECT_NE(std::find(handlers.calls.begin(), handlers.calls.end(), "run second b"), handlers.calls.end());
}

TEST_F(SceneGraphObjectsTest, ACyclicChainIsCutAndReportedOnce) {
  // A leads to pool entry 0 (B), B to entry 1 (C), and C back to entry 0, so the list never
  // reaches -1.
  scene({object("loop", 1, {command(0xA, 0)}, {command(0xB, 1), command(0xC, 0)})});
  graph.activateObject(1, kArea, waitingIn(-1), 0);
  handlers.calls.clear();
  steps(3);
  std::string const text = "Scene graph: object \"loop\": command list 0 does not end";
  EXPECT_EQ(graph.warnings(), std::vector<std::string>{text});
  // The count is a lower bound because a step or the activation may report the same list more than
  // once.
  EXPECT_GE(graph.repeatedWarnings().occurrences(text), 3u);
  // A stands before the ring and not inside it, so it runs once in each of the three steps.
  EXPECT_EQ(std::count(handlers.calls.begin(), handlers.calls.end(), "run loop a"), 3);
}

TEST_F(SceneGraphObjectsTest, ChainedObjectsTakeTurns) {
  scene({object("lift", 1, {command(0xA)}), object("gate", 2, {command(0xB)})});
  // `partner` is the index of the other object in the scene, not its id: the lift with id 1 is at
  // index 0 and names index 1. The turn starts with the gate.
  obj(0).partner = 1;
  obj(1).partner = 0;
  obj(1).holdsTurn = 1;
  obj(0).loopLimit = 1;
  obj(1).loopLimit = 1;
  // The gate's command answers 1 and then 0, so the gate is still busy after the first step and
  // finishes in the second, which hands the turn to the lift.
  handlers.answers[0xB] = {1};
  graph.activateObject(2, kArea, waitingIn(-1), 0);
  steps(1);
  // The lift cannot start while the gate is busy.
  graph.activateObject(1, kArea, waitingIn(-1), 0);
  EXPECT_EQ(obj(0).active, 0);
  steps(1);
  EXPECT_EQ(obj(1).active, 0);
  EXPECT_EQ(obj(0).holdsTurn, 1);
  EXPECT_EQ(obj(1).holdsTurn, 0);
  graph.activateObject(1, kArea, waitingIn(-1), 0);
  // Running the object directly gives its return value, which update does not show: 0 here for a
  // finished pass, and 4 below for an object stopped for lack of the turn.
  EXPECT_EQ(graph.runObject(graph.entry(0).scriptedScene, obj(0), 1.0f), 0);
  EXPECT_EQ(obj(1).holdsTurn, 1);
  // Without the turn an object stops at once.
  obj(1).holdsTurn = 0;
  graph.activateObject(2, kArea, waitingIn(-1), 0);
  EXPECT_EQ(graph.runObject(graph.entry(0).scriptedScene, obj(1), 1.0f), 4);
  EXPECT_EQ(obj(1).active, 0);
}

TEST_F(SceneGraphObjectsTest, CameraEditingsDriveTheSceneCamera) {
  auto camera = std::make_shared<formats::ScxCameraFile>();
  // State k holds base + v in value v, with bases 0, 10 and 100. A blend between two states
  // therefore moves all eight values by the same amount.
  for (float base : {0.0f, 10.0f, 100.0f}) {
    formats::ScxCameraFile::State s;
    for (size_t v = 0; v < 8; ++v) s.values[v] = base + static_cast<float>(v);
    camera->states.push_back(s);
  }
  // A key pairs a state with a time within its take. The takes name keys by index: the first goes
  // from state 0 to 1 in 90 ticks, the second from state 1 to 2 in 30.
  camera->keys = {{0, 0.0f}, {1, 90.0f}, {1, 0.0f}, {2, 30.0f}};
  camera->takes = {store.keep<uint32_t>({0, 1}), store.keep<uint32_t>({2, 3})};
  // Editing 3 plays the first take for 90 ticks. Editing 4 plays both takes in a row, so its
  // second take begins at 90.
  camera->editings = {{3, 90.0f, 1, store.keep<uint32_t>({0})}, {4, 200.0f, 1, store.keep<uint32_t>({0, 1})}};
  formats::Scx& s = scene({object("door", 1, {})});
  s.hasCamera = true;
  s.camera = camera;
  // The entries are editing ids, played in this order, and 0 marks an empty place that is passed
  // over on the way from 3 to 4.
  obj(0).cameraEditings = {3, 0, 4, 0};
  graph.loadStep(2, 0, kArea, nullptr, nullptr);  // shows the area
  graph.activateObject(1, kArea, waitingIn(-1), 0);
  for (int i = 0; i < 45; ++i) graph.update(1.0f);
  EXPECT_TRUE(graph.scriptCamera().active);
  // The camera is read before the step adds its time, so the 45th step shows time 44: 10 * 44 / 90
  // = 44 / 9.
  EXPECT_FLOAT_EQ(graph.scriptCamera().values[0], 44.0f / 9.0f);
  EXPECT_FLOAT_EQ(graph.scriptCamera().values[7], 7.0f + 44.0f / 9.0f);
  for (int i = 0; i < 45; ++i) graph.update(1.0f);
  // At 90 the first editing is over: the next non-empty one takes over
  // from the following step on, with the elapsed time already past 90.
  graph.update(1.0f);
  EXPECT_EQ((obj(0).stateFlags >> 8) & 0xF, 1);
  // A step that plays nothing and runs no command leaves the time alone.
  graph.update(1.0f);
  EXPECT_TRUE(graph.scriptCamera().active);
  // Still at time 90, now in editing 4: the second take is at its start, where state 1 gives 10.
  EXPECT_FLOAT_EQ(graph.scriptCamera().values[0], 10.0f);
  graph.update(1.0f);
  // 91 in editing 4: second take at 1 of 30, between states 1 and 2.
  EXPECT_FLOAT_EQ(graph.scriptCamera().values[0], 10.0f + 90.0f / 30.0f);
  EXPECT_EQ(obj(0).active, 1);
}

// An object without command lists (a camera cut, or nothing at all) runs for
// as long as a camera editing of its own is left to play; then it stops and
// frees its activation row, so that the context waiting on it goes on.
TEST_F(SceneGraphObjectsTest, AnObjectWithoutCommandListsEndsWithItsCamera) {
  auto camera = std::make_shared<formats::ScxCameraFile>();
  camera->states.resize(2);
  camera->states[1].values.fill(10.0f);
  camera->keys = {{0, 0.0f}, {1, 10.0f}};
  camera->takes = {store.keep<uint32_t>({0, 1})};
  camera->editings = {{3, 10.0f, 1, store.keep<uint32_t>({0})}};
  struct Case {
    char const* what;
    std::array<uint8_t, 4> editings;
    int playedSteps;  // steps in which it plays its camera
  };
  // An id that the camera file lacks counts as no editing at all. The third case plays at times 0
  // to 9 and ends in the eleventh step, when the time has reached 10.
  for (Case const& c : {Case{"no camera editing", {0, 0, 0, 0}, 0},
                        Case{"an editing the camera file lacks", {9, 0, 0, 0}, 0},
                        Case{"a 10-tick editing", {3, 0, 0, 0}, 10}}) {
    SCOPED_TRACE(c.what);
    formats::Scx& s = scene({object("cut", 1, {})});
    s.hasCamera = true;
    s.camera = camera;
    obj(0).cameraEditings = c.editings;
    graph.loadStep(2, 0, kArea, nullptr, nullptr);  // shows the area
    cleared.clear();
    graph.activateObject(1, kArea, waitingIn(5), 0);
    for (int i = 0; i < c.playedSteps; ++i) {
      graph.update(1.0f);
      EXPECT_TRUE(graph.scriptCamera().active) << "step " << i;
    }
    // Activation alone does not end an object that has nothing to play; that takes the next step,
    // and the row stays occupied until then.
    EXPECT_EQ(obj(0).active, 1);
    EXPECT_TRUE(cleared.empty());
    graph.update(1.0f);
    EXPECT_FALSE(graph.scriptCamera().active);
    EXPECT_EQ(obj(0).active, 0);
    EXPECT_EQ(cleared, std::vector<int>{5});
    EXPECT_EQ(graph.activationRows()[5].object, nullptr);
  }
}

TEST_F(SceneGraphObjectsTest, TheSwapCodeTable) {
  struct Case {
    std::vector<ScxCommand> steps;
    std::vector<int> overrides;
    std::string warning;
  };
  // The parameter index picks a pool entry, and that entry is the node slot to override: index 1
  // in {1, 2, 5} gives slot 2, hence {-1, -1, 7}. Index 9 is outside the pool and warns, while
  // index 2 gives the absent slot 5 and is passed over in silence. The second case shows that the
  // search goes on past a step that is no body command.
  std::vector<Case> const cases = {
      {{command(0x2000004, -1, -1, 1)}, {-1, -1, 7}, ""},
      {{command(0x6000017), command(0x2000026, -1, -1, 1)}, {-1, -1, 7}, ""},
      {{command(0x200002A, -1, -1, 0)}, {-1, 7, -1}, ""},
      {{command(0x2000004, -1, -1, 2)}, {}, ""},  // node slot 5: no such slot
      {{command(0x2000004, -1, -1, 9)}, {}, "SwapSceneObject: node parameter outside the pool"},
      {{command(0x2000010)}, {}, "SwapSceneObject: Script_GetNumParam does not know command 0x2000010"},
      {{command(0x6000017)}, {}, "SwapSceneObject: object 1 has no body command"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(fmt::format("{:x}", c.steps.back().code));
    formats::Scx& s = scene({object("seat", 1, c.steps)});
    s.parameterPool = {1, 2, 5};
    graph.warnings().clear();
    graph.activationRows() = {};
    activated.clear();
    // Set beforehand so that the check below can see the swap clear it.
    obj(0).objectFlags = 0x04;
    // (object, area, value, row): the value is the override of the body's node.
    ScxObject* swapped = graph.SwapSceneObject(1, kArea, 7, waitingIn(3));
    ASSERT_EQ(swapped, &obj(0));
    EXPECT_EQ(obj(0).nodeParameterOverrides, c.overrides);
    EXPECT_EQ(graph.warnings(), c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning});
    // Even the cases that warn and override nothing still start the object and fill the row.
    EXPECT_EQ(obj(0).active, 1);
    EXPECT_EQ(obj(0).objectFlags & 0x04, 0);
    EXPECT_EQ(graph.activationRows()[3].object, &obj(0));
    EXPECT_EQ(graph.activationRows()[3].flag, 0);
    EXPECT_EQ(graph.activationRows()[3].waiting, waitingIn(3));
    EXPECT_EQ(activated, std::vector<int>{1});
  }
}

TEST_F(SceneGraphObjectsTest, SwapRefusals) {
  scene({object("seat", 1, {command(0x2000010)})});
  EXPECT_EQ(graph.SwapSceneObject(1, 3, 0, waitingIn(-1)), nullptr);
  EXPECT_EQ(graph.SwapSceneObject(2, kArea, 0, waitingIn(-1)), nullptr);
  // A row outside the table costs only the row: the object is still returned. The unknown command
  // is reported first, so the body is handled before the row.
  EXPECT_NE(graph.SwapSceneObject(1, kArea, 0, waitingIn(40)), nullptr);
  EXPECT_EQ(graph.warnings(), (std::vector<std::string>{
                                  "SwapSceneObject: no scripted scene for area 3",
                                  "SwapSceneObject: object 2 is not in the scene of area 7",
                                  "SwapSceneObject: Script_GetNumParam does not know command 0x2000010",
                                  "SwapSceneObject: table slot 40 outside the scene object table",
                              }));
}

TEST_F(SceneGraphObjectsTest, StopAndFind) {
  scene({object("door", 1, {command(0xA)})});
  // Three answers of 1 keep the object busy, so it is the stop that ends it and not the end of its
  // list.
  handlers.answers[0xA] = {1, 1, 1};
  graph.activateObject(1, kArea, waitingIn(2), 0);
  steps(1);
  EXPECT_EQ(graph.findSceneObject(1, kArea), &obj(0));
  EXPECT_EQ(graph.findSceneObject(1, 3), nullptr);
  EXPECT_EQ(graph.stopSceneObject(1, kArea), &obj(0));
  EXPECT_EQ(obj(0).active, 0);
  // The stop clears the low four bits of the state along with `active`.
  EXPECT_EQ(obj(0).stateFlags & 0xF, 0);
  steps(1);
  // Checked after one more step, so this does not settle whether the stop or the following update
  // frees the row.
  EXPECT_EQ(cleared, std::vector<int>{2});
}

}  // namespace
}  // namespace zalvern::game
