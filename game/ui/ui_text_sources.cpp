/*
 * Turns element records and game state into the strings the screens show. elementText resolves one
 * element, trying its literal, then the text bank, then a hook found by key. The selection
 * functions start from a group id instead, find the selected element in the live System, and read
 * either its item's name through ObjectTextSource or its bank text. No state is kept here between
 * calls: what varies comes in through the source structs and the draw context, whose pointers must
 * stay valid for the call. The overloads that return a string wrap the ones that fill a caller's
 * buffer.
 */
#include "game/ui/ui_text_sources.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <fmt/format.h>

#include "game/ui/game_calendar.h"
#include "game/ui/text_layout.h"
#include "game/ui/ui_flags.h"
#include "game/ui/ui_system.h"

namespace zalvern::game::ui {
namespace {

// Bounds the scan of a literal, so one without a NUL in its first 256 bytes is cut there.
constexpr std::size_t kFixedTextLength = 256;
constexpr std::size_t kObjectNameLength = 32;

constexpr uint32_t kMultiplanSelectionGroup = 0x4E5670;
constexpr uint32_t kShopSelectionGroup = 0x4E3640;
constexpr uint32_t kMultiplanTextGroup = 0x4E53A0;
constexpr uint32_t kShopTextGroup = 0x4E3370;
constexpr uint32_t kSneakTabGroup = 0x4DE210;
constexpr uint32_t kSneakInventoryGroup = 0x4DE6F0;
constexpr uint32_t kSneakInventoryTab = 0x4DE040;

// The element selected in the group with that id; null when none.
Element const* selectedIn(System const& system, uint32_t groupId) {
  // An unknown group id needs no test here: groupIndex gives -1, which passes through both lookups
  // as "none" and ends as null.
  return system.elementAt(system.selectedElement(system.groupIndex(groupId)));
}

std::string bankTextOf(System const& system, TextBank const* bank, Element const* e) {
  if (e == nullptr) return {};
  // The row is recovered by pointer distance, so e must point into system.elements and not at a
  // copy of an element.
  return elementBankText(bank, system.elementView(static_cast<int>(e - system.elements.data())));
}

// Puts one space before the number: "Price" and 12 give "Price 12", and an empty text gives " 12".
std::string withNumber(std::string text, int n) { return text + fmt::format(" {}", n); }

}  // namespace

std::string textBankEntry(TextBank const* bank, int index, int section) {
  std::string out;
  textBankEntry(bank, index, section, out);
  return out;
}

void textBankEntry(TextBank const* bank, int index, int section, std::string& out) {
  out.clear();
  // Nothing to pick a section from: no text at all, not the pick's error.
  if (bank == nullptr || index < 0 || bank->empty()) return;
  // The entry is only viewed, not owned; the text is copied into out before returning.
  std::string_view const entry = bank->entry(index);
  if (section == -1) {
    out.assign(entry);
    return;
  }
  textSection(section, entry, out);
}

std::string elementBankText(TextBank const* bank, UiElementView const& view) {
  std::string out;
  elementBankText(bank, view, out);
  return out;
}

void elementBankText(TextBank const* bank, UiElementView const& view, std::string& out) {
  out.clear();
  if (view.textIndex < 0 || bank == nullptr || bank->empty()) return;
  // Bit 9 of flags3 overrides the element's section and asks for the whole entry, as section -1
  // does.
  bool const sectioned = view.textSection != -1 && (view.flags3 & bit(9)) == 0;
  textBankEntry(bank, view.textIndex, sectioned ? view.textSection : -1, out);
}

std::string elementText(UiElementView const& view, UiDrawContext const& context) {
  std::string out;
  elementText(view, context, out);
  return out;
}

void elementText(UiElementView const& view, UiDrawContext const& context, std::string& out) {
  out.clear();
  auto fallback = [&context, &out] {
    // A fallback character of 0 means none, and out stays empty.
    if (context.fallbackChar != 0) out.assign(1, context.fallbackChar);
  };
  if (view.fixedText != nullptr) {
    out.assign(view.fixedText, strnlen(view.fixedText, kFixedTextLength));
    return;
  }
  // Source 0 is tested before the hook lookup, so a hook registered under key 0 would not be
  // reached.
  if (view.textSource == 0) return fallback();
  if (view.textSource == kBankTextSource) return elementBankText(context.textBank, view, out);
  auto const hook = context.textHooks.find(view.textSource);
  if (hook == context.textHooks.end()) return fallback();
  // A key registered with an empty hook shows nothing. The hook's text is
  // copied, not moved: the kept string keeps its memory.
  if (hook->second) out.assign(hook->second(view));
}

std::string cutAtNul(std::string text) {
  std::size_t const nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return text;
}

std::string bestTimeName(formats::BestTime const& entry) {
  char const* bytes = reinterpret_cast<char const*>(entry.name.data());
  // The length limit matters for a name that fills the whole array, because no NUL follows it.
  return std::string(bytes, strnlen(bytes, entry.name.size()));
}

void ObjectTextSource::itemText(int index, unsigned flags, std::string& out) const {
  // Index -1 returns before out is touched, so a caller reusing a buffer must clear it first.
  if (index == -1) return;
  if ((flags & bit(12)) == 0) {
    objectName(index, out);
    return;
  }
  if (!overrideText) return;
  if (std::optional<std::string> text = overrideText(index)) out = std::move(*text);
}

void ObjectTextSource::objectName(int index, std::string& out) const {
  // With no list the old content of out stays, while an index outside an existing list clears it.
  if (listId == -1) return;
  if (index < 0 || index >= itemCount || !entry) {
    out.clear();
    return;
  }
  ObjectEntry const e = entry(index);
  // The 32-character limit applies to the name alone; the count is appended afterwards and can
  // make the text longer.
  out = cutAtNul(e.name.substr(0, kObjectNameLength));
  if ((e.flags & 0x20) == 0) return;
  // Types 2 to 6 of list 0 show a tally asked from typeCount, where a negative answer suppresses
  // the suffix; types 7 to 11 show the entry's own value in whichever list. In list 0, type 3 with
  // a tally of 4 gives "name - 4".
  if (listId == 0 && e.type > 1 && e.type < 7 && typeCount) {
    int const r = typeCount(e.type);
    if (r >= 0) out += fmt::format(" - {}", r);
  } else if (e.type >= 7 && e.type <= 11) {
    out += fmt::format(" - {}", e.value);
  }
}

int ObjectTextSource::itemState(int index) const {
  // Tested before the list id, so an empty row gives 0 even when there is no list.
  if (index == -1) return 0;
  if (listId == -1) return 3;
  if (index < 0 || index >= itemCount || !entry) return 0;
  int16_t const type = entry(index).type;
  if (type == 15) return 4;
  if (type == 16) return 5;
  return 2;
}

std::string selectedItemText(SelectionTextSource const& source, uint32_t groupId) {
  if (source.system == nullptr || source.objects == nullptr) return {};
  Element const* e = selectedIn(*source.system, groupId);
  // A list row with value -1 shows no item and gives an empty text.
  if (e == nullptr || e->value == -1) return {};
  std::string text;
  if ((e->flags & bit(12)) != 0) {
    if (source.objects->overrideText) text = source.objects->overrideText(e->value).value_or(std::string());
  } else {
    source.objects->objectName(e->value, text);
  }
  return cutAtNul(std::move(text));
}

std::string multiplanSelectionText(SelectionTextSource const& source) {
  return selectedItemText(source, kMultiplanSelectionGroup);
}

std::string shopSelectionText(SelectionTextSource const& source) {
  return selectedItemText(source, kShopSelectionGroup);
}

namespace {

std::string selectionElementText(SelectionTextSource const& source, uint32_t groupId) {
  // The override text wins before the system is looked at, so it shows even when no element is
  // selected.
  if (source.overrideSet != 0) return cutAtNul(source.override);
  if (source.system == nullptr) return {};
  return bankTextOf(*source.system, source.bank, selectedIn(*source.system, groupId));
}

}  // namespace

std::string multiplanElementText(SelectionTextSource const& source) {
  return selectionElementText(source, kMultiplanTextGroup);
}

std::string shopElementText(SelectionTextSource const& source) { return selectionElementText(source, kShopTextGroup); }

std::string shopPriceText(SelectionTextSource const& source, UiElementView const& view) {
  if (source.system == nullptr || source.objects == nullptr) return {};
  std::string const text = elementBankText(source.bank, view);
  Element const* e = selectedIn(*source.system, kShopSelectionGroup);
  if (e == nullptr) return {};
  int const v = e->value;
  ObjectTextSource const& objects = *source.objects;
  int price = 0;
  if (v != -1) {
    // Only a value that indexes the list is looked up; another value is itself taken as the price,
    // and -1 leaves the price 0.
    if (objects.listId != -1 && v >= 0 && v < objects.itemCount && objects.entry) price = objects.entry(v).price;
    else price = v;
  }
  // Variant 0 shows half the price in integer division, so 25 becomes 12; another variant shows it
  // in full.
  return withNumber(text, source.variant != 0 ? price : price / 2);
}

std::string sneakSelectionText(SelectionTextSource const& source, UiElementView const& /*view*/) {
  if (source.overrideSet != 0) return cutAtNul(source.override);
  if (source.system == nullptr) return {};
  System const& system = *source.system;
  Page const* page = system.pageAt(source.page);
  if (page == nullptr || page->focusedGroup < 0 || page->focusedGroup >= static_cast<int>(page->groups.size())) {
    return {};
  }
  // The focused group picks the element here, unlike the shop and multiplan texts, which use fixed
  // groups. Its id chooses the text below, and ids not listed there fall through to the selected
  // tab's text.
  Element const* e = system.elementAt(system.selectedElement(page->groups[static_cast<std::size_t>(page->focusedGroup)]));
  if (e == nullptr) return {};
  auto stat = [&source](int n) { return source.playerStat ? source.playerStat(n) : 0; };
  switch (e->id) {
    case 0x4DE380:
      return withNumber(bankTextOf(system, source.bank, e), stat(5));
    case 0x4DE338:
      return withNumber(bankTextOf(system, source.bank, e), stat(4));
    case 0x4DE3C8:
      return bankTextOf(system, source.bank, e);
    case 0x4DE230:
    case 0x4DE278:
    case 0x4DE2C0:
    case 0x4DE710:
      // The cast keeps the sign of the low 16 bits: 0xFFFF becomes -1, which textBankEntry answers
      // with an empty text.
      return textBankEntry(source.bank, static_cast<int16_t>(e->textWord & 0xFFFF), 1);
    default:
      break;
  }
  Element const* tab = selectedIn(system, kSneakTabGroup);
  if (tab == nullptr) return {};
  std::string text = bankTextOf(system, source.bank, tab);
  if (tab->id == kSneakInventoryTab) {
    Group const* inventory = system.groupAt(system.groupIndex(kSneakInventoryGroup));
    text += fmt::format("  ({} / 18)", inventory != nullptr ? inventory->listLength : 0);
  }
  return text;
}

std::string elementTextWithValue(TextBank const* bank, UiElementView const& view, int flag, int value) {
  if (flag <= 0) return {};
  return withNumber("{C}" + elementBankText(bank, view), value);
}

std::string elementTextWithCount(TextBank const* bank, UiElementView const& view, int flag, int count) {
  // Without the flag the element's own entry is ignored and entry 5 is shown; with it, only entry
  // 6 carries the count.
  if (flag <= 0) return textBankEntry(bank, 5, -1);
  if (view.textIndex == 6) return withNumber("{C}" + textBankEntry(bank, 6, -1), count);
  return textBankEntry(bank, view.textIndex, -1);
}

std::string appendNumberText(std::string text, int n) { return withNumber(std::move(text), n); }

std::string gameDateTimeText(int day, int time, int dayLength) {
  // Reduces a running time to the time within the day: 2500 with a day length of 1000 gives 500.
  // The zero test prevents a division by zero.
  int const timeOfDay = dayLength == 0 ? 0 : time % dayLength;
  return gameDateText(day) + " - " + gameTimeOfDayText(timeOfDay, dayLength);
}

int terminalPromptTextIndex(int type, bool onPromptPage, bool promptFlagA, bool promptFlagB, int selectedValue) {
  // The order of the tests is the priority. With both flags set, type 1 gives 4 on the prompt page
  // but 6 off it; with neither, it gives 5 on the page and selectedValue elsewhere. Types other
  // than 0 and 1 pass flag A by and reach the table.
  if (promptFlagA && onPromptPage) {
    if (type == 0) return 11;
    if (type == 1) return 4;
  }
  if (promptFlagB && type == 1) return 6;
  if (onPromptPage) {
    constexpr int kPromptOfType[7] = {12, 5, 6, 5, 1, 3, 2};
    return type >= 0 && type < 7 ? kPromptOfType[type] : -1;
  }
  return selectedValue;
}

}  // namespace zalvern::game::ui
