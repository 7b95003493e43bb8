// The dialogue runtime over a synthetic IAM/DIALOG: load errors, the text
// menu's states, condition scripts, the cameras of a line, speech and the
// end of a dialogue.

#include "game/loop/dialogue_runtime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/game_files.h"
#include "game/characters/character_host.h"
#include "game/characters/character_updater.h"
#include "game/characters/perso_system.h"
#include "game/scene/scene_slots.h"
#include "math/rotation.h"
#include "tests/game/scene/scene_slots_fixture.h"
#include "tests/support/dialog_writer.h"
#include "tests/support/fake_tag_host.h"
#include "tests/support/iam_writer.h"
#include "tests/support/record_writer.h"
#include "tests/support/start_writer.h"
#include "tests/support/tag_assembler.h"
#include "tests/support/temp_folder.h"

namespace zalvern::game {
namespace {

// A character id, as the dialogue record names its owner. The two constants below are slots, and
// the runtime has to find the slot from the id.
constexpr int kOwner = 7;
constexpr int kOwnerSlot = 3;
constexpr int kPlayerSlot = 5;

struct CameraHost : CharacterHost {
  // The copy must be taken before the reset. Clearing the caller's request keeps one camera's
  // settings from carrying over into the next.
  void SetCameraMode(CameraRequest& request) override {
    requests.push_back(request);
    request = CameraRequest{};
  }
  void SetCameraFlag(uint32_t flag, bool on) override {
    flags.push_back(std::to_string(flag) + (on ? " on" : " off"));
  }
  std::vector<CameraRequest> requests;
  std::vector<std::string> flags;
};

// What a test sets for one dialogue line. Answer n, from 0 to 3, is made of texts[n + 1],
// values[n] and conditions[n].
struct LineSpec {
  // The line itself, then the four answers, then the header shown before the answers. An empty
  // answer is not offered.
  std::array<std::string, 6> texts;
  // The line each of the four answers leads to, with -1 for the end, then the number by which this
  // line itself is looked up.
  std::array<int16_t, 5> values{};
  std::string name;
  // The last two serve the line while it is shown: a cut to the third, then a travel to the
  // fourth.
  std::array<int16_t, 4> cameras{-1, -1, -1, -1};
  std::array<int, 4> conditions{-1, -1, -1, -1};  // -1 none, else the value the script pushes
};

// One dialogue entry: its lines, cameras 10 and 11, the texts and scripts.
std::vector<uint8_t> dialogEntry(std::vector<LineSpec> const& lines, uint16_t owner = kOwner) {
  testing::DialogLayout layout;
  layout.headerValue = owner;
  for (int id : {10, 11}) {
    testing::CameraRowLayout row;
    row.id = static_cast<int16_t>(id);
    layout.cameras.push_back(testing::cameraRow(row));
  }
  layout.lines.resize(lines.size());
  // Needs the cameras and the line count in place, since texts and scripts come after them. A row
  // added later would shift every offset computed from here.
  uint32_t const tail = testing::dialogTailOffset(layout);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    testing::DialogLineLayout& line = layout.lines[i];
    line.values = lines[i].values;
    line.name = lines[i].name;
    line.moreValues = lines[i].cameras;
    // Taken before the bytes are appended, so it is where they will start: with 12 bytes in the
    // tail already, the next text begins at tail + 12.
    line.textOffset = tail + static_cast<uint32_t>(layout.tail.size());
    std::vector<std::string> texts(lines[i].texts.begin(), lines[i].texts.end());
    auto const bytes = testing::dialogTexts(texts);
    layout.tail.insert(layout.tail.end(), bytes.begin(), bytes.end());
    for (std::size_t c = 0; c < 4; ++c) {
      // Without a condition the script offset keeps the layout's default, and the answer is
      // offered unconditionally.
      if (lines[i].conditions[c] < 0) continue;
      line.scripts[c] = tail + static_cast<uint32_t>(layout.tail.size());
      auto const script = testing::TagAssembler().pushInt(lines[i].conditions[c]).end().build();
      layout.tail.insert(layout.tail.end(), script.begin(), script.end());
    }
  }
  return testing::writeDialog(layout);
}

formats::ScenarioState dialogueScenario() {
  testing::ScenarioImageLayout layout = testing::smallScenario();
  // The tests' scene source holds area 0 alone, so the state links no other scenes.
  layout.linkedScenes = {-1, -1, -1};
  return formats::parseScenarioState(testing::writeScenarioImage(layout)).value();
}

struct DialogueRuntimeTest : ::testing::Test {
  // Puts the owner into area 0 and makes the other slot the controlled player. A dialogue needs
  // both to start, and LoadErrors checks the error for each one missing.
  DialogueRuntimeTest() {
    formats::Area area;
    area.scene.characterPlacements.push_back({kOwnerSlot, kOwner, {}, 0, 0});
    source.areas[0] = area;
    EXPECT_TRUE(slots.loadArea(0, 0).ok());
    slots.characterIds()[kOwnerSlot] = kOwner;
    persos.setScene(nullptr, &slots);
    persos.setScenarioState(&state);
    updater.attach(persos, host);
    for (int slot : {kOwnerSlot, kPlayerSlot}) persos.perso(slot)->state = Perso::kLoaded;
    persos.activate(kPlayerSlot);
    // EndDialogue is called from inside the runtime's own callback, so the runtime must cope with
    // its dialogue being cleared while a step is still under way.
    runtime.dialogueEnded = [this] {
      ++ended;
      runtime.EndDialogue();
    };
    runtime.speak = [this](int slot, std::string const& morph) {
      spoken.push_back(std::to_string(slot) + " " + morph);
      return voice;
    };
  }

