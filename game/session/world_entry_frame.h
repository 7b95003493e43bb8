#pragma once
// The world entry frame: one shown scene slot of the running game turned into
// draw buckets for one frame. In a fixed order it submits the sky mesh, the
// projectiles in flight, the passers' shadows, the slot's node tree (decor,
// characters and objects), the effect sprites, the characters' shadows and
// the traffic, lit by the area's ambient cycle and fogged by its fog
// distance; a mirror decor first gets a reflected view. The parts of the game
// it reads come in `WorldEntrySources`, so whoever owns them (the game
// session, a test) can build a frame. Projectiles are placed into a node tree
// of their own that keeps the models between frames. The raster list and the
// instance arrays live in a `WorldEntryWorkspace` that the builder keeps
// between frames, and the frame's buckets are refilled in place, so that a
// warm frame allocates nothing.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "formats/scene_records.h"
#include "game/characters/perso_system.h"
#include "game/combat/shooter.h"
#include "game/scene/scene_graph.h"
#include "game/scene/scene_node_tree.h"
#include "game/traffic/passer_system.h"
#include "render/character_shadows.h"
#include "render/raster_sprite.h"
#include "render/scene_lights.h"
#include "render/scene_raster_list.h"
#include "render/world_frame.h"

namespace zalvern::render {

// The node tree the projectiles are drawn from: each model is added once,
// each (model, part) node detached from its model's hierarchy once and posed
// anew for every projectile drawn with it.
class ProjectileNodeTree {
 public:
  game::SceneNodeTree& tree() { return tree_; }

  // The (group, node) of the projectile's part, posed from it; (-1, -1) without a model or part.
  std::pair<int, int> place(game::Shooter::Projectile const& projectile);

 private:
  game::SceneNodeTree tree_;
  std::map<formats::ThreeDoModel const*, int> groups_;
  std::map<std::pair<formats::ThreeDoModel const*, int>, int> nodes_;
  std::vector<std::shared_ptr<formats::ThreeDoModel const>> held_;
};

// What a world entry frame reads of the game. Absent parts are skipped.
struct WorldEntrySources {
  game::SceneGraph* sceneGraph = nullptr;
  game::PersoSystem* persos = nullptr;
  game::PasserSystem* passers = nullptr;
  game::Shooter const* shooter = nullptr;
  ProjectileNodeTree* projectiles = nullptr;
  std::span<RasterSprite const> sprites;             // the effect sprites of the slot's area
  CharacterShadows::Mesh const* shadows = nullptr;   // the characters' shadows of the slot
  LightCache* lightCache = nullptr;
  int64_t gameTimeMs = 0;   // drives the ambient cycle
  uint32_t worldTimeMs = 0;  // the light transitions' clock
  bool cameraUnderwater = false;
  bool playerBeyondClassicView = false;
  bool showsCrowds = false;  // the slot's area has passers and free traffic
  uint8_t detail = 0;        // the detail byte of the game's options
  int crowdDetail = 0;
  bool enhancedLighting = false;
  bool smoothLightTransitions = false;
};

// The memory frames are built in: one raster list, reset for each view, and
// the instance arrays of the traffic and the passers' shadows.
struct WorldEntryWorkspace {
  SceneRasterList list;
  std::vector<game::PasserSystem::DrawInstance> traffic;
  std::vector<game::PasserSystem::ShadowInstance> shadows;
  std::vector<SceneRasterList::LodEntry> lods;
};

// Builds the frame of `slot` into `frame`, whose buckets keep their memory;
// `frame` is left invalid (with no buckets) when the slot shows nothing.
void buildWorldEntryFrame(WorldEntryWorkspace& workspace, WorldEntryFrame& frame, WorldEntrySources const& sources,
                          int slot, formats::Area const& area, SceneView const& view,
                          DrawListSettings const& settings, EnvironmentAnimation const& environment,
                          MaterialsProvider const& materials);
// The same in a workspace and frame of its own.
WorldEntryFrame buildWorldEntryFrame(WorldEntrySources const& sources, int slot, formats::Area const& area,
                                     SceneView const& view, DrawListSettings const& settings,
                                     EnvironmentAnimation const& environment, MaterialsProvider const& materials);

// Whether a decor's lights light what stands in its slot: its roots, the
// characters and the traffic are lit only when it has lights. Lit vertices
// start from the decor's grey light level and take their colour from the
// lights alone, so in a decor without lights they keep the colours their
// vertices carry instead of going dark.
inline bool litByDecor(formats::ThreeDoModel const* decor) { return decor != nullptr && !decor->lights.empty(); }

// Traffic draw records drawn into a list, lit by `lightModel` when
// `litByDecor` says so; each object's drawn flag is stored. `lods` holds the
// record's levels of detail while it is submitted.
void submitTrafficInstance(SceneRasterList& list, game::PasserSystem& passers,
                           game::PasserSystem::DrawInstance const& record, int detail, float crowdScale,
                           formats::ThreeDoModel const* lightModel, MaterialsProvider const& materials,
                           std::vector<SceneRasterList::LodEntry>& lods);

}  // namespace zalvern::render
