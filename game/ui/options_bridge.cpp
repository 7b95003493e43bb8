/*
 * Stands between the options screen and a host that may be absent. With a host, calls are passed
 * on to it; without one, those that return a value use the base Host's answer and the others do
 * nothing. Questions about open screens, focus and closing go to the I2dScreens object instead.
 */
#include "game/ui/i2d_screens.h"

namespace zalvern::game {

// The host may be null, but screens is used without a test. Both are kept as pointers and must
// outlive the bridge.
I2dScreens::OptionsBridge::OptionsBridge(I2dScreens& screens, OptionsScreen::Host* host)
    : screens_(&screens), host_(host) {}

// Naming the base class in the call matters: an unqualified call would enter this same function
// again without end.
formats::GameSettingsBlock& I2dScreens::OptionsBridge::settings() {
  return host_ != nullptr ? host_->settings() : OptionsScreen::Host::settings();
}

EngineSettings& I2dScreens::OptionsBridge::engineSettings() {
  return host_ != nullptr ? host_->engineSettings() : OptionsScreen::Host::engineSettings();
}

void I2dScreens::OptionsBridge::applySettings() {
  if (host_ != nullptr) host_->applySettings();
}

void I2dScreens::OptionsBridge::playVoiceSample() {
  if (host_ != nullptr) host_->playVoiceSample();
}

void I2dScreens::OptionsBridge::setSpatialSound(bool on) {
  if (host_ != nullptr) host_->setSpatialSound(on);
}

Result<bool> I2dScreens::OptionsBridge::saveSettings() {
  return host_ != nullptr ? host_->saveSettings() : OptionsScreen::Host::saveSettings();
}

std::vector<OptionsScreen::Host::DisplayMode> I2dScreens::OptionsBridge::displayModes() {
  return host_ != nullptr ? host_->displayModes() : OptionsScreen::Host::displayModes();
}

void I2dScreens::OptionsBridge::setDisplayMode(int width, int height) {
  if (host_ != nullptr) host_->setDisplayMode(width, height);
}

std::string I2dScreens::OptionsBridge::gpuDriverName() {
  return host_ != nullptr ? host_->gpuDriverName() : OptionsScreen::Host::gpuDriverName();
}

bool I2dScreens::OptionsBridge::supportsMsaa(int samples) {
  return host_ != nullptr ? host_->supportsMsaa(samples) : OptionsScreen::Host::supportsMsaa(samples);
}

// Whichever side answers receives code by reference, so it can fill in the result.
bool I2dScreens::OptionsBridge::pollBindingInput(int device, unsigned& code) {
  return host_ != nullptr ? host_->pollBindingInput(device, code)
                          : OptionsScreen::Host::pollBindingInput(device, code);
}

void I2dScreens::OptionsBridge::applyInputBindings() {
  if (host_ != nullptr) host_->applyInputBindings();
}

bool I2dScreens::OptionsBridge::isScreenOpen(int id) { return screens_->isOpen(id); }

void I2dScreens::OptionsBridge::focusScreen(int id) { screens_->focusScreen(id); }

// Queues the id and closes nothing here, so the screen is still open when the call returns.
void I2dScreens::OptionsBridge::closeScreenLater(int id) { screens_->deferredCloses.push_back(id); }

}  // namespace zalvern::game