  // Can be called after the runtime is built, because the archive is read at a load. Entry n of
  // the list becomes dialogue n.
  void writeDialogues(std::vector<std::vector<uint8_t>> const& entries) {
    testing::IamRecords records(entries.begin(), entries.end());
    folder.write("IAM/DIALOG", testing::writeIamArchive(records));
  }
  // One step as the character updater makes it of the menu state.
  void step(unsigned flags = 0) {
    int const s = updater.globals.textMenuState;
    // States 7 and 8 are variants of a shown line and go in as type 2, while the state itself
    // still tells them apart. Types 1, 3 and 6 get no keys, so a key given in those states has no
    // effect.
    int const type = s == 7 || s == 8 ? 2 : s;
    runtime.UpdateTextMenu(type, type == 1 || type == 3 || type == 6 ? 0 : flags);
  }
  int& menuState() { return updater.globals.textMenuState; }

  // The order matters: the later objects are built with references to earlier ones, and the
  // runtime needs files, slots, persos, updater and vm to exist already.
  zalvern::testing::TempFolder folder;
  GameFiles files{folder.path()};
  MemorySceneSource source;
  formats::ScenarioState state = dialogueScenario();
  zalvern::testing::FakeTagHost tagHost;
  vm::TagVm vm{tagHost};
  SceneSlots slots{source, state, vm, nullptr};
  PersoSystem persos;
  CameraHost host;
  CharacterUpdater updater;
  DialogueRuntime runtime{files, slots, nullptr, persos, updater, vm};
  int ended = 0;
  bool voice = false;
  std::vector<std::string> spoken;
};

TEST_F(DialogueRuntimeTest, LoadErrors) {
  EXPECT_EQ(runtime.LoadDialogFile(0).error().rfind("LoadDialogFile: ", 0), 0u);
  // Dialogue 0 is good, dialogue 1 has only five bytes, and dialogue 2 belongs to character 99,
  // who is not in the area.
  writeDialogues({dialogEntry({LineSpec{}}), std::vector<uint8_t>(5, 0), dialogEntry({LineSpec{}}, 99)});
  // A failed read is tried again at the next load.
  EXPECT_EQ(runtime.LoadDialogFile(3).error(), "LoadDialogFile: dialogue 3 out of IAM\\DIALOG");
  EXPECT_EQ(runtime.LoadDialogFile(-1).error(), "LoadDialogFile: dialogue -1 out of IAM\\DIALOG");
  EXPECT_EQ(runtime.LoadDialogFile(1).error(), "LoadDialogFile: dialogue 1: DIALOG: record too short");
  EXPECT_EQ(runtime.LoadDialogFile(2).error(),
            "StartDialogueScene: no dialogue character (owner not in the area, no controlled character)");
  // Used when the owner has no slot in the area: the same dialogue 2 failed without it.
  runtime.fallbackSpeaker = [] { return kOwnerSlot; };
  EXPECT_TRUE(runtime.LoadDialogFile(2).ok());
  EXPECT_EQ(runtime.dialogueCharacter, kOwnerSlot);
  // Dialogue 0 finds its owner, so only the missing player can stop it now.
  persos.activate(-1);
  EXPECT_EQ(runtime.LoadDialogFile(0).error(), "StartDialogueScene: no player");
}

// A line with text, header and answers goes through states 1, 2, 3, 5, 6 and 4. Keys count in 2
// (the text), 5 (the header) and 4 (the answers); 1, 3 and 6 move on with the next step.
TEST_F(DialogueRuntimeTest, ThreeLinesAndTwoCamerasRunToTheirEnd) {
  LineSpec first;
  first.texts = {"Hello", "Yes", "", "No", "", "Choose:"};
  first.values = {1, 0, 2, 0, 0};
  first.cameras = {10, -1, 10, 11};
  first.name = "HELLO1";
  LineSpec second;  // no text: straight to its answer
  second.texts = {"", "Bye", "", "", "", ""};
  second.values = {-1, 0, 0, 0, 1};
  LineSpec third;  // text and no answers: the dialogue ends after it
  third.texts = {"Go", "", "", "", "", ""};
  third.values = {0, 0, 0, 0, 2};
  writeDialogues({dialogEntry({first, second, third})});

  ASSERT_TRUE(runtime.LoadDialogFile(0).ok());
  EXPECT_EQ(runtime.speakerSlot, kOwnerSlot);
  EXPECT_EQ(menuState(), 1);
  EXPECT_EQ(persos.controlled()->controlMode, Perso::kModeDialogue);

  step();  // line 0 shown
  EXPECT_EQ(menuState(), 2);
  ASSERT_EQ(runtime.menu.menuLines.size(), 1u);
  EXPECT_EQ(runtime.menu.menuLines[0].text, "Hello");
  EXPECT_EQ(runtime.menu.menuLines[0].left, 32);
  EXPECT_EQ(runtime.menu.menuLines[0].width, 576);
  // The line's box: 64 high from its top, cut where the grey frame ends (480 - 18).
  EXPECT_EQ(runtime.menu.menuLines[0].height, 50);
  EXPECT_EQ(runtime.menu.menuTop, 416);
  EXPECT_EQ(spoken, std::vector<std::string>{"3 HELLO1.3dm"});
  EXPECT_EQ(persos.perso(kOwnerSlot)->controlMode, Perso::kModeSpeaking);
  // A cut to camera 10, then a travel to camera 11 over 160 ticks.
  ASSERT_EQ(host.requests.size(), 2u);
  EXPECT_EQ(host.requests[0].mode, 12);
  EXPECT_EQ(host.requests[0].travelTime, -1.0f);
  EXPECT_EQ(host.requests[1].travelTime, 160.0f);
  EXPECT_EQ(host.requests[1].travelKind, 1);
  EXPECT_EQ(host.requests[1].entity, &runtime.cameraEntity);
  // The request points at the runtime's own entity rather than holding a copy, so after both
  // requests it describes the later camera.
  EXPECT_EQ(runtime.cameraEntity.id, 11);
  EXPECT_EQ(host.requests[0].targetSlot, kPlayerSlot);
  // One pair of flag changes for each of the two requests.
  EXPECT_EQ(host.flags, (std::vector<std::string>{"2 on", "4 off", "2 on", "4 off"}));

  step(DialogueRuntime::kValidate);  // the line ends
  EXPECT_EQ(menuState(), 3);
  step();  // its header
  EXPECT_EQ(menuState(), 5);
  EXPECT_EQ(runtime.menu.menuLines[0].text, "Choose:");
  EXPECT_EQ(runtime.menu.menuLines[0].colour, 0x8080C0u);
  step(DialogueRuntime::kValidate);
  step();  // the answers
  EXPECT_EQ(menuState(), 4);
  ASSERT_EQ(runtime.menu.choices.size(), 2u);
  EXPECT_EQ(runtime.menu.menuLines[0].colour, 0xFFFFFFu);
  EXPECT_EQ(runtime.menu.menuLines[1].colour, 0x808080u);
  step(DialogueRuntime::kDown);
  EXPECT_EQ(runtime.menu.selected, 1);
  EXPECT_EQ(runtime.menu.menuLines[1].colour, 0xFFFFFFu);
  EXPECT_EQ(runtime.menu.menuLines[0].colour, 0x808080u);
  step(DialogueRuntime::kUp);
  step(DialogueRuntime::kValidate);  // "Yes": line 1, shown without text
  // An answer shows its line in the same step: the menu is at 2 straight away, without stopping at
  // 1.
  EXPECT_EQ(runtime.currentLine, 1);
  EXPECT_EQ(menuState(), 2);
  step(DialogueRuntime::kValidate);
  step();
  step();
  ASSERT_EQ(menuState(), 4);
  EXPECT_EQ(runtime.menu.choices[0].text, "Bye");
  step(DialogueRuntime::kValidate);  // next line -1: the end
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(menuState(), 0);
  EXPECT_EQ(runtime.dialogue(), nullptr);
  EXPECT_FALSE(runtime.menu.menuActive);
  EXPECT_EQ(runtime.dialogueCharacter, -1);
  EXPECT_TRUE(runtime.errors.empty());

  // Again, through "No" to the line without answers.
  ASSERT_TRUE(runtime.LoadDialogFile(0).ok());
  // From state 1: show the text, end it, show the header, end it, list the answers, move down to
  // "No", choose it.
  for (unsigned flags : {0u, DialogueRuntime::kValidate, 0u, DialogueRuntime::kValidate, 0u, DialogueRuntime::kDown,
                         DialogueRuntime::kValidate}) {
    step(flags);
  }
  EXPECT_EQ(runtime.currentLine, 2);
  EXPECT_EQ(runtime.currentText, "Go");
  step(DialogueRuntime::kValidate);
  step();
  step();
  EXPECT_EQ(ended, 2);
  EXPECT_EQ(menuState(), 0);
  EXPECT_TRUE(runtime.errors.empty());
}

// A visible line in state 2 ends on the validate key alone, and a hidden one when the interrupted
// flag is set. State 7 also ends on key 0x01, but not on up and down, which are kept for
// scrolling. State 8 ignores that key and waits for the flag.
TEST_F(DialogueRuntimeTest, TheShownLineEndsByItsKind) {
  struct Case {
    int state;
    bool hidden;
    uint8_t interrupted;
    unsigned flags;
    int after;
  };
  for (Case const c : std::vector<Case>{{2, false, 0, DialogueRuntime::kValidate, 3},
                                         {2, false, 0, 0x01, 2},
                                         {2, false, 1, 0, 2},
                                         {2, true, 1, 0, 3},
                                         {7, false, 0, 0x01, 3},
                                         {7, false, 0, DialogueRuntime::kUp | DialogueRuntime::kDown, 7},
                                         {8, false, 1, 0, 3},
                                         {8, false, 0, 0x01, 8}}) {
    SCOPED_TRACE(std::to_string(c.state) + " " + std::to_string(c.flags));
    menuState() = c.state;
    runtime.hideText = c.hidden;
    updater.globals.interrupted = c.interrupted;
    runtime.UpdateTextMenu(2, c.flags);
    EXPECT_EQ(menuState(), c.after);
    // The flag is set on every way out, also when a key ended the line. restartCharacterScript
    // relies on it and does nothing while it is 0.
    if (c.after == 3) {
      EXPECT_EQ(updater.globals.interrupted, 1);
    }
  }
  menuState() = 5;
  runtime.UpdateTextMenu(5, DialogueRuntime::kUp);
  EXPECT_EQ(menuState(), 5);
  runtime.UpdateTextMenu(5, DialogueRuntime::kValidate);
  EXPECT_EQ(menuState(), 6);
  // Types 0 and 7 are ignored, so state 6 stays even with the validate key. This is why step()
  // turns state 7 into type 2.
  runtime.UpdateTextMenu(0, DialogueRuntime::kValidate);
  runtime.UpdateTextMenu(7, DialogueRuntime::kValidate);
  EXPECT_EQ(menuState(), 6);
}

TEST_F(DialogueRuntimeTest, LongTextsScrollWithArrows) {
  LineSpec line;
  line.texts = {"A long line", "", "", "", "", ""};
  writeDialogues({dialogEntry({line})});
  // Two pixels more than the line's box holds.
  runtime.drawDialogueText = [](int, int top, int, int bottom, std::string const&) { return bottom - top + 2; };
  ASSERT_TRUE(runtime.LoadDialogFile(0).ok());
  step();
  EXPECT_EQ(runtime.menu.scrollMax, 2);
  std::vector<std::pair<int, int>> seen;
  for (unsigned flags : {DialogueRuntime::kDown, DialogueRuntime::kDown, DialogueRuntime::kDown, DialogueRuntime::kUp}) {
    step(flags);
    seen.emplace_back(runtime.menu.scroll, runtime.menu.arrows);
  }
  // Each key press scrolls by one, and the third down stays at the limit of 2. In arrows, bit 1
  // means there is text above and bit 2 text below: 3 in the middle, 1 at the bottom.
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 3}, {2, 1}, {2, 1}, {1, 3}}));
}

