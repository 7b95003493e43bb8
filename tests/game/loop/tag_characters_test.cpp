// The character host calls of the Tag bytecode: their error texts, and their
// effects on the characters, rows, scenario state and camera request.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/scene/scene_graph.h"
#include "game/scene/scene_objects.h"
#include "game/scene/scene_sources.h"
#include "tests/game/loop/tag_characters_fixture.h"
#include "vm/tag_context.h"
#include "vm/tag_opcodes.h"

namespace zalvern::game {
namespace {

using vm::TagOpcode;

constexpr int kAddress = 31;
constexpr int kPlacement = 40;  // object placement id, scene-object slot 60, state index 1
// Unlike character 42, which has no row at all, this one is found and fails only later, on its
// slot.
constexpr int kStrayCharacter = 9;  // its placement row names slot -2

formats::Area recordsArea() {
  formats::Area area;
  // The fixture appends its own two placements after this one. Slot -2 differs from the -1 of "no
  // controlled character", so an error that names -2 shows the slot was taken from this row.
  area.scene.characterPlacements.push_back({-2, kStrayCharacter, {}, 0, 0});
  area.scene.points.push_back({{100, 20, -50}, 90, kAddress});
  formats::ObjectPlacement placement;
  placement.slot = 60;
  placement.objectId = kPlacement;
  placement.placementIndex = 1;
  area.scene.objectPlacements.push_back(placement);
  return area;
}

struct TagCharactersTest : TagCharactersFixture {
  TagCharactersTest() : TagCharactersFixture(recordsArea()) {
    context.ownerKind = 0;
    context.slot = 4;
  }
  // Sends one opcode through the same hostCall entry for every test. Arguments left out are zero:
  // {42} arrives as 42, 0, 0, 0.
  Result<bool> call(TagOpcode op, std::array<int32_t, 4> args = {}) {
    vm::TagHostCall c;
    c.callId = static_cast<uint16_t>(op);
    c.context = &context;
    c.args = args;
    return characters.hostCall(c);
  }
  vm::TagContext context;
};

// Nothing is controlled and no slot is marked loaded here, which is what brings out the "no
// player" and "not loaded" texts. The two GotoTagSceneAddress cases also fix the order of its
// checks: address 99 is reported as not found although there is no player either, so the address
// is looked up first. Errors from deeper calls keep their own prefix, as with "SwapSceneObject:"
// and "Scenario state:".
TEST_F(TagCharactersTest, ErrorTexts) {
  struct Case {
    TagOpcode op;
    std::array<int32_t, 4> args;
    std::string error;
  };
  // All cases share one fixture and run in order, so a failing call that still changed something
  // could alter the result of a later case.
  for (Case const& c : std::vector<Case>{
           {static_cast<TagOpcode>(0x01), {}, "TagCharacters: unknown opcode"},
           {TagOpcode::PlaceTagCharacterInScene, {42, 0}, "PlaceTagCharacterInScene: character 42 not in the entries of scene 0"},
           {TagOpcode::SwapTagActiveCharacter, {42}, "SwapTagActiveCharacter: character 42 not in the entries of scene 0"},
           {TagOpcode::SwapTagActiveCharacter, {kAreaCharacter}, "SwapTagActiveCharacter: character 7 is not loaded (slot 3)"},
           {TagOpcode::GotoTagSceneAddress, {99}, "GotoTagSceneAddress: address 99 not found"},
           {TagOpcode::GotoTagSceneAddress, {kAddress}, "GotoTagSceneAddress: no player"},
           {TagOpcode::ResetTagPlayerMovement, {}, "ResetTagPlayerMovement: no player"},
           {TagOpcode::GetTagActiveCharacterId, {50}, "GetTagActiveCharacterId: variable 50 out of the state"},
           {TagOpcode::ReadTagSelectedObjectId, {50}, "ReadTagSelectedObjectId: variable 50 out of the state"},
           {TagOpcode::PositionTagObjectAtCharacter, {-1, 1}, "PositionTagObjectAtCharacter: character -1 has no slot"},
           {TagOpcode::PositionTagObjectAtCharacter, {42, 1}, "PositionTagObjectAtCharacter: character 42 has no slot"},
           {TagOpcode::PositionTagObjectAtCharacter, {kAreaCharacter, 5},
            "PositionTagObjectAtCharacter: no placement with field 5 in area 0"},
           {TagOpcode::SwapTagCameraObject, {3, 0}, "SwapTagCameraObject: SwapSceneObject: character in slot -1 is not loaded"},
           {TagOpcode::BindSceneObjectToCharacter, {kAreaCharacter, 3, 0},
            "BindSceneObjectToCharacter: SwapSceneObject: character in slot 3 is not loaded"},
           {TagOpcode::HandleCharacterPlacementTag, {kStrayCharacter, 3, 0},
            "HandleCharacterPlacementTag: SwapSceneObject: character in slot -2 is not loaded"},
           {TagOpcode::ReadTagCharacterStatIntoVar, {42, 1, 0},
            "ReadTagCharacterStatIntoVar: character 42 not in the active scene entries"},
           {TagOpcode::AssignTagCharacterStatFromVar, {kAreaCharacter, 1, 50}, "Scenario state: variable 50 out of the table"},
       }) {
    auto const result = call(c.op, c.args);
    // Stops at the first call that succeeds, since a success has no error text to compare; the
    // cases after it do not run.
    ASSERT_FALSE(result.ok()) << c.error;
    EXPECT_EQ(result.error(), c.error);
  }
}

// Marks the line between silence and error: removing the unknown character 42 succeeds while
// placing it is an error, and placing -1 is silent too. Showing and hiding succeed only because no
// character is controlled; with one that lacks a control slot, hiding fails.
TEST_F(TagCharactersTest, SilentCallsSucceedWithoutEffect) {
  for (auto [op, args] : std::vector<std::pair<TagOpcode, std::array<int32_t, 4>>>{
           {TagOpcode::RemoveTagCharacterFromScene, {42}},
           {TagOpcode::InitTagCamera, {}},
           {TagOpcode::ShowActivePerso, {}},
           {TagOpcode::HideActivePerso, {}},
           {TagOpcode::PlaceTagCharacterInScene, {-1, 0}},
           {TagOpcode::RemoveTagCharacterFromScene, {-1}},
           // Without the scene objects the object operations do nothing.
           {TagOpcode::HandleObjectSelectTag, {kPlacement}},
           {TagOpcode::HandleObjectActivateTag, {42, kPlacement}},
           {TagOpcode::ClearTagActiveObject, {}},
           {TagOpcode::DetachTagCharacterItem, {42}},
           {TagOpcode::AttachTagSceneChild, {99}},
           {TagOpcode::UnlinkTagSceneObject, {99}},
       }) {
    EXPECT_TRUE(call(op, args).ok()) << static_cast<int>(op);
  }
  // The only effect checked is the camera: none of these calls, InitTagCamera included, may have
  // sent a request to the host.
  EXPECT_TRUE(hud.requests.empty());
}

TEST_F(TagCharactersTest, VariablesTellTheControlledCharacter) {
  // Both variables read -1 while no character is controlled; the same calls are repeated after
  // control().
  ASSERT_TRUE(call(TagOpcode::GetTagActiveCharacterId, {0}).ok());
  EXPECT_EQ(state.variable(0).value(), -1);
  ASSERT_TRUE(call(TagOpcode::ReadTagSelectedObjectId, {1}).ok());
  EXPECT_EQ(state.variable(1).value(), -1);
  control();
  // The perso stores the object's slot, the variable must get its id: carried slot 2 is looked up
  // and gives 77, not 2.
  slots.setObjectIdOfSlot(2, 77);
  persos.perso(kActiveSlot)->carriedObject = 2;
  ASSERT_TRUE(call(TagOpcode::GetTagActiveCharacterId, {0}).ok());
  EXPECT_EQ(state.variable(0).value(), kActiveCharacter);
  ASSERT_TRUE(call(TagOpcode::ReadTagSelectedObjectId, {1}).ok());
  EXPECT_EQ(state.variable(1).value(), 77);
}

// The held object of a character row: id -1 is the active character, whose
// row is the scenario state's.
TEST_F(TagCharactersTest, HeldObjectsAreWrittenIntoTheCharacterRow) {
  SceneGraph graph;
  GameObjectModelSource models{files};
  SceneObjects objects{graph, slots, state, models};
  characters.setSceneObjects(&objects);
  struct Case {
    int characterId;
    // A pointer to the accessor lets the row be fetched after the call, from the area record in
    // one case and the scenario state in the other.
    std::span<uint8_t> (TagCharactersTest::*row)();
  };
  // control() is not called, so -1 must lead to the scenario's active character even though no
  // slot is controlled.
  for (Case const& c : {Case{kAreaCharacter, &TagCharactersTest::areaRow}, Case{-1, &TagCharactersTest::activeRow}}) {
    auto const result = call(TagOpcode::HandleObjectActivateTag, {c.characterId, kPlacement});
    ASSERT_TRUE(result.ok()) << c.characterId << ": " << result.error();
    EXPECT_EQ(s16((this->*c.row)(), 270), kPlacement) << c.characterId;
  }
}

TEST_F(TagCharactersTest, FlagsAndLookAt) {
  ASSERT_TRUE(call(TagOpcode::DisableTagCharacterFallReaction).ok());
  // The flag is the reverse of the opcode: disabling the reaction sets it, enabling clears it.
  EXPECT_TRUE(updater.fallSuppressed);
  ASSERT_TRUE(call(TagOpcode::EnableTagCharacterFallReaction).ok());
  EXPECT_FALSE(updater.fallSuppressed);

  // The look-at target is the controlled slot, so there must be one. Character id 7 selects the
  // perso in slot 3, whose target becomes slot 5, not character id 1.
  control();
  ASSERT_TRUE(call(TagOpcode::EnableTagCharacterLookAt, {kAreaCharacter}).ok());
  EXPECT_EQ(persos.perso(kAreaSlot)->lookAtTarget, kActiveSlot);
  ASSERT_TRUE(call(TagOpcode::DisableTagCharacterLookAt, {kAreaCharacter}).ok());
  EXPECT_EQ(persos.perso(kAreaSlot)->lookAtTarget, -1);
}

TEST_F(TagCharactersTest, PlacingAndRemovingSetThePlacedBit) {
  persos.perso(kAreaSlot)->state = Perso::kLoaded;
  // Placing comes first so that the 0 after the removal is a real change from 1.
  ASSERT_TRUE(call(TagOpcode::PlaceTagCharacterInScene, {kAreaCharacter, 0}).ok());
  EXPECT_EQ(state.characterPlaced(0).value(), 1);
  ASSERT_TRUE(call(TagOpcode::RemoveTagCharacterFromScene, {kAreaCharacter}).ok());
  EXPECT_EQ(state.characterPlaced(0).value(), 0);
}

TEST_F(TagCharactersTest, TheControlledCharacterStandsAtAnAddress) {
  control();
  // A nonzero fall state shows that moving to the address also ends a fall.
  persos.perso(kActiveSlot)->fallState = 3;
  ASSERT_TRUE(call(TagOpcode::GotoTagSceneAddress, {kAddress}).ok());
  Perso const& p = *persos.perso(kActiveSlot);
  EXPECT_EQ(p.position[0], 100.0f);
  EXPECT_EQ(p.position[2], -50.0f);
  EXPECT_EQ(p.angles[1], 90.0f);
  EXPECT_EQ(p.fallState, 0);
  // Set again because the move has already cleared it; otherwise the reset would pass without
  // doing anything. The reference p still sees the same perso.
  persos.perso(kActiveSlot)->fallState = 3;
  ASSERT_TRUE(call(TagOpcode::ResetTagPlayerMovement).ok());
  EXPECT_EQ(p.fallState, 0);
}

TEST_F(TagCharactersTest, ActivatingPointsTheCameraAtALoadedCharacter) {
  // Three refusals: slot 3 holds a character that is not loaded, and -1 and 100 lie outside the
  // table.
  EXPECT_FALSE(characters.activateCharacter(kAreaSlot));
  EXPECT_FALSE(characters.activateCharacter(-1));
  EXPECT_FALSE(characters.activateCharacter(100));
  persos.perso(kAreaSlot)->state = Perso::kLoaded;
  updater.globals.cameraRequest.travelKind = 4;
  ASSERT_TRUE(characters.activateCharacter(kAreaSlot));
  // A count of one also proves that the refused activations sent no request, and guards the reads
  // of the first entry below.
  ASSERT_EQ(hud.requests.size(), 1u);
  EXPECT_EQ(hud.requests[0].mode, 0);
  EXPECT_EQ(hud.requests[0].eyeSlot, kAreaSlot);
  EXPECT_EQ(hud.requests[0].targetSlot, kAreaSlot);
  EXPECT_EQ(hud.requests[0].travelKind, 4);  // left as the record held it
}

// No control file exists in the temporary folder, so the path in the error tells which name was
// read from the row.
TEST_F(TagCharactersTest, ControlFilesAreReadFromTheRecord) {
  EXPECT_EQ(characters.LoadTagCharacterModelBank(100).error(), "LoadTagCharacterModelBank: slot 100 out of the table");
  // An unloaded slot: nothing to do.
  EXPECT_TRUE(characters.LoadTagCharacterModelBank(kAreaSlot).ok());
  EXPECT_TRUE(characters.LoadPersoAnimBank(kAreaSlot, 1).ok());
  persos.perso(kAreaSlot)->state = Perso::kLoaded;
  // Finding the text at position 0 means the error starts with it; the reason after the path is
  // left open.
  EXPECT_EQ(characters.LoadTagCharacterModelBank(kAreaSlot).error().rfind("ANIMS/.CTL: ", 0), 0u);
  EXPECT_EQ(characters.LoadPersoAnimBank(kAreaSlot, 1).error().rfind("ANIMS/.CTL: ", 0), 0u);
  // A slot that holds no character id (-1) takes the record of id -1, the
  // active character's, kept in the scenario state.
  putText(activeRow(), 72, std::string("HERO\0\0\0\0\0", 9));
  // Each name fills 9 bytes, so the one at 72 ends where this one starts, at 81. The explicit
  // length 9 keeps the padding zeros, which a plain string literal would drop at the first one.
  // The model bank uses the name at 72, animation bank 1 the name at 81.
  putText(activeRow(), 81, std::string("HEROB\0\0\0\0", 9));
  // Succeeds although the row now names a missing file: an unloaded slot is left alone before any
  // file is opened.
  auto const unloaded = characters.LoadTagCharacterModelBank(kFreeSlot);
  EXPECT_TRUE(unloaded.ok()) << unloaded.error();
  persos.perso(kFreeSlot)->state = Perso::kLoaded;
  EXPECT_EQ(characters.LoadTagCharacterModelBank(kFreeSlot).error().rfind("ANIMS/HERO.CTL: ", 0), 0u);
  EXPECT_EQ(characters.LoadPersoAnimBank(kFreeSlot, 1).error().rfind("ANIMS/HEROB.CTL: ", 0), 0u);
}

// control() makes slot 5 the controlled one but gives it no control slot. The number in the text
// is the perso's slot, 5, not its character id, 1.
TEST_F(TagCharactersTest, VisibilityNeedsTheControlledCharactersControl) {
  control();
  EXPECT_EQ(characters.SetPersoVisibility(true).error(), "SetPersoVisibility: player 5 has no control slot");
  EXPECT_EQ(call(TagOpcode::HideActivePerso).error(), "SetPersoVisibility: player 5 has no control slot");
}

TEST_F(TagCharactersTest, ASwapThatFailsToLoadLeavesThePlacementChanged) {
  control();
  // Without this the swap would stop earlier, with the "not loaded (slot 3)" error, and change
  // nothing that is checked below.
  persos.perso(kAreaSlot)->state = Perso::kLoaded;
  persos.perso(kAreaSlot)->position = {1, 2, 3};
  // Set by hand, as control() does not do it here; the swap must clear the pointer even though it
  // fails.
  updater.player.player = persos.perso(kActiveSlot);
  auto const swapped = call(TagOpcode::SwapTagActiveCharacter, {kAreaCharacter});
  ASSERT_FALSE(swapped.ok());
  EXPECT_EQ(swapped.error().rfind("ANIMS/.CTL: ", 0), 0u);
  // The row now describes the character that was controlled.
  formats::CharacterPlacement const* row = slots.findCharacterPlacement(0, kActiveCharacter);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->slot, kActiveSlot);
  // The failed swap leaves no character controlled, neither the old one nor the new one.
  EXPECT_EQ(persos.controlledSlot(), -1);
  // The player controller forgets the character it steered.
  EXPECT_EQ(updater.player.player, nullptr);
  // The character that was to take over stays where it stood.
  EXPECT_EQ(persos.perso(kAreaSlot)->position[0], 1.0f);
  // The character already controlled swaps with nothing.
  control();
  EXPECT_TRUE(call(TagOpcode::SwapTagActiveCharacter, {kActiveCharacter}).ok());
}

}  // namespace
}  // namespace zalvern::game
