/*
 * Brings up SDL, the window, the GPU device and the overlay in that order, each resting on the
 * ones before, and takes them down in reverse. open() leaves whatever it made in the members when
 * a later step fails, and close() copes with such a half-built state. drawFrame() expects an ImGui
 * frame already begun by the overlay, and each path through it ends that frame once, by render()
 * or by endFrame(). The static helpers use only the window or device they are given.
 */
#include "platform/app_window.h"

#include <spdlog/spdlog.h>

#include <string_view>

#include "platform/window_fit.h"

namespace zalvern {

bool AppWindow::open(char const* title, int width, int height) {
  if (!SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMEPAD)) {
    spdlog::error("SDL_Init: {}", SDL_GetError());
    return false;
  }
  // The window as asked on a screen that holds it, else smaller and of the
  // same shape, centred in the screen's usable area (the desktop less its
  // panels and docks).
  SDL_Rect usable{};
  // A failed query is reset to an empty rectangle, which the test for a known area below
  // recognises.
  if (!SDL_GetDisplayUsableBounds(SDL_GetPrimaryDisplay(), &usable)) usable = SDL_Rect{};
  WindowRect const placed = fitWindow(width, height, {usable.x, usable.y, usable.w, usable.h});
  SDL_PropertiesID const properties = SDL_CreateProperties();
  SDL_SetStringProperty(properties, SDL_PROP_WINDOW_CREATE_TITLE_STRING, title);
  SDL_SetNumberProperty(properties, SDL_PROP_WINDOW_CREATE_WIDTH_NUMBER, placed.width);
  SDL_SetNumberProperty(properties, SDL_PROP_WINDOW_CREATE_HEIGHT_NUMBER, placed.height);
  // Without a usable area there is no screen to place the window on, so SDL is asked to centre it
  // instead.
  bool const known = usable.w > 0 && usable.h > 0;
  SDL_SetNumberProperty(properties, SDL_PROP_WINDOW_CREATE_X_NUMBER, known ? placed.x : SDL_WINDOWPOS_CENTERED);
  SDL_SetNumberProperty(properties, SDL_PROP_WINDOW_CREATE_Y_NUMBER, known ? placed.y : SDL_WINDOWPOS_CENTERED);
  SDL_SetBooleanProperty(properties, SDL_PROP_WINDOW_CREATE_RESIZABLE_BOOLEAN, true);
  window = SDL_CreateWindowWithProperties(properties);
  SDL_DestroyProperties(properties);
  if (placed.width != width || placed.height != height) {
    spdlog::info("Window: {} x {}, as large as the screen's usable {} x {} holds", placed.width, placed.height,
                 usable.w, usable.h);
  }
  if (window == nullptr) {
    spdlog::error("SDL_CreateWindow: {}", SDL_GetError());
    return false;
  }
  // The null name lets SDL choose the backend among those that take one of the two shader formats.
  device = SDL_CreateGPUDevice(SDL_GPU_SHADERFORMAT_SPIRV | SDL_GPU_SHADERFORMAT_MSL, true, nullptr);
  if (device == nullptr) {
    spdlog::error("GPU: {}", SDL_GetError());
    return false;
  }
  if (!SDL_ClaimWindowForGPUDevice(device, window)) {
    spdlog::error("GPU: {}", SDL_GetError());
    SDL_DestroyGPUDevice(device);
    // Cleared so that close() neither releases a window that was never claimed nor destroys the
    // device a second time.
    device = nullptr;
    return false;
  }
  char const* driver = SDL_GetGPUDeviceDriver(device);
  spdlog::info("GPU: backend {}", driver != nullptr ? driver : "");
  if (!overlay.init(window, device)) {
    spdlog::error("ImGui: initialization failed");
    return false;
  }
  return true;
}

void AppWindow::close() {
  // The overlay goes first because its shutdown waits on the device and frees resources that live
  // there.
  overlay.shutdown();
  if (window != nullptr && device != nullptr) SDL_ReleaseWindowFromGPUDevice(device, window);
  if (device != nullptr) SDL_DestroyGPUDevice(device);
  if (window != nullptr) SDL_DestroyWindow(window);
  device = nullptr;
  window = nullptr;
  SDL_Quit();
}

