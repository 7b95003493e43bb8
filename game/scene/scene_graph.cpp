/*
 * Keeps the loaded areas in a fixed table of entries, each with a decor's node tree, a copy of the
 * scene script and a state of empty, shown or hidden. loadStep fills an entry piece by piece: the
 * decor claims it, and later steps look it up by area. Beside the table, shownAreas_ chains the
 * shown areas; nodes whose names occur in two shown decors are marked in the one added later.
 * update runs the scripts, then the transforms, then frees activation rows whose object has
 * stopped. On unloading, rows and chain links go before the entry they depend on.
 */
#include "game/scene/scene_graph.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace zalvern::game {

namespace {

constexpr uint16_t kBusyStateBits = 0x000F;

std::string areaText(int area) { return "Scene graph: area " + std::to_string(area) + ": "; }

}  // namespace

SceneGraph::SceneGraph() : scx_(&defaultScx_) {}

SceneGraph::SceneGraph(ScxSource& scx) : scx_(&scx) {}

SceneGraph::SceneGraph(ScxSource& scx, ScriptHandlers* handlers)
    : scx_(&scx), handlers_(handlers != nullptr ? handlers : &defaultHandlers_) {}

SceneGraph::SceneGraph(ScriptHandlers* handlers) : SceneGraph(defaultScx_, handlers) {}

void SceneGraph::reportError(std::string message) {
  // The message is passed as an argument, not as the format, so braces in a file name are printed
  // as they stand.
  spdlog::warn("{}", message);
  warnings_.push_back(std::move(message));
}

void SceneGraph::reportAreaDataFailure(unsigned area, std::string const& message) {
  reportError(message);
  if (hooks.areaDataFailed) hooks.areaDataFailed(area, message);
}

// Hidden entries are found as well as shown ones. Empty ones are passed over, so the area id that
// clearEntry leaves behind does no harm.
int SceneGraph::slotOfArea(int area) const {
  for (int i = 0; i < kEntryCount; ++i) {
    Entry const& e = entries_[static_cast<size_t>(i)];
    if (e.state != kEmpty && e.areaId == area) return i;
  }
  return -1;
}

// Tells which decor fills an entry, so that a stored record or a late read can notice that the
// entry was refilled. 0 stands for no model.
uint64_t SceneGraph::decorSerial(int entry) const {
  auto const& model = entries_[static_cast<size_t>(entry)].tree.groupModel(0);
  return model ? model->serial : 0;
}

// ---- load steps -----------------------------------------------------------

void SceneGraph::loadStep(int step, int slot, int areaId, formats::Area const* area, formats::Scene const*) {
  // Step 1 has to come before steps 2 and 8, which look for the entry it fills. Steps 3, 4, 7 and
  // 8 do nothing without an area record and the name they need.
  switch (step) {
    case 1:
      if (area == nullptr) return;
      if (!loadDecor(static_cast<unsigned>(areaId), area->decorName + ".3DO")) {
        reportError(areaText(areaId) + "no free scene entry for the decor");
      }
      return;
    case 2:
      if (slotOfArea(areaId) >= 0) addShownArea(areaId);
      else reportError(areaText(areaId) + "no scene entry to add to the chain");
      setLoadPacing(0);
      if (area != nullptr && !area->scriptName.empty()) {
        loadSceneScript(static_cast<unsigned>(areaId), area->scriptName + ".SCX");
      }
      return;
    case 3:
      if (area != nullptr && !area->navMapName.empty() && hooks.loadNavMap) {
        hooks.loadNavMap(area->navMapName + ".MPT", static_cast<unsigned>(areaId));
      }
      return;
    case 4:
      if (area != nullptr && !area->skyName.empty() && miscMeshes_ != nullptr) {
        // load keeps a sky already loaded under the same name, and drops the old one before
        // reading another, so a failed read leaves no sky.
        if (!sky_.load(*miscMeshes_, area->skyName + ".3DO")) {
          reportError(areaText(areaId) + "cannot read sky " + area->skyName);
        }
      }
      return;
    case 5:
      if (persos_ != nullptr) persos_->placeSlotCharacters(slot, areaId);
      return;
    case 6:
      if (objects_ != nullptr) objects_->placeSlotObjects(slot, areaId);
      return;
    case 7:
      if (area != nullptr && !area->animationSetName.empty() && paths_ != nullptr) {
        paths_->loadAnimations(area->animationSetName + ".ANI");
      }
      return;
    case 8:
      if (area != nullptr && !area->pathGraphName.empty()) loadPathGraph(areaId, *area);
      return;
    default:
      return;
  }
}