TEST_F(DialogueRuntimeTest, ConditionScriptsChooseTheAnswersOffered) {
  LineSpec line;
  line.texts = {"", "never", "always", "plain", "", ""};
  // The first script yields 0, which drops "never", and the second yields 1, which keeps "always".
  // "plain" has no script and is always offered.
  line.conditions = {0, 1, -1, -1};
  writeDialogues({dialogEntry({line})});
  ASSERT_TRUE(runtime.LoadDialogFile(0).ok());
  step();
  ASSERT_EQ(menuState(), 4);
  ASSERT_EQ(runtime.menu.choices.size(), 2u);
  // The choice keeps its original answer number, not its row, so the right next line is found
  // after answers were left out.
  EXPECT_EQ(runtime.menu.choices[0].choiceIndex, 1);
  EXPECT_EQ(runtime.menu.choices[1].choiceIndex, 2);
  EXPECT_EQ(runtime.menu.menuLines[0].text, "always");
  EXPECT_EQ(runtime.menu.menuLines[0].selected, 1u);
  EXPECT_EQ(runtime.menu.menuLines[1].selected, 0u);
  EXPECT_EQ(runtime.menu.menuLines[1].height, 96);
  EXPECT_EQ(vm.context(0), nullptr);  // every script context is given back
}

