#pragma once
// The dialogue runtime as the character side reaches it.

namespace zalvern::game {

struct Perso;

class DialogueSystem {
 public:
  virtual ~DialogueSystem() = default;
  // Restarts the scripted scene object that a speaking character had to leave.
  virtual void restartCharacterScript(Perso& /*perso*/) {}
  // One step of the text menu.
  virtual void UpdateTextMenu(int /*stepType*/, int /*flags*/, int /*input*/) {}
};

}  // namespace zalvern::game