bool SceneGraph::isLoadIdle() { return pacer_ == nullptr || pacer_->pollFinished(); }

void SceneGraph::setLoadPacing(int mode) {
  if (pacer_ != nullptr) pacer_->setMode(mode);
}

int SceneGraph::pendingLoadKind() { return pacer_ != nullptr ? pacer_->kind() : -1; }

bool SceneGraph::loadDecor(unsigned area, std::string const& name) {
  int index = -1;
  for (int i = 0; i < kEntryCount && index < 0; ++i) {
    if (entries_[static_cast<size_t>(i)].state == kEmpty) index = i;
  }
  bool reuse = false;
  for (int i = 0; i < kEntryCount && index < 0; ++i) {
    if (entries_[static_cast<size_t>(i)].state == kHidden) {
      index = i;
      reuse = true;
    }
  }
  // False means only that every entry is shown. An unreadable decor still takes its entry and
  // returns true, so the later steps find the area.
  if (index < 0) return false;
  Entry& e = entries_[static_cast<size_t>(index)];
  if (reuse) {
    // These need the old area id, so they run before it is overwritten. clearEntry comes last:
    // once the entry is empty, slotOfArea no longer finds it and the chain's marks could not be
    // cleared.
    clearActivationRows(e.areaId);
    removeShownArea(e.areaId);
    clearEntry(index);
  }
  int const areaId = static_cast<int>(area);
  e.areaId = areaId;
  e.decorName = name;
  e.state = kShown;
  e.tree = SceneNodeTree(std::make_shared<formats::ThreeDoModel const>());

  std::string const path = "MESHES\\DECORS\\" + name;
  if (decors_ != nullptr) {
    auto model = decors_->load(name);
    if (!model.ok()) {
      reportAreaDataFailure(area, areaText(areaId) + "decor " + name + ": " + model.error());
    } else {
      e.tree = SceneNodeTree(model.value());
      e.decorLoaded = true;
      if (lightMarking_ != 0 && formats::isLightEffectDecor(path)) {
        int const base = e.tree.groupBase(0);
        for (int32_t node : formats::findLightEffectNodes(*model.value())) {
          e.tree.forEachInSubtree(base + node, [&e](int n) { e.tree.node(n).flags |= SceneNodeTree::kFlagLightEffect; });
        }
      }
    }
  }

  if (pacer_ == nullptr || pacer_->mode() == 0) {
    finishDecor(index);
    return true;
  }
  // The read may end after the entry has gone to another decor. The serial kept here lets the
  // callback finish only the decor it was started for.
  uint64_t const serial = decorSerial(index);
  bool const started = pacer_->start(
      path,
      [this, index, serial]() {
        pacer_->cancel();
        if (decorSerial(index) == serial) finishDecor(index);
      },
      [this, path]() {
        reportError("Scene graph: " + path + ": async read cancelled, the original never parses this decor");
      });
  // Pacing covers one decor: once its read has started, the mode drops to 0. If the read cannot
  // start, the decor is finished at once, as without a pacer.
  if (started) pacer_->setMode(0);
  else finishDecor(index);
  return true;
}

void SceneGraph::finishDecor(int entry) {
  Entry const& e = entries_[static_cast<size_t>(entry)];
  auto const& model = e.tree.groupModel(0);
  if (!model) return;
  int const base = e.tree.groupBase(0);
  bool recorded = false;
  // The loop runs to the end, so of several flagged nodes the last is recorded: flags on nodes 2
  // and 5 with a base of 10 give node 15.
  for (std::size_t i = 0; i < model->nodes.size(); ++i) {
    if (model->nodes[i].flags & kLightEffectRecordFlag) {
      lightEffect_ = {entry, base + static_cast<int>(i), model->serial};
      recorded = true;
    }
  }
  // A record set while the effects were off is the one they come back to:
  // the older one put aside must not replace it.
  if (recorded) savedLightEffect_ = {};
}

