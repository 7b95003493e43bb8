/*
 * Fills two constant lookup tables for page backgrounds. A page row holds an overlay and a layout
 * number; a number of 0 or more indexes the second table, whose entry gives a source tile for each
 * of the 80 destinations. Constexpr helpers work out both tables, which stay const afterwards.
 */
#include "game/ui/page_background.h"

#include <initializer_list>

namespace zalvern::game::ui {
namespace {

constexpr std::array<PageBackgroundRow, kPageBackgroundRows> makeBackgroundTable() {
  // Rows that no range below covers, such as 10, 18 to 36, 48 and 50, keep the default layout of
  // -1, which means none.
  std::array<PageBackgroundRow, kPageBackgroundRows> rows{};
  auto set = [&rows](int first, int last, uint32_t overlay, int layout) {
    // Both ends are inclusive, so set(42, 42, ...) fills exactly one row.
    for (int i = first; i <= last; ++i) rows[static_cast<std::size_t>(i)] = {overlay, layout, 0};
  };
  set(0, 9, 0, 0);
  set(11, 17, kCloudOverlayKey, -1);
  set(37, 39, 0, 1);
  set(40, 41, 0, 2);
  set(42, 42, 0, 3);
  set(43, 43, 0, 4);
  set(44, 44, 0, 5);
  set(45, 47, 0, 6);
  set(49, 49, 0, 7);
  set(51, 51, 0, 8);
  return rows;
}

struct TileMove {
  int destination;
  int source;
};

constexpr BackgroundTileLayout makeLayout(std::initializer_list<TileMove> moves) {
  BackgroundTileLayout layout{};
  // Starting from the identity means a layout lists only its exceptions: with {22, 42},
  // destination 22 shows tile 42 while 21 still shows 21.
  for (int i = 0; i < kBackgroundTiles; ++i) layout[static_cast<std::size_t>(i)] = static_cast<int8_t>(i);
  for (TileMove m : moves) layout[static_cast<std::size_t>(m.destination)] = static_cast<int8_t>(m.source);
  return layout;
}

constexpr BackgroundTileLayout kLayout3 = [] {
  BackgroundTileLayout layout = makeLayout({});
  // Destinations 0 to 9 and 10 to 19 both repeat tiles 70 to 79, so 4 and 14 each show 74.
  for (int i = 0; i < 10; ++i) {
    layout[static_cast<std::size_t>(i)] = static_cast<int8_t>(70 + i);
    layout[static_cast<std::size_t>(10 + i)] = static_cast<int8_t>(70 + i);
  }
  return layout;
}();

}  // namespace

std::array<PageBackgroundRow, kPageBackgroundRows> const kPageBackgroundTable = makeBackgroundTable();

// clang-format off
std::array<BackgroundTileLayout, kBackgroundTileLayoutCount> const kBackgroundTileLayouts{{
    makeLayout({{22, 42}, {23, 42}, {24, 42}, {25, 42}, {26, 42}, {27, 42},
                {32, 42}, {33, 42}, {34, 42}, {35, 42}, {36, 42}}),
    makeLayout({{31, 46}, {32, 46}, {33, 46}, {34, 46}, {35, 46}, {42, 46}}),
    makeLayout({{11, 13}, {12, 13}, {21, 23}, {22, 23}, {31, 33}, {32, 33}, {41, 43}, {42, 43}}),
    kLayout3,
    makeLayout({{0, 9}, {59, 9}, {10, 19}, {20, 29}, {30, 39}, {40, 49}, {50, 59}, {60, 69}, {61, 69}, {70, 79}}),
    makeLayout({{59, 9}}),
    makeLayout({{31, 51}, {32, 51}, {33, 51}, {34, 51}}),
    makeLayout({{58, 49}, {59, 49}, {68, 49}, {69, 49}, {78, 49}, {79, 49}}),
    makeLayout({{3, 13}, {4, 14}, {46, 65}, {47, 65}, {56, 65}, {57, 65}, {66, 65}}),
}};
// clang-format on

}  // namespace zalvern::game::ui
