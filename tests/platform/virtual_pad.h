#pragma once
// A virtual gamepad that SDL's gamepad layer reads as a real one, for the
// tests that press its buttons: plugged in once SDL's gamepad subsystem is
// up, unplugged before it goes down.

#include <SDL3/SDL.h>

#include <cstdint>

namespace zalvern::testing {

class VirtualPad {
 public:
  VirtualPad() = default;
  VirtualPad(VirtualPad const&) = delete;
  VirtualPad& operator=(VirtualPad const&) = delete;
  ~VirtualPad() { unplug(); }

  // False when SDL refuses it (SDL_GetError says why).
  bool plugIn() {
    SDL_VirtualJoystickDesc desc;
    SDL_INIT_INTERFACE(&desc);
    desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
    desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
    desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
    desc.name = "Virtual pad";
    id_ = SDL_AttachVirtualJoystick(&desc);
    if (id_ == 0) return false;
    stick_ = SDL_OpenJoystick(id_);
    return stick_ != nullptr;
  }
  void unplug() {
    if (stick_ != nullptr) SDL_CloseJoystick(stick_);
    stick_ = nullptr;
    if (id_ != 0) SDL_DetachVirtualJoystick(id_);
    id_ = 0;
    SDL_UpdateJoysticks();
  }
  void axis(SDL_GamepadAxis a, int16_t value) { SDL_SetJoystickVirtualAxis(stick_, a, value); }
  void button(SDL_GamepadButton b, bool down) { SDL_SetJoystickVirtualButton(stick_, b, down); }

 private:
  SDL_JoystickID id_ = 0;
  SDL_Joystick* stick_ = nullptr;
};

}  // namespace zalvern::testing