void SceneGraph::loadSceneScript(unsigned area, std::string const& name) {
  int const index = slotOfArea(static_cast<int>(area));
  if (index < 0) {
    reportError(areaText(static_cast<int>(area)) + "no scene entry for the effects");
    return;
  }
  auto script = scx_->load(name);
  if (!script.ok()) {
    reportAreaDataFailure(area, script.error());
    return;
  }
  Entry& e = entries_[static_cast<size_t>(index)];
  // Activation rows point into the old copy: they go with it.
  if (e.scriptedScenePresent) clearActivationRows(e.areaId);
  // The entry holds its own copy because running the script changes its objects, and activation
  // rows point into it.
  e.scriptedScene = *script.value();
  e.scriptedScenePresent = true;
  if (hooks.sceneScriptLoaded) hooks.sceneScriptLoaded(area, name, e.scriptedScene);
}

void SceneGraph::loadPathGraph(int area, formats::Area const& record) {
  // One entry at most is marked as holding the path graph. The old graph is dropped first, even
  // when the new area turns out to have no entry.
  for (Entry& e : entries_) {
    if (e.state == kEmpty || !e.pathGraphPresent) continue;
    if (paths_ != nullptr) paths_->clear();
    e.pathGraphPresent = false;
  }
  int const index = slotOfArea(area);
  if (index < 0) return;
  if (paths_ != nullptr) paths_->loadPaths(record.pathGraphName + ".OPT", area, record);
  entries_[static_cast<size_t>(index)].pathGraphPresent = true;
}

// ---- unloading ------------------------------------------------------------

void SceneGraph::releaseRow(int row) {
  ActivationRow& r = rows_[static_cast<size_t>(row)];
  r.object->stateFlags &= static_cast<uint16_t>(~kBusyStateBits);
  r.object->active = 0;
  // The row is emptied before the hook runs, so a hook that looks at the rows finds this one free.
  vm::TagContextRef const waiting = std::exchange(r, ActivationRow{}).waiting;
  if (hooks.activationCleared) hooks.activationCleared(waiting);
}

void SceneGraph::clearActivationRows(int area) {
  for (int row = 0; row < kActivationRows; ++row) {
    ActivationRow const& r = rows_[static_cast<size_t>(row)];
    if (r.object != nullptr && r.area == area) releaseRow(row);
  }
}

void SceneGraph::clearEntry(int entry) {
  if (persos_ != nullptr) persos_->releaseSceneSlot(entry);
  Entry& e = entries_[static_cast<size_t>(entry)];
  // The serial has to be compared while the tree still holds the decor. A copy in
  // savedLightEffect_ may stay, since lightEffectDecor rejects a record whose decor is gone.
  if (lightEffect_.entry == entry && lightEffect_.serial == decorSerial(entry)) lightEffect_ = {-1, -1, 0};
  if (e.pathGraphPresent) {
    if (paths_ != nullptr) paths_->clear();
    e.pathGraphPresent = false;
  }
  if (e.scriptedScenePresent) {
    // The rows point at objects inside the script, so they are released before it is emptied.
    clearActivationRows(e.areaId);
    e.scriptedScene = {};
    e.scriptedScenePresent = false;
  }
  e.decorName.clear();
  e.tree = SceneNodeTree();
  e.decorLoaded = false;
  e.elapsed = 0.0f;
  e.state = kEmpty;
}

void SceneGraph::sceneUnloaded(int areaId, int sceneId, bool wholeSlot) {
  if (persos_ != nullptr) persos_->removeCharacters(areaId, sceneId, wholeSlot);
  if (objects_ != nullptr) objects_->sceneUnloaded(areaId, sceneId, wholeSlot);
  if (!wholeSlot) return;
  int const index = slotOfArea(areaId);
  if (index < 0) return;
  removeShownArea(areaId);
  int const first = shownAreas_.empty() ? -1 : shownAreas_.front();
  // The sky stays only if it hangs in the area now first. With no area shown, first is -1, the
  // same value as MiscMeshSlot::kHidden, so a hidden sky is kept while one hung in area 3 is
  // cleared.
  if (sky_.root() >= 0 && sky_.attached() != first) sky_.clear();
  clearActivationRows(areaId);
  // The hook runs after the rows are released but before clearEntry, while the entry still has its
  // decor and script.
  if (hooks.areaUnloaded) hooks.areaUnloaded(static_cast<unsigned>(areaId));
  clearEntry(index);
}

