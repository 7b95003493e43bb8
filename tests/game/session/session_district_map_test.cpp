// The Sneak's district map over a running game: drawn at every frame, it asks
// where each enabled place of its district is, and the question takes no one
// anywhere: the player keeps its area and its place, no area is loaded for
// it, and a place whose area is in no scene slot has no marker.

#include <gtest/gtest.h>

#include <algorithm>
#include <variant>

#include "game/session/game_session.h"
#include "game/ui/sneak.h"
#include "game/ui/ui_draw_kinds.h"
#include "game/ui/world_names_data.h"
#include "tests/game/session/session_fixture.h"

namespace zalvern::game {
namespace {

using testing::SyntheticGame;

// The map's element on the Sneak's district page: the one the page gives
// the district's number.
constexpr uint32_t kMapElement = Sneak::kDistrictNumberId;

// The red marker triangles of the frame built now.
int markersDrawn(GameSession& s) {
  render::Ui2dList const* list = s.compose2dFrame();
  int markers = 0;
  for (render::Ui2dCommand const& command : list->commands()) {
    auto const* triangle = std::get_if<render::Ui2dTriangle>(&command.payload);
    if (triangle == nullptr) continue;
    bool const red = std::all_of(triangle->points.begin(), triangle->points.end(),
                                 [](render::Ui2dPoint const& p) { return (p.colour & 0xFFFFFF) == 0xFF0000; });
    markers += red ? 1 : 0;
  }
  return markers;
}

TEST(SessionDistrictMapTest, DrawingTheMapMovesNoOneAndLoadsNoArea) {
  // The enabled place (the hall) lies in area 1 and bears district 0's name.
  testing::SessionWorld world({.placePrefix = builtInWorldNames().districts[0] + " "});
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  struct Case {
    char const* what;
    int area;     // where the player is
    int markers;  // the hall's marker drawn
  };
  Case const cases[] = {
      {"the place in another area, in no scene slot: no marker", SyntheticGame::kArea, 0},
      {"the place in the player's own area: its marker", SyntheticGame::kNeighbourArea, 1},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    if (s.shownArea() != static_cast<uint32_t>(c.area)) s.SwitchSceneArea(c.area);
    world.step();
    ASSERT_EQ(s.shownArea(), static_cast<uint32_t>(c.area));
    ASSERT_TRUE(s.screens.open(I2dScreens::kSneakScreen, -1, -1));
    auto const open = std::find_if(s.screens.instances.begin(), s.screens.instances.end(),
                                   [](ui::Instance const& i) { return i.screenId == I2dScreens::kSneakScreen; });
    ASSERT_NE(open, s.screens.instances.end());
    ui::Instance& sneak = *open;
    sneak.state = ui::Instance::kRunning;
    sneak.page = s.screens.system.pageIndex(Sneak::kDistrictPageId);
    ASSERT_GE(sneak.page, 0);
    s.screens.system.elements[static_cast<std::size_t>(s.screens.system.elementIndex(kMapElement))].value = 0;
    std::vector<int> const loaded = s.sceneGraph.shownAreas();
    Perso const* player = s.persos.controlled();
    ASSERT_NE(player, nullptr);
    std::array<float, 3> const place = player->position;

    for (int frame = 0; frame < 5; ++frame) {
      SCOPED_TRACE(::testing::Message() << "frame " << frame);
      EXPECT_EQ(markersDrawn(s), c.markers);
      EXPECT_EQ(s.pendingAreaSwitch, -1) << "the map asked to go there";
      world.step();
      ASSERT_EQ(s.persos.controlled(), player);
      EXPECT_EQ(s.shownArea(), static_cast<uint32_t>(c.area));
      EXPECT_EQ(s.sceneGraph.shownAreas(), loaded);
      EXPECT_EQ(player->position, place);
    }
    s.screens.closeAll();
    world.step();
  }
  EXPECT_TRUE(s.engineErrors().empty()) << s.engineErrors().front();
}

}  // namespace
}  // namespace zalvern::game