TEST_F(DialogueRuntimeTest, AConditionWithoutAContextCountsAsTrue) {
  LineSpec line;
  line.texts = {"", "never", "", "", "", ""};
  line.conditions = {0, -1, -1, -1};
  writeDialogues({dialogEntry({line})});
  std::vector<uint8_t> const idle{0x03};
  // Takes every context in the pool, so the condition's script cannot get one. The script would
  // have yielded 0 and hidden the answer; instead the answer is offered and the failure is
  // recorded.
  for (int i = 0; i < vm::kTagContextCount; ++i) ASSERT_NE(vm.allocateContext(0, idle, 0, 0, 0), nullptr);
  ASSERT_TRUE(runtime.LoadDialogFile(0).ok());
  step();
  EXPECT_EQ(runtime.menu.choices.size(), 1u);
  EXPECT_EQ(runtime.errors, std::vector<std::string>{"Dialogue script: context pool is full"});
}

TEST_F(DialogueRuntimeTest, LinesThatOfferNothingEndTheDialogue) {
  LineSpec empty;  // no text, no answers, no header
  writeDialogues({dialogEntry({empty})});
  ASSERT_TRUE(runtime.LoadDialogFile(0).ok());
  step();
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(menuState(), 0);
  EXPECT_FALSE(runtime.menu.menuActive);

  // A menu validated without a choice reports it and ends too.
  ASSERT_TRUE(runtime.LoadDialogFile(0).ok());
  // Jumps to the answers before any were built, so the choice list is empty when the key comes.
  menuState() = 4;
  runtime.UpdateTextMenu(4, DialogueRuntime::kValidate);
  EXPECT_EQ(runtime.errors, std::vector<std::string>{"UpdateTextMenu: validation without a choice"});
  EXPECT_EQ(ended, 2);
  EXPECT_EQ(menuState(), 0);
}

