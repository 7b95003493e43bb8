#pragma once
// Where the text of an element comes from: the element's literal, an entry
// (or a bracketed section of one) of the screen's text bank, or a text hook
// that the frame builder registers under the element's text source key. The
// hooks compute their texts from the game's state through the functions
// here: object names and states of the shown object list, the selection
// texts of the Sneak, shop and multiplan screens, counts and prices, the
// game's date and time, and the terminal's prompt. A missing piece always
// gives an empty text; nothing is reported.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "formats/option_block.h"
#include "game/ui/text_bank.h"
#include "game/ui/ui_draw_context.h"

namespace zalvern::game::ui {

class System;

// Text source keys the drawing itself resolves.
inline constexpr uint32_t kBankTextSource = 0x476860;
inline constexpr uint32_t kItemTextSource = 0x42AA00;

struct ObjectEntry {
  std::string name;
  int16_t type = 0;
  uint16_t flags = 0;
  int32_t value = 0;
  int16_t price = 0;
};

// The object list shown by a screen, as its texts see it.
struct ObjectTextSource {
  int32_t listId = -1;  // -1: no list
  int32_t itemCount = 0;
  std::function<ObjectEntry(int)> entry;
  std::function<int(int)> typeCount;
  std::function<std::optional<std::string>(int)> overrideText;

  // The name of item `index`, or with flag bit 12 its override text (out is
  // left alone when there is none); nothing for index -1.
  void itemText(int index, unsigned flags, std::string& out) const;
  // The item's name, at most 32 characters and cut at a NUL, with its count
  // appended for the counted kinds.
  void objectName(int index, std::string& out) const;
  // 0 none, 2 object, 3 no list, 4 and 5 the two picture kinds.
  int itemState(int index) const;
};

// What the selection texts of one frame read.
struct SelectionTextSource {
  System const* system = nullptr;
  int32_t page = -1;     // page row of the instance
  int32_t variant = 0;   // not 0: the shop is buying
  TextBank const* bank = nullptr;
  uint8_t overrideSet = 0;
  std::string override;
  ObjectTextSource const* objects = nullptr;
  std::function<int(int)> playerStat;
};

// Entry `index` of the bank; with a section other than -1, that bracketed
// section of it.
std::string textBankEntry(TextBank const* bank, int index, int section);
std::string elementBankText(TextBank const* bank, UiElementView const& view);
// The text an element shows.
std::string elementText(UiElementView const& view, UiDrawContext const& context);
// The same three written into `out`, whose memory a caller that keeps it
// from frame to frame reuses.
void textBankEntry(TextBank const* bank, int index, int section, std::string& out);
void elementBankText(TextBank const* bank, UiElementView const& view, std::string& out);
void elementText(UiElementView const& view, UiDrawContext const& context, std::string& out);
std::string cutAtNul(std::string text);
// The name of a best-time entry: its 32 bytes up to the first NUL, all 32
// when none of them is one.
std::string bestTimeName(formats::BestTime const& entry);

std::string selectedItemText(SelectionTextSource const& source, uint32_t groupId);
std::string multiplanSelectionText(SelectionTextSource const& source);
std::string shopSelectionText(SelectionTextSource const& source);
std::string multiplanElementText(SelectionTextSource const& source);
std::string shopElementText(SelectionTextSource const& source);
std::string shopPriceText(SelectionTextSource const& source, UiElementView const& view);
std::string sneakSelectionText(SelectionTextSource const& source, UiElementView const& view);

std::string elementTextWithValue(TextBank const* bank, UiElementView const& view, int flag, int value);
std::string elementTextWithCount(TextBank const* bank, UiElementView const& view, int flag, int count);
std::string appendNumberText(std::string text, int n);
std::string gameDateTimeText(int day, int time, int dayLength);
// The text-bank entry of the terminal's prompt line; -1 none.
int terminalPromptTextIndex(int type, bool onPromptPage, bool promptFlagA, bool promptFlagB, int selectedValue);

}  // namespace zalvern::game::ui
