/*
 * Turns a freshly loaded scene script into effects and ties the scene graph and the effect system
 * together through their hooks. On a script load the graph's hook collects the decor's node keys,
 * then the effect file is read and parsed, the sprites are loaded and all of it is handed to the
 * effect system. In the other direction the effect system asks the graph for node positions and
 * the current area when it needs them. The hooks refer to the live objects and copy none of the
 * graph's state, so the answers follow its changes.
 */
#include "game/scene/effect_system_loading.h"

#include <cstring>

#include "formats/scene_effects.h"
#include "game/scene/scene_graph.h"

namespace zalvern::game {
namespace {

constexpr uint32_t kEmitterNodeFlag = 0x40000000;

}  // namespace

std::string sceneEffectsFileName(std::string const& scriptName) {
  std::string name = scriptName;
  if (name.size() >= 2) name[name.size() - 2] = 'f';
  return name;
}

int32_t nodeKeyOf(std::string const& name) {
  uint32_t key = 0;
  for (std::size_t i = 0; i < 4 && i < name.size(); ++i) {
    // The step through uint8_t keeps a byte above 0x7F from being sign-extended over the higher
    // ones. The name "AB" gives 0x4241.
    key |= static_cast<uint32_t>(static_cast<uint8_t>(name[i])) << (8 * i);
  }
  return static_cast<int32_t>(key);
}

std::vector<std::pair<int32_t, bool>> decorNodeKeys(formats::ThreeDoModel const& decor) {
  std::vector<std::pair<int32_t, bool>> keys;
  keys.reserve(decor.nodes.size());
  // Entries stay in node order because startNodeEmitters takes the position in this list as the
  // node number.
  for (auto const& node : decor.nodes) keys.emplace_back(nodeKeyOf(node.name), (node.flags & kEmitterNodeFlag) != 0);
  return keys;
}

std::vector<int16_t> scriptBankIds(formats::Scx const& script) {
  std::vector<int16_t> ids;
  ids.reserve(script.bankNames.size());
  // One id per row, in order: bindCinematics uses the index as the bank number.
  for (auto const& row : script.bankNames) ids.push_back(static_cast<int16_t>(row.value & 0xFFFF));
  return ids;
}

Result<bool> loadAreaEffects(EffectSystem& effects, GameFiles const& files, unsigned area,
                             std::string const& scriptName, formats::Scx const& script,
                             std::vector<std::pair<int32_t, bool>> const& nodeKeys, bool skipEmitters) {
  // A name of one character has no last-but-one character to turn into
  // the effect file's: such a script has no effects.
  if (scriptName.size() < 2) return false;
  std::string const file = sceneEffectsFileName(scriptName);
  auto bytes = files.read("SCPTDATA/" + file);
  if (!bytes.ok()) return false;
  auto parsed = formats::parseSceneEffects(bytes.value());
  if (!parsed.ok()) return Failure{"SCPTDATA/" + file + ": " + parsed.error()};
  // Sprites are loaded only after the file has parsed, so a script without effects costs no sprite
  // loading.
  auto models = loadScriptSprites(files, scriptName, script);
  if (!models.ok()) return failureOf(models);
  return effects.loadSceneEffects(area, std::make_shared<formats::SceneEffects const>(std::move(parsed.value())),
                                  std::move(models.value()), skipEmitters, nodeKeys, scriptBankIds(script));
}

bool sceneNodePosition(SceneGraph const& graph, unsigned area, int node, EffectSystem::Vec3& position) {
  int const slot = graph.slotOfArea(static_cast<int>(area));
  if (slot < 0 || node < 0) return false;
  SceneNodeTree const& tree = graph.entry(slot).tree;
  if (tree.groupCount() == 0) return false;
  // The model's nodes follow the entry's first scene node.
  auto const& model = tree.groupModel(0);
  if (model != nullptr && static_cast<size_t>(node) >= model->nodes.size()) return false;
  int const index = tree.groupBase(0) + node;
  if (!tree.valid(index)) return false;
  // Where the node is drawn: its offsets turned by every turned node above
  // it (a torch on a room that a scene script turns goes round with it).
  position = tree.worldPosition(index);
  return true;
}

void connectSceneEffects(SceneGraph& graph, EffectSystem& effects, SceneEffectsWiring wiring) {
  // The old hook is kept by value and called from the new one, so connecting twice would run the
  // effects' handler twice.
  auto activated = graph.hooks.objectActivated;
  graph.hooks.objectActivated = [activated, &effects](int objectId) {
    if (activated) activated(objectId);
    effects.triggerObjectEffects(objectId);
  };
  auto loaded = graph.hooks.sceneScriptLoaded;
  graph.hooks.sceneScriptLoaded = [loaded, &graph, &effects, wiring](unsigned area, std::string const& name,
                                                                     formats::Scx const& script) {
    if (loaded) loaded(area, name, script);
    if (wiring.files == nullptr) return;
    std::vector<std::pair<int32_t, bool>> keys;
    int const slot = graph.slotOfArea(static_cast<int>(area));
    // Without a slot or a decor the keys stay empty: no node emitter can match, but the rest of
    // the effects are still handed over.
    if (slot >= 0) {
      auto const& decor = graph.entry(slot).tree.groupModel(0);
      if (decor) keys = decorNodeKeys(*decor);
    }
    // Asked on each load, so a changed setting counts from the next loaded script on.
    bool const skip = wiring.skipEmitters && wiring.skipEmitters();
    auto result = loadAreaEffects(effects, *wiring.files, area, name, script, keys, skip);
    // A plain false, as for a script without an effect file, passes in silence.
    if (!result.ok() && wiring.warn) wiring.warn(result.error());
  };
  auto unloaded = graph.hooks.areaUnloaded;
  // An area's effects go before whatever else leaves with it (its sounds).
  graph.hooks.areaUnloaded = [unloaded, &effects](unsigned area) {
    effects.unloadArea(area);
    if (unloaded) unloaded(area);
  };
  effects.nodePosition = [&graph](unsigned area, int node, EffectSystem::Vec3& position) {
    return sceneNodePosition(graph, area, node, position);
  };
  effects.currentArea = [&graph](unsigned& area) {
    if (graph.shownAreas().empty()) return false;
    area = static_cast<unsigned>(graph.shownAreas().front());
    return true;
  };
}

}  // namespace zalvern::game
