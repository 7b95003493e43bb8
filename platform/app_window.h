#pragma once
// The game window, the SDL GPU device that draws into it, and the overlay.

#include <SDL3/SDL.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/debug_overlay.h"

namespace zalvern {

// Draws the game's frame into the swapchain texture of the window.
using FrameRenderer =
    std::function<void(SDL_GPUCommandBuffer* commands, SDL_GPUTexture* swapchain, Uint32 width, Uint32 height)>;

struct AppWindow {
  SDL_Window* window = nullptr;
  SDL_GPUDevice* device = nullptr;
  DebugOverlay overlay;

  // SDL video and gamepads, the window, the GPU device (SPIR-V or MSL shaders,
  // in debug mode: the driver's validation runs where it is installed) and the
  // overlay; false with the cause logged.
  bool open(char const* title, int width, int height);
  // Overlay, device, window, then SDL itself.
  void close();

  // One frame of the window: the game's frame, then the overlay on top of it.
  // Without a swapchain texture (a hidden window) the overlay's frame ends
  // undrawn. False when there is no command buffer, the wait for the
  // swapchain fails or the frame cannot be submitted.
  bool drawFrame(FrameRenderer const& renderFrame);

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
