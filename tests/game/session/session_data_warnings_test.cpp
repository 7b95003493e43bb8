// Game data that loads but cannot serve its purpose is said once, by its
// file: a font that does not decode (no screen draws its texts), a text bank
// that is there but gives no texts (its screen shows without them), and a shadow texture that
// does not decode (no shadow is drawn, rather than an opaque square).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/session/game_session.h"
#include "tests/game/session/session_fixture.h"

namespace zalvern::game {
namespace {

using WarningsTest = testing::SessionFixture;

// How many of the session's warnings start with `start`.
long warningsStartingWith(GameSession& s, std::string const& start) {
  std::vector<std::string> const warnings = s.collectWarnings();
  return std::count_if(warnings.begin(), warnings.end(),
                       [&start](std::string const& w) { return w.rfind(start, 0) == 0; });
}

TEST_F(WarningsTest, AFontThatDoesNotDecodeIsNamedOnce) {
  folder.write("FONTS/MENUSAVE.FNT", std::vector<uint8_t>(10));
  ASSERT_TRUE(make());
  GameSession& s = *session;
  EXPECT_EQ(s.textContext(nullptr).fonts, nullptr);
  step();
  EXPECT_EQ(s.textContext(nullptr).fonts, nullptr) << "tried again at the next step";
  EXPECT_EQ(s.engineErrors(),
            std::vector<std::string>{"Fonts: FONTS/MENUSAVE.FNT: FNT: file shorter than the glyph table"});
}

TEST_F(WarningsTest, ATextBankWithoutTextsIsNamedOnce) {
  folder.write("IAM/Save", std::string_view(""));
  folder.makeFolder("IAM/Folder");
  ASSERT_TRUE(make());
  GameSession& s = *session;
  struct Case {
    std::string bank;
    std::string warning;  // empty: none
  };
  Case const cases[] = {
      {"Save", "Text bank IAM/Save: no texts"},
      {"Menu", ""},
      {"Nowhere", ""},  // a screen without a bank of its own
      {"Folder", "Text bank IAM/Folder: Game files: cannot read: IAM/Folder"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.bank);
    for (int i = 0; i < 2; ++i) ASSERT_NE(s.textBank(c.bank), nullptr);
    EXPECT_EQ(s.textBank(c.bank)->entryCount() == 0, c.bank != "Menu");
    EXPECT_EQ(warningsStartingWith(s, "Text bank IAM/" + c.bank + ":"), c.warning.empty() ? 0 : 1);
    if (!c.warning.empty()) {
      auto const& errors = s.engineErrors();
      EXPECT_NE(std::find(errors.begin(), errors.end(), c.warning), errors.end()) << c.warning;
      EXPECT_EQ(s.engineErrorCounts().occurrences(c.warning), 1u) << "read once, said once";
    }
  }
}

// The shadows of the player over the synthetic game's hall: with the shadow
// texture, triangles; with an empty texture file, none, and one warning.
TEST_F(WarningsTest, AShadowTextureThatDoesNotDecodeDrawsNoShadow) {
  auto triangles = [](GameSession& s) {
    std::size_t count = 0;
    for (auto const& mesh : s.shadowRecords) count += mesh.triangles.size();
    return count;
  };
  {
    testing::SessionWorld intact;
    ASSERT_TRUE(intact.makeAndStart());
    for (int i = 0; i < 3; ++i) intact.step();
    intact.session->prepareShadows();
    EXPECT_GT(triangles(*intact.session), 0u) << "the intact game draws the player's shadow";
    EXPECT_EQ(warningsStartingWith(*intact.session, "MESHES/MISC/shadows.3DT"), 0);
  }

  folder.write("MESHES/MISC/shadows.3DT", std::string_view(""));
  ASSERT_TRUE(makeAndStart());
  GameSession& s = *session;
  for (int i = 0; i < 3; ++i) step();
  s.prepareShadows();
  EXPECT_EQ(triangles(s), 0u);
  EXPECT_EQ(s.passers.shadowTree, nullptr);
  EXPECT_EQ(warningsStartingWith(s, "MESHES/MISC/shadows.3DT: "), 1) << ::testing::PrintToString(s.collectWarnings());
}

}  // namespace
}  // namespace zalvern::game
