#include "game/ui/options_screen.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "game/ui/option_items.h"
#include "game/ui/ui_flags.h"
#include "game/ui/ui_system.h"

namespace zalvern::game {
namespace {

constexpr uint32_t kMainPageId = 0x4DD438;
constexpr uint32_t kConfirmPageId = 0x4DD3D0;
constexpr uint32_t kVideoPageId = 0x4DD4A0;
constexpr uint32_t kControlsPageId = 0x4DD5D8;
constexpr uint32_t kLayoutsPageId = 0x4DD640;
constexpr uint32_t kLayout0PageId = 0x4DD6A8;
constexpr uint32_t kLayout1PageId = 0x4DD710;
constexpr uint32_t kLayout2PageId = 0x4DD778;
constexpr uint32_t kLayout3PageId = 0x4DD7E0;
constexpr uint32_t kListGroupId = 0x4DD2A8;
constexpr uint32_t kConfirmGroupId = 0x4DD3B0;
constexpr uint32_t kFirstListRowId = 0x4DCDE8;
constexpr uint32_t kListRowStep = 72;
constexpr uint32_t kColourSourceId = 0x4DE0D0;

constexpr uint32_t kEnterKeys[] = {0x491200, 0x4913F0, 0x491640, 0x491810, 0x4919E0,   0x4926C0,   0x492890, 0x491BB0,
                                   0x491DA0, 0x492000, 0x492240, 0x492480, 0xE0000101, 0xE0000103, 0xE0000105};
constexpr uint32_t kLeaveKey = 0x492A60;
constexpr uint32_t kLayout0LeaveKey = 0x491FE0;
constexpr uint32_t kMainInputKey = 0x492AD0;
constexpr uint32_t kListInputKey = 0x492DA0;
constexpr uint32_t kConfirmEnterKey = 0x492A70;
constexpr uint32_t kConfirmLeaveKey = 0x492AA0;
constexpr uint32_t kSaveKey = 0x492AB0;

constexpr int kStartMenuScreen = 29;
constexpr int kSneakOptionsScreen = 9;
constexpr int kBackItem = 72;
constexpr int kResetItem = 73;
constexpr int kResolutionItem = 2;
constexpr int kRendererItem = 8;
constexpr int kKeyboardDevice = 1;
constexpr int kGamepadDevice = 2;
constexpr int kFontTitle = 83;
constexpr int kFontRow = 74;
constexpr int kInputPauseKind = 6;
constexpr int kInputPauseMs = 500;
constexpr int kSlideMs = 15;
constexpr uint32_t kSlideSelector = ui::kFlags2 | ui::bit(16);
constexpr int kMaxBinding = 55;

struct Slot {
  int item;         // -1 none
  uint32_t target;  // page id the row leads to; 0 none
};
struct OptionsPage {
  uint32_t id;
  std::array<Slot, 16> slots;
};

constexpr Slot N{-1, 0};
constexpr uint32_t kBack = kConfirmPageId;

// clang-format off
constexpr OptionsPage kOptionsPages[] = {
    {kMainPageId, {{{1, kVideoPageId}, {91, 0xE0000104}, {9, 0x4DD508}, {14, 0x4DD570}, {19, kControlsPageId},
                    {87, 0xE0000102}, {76, 0xE0000100}, N, N, N, N, N, N, N, N, N}}},
    {kVideoPageId, {{{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {72, kBack},
                     N, N, N, N, N, N, N}}},
    {0x4DD508, {{{9, 0}, {10, 0}, {11, 0}, {12, 0}, {13, 0}, {72, kBack}, N, N, N, N, N, N, N, N, N, N}}},
    {0x4DD570, {{{14, 0}, {16, 0}, {17, 0}, {18, 0}, {72, kBack}, N, N, N, N, N, N, N, N, N, N, N}}},
    {kControlsPageId, {{{19, 0}, {20, kLayoutsPageId}, {21, kLayoutsPageId}, {22, 0x4DD848}, {72, kBack},
                        N, N, N, N, N, N, N, N, N, N, N}}},
    {kLayoutsPageId, {{N, {28, kLayout0PageId}, {39, kLayout1PageId}, {47, kLayout2PageId}, {61, kLayout3PageId},
                       {72, kControlsPageId}, N, N, N, N, N, N, N, N, N, N}}},
    {kLayout0PageId, {{{28, 0}, N, N, N, N, {33, 0}, {34, 0}, {35, 0}, {36, 0}, {37, 0}, {38, 0}, {73, 0},
                       {72, kLayoutsPageId}, N, N, N}}},
    {kLayout1PageId, {{{39, 0}, N, N, N, N, {44, 0}, {45, 0}, {46, 0}, {73, 0}, {72, kLayoutsPageId},
                       N, N, N, N, N, N}}},
    {kLayout2PageId, {{{47, 0}, N, N, {50, 0}, {51, 0}, {52, 0}, {53, 0}, {54, 0}, {55, 0}, {56, 0}, N, N, {59, 0},
                       {60, 0}, {73, 0}, {72, kLayoutsPageId}}}},
    {kLayout3PageId, {{{61, 0}, N, N, {64, 0}, {65, 0}, N, N, {68, 0}, {69, 0}, {70, 0}, {71, 0}, {73, 0},
                       {72, kLayoutsPageId}, N, N, N}}},
    {0x4DD848, {{{22, 0}, {23, 0}, {24, 0}, {25, 0}, {72, kControlsPageId}, N, N, N, N, N, N, N, N, N, N, N}}},
    {0x4DD8B0, {{{26, 0}, {27, 0}, {72, kControlsPageId}, N, N, N, N, N, N, N, N, N, N, N, N, N}}},
    {0xE0000104, {{{91, 0}, {80, 0}, {93, 0}, {74, 0}, {75, 0}, {92, 0}, {81, 0}, {82, 0}, {83, 0}, {84, 0},
                   {85, 0}, {72, kBack}, N, N, N, N}}},
    {0xE0000100, {{{76, 0}, {90, 0}, {77, 0}, {78, 0}, {86, 0}, {72, kBack}, N, N, N, N, N, N, N, N, N, N}}},
    {0xE0000102, {{{87, 0}, {79, 0}, {88, 0}, {89, 0}, {72, kBack}, N, N, N, N, N, N, N, N, N, N, N}}},
};

// Rows that only the keyboard device shows: {page id, slot, item}.
struct KeyboardRow {
  uint32_t page;
  int slot;
  int item;
};
constexpr KeyboardRow kKeyboardRows[] = {
    {kLayout0PageId, 1, 29}, {kLayout0PageId, 2, 30}, {kLayout0PageId, 3, 31}, {kLayout0PageId, 4, 32},
    {kLayout1PageId, 1, 40}, {kLayout1PageId, 2, 41}, {kLayout1PageId, 3, 42}, {kLayout1PageId, 4, 43},
    {kLayout2PageId, 1, 48}, {kLayout2PageId, 2, 49}, {kLayout2PageId, 10, 57}, {kLayout2PageId, 11, 58},
    {kLayout3PageId, 1, 62}, {kLayout3PageId, 2, 63}, {kLayout3PageId, 5, 66}, {kLayout3PageId, 6, 67},
};

// The English and French engine labels (French in UTF-8).
constexpr std::array<std::pair<char const*, char const*>, kEngineLabelCount> kEngineLabelTable{{
    {"Texture Filtering", "Filtrage des textures"}, {"Bilinear", "Bilin\xC3\xA9" "aire"},
    {"Nearest", "Au plus proche"}, {"Supersampling", "Sur\xC3\xA9" "chantillonnage"}, {"2x", "2x"}, {"4x", "4x"},
    {"Interface Enhancement", "Am\xC3\xA9liorations interface"},
    {"Font Scaling", "Mise \xC3\xA0 l'\xC3\xA9" "chelle des polices"},
    {"Vector Rune Font", "Police runique vectorielle"}, {"Right Stick Aiming", "Vis\xC3\xA9" "e au stick droit"},
    {"Widescreen", "\xC3\x89" "cran large"}, {"Enhanced Lighting", "\xC3\x89" "clairage am\xC3\xA9lior\xC3\xA9"},
    {"Ambient Occlusion", "Occlusion ambiante"}, {"Smooth Light Transitions", "Transitions de lumi\xC3\xA8re douces"},
    {"Film Grain", "Grain de pellicule"}, {"Crowd Detail", "D\xC3\xA9tail de la foule"}, {"Original", "Original"},
    {"Max", "Max"}, {"Loading Logo", "Logo de chargement"}, {"Joypad Enhancement", "Am\xC3\xA9liorations manette"},
    {"Left Stick Sensitivity", "Sensibilit\xC3\xA9 stick gauche"},
    {"Right Stick Sensitivity", "Sensibilit\xC3\xA9 stick droit"}, {"Subtitles", "Sous-titres"},
    {"Video Enhancement", "Am\xC3\xA9liorations vid\xC3\xA9o"}, {"MSAA", "MSAA"}, {"8x", "8x"},
    {"Frame Rate", "Fr\xC3\xA9quence d'images"}, {"30 fps", "30 fps"}, {"60 fps", "60 fps"},
}};
// clang-format on

OptionsPage const* findOptionsPage(uint32_t id) {
  for (OptionsPage const& p : kOptionsPages) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

bool isBindingPage(uint32_t id) {
  return id == kLayout0PageId || id == kLayout1PageId || id == kLayout2PageId || id == kLayout3PageId;
}

int engineIndexOf(int32_t key) {
  uint32_t const k = static_cast<uint32_t>(key);
  if (k < kEngineKeyBase || k >= kEngineKeyBase + 2u * kEngineSettingCount) return -1;
  return static_cast<int>((k - kEngineKeyBase) / 2u);
}

int32_t attenuationToSlider(int32_t attenuation) {
  return attenuation <= 40 ? static_cast<int32_t>(std::trunc(100.0 - attenuation * 2.5)) : 0;
}

int32_t sliderToAttenuation(int32_t value) { return static_cast<int32_t>(std::trunc((100 - value) * 0.4)); }

OptionItem const kNoItem{};

}  // namespace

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
    listRows[static_cast<std::size_t>(i)] = system->elementIndex(kFirstListRowId + kListRowStep * static_cast<uint32_t>(i));
  }
  for (uint32_t key : kEnterKeys) {
    system->bindHandler(key, [this](ui::Instance& instance, int page) { return buildPage(instance, page); });
  }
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
    host->applyInputBindings();
    return 0;
  });
  system->bindHandler(kMainInputKey, [this](ui::Instance& instance, int page) { return mainPageInput(instance, page); });
  system->bindHandler(kListInputKey, [this](ui::Instance& instance, int group) { return listInput(instance, group); });
  system->bindHandler(kConfirmEnterKey, [this](ui::Instance& instance, int) {
    if (settingsChanged != 0) {
      if (ui::Group* g = system->groupAt(confirmGroup)) g->selected = 1;
    } else {
      system->goToPage(instance, mainPage);
    }
    return 0;
  });
  system->bindHandler(kConfirmLeaveKey, [this](ui::Instance&, int) {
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
  return page->extra == 1 ? kKeyboardDevice : page->extra == 2 ? kGamepadDevice : 0;
}

void OptionsScreen::open(ui::Instance& instance) {
  instance.page = mainPage;
  if (host->isScreenOpen(kSneakOptionsScreen)) instance.variant = 0;
  else if (host->isScreenOpen(kStartMenuScreen)) instance.variant = 1;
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
  system->enterPage(instance);
}

// --- Pages -------------------------------------------------------------------

void OptionsScreen::emptyRow(int row) {
  ui::Element* e = system->elementAt(row);
  if (e == nullptr) return;
  e->value = -1;
  e->targetPage = -1;
  e->flags3 &= ~(ui::bit(2) | ui::bit(3) | ui::bit(4));
  e->flags2 &= ~ui::bit(3);
  e->flags3 |= ui::bit(0);
  e->flags |= ui::bit(2);
}

void OptionsScreen::showItem(ui::Instance&, int, int row, int n, uint32_t targetPageId) {
  ui::Element* e = system->elementAt(row);
  if (e == nullptr) return;
  refresh(n);
  OptionItem const& it = item(n);
  e->value = n;
  e->targetPage = targetPageId != 0 ? system->pageIndex(targetPageId) : -1;
  e->flags3 &= ~(ui::bit(2) | ui::bit(3) | ui::bit(4));
  e->flags2 &= ~ui::bit(3);
  e->flags3 |= ui::bit(0);
  int font = kFontRow;
  bool skipped = false;
  switch (it.f[0]) {
    case OptionItem::kTitle:
      e->flags3 |= ui::bit(4);
      font = kFontTitle;
      if (e->targetPage == -1) {
        e->flags2 |= ui::bit(3);
        e->flags3 &= ~ui::bit(0);
        skipped = true;
      }
      break;
    case OptionItem::kBack:
      e->flags3 |= ui::bit(4);
      font = kFontTitle;
      break;
    case OptionItem::kReset:
      e->flags3 |= ui::bit(4);
      break;
    default:
      e->flags3 |= ui::bit(3);
      break;
  }
  e->fontWord = (e->fontWord & ~0xFF) | font;
  ui::applyFlagMask(e->flags, ui::bit(2), skipped);
}

int OptionsScreen::buildPage(ui::Instance& instance, int pageRow) {
  ui::Page* page = system->pageAt(pageRow);
  if (page == nullptr) return 0;
  OptionsPage const* layout = findOptionsPage(page->id);
  if (layout == nullptr) return 0;
  if (page->id == kVideoPageId) {
    driverNames.assign(1, host->gpuDriverName());
    currentDriver = 0;
    driversLoaded = 1;
    refresh(kRendererItem);
    rebuildDisplayModes();
  }
  int const device = bindingDevice();
  std::array<bool, kListRows> shown{};
  for (int s = 0; s < kListRows; ++s) {
    int const row = listRows[static_cast<std::size_t>(s)];
    Slot slot = layout->slots[static_cast<std::size_t>(s)];
    if (page->id == kMainPageId && s == 7) slot = {instance.variant == 1 ? kBackItem : -1, 0};
    if (page->id == kLayoutsPageId && s == 0) slot = {device == kKeyboardDevice ? 20 : device == kGamepadDevice ? 21 : -1, 0};
    for (KeyboardRow const& k : kKeyboardRows) {
      if (k.page == page->id && k.slot == s) slot = {device == kKeyboardDevice ? k.item : -1, 0};
    }
    if (slot.item < 0) {
      emptyRow(row);
      continue;
    }
    showItem(instance, pageRow, row, slot.item, slot.target);
    shown[static_cast<std::size_t>(s)] = true;
  }

  // The selection: where the page was left, else the first row that can take it.
  ui::Group* g = system->groupAt(listGroup);
  if (g != nullptr) {
    auto rowSkipped = [this](int s) {
      ui::Element const* e = system->elementAt(listRows[static_cast<std::size_t>(s)]);
      return e == nullptr || (e->flags & ui::bit(2)) != 0;
    };
    int sel = page->extra;
    if (sel == 0 && rowSkipped(0)) sel = 1;
    if (sel < 0 || sel >= kListRows) sel = 0;
    ui::Element const* e = system->elementAt(listRows[static_cast<std::size_t>(sel)]);
    if (e == nullptr || e->value == kBackItem || e->value < 0) {
      for (int s = 0; s < kListRows; ++s) {
        if (!rowSkipped(s)) {
          sel = s;
          break;
        }
      }
    }
    g->selected = sel;
  }

  int const a = static_cast<int>(std::count(shown.begin(), shown.end(), true));
  int const step = a < 2 ? 0 : ((a < 4 ? -140 : 0) - 20 * a + 280) / (a - 1) + 20;
  int y = instance.variant == 0 ? 80 : 120;
  for (int s = 0; s < kListRows; ++s) {
    if (!shown[static_cast<std::size_t>(s)]) continue;
    if (ui::Element* e = system->elementAt(listRows[static_cast<std::size_t>(s)])) e->y = static_cast<int16_t>(y);
    y += step;
  }
  instance.input = 0;
  capturing = 0;
  if (isBindingPage(page->id) && system->delayedAction) system->delayedAction(kInputPauseKind, kInputPauseMs, instance);
  return 0;
}

void OptionsScreen::slideMainPageOut() { system->movePage(mainPage, 3, kSlideMs, kSlideSelector); }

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
      int const k = 23 + it.f[2];
      if (k < 0 || k >= OptionItem::kFields) return 0;
      int32_t& v = it.f[static_cast<std::size_t>(k)];
      v = left ? std::max(v - 10, 0) : std::min(v + 10, 100);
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
      if (left) it.f[2] = it.f[2] <= 0 ? count - 1 : it.f[2] - 1;
      else it.f[2] = it.f[2] >= count - 1 ? 0 : it.f[2] + 1;
      change(n);
      if (n == kRendererItem) {
        rebuildDisplayModes();
        refresh(kResolutionItem);
      }
      return 1;
    }
    default:
      return 0;
  }
}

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

