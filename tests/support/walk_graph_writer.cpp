#include "tests/support/walk_graph_writer.h"

#include <cmath>

#include "tests/support/anim_bank_writer.h"
#include "tests/support/ctl_writer.h"

namespace zalvern::testing {
namespace {

// A bank whose root moves `stride` along z per frame and whose head nods a
// little further each frame.
std::vector<uint8_t> bank(uint32_t frames, float stride) {
  AnimTrackSpec root{1, "Hanche", {}, {}};
  AnimTrackSpec head{3, "Tete", {}, {}};
  for (uint32_t k = 0; k <= frames; ++k) {
    float const half = 0.02f * static_cast<float>(k);
    root.translations.push_back({0.0f, 0.0f, k == 0 ? 0.0f : stride});
    root.rotations.push_back({1.0f, 0.0f, 0.0f, 0.0f});
    head.rotations.push_back({std::cos(half), std::sin(half), 0.0f, 0.0f});
  }
  return writeAnimBank({frames, {root, head}});
}

CtlMoveSpec move(uint32_t id, uint32_t flags, char const* name, CtlMoveFields const& fields) {
  CtlMoveSpec spec;
  spec.id = id;
  spec.flags = flags;
  spec.name = name;
  setMoveFields(spec, fields);
  return spec;
}

}  // namespace

std::vector<uint8_t> writeWalkGraph() {
  using G = WalkGraph;
  CtlMoveSpec stand = move(10, 0x20 | 0x400, "Stand", {});
  stand.childIds = {11, 12, 14};
  stand.bank = bank(G::kStandFrames, 0.0f);

  // Chained, names its mode command on entry and pops the input it took.
  CtlMoveSpec walk = move(11, 0x1 | 0x10 | 0x100000, "Walk", {.inputCondition = G::kWalkInput});
  walk.secondName = G::kWalkCommand;
  walk.linkId = 13;
  walk.bank = bank(G::kWalkFrames, G::kStride);

  // Instant: turns by its angles times the step length.
  CtlMoveSpec turn = move(12, 0x2 | 0x100, "", {.inputCondition = G::kTurnInput});
  turn.rotationBlock = {0.0f, 0.0f, 0.0f, G::kTurnDegrees, 0.0f};

  CtlMoveSpec back = move(13, 0x8000, "", {.linkFrame = 1.0f, .blendFrames = G::kBackFrames});
  back.linkId = 10;

  CtlMoveSpec hop = move(14, 0x2 | 0x100000, "", {.inputCondition = G::kHopInput, .linkFrame = G::kLandFrame});
  hop.linkId = 15;

  CtlMoveSpec land = move(15, 0x1, "Land", {});
  land.linkId = 13;
  land.bank = bank(G::kLandFrames, 0.0f);

  return writeCtlFile({0, {{100, 1, "Moves", {stand, walk, turn, back, hop, land}}}, {}});
}

}  // namespace zalvern::testing
