#pragma once
// RadarMap: the small wireframe map of the current scene in a corner of the
// screen: the scene's radar wireframe (a WRE file of the game folder's RADAR/
// folder) seen in perspective from a camera above and behind the player that
// turns with the player's heading, the player as a blue square and the
// characters marked as targets as red squares. Only the scenes of the world
// names table's radar section have a wireframe; each has its camera height.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "formats/result.h"
#include "formats/world_names.h"

namespace zalvern::render {
class Ui2dList;
}  // namespace zalvern::render

namespace zalvern::game {

struct RadarView {
  float playerX = 0.0f;
  float playerY = 0.0f;
  float playerZ = 0.0f;
  float heading = 0.0f;  // degrees
  float focalX = 0.0f;   // the main camera's focal lengths, pixels
  float focalY = 0.0f;
  uint16_t viewWidth = 0;  // the main view's size
  uint16_t viewHeight = 0;
};

struct RadarEntry {
  uint8_t state = 0;   // only 2 is drawn
  uint8_t hidden = 0;  // only 0 is drawn
  int kind = 0;        // 3: a target, drawn and remembered; 0: drawn dim once remembered
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

// Cuts a line {x0, y0, x1, y1} to the rectangle {left, top, right, bottom}
// (edges included), moving ends along the line with integer steps; false
// when nothing of it remains.
bool clipRadarLine(std::array<int64_t, 4>& line, std::array<int64_t, 4> const& rect);

class RadarMap {
 public:
  static constexpr int kEntries = 100;
  static constexpr int kScenes = formats::WorldNames::kRadarScenes;
  using ReadFile = std::function<Result<std::vector<uint8_t>>(std::string const& path)>;

  struct Panel {
    int16_t x = 450;
    int16_t y = 8;
    int16_t width = 180;
    int16_t height = 180;
  };

  // The scene names of the radar table in the order of its camera heights.
  explicit RadarMap(std::array<std::string, kScenes> const& sceneNames);
  RadarMap();  // with the built-in world names

  // Drops the wireframe and hides the radar, then loads "RADAR/" + the
  // scene's radar name when the table has it (a failed read or parse leaves
  // the radar empty).
  void load(std::string const& sceneFile, ReadFile const& readFile);
  void useStandardLayout(int width, int height);
  // Also shows the radar.
  void useMecaLayout(int width, int height);
  void draw(RadarView const& view, std::span<RadarEntry const, kEntries> entries, render::Ui2dList& list);

  uint8_t* visible = nullptr;  // a byte of the scenario world; drawn while not 0
  std::vector<std::array<float, 3>> points;
  std::vector<uint32_t> segments;  // second point << 16 | first
  bool loaded = false;
  float cameraHeight = 0.0f;
  float cameraDistance = 236.22f;
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  Panel panel;
  std::array<int, kEntries> seen{};

 private:
  std::array<std::string, kScenes> sceneFiles_;
};

}  // namespace zalvern::game