// --- Applying and refreshing -------------------------------------------------

void OptionsScreen::apply(int n) {
  OptionItem const& it = items[static_cast<std::size_t>(n)];
  formats::GameSettingsBlock& o = host->settings();
  int32_t const d = it.value();
  int const engine = engineIndexOf(it.f[3]);
  if (engine >= 0) {
    if ((it.f[3] - static_cast<int32_t>(kEngineKeyBase)) % 2 != 0) return;  // a refresh key
    setEngineSetting(host->engineSettings(), engine, d);
    host->applySettings();
    return;
  }
  switch (it.f[3]) {
    case kResolutionSetting: {
      int const s = it.f[2];
      if (s >= 0 && s < static_cast<int>(displayModes.size())) {
        Host::DisplayMode const& m = displayModes[static_cast<std::size_t>(s)];
        o.screenWidth = static_cast<uint16_t>(m.width);
        o.screenHeight = static_cast<uint16_t>(m.height);
        host->setDisplayMode(m.width, m.height);
      }
      break;
    }
    case kViewDistanceSetting: o.viewDistancePercent = std::min(d, 200); break;
    case kSkySetting: o.skyEnabled = static_cast<uint8_t>(d); break;
    case kShadowsSetting: o.shadowsEnabled = static_cast<uint8_t>(d); break;
    case kCrowdDensitySetting: o.crowdDensity = static_cast<uint8_t>(d); break;
    case kRenderQualitySetting: o.renderQuality = static_cast<uint8_t>(d); break;
    case kSpatialSoundSetting:
      o.spatialSound = static_cast<uint8_t>(d);
      host->setSpatialSound(d != 0);
      break;
    case kGameFlag25Setting: o.gameFlag25 = static_cast<uint8_t>(d); break;
    case kGameFlag30Setting: o.gameFlag30 = static_cast<uint8_t>(d); break;
    case kMouseOptionSetting: o.mouseOption = static_cast<uint8_t>(d); break;
    case kOption37Setting: o.option37 = static_cast<uint8_t>(d); break;
    case kDuelLevelSetting: o.duelLevel = static_cast<uint16_t>(d); break;
    case kShootLevelSetting: o.shootLevel = static_cast<uint16_t>(d); break;
    case kVoiceSetting:
      o.voiceAttenuation = sliderToAttenuation(d);
      host->playVoiceSample();
      break;
    case kMusicSetting: o.musicAttenuation = sliderToAttenuation(d); break;
    case kEffectsSetting: o.effectsAttenuation = sliderToAttenuation(d); break;
    case kMouseXSetting: o.mouseSensitivityX = static_cast<uint16_t>(d); break;
    case kMouseYSetting: o.mouseSensitivityY = static_cast<uint16_t>(d); break;
    case kRendererSetting:
      if (it.f[2] >= 0 && it.f[2] < it.f[1]) {
        o.rendererChoice = static_cast<uint8_t>(it.f[2]);
        o.rendererChoice2 = 0;
      }
      for (int k = 3; k <= 7; ++k) refresh(k);
      break;
    case kBindingSetting: {
      int const t = it.f[23] * 14 + it.f[28];
      if (t >= 0 && t <= kMaxBinding) {
        o.keyboardBindings[static_cast<std::size_t>(t)] = it.f[24];
        o.gamepadBindings[static_cast<std::size_t>(t)] = it.f[25];
        o.mouseBindings[static_cast<std::size_t>(t)] = it.f[26];
      }
      return;  // the bindings go to the game when the layout page is left
    }
    default:
      return;
  }
  host->applySettings();
}

