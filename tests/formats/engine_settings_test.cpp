/*
 * Checks engine.ini from text to disk: the defaults, the exact text that format writes, how parse
 * treats single lines, and how load and save behave on real files. Parsing is lenient, so a line
 * that does not apply leaves the earlier value standing, whereas load and save report failures
 * with exact messages. The file tests each work in their own TempFolder and often save, load again
 * and compare whole EngineSettings values. Several of them also look for a leftover file with
 * ".tmp" added to its name, because save goes through such a file.
 */
#include "formats/engine_settings.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_folder.h"

namespace zalvern {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// The whole file for default settings, byte for byte. A change to the order, the wording of a
// trailing comment or a default in format must be made here too; the game folder test appends its
// block to this same text.
std::string const kDefaultText =
    "# Reimplementation-only settings (Video Enhancement, Joypad Enhancement and Interface Enhancement "
    "pages of the options screen)\n"
    "texture_filter = bilinear  # bilinear | nearest (page Video Enhancement)\n"
    "supersampling = 1  # 1 | 2 | 4 (page Video Enhancement)\n"
    "msaa = 1  # 1 | 2 | 4 | 8 (page Video Enhancement)\n"
    "font_scaling = off  # off | on (page Interface Enhancement)\n"
    "vector_rune_font = off  # off | on (page Interface Enhancement)\n"
    "right_stick_aiming = off  # off | on (page Joypad Enhancement)\n"
    "widescreen = off  # off | on (page Video Enhancement)\n"
    "enhanced_lighting = off  # off | on (page Video Enhancement)\n"
    "ambient_occlusion = off  # off | on (page Video Enhancement)\n"
    "smooth_light_transitions = off  # off | on (page Video Enhancement)\n"
    "film_grain = off  # off | low | medium | high (page Video Enhancement)\n"
    "frame_rate = 30  # 30 | 60 (page Video Enhancement)\n"
    "crowd_detail = original  # original | near | far | max (page Video Enhancement)\n"
    "loading_logo = on  # on | off (page Interface Enhancement)\n"
    "subtitles = on  # on | off (page Interface Enhancement)\n"
    "left_stick_sensitivity = 50  # 0 .. 100 (page Joypad Enhancement)\n"
    "right_stick_sensitivity = 50  # 0 .. 100 (page Joypad Enhancement)\n";

TEST(EngineSettingsDefaults, HoldTheDocumentedValues) {
  EngineSettings const s;
  EXPECT_EQ(s.textureFilter, EngineSettings::TextureFilter::bilinear);
  EXPECT_EQ(s.supersampling, 1);
  EXPECT_EQ(s.msaa, 1);
  // One expectation covers the switches that are off by default; loading_logo and subtitles start
  // on and are checked below.
  EXPECT_FALSE(s.fontScaling || s.vectorRuneFont || s.rightStickAiming || s.widescreen ||
               s.enhancedLighting || s.ambientOcclusion || s.smoothLightTransitions);
  EXPECT_EQ(s.filmGrain, EngineSettings::FilmGrainLevel::off);
  EXPECT_EQ(s.frameRate, 30);
  EXPECT_EQ(s.crowdDetail, EngineSettings::CrowdDetail::original);
  EXPECT_TRUE(s.loadingLogo);
  EXPECT_TRUE(s.subtitles);
  EXPECT_EQ(s.leftStickSensitivity, 50);
  EXPECT_EQ(s.rightStickSensitivity, 50);
  EXPECT_TRUE(s.gameDir.empty());
}

TEST(EngineSettingsFormat, DefaultsGiveTheExactText) {
  EXPECT_EQ(EngineSettings::format(EngineSettings{}), kDefaultText);
}

// The folder's line has no trailing comment, since everything after its equals sign belongs to the
// value, including a hash as in "Disc #2". With an empty folder the block is left out, as the test
// of the defaults shows.
TEST(EngineSettingsFormat, GameFolderIsTheLastBlock) {
  EngineSettings s;
  s.gameDir = "/games/Disc #2";
  EXPECT_EQ(EngineSettings::format(s),
            kDefaultText +
                "# Game installation folder (found or chosen on first launch)\n"
                "game_dir = /games/Disc #2\n");
}

// Gives the fields other than gameDir a value that differs from the default, so a field that
// format forgot or wrote from the wrong member shows up in the text or in the comparison after
// parsing.
TEST(EngineSettingsFormat, EveryFieldIsWritten) {
  EngineSettings s;
  s.textureFilter = EngineSettings::TextureFilter::nearest;
  s.supersampling = 4;
  s.msaa = 8;
  s.fontScaling = true;
  s.vectorRuneFont = true;
  s.rightStickAiming = true;
  s.widescreen = true;
  s.enhancedLighting = true;
  s.ambientOcclusion = true;
  s.smoothLightTransitions = true;
  s.filmGrain = EngineSettings::FilmGrainLevel::high;
  s.frameRate = 60;
  s.crowdDetail = EngineSettings::CrowdDetail::max;
  s.loadingLogo = false;
  s.subtitles = false;
  s.leftStickSensitivity = 0;
  s.rightStickSensitivity = 100;
  std::string const text = EngineSettings::format(s);
  // The two blanks and the hash after each value pin its end, so that a longer value starting the
  // same way would not match.
  for (char const* line :
       {"texture_filter = nearest  #", "supersampling = 4  #", "msaa = 8  #", "font_scaling = on  #",
        "vector_rune_font = on  #", "right_stick_aiming = on  #", "widescreen = on  #",
        "enhanced_lighting = on  #", "ambient_occlusion = on  #", "smooth_light_transitions = on  #",
        "film_grain = high  #", "frame_rate = 60  #", "crowd_detail = max  #", "loading_logo = off  #",
        "subtitles = off  #", "left_stick_sensitivity = 0  #", "right_stick_sensitivity = 100  #"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(EngineSettings::parse(text), s);
}

// An enum value without a name is written as the first name of its setting, whereas integers are
// written as they stand. Numbers such as msaa = 3 or a sensitivity of -12 are then ignored when
// the text is parsed. The line feed in each search pins the key to the start of its line.
TEST(EngineSettingsFormat, ValuesOutsideTheirRangeAreWrittenSafely) {
  EngineSettings s;
  s.filmGrain = static_cast<EngineSettings::FilmGrainLevel>(7);
  s.crowdDetail = static_cast<EngineSettings::CrowdDetail>(-1);
  s.msaa = 3;
  s.leftStickSensitivity = -12;
  std::string const text = EngineSettings::format(s);
  EXPECT_NE(text.find("\nfilm_grain = off  #"), std::string::npos);
  EXPECT_NE(text.find("\ncrowd_detail = original  #"), std::string::npos);
  EXPECT_NE(text.find("\nmsaa = 3  #"), std::string::npos);
  EXPECT_NE(text.find("\nleft_stick_sensitivity = -12  #"), std::string::npos);
}

// Parsing what format wrote gives back the same settings, also when the first text was written by
// hand with uneven blanks, a "-0" and only some of the keys.
TEST(EngineSettingsParse, RoundTripOfParsedRecords) {
  EXPECT_EQ(EngineSettings::parse(EngineSettings::format(EngineSettings{})), EngineSettings{});
  std::string const text =
      "msaa=4\ntexture_filter = nearest\nfilm_grain = medium\ncrowd_detail = far\n"
      "left_stick_sensitivity = -0\nsubtitles = off\ngame_dir = C:\\Games\\Zalvern #1\n";
  EngineSettings const once = EngineSettings::parse(text);
  EXPECT_EQ(once.msaa, 4);
  EXPECT_EQ(once.gameDir, "C:\\Games\\Zalvern #1");
  EXPECT_EQ(EngineSettings::parse(EngineSettings::format(once)), once);
}

// One row of the table below: the text to parse and a condition on the result. The name becomes
// part of the test's name, so it must be unique and hold only letters, digits and underscores.
struct LineCase {
  char const* name;
  std::string text;
  std::function<bool(EngineSettings const&)> holds;
};

class EngineSettingsLines : public ::testing::TestWithParam<LineCase> {};

// Every row starts from default settings, so a row that expects a default value shows that its
// line was ignored.
TEST_P(EngineSettingsLines, ApplyAsDocumented) {
  EXPECT_TRUE(GetParam().holds(EngineSettings::parse(GetParam().text))) << GetParam().text;
}

using S = EngineSettings;
// Keys and values must match exactly: capitals, "04" and "6 0" do not apply, and a form feed is
// not trimmed, so "on" followed by one is no value. The sensitivity rows include numbers that
// would pass if cut to 32 bits: 4294967296 would become 0, and 4294967301 and -4294967291 would
// both become 5. All of them must leave the default of 50. The byte-order mark row needs the mark
// skipped, or the first key would not be recognised.
INSTANTIATE_TEST_SUITE_P(
    Table, EngineSettingsLines,
    ::testing::Values(
        LineCase{"MsaaThreeKeepsPrevious", "msaa = 4\nmsaa = 3\n", [](S const& s) { return s.msaa == 4; }},
        LineCase{"MsaaWithoutBlanks", "msaa=8", [](S const& s) { return s.msaa == 8; }},
        LineCase{"KeyInCapitalsIgnored", "MSAA = 8", [](S const& s) { return s.msaa == 1; }},
        LineCase{"ValueInCapitalsIgnored", "widescreen = ON", [](S const& s) { return !s.widescreen; }},
        LineCase{"CommentAfterValue", "texture_filter = nearest   # my choice",
                 [](S const& s) { return s.textureFilter == S::TextureFilter::nearest; }},
        LineCase{"TabsAroundKeyAndValue", "\tframe_rate\t=\t60\t",
                 [](S const& s) { return s.frameRate == 60; }},
        LineCase{"NumbersComparedAsText", "supersampling = 04\nframe_rate = 6 0",
                 [](S const& s) { return s.supersampling == 1 && s.frameRate == 30; }},
        LineCase{"FormFeedIsNotBlank", "widescreen = on\f", [](S const& s) { return !s.widescreen; }},
        LineCase{"SwitchesOffAndOn", "loading_logo = off\nambient_occlusion = on",
                 [](S const& s) { return !s.loadingLogo && s.ambientOcclusion; }},
        LineCase{"EnumeratedNames", "film_grain = low\ncrowd_detail = near",
                 [](S const& s) {
                   return s.filmGrain == S::FilmGrainLevel::low && s.crowdDetail == S::CrowdDetail::near;
                 }},
        LineCase{"UnknownEnumValue", "film_grain = extreme",
                 [](S const& s) { return s.filmGrain == S::FilmGrainLevel::off; }},
        LineCase{"GameDirKeepsHash", "game_dir =  /data/Disc #2 # not a comment \r",
                 [](S const& s) { return s.gameDir == "/data/Disc #2 # not a comment"; }},
        LineCase{"GameDirKeepsLaterEquals", "game_dir = /a=b", [](S const& s) { return s.gameDir == "/a=b"; }},
        LineCase{"GameDirEmptyValueEmpties", "game_dir = /x\ngame_dir =",
                 [](S const& s) { return s.gameDir.empty(); }},
        LineCase{"GameDirWordAlone", "game_dir", [](S const& s) { return s.gameDir.empty(); }},
        LineCase{"GameDirBehindHash", "# game_dir = /x", [](S const& s) { return s.gameDir.empty(); }},
        LineCase{"SensitivityLimitsTaken", "left_stick_sensitivity = 100\nright_stick_sensitivity = 0",
                 [](S const& s) { return s.leftStickSensitivity == 100 && s.rightStickSensitivity == 0; }},
        LineCase{"SensitivityMinusZero", "left_stick_sensitivity = -0",
                 [](S const& s) { return s.leftStickSensitivity == 0; }},
        LineCase{"SensitivityOutOfRange",
                 "left_stick_sensitivity = 101\nleft_stick_sensitivity = -5\nleft_stick_sensitivity = 5a\n"
                 "left_stick_sensitivity = 4294967296\nleft_stick_sensitivity = 4294967301\n"
                 "left_stick_sensitivity = -4294967291\nleft_stick_sensitivity = -\n"
                 "left_stick_sensitivity = +5",
                 [](S const& s) { return s.leftStickSensitivity == 50; }},
        LineCase{"LastValidLineWins", "msaa = 2\nmsaa = 4\nmsaa = 16",
                 [](S const& s) { return s.msaa == 4; }},
        LineCase{"LineWithoutEquals", "msaa 8\n=\n#msaa=8", [](S const& s) { return s.msaa == 1; }},
        LineCase{"LastLineWithoutLineFeed", "widescreen = on", [](S const& s) { return s.widescreen; }},
        LineCase{"Utf8ByteOrderMarkBeforeTheFirstLine", "\xEF\xBB\xBFmsaa = 8\nwidescreen = on",
                 [](S const& s) { return s.msaa == 8 && s.widescreen; }}),
    [](auto const& info) { return std::string(info.param.name); });

// The game folder is the telling field here: it has no trailing comment, so a carriage return that
// was not trimmed would stay at the end of the path.
TEST(EngineSettingsParse, CarriageReturnsParseTheSame) {
  EngineSettings s;
  s.msaa = 2;
  s.subtitles = false;
  s.leftStickSensitivity = 77;
  s.gameDir = "/games/zalvern";
  std::string const unix = EngineSettings::format(s);
  std::string dos;
  for (char c : unix) {
    if (c == '\n') dos += '\r';
    dos += c;
  }
  EXPECT_EQ(EngineSettings::parse(dos), s);
}

// A first launch has no file yet, so neither a missing file nor an empty path counts as a failure;
// both succeed with the defaults.
TEST(EngineSettingsFile, MissingFileOrEmptyPathGivesDefaults) {
  TempFolder folder;
  auto const missing = EngineSettings::load(folder.path() / "engine.ini");
  ASSERT_TRUE(missing.ok());
  EXPECT_EQ(missing.value(), EngineSettings{});
  auto const none = EngineSettings::load({});
  ASSERT_TRUE(none.ok());
  EXPECT_EQ(none.value(), EngineSettings{});
}

TEST(EngineSettingsFile, FolderOfThatNameIsAnError) {
  TempFolder folder;
  fs::path const path = folder.makeFolder("engine.ini");
  auto const loaded = EngineSettings::load(path);
  ASSERT_FALSE(loaded.ok());
  EXPECT_EQ(loaded.error(), "Engine settings: cannot read " + path.string());

  // A FIFO would block the reading until something writes into it; a link to
  // a regular file reads as the file.
  fs::path const fifo = folder.path() / "fifo.ini";
  // Created with mkfifo, so this test needs a POSIX system. No writer is ever opened, and a load
  // that tried to read the FIFO would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(EngineSettings::load(fifo).error(), "Engine settings: " + fifo.string() + ": not a regular file");
  fs::path const file = folder.write("real.ini", std::string_view("msaa = 8\n"));
  fs::path const link = folder.path() / "link.ini";
  fs::create_symlink(file, link);
  // The check for a regular file has to look at the link's target, not at the link itself.
  ASSERT_TRUE(EngineSettings::load(link).ok());
  EXPECT_EQ(EngineSettings::load(link).value().msaa, 8);
}

// Neither "pref" nor "deeper" exists beforehand; save creates both. The file must hold exactly
// what format returns, and the temporary file must be gone afterwards.
TEST(EngineSettingsFile, SaveCreatesFoldersAndLoadsBack) {
  TempFolder folder;
  fs::path const path = folder.path() / "pref" / "deeper" / "engine.ini";
  EngineSettings s;
  s.crowdDetail = EngineSettings::CrowdDetail::far;
  s.gameDir = "/games/zalvern";
  std::string error;
  ASSERT_TRUE(EngineSettings::save(s, path, &error)) << error;
  auto const bytes = testing::readFile(path);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), EngineSettings::format(s));
  auto const loaded = EngineSettings::load(path);
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(loaded.value(), s);
  EXPECT_FALSE(fs::exists(path.string() + ".tmp"));
}

// The leftover temporary file is a link to some other file. Opening it for writing would follow
// the link and overwrite that file, so save has to get rid of the link itself first.
TEST(EngineSettingsFile, SaveReplacesAStaleTemporaryFile) {
  TempFolder folder;
  fs::path const path = folder.path() / "engine.ini";
  fs::path const target = folder.write("elsewhere.txt", "keep me");
  fs::create_symlink(target, path.string() + ".tmp");
  ASSERT_TRUE(EngineSettings::save(EngineSettings{}, path, nullptr));
  auto const kept = testing::readFile(target);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "keep me");
  // symlink_status does not follow links, so a link left behind would be noticed even if its
  // target were gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(path.string() + ".tmp")));
}

