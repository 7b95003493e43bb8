// Key bindings of the options screen: capturing a key, swapping it with the
// action that held it, and resetting a device's bindings.

#include "game/ui/options_screen.h"

#include "game/ui/ui_flags.h"
#include "game/ui/ui_system.h"

namespace zalvern::game {

// Runs in two phases over repeated calls. The first validate input marks the row and the page and
// sets capturing; later calls poll the device until a code is taken, and finish removes both
// marks.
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
    // The keyboard is polled first and the mouse just when no key was taken. A mouse button goes
    // into its own slot, so the keyboard code of the action survives.
    if (takeBinding(n, 1, 1) || takeBinding(n, 3, 2)) finish();
  } else if (device == kGamepadDevice) {
    unsigned code = 0;
    // With the gamepad as device, a key press on the keyboard ends the capture without binding
    // anything.
    if (takeBinding(n, 2, 4)) finish();
    else if (host->pollBindingInput(1, code)) finish();
  }
}

// Slot 1 keyboard, 2 gamepad, 3 mouse; poll devices 1 keyboard, 2 mouse, 4 gamepad.
bool OptionsScreen::takeBinding(int n, int slot, int device) {
  unsigned code = 0;
  if (!host->pollBindingInput(device, code)) return false;
  // The empty code, Escape (1) and code 4 never bind, whatever the device;
  // the capture goes on.
  if (code == 0 || code == 1 || code == 4) return false;
  OptionItem& it = items[static_cast<std::size_t>(n)];
  // Slots 1 to 3 map to fields 24 to 26.
  std::size_t const k = static_cast<std::size_t>(23 + slot);
  int32_t const old = it.f[k];
  // An action of the same layout that holds the new code receives the old one in exchange. If one
  // action holds 17 and this one 30, binding 17 here leaves the other with 30. Other layouts may
  // use the same code.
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

// A freshly built settings block supplies the defaults. Keyboard and mouse are reset together,
// because both are captured under the keyboard device.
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
  // The page is entered again after the copy, so its rows are not left with the old codes.
  system->goToPage(instance, instance.page);
  OptionItem& reset = items[kResetItem];
  if ((reset.f[33] & 2) == 0) reset.f[33] |= 1;
  settingsChanged = 1;
}

}  // namespace zalvern::game
