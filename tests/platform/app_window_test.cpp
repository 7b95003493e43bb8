// The window, the GPU device and the overlay on the machine's Vulkan driver
// (lavapipe under Xvfb in the test run).
#include "platform/app_window.h"

#include <gtest/gtest.h>

namespace zalvern {
namespace {

TEST(AppWindowTest, BackendNames) {
  struct Case { char const* driver; std::string shown; };
  Case const cases[] = {{"vulkan", "Vulkan"}, {"metal", "Metal"}, {"direct3d12", "Direct3D 12"},
                        {"private", "private"}, {nullptr, ""}};
  for (auto const& c : cases) EXPECT_EQ(gpuBackendDisplayName(c.driver), c.shown);
  EXPECT_EQ(AppWindow::backendName(nullptr), "");
}

TEST(AppWindowTest, OpensDrawsTheOverlayAndCloses) {
  AppWindow app;
  ASSERT_TRUE(app.open("Zalvern - The Velmora", 320, 240)) << SDL_GetError();
  EXPECT_EQ(AppWindow::backendName(app.device), "Vulkan");

  // Resizing to a size that is not positive does nothing.
  AppWindow::resize(app.window, 0, 600);
  int w = 0, h = 0;
  SDL_GetWindowSize(app.window, &w, &h);
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 240);

  // The game's frame here is a cleared swapchain texture.
  auto const clearFrame = [](SDL_GPUCommandBuffer* commands, SDL_GPUTexture* swapchain, Uint32, Uint32) {
    SDL_GPUColorTargetInfo target{};
    target.texture = swapchain;
    target.load_op = SDL_GPU_LOADOP_CLEAR;
    target.store_op = SDL_GPU_STOREOP_STORE;
    SDL_EndGPURenderPass(SDL_BeginGPURenderPass(commands, &target, 1, nullptr));
  };
  for (int frame = 0; frame < 3; ++frame) {
    app.overlay.newFrame(16.0f);
    ASSERT_TRUE(app.drawFrame(clearFrame)) << SDL_GetError();
  }
  app.close();
  EXPECT_EQ(app.window, nullptr);
  EXPECT_EQ(app.device, nullptr);
  EXPECT_FALSE(app.overlay.initialized());
}

TEST(AppWindowTest, ShuttingDownAnOverlayThatNeverStartedDoesNothing) {
  DebugOverlay overlay;
  overlay.shutdown();
  overlay.newFrame(1.0f);
  EXPECT_FALSE(overlay.initialized());
}

}  // namespace
}  // namespace zalvern
