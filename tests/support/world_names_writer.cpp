/*
 * Keeps the table as a list until the end: a test takes the sample sections, edits them, and
 * writeWorldNames joins them in list order.
 */
#include "tests/support/world_names_writer.h"

namespace zalvern::testing {
namespace {

// Counts from 1: "testscene" with 9 gives testscene1 to testscene9, and a count of 0 gives no
// rows.
std::vector<std::string> numbered(std::string const& stem, int count) {
  std::vector<std::string> rows;
  for (int i = 1; i <= count; ++i) rows.push_back(stem + std::to_string(i));
  return rows;
}

}  // namespace

std::vector<WorldNamesSection> sampleWorldNamesSections() {
  return {
      {"months", numbered("Testmonth ", 13)},
      {"districts", numbered("TESTDISTRICT", 4)},
      {"places", numbered("Test place ", 15)},
      {"radar scenes", numbered("testscene", 9)},
      {"sound place", {"TST"}},
      {"lock screens", {"testgrid.bmp|TestGrid", "testwheels.bmp | TestWheels", "testsymbols.bmp|"}},
  };
}

std::string writeWorldNames(std::vector<WorldNamesSection> const& sections) {
  std::string text = "# world names written by a test\n";
  for (WorldNamesSection const& section : sections) {
    // A section without rows still gets its header.
    text += "\n[" + section.name + "]\n";
    for (std::string const& row : section.rows) text += row + "\n";
  }
  return text;
}

}  // namespace zalvern::testing
