// The save list of the start and save menus as the player sees it, with any
// number of saves of one game: the rows the session's 2D frame shows, nine at
// most, scroll with the chosen row, which is always among them with its
// highlight; walked through, the list shows every entry it holds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "game/session/game_session.h"
#include "game/ui/ui_draw_kinds.h"
#include "game/ui/ui_flags.h"
#include "tests/game/session/session_fixture.h"
#include "tests/support/games_writer.h"

namespace zalvern::game {
namespace {

using testing::SyntheticGame;

constexpr char const* kGame = "MANY";
constexpr int kWindowRows = 9;
// The slot page the start and save menus share.
constexpr uint32_t kSlotPage = 0x4CF2E8;

// The label of save n, its row's text begins with it.
std::string labelOf(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "SLOT %02d", n);
  return text;
}

// `count` saves of the game kGame in the first slots, each with its label.
std::vector<uint8_t> savesOf(int count) {
  std::vector<testing::SaveSlotLayout> slots;
  for (int n = 0; n < count; ++n) {
    std::vector<uint8_t> state(8192, 0);
    std::string const label = labelOf(n);
    std::copy(label.begin(), label.end(), state.begin() + 68);
    slots.push_back({.slot = n, .name = kGame, .day = n, .state = state});
  }
  return testing::writeSaveGamesImage(testing::writeOptionBlock({}), slots);
}

// One menu's save list, driven by keys, over the saves file that the test
// writes.
struct SaveList {
  explicit SaveList(int screen) : menu(screen), world({.startMenu = startMenu()}) {
    saves = world.folder.write("saves/GAMES", savesOf(0));
  }

  bool startMenu() const { return menu == I2dScreens::kStartMenuScreen; }
  GameSession& s() { return *world.session; }

  // A key pressed for one step, then let go until the list takes keys again
  // (it lets a key repeat only after a while); the frame after it.
  void press(uint32_t key) {
    world.step(key);
    ASSERT_TRUE(world.stepUntil([&] { return !s().screens.repeatGuard.armed; }, 30));
    s().buildUiFrame();
  }
  // Whether a page of the menus still slides.
  bool sliding() {
    ui::System& system = s().screens.system;
    for (int row = 0; system.pageAt(row) != nullptr; ++row) {
      if ((system.pageAt(row)->flags2 & ui::bit(15)) != 0) return true;
    }
    return false;
  }
  // A key that turns the page, and the steps until the pages stop sliding:
  // a frame drawn after each step moves the slides on.
  void turnPage(uint32_t key) {
    world.step(key);
    s().buildUiFrame();
    for (int i = 0; i < 30 && sliding(); ++i) {
      world.step();
      s().buildUiFrame();
    }
    ASSERT_FALSE(sliding());
  }

  // Opens the menu on its main page, as the game does.
  void open() {
    ASSERT_TRUE(world.make());
    s().setSavePathOverride(saves);
    s().start();
    if (startMenu()) {
      ASSERT_TRUE(world.stepUntil([&] { return s().startMenuOpen(); }, 10));
      turnPage(0);
      turnPage(ui::kInputDown);  // on the main page's load
    } else {
      world.step();
      // A new game's name, as the start menu gives it.
      s().menuHost.setGameName(kGame);
      s().openScreen(I2dScreens::kSaveMenuScreen, -1, -1);
      turnPage(0);
    }
  }

  // `count` saves of the game in the file, and the slot page entered from
  // the main page (the page reads the file as it is entered); from the slot
  // page, the back key leads to the main page first.
  void listSaves(int saveCount) {
    count = saveCount;
    world.folder.write("saves/GAMES", savesOf(count));
    if (s().screens.currentPageId(menu) == kSlotPage) turnPage(ui::kInputBack);
    turnPage(ui::kInputValidate);  // the main page's load or save
    ASSERT_EQ(s().screens.currentPageId(menu), kSlotPage);
  }

  // The entry a text of the list names: -1 the game-name row, n save n, the
  // new-save row after the saves.
  std::optional<int> entryOf(std::string const& text) const {
    std::string const bank = startMenu() ? "Menu" : "Save";
    if (text == bank + (startMenu() ? " 12 : " : " 14 : ") + kGame) return -1;
    if (!startMenu() && text == "Save 15") return count;
    for (int n = 0; n < count; ++n) {
      if (text.rfind(labelOf(n) + " - ", 0) == 0) return n;
    }
    return std::nullopt;
  }

  // The list's rows in the frame, top to bottom: entry and top.
  std::map<int, int> rows() {
    std::map<int, int> byTop;
    for (TextRun const& run : s().screenFrame.runs) {
      if (!run.visible) continue;
      if (std::optional<int> const entry = entryOf(run.text)) byTop[run.top] = *entry;
    }
    return byTop;
  }

