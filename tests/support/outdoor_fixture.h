#pragma once
// A small outdoor area for the crowd and traffic tests: a trajectory graph
// with two passer paths and two vehicle paths, links, a junction group and
// two spots; an ANI file with passer classes 1 and 2; and a skin model with
// two levels of detail and two feet, written under each skin name.

#include <string>
#include <vector>

#include "formats/opt_graph.h"
#include "formats/scene_records.h"
#include "tests/support/ani_writer.h"
#include "tests/support/temp_folder.h"
#include "tests/support/three_do_writer.h"

namespace zalvern::testing {

struct OutdoorFixture {
  static constexpr char const* kGraphName = "OUTDOOR.OPT";
  static constexpr char const* kAnimationName = "OUTDOOR.ANI";
  // Each path has four points with segments of 100 units along +z.
  static constexpr int kPointsPerPath = 4;
  static constexpr float kSegmentLength = 100.0f;
  // The walk animations' bank: 11 frames, the root moving 10 units a frame
  // forwards (its keys are the motion of each frame; the models face -z).
  static constexpr int kWalkFrames = 11;
  static constexpr float kWalkStep = 10.0f;
  // The frames of the crowd's spot scene.
  static constexpr int kSpotFrames = 40;
  // The skin's radii: its first level of detail is its largest root "lod0",
  // its second "lod1", which comes first in the file.
  static constexpr float kFirstLevelRadius = 40.0f;
  static constexpr float kSecondLevelRadius = 30.0f;
};

// Paths 0 and 1 for passers, 2 and 3 for vehicles; spacing 1 step for both.
formats::OptGraph outdoorGraph();
// Classes 1 and 2: a walk animation (kind 9) with a bank, and class 1 also a
// second walk without a bank and a spot animation (kind 3, id 5).
std::vector<AniClassSpec> outdoorAnimationClasses();
// The crowd of a played area: classes 1 and 2 as above, but as a game's
// passers are, every walk has its bank, and class 1's spot scene (id 5) is a
// bank of kSpotFrames frames standing in place, so that the crowd keeps
// walking and a passer sent to a spot plays it there.
std::vector<AniClassSpec> crowdAnimationClasses();
// Root "lod1" (1 triangle, kSecondLevelRadius) before root "lod0" (2
// triangles, kFirstLevelRadius) with the children "Piedg" and "Piedd".
ThreeDoModelFixture skinFixture();
// An area record selecting the first `class1` and `class2` passer skins and
// the given vehicle masks.
formats::Area outdoorArea(uint32_t class1Mask = 0x3, uint32_t class2Mask = 0x1, uint16_t sliderMask = 0x3,
                          uint16_t motoMask = 0x1);
// Writes the graph, the ANI file and the skins of every name in `skinNames`
// into "MESHES/PERSOS/".
void writeOutdoorArea(TempFolder const& folder, formats::OptGraph const& graph,
                      std::vector<AniClassSpec> const& classes, std::vector<std::string> const& skinNames);

}  // namespace zalvern::testing
