#pragma once
// ScriptEffects: everything a scene-script command does to the world goes
// through it: node trees, characters, a collision test, the effects bound to
// animation banks and the scene sounds. The default bodies act on a private
// node tree, where a node name not yet known becomes a new root of group 0;
// they play no sound, run no effect and know no character, so that scripts
// run on their own.

#include <array>
#include <cstddef>
#include <string>

#include "game/scene/scene_node_tree.h"

namespace zalvern::game {

struct Perso;

class ScriptEffects {
 public:
  virtual ~ScriptEffects() = default;

  virtual SceneNodeTree& nodeTree() { return tree_; }
  virtual SceneNodeTree* otherNodeTree() { return nullptr; }
  virtual int findOrAddNode(std::string const& name) {
    int const found = tree_.find(name, 0);
    return found >= 0 ? found : tree_.addNode(name, -1);
  }
  virtual bool moveBlocked(std::string const& /*nodeName*/, std::array<float, 3> const& /*delta*/) { return false; }
  virtual Perso* findCharacter(int /*node*/) { return nullptr; }
  virtual void syncCharacterCollision(Perso& /*character*/) {}
  virtual void applyCharacterPose(Perso& /*character*/) {}
  virtual bool updateSfx(unsigned long long /*bank*/, int /*node*/, std::array<float, 3> const& /*delta*/,
                         float /*frameCount*/, float /*dt*/) {
    return true;
  }
  virtual bool hasSceneSound(unsigned /*sound*/, std::size_t /*soundCount*/) { return true; }
  virtual int playSceneSound(unsigned /*sound*/, bool /*flag*/, std::string const& /*nodeName*/) { return 0; }
  virtual int playSceneSoundNear(unsigned sound, bool flag, std::string const& nodeName) {
    return playSceneSound(sound, flag, nodeName);
  }
  virtual int findSceneSoundInstance(unsigned /*sound*/, std::string const& /*nodeName*/) { return -1; }
  virtual bool stopSceneSoundInstance(int /*instance*/) { return true; }

 private:
  SceneNodeTree tree_;
};

}  // namespace zalvern::game