void OptionsScreen::refresh(int n) {
  if (n < 0 || n >= kItemCount) return;
  OptionItem& it = items[static_cast<std::size_t>(n)];
  formats::GameSettingsBlock const& o = host->settings();
  auto selectValue = [&it](int32_t value) {
    int const count = std::max(it.f[1], 0);
    it.f[2] = value >= count ? count - 1 : value;
  };
  int const engine = engineIndexOf(it.f[4]);
  if (engine >= 0) {
    int32_t const value = engineSettingValue(host->engineSettings(), engine);
    if (engine == kEngineMsaa) {
      rebuildMsaaChoices(it);
    } else if (it.f[0] == OptionItem::kSlider) {
      it.f[2] = 0;
      it.f[23] = value;
    } else {
      it.f[2] = 0;
      for (int c = 0; c < std::min(it.f[1], 5); ++c) {
        if (it.f[23 + c] == value) it.f[2] = c;
      }
    }
    return;
  }
  switch (it.f[4]) {
    case kViewDistanceSetting: {
      int const count = std::max(it.f[1], 1);
      it.f[2] = count - 1;
      for (int c = 0; c < count; ++c) {
        if (it.f[23 + c] >= o.viewDistancePercent) {
          it.f[2] = c;
          break;
        }
      }
      break;
    }
    case kSkySetting: selectValue(o.skyEnabled); break;
    case kShadowsSetting: selectValue(o.shadowsEnabled); break;
    case kCrowdDensitySetting: selectValue(o.crowdDensity); break;
    case kRenderQualitySetting: selectValue(o.renderQuality); break;
    case kSpatialSoundSetting: selectValue(o.spatialSound); break;
    case kGameFlag25Setting: selectValue(o.gameFlag25); break;
    case kGameFlag30Setting: selectValue(o.gameFlag30); break;
    case kMouseOptionSetting: selectValue(o.mouseOption); break;
    case kOption37Setting: selectValue(o.option37); break;
    case kDuelLevelSetting: selectValue(o.duelLevel); break;
    case kShootLevelSetting: selectValue(o.shootLevel); break;
    case kVoiceSetting:
    case kMusicSetting:
    case kEffectsSetting: {
      int32_t const att = it.f[4] == kVoiceSetting   ? o.voiceAttenuation
                          : it.f[4] == kMusicSetting ? o.musicAttenuation
                                                     : o.effectsAttenuation;
      it.f[2] = -1;
      it.f[22] = attenuationToSlider(att);
      break;
    }
    case kMouseXSetting: it.f[23] = o.mouseSensitivityX; break;
    case kMouseYSetting: it.f[23] = o.mouseSensitivityY; break;
    case kResolutionSetting:
      if (modesLoaded != 0) {
        it.f[1] = static_cast<int32_t>(modeTexts.size());
        it.f[2] = currentMode >= 0 && currentMode < it.f[1] ? currentMode : it.f[1] - 1;
      }
      break;
    case kRendererSetting:
      if (driversLoaded != 0) {
        it.f[1] = static_cast<int32_t>(driverNames.size());
        it.f[2] = currentDriver >= 0 && currentDriver < it.f[1] ? currentDriver : it.f[1] - 1;
      }
      break;
    case kBindingSetting: {
      int const t = it.f[23] * 14 + it.f[28];
      if (t >= 0 && t <= kMaxBinding) {
        it.f[24] = o.keyboardBindings[static_cast<std::size_t>(t)];
        it.f[25] = o.gamepadBindings[static_cast<std::size_t>(t)];
        it.f[26] = o.mouseBindings[static_cast<std::size_t>(t)];
      }
      break;
    }
    default:
      break;
  }
}

