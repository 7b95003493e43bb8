#pragma once
// How a scene's effects reach the effect system: the name of a scene
// script's effect file, the keys of the decor's nodes, the script's bank
// values, the reading of the file with the script's sprites, and the wiring
// of the scene graph's hooks (an activated object starts its travelling
// effects, a loaded script loads its effects, an unloaded area drops them)
// together with the effect system's node and area queries on the graph.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "formats/game_files.h"
#include "formats/result.h"
#include "formats/scx.h"
#include "formats/three_do_model.h"
#include "game/scene/effect_system.h"

namespace zalvern::game {

class SceneGraph;

// The effect file of a scene script: its name with the last-but-one
// character replaced by 'f' ("AREA0.SCX" -> "AREA0.SfX").
std::string sceneEffectsFileName(std::string const& scriptName);

// A node name's first four bytes as a little-endian s32, missing bytes 0.
int32_t nodeKeyOf(std::string const& name);

// One (key, emits) pair per node of the decor: emits is bit 30 of the node's
// flags.
std::vector<std::pair<int32_t, bool>> decorNodeKeys(formats::ThreeDoModel const& decor);

// The low 16 bits of each row of the script's animation-bank table.
std::vector<int16_t> scriptBankIds(formats::Scx const& script);

// Reads "SCPTDATA/" + the effect file of the script, parses it, loads the
// script's sprites and hands everything to the effect system. Most scripts
// have no effect file: one that cannot be read answers false without a
// message, as do a script name of one character or none and a file that
// finds no free scene set. A file that does not
// parse answers "SCPTDATA/" + file + ": " + the parser's message, sprites
// that do not load their loader's message.
Result<bool> loadAreaEffects(EffectSystem& effects, GameFiles const& files, unsigned area,
                             std::string const& scriptName, formats::Scx const& script,
                             std::vector<std::pair<int32_t, bool>> const& nodeKeys, bool skipEmitters);

// The position of node `node` of the scene model of the entry that holds the
// area; false when no entry holds it or the model has no such node.
bool sceneNodePosition(SceneGraph const& graph, unsigned area, int node, EffectSystem::Vec3& position);

struct SceneEffectsWiring {
  GameFiles const* files = nullptr;
  // Whether node emitters are left out (an option of the player's settings).
  std::function<bool()> skipEmitters;
  // Receives each failure to load an area's effects.
  std::function<void(std::string const&)> warn;
};

// Fills the scene graph's objectActivated and sceneScriptLoaded hooks (after
// whatever they already did) and its areaUnloaded hook (before), and the
// effect system's nodePosition and currentArea hooks. Both must outlive the
// wiring.
void connectSceneEffects(SceneGraph& graph, EffectSystem& effects, SceneEffectsWiring wiring);

}  // namespace zalvern::game