void SceneGraph::linkedSceneLoaded(int areaId, int sceneId) {
  if (persos_ != nullptr) persos_->placeCharacters(areaId, sceneId, false);
  if (objects_ != nullptr) objects_->sceneLoaded(areaId, sceneId, false);
}

// ---- other hooks ----------------------------------------------------------

void SceneGraph::slotChanged(int slot) {
  if (hooks.slotChanged) hooks.slotChanged(slot);
}

void SceneGraph::currentAreaReplaced(formats::Area const& area) {
  if (hooks.areaChanged) hooks.areaChanged(area);
}

void SceneGraph::currentAreaChanged(formats::Area const& area) {
  if (hooks.areaChanged) hooks.areaChanged(area);
}

void SceneGraph::bothAreasLoaded(formats::Area const&) { sky_.clear(); }

int16_t SceneGraph::characterIdOfSlot(int characterSlot) {
  return hooks.lookupCharacterId ? hooks.lookupCharacterId(characterSlot) : int16_t{0};
}

int16_t SceneGraph::objectIdOfSlot(int objectSlot) {
  return hooks.lookupObjectId ? hooks.lookupObjectId(objectSlot) : int16_t{0};
}

void SceneGraph::showArea(int areaId) {
  int const index = slotOfArea(areaId);
  if (index < 0) return;
  Entry& e = entries_[static_cast<size_t>(index)];
  // loadDecor already sets the state to shown, so a fresh entry returns here and joins the chain
  // through load step 2 instead.
  if (e.state == kShown) return;
  addShownArea(areaId);
  e.state = kShown;
}

void SceneGraph::hideArea(int areaId) {
  int const index = slotOfArea(areaId);
  if (index < 0) return;
  Entry& e = entries_[static_cast<size_t>(index)];
  if (e.state == kHidden) return;
  // The entry stays loaded and update still runs its script, but loadDecor may take it over when
  // no entry is empty.
  removeShownArea(areaId);
  e.state = kHidden;
}

void SceneGraph::requestTransitionCamera(int value) {
  if (hooks.transitionCamera) hooks.transitionCamera(value);
}

void SceneGraph::slotsSwapped() { std::reverse(shownAreas_.begin(), shownAreas_.end()); }

void SceneGraph::playMusic(int16_t track, int mode) {
  if (hooks.startMusic) hooks.startMusic(track, mode);
}

void SceneGraph::update(float dt) {
  for (Entry& e : entries_) {
    if (e.state == kEmpty) continue;
    setScriptAreas(e.areaId);
    e.cameraActive = false;
    if (e.scriptedScenePresent) {
      for (formats::ScxObject& object : e.scriptedScene.objects) {
        // A failed object ends this entry's script for the current step only; the next update
        // starts again from the first object.
        if (runObject(e.scriptedScene, object, dt) == ScriptHandlers::kFailed) break;
      }
    }
    e.elapsed += dt;
    if (!shownAreas_.empty() && shownAreas_.front() == e.areaId) scriptCamera_.active = e.cameraActive;
  }
  // Transforms wait until every entry's script has run, so they take in all node changes made in
  // this step.
  for (Entry& e : entries_) {
    if (e.state != kEmpty && e.decorLoaded) e.tree.updateTransforms();
  }
  for (int row = 0; row < kActivationRows; ++row) {
    ActivationRow& r = rows_[static_cast<size_t>(row)];
    // The object is already inactive here, so unlike in releaseRow its state flags are left alone.
    if (r.object == nullptr || r.object->active != 0) continue;
    vm::TagContextRef const waiting = std::exchange(r, ActivationRow{}).waiting;
    if (hooks.activationCleared) hooks.activationCleared(waiting);
  }
}

// ---- light effects --------------------------------------------------------

