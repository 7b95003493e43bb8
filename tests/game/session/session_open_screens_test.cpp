// The open screens in the session's frame: which instances draw, the frame
// size on a wide window, the drawers' tally, the hooks the element kinds
// read; and the shooting mode's two screens: the shot history, the
// horizontal placement of the shoot screen, the texts and what opening
// loads.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <variant>

#include "game/session/game_session.h"
#include "tests/game/session/session_fixture.h"

namespace zalvern::game {
namespace {

using testing::SessionFixture;
using testing::SyntheticGame;

// A 1280 x 720 window with the 2D screens in the 960-wide band.
void useWideWindow(GameSession& s) {
  // The band's width follows from the height: 720 * 4 / 3 = 960, which leaves (1280 - 960) / 2 =
  // 160 pixels on each side. A frame has to be built afterwards for the new size to show.
  s.options.screenWidth = 1280;
  s.options.screenHeight = 720;
  s.engineSettings.widescreen = true;
}

struct SessionOpenScreensTest : SessionFixture {
  // The commands of a frame built now.
  std::size_t frameCommands() {
    // The command list holds the frame built last, so it is rebuilt before counting; otherwise a
    // change to an instance would not show in the number.
    session->buildUiFrame();
    return session->uiDrawList.commands().size();
  }
};

TEST_F(SessionOpenScreensTest, OnlyRunningShownInstancesOnAPageDraw) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  // The count with no screen open is the baseline that every case below has to fall back to.
  std::size_t const empty = frameCommands();
  // The renderer keeps the last text image it took: a frame that wrote no
  // text hands none on.
  (void)s.uiSources();
  EXPECT_EQ(s.uiSources().screenImage, nullptr) << "no text written since the last frame";
  ASSERT_TRUE(s.screens.open(SyntheticGame::kTerminalScreen, -1, -1));
  ui::Instance& terminal = s.screens.instances.back();
  // Setting the state directly spares the test the steps of the opening, during which, as the
  // first case shows, nothing is drawn.
  terminal.state = ui::Instance::kRunning;
  std::size_t const drawn = frameCommands();
  EXPECT_GT(drawn, empty);
  EXPECT_FALSE(s.screenFrame.runs.empty());
  // uiSources hands the text image over once and then gives null until text is written again. The
  // call changes what the next one returns, so these two checks cannot change places.
  EXPECT_EQ(s.uiSources().screenImage, &s.textCoverage) << "the screen's texts reach the renderer in their first frame";
  EXPECT_EQ(s.uiSources().screenImage, nullptr) << "and only once";
  EXPECT_TRUE(s.missingDrawerCounts.empty());

  struct Case {
    char const* what;
    std::function<void(ui::Instance&)> change;
  };
  // Each case breaks one condition and leaves the others met, which shows that each is enough on
  // its own to stop the drawing.
  std::vector<Case> const cases = {
      {"opening", [](ui::Instance& i) { i.state = ui::Instance::kOpening; }},
      {"closing", [](ui::Instance& i) { i.state = ui::Instance::kClosing; }},
      {"hidden", [](ui::Instance& i) { i.hidden = 1; }},
      {"no page", [](ui::Instance& i) { i.page = -1; }},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    // The copy is put back after the case, so the changes do not add up and the last check finds
    // the instance as it was.
    ui::Instance const kept = terminal;
    c.change(terminal);
    EXPECT_EQ(frameCommands(), empty);
    terminal = kept;
  }
  EXPECT_EQ(frameCommands(), drawn) << "and the same instance draws again as it was";
}

TEST_F(SessionOpenScreensTest, EachInstanceIsTalliedAndAWideWindowGetsTheClassicBand) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  useWideWindow(s);
  ASSERT_TRUE(s.screens.open(SyntheticGame::kTerminalScreen, -1, -1));
  // A page whose elements have no drawer of the screens' kinds (the Meca
  // screen's), shown by a terminal instance: each of its drawers misses once.
  ui::Instance& first = s.screens.instances.back();
  first.state = ui::Instance::kRunning;
  first.page = s.screens.system.pageIndex(0x4C4578);
  ASSERT_GE(first.page, 0);
  s.buildUiFrame();
  EXPECT_EQ(s.screenFrame.context.width(), 960);
  EXPECT_EQ(s.screenFrame.context.height(), 720);
  ASSERT_FALSE(s.missingDrawerCounts.empty());
  // This is a copy, because building the next frame changes the session's own tally.
  std::map<std::string, int> const once = s.missingDrawerCounts;
  EXPECT_EQ(once.count("preDraw 0x0042e600"), 1u);

