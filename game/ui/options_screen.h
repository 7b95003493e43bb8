#pragma once
// OptionsScreen: the options screen (screen 35), which edits the game's
// option block and the engine's own settings. Every page shows one list of
// up to 16 rows, each showing one option item: a choice, a slider, a link to
// another page, a key binding, a list of texts, the reset of the bindings or
// the way back. Changes apply at once; a confirmation page offers to save
// them. It opens stacked over the start menu or over a Sneak screen.
// OptionsScreen::Host is what it asks of the game; its default bodies hand
// out records with the defaults that the host object holds.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/engine_settings.h"
#include "formats/option_block.h"
#include "formats/result.h"
#include "game/ui/ui_records.h"

namespace zalvern::game {

namespace ui {
class System;
}  // namespace ui

// One row of the options: 35 fields. f(0) kind, f(1) number of choices,
// f(2) selection, f(3) apply key, f(4) refresh key, f(6)/f(7) label entry and
// section, f(13)-f(17) choice labels, f(18)-f(22) their sections, f(23)-f(27)
// choice values (a key binding: layout, keyboard, gamepad and mouse codes),
// f(28) binding action, f(33) state bits (0 changed, 1 apply at once).
struct OptionItem {
  static constexpr int kFields = 35;
  enum Kind : int32_t { kChoice = 0, kSlider = 1, kTitle = 2, kBinding = 3, kList = 4, kReset = 5, kBack = 6 };

  std::array<int32_t, kFields> f{};

  // Field k; 0 for a field outside the item.
  int32_t field(int k) const { return k >= 0 && k < kFields ? f[static_cast<std::size_t>(k)] : 0; }
  // The current value: the selection of a list, else f(23 + f(2)).
  int32_t value() const { return f[0] == kList ? f[2] : field(23 + f[2]); }
};

class OptionsScreen {
 public:
  static constexpr int kItemCount = 94;
  static constexpr int kStaticItems = 74;
  static constexpr int kListRows = 16;
  // Section of the labels that come from the engine's label table.
  static constexpr int32_t kEngineLabels = 0x7E00;
  // What the options set: sliders from 0 to kSliderMax, the volume sliders
  // as attenuations from 0 (full volume) to kSliderSilence (none), the mouse
  // sliders as sensitivities of the slider's range, and the duel and shoot
  // levels from 0 (easy) to kHardestLevel. A file may hold any value: the
  // screen and the game bound each where they use it, and keep it as stored.
  static constexpr int32_t kSliderMax = 100;
  static constexpr int32_t kSliderSilence = 40;
  static constexpr int32_t kHardestLevel = 2;

  class Host {
   public:
    struct DisplayMode {
      int32_t width = 0;
      int32_t height = 0;
      int32_t bitsPerPixel = 32;
      bool operator==(DisplayMode const&) const = default;
    };

    virtual ~Host() = default;
    virtual formats::GameSettingsBlock& settings() { return defaultSettings_; }
    virtual EngineSettings& engineSettings() { return defaultEngineSettings_; }
    // Copies the option block's gameplay fields into the running game.
    virtual void applySettings() {}
    virtual void playVoiceSample() {}
    virtual void setSpatialSound(bool /*on*/) {}
    // Writes the option block and the engine settings to disk; the host
    // reports a failure itself and answers it here.
    virtual Result<bool> saveSettings() { return true; }
    virtual std::vector<DisplayMode> displayModes() { return {}; }
    virtual void setDisplayMode(int /*width*/, int /*height*/) {}
    virtual std::string gpuDriverName() { return {}; }
    virtual bool supportsMsaa(int /*samples*/) { return true; }
    // Device 1 keyboard, 2 mouse buttons, 4 gamepad.
    virtual bool pollBindingInput(int /*device*/, unsigned& /*code*/) { return false; }
    virtual void applyInputBindings() {}
    virtual bool isScreenOpen(int /*id*/) { return false; }
    virtual void focusScreen(int /*id*/) {}
    virtual void closeScreenLater(int /*id*/) {}

   private:
    formats::GameSettingsBlock defaultSettings_;
    EngineSettings defaultEngineSettings_;
  };

  // Pages, groups, elements, handler keys and item numbers of the screen.
  static constexpr uint32_t kMainPageId = 0x4DD438;
  static constexpr uint32_t kConfirmPageId = 0x4DD3D0;
  static constexpr uint32_t kVideoPageId = 0x4DD4A0;
  static constexpr uint32_t kControlsPageId = 0x4DD5D8;
  static constexpr uint32_t kLayoutsPageId = 0x4DD640;
  static constexpr uint32_t kLayout0PageId = 0x4DD6A8;
  static constexpr uint32_t kLayout1PageId = 0x4DD710;
  static constexpr uint32_t kLayout2PageId = 0x4DD778;
  static constexpr uint32_t kLayout3PageId = 0x4DD7E0;
  static constexpr uint32_t kListGroupId = 0x4DD2A8;
  static constexpr uint32_t kConfirmGroupId = 0x4DD3B0;
  static constexpr uint32_t kFirstListRowId = 0x4DCDE8;
  static constexpr uint32_t kListRowStep = 72;
  static constexpr uint32_t kColourSourceId = 0x4DE0D0;

