#pragma once
// The debug overlay: a Dear ImGui context drawn with its SDL 3 platform backend
// and SDL GPU renderer backend, with a small always-available status window.

#include <SDL3/SDL.h>

namespace zalvern {

class DebugOverlay {
 public:
  bool init(SDL_Window* window, SDL_GPUDevice* device);
  void processEvent(SDL_Event const& event);
  void newFrame(float frameMs);
  // Finishes the frame and uploads its draw data; outside any render pass.
  void render(SDL_GPUCommandBuffer* commands);
  // Records the prepared draw data into a render pass.
  void draw(SDL_GPUCommandBuffer* commands, SDL_GPURenderPass* pass);
  // Finishes the frame without drawing (no swapchain texture this frame).
  void endFrame();
  void shutdown();

  bool visible = true;
  bool initialized() const { return initialized_; }

 private:
  SDL_GPUDevice* device_ = nullptr;
  bool initialized_ = false;
};

}  // namespace zalvern
