#pragma once
// The game's dialogue scenes: a dialogue of IAM/DIALOG is loaded and started
// with a speaking character; each line shows its text, plays its speech and
// places its two cameras; its answers are offered as a text menu (each behind
// an optional condition script), the chosen answer's script runs in the Tag
// machine and its next line follows, until an answer ends the dialogue. The
// character updater drives it each step through the text-menu state of the
// character globals; the session fills the hooks.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/dialog.h"
#include "formats/iam_archive.h"
#include "formats/result.h"
#include "game/scene/camera.h"
#include "game/scene/dialogue_system.h"

namespace zalvern {
class GameFiles;
}  // namespace zalvern

namespace zalvern::vm {
class TagVm;
}  // namespace zalvern::vm

namespace zalvern::game {

class CharacterUpdater;
class PersoSystem;
class SceneGraph;
class SceneSlotServices;

// The dialogue of one game: the loaded dialogue, its line and speaker, the
// text menu and the dialogue camera. Put back whole by
// DialogueRuntime::resetForNewGame.
struct DialogueRuntimePlay {
  int32_t speakerSlot = -1;
  int32_t dialogueCharacter = -1;
  int32_t currentLine = 0;
  DialogueTextMenu menu;
  std::string currentText;
  bool hideText = false;
  bool speaking = false;
  CameraEntity cameraEntity;

 protected:
  std::shared_ptr<formats::Dialog const> dialogue_;
};

class DialogueRuntime : public DialogueSystem, public DialogueRuntimePlay {
 public:
  // Input bits of the text menu.
  static constexpr unsigned kUp = 0x04;
  static constexpr unsigned kDown = 0x08;
  static constexpr unsigned kValidate = 0x10;
  // The ticks a line's second camera travels from its first.
  static constexpr float kCameraTravel = 160.0f;

  DialogueRuntime(GameFiles const& files, SceneSlotServices& slots, SceneGraph* graph, PersoSystem& persos,
                  CharacterUpdater& updater, vm::TagVm& vm)
      : files_(files), slots_(slots), graph_(graph), persos_(persos), updater_(updater), vm_(vm) {}

  // Hooks; an empty hook is skipped.
  std::function<void()> dialogueEnded;  // empty: EndDialogue
  std::function<void(char const* routine, int lineId, int index, int a, int b)> trace;
  std::function<bool(int characterSlot, std::string const& morphName)> speak;  // true: a voice plays
  std::function<void()> stopSpeech;
  std::function<int()> fallbackSpeaker;
  std::function<void()> dialogueLoaded;
  std::function<std::pair<int, int>()> textAreaSize;  // empty: 640 x 480
  std::function<int(int left, int top, int right, int bottom, std::string const& text)> drawDialogueText;
  std::function<bool()> subtitlesEnabled;  // empty: false

  // Loads dialogue n of IAM/DIALOG and starts it with its owner.
  Result<bool> LoadDialogFile(int dialogue);
  Result<bool> StartDialogueScene(int characterSlot, int lineId);
  void UpdateTextMenu(int type, unsigned flags) override;
  void EndDialogue();
  // Whether a dialogue runs: from its start to its end, whatever takes the
  // player meanwhile (a picture or a screen that one of its scripts shows).
  bool running() const;
  // Slot -1: the fallback speaker. A slot that holds no character only stops
  // the speech that plays.
  void startSpeech(int characterSlot, std::string const& morphFile);
  void restartCharacterScript(Perso& character) override;
  // Runs a line script at once; with wantResult the value it leaves on its
  // stack (1 when no context is free).
  int runDialogueScript(unsigned offset, bool wantResult);
  void SetupDialogCamera(int firstCamera, int secondCamera, int controlledSlot, int dialogueCharacter);
  void reportError(std::string message) { errors.push_back(std::move(message)); }

  std::shared_ptr<formats::Dialog const> const& dialogue() const { return dialogue_; }

  // A new game has no dialogue of the last one: its dialogue, lines, text
  // menu and camera go (EndDialogue, which a dialogue under way gets first,
  // leaves its player).
  void resetForNewGame() { static_cast<DialogueRuntimePlay&>(*this) = {}; }

  // Kept from game to game: the errors, the hooks and the parts it is wired
  // to, and the dialogue archive, read once.
  std::vector<std::string> errors;

 private:
  formats::DialogLine const* findLine(int id) const;
  // The "missing" error and the idle state.
  void lineMissing(int id);
  void showLine(formats::DialogLine const& line, bool traced);
  bool buildChoices();
  void endOfDialogue();
  void applyCamera(formats::CameraRecord const& record, float travelTime, int controlledSlot, int dialogueCharacter);
  std::pair<int, int> areaSize() const;
  int measure(int left, int top, int right, int bottom, std::string const& text) const;
  void traced(char const* routine, int index = 0) const;
  int32_t& state();

  GameFiles const& files_;
  SceneSlotServices& slots_;
  SceneGraph* graph_;
  PersoSystem& persos_;
  CharacterUpdater& updater_;
  vm::TagVm& vm_;
  std::optional<formats::IamArchive> archive_;
};

}  // namespace zalvern::game
