// The debug overlay's windows as they stand on the frame: the status window
// and a view's window opened where ImGui puts a new window, drawn frame
// after frame in a context without backends.
#include "platform/debug_overlay.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

namespace zalvern {
namespace {

class DebugOverlayWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1024.0f, 768.0f);
    io.DeltaTime = 1.0f / 30.0f;
    io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
  }
  void TearDown() override { ImGui::DestroyContext(); }

  // One frame: the status window, then a window the size of the game view's.
  void frame() {
    ImGui::NewFrame();
    drawDebugStatusWindow(16.0f);
    ImGui::SetNextWindowSize(ImVec2(420.0f, 260.0f), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Game view")) ImGui::Text("frame %d", 1);
    ImGui::End();
    keepDebugWindowsApart();
    ImGui::Render();
  }
  static ImRect rectOf(char const* name) { return ImGui::FindWindowByName(name)->Rect(); }
};

TEST_F(DebugOverlayWindows, TheWindowsStandApart) {
  for (int i = 0; i < 4; ++i) frame();
  ImRect const status = rectOf(kDebugStatusWindow);
  ImRect const view = rectOf("Game view");
  EXPECT_GT(status.GetWidth(), 50.0f);
  EXPECT_GT(status.GetHeight(), 30.0f);
  EXPECT_FALSE(status.Overlaps(view)) << "status " << status.Min.x << "," << status.Min.y << " - " << status.Max.x
                                      << "," << status.Max.y << "; view " << view.Min.x << "," << view.Min.y;
  // The view's window keeps within the frame, below the status window.
  EXPECT_GE(view.Min.y, status.Max.y);
  EXPECT_LE(view.Max.y, 768.0f);
  // A window moved by the player stays where it was put, apart.
  ImGui::SetWindowPos("Game view", ImVec2(600.0f, 40.0f));
  for (int i = 0; i < 3; ++i) frame();
  EXPECT_EQ(rectOf("Game view").Min.x, 600.0f);
  EXPECT_EQ(rectOf("Game view").Min.y, 40.0f);
}

}  // namespace
}  // namespace zalvern
