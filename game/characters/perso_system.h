#pragma once
// PersoSystem: the pool of the 100 character records of the running game.
// Records are claimed when an area or scene listing the character is loaded
// into a scene slot (or when the session loads the player), bound into that
// slot's node tree with their body-part and fire nodes, shown and hidden in
// the scene, moved between the two slots and teleported; their animated poses
// are handed to the nodes and their nodes read back. One record at a time is
// the controlled character. As the scene graph's PersoHooks it follows the
// scene-slot events. Failures are messages in `warnings`; play goes on.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "formats/anim_bank.h"
#include "formats/scenario_state.h"
#include "formats/scene_records.h"
#include "game/characters/character_globals.h"
#include "game/characters/collision_entries.h"
#include "game/characters/perso.h"
#include "game/scenario/zone_broadphase.h"
#include "game/scene/scene_load_hooks.h"
#include "game/scene/scene_node_tree.h"
#include "game/scene/scene_sources.h"
#include "vm/tag_context.h"

namespace zalvern::game {

class CharacterHost;
class SceneGraph;
class SceneSlots;

// The characters of one game: the records, the controlled one and the
// speech pose that a speaker wears. Put back whole by resetForNewGame.
struct PersoSystemPlay {
  static constexpr int kSlotCount = 100;
  int controlled_ = -1;
  int speaker_ = -1;
  std::shared_ptr<formats::AnimBank const> speechPose_;
  std::array<Perso, kSlotCount> persos_{};
  formats::CharacterRecord activeRecord_;
};

class PersoSystem : public PersoHooks, private PersoSystemPlay {
 public:
  static constexpr int kSlotCount = PersoSystemPlay::kSlotCount;
  static constexpr int kBodyEntries = 320;
  static constexpr int kMoverEntries = 8;
  static constexpr float kCharacterGravity = 12.860892f;
  // Body-part names, in the order of Perso::bodyPartNodes.
  static constexpr std::array<char const*, Perso::kBodyParts> kBodyPartNames{
      "Visage", "Tete",   "Buste",   "Epauleg", "Brasd",  "Brasg",  "Avantd", "Avantg", "Maing",
      "Maind",  "Cuisseg", "Cuissed", "Jambeg",  "Jambed", "Piedg",  "Piedd",  "Ventre"};
  static constexpr int kHeadPart = 1;
  // The left hand: a carried object hangs under it.
  static constexpr int kLeftHandPart = 8;
  // Node flags a character's nodes carry while it is not the controlled one.
  static constexpr uint32_t kUncontrolledNodeFlags = 0x1000 | 0x2000 | 0x8000000;

  // Where the fire node k of a character stands.
  struct FireNodeFrame {
    math::Vec3 position{};
    math::Mat3 rotation{};
    std::string parentName;
  };

  // The head frames of the look-at control.
  struct HeadFrames {
    math::Mat3 rotation{};     // of a's head
    math::Vec3 position{};     // of a's head
    math::Vec3 targetPosition{};  // of b's head
  };

  PersoSystem() = default;
  PersoSystem(PersoSystem const&) = delete;
  PersoSystem& operator=(PersoSystem const&) = delete;
  virtual ~PersoSystem() = default;

  // Parts the session connects; without them the operations that need them
  // do nothing.
  void setScene(SceneGraph* graph, SceneSlots* slots) {
    sceneGraph_ = graph;
    sceneSlots_ = slots;
  }
  void setScenarioState(formats::ScenarioState* state) { scenarioState_ = state; }
  void setModelSource(PersoModelSource* source) { modelSource_ = source; }
  // The broadphase in which the controlled character gets its zone probe.
  void setZoneBroadphase(ZoneBroadphase* broadphase) { zones_ = broadphase; }
  ZoneBroadphase* zoneBroadphase() const { return zones_; }

  // Records.
  Perso* perso(int slot) {
    return slot >= 0 && slot < kSlotCount ? &persos_[static_cast<size_t>(slot)] : nullptr;
  }
  Perso const* perso(int slot) const {
    return slot >= 0 && slot < kSlotCount ? &persos_[static_cast<size_t>(slot)] : nullptr;
  }
  int slotOf(Perso const& perso) const {
    auto const index = &perso - persos_.data();
    return index >= 0 && index < kSlotCount ? static_cast<int>(index) : -1;
  }
  int controlledSlot() const { return controlled_; }
  Perso* controlled() { return perso(controlled_); }
  CollisionEntries& collisionEntries() { return collisionEntries_; }
  std::vector<std::string> const& warnings() const { return warnings_; }
  std::vector<std::string>& warnings() { return warnings_; }
  void warn(std::string message) { warnings_.push_back(std::move(message)); }
  int speaker() const { return speaker_; }
  std::shared_ptr<formats::AnimBank const> const& speechPose() const { return speechPose_; }

  // PersoHooks.
  void placeCharacters(int area, int scene, bool withArea) override;
  void placeSlotCharacters(int sceneSlot, int area) override;
  void removeCharacters(int area, int scene, bool withArea) override;
  void releaseSceneSlot(int sceneSlot) override;

