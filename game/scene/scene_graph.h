#pragma once
// SceneGraph: the scene side of the two scene slots. For each loaded area it
// keeps an entry with the area's decor as a node tree, its scene script as a
// working copy, and whether it is shown. It carries out the loader's eight
// load steps, paces the decor reads, chains the shown areas (marking the nodes
// two neighbouring decors share), owns the sky, the activation rows and the
// light-effect decor record, and passes on what it cannot do itself to the
// characters, the scene objects, the crowds and its hooks. It also runs the
// scene-script objects: activation starts an object's command lists, every
// step hands their commands to the ScriptHandlers and plays the objects'
// camera editings into the scene-script camera.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "formats/load_pacer.h"
#include "formats/scene_records.h"
#include "formats/scx.h"
#include "game/scenario/repeated_messages.h"
#include "game/scenario/scene_hooks.h"
#include "game/scene/misc_meshes.h"
#include "game/scene/scene_load_hooks.h"
#include "game/scene/scene_node_tree.h"
#include "game/scene/scene_sources.h"
#include "game/scene/script_handlers.h"
#include "vm/tag_context.h"

namespace zalvern::game {

class SceneGraph : public SceneHooks {
 public:
  static constexpr int kEntryCount = 2;
  static constexpr int kActivationRows = 32;
  // Decors above this many nodes are not compared for shared nodes.
  static constexpr int kMaxSharedNodeScan = 1024;
  // Model node flag of the light-effect node that the renderer follows.
  static constexpr uint32_t kLightEffectRecordFlag = 0x100000;

  struct Hooks {
    std::function<void(std::string const& name, unsigned area)> loadNavMap;
    // An activation row's object ended or went: `waiting` is the script it
    // wakes (which may be gone since).
    std::function<void(vm::TagContextRef waiting)> activationCleared;
    std::function<void(formats::Area const& area)> areaChanged;
    std::function<int16_t(int characterSlot)> lookupCharacterId;
    std::function<int16_t(int objectSlot)> lookupObjectId;
    std::function<void(int slot)> slotChanged;
    std::function<void(int objectId)> objectActivated;
    std::function<void(unsigned area, std::string const& name, formats::Scx const& script)> sceneScriptLoaded;
    std::function<void(unsigned area)> areaUnloaded;
    std::function<void(int16_t track, int mode)> startMusic;
    std::function<void(int value)> transitionCamera;
    // An area's decor or scene script could not be loaded; the graph has
    // warned with `message` already.
    std::function<void(unsigned area, std::string const& message)> areaDataFailed;
  };

  enum EntryState : uint8_t { kEmpty = 0, kHidden = 1, kShown = 2 };

  struct Entry {
    int areaId = -1;
    uint8_t state = kEmpty;
    std::string decorName;
    SceneNodeTree tree;
    bool decorLoaded = false;
    formats::Scx scriptedScene;  // the area's scene script, as a working copy
    bool scriptedScenePresent = false;
    bool pathGraphPresent = false;
    float elapsed = 0.0f;  // ticks of 1/30 s
    bool cameraActive = false;
  };

  struct LightEffectDecor {
    int entry = -1;
    int node = -1;
    uint64_t serial = 0;
  };

  struct ActivationRow {
    int flag = 0;
    int area = -1;
    formats::ScxObject* object = nullptr;  // null: the row is free
    vm::TagContextRef waiting;             // the script the object's end wakes
  };

  struct ScriptCamera {
    std::array<float, 8> values{};
    bool active = false;
  };

  // Without a scene-script source, script loads fail and are reported.
  SceneGraph();
  explicit SceneGraph(ScxSource& scx);
  // Null handlers: the default ScriptHandlers, which know no command.
  SceneGraph(ScxSource& scx, ScriptHandlers* handlers);
  explicit SceneGraph(ScriptHandlers* handlers);
  SceneGraph(SceneGraph const&) = delete;
  SceneGraph& operator=(SceneGraph const&) = delete;

  // Parts the session connects after construction.
  void setDecorSource(DecorSource* source) { decors_ = source; }
  void setMiscMeshSource(MiscMeshSource* source) { miscMeshes_ = source; }
  void setLoadPacer(formats::LoadPacer* pacer) { pacer_ = pacer; }
  void setPersoHooks(PersoHooks* hooks) { persos_ = hooks; }
  void setPathHooks(PathHooks* hooks) { paths_ = hooks; }
  void setObjectHooks(ObjectHooks* hooks) { objects_ = hooks; }
  void setLightMarking(int marking) { lightMarking_ = marking; }

