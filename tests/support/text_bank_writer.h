#pragma once
// Text banks of the 2D screens for the tests: NUL-separated entries, each
// optionally made of bracketed sections.

#include <cstdint>
#include <string>
#include <vector>

namespace zalvern::testing {

// The entries, each followed by a NUL.
std::vector<uint8_t> writeTextBank(std::vector<std::string> const& entries);
// One entry of bracketed sections: "[a][b]".
std::string textBankSections(std::vector<std::string> const& sections);

}  // namespace zalvern::testing