  // Enter keys of the pages.
  static constexpr uint32_t kEnterKeys[] = {0x491200, 0x4913F0, 0x491640, 0x491810,   0x4919E0,
                                            0x4926C0, 0x492890, 0x491BB0, 0x491DA0,   0x492000,
                                            0x492240, 0x492480, 0xE0000101, 0xE0000103, 0xE0000105};
  static constexpr uint32_t kLeaveKey = 0x492A60;
  static constexpr uint32_t kLayout0LeaveKey = 0x491FE0;
  static constexpr uint32_t kMainInputKey = 0x492AD0;
  static constexpr uint32_t kListInputKey = 0x492DA0;
  static constexpr uint32_t kConfirmEnterKey = 0x492A70;
  static constexpr uint32_t kConfirmLeaveKey = 0x492AA0;
  static constexpr uint32_t kSaveKey = 0x492AB0;

  static constexpr int kStartMenuScreen = 29;
  static constexpr int kSneakOptionsScreen = 9;
  static constexpr int kBackItem = 72;
  static constexpr int kResetItem = 73;
  static constexpr int kResolutionItem = 2;
  static constexpr int kRendererItem = 8;
  static constexpr int kKeyboardDevice = 1;
  static constexpr int kGamepadDevice = 2;
  static constexpr int kFontTitle = 83;
  static constexpr int kFontRow = 74;
  static constexpr int kInputPauseKind = 6;
  static constexpr int kInputPauseMs = 500;
  static constexpr int kSlideMs = 15;
  static constexpr uint32_t kSlideSelector = 0x40010000;
  static constexpr int kMaxBinding = 55;

  OptionsScreen(ui::System& system, Host& host);
  OptionsScreen(OptionsScreen const&) = delete;
  OptionsScreen& operator=(OptionsScreen const&) = delete;

  void bindHandlers();
  void open(ui::Instance& instance);
  // 1 keyboard and mouse, 2 gamepad, 0 none chosen yet.
  int bindingDevice() const;
  // Item n; an empty item for n outside the table.
  OptionItem const& item(int n) const;

  ui::System* system;
  Host* host;
  // False when the host cannot deliver binding input: a binding row then
  // starts no capture, which nothing could end.
  bool bindingCapture = true;
  std::array<OptionItem, kItemCount> items{};
  int32_t mainPage = -1;
  int32_t confirmPage = -1;
  int32_t listGroup = -1;
  int32_t confirmGroup = -1;
  std::array<int32_t, kListRows> listRows{};
  uint8_t settingsChanged = 0;
  uint8_t capturing = 0;
  int32_t controlsPage = -1;
  std::vector<Host::DisplayMode> displayModes;
  std::vector<std::string> modeTexts;
  std::vector<std::string> driverNames;
  uint8_t modesLoaded = 0;
  uint8_t driversLoaded = 0;
  int32_t currentMode = 0;
  int32_t currentDriver = 0;

 private:
  void setUpEngineItems();
  int buildPage(ui::Instance& instance, int pageRow);
  void showItem(ui::Instance& instance, int pageRow, int row, int n, uint32_t targetPageId);
  void emptyRow(int row);
  int mainPageInput(ui::Instance& instance, int pageRow);
  int listInput(ui::Instance& instance, int group);
  void change(int n);
  void apply(int n);
  void refresh(int n);
  void rebuildDisplayModes();
  void rebuildMsaaChoices(OptionItem& it);
  void capture(ui::Instance& instance, int n, int row);
  bool takeBinding(int n, int slot, int device);
  void resetBindings(ui::Instance& instance);
  void slideMainPageOut();
};

// Entry n of the engine's label table (French turned into Latin-1); empty
// for n outside it.
std::string optionLabel(int n, bool french);
// The same written into `out`.
void optionLabel(int n, bool french, std::string& out);
// True for the French text of the options text bank's first entry.
bool isFrenchMenuText(std::string_view text);
// Copies bytes, turning the two-byte UTF-8 forms of U+0080..U+00FF into one
// Latin-1 byte.
std::string utf8ToLatin1(char const* text);
// The same appended to `out`.
void appendLatin1(char const* text, std::string& out);

}  // namespace zalvern::game