  // The vertical span of the chosen row's highlight frame; none when it is
  // not drawn.
  std::optional<std::pair<int, int>> highlight() {
    ui::System& system = s().screens.system;
    ui::Element const* element = system.elementAt(system.elementIndex(ui::kSlotHighlightElement));
    uint32_t const colour = element != nullptr
                                ? (uint32_t{element->red} << 16) | (uint32_t{element->green} << 8) | element->blue
                                : 0x14A5FAu;
    std::optional<std::pair<int, int>> span;
    for (render::Ui2dCommand const* command : s().uiDrawList.visibleInOrder()) {
      auto const* quad = std::get_if<render::Ui2dQuad>(&command->payload);
      if (quad == nullptr || (quad->points[0].colour & 0xFFFFFF) != colour) continue;
      for (render::Ui2dPoint const& p : quad->points) {
        if (!span) span = std::pair{p.y, p.y};
        span->first = std::min(span->first, p.y);
        span->second = std::max(span->second, p.y);
      }
    }
    return span;
  }

  // The frame's rows: consecutive entries, nine at most, the chosen one
  // among them in its highlight. Adds the rows to `seen`.
  void expectChosenRowDrawn(std::set<int>& seen) {
    int const chosen = s().screens.startMenu.selected;
    SCOPED_TRACE("chosen " + std::to_string(chosen));
    std::map<int, int> const drawn = rows();
    std::vector<int> entries;
    for (auto const& [top, entry] : drawn) entries.push_back(entry);
    ASSERT_FALSE(entries.empty());
    EXPECT_LE(entries.size(), static_cast<std::size_t>(kWindowRows));
    for (std::size_t i = 1; i < entries.size(); ++i) EXPECT_EQ(entries[i], entries[i - 1] + 1) << "rows in order";
    seen.insert(entries.begin(), entries.end());
    auto const row = std::find_if(drawn.begin(), drawn.end(), [&](auto const& r) { return r.second == chosen; });
    ASSERT_TRUE(row != drawn.end()) << "the chosen row is not drawn; rows from " << entries.front() << " to "
                                << entries.back();
    if (chosen == -1) return;  // the game-name row has no frame
    std::optional<std::pair<int, int>> const frame = highlight();
    ASSERT_TRUE(frame.has_value()) << "no highlight";
    EXPECT_GE(row->first, frame->first - 2) << "the highlight frames the chosen row";
    EXPECT_LT(row->first, frame->second);
  }

  int const menu;
  int count = 0;
  testing::SessionWorld world;
  std::filesystem::path saves;
};

// Every count of saves of the game from 0 to 12, the list walked from where
// the menu puts the choice: on the start menu from the game-name row down to
// the game's last save; on the save menu from the new-save row, where it
// opens, up to the first save.
void walkEveryCount(int screen) {
  SaveList list(screen);
  list.open();
  if (::testing::Test::HasFatalFailure()) return;
  StartMenu const& menu = list.s().screens.startMenu;
  for (int count = 0; count <= 12; ++count) {
    SCOPED_TRACE("saves: " + std::to_string(count));
    list.listSaves(count);
    if (::testing::Test::HasFatalFailure()) return;
    std::set<int> seen;
    if (list.startMenu()) {
      if (count == 0) {
        // No game saved: the list says so.
        std::vector<TextRun> const& runs = list.s().screenFrame.runs;
        EXPECT_TRUE(std::any_of(runs.begin(), runs.end(),
                                [](TextRun const& run) { return run.visible && run.text == "Menu 11"; }));
        EXPECT_TRUE(list.rows().empty());
        continue;
      }
      ASSERT_EQ(menu.selected, -1);
      list.expectChosenRowDrawn(seen);
      for (int n = 0; n < count; ++n) {
        list.press(ui::kInputDown);
        ASSERT_EQ(menu.selected, n);
        list.expectChosenRowDrawn(seen);
      }
    } else {
      ASSERT_EQ(menu.selected, count) << "the save menu opens on the new-save row";
      list.expectChosenRowDrawn(seen);
      for (int n = count - 1; n >= 0; --n) {
        list.press(ui::kInputUp);
        ASSERT_EQ(menu.selected, n);
        list.expectChosenRowDrawn(seen);
      }
    }
    if (::testing::Test::HasFatalFailure()) return;
    int const last = list.startMenu() ? count - 1 : count;
    std::set<int> every;
    for (int entry = -1; entry <= last; ++entry) every.insert(entry);
    EXPECT_EQ(seen, every) << "every entry drawn once the list is walked";
  }
}

TEST(SessionSaveListTest, TheStartMenuDrawsEverySaveOfAGameAndTheChosenRow) {
  walkEveryCount(I2dScreens::kStartMenuScreen);
}

TEST(SessionSaveListTest, TheSaveMenuDrawsEverySaveOfAGameTheNewSaveRowAndTheChosenRow) {
  walkEveryCount(I2dScreens::kSaveMenuScreen);
}

}  // namespace
}  // namespace zalvern::game