// The player stops and stands upright when a dialogue takes it.
TEST_F(DialogueRuntimeTest, TheDialogueStopsAndStraightensThePlayer) {
  Perso& player = *persos.controlled();
  player.velocity = {3.0f, -4.0f, 5.0f};
  // Only the tilt is removed: 20 goes to 0 while the heading of 90 stays. The rotation matrix is
  // stored separately from the angles and has to be rebuilt with them, or the two would disagree.
  player.angles = {20.0f, 90.0f, 0.0f};
  player.fallState = 3;
  LineSpec line;
  line.texts = {"Hi", "", "", "", "", ""};
  writeDialogues({dialogEntry({line})});
  ASSERT_TRUE(runtime.LoadDialogFile(0).ok());
  EXPECT_EQ(player.velocity, (math::Vec3{}));
  EXPECT_EQ(player.angles, (math::Vec3{0.0f, 90.0f, 0.0f}));
  EXPECT_EQ(player.fallState, 0);
  EXPECT_EQ(player.rotation, math::eulerDegreesToMatrix(0.0f, 90.0f, 0.0f));
}

TEST_F(DialogueRuntimeTest, MissingLinesAndCamerasAreReported) {
  LineSpec line;
  line.texts = {"Hi", "", "", "", "", ""};
  line.values = {0, 0, 0, 0, 4};
  line.cameras = {-1, -1, 12, 10};
  writeDialogues({dialogEntry({line})});
  ASSERT_TRUE(runtime.LoadDialogFile(0).ok());
  step();
  EXPECT_EQ(runtime.errors, std::vector<std::string>{"UpdateTextMenu: entry 0 missing from the dialogue"});
  EXPECT_EQ(menuState(), 0);
  runtime.errors.clear();
  ASSERT_TRUE(runtime.StartDialogueScene(kOwnerSlot, 4).ok());
  step();
  EXPECT_EQ(runtime.errors, std::vector<std::string>{"SetupDialogCamera: camera 12 missing from the dialogue"});
  // Camera 10 exists, but the cut to camera 12 comes first, and when that one is missing the
  // travel is not asked for either.
  EXPECT_TRUE(host.requests.empty());
}

