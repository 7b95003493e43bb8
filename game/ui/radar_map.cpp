/*
 * Draws a perspective wireframe of the current scene into a screen panel. load picks the scene's
 * camera height and fills points and segments, a layout method sets the panel rectangle and camera
 * distance, and draw projects, shades and clips everything into the caller's list. Because load
 * clears the visible flag, showing the radar has to come after it. The seen array carries state
 * from one draw to the next, so that characters once marked as targets stay dimly visible.
 */
#include "game/ui/radar_map.h"

#include <cmath>
#include <limits>
#include <optional>

#include "formats/wireframe.h"
#include "game/ui/world_names_data.h"
#include "math/rotation.h"
#include "render/ui2d_list.h"

namespace zalvern::game {
namespace {

constexpr float kPi = 3.14159265358979323846f;
// Camera heights of the table's scenes, in world units.
constexpr std::array<float, RadarMap::kScenes> kCameraHeights = {
    12000.0f / 25.4f, 12500.0f / 25.4f, 12500.0f / 25.4f, 11500.0f / 25.4f, 11200.0f / 25.4f,
    11200.0f / 25.4f, 12500.0f / 25.4f, 12500.0f / 25.4f, 12500.0f / 25.4f};
// Both distances equal round numbers divided by 25.4, like the heights above: 9000 / 25.4 is
// 354.33 and 7000 / 25.4 is 275.59.
constexpr float kStandardDistance = 354.33f;
constexpr float kMecaDistance = 275.59f;
constexpr float kNearest = 10.0f;
constexpr float kShadeRange = 118.11f;
constexpr float kTargetRange = 314.96f;
constexpr uint32_t kLineFlags = 24;
constexpr uint32_t kMarkerFlags = 4;
// Blue sits in the low byte; target markers put their red value in bits 16 to 23 instead.
constexpr uint32_t kPlayerColour = 0x000000FF;

struct Point {
  int64_t x = 0;
  int64_t y = 0;
};

struct Rect {
  int64_t left, top, right, bottom;
};

// Holds the camera for one draw call. It copies what it needs from the radar and the view, so it
// has to be built again whenever the player, the heading or the panel changes.
class Projection {
 public:
  Projection(RadarMap const& radar, RadarView const& view) {
    float yaw = (view.heading + 180.0f) * kPi / 180.0f;
    r_ = math::eulerToMatrixZyx(kPi / 2, yaw, 0.0f);
    uint16_t w = static_cast<uint16_t>(radar.right - radar.left);
    uint16_t h = static_cast<uint16_t>(radar.bottom - radar.top);
    // Scales the main camera's focal length by the panel's share of the view, then by 0.7: a 180
    // pixel panel in a 640 pixel view turns 500 into about 98.4.
    focalX_ = view.focalX * float(w) / float(view.viewWidth) * 0.7f;
    focalY_ = view.focalY * float(h) / float(view.viewHeight) * 0.7f;
    centreX_ = float(w / 2 + radar.left);
    centreY_ = float(h / 2 + radar.top);
    float turn = yaw - kPi / 2;
    // These are offsets added to a point, so the camera position is their negative. At heading 0
    // the turn is a quarter circle, cx_ is about -playerX and cz_ is cameraDistance - playerZ,
    // which puts the camera cameraDistance behind the player along z.
    cx_ = std::cos(turn) * radar.cameraDistance - view.playerX;
    cz_ = std::sin(turn) * radar.cameraDistance - view.playerZ;
    cy_ = view.playerY - radar.cameraHeight;
  }

  // A wireframe point; the files store the vertical axis upside down.
  std::optional<Point> wire(std::array<float, 3> const& p) const { return project(p[0] + cx_, cy_ + p[1], -(p[2] + cz_)); }
  std::optional<Point> world(float x, float y, float z) const { return project(x + cx_, cy_ - y, -(z + cz_)); }

 private:
  std::optional<Point> project(float px, float py, float pz) const {
    float depth = r_[2] * px + r_[5] * py + r_[8] * pz;
    // Written as a negated test so that a NaN depth is rejected too. It also keeps the divisions
    // below away from zero.
    if (!(depth >= kNearest)) return std::nullopt;
    float sx = focalX_ * (r_[0] * px + r_[3] * py + r_[6] * pz) / depth + centreX_;
    float sy = focalY_ * (r_[1] * px + r_[4] * py + r_[7] * pz) / depth + centreY_;
    // Far or broken points do not fit the screen's integers: not drawn.
    constexpr float kLimit = 2.0e9f;
    // The limit also protects the clipping arithmetic: an end can lie about 2e9 from a screen edge
    // and 4e9 from the other end, and the product of 8e18 still fits in 64 bits.
    if (!std::isfinite(sx) || !std::isfinite(sy) || std::fabs(sx) >= kLimit || std::fabs(sy) >= kLimit) {
      return std::nullopt;
    }
    return Point{static_cast<int64_t>(static_cast<int32_t>(sx)), static_cast<int64_t>(static_cast<int32_t>(sy))};
  }

