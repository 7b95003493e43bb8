#pragma once
// Sprite models: the small textured 3DO models that a scene script carries in
// its sprite blocks, each tagged with the id of its row in the script's
// sprite table. The effect system draws its particles and character-event
// sprites with them; a model's quads are the sprite's animation frames.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/game_files.h"
#include "formats/result.h"
#include "formats/scx.h"
#include "formats/three_do_model.h"

namespace zalvern::game {

struct SpriteModel {
  int16_t id = 0;
  std::shared_ptr<formats::ThreeDoModel const> model;

  // The number of animation frames (the model's quads); 0 without a model.
  int frameCount() const { return model ? static_cast<int>(model->quads.size()) : 0; }
};

// The models of the script's sprite blocks, the n-th block paired with the
// n-th sprite row; `name` is the script's file name inside "SCPTDATA/". A
// script without sprite rows answers no models without reading the file.
Result<std::vector<SpriteModel>> loadScriptSprites(GameFiles const& files, std::string const& name,
                                                   formats::Scx const& script);

}  // namespace zalvern::game
