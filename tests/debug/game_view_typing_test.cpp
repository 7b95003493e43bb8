// A new game's name typed into the view as the window's text events bring
// it (UTF-8), over the synthetic game's start menu, then saved: the name in
// the save-games file holds the characters Windows-1252 has, each as its
// byte, and none of the others in any form.

#include <gtest/gtest.h>

#include <cstdlib>
#include <span>
#include <string>

#include "debug/game_view.h"
#include "formats/games_file.h"
#include "game/session/game_session.h"
#include "tests/support/synthetic_game.h"
#include "tests/support/temp_folder.h"

namespace zalvern::debug {
namespace {

using testing::SyntheticGame;

class GameViewTypingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_DATA_HOME", (home_.path() / "data").c_str(), 1);
    SDL_SetHint(SDL_HINT_AUDIO_DRIVER, "dummy");
    testing::writeSyntheticGame(game_, {.startMenu = true, .savedGame = true});
    view_.startClock(true, std::nullopt);
    ASSERT_TRUE(view_.init(nullptr, nullptr, game_.path(), -1, "", true, false)) << view_.lastError();
  }

  game::GameSession& session() { return dynamic_cast<game::GameSession&>(*view_.session()); }
  void steps(int count) {
    for (int i = 0; i < count; ++i) view_.step(steadyNowUs());
  }
  // Steps until `done`, at most `limit`; whether it came.
  bool stepUntil(std::function<bool()> const& done, int limit) {
    for (int i = 0; i < limit && !done(); ++i) steps(1);
    return done();
  }
  // Return pressed and let go between two steps: the menus' validation, and
  // the Enter of a text field.
  void tapReturn() {
    for (Uint32 const type : {SDL_EVENT_KEY_DOWN, SDL_EVENT_KEY_UP}) {
      SDL_Event event{};
      event.type = type;
      event.key.scancode = SDL_SCANCODE_RETURN;
      event.key.key = SDLK_RETURN;
      view_.handleEvent(event);
    }
  }
  void typeText(char const* utf8) {
    SDL_Event event{};
    event.type = SDL_EVENT_TEXT_INPUT;
    event.text.text = utf8;
    view_.handleEvent(event);
  }

  testing::TempFolder home_;
  testing::TempGameFolder game_;
  GameView view_;
};

TEST_F(GameViewTypingTest, ATypedNameKeepsWhatWindows1252HoldsAsItsBytesAndNothingElse) {
  game::GameSession& s = session();
  ASSERT_TRUE(stepUntil([&s] { return s.startMenuOpen(); }, 30));
  // The main page's first entry, a new game, leads to the name page.
  for (int i = 0; i < 20 && !s.wantsTextInput(); ++i) {
    tapReturn();
    steps(10);
  }
  ASSERT_TRUE(s.wantsTextInput()) << "the name page";

  struct Typed {
    char const* what;
    char const* utf8;
    std::string kept;
  };
  Typed const typed[] = {
      {"a letter", "A", "A"},
      {"c caron, whose code point's low byte is Enter", "\xC4\x8D", ""},
      {"e acute", "\xC3\xA9", "\xE9"},
      {"l stroke, whose low byte is B", "\xC5\x82", ""},
      {"the euro sign, three bytes of UTF-8", "\xE2\x82\xAC", "\x80"},
      {"Cyrillic a, whose low byte is the digit 0", "\xD0\xB0", ""},
      {"c acute, whose low byte is a control byte", "\xC4\x87", ""},
      {"e caron, whose low byte is Escape", "\xC4\x9B", ""},
      {"an en dash", "\xE2\x80\x93", "\x96"},
      {"an emoji, four bytes of UTF-8", "\xF0\x9F\x98\x80", ""},
      {"a malformed sequence", "\xC4", ""},
      {"two letters in one event", "z\xC3\xBC", "z\xFC"},
  };
  std::string expected;
  for (Typed const& t : typed) {
    SCOPED_TRACE(t.what);
    typeText(t.utf8);
    steps(3);
    expected += t.kept;
    EXPECT_EQ(s.screens.startMenu.typedName, expected);
    EXPECT_TRUE(s.wantsTextInput()) << "still on the name page";
  }

  // Enter takes the focus to OK, and Return there starts the new game.
  for (int i = 0; i < 20 && s.startMenuOpen(); ++i) {
    tapReturn();
    steps(10);
  }
  ASSERT_FALSE(s.startMenuOpen());
  EXPECT_EQ(s.menuHost.gameName(), expected);

  constexpr int kSlot = 7;
  ASSERT_TRUE(s.menuHost.saveToSlot(kSlot).ok()) << (s.engineErrors().empty() ? "" : s.engineErrors().front());
  auto const saves = formats::readGamesFile(game_.path() / "IAM" / "GAMES");
  ASSERT_TRUE(saves.ok()) << saves.error();
  auto const slot = formats::parseSaveSlot(
      std::span(saves.value()).subspan(formats::saveSlotOffset(kSlot), formats::kSaveSlotSize));
  ASSERT_TRUE(slot.ok()) << slot.error();
  EXPECT_EQ(slot.value().name, expected) << "the name in the save-games file";
  view_.finish();
}

}  // namespace
}  // namespace zalvern::debug
