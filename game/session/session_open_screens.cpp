// The open 2D screens in the frame: each running instance drawn by the
// screen manager's element model with the session's fonts, text bank, text
// sources and the hook state the element kinds read (save slots, typed
// name, statistics, object views, the district map's places, the options'
// rows). The draw context and the hook state keep their hooks from frame to
// frame; each hook reads the instance being drawn. The screens' texts go
// into the text image and are wiped from it by the next frame.

#include <algorithm>
#include <cstdio>

#include "game/session/game_session.h"
#include "game/ui/key_names.h"
#include "game/ui/terminal_screen.h"

namespace zalvern::game {

namespace {

// Text sources by routine id.
constexpr uint32_t kSlotTitleText = 0x47BC30;
constexpr uint32_t kEmptyTextSource = 0x47BE50;
constexpr uint32_t kDateTimeText = 0x49E090;
constexpr uint32_t kMoneyText = 0x4AEF10;
constexpr uint32_t kTerminalPrompt = 0x4AF5D0;
constexpr uint32_t kTerminalKeyText = 0x4AF5A0;
constexpr uint32_t kLiftKeyText = 0x4B01C0;
constexpr uint32_t kSneakSelection = 0x49DC20;
constexpr uint32_t kShopElement = 0x4AEE30;
constexpr uint32_t kShopPrice = 0x4AEF60;
constexpr uint32_t kShopSelection = 0x4AEFD0;
constexpr uint32_t kMultiplanElement = 0x4B0B60;
constexpr uint32_t kMultiplanSelection = 0x4B0C30;
constexpr uint32_t kCountText = 0x4AE290;
constexpr uint32_t kCostText = 0x4AE340;

// Pages and groups the texts and hooks look at.
constexpr uint32_t kNamePage = 0x4CF3B8;
constexpr uint32_t kSlotGroup = 0x4CEA98;
constexpr uint32_t kLiftGroup = 0x4E5058;
constexpr uint32_t kBuyGroup = 0x4E2AF0;

constexpr int kFrameMoneyStat = 4;
constexpr int kFrameSpareStat = 5;
// Added to a save slot's index to form an image id, so slot 3 is image 515.
constexpr int kFrameThumbnailFirst = 512;
// Added to an object number for its picture: object 7 is image 1031. The same sum is used to fetch
// the picture and to name it to the hooks.
constexpr int kFramePictureFirst = 1024;
constexpr int kFrameObjectScenes = 256;
constexpr int kFrameObjectSceneSlots = 48;
constexpr int kFrameFirstModelScene = 2;
constexpr int kFrameOptionsScreen = 35;
constexpr int kOptionColumns = OptionItem::kFields;
constexpr int kModesKind = OptionsScreen::kResolutionItem;
constexpr int kDriversKind = OptionsScreen::kRendererItem;

}  // namespace

// Gives an empty string when no enabled place answers to the number, so callers need no null
// check.
std::string GameSession::placeName(int n) const {
  formats::Global::Destination const* place = enabledPlace(n);
  return place != nullptr ? place->rawName : std::string{};
}

// The two callbacks are installed once, with sceneOfValue standing for both, so they must be set
// together. The four scene views, the live-scene flag and the camera are taken afresh at each
// call.
void GameSession::fillSceneHooks(ui::UiHookState& state) {
  for (int i = 0; i < 4; ++i) state.sceneViews[static_cast<std::size_t>(i)] = uiScenes.view(kFrameFirstModelScene + i);
  if (!state.sceneOfValue) {
    state.sceneOfValue = [this](int object) {
      // An object of -1 means none and is answered without asking the screen host; a kNone status
      // gives the same -1.
      if (object == -1) return -1;
      ui::HostResult const shown = screenHost.showObject(object);
      return shown.status == ui::HostResult::kNone ? -1 : shown.value;
    };
    state.sceneView = [this](int slot) {
      // Slots 0 to 47 map to UI scenes 256 to 303. Anything outside that range gets an empty scene
      // instead of another view's scene.
      return slot >= 0 && slot < kFrameObjectSceneSlots ? uiScenes.view(kFrameObjectScenes + slot) : ui::UiScene{};
    };
  }
  auto const& shown = sceneGraph.shownAreas();
  // The emptiness test has to come first, because front() on an empty list is undefined. Only the
  // first shown area is looked at.
  state.liveSceneShown = !shown.empty() && sceneGraph.slotOfArea(shown.front()) >= 0 ? 1 : 0;
  ui::UiSceneCamera camera;
  if (sceneCamera != nullptr) {
    Camera::View const& view = sceneCamera->view();
    camera = {view.eye, view.target, view.roll, view.fieldOfView};
  }
  // Assigned even without a scene camera, so a default camera replaces the one left by the
  // previous call.
  state.liveCamera = camera;
}

namespace {

// The text of the element selected in a group, from the frame's bank; empty
// when there is none.
std::string selectedElementText(ui::System const& system, uint32_t groupId, ui::TextBank const* bank) {
  int const element = system.selectedElement(system.groupIndex(groupId));
  if (element < 0) return {};
  return ui::elementBankText(bank, system.elementView(element));
}

// Returns 0 when nothing is selected, which callers cannot tell from a selected element whose
// value is 0.
int selectedElementValue(ui::System const& system, uint32_t groupId) {
  ui::Element const* element = system.elementAt(system.selectedElement(system.groupIndex(groupId)));
  return element != nullptr ? element->value : 0;
}

}  // namespace

// Must run before the frame's screens are drawn, while the run list still holds the previous
// texts: their rectangles say which pixels to clear.
void GameSession::prepareScreenTexts() {
  ScreenFrame& frame = screenFrame;
  TextContext const& text = textContextState;
  // On a size change the whole image is refilled with zeros, so the old runs, measured for the old
  // size, are not wiped one by one.
  if (textCoverage.width != text.width || textCoverage.height != text.height) {
    textCoverage.width = text.width;
    textCoverage.height = text.height;
    textCoverage.pixels.assign(static_cast<std::size_t>(text.width) * static_cast<std::size_t>(text.height), 0);
    textCoverageChanged = true;
  } else {
    for (TextRun const& run : frame.runs) {
      if (!run.visible) continue;
      // Each far edge is clamped to no less than its near edge, so a reversed or off-screen run
      // becomes empty. With a width of 640, a run from -10 to 50 clears columns 0 to 49, and one
      // starting at 700 clears none.
      int const x0 = std::clamp(run.left, 0, text.width);
      int const x1 = std::clamp(run.right, x0, text.width);
      int const y0 = std::clamp(run.top, 0, text.height);
      int const y1 = std::clamp(run.bottom, y0, text.height);
      // Testing the width here as well keeps an empty rectangle from marking the image as changed.
      for (int y = y0; y < y1 && x0 < x1; ++y) {
        auto const line = textCoverage.pixels.begin() + static_cast<std::ptrdiff_t>(y) * text.width;
        std::fill(line + x0, line + x1, 0u);
        textCoverageChanged = true;
      }
    }
  }
  // The strings move to the spare pool, which drawOpenScreen hands to the text context, before the
  // runs that own them are cleared.
  for (TextRun& run : frame.runs) frame.spareTexts.push_back(std::move(run.text));
  frame.runs.clear();
}

// Installs the persistent hooks on the first draw, refreshes the per-instance state they read,
// then lets the screen system walk the instance. Values that must outlive the draw are copied back
// at the end.
void GameSession::drawOpenScreen(ui::Instance const& instance) {
  if (instance.state != ui::Instance::kRunning || instance.page < 0 || instance.hidden != 0) return;
  // Tested before the fonts, so these two screens are drawn by their own routine even when no
  // fonts are loaded.
  if (instance.screenId == I2dScreens::kMecaScreen || instance.screenId == I2dScreens::kShootScreen) {
    drawShootScreen(instance.screenId);
    return;
  }
  if (!fonts.loaded) return;
  ScreenFrame& frame = screenFrame;
  ui::UiDrawContext& context = frame.context;
  ui::UiHookState& hooks = frame.hooks;
  ui::System& system = screens.system;
  // The hooks stay installed after this call returns, so they capture this pointer by value and
  // never a reference to a local.
  GameSession* s = this;

  if (!frame.hooked) {
    frame.hooked = true;
    // Looked up at each use rather than captured, since the context's text bank changes with the
    // instance being drawn.
    auto const bank = [s] { return s->screenFrame.context.textBank; };
    auto const stat = [s](int n) { return s->menuHost.playerStat(n); };
    // Rebuilds the slot list view on demand from the current instance and globals. It reads
    // hooks.menuText, which is set further down but before any hook can run.
    auto const slotView = [s](bool typing) {
      return s->screens.startMenu.slotListView(s->screenFrame.instance->screenId, typing,
                                               static_cast<int>(s->characters.globals.dayLength),
                                               s->screenFrame.hooks.menuText);
    };
    auto& texts = context.textHooks;
    texts[kSlotTitleText] = [s, slotView](ui::UiElementView const&) {
      // The title counts as being typed only while the instance is on the name page.
      ui::Page const* page = s->screens.system.pageAt(s->screenFrame.instance->page);
      return slotTitleText(slotView(page != nullptr && page->id == kNamePage));
    };
    texts[kEmptyTextSource] = [](ui::UiElementView const&) { return std::string{}; };
    texts[kDateTimeText] = [s](ui::UiElementView const&) {
      CharacterGlobals const& g = s->characters.globals;
      return ui::gameDateTimeText(g.day, static_cast<int>(g.clock), static_cast<int>(g.dayLength));
    };
    texts[kMoneyText] = [bank, stat](ui::UiElementView const& view) {
      return ui::appendNumberText(ui::elementBankText(bank(), view), stat(kFrameMoneyStat));
    };
    texts[kTerminalPrompt] = [s, bank](ui::UiElementView const&) {
      ui::System const& ui = s->screens.system;
      ui::Instance const& at = *s->screenFrame.instance;
      ui::Page const* page = ui.pageAt(at.page);
      TerminalScreen const& terminal = s->screens.terminal;
      // The prompt depends on the terminal, on whether its main page is open, on the two keys read
      // and on the keypad's selected value. A negative index means no prompt.
      int const index = ui::terminalPromptTextIndex(
          terminalIndex(at.screenId), page != nullptr && page->id == TerminalScreen::kMainPageId,
          terminal.readKeys().first, terminal.readKeys().second,
          selectedElementValue(ui, TerminalScreen::kKeypadGroupId));
      return index < 0 ? std::string{} : ui::textBankEntry(bank(), index, -1);
    };
    // Ignores the element being drawn: the text follows whichever keypad element is selected.
    texts[kTerminalKeyText] = [s, bank](ui::UiElementView const&) {
      return selectedElementText(s->screens.system, TerminalScreen::kKeypadGroupId, bank());
    };
    texts[kLiftKeyText] = [s, bank](ui::UiElementView const&) {
      return selectedElementText(s->screens.system, kLiftGroup, bank());
    };
    texts[ui::kItemTextSource] = [s](ui::UiElementView const& view) {
      std::string out;
      s->frameObjectTexts.itemText(view.value, view.flags, out);
      return out;
    };
    texts[kSneakSelection] = [s](ui::UiElementView const& view) {
      return ui::sneakSelectionText(s->screenFrame.texts, view);
    };
    texts[kShopElement] = [s](ui::UiElementView const&) { return ui::shopElementText(s->screenFrame.texts); };
    texts[kShopPrice] = [s](ui::UiElementView const& view) { return ui::shopPriceText(s->screenFrame.texts, view); };
    texts[kShopSelection] = [s](ui::UiElementView const&) { return ui::shopSelectionText(s->screenFrame.texts); };
    texts[kMultiplanElement] = [s](ui::UiElementView const&) {
      return ui::multiplanElementText(s->screenFrame.texts);
    };
    texts[kMultiplanSelection] = [s](ui::UiElementView const&) {
      return ui::multiplanSelectionText(s->screenFrame.texts);
    };
    texts[kCountText] = [s, bank, stat](ui::UiElementView const& view) {
      // The count comes from the element selected in the buy group, not from the one being drawn,
      // whose view only supplies the text.
      return ui::elementTextWithCount(bank(), view, selectedElementValue(s->screens.system, kBuyGroup),
                                      stat(kFrameSpareStat));
    };
    texts[kCostText] = [s, bank](ui::UiElementView const& view) {
      return ui::elementTextWithValue(bank(), view, selectedElementValue(s->screens.system, kBuyGroup),
                                      s->screens.startMenu.saveCost);
    };

    context.kindHook = [s](unsigned kind, ui::UiElementView& view, ui::PagePosition position) {
      ScreenFrame& f = s->screenFrame;
      // A kind the element model does not draw is counted instead of failing. Kind 0x4AEE30 is
      // recorded as "preDraw 0x004aee30", 18 characters, which fits the buffer with its
      // terminator.
      if (ui::drawElementOfKind(kind, view, position, f.context, f.hooks)) return;
      char name[24];
      std::snprintf(name, sizeof name, "preDraw 0x%08x", kind);
      f.context.countMissing(name);
    };
    context.cloudOverlayHook = [s] {
      ui::UiDrawContext const& c = s->screenFrame.context;
      s->drawCloudOverlay(c.width(), c.height());
    };
    context.random = [s] { return s->noiseRandom.next(); };

    hooks.menuText = [bank](int n) { return ui::textBankEntry(bank(), n, -1); };
    hooks.slotText = [slotView](int slot) {
      SlotListView view = slotView(false);
      // Changes only this local view, so the details of any slot can be asked for without moving
      // the menu's selection.
      view.selected = slot;
      return slotDetailsText(view);
    };
    hooks.playerStat = stat;
    hooks.playerText = [s](int field) {
      return s->tagCharacters.characterText(s->persos.controlledSlot(), field);
    };
    hooks.itemState = [s](int item) { return s->screenHost.objectItemState(item); };
    hooks.playerMapPosition = [s](float& x, float& z, float& heading) {
      Perso const* player = s->persos.controlled();
      // Without a controlled character the outputs are left untouched, so the caller must check
      // the result before using them.
      if (player == nullptr) return false;
      x = player->position[0];
      z = player->position[2];
      heading = player->angles[1];
      return true;
    };
    hooks.markerCount = [s] { return s->screenHost.flagListCount(); };
    hooks.markerName = [s](int n) { return s->placeName(n); };
    // The map asks where a place is at every drawn frame: the question must
    // not take the player there, as choosing a destination does.
    hooks.markerPosition = [s](int n, std::array<float, 3>& out) { return s->placeWhere(n, out); };
    hooks.bitmapSize = [s](int index) {
      std::shared_ptr<formats::Bitmap const> const picture = s->image(index);
      // A picture that cannot be had reports a size of 0 by 0.
      return picture != nullptr ? std::pair{picture->width, picture->height} : std::pair{0, 0};
    };
    hooks.optionField = [s](int row, int column) {
      // Rows and columns out of range read as 0, so no bad index reaches the options screen's
      // items.
      if (row < 0 || row >= OptionsScreen::kItemCount || column < 0 || column >= kOptionColumns) return 0;
      return static_cast<int>(s->screens.options.item(row).field(column));
    };
    // The returned list belongs to the options screen and is not copied. Null means another kind
    // of row, or a list not loaded yet.
    hooks.optionChoices = [s](int kind) -> std::vector<std::string> const* {
      OptionsScreen const& options = s->screens.options;
      if (kind == kModesKind && options.modesLoaded != 0) return &options.modeTexts;
      if (kind == kDriversKind && options.driversLoaded != 0) return &options.driverNames;
      return nullptr;
    };
    hooks.keyName = [](int device, unsigned code) { return keyDisplayName(device, code, KeyNameContext{}); };

    frame.texts.playerStat = stat;
    frame.texts.objects = &frameObjectTexts;
  }

  I2dScreenInfo const* row = findI2dScreenInfo(instance.screenId);
  // The row, its name and the first character are tested in that order, since each test relies on
  // the one before.
  bool const named = row != nullptr && row->shortName != nullptr && row->shortName[0] != '\0';
  bool const pictured = row != nullptr && row->bitmap != nullptr && row->bitmap[0] != '\0';
  // The hooks dereference this pointer, so it must be set before drawInstance and is valid only
  // until the reset at the end.
  frame.instance = &instance;

  TextContext const& text = textContextState;
  // The context is kept between draws, so every field from here on is set again; one left out
  // would carry over from the screen drawn before.
  context.text.fonts = text.fonts;
  context.text.width = text.width;
  context.text.height = text.height;
  context.text.clipSlack = text.clipSlack;
  context.text.highlight = 0;
  context.text.image = &textCoverage;
  // Each text's run is recorded here so that prepareScreenTexts can find and wipe it.
  context.text.runs = &frame.runs;
  context.text.spareTexts = &frame.spareTexts;
  context.scaled = engineSettings.fontScaling;
  auto const& channels = screens.animator.channels;
  context.blinkPhase = channels[0].value != 0 ? 1 : 0;
  context.pulseAlpha = static_cast<uint8_t>(channels[1].value);
  context.particleStyle = static_cast<uint8_t>(channels[2].value);
  context.sceneYaw = channels[3].value;
  context.scrollOffset = system.scrollOffset;
  // Screens without a short name draw with a null bank, which the hooks then receive through their
  // lookup.
  context.textBank = named ? textBank(row->shortName) : nullptr;
  context.list = &uiDrawList;
  // Shifted by one so that 0 can mean no background: screen 0 passes 1.
  context.backgroundBitmap = pictured ? static_cast<uint32_t>(instance.screenId + 1) : 0;
  context.worldShown = worldLayerCount > 0 ? 1 : 0;
  // Emptied before each draw because the counts are added to the session's totals afterwards; old
  // entries would be added again.
  context.missingHooks.clear();
  context.dimmed = 0;
  context.particlesEnabled = instance.active;  // only the focused screen draws its highlight
  context.effectQuads = &uiParticles;
  context.dt = frameAfterStep ? rawDt : 0.0f;  // a frame drawn again moves nothing
  context.focusedElement = -1;
  context.preDrawHook = {};

  // What the element kinds read of the game.
  StartMenu const& menu = screens.startMenu;
  hooks.system = &system;
  hooks.screenId = static_cast<uint32_t>(instance.screenId);
  hooks.slotSelected = menu.selected;
  // The list's entries, from the game-name row (-1) to the last reachable
  // position: the game's saves and, on the save menu, the new-save row.
  hooks.slotCount = menu.last + 2;
  hooks.slotListRows = menu.gameCount;
  hooks.slotLast = menu.last;
  hooks.cursorPos = menu.cursor;
  hooks.typedName = menu.typedName;
  ui::Page const* page = system.pageAt(instance.page);
  int const slotGroup = system.groupIndex(kSlotGroup);
  // The page's focused group is a position in its own group list, and the entry there is the
  // system-wide index to compare. The bounds are checked before the list is read.
  hooks.slotListFocused = page != nullptr && page->focusedGroup >= 0 &&
                                  page->focusedGroup < static_cast<int>(page->groups.size()) &&
                                  page->groups[static_cast<std::size_t>(page->focusedGroup)] == slotGroup
                              ? 1
                              : 0;
  // Only rows of existing saves have a thumbnail; the name row at -1 and the rows from
  // gameSlotCount on give id 0. The list position is first turned into a real slot, and slot 3
  // then gives 515.
  int const thumbnailSlot = menu.selected >= 0 && menu.selected < menu.gameSlotCount
                                ? menu.findSlotByName(menu.gameName, menu.selected)
                                : -1;
  hooks.thumbnailId = thumbnailSlot >= 0 ? static_cast<uint32_t>(kFrameThumbnailFirst + thumbnailSlot) : 0;
  hooks.pageId = page != nullptr ? page->id : 0;
  ui::Element const* chosen = system.elementAt(system.selectedElement(system.groupIndex(Sneak::kListGroupId)));
  hooks.tabElementId = chosen != nullptr ? chosen->id : 0;
  Sneak const& sneak = screens.sneak;
  hooks.markFlag = sneak.combining ? 1 : 0;
  hooks.marks = {static_cast<uint32_t>(sneak.combineFirst), static_cast<uint32_t>(sneak.combineHeld),
                 static_cast<uint32_t>(sneak.combineSecond)};
  hooks.hookText = objectLabel;
  // Holding the shared pointer keeps the picture alive while its size is read. With no selected
  // object or no picture, the id and both sizes are 0.
  std::shared_ptr<formats::Bitmap const> const picture =
      selectedObject >= 0 ? image(kFramePictureFirst + selectedObject) : nullptr;
  hooks.pictureBitmap = picture != nullptr ? static_cast<uint32_t>(kFramePictureFirst + selectedObject) : 0;
  hooks.pictureWidth = picture != nullptr ? static_cast<uint32_t>(picture->width) : 0;
  hooks.pictureHeight = picture != nullptr ? static_cast<uint32_t>(picture->height) : 0;
  hooks.highScoreTable = instance.variant;
  hooks.options = &options;
  I2dScreens::MessageLine const& message = screens.message;
  hooks.footerShown = message.shown ? 1 : 0;
  hooks.footerText = message.text;
  // The binding device is passed on only for the options screen; other screens get 0.
  hooks.inputDevice = instance.screenId == kFrameOptionsScreen ? static_cast<uint32_t>(screens.options.bindingDevice()) : 0;
  fillSceneHooks(hooks);

  ui::SelectionTextSource& texts = frame.texts;
  texts.system = &system;
  texts.page = instance.page;
  texts.variant = instance.variant;
  texts.bank = context.textBank;
  // While a message is shown, the selection texts get it as their override, the same text the
  // footer uses.
  texts.overrideSet = message.shown ? 1 : 0;
  texts.override = message.text;

  // The hooks run inside this call, so the instance, context, hook state and text source must all
  // be filled in by now.
  system.drawInstance(instance, context);

  // Drawing may change the scroll offset in the context; without this copy the next draw would
  // start from the old one.
  system.scrollOffset = context.scrollOffset;
  for (auto const& [name, count] : context.missingHooks) missingDrawerCounts[name] += count;
  // The instance belongs to the caller, so no pointer to it is kept between draws.
  frame.instance = nullptr;
}

}  // namespace zalvern::game