  s.screens.instances.push_back(first);
  s.buildUiFrame();
  // Two equal instances miss twice as often as one. The tally starts afresh with the frame: added
  // up over both frames, a count of 1 would have become 3, not 2.
  for (auto const& [name, count] : once) EXPECT_EQ(s.missingDrawerCounts[name], 2 * count) << name;
  bool listed = false;
  // The wording of the warning is left open; it only has to contain the drawer's name.
  for (std::string const& warning : s.collectWarnings()) listed = listed || warning.find("preDraw 0x0042e600") != std::string::npos;
  EXPECT_TRUE(listed);
}

TEST_F(SessionOpenScreensTest, TheHooksAnswerForTheListAndThePlaces) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  s.world.objects().pushFront(0, SyntheticGame::kObjectId);
  s.setObjectList(0);
  ASSERT_TRUE(s.screens.open(SyntheticGame::kTerminalScreen, -1, -1));
  s.screens.instances.back().state = ui::Instance::kRunning;
  s.buildUiFrame();
  ui::UiHookState& hooks = s.screenFrame.hooks;
  ASSERT_TRUE(hooks.sceneOfValue);
  // The hook turns a list index into the slot of the object's model. The index before the first
  // entry and the one equal to the count both lie outside the list and give -1.
  EXPECT_EQ(hooks.sceneOfValue(-1), -1);
  EXPECT_EQ(hooks.sceneOfValue(s.world.objects().count(0)), -1) << "not in the list";
  EXPECT_GE(hooks.sceneOfValue(0), 0) << "the object's model slot";
  int const places = hooks.markerCount();
  ASSERT_EQ(places, 1);
  EXPECT_EQ(hooks.markerName(0), SyntheticGame::kPlaceName);
  // Marker names exist for indexes 0 to places - 1; on either side of that range the name is
  // empty.
  EXPECT_EQ(hooks.markerName(places), "");
  EXPECT_EQ(hooks.markerName(-1), "");
  EXPECT_EQ(hooks.playerStat(5), SyntheticGame::kSavePoints);
  float x = 0, z = 0, heading = 0;
  EXPECT_TRUE(hooks.playerMapPosition(x, z, heading));
  EXPECT_EQ(x, s.persos.controlled()->position[0]);
  // An item or a field just past the last one reads as 0. The comparison with item 3 shows that a
  // valid pair reaches the option itself.
  EXPECT_EQ(hooks.optionField(OptionsScreen::kItemCount, 0), 0);
  EXPECT_EQ(hooks.optionField(0, OptionItem::kFields), 0);
  EXPECT_EQ(hooks.optionField(3, 0), s.screens.options.item(3).field(0));
}

TEST(ShootHistoryTest, ACodeThreeRunsTheHookFirstAndTheTwelfthPushOverwritesTheOldest) {
  ShootHistory history;
  // An entry is a copy of the whole history at the moment the hook ran, so the order of hook and
  // store can be checked after push has returned.
  std::vector<std::array<uint8_t, ShootHistory::kCodes>> seenByHook;
  auto hook = [&] { seenByHook.push_back(history.codes); };
  struct Push {
    uint8_t code;
    bool hooked;
  };
  // Code 0 is not stored and leaves next where it is. The other codes take slots 0 to 3 in turn,
  // so code 3 goes to slot 2, and the hook must still find 0 there. The pending code is cleared in
  // all five cases.
  for (Push const p : {Push{0, false}, Push{1, false}, Push{2, false}, Push{3, true}, Push{4, false}}) {
    SCOPED_TRACE(int{p.code});
    std::size_t const hooks = seenByHook.size();
    int const next = history.next;
    uint8_t pending = p.code;
    history.push(pending, hook);
    EXPECT_EQ(pending, 0);
    EXPECT_EQ(seenByHook.size(), hooks + (p.hooked ? 1 : 0));
    if (p.hooked) {
      EXPECT_EQ(seenByHook.back()[static_cast<std::size_t>(next)], 0) << "before the code is stored";
    }
    EXPECT_EQ(history.next, p.code == 0 ? next : (next + 1) % ShootHistory::kCodes);
  }

  ShootHistory wrapped;
  // Odd pushes store 1 and even ones 2. The ring has 11 places, so push 12 lands on slot 0 and
  // next becomes 12 % 11 = 1. Reading from there gives pushes 2 to 12, a row that begins and ends
  // with 2.
  for (int push = 1; push <= 12; ++push) {
    uint8_t pending = static_cast<uint8_t>(push % 2 == 0 ? 2 : 1);
    wrapped.push(pending, [] {});
  }
  EXPECT_EQ(wrapped.next, 1);
  std::string text;
  wrapped.iconText([](int code) { return std::string(1, static_cast<char>('0' + code)); }, text);
  EXPECT_EQ(text, "{I255255255}2\n1\n2\n1\n2\n1\n2\n1\n2\n1\n2\n") << "from the second push on";

  ShootHistory empty;
  // The string still holds the previous result. Finding 11 line ends and not 22 shows that
  // iconText replaces the text instead of adding to it, and that unused places are written too, as
  // code 0.
  empty.iconText([](int code) { return "<" + std::to_string(code) + ">"; }, text);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), ShootHistory::kCodes);
  EXPECT_EQ(text.substr(0, 16), "{I255255255}<0>\n");
}