// The folder in the temporary file's place holds another folder, so removing it as if it were a
// single file or an empty folder does not clear the way. The write fails before the real file is
// touched, and the old settings still load in full.
TEST(EngineSettingsFile, FailedSaveKeepsTheOldFileWhole) {
  TempFolder folder;
  fs::path const path = folder.path() / "engine.ini";
  EngineSettings old;
  old.gameDir = "/games/zalvern";
  ASSERT_TRUE(EngineSettings::save(old, path, nullptr));
  // A folder where the temporary file must go makes the write fail.
  folder.makeFolder("engine.ini.tmp/blocker");
  std::string error;
  EngineSettings changed = old;
  changed.msaa = 8;
  EXPECT_FALSE(EngineSettings::save(changed, path, &error));
  EXPECT_EQ(error, "Engine settings: cannot write " + path.string());
  auto const loaded = EngineSettings::load(path);
  ASSERT_TRUE(loaded.ok());
  EXPECT_EQ(loaded.value(), old);
}

// The path itself is a folder with a file in it, so it can't be replaced by the settings file. The
// second call shows that a null error pointer is accepted when a save fails, too.
TEST(EngineSettingsFile, SaveIntoAFolderPathFails) {
  TempFolder folder;
  fs::path const path = folder.makeFolder("engine.ini");
  folder.write("engine.ini/inside", "x");
  std::string error;
  EXPECT_FALSE(EngineSettings::save(EngineSettings{}, path, &error));
  EXPECT_EQ(error, "Engine settings: cannot write " + path.string());
  EXPECT_FALSE(EngineSettings::save(EngineSettings{}, path, nullptr));
}

