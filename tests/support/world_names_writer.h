#pragma once
// World names texts for tests: sections of rows in the table's text form,
// built from a list that a test may shorten, lengthen or leave out.

#include <string>
#include <vector>

namespace zalvern::testing {

struct WorldNamesSection {
  std::string name;               // written as "[name]"
  std::vector<std::string> rows;  // written as they are, one a line
};

// A complete table of sample names of the tests' own, in the usual order.
std::vector<WorldNamesSection> sampleWorldNamesSections();

// The text: a comment line, then each section after a blank line.
std::string writeWorldNames(std::vector<WorldNamesSection> const& sections);

}  // namespace zalvern::testing
