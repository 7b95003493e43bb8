#pragma once
// The constant tables the live pages, groups and elements of the 2D screens
// are built from. Ids and handler keys name routines and records of the
// game's first executable; they are only compared. Flag words are stored in
// selector form (bit 29 or 30 set).

#include <array>
#include <cstdint>

namespace zalvern::game::ui {

inline constexpr int kStaticPageCount = 52;
inline constexpr int kPageGroupListLength = 123;
inline constexpr int kGroupCount = 64;
inline constexpr int kGroupMemberListLength = 212;
inline constexpr int kElementCount = 210;
inline constexpr int kPageCloneCount = 3;

struct UiPageRow {
  uint32_t id;
  int32_t backPage;
  uint32_t enterKey;
  uint32_t leaveKey;
  uint32_t inputKey;
  int32_t focusedGroup;
  int32_t groupCount;
  int32_t firstGroup;  // index into kUiPageGroupList
  uint32_t flags;
  uint32_t flags2;
  int32_t extra;
};

struct UiGroupRow {
  uint32_t id;
  int32_t memberCount;
  int32_t selected;
  uint32_t inputKey;
  uint32_t activateKey;
  int32_t firstMember;  // index into kUiGroupMemberList
  uint32_t flags;
  uint32_t flags2;
  int32_t listLength;
};

// The columns of an element row that the screens' code relies on.
struct UiElementRow {
  uint32_t id;
  uint32_t handlerKey;
  int32_t targetPage;
  uint32_t flags;
};

// The screen design of an element row (640 x 480 units): rectangle, colour,
// text layer, draw kind, fixed text, text reference and font, the drawing
// bits of the second and third flag words, and the lit and unlit sprite
// points in the screen bitmap.
struct UiElementDesign {
  int16_t x;
  int16_t y;
  int16_t width;
  int16_t height;
  uint8_t red;
  uint8_t green;
  uint8_t blue;
  uint8_t layer;
  uint32_t drawKind;
  char const* fixedText;
  int32_t textWord;  // low 16 bits entry, high 16 bits section (-1 whole)
  uint32_t textSource;
  uint8_t font;
  uint32_t flags2;
  uint32_t flags3;
  int16_t spriteX;
  int16_t spriteY;
  int16_t spriteAltX;
  int16_t spriteAltY;
};

// A page appended after the static rows as a copy of another.
struct UiPageClone {
  uint32_t newId;
  uint32_t sourceId;
  uint32_t newEnterKey;
  uint32_t backPageId;  // 0: the copy's back page
};

extern std::array<UiPageRow, kStaticPageCount> const kUiPageTable;
extern std::array<int32_t, kPageGroupListLength> const kUiPageGroupList;
extern std::array<UiGroupRow, kGroupCount> const kUiGroupTable;
extern std::array<int32_t, kGroupMemberListLength> const kUiGroupMemberList;
extern std::array<UiElementRow, kElementCount> const kUiElementTable;
extern std::array<UiElementDesign, kElementCount> const kUiElementDesignTable;
extern std::array<UiPageClone, kPageCloneCount> const kUiPageClones;

}  // namespace zalvern::game::ui
