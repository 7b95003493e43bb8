#pragma once
// The sprite sheet of area 0's effect, as a game's effect sprites are made: a
// model of two frames (one textured quad each) and its texture file, a soft
// round spark that glows from a white middle through yellow and orange into
// the texture's transparent black rim.

#include "tests/support/three_dt_writer.h"

namespace zalvern::testing {

// The spark's texture: kSparkSide x kSparkSide pixels of 16 colours, the
// size of the texture atlas's cells for small textures.
inline constexpr int kSparkSide = 64;

// The sheet: the model (a root and the two frames' nodes, each one quad
// mapped onto the whole texture) and the texture file that follows it in
// the scene script's sprite block.
TexturedModelFiles sparkSheet();

}  // namespace zalvern::testing