void OptionsScreen::rebuildMsaaChoices(OptionItem& it) {
  struct Candidate {
    int32_t label;
    int32_t section;
    int32_t samples;
  };
  static constexpr Candidate kCandidates[] = {{62, 0, 1}, {4, kEngineLabels, 2}, {5, kEngineLabels, 4},
                                              {25, kEngineLabels, 8}};
  int const msaa = host->engineSettings().msaa;
  int count = 0;
  it.f[2] = 0;
  for (Candidate const& c : kCandidates) {
    if (c.samples != 1 && !host->supportsMsaa(c.samples)) continue;
    it.f[13 + count] = c.label;
    it.f[18 + count] = c.section;
    it.f[23 + count] = c.samples;
    if (c.samples <= msaa) it.f[2] = count;
    ++count;
  }
  for (int c = count; c < 5; ++c) {
    it.f[13 + c] = -1;
    it.f[18 + c] = -1;
    it.f[23 + c] = 0;
  }
  it.f[1] = count;
}

void OptionsScreen::rebuildDisplayModes() {
  displayModes = host->displayModes();
  formats::GameSettingsBlock const& o = host->settings();
  int const w = o.screenWidth;
  int const h = o.screenHeight;
  auto sameSize = [w, h](Host::DisplayMode const& m) { return m.width == w && m.height == h; };
  if (w != 0 && h != 0 && std::none_of(displayModes.begin(), displayModes.end(), sameSize)) {
    int64_t const pixels = int64_t{w} * h;
    auto at = std::find_if(displayModes.begin(), displayModes.end(),
                           [pixels](Host::DisplayMode const& m) { return int64_t{m.width} * m.height > pixels; });
    displayModes.insert(at, Host::DisplayMode{w, h, 32});
  }
  modeTexts.clear();
  currentMode = -1;
  for (std::size_t i = 0; i < displayModes.size(); ++i) {
    Host::DisplayMode const& m = displayModes[i];
    modeTexts.push_back(fmt::format("{} x {} x {} bpp", m.width, m.height, m.bitsPerPixel));
    if (currentMode < 0 && sameSize(m)) currentMode = static_cast<int32_t>(i);
  }
  modesLoaded = 1;
  refresh(kResolutionItem);
}

