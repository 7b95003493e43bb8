/*
 * Builds one slot's draw buckets, first for a mirror's reflected view when there is one, then for
 * the main view. Lighting and fog are settled once and shared by both passes; each pass resets the
 * same raster list, submits the world to it and appends its buckets to the frame. The passes also
 * write back into the game: traffic objects get drawn flags in both, characters only in the main
 * one. The frame turns valid at the very end, so an early return leaves it invalid.
 */
#include "game/session/world_entry_frame.h"

namespace zalvern::render {

namespace {

constexpr uint32_t kProjectileNodeFlag = 0x80000;
// The record index that stands for the player's slider instead of an entry of the objects array.
constexpr int kPlayerSliderIndex = 240;

}  // namespace

std::pair<int, int> ProjectileNodeTree::place(game::Shooter::Projectile const& projectile) {
  formats::ThreeDoModel const* model = projectile.model.get();
  if (model == nullptr || projectile.node < 0 || static_cast<std::size_t>(projectile.node) >= model->nodes.size()) {
    return {-1, -1};
  }
  auto group = groups_.find(model);
  if (group == groups_.end()) {
    // The maps are keyed by raw address, so a share of the model is kept: were it freed, a new
    // model at the same address would find the old one's group.
    held_.push_back(projectile.model);
    group = groups_.emplace(model, tree_.addModel(projectile.model)).first;
  }
  auto const key = std::make_pair(model, static_cast<int>(projectile.node));
  auto node = nodes_.find(key);
  if (node == nodes_.end()) {
    // Part numbers count within the model: part 3 of a group whose base is 12 is node 15. The
    // subtree is gathered before any detaching, which changes the links the walk follows.
    int const index = tree_.groupBase(group->second) + projectile.node;
    std::vector<int> subtree;
    tree_.forEachInSubtree(index, [&](int visited) { subtree.push_back(visited); });
    // Children first: a detached node's subtree leaves the group, and a node outside every group is not unlinked.
    for (auto visited = subtree.rbegin(); visited != subtree.rend(); ++visited) tree_.detach(*visited);
    // Only the part itself returns to the group; its former children stay detached.
    tree_.link(index, group->second, -1);
    node = nodes_.emplace(key, index).first;
  }
  // Projectiles with the same model and part share this node, so the caller has to submit it
  // before placing the next one.
  game::SceneNodeTree::Node& n = tree_.node(node->second);
  n.flags = projectile.flags | kProjectileNodeFlag;
  n.position = projectile.position;
  n.offset = {};
  n.rotation = projectile.orientation;
  n.scale = projectile.drawScale;
  n.extraRotationSet = false;
  n.lit = 0;
  return {group->second, node->second};
}

void submitTrafficInstance(SceneRasterList& list, game::PasserSystem& passers,
                           game::PasserSystem::DrawInstance const& record, int detail, float crowdScale,
                           formats::ThreeDoModel const* lightModel, MaterialsProvider const& materials,
                           std::vector<SceneRasterList::LodEntry>& lods) {
  // A record dropped here leaves its object's drawn flag as it was.
  if (record.skin == nullptr || !record.skin->tree || record.rootNode < 0) return;
  // Clearing keeps the previous record's levels out. The instance only points at this array and at
  // the local rotation, so both must live until submitInstance returns.
  lods.clear();
  if (record.switchLevels) {
    for (auto const& level : record.skin->lods) lods.push_back({level.node, level.distance});
  }
  SceneRasterList::ObjectInstance instance;
  instance.tree = record.skin->tree.get();
  instance.group = 0;
  instance.root = record.rootNode;
  instance.lods = lods.empty() ? nullptr : lods.data();
  instance.lodCount = lods.size();
  instance.position = record.position;
  std::array<float, 9> rotation = game::SceneNodeTree::kIdentity;
  if (record.rotation != nullptr) std::copy(record.rotation, record.rotation + 9, rotation.begin());
  instance.rotation = &rotation;
  instance.animation = record.animBank;
  instance.time = record.animTime;
  instance.lit = litByDecor(lightModel) ? 1 : 0;
  instance.lodBias = detail;
  instance.lodScale = crowdScale;
  instance.lightModel = lightModel;
  instance.lightKey = record.index;
  uint8_t const drawn = list.submitInstance(instance, materials) ? 1 : 0;
  // The slider is tested first, so 240 never reaches the objects array, whatever its size. Another
  // index outside the array, such as -1, is drawn but stores no flag.
  if (record.index == kPlayerSliderIndex) {
    if (passers.playerSlider.present != 0) passers.playerSlider.object.drawn = drawn;
  } else if (record.index >= 0 && static_cast<std::size_t>(record.index) < passers.objects.size()) {
    passers.objects[static_cast<std::size_t>(record.index)].drawn = drawn;
  }
}

WorldEntryFrame buildWorldEntryFrame(WorldEntrySources const& sources, int slot, formats::Area const& area,
                                     SceneView const& view, DrawListSettings const& settings,
                                     EnvironmentAnimation const& environment, MaterialsProvider const& materials) {
  WorldEntryWorkspace workspace;
  WorldEntryFrame frame;
  buildWorldEntryFrame(workspace, frame, sources, slot, area, view, settings, environment, materials);
  return frame;
}

void buildWorldEntryFrame(WorldEntryWorkspace& workspace, WorldEntryFrame& frame, WorldEntrySources const& sources,
                          int slot, formats::Area const& area, SceneView const& view,
                          DrawListSettings const& settings, EnvironmentAnimation const& environment,
                          MaterialsProvider const& materials) {
  // Everything starts afresh; the list keeps the buckets' memory for the views drawn below.
  workspace.list.releaseBuckets(frame.buckets);
  // Set aside because assigning a fresh frame would drop the vector and its memory. The early
  // returns below then leave a default frame around it.
  std::vector<DrawBucket> buckets = std::move(frame.buckets);
  frame = WorldEntryFrame{};
  frame.buckets = std::move(buckets);
  if (sources.sceneGraph == nullptr || slot < 0 || slot >= game::SceneGraph::kEntryCount) return;
  game::SceneGraph& graph = *sources.sceneGraph;
  game::SceneGraph::Entry& entry = graph.entry(slot);
  if (entry.state != game::SceneGraph::kShown || !entry.decorLoaded) return;

  AmbientCycle const cycle = ambientCycleColour(area.ambientColours, area.ambientMode, sources.gameTimeMs);
  frame.ambient = cycle.colour;
  frame.flashLow = cycle.flashLow;
  frame.flashHigh = cycle.flashHigh;
  frame.flash = cycle.flash;
  frame.view = drawnWorldView(view, area.fogDistance, sources.cameraUnderwater);
  if (sources.cameraUnderwater) frame.ambient = kUnderwaterAmbient;

  game::SceneNodeTree& tree = entry.tree;
  formats::ThreeDoModel const* decor = tree.groupModel(0).get();
  RasterEnvironment raster;
  // During a flash the cycle's two colours bound the light; otherwise it runs from the decor's
  // grey level, taken as 0 without a decor, up to white.
  raster.minColour = cycle.flash ? cycle.flashLow : lightLevelGrey(decor != nullptr ? decor->lightLevel : 0.0f);
  raster.maxColour = cycle.flash ? cycle.flashHigh : 0xFFFFFF;
  raster.scrollU = environment.y;
  raster.scrollV = environment.z;
  raster.secondLayer = sources.detail > 0 ? 1 : 0;
  raster.triangleLimit = 131072;
  raster.shimmerPhase = 0;
  raster.shimmerPosition = environment.x;
  raster.lighting = 1;
  raster.perPixelLights = sources.enhancedLighting ? 1 : 0;
  if (sources.smoothLightTransitions) {
    raster.lightCache = sources.lightCache;
    raster.timeMs = sources.worldTimeMs;
  }

  // -1 leaves nothing out. The controlled character is skipped only in the slot it stands in.
  int skipped = -1;
  if (sources.persos != nullptr && sources.playerBeyondClassicView) {
    game::Perso const* player = sources.persos->controlled();
    if (player != nullptr && player->sceneEntry == slot) skipped = player->rootNode;
  }

  // The area at the head of the shown list makes its slot the current one, which alone draws the
  // sky. The empty test must come before front().
  bool const current = !graph.shownAreas().empty() && graph.slotOfArea(graph.shownAreas().front()) == slot;
  float const crowdScale = crowdScaleOf(sources.crowdDetail);
  std::vector<game::PasserSystem::DrawInstance>& traffic = workspace.traffic;
  std::vector<game::PasserSystem::ShadowInstance>& shadows = workspace.shadows;

  // Each view's buckets are written after those of the view before.
  auto buildView = [&](SceneView const& drawn, bool mirrored, SceneRasterList::Stats* stats) {
    SceneRasterList& list = workspace.list;
    list.reset(drawn, raster);
    if (current) list.submitTree(graph.sky().tree(), 0, materials, -1);
    if (sources.shooter != nullptr && sources.projectiles != nullptr) {
      for (auto const& projectile : sources.shooter->projectiles) {
        if (!projectile.active || projectile.ownerEntry != slot) continue;
        auto const [group, node] = sources.projectiles->place(projectile);
        if (group >= 0) list.submitTreeNode(sources.projectiles->tree(), group, node, materials);
      }
    }
    game::PasserSystem* passers = sources.passers;
    if (passers != nullptr && sources.showsCrowds && passers->shadowTree != nullptr) {
      passers->passerInstances(shadows);
      game::SceneNodeTree& shadowTree = *passers->shadowTree;
      int const node = passers->shadowRoot;
      if (shadowTree.valid(node)) {
        // One node serves all the shadows: it is posed, submitted, then posed again for the next.
        for (auto const& shadow : shadows) {
          shadowTree.node(node).position = shadow.position;
          shadowTree.node(node).rotation = shadow.rotation;
          list.submitTreeNode(shadowTree, 0, node, materials);
        }
      }
    }
    list.submitTree(tree, 0, materials, skipped);
    list.submitSprites(sources.sprites, materials);
    if (sources.shadows != nullptr) list.submitShadowMesh(*sources.shadows, materials);
    if (passers != nullptr) {
      auto const shownInASlot = [&graph](int areaId) { return graph.slotOfArea(areaId) >= 0; };
      passers->areaTrafficInstances(entry.areaId, current, shownInASlot, traffic);
      for (auto const& record : traffic) {
        submitTrafficInstance(list, *passers, record, sources.detail, crowdScale, decor, materials,
                                workspace.lods);
      }
      if (sources.showsCrowds) {
        // The same array takes this second batch, so the first one has to be submitted by now.
        passers->freeTrafficInstances(traffic);
        for (auto const& record : traffic) {
          submitTrafficInstance(list, *passers, record, sources.detail, crowdScale, decor, materials,
                                workspace.lods);
        }
      }
    }
    DrawListSettings converted = settings;
    converted.mirror = mirrored ? 1 : 0;
    if (stats != nullptr) *stats = list.stats();
    // Only the main view counts, so a character seen just in the mirror is not marked as drawn.
    // One without a matching root keeps its earlier flag.
    if (!mirrored && sources.persos != nullptr) {
      for (int i = 0; i < game::PersoSystem::kSlotCount; ++i) {
        game::Perso* perso = sources.persos->perso(i);
        if (perso == nullptr || perso->rootNode < 0 || perso->sceneEntry != slot) continue;
        for (auto const& root : list.roots()) {
          if (root.node == perso->rootNode) perso->drawnInView = root.drawn;
        }
      }
    }
    // The current size is the first index to write: if the mirror pass left 5 buckets, the main
    // pass starts at index 5.
    list.buildDrawList(drawn, converted, frame.buckets, frame.buckets.size());
  };

  // The mirror must stand in this slot. The reflection is made on a copy, so the main view stays
  // intact, and the pass is left out when mirrorView fails.
  if (auto const* mirror = graph.lightEffectDecor(); mirror != nullptr && mirror->entry == slot && mirror->node >= 0) {
    SceneView reflected = frame.view;
    if (mirrorView(tree, mirror->node, reflected)) buildView(reflected, true, nullptr);
  }
  buildView(frame.view, false, &frame.stats);
  frame.valid = true;
}

}  // namespace zalvern::render
