#pragma once
// The synthetic game's door into its second area: area 0's door zone with the
// scripts that load, show and hide the areas on either side, and area 1's
// hall beyond it, whose floor a player walking through the door steps onto.
// The door variant of the synthetic game (SyntheticGameVariant::door) uses
// them; SyntheticGame's door constants give the places and colours.

#include <array>
#include <cstdint>
#include <vector>

#include "tests/support/scene_writer.h"
#include "tests/support/tag_assembler.h"
#include "tests/support/three_do_writer.h"

namespace zalvern::testing {

// The file distance whose world distance is `world` (the reverse of the
// game's conversion, rounded to the nearer file unit).
int32_t fileDistance(float world);

// Area 0's entry script in the door variant: it enables the door's zone.
void enableDoorZone(TagAssembler& entry);

// Appends the code that shows a tag message by the answer of a screen in
// `variable`: the key's when it equals `right`, the note's otherwise.
void showAnswerMessage(TagAssembler& script, int variable, int32_t right);

// IAM/DIALOG of the dialogue variant: dialogue kDialogue, owned by the
// second character; the first answer runs `firstAnswerScript` when one is
// given (else it pays the reward), leads on to line kDialogueNextLineId with
// `firstAnswerLeadsOn`, and is offered when `firstAnswerCondition`, if any,
// leaves a value other than 0.
std::vector<uint8_t> dialogueArchive(std::vector<uint8_t> const& firstAnswerScript = {},
                                     bool firstAnswerLeadsOn = false,
                                     std::vector<uint8_t> const& firstAnswerCondition = {});
// The morph its line is spoken with (MORPH/<kDialogueSpeech>.3dm).
std::vector<uint8_t> dialogueSpeech();

// A row of an area's camera table: the camera `id`, of mode 0, every other
// field 0.
std::vector<uint8_t> cameraRow(int16_t id);

// A zone's quadrilateral (file units) across x from `left` to `right` and z
// from `near` to `far`, in drawing order around it: the near edge on the floor
// at `floor`, the far edge 130 units above it, so that the zone's box holds a
// standing character's hip whatever the lowering of its points.
std::array<int32_t, 12> zoneCorners(float left, float right, float near, float far, float floor);

// A zone row's scripts (entered, activated by the action key, left; empty
// for none), where it lies, its tag and the camera it shows (-1 none).
struct ZoneScripts {
  std::array<std::vector<uint8_t>, 3> scripts;
  std::array<int32_t, 12> corners;
  int16_t tag;
  int16_t camera = -1;
};

// The record with the zones' rows and their scripts after the code already
// in the tail (the entry script, which the grown table moves along:
// `entryScript` follows it).
SceneRecordLayout withZones(SceneRecordLayout layout, AreaHeaderLayout const& header,
                            std::vector<ZoneScripts> const& zones);

// Area 0's record with the door zone: its row in the zone table, and its two
// scripts after the code already in the tail (the entry script, which the
// grown table moves along: `entryScript` follows it).
SceneRecordLayout withDoorZone(SceneRecordLayout layout, AreaHeaderLayout const& header);

// Area 1's decor in the door variant: the plain hall of the other cases, with
// the hall's floor and far wall on nodes of their own away from the origin.
ThreeDoModelFixture hallDecorFixture();

}  // namespace zalvern::testing
