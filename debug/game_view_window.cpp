// The "Game view" debug window: frame statistics, pause and single step.
#include <imgui.h>

#include "debug/game_view.h"

namespace zalvern::debug {

// Values are read from the session at each draw, nothing is cached here. Without a session only
// the error text is shown.
void GameView::drawDebugWindow() {
  ImVec4 const warning(1.0f, 0.6f, 0.3f, 1.0f);
  ImGui::SetNextWindowSize(ImVec2(420.0f, 260.0f), ImGuiCond_FirstUseEver);
  if (ImGui::Begin("Game view")) {
    if (session_) {
      ImGui::Text("frame %u", stepCount_);
      ImGui::Checkbox("Pause", &paused_);
      // step() does not look at paused_, so the button advances one frame even while the box is
      // ticked. The frame number above is already drawn by then: it may read 41 while the player
      // below is at frame 42.
      ImGui::SameLine();
      // The steady clock's time, as for every step: the measured clock
      // subtracts it from its start time.
      if (ImGui::Button("Step")) step(steadyNowUs());
      if (auto const player = session_->player()) {
        ImGui::Text("player: %.0f %.0f %.0f (state %d)", player->position[0], player->position[1],
                    player->position[2], player->state);
      } else {
        ImGui::TextUnformatted("no player (start menu, intro)");
      }
      game::CameraView const camera = session_->camera();
      ImGui::Text("camera: mode %d, %.0f %.0f %.0f -> %.0f %.0f %.0f, fov %.0f", camera.mode, camera.eye[0],
                  camera.eye[1], camera.eye[2], camera.target[0], camera.target[1], camera.target[2],
                  camera.fieldOfView);
      // The time handed to the session for its last step, not the clock's present time, so it
      // stands still between steps.
      ImGui::Text("game time: %u ms", record_.gameTime);
      for (SceneStats const& stats : areaStats_) {
        ImGui::Text("area %u: %zu objects, %zu triangles, %zu draws, %zu lit", stats.area, stats.objects,
                    stats.triangles, stats.draws, stats.lit);
      }
      // The textures may not exist yet; the count then reads 0.
      render::TexturePool const* pool = textures_ ? &textures_->pool() : nullptr;
      ImGui::Text("textures: %zu models in the pool", pool != nullptr ? pool->entryCount() : size_t{0});
      if (pool != nullptr && !pool->lastError().empty()) ImGui::TextColored(warning, "%s", pool->lastError().c_str());
      auto const warnings = session_->collectWarnings();
      if (!warnings.empty()) {
        // Passed through "%s", since the message may itself hold percent signs.
        ImGui::TextColored(warning, "%zu engine error(s): %s", warnings.size(), warnings.front().c_str());
      }
      if (startMenuSlot_ < 0) ImGui::TextUnformatted("arrows / Enter: start menu; Escape: pause");
    } else {
      ImGui::TextColored(ImVec4(1.0f, 0.4f, 0.4f, 1.0f), "%s", error_.c_str());
    }
  }
  // ImGui wants End for every Begin, even when a collapsed window made Begin return false.
  ImGui::End();
}

}  // namespace zalvern::debug
