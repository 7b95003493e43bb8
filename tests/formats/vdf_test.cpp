/*
 * Checks the reading of VDF text at three levels: text to tokens, tokens to key and value entries
 * with a depth, and whole files to library folders or an app manifest. The tokenizer and manifest
 * cases are tables in which each row runs as its own test; the others are written out singly.
 * Depth is the number of braces open at an entry, and it helps decide which keys count as a
 * library folder or as part of a manifest.
 */
#include "formats/vdf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zalvern {
namespace {

namespace fs = std::filesystem;

// Quoted strings and bare words both expect this one kind, so the tokens don't tell whether a word
// had quotes.
VdfToken str(std::string text) { return {VdfToken::string, std::move(text)}; }
VdfToken const kOpen{VdfToken::openBrace, {}};
VdfToken const kClose{VdfToken::closeBrace, {}};

struct TokenCase {
  // Becomes the last part of the test's name, so it must be unique in its table and hold only
  // ASCII letters and digits.
  char const* name;
  std::string text;
  std::vector<VdfToken> tokens;
};

class VdfTokenize : public ::testing::TestWithParam<TokenCase> {};

TEST_P(VdfTokenize, GivesTheTokens) {
  EXPECT_EQ(VdfReader::tokenize(GetParam().text), GetParam().tokens);
}

INSTANTIATE_TEST_SUITE_P(
    Table, VdfTokenize,
    ::testing::Values(
        TokenCase{"Empty", "", {}},
        TokenCase{"OnlyWhiteSpace", " \t\r\n\v\f", {}},
        TokenCase{"QuotedAndBraces", "\"a\"{\"b\" \"c\"}", {str("a"), kOpen, str("b"), str("c"), kClose}},
        TokenCase{"UnquotedWordsStopAtDelimiters", "key value{x\"q\"}y",
                  {str("key"), str("value"), kOpen, str("x"), str("q"), kClose, str("y")}},
        TokenCase{"CommentRunsToLineFeed", "// comment \"x\" {\n\"a\" // more\n\"b\"", {str("a"), str("b")}},
        TokenCase{"CommentAtEnd", "\"a\" //", {str("a")}},
        TokenCase{"SingleSlashIsAWord", "/usr/lib /", {str("/usr/lib"), str("/")}},
        TokenCase{"Escapes", "\"C:\\\\Games\\\\Steam\" \"a\\nb\\tc\\\"d\\x\"",
                  {str("C:\\Games\\Steam"), str("a\nb\tc\"dx")}},
        TokenCase{"UnterminatedQuote", "\"open to the end", {str("open to the end")}},
        TokenCase{"BackslashAsLastByte", "\"abc\\", {str("abc\\")}},
        TokenCase{"EmptyQuotedString", "\"\" \"\"", {str(""), str("")}}),
    [](auto const& info) { return std::string(info.param.name); });

TEST(VdfParse, EntriesCarryTheirDepth) {
  // "root" and "block" are followed by a brace instead of a value, so they only raise the depth:
  // "b" sits inside two open braces and gets 2, and "d" comes after the last closing brace and
  // gets 0.
  std::vector<VdfEntry> const expected{{1, "a", "1"}, {2, "b", "2"}, {1, "c", "3"}, {0, "d", "4"}};
  EXPECT_EQ(VdfReader::parse("\"root\" { \"a\" \"1\" \"block\" { \"b\" \"2\" } \"c\" \"3\" } \"d\" \"4\""),
            expected);
}

TEST(VdfParse, KeyWithoutValueGivesNoEntry) {
  // A trailing key, a key before a brace, and unbalanced closing braces.
  std::vector<VdfEntry> const expected{{-1, "x", "y"}};
  // The first brace takes the depth from 0 to -1, where "x" is read; the depth isn't clamped at
  // zero.
  EXPECT_EQ(VdfReader::parse("} \"x\" \"y\" \"block\" { } \"lonely\""), expected);
}

// The raw string keeps both backslashes of each pair, and the tokenizer must halve them. "Path" in
// the second block checks that case is ignored, and "228980" is a numbered key too deep to be a
// library.
std::string const kNewLayout = R"("libraryfolders"
{
	// written by Steam
	"0"
	{
		"path"		"C:\\Program Files (x86)\\Steam"
		"label"		""
		"apps"
		{
			"228980"		"1234"
		}
	}
	"1"
	{
		"Path"		"D:\\SteamLibrary"
	}
}
)";

