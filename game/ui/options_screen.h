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
// True for the French text of the options text bank's first entry.
bool isFrenchMenuText(std::string const& text);
// Copies bytes, turning the two-byte UTF-8 forms of U+0080..U+00FF into one
// Latin-1 byte.
std::string utf8ToLatin1(char const* text);

}  // namespace zalvern::game
