/*
 * Parses the names table in two stages. The first walks the lines and collects rows under their
 * section, checking section names, repeats and row counts; the second checks the names themselves
 * and copies them into a WorldNames. Because the counts are settled in between, the second stage
 * can index rows directly. Rows are views into the caller's text, and only the result owns
 * strings. The first error found ends the parse with its line number.
 */
#include "formats/world_names.h"

#include <fmt/format.h>

#include <span>
#include <vector>

namespace zalvern::formats {
namespace {

// The values index both kSections and the collected sections, so the order must match that table;
// count has to stay last, as it gives the size.
enum class Section { months, districts, places, radarScenes, soundPlace, lockScreens, count };

struct SectionInfo {
  std::string_view name;
  std::size_t rows;
};

// The row numbers must equal the array sizes in WorldNames, since storeNames reads exactly that
// many rows.
constexpr std::array<SectionInfo, static_cast<std::size_t>(Section::count)> kSections{{
    {"months", WorldNames::kMonths},
    {"districts", WorldNames::kDistricts},
    {"places", WorldNames::kPlaces},
    {"radar scenes", WorldNames::kRadarScenes},
    {"sound place", 1},
    {"lock screens", WorldNames::kLockScreens},
}};

// Dropping a trailing '\r' makes files with CRLF line ends read the same.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

Failure lineError(int line, std::string const& what) {
  return Failure{fmt::format("World names: line {}: {}", line, what)};
}

struct Row {
  int line = 0;
  std::string_view text;
};

struct SectionRows {
  int headerLine = 0;  // 0: not seen
  std::vector<Row> rows;
};

// Checks one name row and stores it; an error names the row's line.
Result<bool> storeName(Row const& row, std::size_t maxLength, std::string& out) {
  if (row.text.find('|') != std::string_view::npos) return lineError(row.line, "'|' in a name");
  // Counts bytes, not characters: a letter that takes two bytes in UTF-8 uses up two of the limit.
  if (row.text.size() > maxLength) {
    return lineError(row.line, fmt::format("name \"{}\" longer than {} bytes", row.text, maxLength));
  }
  out = std::string(row.text);
  return true;
}

// N comes from the target array. The first bad name stops the copying, which leaves the later
// entries empty.
template <std::size_t N>
Result<bool> storeNames(SectionRows const& section, std::size_t maxLength, std::array<std::string, N>& out) {
  for (std::size_t i = 0; i < N; ++i) {
    Result<bool> stored = storeName(section.rows[i], maxLength, out[i]);
    if (!stored.ok()) return stored;
  }
  return true;
}

}  // namespace

Result<WorldNames> parseWorldNames(std::string_view text) {
  std::array<SectionRows, kSections.size()> sections;
  // -1 means that no section is open.
  int current = -1;
  int line = 0;
  while (!text.empty()) {
    ++line;
    std::size_t end = text.find('\n');
    std::string_view raw = text.substr(0, end);
    // Without a newline the rest of the text is the last line. A final newline adds no further
    // line, so "a\nb\n" counts as two.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    std::string_view content = trim(raw);
    if (content.empty() || content.front() == '#') continue;
    if (content.front() == '[') {
      // A lone '[' fails here as well, so the content has at least two bytes and size() - 2 below
      // cannot wrap.
      if (content.back() != ']') return lineError(line, "section header without ']'");
      std::string_view name = trim(content.substr(1, content.size() - 2));
      current = -1;
      for (std::size_t s = 0; s < kSections.size(); ++s) {
        if (kSections[s].name == name) current = static_cast<int>(s);
      }
      if (current < 0) return lineError(line, fmt::format("unknown section [{}]", name));
      // Lines count from 1, so a nonzero headerLine proves the section was seen.
      if (sections[current].headerLine != 0) {
        return lineError(line, fmt::format("section [{}] appears twice", name));
      }
      sections[current].headerLine = line;
      continue;
    }
    if (current < 0) return lineError(line, "a row before the first section");
    SectionRows& section = sections[current];
    // Tested before the row is added, so the error names the first surplus row.
    if (section.rows.size() == kSections[current].rows) {
      return lineError(line, fmt::format("section [{}] has more than {} rows", kSections[current].name,
                                         kSections[current].rows));
    }
    section.rows.push_back(Row{line, content});
  }
  for (std::size_t s = 0; s < kSections.size(); ++s) {
    if (sections[s].headerLine == 0) {
      // The line is the last one read, or 0 for an empty text.
      return lineError(line, fmt::format("end of text without section [{}]", kSections[s].name));
    }
    // Surplus rows were refused above, so only a shortage gets here; it is reported at the
    // section's header.
    if (sections[s].rows.size() != kSections[s].rows) {
      return lineError(sections[s].headerLine, fmt::format("section [{}] has {} rows instead of {}", kSections[s].name,
                                                           sections[s].rows.size(), kSections[s].rows));
    }
  }

  WorldNames names;
  constexpr std::size_t kAnyLength = 255;
  auto rowsOf = [&](Section s) -> SectionRows const& { return sections[static_cast<std::size_t>(s)]; };
  // All four calls run while the list is built; the loop then returns the first failure in list
  // order.
  for (Result<bool> stored : {storeNames(rowsOf(Section::months), kAnyLength, names.months),
                              storeNames(rowsOf(Section::districts), WorldNames::kFieldNameLength, names.districts),
                              storeNames(rowsOf(Section::places), WorldNames::kFieldNameLength, names.places),
                              storeNames(rowsOf(Section::radarScenes), kAnyLength, names.radarScenes)}) {
    if (!stored.ok()) return failureOf(stored);
  }
  Row const& sound = rowsOf(Section::soundPlace).rows[0];
  // The length is again in bytes, and the kind of character is not checked apart from '|'.
  if (sound.text.size() != WorldNames::kSoundPlaceLength || sound.text.find('|') != std::string_view::npos) {
    return lineError(sound.line, fmt::format("sound place \"{}\" is not {} characters", sound.text,
                                             WorldNames::kSoundPlaceLength));
  }
  names.soundPlace = std::string(sound.text);
  for (int i = 0; i < WorldNames::kLockScreens; ++i) {
    Row const& row = rowsOf(Section::lockScreens).rows[i];
    // Splits at the first bar: "a.bmp | bank" gives "a.bmp" and "bank", and "a.bmp|" gives an
    // empty short name. A second bar ends up in the short name, where the test below finds it.
    std::size_t bar = row.text.find('|');
    if (bar == std::string_view::npos) return lineError(row.line, "lock screen row without '|'");
    std::string_view bitmap = trim(row.text.substr(0, bar));
    std::string_view shortName = trim(row.text.substr(bar + 1));
    if (bitmap.empty()) return lineError(row.line, "lock screen row without a bitmap");
    if (shortName.find('|') != std::string_view::npos) return lineError(row.line, "more than two fields");
    names.lockScreens[i] = LockScreenNames{std::string(bitmap), std::string(shortName)};
  }
  return names;
}

}  // namespace zalvern::formats
