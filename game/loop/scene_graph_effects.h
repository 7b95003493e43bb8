#pragma once
// SceneGraphEffects: the scene-script commands acting on the loaded world.
// Every operation works for the area the scene graph is scripting: its node
// trees, the characters placed there, a collision test of a scripted object
// against the controlled character, the effects bound to the area's
// animation banks and the area's scene sounds. The parts it reaches are not
// owned and may be missing; then each operation gives its neutral answer
// (the own node tree, null, -1, false, or true for the effects), and nothing
// is reported.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "game/scene/script_effects.h"

namespace zalvern::audio {
class GameAudio;
}  // namespace zalvern::audio

namespace zalvern::game {

class CharacterPhysics;
class EffectSystem;
class PersoSystem;
class SceneGraph;

class SceneGraphEffects : public ScriptEffects {
 public:
  // Audible ranges of the two ways to start a scene sound.
  static constexpr float kSoundMinDistance = 78.0f;
  static constexpr float kSoundMaxDistance = 1170.0f;
  static constexpr float kNearSoundMinDistance = 0.0f;
  static constexpr float kNearSoundMaxDistance = 30.0f;
  // Bits of the 3DO node record's second word that a scripted object's
  // surface carries.
  static constexpr uint32_t kSurfaceDamages = 0x8;
  static constexpr uint32_t kSurfacePushes = 0x100;

  SceneNodeTree& nodeTree() override;
  SceneNodeTree* otherNodeTree() override;
  int findOrAddNode(std::string const& name) override;
  // Would the named node of the scripted area, moved by delta, run into the
  // controlled character? A damaging surface hurts the character and a
  // pushing one moves it; only the other surfaces block the move.
  bool moveBlocked(std::string const& nodeName, std::array<float, 3> const& delta) override;
  Perso* findCharacter(int node) override;
  void syncCharacterCollision(Perso& character) override;
  void applyCharacterPose(Perso& character) override;
  bool updateSfx(unsigned long long bank, int node, std::array<float, 3> const& delta, float frameCount,
                 float dt) override;
  bool hasSceneSound(unsigned sound, std::size_t soundCount) override;
  int playSceneSound(unsigned sound, bool flag, std::string const& nodeName) override;
  int playSceneSoundNear(unsigned sound, bool flag, std::string const& nodeName) override;
  int findSceneSoundInstance(unsigned sound, std::string const& nodeName) override;
  bool stopSceneSoundInstance(int instance) override;

  // The owner a sound started for a node of the area carries.
  static int32_t ownerTag(int area, int node);
  // Where the animated node's subtree holds the model node with a given hID
  // (the last one a depth-first walk meets): 0 when none, 1 for a root (its
  // world position), 2 for a child (its rotated world position, after the
  // subtree's transforms are applied).
  static std::function<int(int id, std::array<float, 3>& position)> nodePosition(SceneNodeTree& tree,
                                                                                 int animatedNode);

  // Damage to the character (slot, amount, point); not called while empty.
  std::function<int(int character, int amount, float const* point)> damageCharacter;
  // Moves answered as blocked; never reset.
  uint64_t blockedMoves = 0;
  SceneGraph* sceneGraph = nullptr;
  PersoSystem* persos = nullptr;
  EffectSystem* effects = nullptr;
  audio::GameAudio* audio = nullptr;
  CharacterPhysics* physics = nullptr;

 private:
  // The node tree of the scene graph's entry that holds the area, when it
  // has nodes; else null.
  SceneNodeTree* entryTree(int area) const;
  int scriptArea() const;
  int playSoundAt(unsigned sound, bool flag, std::string const& nodeName, float minDistance, float maxDistance);
};

}  // namespace zalvern::game