// --- Key bindings ------------------------------------------------------------

void OptionsScreen::capture(ui::Instance& instance, int n, int row) {
  ui::Page* page = system->pageAt(instance.page);
  auto finish = [&] {
    if (system->delayedAction) system->delayedAction(kInputPauseKind, kInputPauseMs, instance);
    capturing = 0;
    if (ui::Element* e = system->elementAt(row)) e->flags2 &= ~ui::bit(1);
    if (page != nullptr) page->flags &= ~ui::bit(7);
  };
  if (capturing == 0) {
    if ((instance.input & ui::kInputValidate) == 0 || !bindingCapture) return;
    if (system->delayedAction) system->delayedAction(kInputPauseKind, kInputPauseMs, instance);
    capturing = 1;
    if (ui::Element* e = system->elementAt(row)) e->flags2 |= ui::bit(1);
    if (page != nullptr) page->flags |= ui::bit(7);
    return;
  }
  int const device = bindingDevice();
  if (device == kKeyboardDevice) {
    if (takeBinding(n, 1, 1) || takeBinding(n, 3, 2)) finish();
  } else if (device == kGamepadDevice) {
    unsigned code = 0;
    if (takeBinding(n, 2, 4)) finish();
    else if (host->pollBindingInput(1, code)) finish();
  }
}