// The other settings are always written; the game folder's line only when
// it reads back as the same folder: a name with a line feed would add lines
// to the file, one with white space at either end would come back trimmed.
// A control byte inside a line reads back as it was.
TEST(EngineSettingsFile, TheGameFolderIsWrittenOnlyWhenItReadsBackTheSame) {
  TempFolder folder;
  fs::path const path = folder.path() / "engine.ini";
  // written tells whether the folder's line is expected in the file; the save itself succeeds
  // either way.
  struct Case {
    std::string name;
    bool written;
  };
  // The first literal is split because a hex escape takes in every hex digit that follows, and "b"
  // is one. The second is given its length of 4, since its zero byte would otherwise end the
  // string after "/g".
  Case const cases[] = {
      {"/games/a\x01" "b", true},       {std::string("/g\0x", 4), true}, {"/games/a\rb", true},
      {"/games/a\tb", true},         {"/games/a\nmsaa = 8", false},   {"/games/Zalvern ", false},
      {" /games/Zalvern", false},    {"/games/Zalvern\t", false},     {"/games/Zalvern\r", false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.name));
    EngineSettings s;
    // Must come back as 4 in each case: the name with a line feed carries "msaa = 8" as its second
    // line, which would override this value if it were written out.
    s.msaa = 4;
    s.gameDir = c.name;
    std::string error;
    ASSERT_TRUE(EngineSettings::save(s, path, &error)) << error;
    auto const loaded = EngineSettings::load(path);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(loaded.value().msaa, 4);
    // A folder that was left out loads as an empty one, never as a trimmed or shortened name.
    EXPECT_EQ(loaded.value().gameDir, c.written ? c.name : std::string());
    // gameDirReadsBack has to give the same answer as the round trip through the file.
    EXPECT_EQ(gameDirReadsBack(c.name), c.written);
  }
}

