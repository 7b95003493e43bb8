#pragma once
// The debug overlay: a Dear ImGui context drawn with its SDL 3 platform backend
// and SDL GPU renderer backend, with a small always-available status window;
// the other debug windows are kept apart from it and from each other.

#include <SDL3/SDL.h>

namespace zalvern {

// The status window's title, and the room kept between the overlay's
// windows and the frame's edge.
inline constexpr char const* kDebugStatusWindow = "new-zalvern";
inline constexpr float kDebugWindowMargin = 10.0f;

// The status window (version, frame time, the F1 hint), in the top-left
// corner at first; within an ImGui frame.
void drawDebugStatusWindow(float frameMs);
// Moves each window shown this frame that overlaps one shown before it
// below that one, so that no window's text shows through another's; before
// the frame is rendered. A window moved stays where it was put.
void keepDebugWindowsApart();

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