SceneGraph::LightEffectDecor const* SceneGraph::lightEffectDecor() const {
  // The record can outlive its decor, so it counts only while its entry is in use and still holds
  // the model with the same serial.
  if (lightEffect_.entry < 0 || lightEffect_.entry >= kEntryCount) return nullptr;
  if (entries_[static_cast<size_t>(lightEffect_.entry)].state == kEmpty) return nullptr;
  if (decorSerial(lightEffect_.entry) != lightEffect_.serial) return nullptr;
  return &lightEffect_;
}

void SceneGraph::setLightEffectsEnabled(bool enabled) {
  if (enabled) {
    if (savedLightEffect_.entry >= 0) lightEffect_ = savedLightEffect_;
    return;
  }
  // Switching off twice is harmless: the second call finds no entry and leaves the saved record as
  // it is.
  if (lightEffect_.entry >= 0) {
    savedLightEffect_ = lightEffect_;
    lightEffect_ = {-1, lightEffect_.node, 0};
  }
}

// ---- the shown-area chain -------------------------------------------------

void SceneGraph::addShownArea(int area) {
  auto const found = std::find(shownAreas_.begin(), shownAreas_.end(), area);
  bool const present = found != shownAreas_.end();
  if (!shownAreas_.empty()) {
    if (shownAreas_.front() == area) return;
    if (present && area != shownAreas_.back()) return;
  }
  // The marks go into the area being added: with 3 and 5 shown, adding 7 marks the nodes of 7
  // whose names occur in 3 or 5.
  for (int previous : std::vector<int>(shownAreas_)) {
    if (previous != area) linkAreaNodes(previous, area, true);
  }
  if (!present) shownAreas_.push_back(area);
}

void SceneGraph::removeShownArea(int area) {
  auto const found = std::find(shownAreas_.begin(), shownAreas_.end(), area);
  if (found == shownAreas_.end()) return;
  // With 3 and 5 shown, removing 3 clears the marks in 5 on the names they share, and removing 5
  // clears those in 3.
  if (found != shownAreas_.begin()) linkAreaNodes(area, shownAreas_.front(), false);
  else if (shownAreas_.size() > 1) linkAreaNodes(area, shownAreas_[1], false);
  // The marks lie in whichever of the two was added later, and hold only
  // while both are shown: the leaving area loses its own as well, else a
  // hidden area whose neighbour then goes would keep them, and show those
  // nodes neither drawn nor solid on its own.
  for (int other : shownAreas_) {
    if (other != area) linkAreaNodes(other, area, false);
  }
  shownAreas_.erase(std::find(shownAreas_.begin(), shownAreas_.end(), area));
}

void SceneGraph::linkAreaNodes(int firstArea, int secondArea, bool set) {
  int const first = slotOfArea(firstArea);
  int const second = slotOfArea(secondArea);
  if (first < 0 || second < 0) return;
  auto const& firstModel = entries_[static_cast<size_t>(first)].tree.groupModel(0);
  SceneNodeTree& secondTree = entries_[static_cast<size_t>(second)].tree;
  auto const& secondModel = secondTree.groupModel(0);
  if (!firstModel || !secondModel) return;
  // Clearing applies the same limit as setting, so a pair too large to be marked needs no
  // unmarking.
  if (firstModel->nodes.size() > kMaxSharedNodeScan || secondModel->nodes.size() > kMaxSharedNodeScan) return;
  // One hashed pass over each decor instead of comparing every pair.
  std::unordered_set<std::string_view> names;
  names.reserve(firstModel->nodes.size());
  for (auto const& node : firstModel->nodes) names.insert(node.name);
  int const base = secondTree.groupBase(0);
  for (std::size_t i = 0; i < secondModel->nodes.size(); ++i) {
    if (!names.contains(secondModel->nodes[i].name)) continue;
    int const index = base + static_cast<int>(i);
    if (!secondTree.valid(index)) continue;
    uint32_t& flags = secondTree.node(index).flags;
    if (set) flags |= SceneNodeTree::kFlagSharedWithShownArea;
    else flags &= ~SceneNodeTree::kFlagSharedWithShownArea;
  }
}

}  // namespace zalvern::game