  math::Mat3 r_{};
  float focalX_ = 0, focalY_ = 0, centreX_ = 0, centreY_ = 0;
  float cx_ = 0, cy_ = 0, cz_ = 0;
};

// The grey of a wireframe end h above the player: the middle grey is added
// before the truncation.
int segmentShade(float h) {
  if (h > kShadeRange) return 224;
  if (h <= -kShadeRange) return 32;
  // At h = 59.055 this is 0.5 * 95 + 128 = 175.5, giving 175; at -59.055 it is 80.5, giving 80.
  return static_cast<int>(h / kShadeRange * 95 + 128);
}

// The red of a target h below the player: the middle red is added after the
// truncation.
int targetShade(float h) {
  if (h > kTargetRange) return 224;
  if (h <= -kTargetRange) return 32;
  // Truncation is towards zero, so the result is symmetric around 128: h = 157.48 gives 143 and h
  // = -157.48 gives 113.
  return 128 + static_cast<int>(h / kTargetRange * 31);
}

// Moves the end (x, y) along the line to the vertical edge at `edge`.
void toVerticalEdge(int64_t& x, int64_t& y, int64_t ox, int64_t oy, int64_t edge) {
  // y is moved first because the slope needs the old x. For the end (-10, 0), the other end (10,
  // 10) and edge 0, y grows by 10 * 10 / 20 to 5.
  y += ox == x ? 0 : (edge - x) * (oy - y) / (ox - x);
  x = edge;
}

void toHorizontalEdge(int64_t& x, int64_t& y, int64_t ox, int64_t oy, int64_t edge) {
  x += oy == y ? 0 : (edge - y) * (ox - x) / (oy - y);
  y = edge;
}

}  // namespace

// Works in place through references into line, so a false result can leave ends already moved.
bool clipRadarLine(std::array<int64_t, 4>& line, std::array<int64_t, 4> const& rect) {
  int64_t& ax = line[0];
  int64_t& ay = line[1];
  int64_t& bx = line[2];
  int64_t& by = line[3];
  auto const [left, top, right, bottom] = rect;
  // Once this passes, at most one end lies beyond any given side, which is why each pair below
  // needs only an else.
  if ((ax < left && bx < left) || (ax > right && bx > right) || (ay < top && by < top) ||
      (ay > bottom && by > bottom)) {
    return false;
  }
  if (ax < left) toVerticalEdge(ax, ay, bx, by, left);
  else if (bx < left) toVerticalEdge(bx, by, ax, ay, left);
  if (ax > right) toVerticalEdge(ax, ay, bx, by, right);
  else if (bx > right) toVerticalEdge(bx, by, ax, ay, right);
  // Tested again because the vertical cuts change y. In a rectangle from 0 to 10, the line (-10,
  // 4) to (4, -10) passes the first test, but its left end moves to (0, -6) and both ends are then
  // above the top.
  if ((ay < top && by < top) || (ay > bottom && by > bottom)) return false;
  if (ay < top) toHorizontalEdge(ax, ay, bx, by, top);
  else if (by < top) toHorizontalEdge(bx, by, ax, ay, top);
  if (ay > bottom) toHorizontalEdge(ax, ay, bx, by, bottom);
  else if (by > bottom) toHorizontalEdge(bx, by, ax, ay, bottom);
  return true;
}

namespace {

bool clipLine(Point& a, Point& b, Rect const& r) {
  std::array<int64_t, 4> line{a.x, a.y, b.x, b.y};
  if (!clipRadarLine(line, {r.left, r.top, r.right, r.bottom})) return false;
  a = {line[0], line[1]};
  b = {line[2], line[3]};
  return true;
}

void addMarker(render::Ui2dList& list, Point p, Rect const& r, uint32_t colour, int layer) {
  int64_t x0 = p.x - 4, y0 = p.y - 4, x1 = p.x + 4, y1 = p.y + 4;
  if (x0 > r.right || y0 > r.bottom || x1 < r.left || y1 < r.top) return;
  // A marker that straddles the border is trimmed, not dropped: centred 2 pixels left of the
  // panel, it keeps a strip 2 units wide.
  x0 = std::max(x0, r.left), y0 = std::max(y0, r.top);
  x1 = std::min(x1, r.right), y1 = std::min(y1, r.bottom);
  render::Ui2dQuad quad;
  quad.points = {render::Ui2dPoint{int32_t(x0), int32_t(y0), colour}, render::Ui2dPoint{int32_t(x1), int32_t(y0), colour},
                 render::Ui2dPoint{int32_t(x1), int32_t(y1), colour}, render::Ui2dPoint{int32_t(x0), int32_t(y1), colour}};
  quad.flags = kMarkerFlags;
  list.addQuad(quad, layer);
}

}  // namespace

RadarMap::RadarMap(std::array<std::string, kScenes> const& sceneNames) {
  for (std::size_t i = 0; i < sceneFiles_.size(); ++i) sceneFiles_[i] = sceneNames[i] + ".WRE";
}

RadarMap::RadarMap() : RadarMap(builtInWorldNames().radarScenes) {}

void RadarMap::load(std::string const& sceneFile, ReadFile const& readFile) {
  std::string name = sceneFile;
  // Swaps the last three characters, so "ROOM.ABC" becomes "ROOM.WRE". The comparison with the
  // table is exact, including case.
  if (name.size() >= 3) name.replace(name.size() - 3, 3, "WRE");
  if (visible != nullptr) *visible = 0;
  points.clear();
  segments.clear();
  loaded = false;
  for (std::size_t i = 0; i < sceneFiles_.size(); ++i) {
    if (sceneFiles_[i] != name) continue;
    cameraHeight = kCameraHeights[i];
    if (readFile) {
      auto bytes = readFile("RADAR/" + name);
      if (bytes.ok()) {
        auto wireframe = formats::parseWreWireframe(bytes.value());
        if (wireframe.ok()) {
          points = std::move(wireframe.value().points);
          segments = std::move(wireframe.value().segments);
          loaded = true;
        }
      }
    }
    // Remembered targets belong to the previous scene, so they are forgotten even when reading the
    // wireframe failed.
    seen.fill(0);
    return;
  }
}

void RadarMap::useStandardLayout(int width, int height) {
  panel = Panel{450, 8, 180, 180};
  cameraDistance = kStandardDistance;
  // Scales 640 x 480 coordinates to the frame: at width 1280, left is 900 and right is 900 + 360 =
  // 1260. panel keeps the unscaled numbers.
  left = width * 450 / 640;
  top = height * 8 / 480;
  right = left + width * 180 / 640;
  bottom = top + height * 180 / 480;
}

void RadarMap::useMecaLayout(int width, int height) {
  if (visible != nullptr) *visible = 1;
  panel = Panel{456, 8, 174, 131};
  cameraDistance = kMecaDistance;
  left = width * 456 / 640;
  top = height * 8 / 480;
  right = left + width * 174 / 640;
  bottom = top + height * 131 / 480;
}

void RadarMap::draw(RadarView const& view, std::span<RadarEntry const, kEntries> entries, render::Ui2dList& list) {
  if (visible == nullptr || *visible == 0 || !loaded) return;
  if (view.viewWidth == 0 || view.viewHeight == 0) return;
  Projection projection(*this, view);
  Rect rect{left, top, right, bottom};

  for (uint32_t segment : segments) {
    // A segment of 0x00050002 joins points 2 and 5. The indices come from the file, so both are
    // checked before use.
    std::size_t first = segment & 0xFFFF;
    std::size_t second = segment >> 16;
    if (first >= points.size() || second >= points.size()) continue;
    auto a = projection.wire(points[first]);
    auto b = projection.wire(points[second]);
    // A segment with one end too near the camera is left out whole; it is not cut at the near
    // limit.
    if (!a || !b) continue;
    float ha = view.playerY + points[first][1];
    float hb = view.playerY + points[second][1];
    uint32_t shadeA = uint32_t(segmentShade(ha));
    uint32_t shadeB = uint32_t(segmentShade(hb));
    // Layer and shades come from the original end points, before clipping moves them. The layer is
    // 4, 5 or 6, one step for each end with a positive height difference.
    int layer = 4 + (ha > 0 ? 1 : 0) + (hb > 0 ? 1 : 0);
    if (!clipLine(*a, *b, rect)) continue;
    render::Ui2dLine line;
    // The multiplication copies the shade into all three colour bytes: 128 becomes 0x808080.
    line.points = {render::Ui2dPoint{int32_t(a->x), int32_t(a->y), shadeA * 0x010101u},
                   render::Ui2dPoint{int32_t(b->x), int32_t(b->y), shadeB * 0x010101u}};
    line.flags = kLineFlags;
    list.addLine(line, layer);
  }

  if (auto player = projection.world(view.playerX, view.playerY, view.playerZ)) {
    addMarker(list, *player, rect, kPlayerColour, 6);
  }

  for (std::size_t i = 0; i < entries.size(); ++i) {
    RadarEntry const& entry = entries[i];
    if (entry.state != 2 || entry.hidden != 0) continue;
    // Remembered entries of kind 0 get a red of 16, below the minimum of 32 for current targets.
    // Other kinds except 3 stay at 0 and are skipped.
    int c = seen[i] != 0 && entry.kind == 0 ? 16 : 0;
    if (entry.kind == 3) {
      // Memory goes by slot index and is set even if the marker then falls outside the panel.
      seen[i] = 1;
      c = targetShade(view.playerY - entry.y);
    }
    if (c == 0) continue;
    if (auto p = projection.world(entry.x, entry.y, entry.z)) addMarker(list, *p, rect, uint32_t(c) * 0x10000u, 5);
  }
}

}  // namespace zalvern::game