struct SessionShootScreensTest : SessionFixture {
  // Opens the screen and runs a step, so that the overlay is up.
  void openAndStep(int screen) {
    session->openShootScreen(screen);
    step();
  }
  // The horizontal mode of the blit of the text run `text`, -1 when none.
  int modeOfText(std::string const& text) {
    for (TextRun const& run : session->screenFrame.runs) {
      if (run.text != text || !run.visible) continue;
      for (render::Ui2dCommand const& command : session->uiDrawList.commands()) {
        auto const* blit = std::get_if<render::Ui2dScreenImage>(&command.payload);
        // A text run and its blit are matched by the top left corner of their area in the text
        // image, since the blit does not carry the text.
        if (blit != nullptr && blit->source.y0 == run.top && blit->source.x0 == run.left) {
          return command.horizontalMode;
        }
      }
    }
    return -1;
  }
};

TEST_F(SessionShootScreensTest, AMecaShotOfKindThreeStartsTheFadeNoise) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  // The history is filled with a code other than 0 so that the clearing can be seen.
  s.shotHistory.codes.fill(4);
  openAndStep(I2dScreens::kMecaScreen);
  EXPECT_EQ(s.openScreenCode, I2dScreens::kMecaScreen);
  EXPECT_TRUE(s.shootOverlayActive);
  EXPECT_EQ(s.shotHistory.codes, (std::array<uint8_t, ShootHistory::kCodes>{})) << "opening the Meca clears it";
  // The step moves the event into the history. Event 2 takes slot 0 without noise; event 3 takes
  // slot 1 and starts it, which is why codes[1] is checked below.
  s.shooter.hudEvent = 2;
  step();
  EXPECT_FALSE(s.shiftGenerator.active());
  s.shooter.hudEvent = 3;
  step();
  EXPECT_TRUE(s.shiftGenerator.active());
  EXPECT_EQ(s.shooter.hudEvent, 0);
  EXPECT_EQ(s.shotHistory.codes[1], 3);
  s.closeAllScreens();
  EXPECT_EQ(s.openScreenCode, 0);
  EXPECT_EQ(s.uiScenes.find(5), nullptr);
}

TEST_F(SessionShootScreensTest, OpeningTheShootScreenTwiceLoadsOnceAndResetsTheGaugesEachTime) {
  // The missing model makes the loading countable: a load leaves an engine error, so loading again
  // would raise the error's occurrences to 2.
  std::filesystem::remove(folder.path() / "MESHES/OBJETS/anneau.3DO");
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  s.openShootScreen(I2dScreens::kShootScreen);
  auto const reports = [&s] {
    auto const& counts = s.engineErrorCounts().entries();
    return std::count_if(counts.begin(), counts.end(),
                         [](std::string const& e) { return e.starts_with("Scene anneau.3DO: "); });
  };
  ASSERT_EQ(reports(), 1) << "the folder has no ring";
  auto const& entries = s.engineErrorCounts().entries();
  // The ASSERT above guarantees a match, so the iterator can be dereferenced. The text is copied
  // so that it does not depend on the list, which the second opening could change.
  std::string const ring = *std::find_if(entries.begin(), entries.end(),
                                         [](std::string const& e) { return e.starts_with("Scene anneau.3DO: "); });
  // The odd value and the moved clock ensure that the equality below comes from the second opening
  // and is not left over from the first.
  s.hud->panelTime = -5;
  s.setGameClockMs(4321);
  s.openShootScreen(I2dScreens::kShootScreen);
  EXPECT_EQ(s.engineErrorCounts().occurrences(ring), 1u) << "nothing is loaded again";
  EXPECT_EQ(s.hud->panelTime, s.hudHost->timeMs()) << "but the gauges are reset";
  EXPECT_EQ(s.openScreenCode, I2dScreens::kShootScreen);
}

