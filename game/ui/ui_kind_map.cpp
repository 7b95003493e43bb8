/*
 * Draws the overlay of a district map: the player's arrow and name, then a pin and label for each
 * marker that belongs to the district. The element's value picks a table row, whose origin and
 * span turn world x and z into units inside the element; ctx then scales those to pixels. A marker
 * belongs to the district when its name starts with the district's name, and the rest of the name
 * decides where it is placed.
 */
#include <cmath>
#include <numbers>
#include <string>

#include "game/ui/text_layout.h"
#include "game/ui/ui_draw_kinds.h"
#include "game/ui/ui_kind_support.h"
#include "game/ui/world_names_data.h"

namespace zalvern::game::ui {

using namespace kinds;

// The id is matched against the element's value and also indexes the district names, so it must be
// a valid index there.
std::array<DistrictMapRow, 4> const kDistrictMapTable = {{
    {0, -5850.3936f, 4940.9448f, 26062.992f, -19421.260f},
    {1, 8051.1812f, -1248.0315f, 19488.189f, -15299.213f},
    {2, 3551.1812f, 16799.213f, 20118.109f, -15122.047f},
    {3, 2000.0f, 29299.213f, 17248.031f, -12791.339f},
}};

namespace {

// Only the first and third numbers, x and z, are used for the map.
constexpr std::array<float, 3> kPlaceA{14842.52f, 22.834646f, 13582.677f};
constexpr std::array<float, 3> kPlaceB{11811.023f, -94.488190f, 12834.646f};
constexpr std::array<float, 3> kPlaceC{17637.795f, -275.59055f, 7322.8345f};

constexpr std::size_t kMarkerNameLength = 31;

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Only the marker's name is raised to upper case, so the district name must already be in capitals
// to match. An empty district matches nothing; otherwise it would claim every marker.
bool startsWithDistrict(std::string const& name, std::string const& district) {
  if (district.empty() || name.size() < district.size()) return false;
  for (std::size_t i = 0; i < district.size(); ++i) {
    if (upperAscii(name[i]) != district[i]) return false;
  }
  return true;
}

// The map position of a world point: units inside the element.
struct MapPoint {
  int x = 0;
  int z = 0;
};
// With an origin of 1000, a span of 4000 and an element 200 wide, x = 3000 lands at 100. A
// negative span turns the axis round. Points beyond the span are not clamped and land outside the
// element.
MapPoint mapPoint(DistrictMapRow const& row, float x, float z, UiElementView const& view) {
  return {static_cast<int>((x - row.originX) * static_cast<float>(view.width) / row.spanX),
          static_cast<int>((z - row.originZ) * static_cast<float>(view.height) / row.spanZ)};
}

void drawMapLabel(MapPoint p, std::string const& text, UiElementView const& view, UiDrawContext& ctx) {
  int const x = p.x + view.x;
  int const z = p.z + view.y;
  TextStyle const style = elementTextStyle(view, &text, ctx);
  ctx.drawText(ctx.px(x + 10), ctx.py(z - 10), ctx.px(x + 210), ctx.py(z + 70), text, style);
}

}  // namespace

// Entry p belongs to place name p in the world names, so both lists must keep the same order, and
// there may be no more than 15 place names.
std::array<std::array<float, 3>, 15> const kFixedMapPlaces = {
    kPlaceA, kPlaceB, kPlaceC, kPlaceA, kPlaceB, kPlaceC, kPlaceA, kPlaceB,
    kPlaceC, kPlaceA, kPlaceB, kPlaceC, kPlaceA, kPlaceB, kPlaceC,
};

void drawDistrictMap(UiElementView const& view, UiDrawContext& ctx, UiHookState const& hooks) {
  DistrictMapRow const* row = nullptr;
  for (DistrictMapRow const& candidate : kDistrictMapTable) {
    if (candidate.id == view.value) row = &candidate;
  }
  if (row == nullptr || !hooks.playerMapPosition) return;
  float playerX = 0.0f;
  float playerZ = 0.0f;
  float heading = 0.0f;
  if (!hooks.playerMapPosition(playerX, playerZ, heading)) return;
  formats::WorldNames const& names = builtInWorldNames();

  MapPoint const player = mapPoint(*row, playerX, playerZ, view);
  int const X = ctx.px(player.x + view.x);
  int const Y = ctx.py(player.z + view.y);
  if (ctx.list != nullptr) {
    // Half the pulse, so the arrow's tip stays fainter than the pins: 200 gives 100.
    uint32_t const alpha = (ctx.pulseAlpha & ~1u) >> 1;
    // The two wings lie 40 units from the player, 30 degrees to either side of the line behind the
    // arrow. At heading 0 the angles are 120 and 60 degrees, which puts both wings about 34 units
    // below the tip, so the arrow points up. The cut to whole units comes before the scaling to
    // pixels.
    auto const wing = [&](float degrees) {
      float const radians = degrees * std::numbers::pi_v<float> / 180.0f;
      return render::Ui2dPoint{X + static_cast<int>(40.0f * std::cos(radians)) * ctx.width() / 640,
                               Y + static_cast<int>(40.0f * std::sin(radians)) * ctx.height() / 480, 0xFFFFFFFFu};
    };
    render::Ui2dTriangle arrow;
    arrow.points = {render::Ui2dPoint{X, Y, argb(alpha, 0, 0, 0xFF)}, wing(90.0f - heading + 30.0f),
                    wing(90.0f - heading - 30.0f)};
    arrow.flags = 12;
    ctx.list->addTriangle(arrow, view.layer);
  }
  drawMapLabel(player, hooks.playerText ? hooks.playerText(6) : std::string(), view, ctx);

  if (!hooks.markerCount || !hooks.markerName) return;
  std::string const& district = names.districts[static_cast<std::size_t>(row->id)];
  int const count = hooks.markerCount();
  for (int i = 0; i < count; ++i) {
    std::string name = hooks.markerName(i);
    if (name.size() > kMarkerNameLength) name.resize(kMarkerNameLength);
    if (!startsWithDistrict(name, district)) continue;
    // For district "ABC", the name "abc Gate" leaves "Gate". Just one space is dropped, and the
    // place names are then compared exactly, case included.
    std::string rest = name.substr(district.size());
    if (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
    float x = 0.0f;
    float z = 0.0f;
    bool found = false;
    for (std::size_t p = 0; p < names.places.size() && !found; ++p) {
      if (names.places[p] == rest) {
        x = kFixedMapPlaces[p][0];
        z = kFixedMapPlaces[p][2];
        found = true;
      }
    }
    if (!found) {
      std::array<float, 3> position{};
      // A name that is no fixed place needs a position from the game; without one the marker is
      // passed over and the rest are still drawn.
      if (!hooks.markerPosition || !hooks.markerPosition(i, position)) continue;
      x = std::trunc(position[0]);
      z = std::trunc(position[2]);
    }
    MapPoint const marker = mapPoint(*row, x, z, view);
    int const mx = ctx.px(marker.x + view.x);
    int const my = ctx.py(marker.z + view.y);
    if (ctx.list != nullptr) {
      uint32_t const red = argb(ctx.pulseAlpha, 0xFF, 0, 0);
      render::Ui2dTriangle pin;
      // The base is centred on the marker's point and the apex is 10 units above it.
      pin.points = {render::Ui2dPoint{mx - 5 * ctx.width() / 640, my, red},
                    render::Ui2dPoint{mx + 5 * ctx.width() / 640, my, red},
                    render::Ui2dPoint{mx, my - 10 * ctx.height() / 480, red}};
      pin.flags = 4;
      ctx.list->addTriangle(pin, view.layer);
    }
    drawMapLabel(marker, rest, view, ctx);
  }
}

}  // namespace zalvern::game::ui
