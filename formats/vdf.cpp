/*
 * Reads key-value text in two passes: tokenize cuts it into strings and braces, then parse pairs
 * neighbouring strings and notes their depth. parseLibraryFolders and parseAppManifest pick what
 * they need from that flat list by key and depth. Malformed text raises no error; it just gives
 * fewer or different entries.
 */
#include "formats/vdf.h"

#include <cstddef>

#include "formats/path_text.h"

namespace zalvern {

namespace {

// The white space of C's isspace in the "C" locale.
bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Changes only A to Z, so UTF-8 bytes pass through and the locale has no effect.
std::string asciiLower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool allDigits(std::string_view text) {
  // Without this an empty key would pass as a number.
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::vector<VdfToken> VdfReader::tokenize(std::string_view text) {
  std::vector<VdfToken> tokens;
  std::size_t i = 0;
  std::size_t const n = text.size();
  while (i < n) {
    char const c = text[i];
    if (isSpace(c)) {
      ++i;
    } else if (c == '/' && i + 1 < n && text[i + 1] == '/') {
      while (i < n && text[i] != '\n') ++i;
    } else if (c == '{') {
      tokens.push_back({VdfToken::openBrace, {}});
      ++i;
    } else if (c == '}') {
      tokens.push_back({VdfToken::closeBrace, {}});
      ++i;
    } else if (c == '"') {
      std::string value;
      ++i;
      while (i < n && text[i] != '"') {
        // The escaped character is consumed with its backslash, so an escaped quote does not end
        // the string and a doubled backslash gives one. A backslash that is the very last byte is
        // kept as it is.
        if (text[i] == '\\' && i + 1 < n) {
          char const next = text[i + 1];
          value.push_back(next == 'n' ? '\n' : next == 't' ? '\t' : next);
          i += 2;
        } else {
          value.push_back(text[i]);
          ++i;
        }
      }
      if (i < n) ++i;  // the closing quote
      tokens.push_back({VdfToken::string, std::move(value)});
    } else {
      // Slashes inside a bare word do not start a comment: a//b is one token.
      std::size_t const start = i;
      while (i < n && !isSpace(text[i]) && text[i] != '"' && text[i] != '{' && text[i] != '}') ++i;
      tokens.push_back({VdfToken::string, std::string(text.substr(start, i - start))});
    }
  }
  return tokens;
}

std::vector<VdfEntry> VdfReader::parse(std::string_view text) {
  std::vector<VdfToken> const tokens = tokenize(text);
  std::vector<VdfEntry> entries;
  int depth = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    VdfToken const& token = tokens[i];
    if (token.kind == VdfToken::openBrace) {
      ++depth;
    } else if (token.kind == VdfToken::closeBrace) {
      --depth;
    } else if (i + 1 < tokens.size() && tokens[i + 1].kind == VdfToken::string) {
      entries.push_back({depth, token.text, tokens[i + 1].text});
      // Skips the value so that it is not taken for the next key: a b c d gives (a, b) and (c, d).
      ++i;
    }
  }
  return entries;
}

std::vector<std::filesystem::path> parseLibraryFolders(std::string_view text) {
  std::vector<std::filesystem::path> folders;
  for (VdfEntry const& entry : VdfReader::parse(text)) {
    // The depth test keeps out numbered keys in nested blocks. A numbered key that opens a block
    // gives no entry, and its "path" key is taken instead.
    if (asciiLower(entry.key) == "path" || (entry.depth == 1 && allDigits(entry.key))) {
      folders.push_back(utf8ToPath(entry.value));
    }
  }
  return folders;
}

std::optional<AppManifest> parseAppManifest(std::string_view text) {
  AppManifest manifest;
  for (VdfEntry const& entry : VdfReader::parse(text)) {
    // Nested blocks may use the same key names for other things.
    if (entry.depth != 1) continue;
    std::string const key = asciiLower(entry.key);
    if (key == "name") manifest.name = entry.value;
    if (key == "installdir") manifest.installdir = entry.value;
  }
  if (manifest.installdir.empty()) return std::nullopt;
  return manifest;
}

}  // namespace zalvern
