// A dialogue as the player meets it on a session over the synthetic game:
// its spoken line, its choice header and its answers drawn inside the
// dialogue's frame and the screen, whatever their count and length, at the
// classic size and on wider screens, read from what the session draws; and
// the speaker's face given its own mesh back when a line is cut short.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "game/ui/font_set.h"
#include "game/ui/text_menu.h"
#include "tests/game/session/session_fixture.h"
#include "tests/support/dialog_writer.h"
#include "tests/support/font_files.h"
#include "tests/support/iam_writer.h"

namespace zalvern::game {
namespace {

using testing::SyntheticGame;

constexpr uint32_t kValidate = 0x10;
constexpr uint32_t kDown = 0x8;

// IAM/DIALOG with the synthetic game's dialogue replaced by one line of
// `spoken` text, a choice `header` (none when empty) and `answers`, each
// ending the dialogue; nobody speaks the line aloud.
std::vector<uint8_t> oneLineDialogue(std::string const& spoken, std::string const& header,
                                     std::vector<std::string> answers) {
  testing::DialogLayout dialog;
  dialog.headerValue = static_cast<uint16_t>(SyntheticGame::kOpponentId);
  testing::DialogLineLayout line;
  line.values = {-1, -1, -1, -1, 0};
  line.moreValues = {-1, -1, -1, -1};
  dialog.lines = {line};
  answers.resize(4);
  dialog.lines[0].textOffset = testing::dialogTailOffset(dialog);
  dialog.tail = testing::dialogTexts({spoken, answers[0], answers[1], answers[2], answers[3], header});
  testing::IamRecords records(static_cast<std::size_t>(SyntheticGame::kDialogue) + 1);
  records[static_cast<std::size_t>(SyntheticGame::kDialogue)] = testing::writeDialog(dialog);
  return testing::writeIamArchive(records);
}

// A text of `lines` lines, each broken by a line feed: "ANSWER 2 LINE 1" ...
std::string linesOf(std::string const& what, int lines) {
  std::string text;
  for (int i = 1; i <= lines; ++i) text += (i > 1 ? "\n" : "") + what + " LINE " + std::to_string(i);
  return text;
}

std::vector<std::string> splitLines(std::string const& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

struct Box {
  int x0, y0, x1, y1;
  bool holds(Box const& inner) const { return inner.x0 >= x0 && inner.y0 >= y0 && inner.x1 <= x1 && inner.y1 <= y1; }
};

std::ostream& operator<<(std::ostream& out, Box const& b) {
  return out << "(" << b.x0 << ", " << b.y0 << ") - (" << b.x1 << ", " << b.y1 << ")";
}

// The screens the dialogue is read on: its size stored in the option block,
// the widescreen and font-scaling switches.
struct Screen {
  char const* name;
  int width, height;
  bool widescreen;
  bool fontScaling;
};
constexpr Screen kScreens[] = {
    {"640 x 480", 640, 480, false, false},
    {"1280 x 720 widescreen", 1280, 720, true, false},
    {"1280 x 720 widescreen, fonts scaled", 1280, 720, true, true},
    {"1280 x 960, fonts scaled", 1280, 960, false, true},
};

// What the session drew of the dialogue in its last step and frame, in the
// frame's 2D list: the frame quad of the text menu, and each text laid out
// over it (its line of text, and where the frame shows it).
struct DrawnText {
  std::string text;
  Box box;
};
struct DrawnMenu {
  std::optional<Box> frame;
  Box screen{};
  int glyphHeight = 0;
  std::vector<DrawnText> texts;
};

DrawnMenu drawnMenu(GameSession& s) {
  DrawnMenu drawn;
  render::Ui2dList const& list = *s.compose2dFrame();
  auto const [width, height] = s.screenSize();
  drawn.screen = Box{0, 0, width, height};
  // The texts are capitals and digits, all as tall as a capital.
  drawn.glyphHeight = s.fonts.set.font(kFontDialogue).glyphs['A'].height;
  for (render::Ui2dCommand const& command : list.commands()) {
    auto const* quad = std::get_if<render::Ui2dQuad>(&command.payload);
    if (quad == nullptr || command.layer != TextMenu::kFrameLayer) continue;
    drawn.frame = Box{quad->points[0].x, quad->points[0].y, quad->points[2].x, quad->points[2].y};
  }
  for (TextRun const& run : s.hudPanelEntries) {
    if (!run.visible) continue;
    for (render::Ui2dCommand const& command : list.commands()) {
      auto const* image = std::get_if<render::Ui2dScreenImage>(&command.payload);
      if (image == nullptr || image->source.x0 != run.left || image->source.y0 != run.top ||
          image->source.x1 != run.right || image->source.y1 != run.bottom) {
        continue;
      }
      render::Ui2dBox const& d = image->destination;
      drawn.texts.push_back({run.text, Box{d.x0, d.y0, d.x1, d.y1}});
    }
  }
  return drawn;
}

// The frame lies inside the screen; every drawn run of `texts` lies inside
// the frame, and each of `whole` is drawn whole.
void expectShownWithin(DrawnMenu const& drawn, std::vector<std::string> const& texts,
                       std::vector<std::string> const& whole) {
  ASSERT_TRUE(drawn.frame.has_value()) << "no frame drawn";
  EXPECT_TRUE(drawn.screen.holds(*drawn.frame)) << "the frame " << *drawn.frame << " on a screen " << drawn.screen;
  auto const drawnOf = [&drawn](std::string const& line) -> DrawnText const* {
    for (DrawnText const& text : drawn.texts) {
      if (text.text == line) return &text;
    }
    return nullptr;
  };
  for (std::string const& line : texts) {
    if (DrawnText const* text = drawnOf(line)) {
      EXPECT_TRUE(drawn.frame->holds(text->box))
          << "\"" << line << "\" at " << text->box << ", the frame " << *drawn.frame;
    }
  }
  for (std::string const& line : whole) {
    DrawnText const* text = drawnOf(line);
    if (text == nullptr) {
      ADD_FAILURE() << "\"" << line << "\" is not drawn";
      continue;
    }
    EXPECT_EQ(text->box.y1 - text->box.y0, drawn.glyphHeight) << "\"" << line << "\" drawn whole";
  }
}

struct MenuCase {
  char const* name;
  int spokenLines;
  int headerLines;  // 0: no header
  std::vector<int> answerLines;
};

// Plays a dialogue of `c`'s texts on `screen` through its spoken line, its
// header and its answers, checking what the session draws of each.
void playThrough(testing::SessionWorld& world, Screen const& screen, MenuCase const& c) {
  std::string const spoken = linesOf("SPOKEN", c.spokenLines);
  std::string const header = c.headerLines > 0 ? linesOf("THE STRANGER WAITS", c.headerLines) : "";
  std::vector<std::string> answers;
  for (std::size_t i = 0; i < c.answerLines.size(); ++i) {
    answers.push_back(linesOf("ANSWER " + std::to_string(i + 1), c.answerLines[i]));
  }
  world.folder.write("IAM/DIALOG", oneLineDialogue(spoken, header, answers));
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  s.options.screenWidth = static_cast<uint16_t>(screen.width);
  s.options.screenHeight = static_cast<uint16_t>(screen.height);
  s.engineSettings.widescreen = screen.widescreen;
  s.engineSettings.fontScaling = screen.fontScaling;
  s.setHudEnabled(true);
  int32_t const& state = s.characters.globals.textMenuState;
  ASSERT_TRUE(world.stepUntil([&] { return state == 2; }, 30)) << "the spoken line shows";
  s.clearMessageLine();
  world.step();
  std::vector<std::string> const spokenLines = splitLines(spoken);
  {
    SCOPED_TRACE("the spoken line");
    expectShownWithin(drawnMenu(s), spokenLines, {spokenLines.front()});
  }
  if (s.dialogues.menu.scrollMax > 0) {
    SCOPED_TRACE("the spoken line scrolled to its end");
    DialogueTextMenu const& menu = s.dialogues.menu;
    ASSERT_TRUE(world.stepUntil([&] { return menu.scroll == menu.scrollMax; }, 600, kDown));
    world.step();
    expectShownWithin(drawnMenu(s), spokenLines, {spokenLines.back()});
  }
  world.step(kValidate);
  if (c.headerLines > 0) {
    ASSERT_TRUE(world.stepUntil([&] { return state == 5; }, 5)) << "the header shows";
    SCOPED_TRACE("the choice header");
    // No key scrolls a header: every line of it shows at once.
    std::vector<std::string> const headerLines = splitLines(header);
    expectShownWithin(drawnMenu(s), headerLines, headerLines);
    world.step(kValidate);
  }
  ASSERT_TRUE(world.stepUntil([&] { return state == 4; }, 5)) << "the answers show";
  world.step();
  SCOPED_TRACE("the answers");
  ASSERT_EQ(s.dialogues.menu.choices.size(), answers.size()) << "every answer offered";
  std::vector<std::string> answerLines;
  for (std::string const& answer : answers) {
    for (std::string const& line : splitLines(answer)) answerLines.push_back(line);
  }
  expectShownWithin(drawnMenu(s), answerLines, answerLines);
}

// The dialogue's texts drawn on each screen: the spoken line at its start
// and scrolled to its end, the choice header whole, however many lines it
// has, and one to four answers of one to three lines, each inside the
// dialogue's frame and the screen, every answer offered drawn whole.
TEST(SessionDialogueTest, TheLinesAndAnswersLieWithinTheirFrameOnEveryScreen) {
  MenuCase const cases[] = {
      {"one answer of one line", 1, 0, {1}},
      {"two answers of one line", 2, 0, {1, 1}},
      {"four answers of one line", 1, 0, {1, 1, 1, 1}},
      {"four answers of three lines, a header", 3, 1, {3, 3, 3, 3}},
      {"answers of one to three lines, a long spoken line", 9, 1, {2, 1, 3, 2}},
      {"a header of three lines", 1, 3, {1, 1}},
      {"a header of seven lines, four answers", 2, 7, {1, 2, 1, 1}},
  };
  for (Screen const& screen : kScreens) {
    for (MenuCase const& c : cases) {
      SCOPED_TRACE(std::string(screen.name) + ", " + c.name);
      testing::SessionWorld world({.dialogue = true});
      playThrough(world, screen, c);
    }
  }
}

// The menu draws the dialogue's texts in its own font, which a game may make
// taller than the others: the line scrolls to its end and the answers keep
// to the frame all the same.
TEST(SessionDialogueTest, TheTextsKeepToTheFrameInADialogueFontTallerThanTheOthers) {
  testing::SessionWorld world({.dialogue = true});
  world.folder.write("FONTS/DIALOGUE.FNT", testing::writeSampleFont(8, 16));
  playThrough(world, kScreens[0], {"four answers of three lines, a header of three", 6, 3, {3, 3, 3, 3}});
}

// The synthetic game's own dialogue: its four answers, two of them of
// several lines as the text area breaks them, all drawn whole inside the
// frame, one under the other in their order.
TEST(SessionDialogueTest, TheSyntheticDialoguesFourAnswersShowWithinTheirFrame) {
  testing::SessionWorld world({.dialogue = true});
  ASSERT_TRUE(world.makeAndStart());
  GameSession& s = *world.session;
  s.setHudEnabled(true);
  int32_t const& state = s.characters.globals.textMenuState;
  ASSERT_TRUE(world.stepUntil([&] { return state == 2; }, 30));
  world.step(kValidate);
  ASSERT_TRUE(world.stepUntil([&] { return state == 4; }, 5)) << "the answers show";
  s.clearMessageLine();
  world.step();
  ASSERT_EQ(s.dialogues.menu.choices.size(), 4u);
  DrawnMenu const drawn = drawnMenu(s);
  std::vector<std::string> lines;
  std::string shown;
  for (DrawnText const& text : drawn.texts) {
    lines.push_back(text.text);
    shown += (shown.empty() ? "" : " ") + text.text;
  }
  EXPECT_EQ(lines.size(), 7u) << "one, one, two and three lines";
  EXPECT_EQ(shown, SyntheticGame::kDialogueYes + " " + SyntheticGame::kDialogueNo + " " + SyntheticGame::kDialogueAsk +
                       " " + SyntheticGame::kDialogueLeave);
  for (std::size_t i = 1; i < drawn.texts.size(); ++i) {
    EXPECT_GT(drawn.texts[i].box.y0, drawn.texts[i - 1].box.y0) << "\"" << lines[i] << "\" below the one before";
  }
  expectShownWithin(drawn, lines, lines);
}

// The face of the speaker, as its model gives it, and as the speech shows it.
std::vector<std::array<float, 3>> ownFace() {
  std::vector<std::array<float, 3>> positions;
  for (auto const& vertex : testing::characterFace().vertices) positions.push_back(vertex.position());
  return positions;
}
std::vector<std::array<float, 3>> shownFace(GameSession& s, Perso const& speaker) {
  std::vector<std::array<float, 3>> positions;
  SceneNodeTree const* tree = s.persos.treeOf(speaker.sceneEntry);
  if (tree == nullptr) return positions;
  for (auto const& vertex : tree->vertexSpan(speaker.bodyPartNodes[0])) positions.push_back(vertex.position());
  return positions;
}

// A line cut short while its speaker's mouth is open: by the validation
// key, or by a new line spoken over it. The face is given back its own mesh
// at once, and the next line of that speaker starts from that face.
TEST(SessionDialogueTest, ALineCutShortGivesTheSpeakerItsOwnFaceBack) {
  struct Case {
    char const* name;
    bool newLine;
  };
  for (Case const& c : {Case{"the validation key", false}, Case{"a new line spoken over it", true}}) {
    SCOPED_TRACE(c.name);
    testing::SessionWorld world({.dialogue = true});
    ASSERT_TRUE(world.makeAndStart());
    GameSession& s = *world.session;
    s.engineSettings.subtitles = true;
    int32_t const& state = s.characters.globals.textMenuState;
    ASSERT_TRUE(world.stepUntil([&] { return state == 2; }, 30)) << "the line shows";
    int const slot = s.dialogues.dialogueCharacter;
    Perso const* speaker = s.persos.perso(slot);
    ASSERT_NE(speaker, nullptr);
    ASSERT_GE(speaker->bodyPartNodes[0], 0) << "the speaker has a face";
    ASSERT_TRUE(s.speech.loaded);
    ASSERT_NE(s.speech.faceMesh, nullptr) << "the morph moves the face";
    for (int i = 0; i < 15; ++i) world.step();
    ASSERT_EQ(state, 2) << "the line goes on";
    ASSERT_NE(shownFace(s, *speaker), ownFace()) << "the mouth is open";

    if (c.newLine) {
      s.dialogues.startSpeech(slot, SyntheticGame::kDialogueSpeech + ".3dm");
      world.step();
      std::vector<std::array<float, 3>> rest;
      for (auto const& vertex : s.speech.restVertices) rest.push_back(vertex.position());
      EXPECT_EQ(rest, ownFace()) << "the new line starts from the speaker's own face";
      s.speech.stop();
    } else {
      world.step(kValidate);
      ASSERT_NE(state, 2) << "the line is over";
      EXPECT_EQ(s.speech.slot, -1) << "the speech stopped";
    }
    EXPECT_EQ(shownFace(s, *speaker), ownFace()) << "the face has its own mesh back";
    s.dialogues.startSpeech(slot, SyntheticGame::kDialogueSpeech + ".3dm");
    std::vector<std::array<float, 3>> rest;
    for (auto const& vertex : s.speech.restVertices) rest.push_back(vertex.position());
    EXPECT_EQ(rest, ownFace()) << "the speaker's next line starts from its own face";
  }
}

}  // namespace
}  // namespace zalvern::game