// An editor's "Unicode" file: every other byte a zero, so that no line would
// apply. It is refused with its reason, with its byte-order mark or without
// (where it was read as no setting at all, without a word), and the file is
// not read.
TEST(EngineSettingsFile, AUtf16FileIsRefusedWithItsReason) {
  TempFolder folder;
  fs::path const path = folder.path() / "engine.ini";
  // The first of each pair is the byte order, the second whether a byte-order mark is written.
  for (auto const& [littleEndian, mark] : {std::pair{true, true}, {false, true}, {true, false}, {false, false}}) {
    SCOPED_TRACE(std::string(littleEndian ? "little-endian" : "big-endian") + (mark ? ", marked" : ", unmarked"));
    // The single "m" is the shortest case: without a mark the file is only two bytes, one of them
    // zero, and must still be recognised.
    for (std::string_view text : {"msaa = 8\r\n", "# mine\r\nmsaa = 8\r\n", "m"}) {
      folder.write("engine.ini", testing::utf16Text(text, littleEndian, mark));
      auto const loaded = EngineSettings::load(path);
      ASSERT_FALSE(loaded.ok()) << ::testing::PrintToString(text);
      EXPECT_EQ(loaded.error(),
                "Engine settings: cannot read " + path.string() + ": it is UTF-16 text; engine.ini is read as UTF-8");
    }
  }
  // UTF-8 text with a zero byte past its first line still reads.
  folder.write("engine.ini", "msaa = 8\ngame_dir = /g" + std::string(1, '\0') + "x\n");
  // The zero byte sits inside the game folder's value, so the check for UTF-16 must not refuse a
  // file just because it holds a zero somewhere.
  auto const loaded = EngineSettings::load(path);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(loaded.value().msaa, 8);
}

