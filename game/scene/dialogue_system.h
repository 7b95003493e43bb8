#pragma once
// The dialogue runtime as the character side reaches it, and the text menu
// record it fills for the overlay that draws the dialogue's lines and choices.

#include <cstdint>
#include <string>
#include <vector>

namespace zalvern::game {

struct Perso;

// One entry of the text menu: its box is relative to the menu's x and to the
// running line position.
struct TextMenuLine {
  uint32_t selected = 0;  // 1: highlighted
  uint32_t colour = 0;    // 0xRRGGBB
  std::string text;       // raw Windows-1252 bytes
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// A choice offered by the text menu: the answer's index in its line (0 to 3).
struct DialogueChoice {
  int32_t choiceIndex = 0;
  std::string text;
};

// The text menu of the dialogue, as the overlay draws it.
struct DialogueTextMenu {
  // arrows: 1 more above, 2 more below, 3 both.
  static constexpr int32_t kMoreAbove = 1;
  static constexpr int32_t kMoreBelow = 2;
  // frameStyle values with frames of their own.
  static constexpr uint32_t kGreyFrame = 0x808080;
  static constexpr uint32_t kChoiceFrame = 0x80002040;
  // Where the overlay lays the menu out: its entries start kGreyFrameLift
  // above menuTop under the grey frame and kChoiceFrameLift above it under
  // the choice frame; the frame begins kFrameMargin above the first entry and
  // ends kFrameInset short of the text area's bottom.
  static constexpr int32_t kGreyFrameLift = 4;
  static constexpr int32_t kChoiceFrameLift = 32;
  static constexpr int32_t kFrameMargin = 8;
  static constexpr int32_t kFrameInset = 18;

  bool menuActive = false;
  int32_t menuTop = 0;
  int32_t scroll = 0;
  int32_t scrollMax = 0;
  int32_t arrows = 0;
  uint32_t frameStyle = 0;
  std::vector<TextMenuLine> menuLines;
  std::vector<DialogueChoice> choices;
  int32_t selected = 0;
};

class DialogueSystem {
 public:
  virtual ~DialogueSystem() = default;
  // Restarts the scripted scene object that a speaking character had to leave.
  virtual void restartCharacterScript(Perso& /*perso*/) {}
  // One step of the text menu: the step type the character updater made of
  // the menu state, and the input bits (0x04 up, 0x08 down, 0x10 validate).
  virtual void UpdateTextMenu(int /*type*/, unsigned /*flags*/) {}
};

}  // namespace zalvern::game
