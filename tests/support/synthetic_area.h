#pragma once
// The synthetic game's door into its second area: area 0's door zone with the
// scripts that load, show and hide the areas on either side, and area 1's
// hall beyond it, whose floor a player walking through the door steps onto.
// The door variant of the synthetic game (SyntheticGameVariant::door) uses
// them; SyntheticGame's door constants give the places and colours.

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
// second character.
std::vector<uint8_t> dialogueArchive();
// The morph its line is spoken with (MORPH/<kDialogueSpeech>.3dm).
std::vector<uint8_t> dialogueSpeech();

// Area 0's record with the door zone: its row in the zone table, and its two
// scripts after the code already in the tail (the entry script, which the
// grown table moves along: `entryScript` follows it).
SceneRecordLayout withDoorZone(SceneRecordLayout layout, AreaHeaderLayout const& header);

// Area 1's decor in the door variant: the plain hall of the other cases, with
// the hall's floor and far wall on nodes of their own away from the origin.
ThreeDoModelFixture hallDecorFixture();

}  // namespace zalvern::testing
