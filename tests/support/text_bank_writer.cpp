/*
 * Flattens lists of strings into bytes: a NUL closes each entry, so an empty entry becomes a lone
 * zero byte, and bracketed sections join into one such entry.
 */
#include "tests/support/text_bank_writer.h"

namespace zalvern::testing {

std::vector<uint8_t> writeTextBank(std::vector<std::string> const& entries) {
  std::vector<uint8_t> bytes;
  for (std::string const& entry : entries) {
    bytes.insert(bytes.end(), entry.begin(), entry.end());
    bytes.push_back(0);
  }
  return bytes;
}

std::string textBankSections(std::vector<std::string> const& sections) {
  std::string entry;
  for (std::string const& s : sections) entry += "[" + s + "]";
  return entry;
}

}  // namespace zalvern::testing