TEST_F(DialogueRuntimeTest, SpeechTakesAScriptedCharacterAndGivesItBack) {
  Perso& speaker = *persos.perso(kOwnerSlot);
  // The speaker starts out held by a scene script, so the runtime has to release it from the
  // script object before it can speak.
  speaker.controlMode = Perso::kModeScripted;
  speaker.scriptObjectArea = 0;
  speaker.scriptObject = 9;
  voice = true;
  // With a voice playing and subtitles off, the line's text is hidden and the menu waits in state
  // 8.
  runtime.subtitlesEnabled = [] { return false; };
  LineSpec line;
  line.texts = {"Spoken", "", "", "", "", ""};
  line.name = "02E19A";
  writeDialogues({dialogEntry({line})});
  ASSERT_TRUE(runtime.LoadDialogFile(0).ok());
  step();
  EXPECT_EQ(menuState(), 8);
  EXPECT_TRUE(runtime.speaking);
  EXPECT_TRUE(runtime.hideText);
  EXPECT_EQ(speaker.controlMode, Perso::kModeSpeaking);
  EXPECT_EQ(speaker.scriptObject, -1);  // released; without its scene object nothing is pending
  EXPECT_EQ(updater.globals.interrupted, 0);

  int stops = 0;
  runtime.stopSpeech = [&stops] { ++stops; };
  runtime.restartCharacterScript(speaker);  // no interruption: nothing
  EXPECT_EQ(stops, 0);
  updater.globals.interrupted = 1;
  // Called directly with type 2, as step() would do for state 8. No key is given: the interrupted
  // flag alone ends the line.
  runtime.UpdateTextMenu(2, 0);
  EXPECT_EQ(menuState(), 3);
  runtime.restartCharacterScript(speaker);
  // Two stops in all, from ending the line and from the restart; the call made before the
  // interruption added none.
  EXPECT_EQ(stops, 2);
  // The speaker does not return to the scripted mode, because no script object was left pending
  // for it.
  EXPECT_EQ(speaker.controlMode, Perso::kModeNone);
}

}  // namespace
}  // namespace zalvern::game
