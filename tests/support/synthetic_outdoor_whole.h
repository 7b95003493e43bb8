#pragma once
// The whole synthetic game's outdoor area (SyntheticGameVariant::street): the
// hall's two zones, the turn at its far wall on the action key and the door
// back into the outdoor area, with their scripts; the outdoor area's record,
// which gives it the outdoor stage's crowd, traffic and slider lane and rain;
// and its decor, a floor where area 0's room lies with the slider lane on it.
// SyntheticGame's outdoor-area constants give the places and colours.

#include <cstdint>
#include <vector>

#include "tests/support/scene_writer.h"
#include "tests/support/tag_assembler.h"
#include "tests/support/three_do_writer.h"

namespace zalvern::testing {

struct SyntheticGameVariant;

// The hall's address where the player turns round (kHallTurnAddress).
std::vector<uint8_t> hallTurnPoint();

// The hall's entry script enables its two zones.
void enableHallZones(TagAssembler& entry);

// The hall's record with its two zone rows and their scripts after the code
// already in the tail (the entry script moves along with the grown table).
SceneRecordLayout withHallZones(SceneRecordLayout layout, AreaHeaderLayout const& header);

// The outdoor area's record (area kOutdoorArea of IAM/AREA), with the
// dialogue's speaker when the variant places it there.
std::vector<uint8_t> outdoorWholeArea(SyntheticGameVariant const& variant);

// The outdoor area's decor, MESHES/DECORS/DECOR3.3DO.
ThreeDoModelFixture outdoorWholeDecor();

}  // namespace zalvern::testing
