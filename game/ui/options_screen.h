#pragma once
// OptionsScreen: the options screen (screen 35), which edits the game's
// option block and the engine's own settings. OptionsScreen::Host is what it
// asks of the game; its default bodies hand out records with the defaults
// that the host object holds.

#include <cstdint>
#include <string>
#include <vector>

#include "formats/engine_settings.h"
#include "formats/option_block.h"

namespace zalvern::game {

class OptionsScreen {
 public:
  class Host {
   public:
    struct DisplayMode {
      int32_t width = 0;
      int32_t height = 0;
      int32_t bitsPerPixel = 32;
    };

    virtual ~Host() = default;
    virtual formats::GameSettingsBlock& settings() { return defaultSettings_; }
    virtual EngineSettings& engineSettings() { return defaultEngineSettings_; }
    // Copies the option block's gameplay fields into the running game.
    virtual void applySettings() {}
    virtual void playVoiceSample() {}
    virtual void setSpatialSound(bool /*on*/) {}
    // Writes the option block and the engine settings to disk.
    virtual void saveSettings() {}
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
};

}  // namespace zalvern::game