bool AppWindow::drawFrame(FrameRenderer const& renderFrame) {
  SDL_GPUCommandBuffer* commands = SDL_AcquireGPUCommandBuffer(device);
  if (commands == nullptr) {
    // The ImGui frame must still be ended here, or the next NewFrame would fail its check for an
    // unfinished frame.
    overlay.endFrame();
    return false;
  }
  SDL_GPUTexture* swapchain = nullptr;
  Uint32 width = 0;
  Uint32 height = 0;
  bool const waited = SDL_WaitAndAcquireGPUSwapchainTexture(commands, window, &swapchain, &width, &height);
  if (waited && swapchain != nullptr) {
    // The upload of the overlay's vertices needs a copy pass of its own, and passes cannot nest,
    // so it comes before the render pass begins.
    overlay.render(commands);
    if (renderFrame) renderFrame(commands, swapchain, width, height);
    SDL_GPUColorTargetInfo target{};
    target.texture = swapchain;
    // Loading rather than clearing keeps the picture renderFrame has just drawn under the overlay.
    target.load_op = SDL_GPU_LOADOP_LOAD;
    target.store_op = SDL_GPU_STOREOP_STORE;
    SDL_GPURenderPass* pass = SDL_BeginGPURenderPass(commands, &target, 1, nullptr);
    overlay.draw(commands, pass);
    SDL_EndGPURenderPass(pass);
  } else {
    overlay.endFrame();
  }
  // The submit stands first in the condition so that it runs even after a failed wait: an acquired
  // command buffer has to be handed back to SDL.
  return SDL_SubmitGPUCommandBuffer(commands) && waited;
}

void AppWindow::resize(SDL_Window* window, int width, int height) {
  if (window == nullptr || width <= 0 || height <= 0) return;
  if ((SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0) {
    SDL_DisplayID display = SDL_GetDisplayForWindow(window);
    if (display == 0) display = SDL_GetPrimaryDisplay();
    SDL_DisplayMode mode;
    // A refresh rate of 0 asks for the desktop's rate. When no mode fits, the present one stays.
    if (SDL_GetClosestFullscreenDisplayMode(display, width, height, 0.0f, false, &mode)) {
      SDL_SetWindowFullscreenMode(window, &mode);
    }
    return;
  }
  SDL_SetWindowSize(window, width, height);
  SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  spdlog::info("Window: {} x {}", width, height);
}

std::string gpuBackendDisplayName(char const* driver) {
  if (driver == nullptr) return {};
  std::string_view const name = driver;
  if (name == "metal") return "Metal";
  if (name == "vulkan") return "Vulkan";
  if (name == "direct3d12") return "Direct3D 12";
  return std::string(name);
}

std::string AppWindow::backendName(SDL_GPUDevice* device) {
  if (device == nullptr) return {};
  return gpuBackendDisplayName(SDL_GetGPUDeviceDriver(device));
}

std::vector<std::pair<int, int>> AppWindow::displayModes(SDL_Window* window, int& desktopWidth, int& desktopHeight) {
  SDL_DisplayID display = window != nullptr ? SDL_GetDisplayForWindow(window) : 0;
  if (display == 0) display = SDL_GetPrimaryDisplay();
  desktopWidth = 0;
  desktopHeight = 0;
  // Both sizes stay 0 when SDL cannot name a desktop mode.
  if (SDL_DisplayMode const* desktop = SDL_GetDesktopDisplayMode(display)) {
    desktopWidth = desktop->w;
    desktopHeight = desktop->h;
  }
  std::vector<std::pair<int, int>> modes;
  int count = 0;
  if (SDL_DisplayMode** list = SDL_GetFullscreenDisplayModes(display, &count)) {
    // Modes that differ only in refresh rate become equal pairs: 1920 x 1080 at 60 and at 144 Hz
    // gives two entries, so a caller wanting distinct sizes must remove repeats.
    for (int i = 0; i < count; ++i) modes.emplace_back(list[i]->w, list[i]->h);
    // The list and its modes are one allocation, so this single call frees them all.
    SDL_free(list);
  }
  return modes;
}

}  // namespace zalvern
