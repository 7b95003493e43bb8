#pragma once
// Character shadows: blob shadows laid on the ground below chosen body parts
// of the placed characters, one mesh per scene slot, drawn with the scene by
// the raster list. For each part a small quad of the shadow model is placed
// on the ground found straight below the part's node, as four triangles
// around its centre, the greyer the closer the node is to the ground. A mesh
// holds world-space points and triangles over them, each with its corners'
// texture bytes and grey colours, the shadow model whose materials apply,
// and an alpha. `build` refills both meshes once per drawn frame; a mesh
// keeps its memory, so a warm frame allocates nothing. A part adds its five
// points only when all five fit, so no triangle names a point the mesh does
// not hold.

#include <array>
#include <cstdint>
#include <vector>

#include "formats/three_do_model.h"

namespace zalvern::game {
class PersoSystem;
class SceneCollision;
class SceneNodeTree;
struct Perso;
}  // namespace zalvern::game

namespace zalvern::render {

class CharacterShadows {
 public:
  static constexpr std::size_t kMaxPoints = 2000;
  static constexpr std::size_t kMaxTriangles = 1000;
  // Points and triangles of one part's shadow: the quad's four corners and
  // its centre, and a triangle from each side of the quad to the centre.
  static constexpr std::size_t kPartPoints = 5;
  static constexpr std::size_t kPartTriangles = 4;
  static constexpr float kAlpha = 0.5f;

  struct Triangle {
    std::array<uint16_t, 3> points{};
    std::array<std::array<uint8_t, 2>, 3> uvs{};  // u, v of each corner
    std::array<uint32_t, 3> colours{};            // 0x00RRGGBB
    formats::ThreeDoModel const* model = nullptr;
    int32_t material = -1;
    uint32_t flags = 0;
    float alpha = kAlpha;
    // The model's quad whose texture bytes the uvs are taken from (-1 none):
    // they are the model's own, and the raster list moves them to where the
    // quad's texture landed in its page.
    int32_t face = -1;
  };

  struct Mesh {
    std::vector<std::array<float, 3>> points;  // world coordinates
    std::vector<Triangle> triangles;
  };

  // The meshes of scene slots 0 and 1.
  using Meshes = std::array<Mesh, 2>;

  // What a frame's shadows are built from.
  struct Input {
    game::PersoSystem* persos = nullptr;
    // Finds the ground below each part; without it the parts make points but
    // no triangles.
    game::SceneCollision* collision = nullptr;
    // The shadow model's tree and its shadow node (the node with the quad).
    game::SceneNodeTree* shadowTree = nullptr;
    int32_t shadowNode = -1;
    int32_t level = 2;              // shadow detail of the player; the others get one less
    uint8_t enabled = 1;            // 0: no shadows at all
    uint8_t hidePlayer = 0;         // the player is not drawn: neither is its shadow
    int32_t fullLevelCharacter = -1;  // a character slot that gets the player's level
  };

  // Empties both meshes and adds the shadows of every placed character, in
  // slot order: the controlled character and `fullLevelCharacter` at
  // `level`, every other character at `level` - 1 and only when it was drawn
  // in the last view of its slot. Characters driving a slider (mode 7) or
  // falling, climbing or swimming (modes 11 to 14) cast none.
  static void build(Input const& input, Meshes& meshes);

  // A builder adding to `meshes` with the shadow model and ground of `input`.
  CharacterShadows(Input const& input, Meshes& meshes) : input_(input), meshes_(meshes) {}

  // Brings the character's nodes up to date in `tree` (its scene slot's) and
  // adds the parts of `level`: at 2 the forearms and arms, at 1 and 2 the
  // head, thighs and legs, at -1 to 2 the bust; other levels add nothing.
  void addCharacter(game::Perso& perso, game::SceneNodeTree& tree, int level);

  // The shadow of one node of `tree`, into the mesh of the character's
  // pinned scene slot: nothing for a slot other than 0 or 1, for a node or a
  // shadow node without a model record, for a shadow node without four
  // points and a face, or for a node higher than `greatestHeight` above the
  // ground. `baseSize` is the node radius at which the shadow has the
  // character's scale (it grows up to 1.5 times).
  void addPart(game::Perso& perso, game::SceneNodeTree& tree, int node, float baseSize, float greatestHeight);

 private:
  Input const& input_;
  Meshes& meshes_;
};

}  // namespace zalvern::render
