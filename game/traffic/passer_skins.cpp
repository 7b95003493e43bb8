// The skins of the crowds and the traffic: a model per selected name, a node
// tree built from it, and up to four levels of detail taken from the model's
// root nodes, the largest first.

#include <algorithm>

#include "game/traffic/passer_system.h"

namespace zalvern::game {

namespace {

constexpr int kMaxSkinNames = 32;
constexpr int kMaxLevels = 4;

uint32_t sizeKey(formats::ThreeDoModel::Node const& node) { return node.triangleCount + node.quadCount; }

}  // namespace

std::vector<PasserSystem::Skin> PasserSystem::loadSkins(std::vector<std::string> const& names, unsigned mask,
                                                       int firstLod, float const* distances, unsigned nodeFlags) {
  traceAt(0x4539B0);
  std::vector<Skin> result;
  for (int i = 0; i < kMaxSkinNames; ++i) {
    // Bit i selects name i, but the result is packed: mask 0x5 gives entries 0 and 1, so an index
    // into it is not a mask bit.
    if ((mask & (1u << i)) == 0 || static_cast<std::size_t>(i) >= names.size() || names[i].empty()) continue;
    Skin skin;
    skin.name = names[i];
    Result<std::shared_ptr<formats::ThreeDoModel const>> loaded = models->load(names[i] + ".3DO");
    if (!loaded.ok()) {
      reportError(loaded.error());
      // A skin whose model fails still takes its place, without tree or levels, so the entries
      // after it keep their indexes.
      result.push_back(std::move(skin));
      continue;
    }
    skin.model = std::move(loaded).value();
    traceAt(0x453A70);

    std::vector<int> roots;
    // The first four roots in node order are taken before sorting; a fifth is ignored even if it
    // is larger.
    for (std::size_t n = 0; n < skin.model->nodes.size() && roots.size() < kMaxLevels; ++n) {
      if (skin.model->nodes[n].parent < 0) roots.push_back(static_cast<int>(n));
    }
    // More triangles and quads come first, and equal counts keep the model's order.
    std::stable_sort(roots.begin(), roots.end(), [&](int a, int b) {
      return sizeKey(skin.model->nodes[static_cast<std::size_t>(a)]) >
             sizeKey(skin.model->nodes[static_cast<std::size_t>(b)]);
    });
    skin.tree = std::make_shared<SceneNodeTree>(skin.model);
    int const base = skin.tree->groupBase(0);
    skin.lodCount = static_cast<int32_t>(roots.size());
    for (std::size_t k = 0; k < roots.size(); ++k) {
      skin.radius[k] = skin.model->nodes[static_cast<std::size_t>(roots[k])].boundingRadius();
      // Model node indexes become tree indexes by adding the group's base.
      skin.lodRoot[k] = base + roots[k];
    }
    if (skin.lodCount > 0) {
      // Feet are looked up under the largest level alone; placeShadow skips a skin when either
      // index is negative.
      skin.leftFoot = skin.tree->findSubstring(skin.lodRoot[0], "Piedg");
      skin.rightFoot = skin.tree->findSubstring(skin.lodRoot[0], "Piedd");
    }
    for (int k = 0; k < skin.lodCount; ++k) {
      skin.tree->node(skin.lodRoot[k]).lodRoot = 1;
      if (nodeFlags != 0) {
        skin.tree->forEachInSubtree(skin.lodRoot[k], [&](int n) { skin.tree->node(n).flags |= nodeFlags; });
      }
    }
    // With firstLod 1 and three levels, the list holds level 1 with distances[0] and level 2 with
    // distances[1]; the largest level is left out.
    for (int k = std::max(firstLod, 0); k < skin.lodCount; ++k) {
      skin.lods.push_back({skin.lodRoot[k], distances[k - firstLod]});
    }
    result.push_back(std::move(skin));
  }
  return result;
}

}  // namespace zalvern::game