// A file whose settings could not be read holds the player's settings in a
// form this reader does not take: a save never writes over it (the defaults
// would take their place), nor over one marked read-only. A file that reads,
// no file and a folder are none of these.
TEST(EngineSettingsFile, ASaveNeverWritesOverAFileItCouldNotRead) {
  TempFolder folder;
  std::string big = "msaa = 8\n";
  // One byte over the cap. The first line is valid and the rest is a comment, so the size is the
  // only reason to refuse this file.
  big.resize(EngineSettings::kMaxFileBytes + 1, '#');
  // make creates the file and returns its path. Each case uses a folder of its own, so no case
  // finds the file of another.
  struct Case {
    char const* name;
    std::function<fs::path(TempFolder&)> make;
  };
  Case const cases[] = {
      {"UTF-16", [](TempFolder& f) { return f.write("a/engine.ini", testing::utf16Text("msaa = 8\r\n", true, true)); }},
      {"UTF-16 without a mark",
       [](TempFolder& f) { return f.write("b/engine.ini", testing::utf16Text("msaa = 8\n", false, false)); }},
      {"over 1 MiB", [&big](TempFolder& f) { return f.write("c/engine.ini", big); }},
      {"a FIFO",
       [](TempFolder& f) {
         fs::path const path = f.makeFolder("d") / "engine.ini";
         EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
         return path;
       }},
  };
  EngineSettings changed;
  changed.msaa = 4;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path const path = c.make(folder);
    bool const fifo = fs::is_fifo(path);
    // A FIFO can't be read for comparison without blocking, so for that case the test only checks
    // later that it is still a FIFO.
    std::vector<uint8_t> const before = fifo ? std::vector<uint8_t>{} : testing::readFile(path);
    // keptAsItIs gives the reason without saving anything, and save then refuses the same file.
    EXPECT_EQ(EngineSettings::keptAsItIs(path), EngineSettings::Kept::unreadable);
    std::string error;
    EXPECT_FALSE(EngineSettings::save(changed, path, &error));
    EXPECT_EQ(error, "Engine settings: cannot write " + path.string() + ": it could not be read");
    if (fifo) {
      EXPECT_TRUE(fs::is_fifo(path));
    } else {
      EXPECT_EQ(testing::readFile(path), before);
    }
    // The refusal must come without leaving a temporary file behind.
    EXPECT_FALSE(fs::exists(fs::symlink_status(path.string() + ".tmp")));
  }
  fs::path const readOnly = folder.write("e/engine.ini", std::string_view("msaa = 8\n"));
  // Takes away the write permission, which is what marks the file as read-only. Its contents would
  // still load, so the answer is readOnly and not unreadable.
  fs::permissions(readOnly, fs::perms::owner_read);
  EXPECT_EQ(EngineSettings::keptAsItIs(readOnly), EngineSettings::Kept::readOnly);
  EXPECT_EQ(EngineSettings::keptAsItIs(folder.write("f/engine.ini", std::string_view("msaa = 8\n"))), std::nullopt);
  EXPECT_EQ(EngineSettings::keptAsItIs(folder.path() / "g" / "engine.ini"), std::nullopt);
  EXPECT_EQ(EngineSettings::keptAsItIs(folder.makeFolder("h/engine.ini")), std::nullopt);
  // An empty path names no file, so there is nothing to keep.
  EXPECT_EQ(EngineSettings::keptAsItIs({}), std::nullopt);
}