  // The slot life cycle.
  void placeRecordCharacters(int area, std::vector<formats::CharacterPlacement> const& list);
  void removeRecordCharacters(std::vector<formats::CharacterPlacement> const& list);
  bool loadModel(int slot, std::string const& file, int sceneSlot);
  void freePerso(int slot);
  // A new game starts without the last one's characters: a record the
  // slots' unloads left is freed as any character is, then the records, the
  // controlled character and the speech pose are a fresh session's.
  void resetForNewGame();
  // Makes the slot the controlled character; -1 (or any slot above 99, or a
  // free record) only releases the current one.
  void activate(int slot);
  int firstFreeGroupId() const;

  // Lookups.
  formats::CharacterRecord const* findCharacterRecord(int id);
  std::span<uint8_t const> characterRow(int id);
  // The same row for writing: the scenario state's copy for the active
  // character (or -1), else the loaded record's row; empty when not found.
  std::span<uint8_t> editableCharacterRow(int id);
  int currentSceneSlot() const;
  int findByRootNode(int sceneSlot, int node) const;
  // The node tree of a scene slot; null without a scene graph or for a slot
  // outside it.
  SceneNodeTree* treeOf(int sceneSlot) const;

  // Models and their nodes.
  void attachModel(Perso& perso, int sceneSlot, bool useBinding);

  // Placement and slots.
  // Stops a character's motion: its fall, its pitch and its velocity.
  static void clearMotion(Perso& perso);
  bool placeInScene(int slot);
  void removeFromScene(int slot);
  void moveModelToSlot(int slot, int targetSceneSlot, bool keepTree, bool copyNodes);
  void attachToCurrentSlot(int slot);
  // Stops and forgets the scene object that scripts the character.
  virtual void releaseScriptObject(int slot);
  // The run state of that scene object: positive while it runs, 0 once it
  // has ended; -1 without one.
  int scriptObjectState(Perso const& perso);
  // Hands the character to a scene object, whose end wakes `waiting` (none:
  // nobody).
  bool swapSceneObject(int slot, int objectId, int areaId, vm::TagContextRef waiting);

  // Movement and teleports.
  void setPosition(int slot, math::Vec3 const& point, float heading);
  void standAt(int slot, math::Vec3 const& point, float heading);
  void resetMovement(int slot);
  void placeModel(int slot, math::Vec3 const& point);
  void translateModel(int slot, math::Vec3 const& delta);

  // Poses and rotations.
  void applyPose(Perso& perso);
  void applyPoses();
  void applyHeadRotation(int slot);
  void releaseBodyPartRotation(int slot, int part);
  void setSpeechPose(int slot, std::shared_ptr<formats::AnimBank const> pose);

  // Reading nodes.
  math::Vec3 modelPosition(int slot) const;
  // Rotation of the model's root after its pose; identity without a model.
  virtual std::array<float, 9> worldRotation(int slot);
  // Bounding radius of the character's model; 0 without a model.
  virtual float modelRadius(int slot);
  math::Vec3 bodyPartPosition(int slot, int part) const;
  bool fireNodeFrame(int slot, int k, bool reapplyPose, FireNodeFrame& out);
  bool headFrames(int a, int b, HeadFrames& out);

  // Node flags of a character's subtree.
  void setModelHiddenUnlessPinned(int slot, bool hidden);
  virtual void setModelRenderSuppressed(int slot, bool suppressed);
  void setModelSkipsRender(int slot, bool skips);

  // The scenario side's operations on the characters.
  // A scripted move group without a waiting context: the first call arms,
  // the next one acts (the carried object is put away while the world shows)
  // and disarms. `silent` keeps the message of the put-away object back.
  virtual void applyPendingSceneChange(CharacterHost& host, CharacterGlobals& globals, bool silent);
  // The action without a scenario answer; false when the scenario took it.
  virtual bool runDefaultAction(CharacterHost& host, CharacterGlobals& globals, Perso& perso);

 private:
  // The record of a slot with a model bound into a tree, and that tree.
  Perso* boundPerso(int slot, SceneNodeTree** tree);
  bool sceneSlotLoaded(int sceneSlot) const;
  void installFireNodes(Perso& perso, SceneNodeTree& tree);
  void rebuildRotation(Perso& perso);
  // Puts the root back as the head of its own model group.
  void unlinkToOwnGroup(Perso& perso);
  void setSubtreeFlags(int slot, uint32_t bits, bool set, uint32_t sparedBy);

  // Kept from game to game: the parts it is wired to, the body registry
  // (each body leaves it with its owner: a character when it is freed, a
  // vehicle with its traffic) and the warnings.
  ZoneBroadphase* zones_ = nullptr;
  CollisionEntries collisionEntries_{kBodyEntries, kMoverEntries};
  SceneGraph* sceneGraph_ = nullptr;
  SceneSlots* sceneSlots_ = nullptr;
  formats::ScenarioState* scenarioState_ = nullptr;
  PersoModelSource* modelSource_ = nullptr;
  std::vector<std::string> warnings_;
};

}  // namespace zalvern::game