  // SceneHooks.
  void loadStep(int step, int slot, int areaId, formats::Area const* area, formats::Scene const* scene) override;
  bool isLoadIdle() override;
  void setLoadPacing(int mode) override;
  int pendingLoadKind() override;
  void slotChanged(int slot) override;
  void sceneUnloaded(int areaId, int sceneId, bool wholeSlot) override;
  void linkedSceneLoaded(int areaId, int sceneId) override;
  void currentAreaReplaced(formats::Area const& area) override;
  void currentAreaChanged(formats::Area const& area) override;
  void bothAreasLoaded(formats::Area const& area) override;
  int16_t characterIdOfSlot(int characterSlot) override;
  int16_t objectIdOfSlot(int objectSlot) override;
  void showArea(int areaId) override;
  void hideArea(int areaId) override;
  void requestTransitionCamera(int value) override;
  void slotsSwapped() override;
  void playMusic(int16_t track, int mode) override;
  // A waiting script takes the activation row of its place in the pool.
  void activateObject(int16_t objectId, int areaId, vm::TagContextRef waiting, int flag) override;
  bool objectHasCameraEditing(int16_t objectId, int areaId) override;

  // Scene-script objects.
  formats::ScxObject* findSceneObject(int objectId, int areaId);
  formats::ScxObject* stopSceneObject(int objectId, int areaId);
  // Hands the object a character: `value` becomes the model-command override
  // of the node its body command names; `waiting` (none: nobody) is the
  // script its end wakes.
  formats::ScxObject* SwapSceneObject(int objectId, int areaId, int value, vm::TagContextRef waiting);
  // Starts the object of that id in the scripted scene of an area, which
  // becomes the script area; false when either is missing.
  bool restartObject(int objectId, int areaId);
  // A repeat keeps the repeat count.
  void startObject(formats::Scx& scene, formats::ScxObject& object, bool repeat = false);
  // 0: stopped this step, 2: not running, 4: waits for its chained object,
  // 255: a command failed; anything else: busy.
  uint8_t runObject(formats::Scx& scene, formats::ScxObject& object, float dt);
  void playCameraEditing(formats::ScxCameraFile const& camera, formats::ScxCameraFile::Editing const& editing,
                         float time);

  // One game step of the scene: the decors' positions follow their parents.
  virtual void update(float dt);

  bool loadDecor(unsigned area, std::string const& name);
  void loadSceneScript(unsigned area, std::string const& name);
  int slotOfArea(int area) const;
  void reportError(std::string message);
  // A decor or scene script of the area that did not load: warned, and told the hook.
  void reportAreaDataFailure(unsigned area, std::string const& message);
  LightEffectDecor const* lightEffectDecor() const;
  void setLightEffectsEnabled(bool enabled);

  // State.
  Entry& entry(int index) { return entries_[static_cast<size_t>(index)]; }
  Entry const& entry(int index) const { return entries_[static_cast<size_t>(index)]; }
  std::vector<int> const& shownAreas() const { return shownAreas_; }
  std::array<ActivationRow, kActivationRows>& activationRows() { return rows_; }
  MiscMeshSlot& sky() { return sky_; }
  MiscMeshSlot const& sky() const { return sky_; }
  std::vector<std::string> const& warnings() const { return warnings_; }
  std::vector<std::string>& warnings() { return warnings_; }
  // Every report of the warnings that may repeat each step, with its count;
  // `warnings` gets each text once.
  RepeatedMessages const& repeatedWarnings() const { return repeated_; }
  int scriptArea() const { return scriptArea_; }
  int otherArea() const { return otherArea_; }
  ScriptCamera& scriptCamera() { return scriptCamera_; }

  Hooks hooks;

 private:
  void finishDecor(int entry);
  void clearEntry(int entry);
  void clearActivationRows(int area);
  void releaseRow(int row);
  void loadPathGraph(int area, formats::Area const& record);
  void addShownArea(int area);
  void removeShownArea(int area);
  void linkAreaNodes(int firstArea, int secondArea, bool set);
  uint64_t decorSerial(int entry) const;
  Entry* entryOfArea(int area);
  void setScriptAreas(int area);
  void reportRepeated(std::string message);
  // Calls visit on the head command of list `step` and on each command its
  // links reach; a chain that does not end is cut and reported.
  template <typename Visit>
  bool forEachCommand(formats::ScxObject& object, size_t step, Visit&& visit);

  int scriptArea_ = -1;
  int otherArea_ = -1;
  formats::LoadPacer* pacer_ = nullptr;
  ScxSource defaultScx_;
  ScxSource* scx_;
  DecorSource* decors_ = nullptr;
  int lightMarking_ = 0;
  LightEffectDecor lightEffect_;
  LightEffectDecor savedLightEffect_;
  PersoHooks* persos_ = nullptr;
  PathHooks* paths_ = nullptr;
  ObjectHooks* objects_ = nullptr;
  MiscMeshSource* miscMeshes_ = nullptr;
  MiscMeshSlot sky_;
  std::array<Entry, kEntryCount> entries_;
  std::vector<int> shownAreas_;
  std::array<ActivationRow, kActivationRows> rows_;
  ScriptCamera scriptCamera_;
  std::vector<std::string> warnings_;
  RepeatedMessages repeated_;
  ScriptHandlers defaultHandlers_;
  ScriptHandlers* handlers_ = &defaultHandlers_;
};

}  // namespace zalvern::game