// engine.ini is written as the save-games file is: a link stays a link and
// its target takes the settings, in its own folder; the file keeps its mode;
// a file marked read-only is never rewritten.
TEST(EngineSettingsFile, SaveWritesThroughLinksKeepsTheModeAndRefusesReadOnlyFiles) {
  TempFolder folder;
  EngineSettings old;
  old.gameDir = "/games/zalvern";
  fs::path const target = folder.path() / "dotfiles" / "engine.ini";
  ASSERT_TRUE(EngineSettings::save(old, target, nullptr));
  // Access for the owner alone. A newly created file under a common umask such as 022 would also
  // be readable by others, so a mode that was not carried over would show.
  fs::perms const mode = fs::perms::owner_read | fs::perms::owner_write;
  fs::permissions(target, mode);
  fs::path const link = folder.path() / "pref" / "engine.ini";
  fs::create_directories(link.parent_path());
  fs::create_symlink(fs::path("..") / "dotfiles" / "engine.ini", link);  // relative, from the link's folder

  EngineSettings changed = old;
  changed.msaa = 4;
  std::string error;
  ASSERT_TRUE(EngineSettings::save(changed, link, &error)) << error;
  // Renaming a temporary file onto the link's own path would have turned the link into a regular
  // file and left the target with the old settings.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(EngineSettings::load(target).value(), changed);
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, mode);
  // Both places are checked, because the temporary file could have been put beside the link or
  // beside its target.
  EXPECT_FALSE(fs::exists(fs::symlink_status(link.string() + ".tmp")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(target.string() + ".tmp")));

  // No write permission is left for anyone. Saving by replacing the file would need only a
  // writable folder, so save has to check the file's mode itself.
  fs::permissions(target, fs::perms::owner_read | fs::perms::group_read);
  EngineSettings refused = changed;
  refused.msaa = 8;
  EXPECT_FALSE(EngineSettings::save(refused, link, &error));
  // The message names the path the caller gave, here the link, and not the target that is
  // read-only.
  EXPECT_EQ(error, "Engine settings: cannot write " + link.string() + ": read-only");
  EXPECT_FALSE(EngineSettings::save(refused, target, &error));
  EXPECT_EQ(error, "Engine settings: cannot write " + target.string() + ": read-only");
  EXPECT_EQ(EngineSettings::load(target).value(), changed);
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::group_read);
}