// Slot 1 keyboard, 2 gamepad, 3 mouse; poll devices 1 keyboard, 2 mouse, 4 gamepad.
bool OptionsScreen::takeBinding(int n, int slot, int device) {
  unsigned code = 0;
  if (!host->pollBindingInput(device, code)) return false;
  // Escape and the empty code never bind; code 4 is the gamepad's Y axis but
  // the key "3" on the keyboard.
  if (code == 0 || code == 1 || (code == 4 && device == 4)) return false;
  OptionItem& it = items[static_cast<std::size_t>(n)];
  std::size_t const k = static_cast<std::size_t>(23 + slot);
  int32_t const old = it.f[k];
  for (int other = 0; other < kStaticItems; ++other) {
    OptionItem& o = items[static_cast<std::size_t>(other)];
    if (other == n || o.f[0] != OptionItem::kBinding || o.f[23] != it.f[23]) continue;
    if (o.f[k] != static_cast<int32_t>(code)) continue;
    o.f[k] = old;
    change(other);
  }
  it.f[k] = static_cast<int32_t>(code);
  change(n);
  settingsChanged = 1;
  return true;
}

void OptionsScreen::resetBindings(ui::Instance& instance) {
  int const device = bindingDevice();
  formats::GameSettingsBlock const defaults;
  formats::GameSettingsBlock& o = host->settings();
  if (device == kKeyboardDevice) {
    o.keyboardBindings = defaults.keyboardBindings;
    o.mouseBindings = defaults.mouseBindings;
  } else if (device == kGamepadDevice) {
    o.gamepadBindings = defaults.gamepadBindings;
  } else {
    return;
  }
  system->goToPage(instance, instance.page);
  OptionItem& reset = items[kResetItem];
  if ((reset.f[33] & 2) == 0) reset.f[33] |= 1;
  settingsChanged = 1;
}

// --- Labels ------------------------------------------------------------------

std::string utf8ToLatin1(char const* text) {
  std::string out;
  if (text == nullptr) return out;
  for (char const* p = text; *p != 0; ++p) {
    unsigned char const c = static_cast<unsigned char>(*p);
    if ((c == 0xC2 || c == 0xC3) && p[1] != 0) {
      out.push_back(static_cast<char>(((c << 6) | (static_cast<unsigned char>(p[1]) & 0x3F)) & 0xFF));
      ++p;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

std::string optionLabel(int n, bool french) {
  if (n < 0 || n >= kEngineLabelCount) return {};
  auto const& [english, frenchText] = kEngineLabelTable[static_cast<std::size_t>(n)];
  return french ? utf8ToLatin1(frenchText) : std::string(english);
}

bool isFrenchMenuText(std::string const& text) { return text == std::string("Vid\xE9o"); }

}  // namespace zalvern::game