// The folders are the values of numbered keys directly under the root. The first two keys sit at
// the same depth but aren't numbers, so their values must not come out as paths.
std::string const kOldLayout = R"("LibraryFolders"
{
	"TimeNextStatsReport"		"1600000000"
	"ContentStatsID"		"-123"
	"1"		"/mnt/games/SteamLibrary"
	"2"		"/home/player/Other Library"
}
)";

TEST(VdfLibraryFolders, BlocksWithPathKeys) {
  std::vector<fs::path> const expected{fs::path("C:\\Program Files (x86)\\Steam"), fs::path("D:\\SteamLibrary")};
  EXPECT_EQ(parseLibraryFolders(kNewLayout), expected);
}

TEST(VdfLibraryFolders, NumberedKeysUnderTheRoot) {
  std::vector<fs::path> const expected{fs::path("/mnt/games/SteamLibrary"), fs::path("/home/player/Other Library")};
  EXPECT_EQ(parseLibraryFolders(kOldLayout), expected);
}

TEST(VdfLibraryFolders, NumberedKeysDeeperAreNotLibraries) {
  // "1" is a number but sits at depth 2, and "1x" sits at depth 1 but isn't all digits, so each
  // fails one of the two conditions.
  EXPECT_TRUE(parseLibraryFolders("\"a\" { \"b\" { \"1\" \"/x\" } \"1x\" \"/y\" }").empty());
  EXPECT_TRUE(parseLibraryFolders("").empty());
}

struct ManifestCase {
  char const* name;
  std::string text;
  // Empty when the text must be refused, which happens when no install folder, or an empty one, is
  // found at depth 1. A missing name is accepted and gives an empty string.
  std::optional<AppManifest> manifest;
};

class VdfManifest : public ::testing::TestWithParam<ManifestCase> {};

TEST_P(VdfManifest, ReadsNameAndInstallFolder) {
  EXPECT_EQ(parseAppManifest(GetParam().text), GetParam().manifest);
}

INSTANTIATE_TEST_SUITE_P(
    Table, VdfManifest,
    ::testing::Values(
        ManifestCase{"Plain",
                     "\"AppState\"\n{\n\t\"appid\"\t\"4242\"\n\t\"name\"\t\"Zalvern - The Velmora\"\n"
                     "\t\"installdir\"\t\"Zalvern\"\n}\n",
                     AppManifest{"Zalvern - The Velmora", "Zalvern"}},
        ManifestCase{"KeysInAnyCaseLastWins",
                     "\"AppState\" { \"Name\" \"first\" \"NAME\" \"second\" \"InstallDir\" \"a\" "
                     "\"installdir\" \"b\" }",
                     AppManifest{"second", "b"}},
        ManifestCase{"DeeperKeysIgnored",
                     "\"AppState\" { \"installdir\" \"top\" \"UserConfig\" { \"name\" \"inner\" "
                     "\"installdir\" \"inner\" } }",
                     AppManifest{"", "top"}},
        ManifestCase{"EmptyInstallFolder", "\"AppState\" { \"name\" \"Zalvern\" \"installdir\" \"\" }",
                     std::nullopt},
        ManifestCase{"NoInstallFolder", "\"AppState\" { \"name\" \"Zalvern\" }", std::nullopt},
        ManifestCase{"AbsoluteInstallFolder",
                     "\"AppState\" { \"name\" \"Zalvern\" \"installdir\" \"/opt/games/zalvern\" }",
                     AppManifest{"Zalvern", "/opt/games/zalvern"}},
        ManifestCase{"RootLevelKeysIgnored", "\"installdir\" \"x\"", std::nullopt}),
    [](auto const& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zalvern