TEST_F(SessionShootScreensTest, TheShootScreensElementsKeepTheirEdgesOnAWideWindow) {
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  useWideWindow(s);
  // This gives the ammunition text a known digit by which its run can be found.
  s.hud->shownCount = 7;
  openAndStep(I2dScreens::kShootScreen);
  s.buildUiFrame();
  ASSERT_TRUE(s.missingDrawerCounts.empty()) << s.missingDrawerCounts.begin()->first;
  EXPECT_EQ(modeOfText("7"), render::Ui2dList::kModeScreen) << "the ammunition stays at the left edge";
  TextRun const* ammunition = nullptr;
  for (TextRun const& run : s.screenFrame.runs) {
    if (run.text == "7") ammunition = &run;
  }
  ASSERT_NE(ammunition, nullptr);
  EXPECT_LT(ammunition->left, s.pillarboxOffset()) << "left of where the 4:3 band starts";

  // The ammunition's text: empty without a count, the digit for none left.
  ui::TextHook const& text = s.shootFrame.context.textHooks.at(0x42EB60);
  // The hook reads the count when it is called, so no new frame is needed between these changes.
  s.hud->shownCount = -1;
  EXPECT_EQ(text(ui::UiElementView{}), "");
  s.hud->shownCount = 0;
  EXPECT_EQ(text(ui::UiElementView{}), "0");

  // On a 4:3 window the clip pass has no band to move the modes' elements out
  // of: every element stays where the screen placed it, whatever its mode,
  // and none is clipped away.
  s.options.screenWidth = 640;
  s.options.screenHeight = 480;
  s.buildUiFrame();
  // 480 * 4 / 3 = 640 fills the whole width, so the offset is 0 although the widescreen setting is
  // still on.
  EXPECT_EQ(s.pillarboxOffset(), 0);
  EXPECT_TRUE(s.missingDrawerCounts.empty());
  EXPECT_EQ(s.shootFrame.context.width(), 640) << "the frame fills the window";
  // The modes are collected because the position checks alone would also pass if the elements of
  // one mode were missing altogether.
  std::set<uint8_t> modes;
  std::size_t blits = 0;
  for (render::Ui2dCommand const& command : s.uiDrawList.commands()) {
    EXPECT_FALSE(command.hidden) << "mode " << int{command.horizontalMode};
    auto const* blit = std::get_if<render::Ui2dScreenImage>(&command.payload);
    if (blit == nullptr) continue;
    ++blits;
    modes.insert(command.horizontalMode);
    EXPECT_EQ(blit->destination.x0, blit->source.x0) << "mode " << int{command.horizontalMode};
    EXPECT_EQ(blit->destination.x1, blit->source.x1) << "mode " << int{command.horizontalMode};
  }
  EXPECT_GT(blits, 0u) << "the texts are drawn";
  EXPECT_EQ(modes.count(render::Ui2dList::kModeScreen), 1u) << "among them the ones kept at the window's edge";
  EXPECT_EQ(modes.count(render::Ui2dList::kModeLayout43), 1u) << "and the ones of the 4:3 layout";
}

TEST(SessionShootScreensFontsTest, WithoutFontsNeitherShootScreenDraws) {
  testing::SessionWorld world;
  // The fonts are removed before the session is made, so it starts without them.
  std::filesystem::remove_all(world.folder.path() / "FONTS");
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  for (int screen : {I2dScreens::kMecaScreen, I2dScreens::kShootScreen}) {
    SCOPED_TRACE(screen);
    s.openShootScreen(screen);
    world.step();
    ASSERT_TRUE(s.shootOverlayActive);
    // The flag is switched by hand to build the same state with and without the overlay. Equal
    // counts mean that the overlay added no command.
    s.shootOverlayActive = false;
    s.buildUiFrame();
    std::size_t const without = s.uiDrawList.commands().size();
    s.shootOverlayActive = true;
    s.buildUiFrame();
    EXPECT_EQ(s.uiDrawList.commands().size(), without);
    EXPECT_TRUE(s.missingDrawerCounts.empty());
    // Closing the screen and running a step keeps the first screen from being open still when the
    // loop opens the second.
    s.closeAllScreens();
    world.step();
  }
}

}  // namespace
}  // namespace zalvern::game
