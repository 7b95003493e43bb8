#pragma once
// The game window, the SDL GPU device that draws into it, and the overlay.

#include <SDL3/SDL.h>

#include <string>
#include <utility>
#include <vector>

#include "app/debug_overlay.h"

namespace zalvern {

struct AppWindow {
  SDL_Window* window = nullptr;
  SDL_GPUDevice* device = nullptr;
  DebugOverlay overlay;

  // SDL video and gamepads, the window, the GPU device (SPIR-V or MSL shaders,
  // debug mode) and the overlay; false with the cause logged.
  bool open(char const* title, int width, int height);
  // Overlay, device, window, then SDL itself.
  void close();

  // A new window size, or in full screen the closest full-screen mode.
  static void resize(SDL_Window* window, int width, int height);
  // "Vulkan", "Metal", "Direct3D 12", another driver name as SDL gives it, or
  // empty without a device.
  static std::string backendName(SDL_GPUDevice* device);
  // The display's full-screen modes in SDL's order, and its desktop size.
  static std::vector<std::pair<int, int>> displayModes(SDL_Window* window, int& desktopWidth, int& desktopHeight);
};

// The shown name of a GPU driver name as SDL reports it.
std::string gpuBackendDisplayName(char const* driver);

}  // namespace zalvern