// A file up to the cap is read; a larger one is refused by its size, before
// anything is read, however large.
TEST(EngineSettingsFile, AFileAboveTheCapIsRefusedUnread) {
  TempFolder folder;
  fs::path const path = folder.path() / "engine.ini";
  // The leading line feed ends the run of zero bytes, so that the setting stands on a line of its
  // own and can apply.
  std::string const line = "\nmsaa = 8\n";
  struct Case {
    uintmax_t size;
    bool read;
  };
  // The cap itself, one byte more, and 1 GiB. The largest stays cheap to create because its zero
  // bytes are only a hole in the file on file systems that support it.
  for (Case const c : {Case{EngineSettings::kMaxFileBytes, true}, Case{EngineSettings::kMaxFileBytes + 1, false},
                       Case{uintmax_t{1} << 30, false}}) {
    SCOPED_TRACE(c.size);
    // Starts from an empty file each time, so that the line from the previous size does not stay
    // in the middle of the next one.
    folder.write("engine.ini", std::string_view{});
    fs::resize_file(path, c.size - line.size());  // a sparse run of zero bytes, then the line
    {
      // The inner block closes the stream, which flushes the line before the size is checked.
      std::ofstream out(path, std::ios::binary | std::ios::app);
      out << line;
    }
    ASSERT_EQ(fs::file_size(path), c.size);
    auto const loaded = EngineSettings::load(path);
    if (c.read) {
      // The file starts with a long run of zero bytes, which must not be taken for UTF-16 text.
      ASSERT_TRUE(loaded.ok()) << loaded.error();
      EXPECT_EQ(loaded.value().msaa, 8);
    } else {
      EXPECT_EQ(loaded.error(), "Engine settings: " + path.string() + " is " + std::to_string(c.size) +
                                    " bytes, more than the 1048576 an engine.ini may hold");
    }
  }
}

}  // namespace
}  // namespace zalvern
