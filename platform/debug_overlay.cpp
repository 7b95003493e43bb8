/*
 * Runs Dear ImGui on top of SDL's window events and GPU renderer. A frame begins with newFrame(),
 * takes in the debug windows, and finishes either with render() followed by draw() inside a render
 * pass, or with endFrame() when nothing can be shown. render() moves overlapping windows apart
 * before it closes the frame. Once init() has succeeded initialized_ is set, and until then, as
 * after shutdown(), the other frame and event methods do nothing.
 */
#include "platform/debug_overlay.h"

#include <imgui.h>
#include <imgui_impl_sdl3.h>
#include <imgui_impl_sdlgpu3.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/engine_version.h"

namespace zalvern {

bool DebugOverlay::init(SDL_Window* window, SDL_GPUDevice* device) {
  device_ = device;
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  // With no settings file, window positions are not carried over between runs, and the first-use
  // position of the status window applies at each start.
  io.IniFilename = nullptr;
  ImGui::StyleColorsDark();
  if (!ImGui_ImplSDL3_InitForSDLGPU(window)) {
    ImGui::DestroyContext();
    return false;
  }
  ImGui_ImplSDLGPU3_InitInfo info;
  info.Device = device;
  // The pipeline's colour format and sample count must match the pass it is used in, which draws
  // straight into the swapchain texture.
  info.ColorTargetFormat = SDL_GetGPUSwapchainTextureFormat(device, window);
  info.MSAASamples = SDL_GPU_SAMPLECOUNT_1;
  if (!ImGui_ImplSDLGPU3_Init(&info)) {
    ImGui_ImplSDL3_Shutdown();
    ImGui::DestroyContext();
    return false;
  }
  initialized_ = true;
  return true;
}

void DebugOverlay::processEvent(SDL_Event const& event) {
  if (initialized_) ImGui_ImplSDL3_ProcessEvent(&event);
}

void DebugOverlay::newFrame(float frameMs) {
  if (!initialized_) return;
  ImGui_ImplSDLGPU3_NewFrame();
  ImGui_ImplSDL3_NewFrame();
  ImGui::NewFrame();
  // The ImGui frame is begun even while the status window is hidden, so render() and endFrame()
  // have a frame to finish either way.
  if (visible) drawDebugStatusWindow(frameMs);
}

void DebugOverlay::render(SDL_GPUCommandBuffer* commands) {
  if (!initialized_) return;
  keepDebugWindowsApart();
  ImGui::Render();
  ImGui_ImplSDLGPU3_PrepareDrawData(ImGui::GetDrawData(), commands);
}

void DebugOverlay::draw(SDL_GPUCommandBuffer* commands, SDL_GPURenderPass* pass) {
  if (!initialized_) return;
  ImGui_ImplSDLGPU3_RenderDrawData(ImGui::GetDrawData(), commands, pass);
}

void drawDebugStatusWindow(float frameMs) {
  ImGui::SetNextWindowPos(ImVec2(kDebugWindowMargin, kDebugWindowMargin), ImGuiCond_FirstUseEver);
  ImGui::Begin(kDebugStatusWindow, nullptr, ImGuiWindowFlags_AlwaysAutoResize);
  // Copied because %s needs a terminating zero, which a string_view does not promise.
  std::string const version(engineVersion());
  ImGui::Text("Version: %s", version.c_str());
  // A frame of 20 ms shows as 50 fps; a time of 0 shows 0 fps instead of dividing by it.
  ImGui::Text("Frame: %.2f ms (%.0f fps)", static_cast<double>(frameMs),
              frameMs > 0.0f ? 1000.0 / static_cast<double>(frameMs) : 0.0);
  ImGui::Text("F1: show / hide");
  ImGui::End();
}

void keepDebugWindowsApart() {
  ImGuiContext const* context = ImGui::GetCurrentContext();
  if (context == nullptr) return;
  // The windows shown this frame, each whole (a window's children and
  // popups go with it), first come first kept.
  std::vector<ImGuiWindow*> shown;
  for (ImGuiWindow* window : context->Windows) {
    if (window->Active && !window->Hidden && !window->IsFallbackWindow && window->ParentWindow == nullptr &&
        (window->Flags & (ImGuiWindowFlags_Tooltip | ImGuiWindowFlags_Popup)) == 0) {
      shown.push_back(window);
    }
  }
  for (std::size_t i = 1; i < shown.size(); ++i) {
    ImGuiWindow* window = shown[i];
    // Below the lowest window it overlaps, until it overlaps none.
    for (std::size_t pass = 0; pass < i; ++pass) {
      // Stays negative when nothing overlaps, which ends the passes. Say the kept windows end at y
      // 110 and 200: a window overlapping only the first moves to 120, and if it now meets the
      // second, the next pass moves it to 210. Each move clears the windows it overlapped and only
      // goes down, so i passes are enough for i kept windows.
      float below = -1.0f;
      for (std::size_t k = 0; k < i; ++k) {
        if (window->Rect().Overlaps(shown[k]->Rect())) below = std::max(below, shown[k]->Rect().Max.y);
      }
      if (below < 0.0f) break;
      ImGui::SetWindowPos(window->Name, ImVec2(window->Pos.x, below + kDebugWindowMargin));
    }
  }
}

void DebugOverlay::endFrame() {
  if (initialized_) ImGui::EndFrame();
}

void DebugOverlay::shutdown() {
  if (!initialized_) return;
  // The GPU may still be reading the overlay's buffers from the last frames, so they are freed
  // only once it is idle.
  if (device_ != nullptr) SDL_WaitForGPUIdle(device_);
  ImGui_ImplSDLGPU3_Shutdown();
  ImGui_ImplSDL3_Shutdown();
  ImGui::DestroyContext();
  initialized_ = false;
}

}  // namespace zalvern
