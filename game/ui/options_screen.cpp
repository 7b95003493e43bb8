/*
 * Ties the options pages to the UI system. The constructor fills the item table, and
 * bindHandlers() looks up page, group and row indices and registers callbacks into this object;
 * open() then lays out the main page for the screen below and enters it. From there input arrives
 * through the callbacks: listInput() finds the item behind the selected row, alters its fields and
 * passes it to change(), which applies it or marks it as pending. settingsChanged records that
 * something is unsaved and decides whether the confirmation page stays up.
 */
#include "game/ui/options_screen.h"

#include <algorithm>

#include "game/ui/option_items.h"
#include "game/ui/ui_flags.h"
#include "game/ui/ui_system.h"

namespace zalvern::game {
namespace {

// item() returns this by reference for a bad number, so it needs static storage. All its fields
// are 0, which reads as a choice with no choices.
OptionItem const kNoItem{};

}  // namespace

// Neither pointer is owned. The handlers capture this object, so it must stay alive as long as the
// UI system can call them.
OptionsScreen::OptionsScreen(ui::System& ui, Host& optionsHost) : system(&ui), host(&optionsHost) {
  items = initialOptionItems();
  bindHandlers();
}

void OptionsScreen::bindHandlers() {
  mainPage = system->pageIndex(kMainPageId);
  confirmPage = system->pageIndex(kConfirmPageId);
  listGroup = system->groupIndex(kListGroupId);
  confirmGroup = system->groupIndex(kConfirmGroupId);
  controlsPage = system->pageIndex(kControlsPageId);
  for (int i = 0; i < kListRows; ++i) {
    // Row ids lie kListRowStep apart: row 2 is 0x4DCDE8 + 144 = 0x4DCE78.
    listRows[static_cast<std::size_t>(i)] = system->elementIndex(kFirstListRowId + kListRowStep * static_cast<uint32_t>(i));
  }
  for (uint32_t key : kEnterKeys) {
    system->bindHandler(key, [this](ui::Instance& instance, int page) { return buildPage(instance, page); });
  }
  // The pages share one list group, so the selected row is kept in the page's extra field on
  // leaving. bindingDevice() depends on this for the controls page.
  auto saveSelection = [this](int pageRow) {
    ui::Page* page = system->pageAt(pageRow);
    ui::Group const* g = system->groupAt(listGroup);
    if (page != nullptr && g != nullptr) page->extra = g->selected;
  };
  system->bindHandler(kLeaveKey, [saveSelection](ui::Instance&, int page) {
    saveSelection(page);
    return 0;
  });
  system->bindHandler(kLayout0LeaveKey, [this, saveSelection](ui::Instance&, int page) {
    saveSelection(page);
    // apply() stores a changed binding without telling the game; this call hands the bindings
    // over.
    host->applyInputBindings();
    return 0;
  });
  system->bindHandler(kMainInputKey, [this](ui::Instance& instance, int page) { return mainPageInput(instance, page); });
  system->bindHandler(kListInputKey, [this](ui::Instance& instance, int group) { return listInput(instance, group); });
  system->bindHandler(kConfirmEnterKey, [this](ui::Instance& instance, int) {
    // With nothing unsaved there is nothing to confirm, so the page is skipped in favour of the
    // main page.
    if (settingsChanged != 0) {
      if (ui::Group* g = system->groupAt(confirmGroup)) g->selected = 1;
    } else {
      system->goToPage(instance, mainPage);
    }
    return 0;
  });
  system->bindHandler(kConfirmLeaveKey, [this](ui::Instance&, int) {
    // The flag is cleared on leaving, whether or not a save took place. Values that were already
    // applied stay in force.
    settingsChanged = 0;
    return 0;
  });
  system->bindHandler(kSaveKey, [this](ui::Instance& instance, int) {
    // A failed save keeps the confirmation page and what is still unsaved;
    // the host has reported why.
    if (!host->saveSettings().ok()) return 1;
    system->goToPage(instance, mainPage);
    return 1;
  });
}

OptionItem const& OptionsScreen::item(int n) const {
  return n >= 0 && n < kItemCount ? items[static_cast<std::size_t>(n)] : kNoItem;
}

int OptionsScreen::bindingDevice() const {
  ui::Page const* page = system->pageAt(controlsPage);
  if (page == nullptr) return 0;
  // Reads the row saved when the controls page was left: row 1 means keyboard, row 2 gamepad, and
  // any other value no choice yet.
  return page->extra == 1 ? kKeyboardDevice : page->extra == 2 ? kGamepadDevice : 0;
}

void OptionsScreen::open(ui::Instance& instance) {
  instance.page = mainPage;
  // The Sneak screen is tested first and wins if both are open. If neither is open, the instance
  // keeps the variant it came with.
  if (host->isScreenOpen(kSneakOptionsScreen)) instance.variant = 0;
  else if (host->isScreenOpen(kStartMenuScreen)) instance.variant = 1;
  // Clears the changed bit and sets apply at once, leaving the other bits alone: 5 becomes 6.
  // Without bit 1, change() would only mark items.
  for (OptionItem& it : items) it.f[33] = (it.f[33] & ~1) | 2;
  ui::Element const* source = system->elementAt(system->elementIndex(kColourSourceId));
  uint8_t const r = source != nullptr ? source->red : 255;
  uint8_t const g = source != nullptr ? source->green : 255;
  uint8_t const b = source != nullptr ? source->blue : 255;
  if (instance.variant == 0) {
    system->setGroupColour(listGroup, r, g, b);
    system->setGroupColour(confirmGroup, r, g, b);
    system->setGroupElementX(listGroup, 100);
    system->setGroupElementX(confirmGroup, 160);
    system->setGroupElementFlags(listGroup, ui::kFlags2 | ui::bit(9), true);
    system->setGroupElementFlags(confirmGroup, ui::kFlags2 | ui::bit(9), true);
    instance.hidden = 0;
    system->movePage(mainPage, 0, 0.0f, kSlideSelector);
  } else {
    system->setGroupColour(listGroup, r, g, b);
    system->setGroupColour(confirmGroup, 255, 255, 255);
    system->setGroupElementX(listGroup, 70);
    system->setGroupElementX(confirmGroup, 120);
    system->setGroupElementFlags(listGroup, ui::kFlags2 | ui::bit(9), false);
    system->setGroupElementFlags(confirmGroup, ui::kFlags2 | ui::bit(9), false);
    system->movePage(mainPage, 3, 0.0f, kSlideSelector);
  }
  // Entering comes last, after the page, variant and group layout have been set.
  system->enterPage(instance);
}

void OptionsScreen::slideMainPageOut() { system->movePage(mainPage, 3, kSlideMs, kSlideSelector); }

// Returns 1 when it acted on the input, else 0. Over a Sneak screen, left or right hands back the
// focus and back or close shuts that screen; over the start menu only back does anything.
int OptionsScreen::mainPageInput(ui::Instance& instance, int) {
  uint32_t const in = instance.input;
  if (instance.variant == 0) {
    if ((in & (ui::kInputLeft | ui::kInputRight)) != 0) {
      host->focusScreen(kSneakOptionsScreen);
      return 1;
    }
    if ((in & (ui::kInputBack | ui::kInputClose)) != 0) {
      host->closeScreenLater(kSneakOptionsScreen);
      return 1;
    }
    return 0;
  }
  if (instance.variant == 1 && (in & ui::kInputBack) != 0) {
    host->focusScreen(kStartMenuScreen);
    slideMainPageOut();
    return 1;
  }
  return 0;
}

// --- List input --------------------------------------------------------------

int OptionsScreen::listInput(ui::Instance& instance, int group) {
  int const pageBefore = instance.page;
  // During a capture the selection must not move, so the input goes on to the same binding row.
  if (capturing == 0) {
    int const moved = system->moveSelection(instance, group, ui::kInputUp, ui::kInputDown);
    // A row that led to another page has done its work.
    if (instance.page != pageBefore) return moved;
  }
  int const row = system->selectedElement(group);
  ui::Element const* e = system->elementAt(row);
  if (e == nullptr || e->value < 0 || e->value >= kItemCount) return 0;
  int const n = e->value;
  OptionItem& it = items[static_cast<std::size_t>(n)];
  uint32_t const in = instance.input;
  bool const left = (in & ui::kInputLeft) != 0;
  bool const right = (in & ui::kInputRight) != 0;
  bool const validate = (in & ui::kInputValidate) != 0;
  switch (it.f[0]) {
    case OptionItem::kSlider: {
      if (!left && !right && !validate) return 0;
      // The slider's value sits in f[23 + f[2]]. Volume sliders have f[2] at -1 and so use f[22].
      int const k = 23 + it.f[2];
      if (k < 0 || k >= OptionItem::kFields) return 0;
      int32_t& v = it.f[static_cast<std::size_t>(k)];
      // Validate steps up like right, and left wins if both are held. The ends hold: 95 goes up to
      // 100, 5 goes down to 0.
      v = left ? std::max(v - 10, 0) : std::min(v + 10, kSliderMax);
      change(n);
      return 1;
    }
    case OptionItem::kTitle:
      return 0;
    case OptionItem::kBinding:
      capture(instance, n, row);
      return 1;
    case OptionItem::kReset:
      if (validate) resetBindings(instance);
      return 1;
    case OptionItem::kBack:
      if (validate && instance.page == mainPage) {
        host->focusScreen(kStartMenuScreen);
        slideMainPageOut();
      }
      return 1;
    case OptionItem::kChoice:
    case OptionItem::kList: {
      if (!left && !right && !validate) return 0;
      int const count = std::max(it.f[1], 0);
      if (count == 0) return 0;
      // The selection wraps: with 3 choices, left from 0 gives 2 and right from 2 gives 0.
      if (left) it.f[2] = it.f[2] <= 0 ? count - 1 : it.f[2] - 1;
      else it.f[2] = it.f[2] >= count - 1 ? 0 : it.f[2] + 1;
      change(n);
      if (n == kRendererItem) {
        // The mode list is fetched again only after change() has dealt with the new renderer.
        rebuildDisplayModes();
        refresh(kResolutionItem);
      }
      return 1;
    }
    default:
      return 0;
  }
}

// The caller must have checked n. An item without the apply-at-once bit is only marked as changed;
// either way the confirmation page will see unsaved work.
void OptionsScreen::change(int n) {
  OptionItem& it = items[static_cast<std::size_t>(n)];
  if ((it.f[33] & 2) != 0) {
    apply(n);
    it.f[33] &= ~1;
  } else {
    it.f[33] |= 1;
  }
  settingsChanged = 1;
}

}  // namespace zalvern::game
