#include "game/ui/ui_tables.h"

namespace zalvern::game::ui {

// The screen design of the 210 element rows, row i describing element row
// i: x, y, width, height, red, green, blue, layer, draw kind, fixed text,
// text word, text source, font, flags2, flags3, spriteX, spriteY, spriteAltX,
// spriteAltY. Text-bank entries from 70 up are this design's own choice, one
// run per screen's bank, to be checked against an installed game. An entry
// that draws the pointer (flags2 bit 10) starts its text at the pointer and
// puts the text's line where the pointer points: the big menu font's (73)
// on the row's bottom, a smaller font's on its top. The pause menu stands in
// the middle of the screen, apart from the entries of the screens it opens
// over; the load page's arrows stand left and right of its game-name row.
// The start menu's page title stands at the top, above the lists of its
// pages and of the options screen that opens over its options page. The
// shop's texts stand under its list: the chosen object's name and price,
// and below them the box of the mode's text, where the shop's messages
// show, wide and tall enough for a message of a few lines.
// The terminal's keypad stands in three rows of three keys, the tenth key
// under the middle one and the close key beside it one row lower, so that
// each arrow leads to the key drawn next to the one left; it keeps above
// the pause menu's entries. The lift's keypad: two rows of three keys and
// the seventh under the middle one. The buttons that left and right move
// (the Sneak's actions, the shop's and the multiplan's confirmations, the
// save menu's choice) stand in a row.
// clang-format off
std::array<UiElementDesign, kElementCount> const kUiElementDesignTable{{
    {40, 60, 260, 26, 20, 165, 250, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0046), 0x0, 83, 0x0, 0x0, 0, 0, 0, 0},  // 0 0x4DDFB0
    {40, 92, 260, 26, 20, 165, 250, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0047), 0x0, 83, 0x0, 0x0, 0, 0, 0, 0},  // 1 0x4DDFF8
    {330, 60, 80, 26, 20, 165, 250, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0048), 0x0, 83, 0x0, 0x0, 0, 0, 0, 0},  // 2 0x4DE920
    {420, 60, 80, 26, 20, 165, 250, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0049), 0x0, 83, 0x0, 0x0, 0, 0, 0, 0},  // 3 0x4DE968
    {510, 60, 80, 26, 20, 165, 250, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF004A), 0x0, 83, 0x0, 0x0, 0, 0, 0, 0},  // 4 0x4DE9B0
    {200, 95, 300, 30, 20, 165, 250, 11, 0x49C090, nullptr, -1, 0x42AA00, 74, 0x10, 0x0, 0, 0, 0, 0},  // 5 0x4DE440
    {200, 125, 300, 30, 20, 165, 250, 11, 0x49C090, nullptr, -1, 0x42AA00, 74, 0x10, 0x0, 0, 0, 0, 0},  // 6 0x4DE488
    {200, 155, 300, 30, 20, 165, 250, 11, 0x49C090, nullptr, -1, 0x42AA00, 74, 0x10, 0x0, 0, 0, 0, 0},  // 7 0x4DE4D0
    {200, 185, 300, 30, 20, 165, 250, 11, 0x49C090, nullptr, -1, 0x42AA00, 74, 0x10, 0x0, 0, 0, 0, 0},  // 8 0x4DE518
    {200, 215, 300, 30, 20, 165, 250, 11, 0x49C090, nullptr, -1, 0x42AA00, 74, 0x10, 0x0, 0, 0, 0, 0},  // 9 0x4DE560
    {200, 245, 300, 30, 20, 165, 250, 11, 0x49C090, nullptr, -1, 0x42AA00, 74, 0x10, 0x0, 0, 0, 0, 0},  // 10 0x4DE5A8
    {200, 275, 300, 30, 20, 165, 250, 11, 0x49C090, nullptr, -1, 0x42AA00, 74, 0x10, 0x0, 0, 0, 0, 0},  // 11 0x4DE5F0
    {200, 305, 300, 30, 20, 165, 250, 11, 0x49C090, nullptr, -1, 0x42AA00, 74, 0x10, 0x0, 0, 0, 0, 0},  // 12 0x4DE638
    {200, 335, 300, 30, 20, 165, 250, 11, 0x49C090, nullptr, -1, 0x42AA00, 74, 0x10, 0x0, 0, 0, 0, 0},  // 13 0x4DE680
    {40, 250, 260, 26, 20, 165, 250, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF004B), 0x0, 83, 0x0, 0x0, 0, 0, 0, 0},  // 14 0x4DEBC0
    {40, 282, 260, 26, 20, 165, 250, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF004C), 0x49DC20, 83, 0x0, 0x100, 0, 0, 0, 0},  // 15 0x4DEC08
    {40, 124, 260, 26, 20, 165, 250, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF004D), 0x0, 83, 0x0, 0x0, 0, 0, 0, 0},  // 16 0x4DE040
    {330, 60, 260, 26, 20, 165, 250, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF004E), 0x0, 83, 0x0, 0x0, 0, 0, 0, 0},  // 17 0x4DE338
    {330, 92, 260, 26, 20, 165, 250, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF004F), 0x0, 83, 0x0, 0x0, 0, 0, 0, 0},  // 18 0x4DE380
    {330, 124, 260, 26, 20, 165, 250, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0050), 0x0, 83, 0x0, 0x0, 0, 0, 0, 0},  // 19 0x4DE3C8
    {40, 400, 80, 26, 20, 165, 250, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0051), 0x0, 83, 0x0, 0x0, 0, 0, 0, 0},  // 20 0x4DE230
    {130, 400, 80, 26, 20, 165, 250, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0052), 0x0, 83, 0x0, 0x0, 0, 0, 0, 0},  // 21 0x4DE278
    {220, 400, 80, 26, 20, 165, 250, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0053), 0x0, 83, 0x0, 0x0, 0, 0, 0, 0},  // 22 0x4DE2C0
    {40, 156, 260, 26, 20, 165, 250, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0054), 0x0, 83, 0x0, 0x0, 0, 0, 0, 0},  // 23 0x4DE088
    {40, 60, 560, 360, 20, 165, 250, 11, 0x4780A0, nullptr, static_cast<int32_t>(0xFFFF0055), 0x0, 83, 0x0, 0x0, 0, 0, 0, 0},  // 24 0x4DEA98
    {40, 188, 260, 26, 20, 165, 250, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0056), 0x0, 83, 0x0, 0x0, 0, 0, 0, 0},  // 25 0x4DE0D0
    {40, 220, 260, 26, 20, 165, 250, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0057), 0x0, 83, 0x0, 0x0, 0, 0, 0, 0},  // 26 0x4DE118
    {330, 60, 80, 26, 20, 165, 250, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0058), 0x0, 83, 0x0, 0x0, 0, 0, 0, 0},  // 27 0x4DEB08
    {420, 60, 80, 26, 20, 165, 250, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0059), 0x0, 83, 0x0, 0x0, 0, 0, 0, 0},  // 28 0x4DEB50
    {40, 252, 260, 26, 20, 165, 250, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF005A), 0x0, 83, 0x0, 0x0, 0, 0, 0, 0},  // 29 0x4DE160
    {40, 284, 260, 26, 20, 165, 250, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF005B), 0x0, 83, 0x0, 0x0, 0, 0, 0, 0},  // 30 0x4DE1A8
    {40, 250, 270, 180, 20, 165, 250, 11, 0x49DF30, nullptr, static_cast<int32_t>(0xFFFF005C), 0x0, 83, 0x0, 0x0, 0, 0, 0, 0},  // 31 0x4DE780
    {330, 92, 260, 26, 20, 165, 250, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF005D), 0x49E090, 83, 0x0, 0x100, 0, 0, 0, 0},  // 32 0x4DE7C8
    {40, 150, 270, 200, 20, 165, 250, 11, 0x49C2B0, nullptr, static_cast<int32_t>(0xFFFF005E), 0x0, 83, 0x0, 0x0, 0, 0, 0, 0},  // 33 0x4DE810
    {330, 150, 270, 200, 20, 165, 250, 11, 0x49CA30, nullptr, static_cast<int32_t>(0xFFFF005F), 0x0, 83, 0x0, 0x0, 0, 0, 0, 0},  // 34 0x4DE858
    {330, 250, 270, 180, 20, 165, 250, 11, 0x4779C0, nullptr, static_cast<int32_t>(0xFFFF0060), 0x0, 83, 0x0, 0x0, 0, 0, 0, 0},  // 35 0x4DE8A0
    {330, 60, 270, 200, 20, 165, 250, 11, 0x4780A0, nullptr, static_cast<int32_t>(0xFFFF0061), 0x0, 83, 0x0, 0x0, 0, 0, 0, 0},  // 36 0x4DE710
    {40, 60, 560, 380, 20, 165, 250, 11, 0x49DEE0, nullptr, static_cast<int32_t>(0xFFFF0062), 0x0, 83, 0x0, 0x0, 0, 0, 0, 0},  // 37 0x4DEA28
    {40, 60, 260, 26, 20, 165, 250, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0063), 0x0, 83, 0x0, 0x0, 0, 0, 0, 0},  // 38 0x4DEC78
    {40, 60, 560, 380, 20, 165, 250, 11, 0x49E6F0, nullptr, static_cast<int32_t>(0xFFFF0064), 0x0, 83, 0x0, 0x0, 0, 0, 0, 0},  // 39 0x4DECC0
    {40, 60, 260, 300, 20, 165, 250, 11, 0x49DF80, nullptr, static_cast<int32_t>(0xFFFF0065), 0x0, 83, 0x0, 0x0, 0, 0, 0, 0},  // 40 0x4DED08
    {40, 60, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0046), 0x476860, 73, 0x400, 0x110, 0, 0, 0, 0},  // 41 0x4CE6F0
    {60, 200, 520, 30, 230, 210, 160, 11, 0x47A510, nullptr, static_cast<int32_t>(0xFFFF0047), 0x0, 73, 0x0, 0x0, 0, 0, 0, 0},  // 42 0x4CE840
    {330, 60, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0048), 0x476860, 73, 0x400, 0x84, 0, 0, 0, 0},  // 43 0x4CE8B0
    {330, 92, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0049), 0x476860, 73, 0x400, 0x84, 0, 0, 0, 0},  // 44 0x4CE8F8
    {40, 20, 560, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF004A), 0x47BC30, 73, 0x0, 0x100, 0, 0, 0, 0},  // 45 0x4CEFE8
    {330, 250, 260, 26, 230, 210, 160, 11, 0x0, "No more saves available, you must delete a game", static_cast<int32_t>(0xFFFF004B), 0x0, 73, 0x0, 0x110, 0, 0, 0, 0},  // 46 0x4CEC28
    {40, 92, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF004C), 0x476860, 73, 0x400, 0x110, 0, 0, 0, 0},  // 47 0x4CE738
    {60, 90, 360, 280, 230, 210, 160, 11, 0x47B180, nullptr, static_cast<int32_t>(0xFFFF004D), 0x0, 73, 0x0, 0x0, 0, 0, 0, 0},  // 48 0x4CEB70
    {60, 90, 360, 24, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF004E), 0x0, 73, 0xC0000, 0x0, 0, 0, 0, 0},  // 49 0x4CEBB8
    {330, 60, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF004F), 0x476860, 73, 0x400, 0x84, 0, 0, 0, 0},  // 50 0x4CE968
    {330, 92, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0050), 0x476860, 73, 0x400, 0x84, 0, 0, 0, 0},  // 51 0x4CE9B0
    {330, 124, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0051), 0x476860, 73, 0x400, 0x84, 0, 0, 0, 0},  // 52 0x4CE9F8
    {330, 156, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0052), 0x476860, 73, 0x400, 0x84, 0, 0, 0, 0},  // 53 0x4CEA40
    {460, 100, 128, 96, 20, 165, 250, 11, 0x477E00, nullptr, static_cast<int32_t>(0xFFFF0053), 0x0, 73, 0x0, 0x0, 0, 0, 0, 0},  // 54 0x4CEAB8
    {420, 90, 40, 280, 230, 210, 160, 11, 0x47B470, nullptr, static_cast<int32_t>(0xFFFF0054), 0x0, 73, 0x0, 0x0, 0, 0, 0, 0},  // 55 0x4CEB00
    {40, 124, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0055), 0x476860, 73, 0x400, 0x110, 0, 0, 0, 0},  // 56 0x4CE780
    {40, 156, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0056), 0x476860, 73, 0x400, 0x110, 0, 0, 0, 0},  // 57 0x4CE7C8
    {40, 60, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0057), 0x476860, 73, 0x400, 0x84, 0, 0, 0, 0},  // 58 0x4CEE78
    {40, 92, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0058), 0x476860, 73, 0x400, 0x84, 0, 0, 0, 0},  // 59 0x4CEEC0
    {330, 60, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0059), 0x0, 73, 0x0, 0x0, 0, 0, 0, 0},  // 60 0x4CF138
    {40, 250, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF005A), 0x0, 73, 0x0, 0x0, 0, 0, 0, 0},  // 61 0x4CF1A8
    {40, 60, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF005B), 0x476860, 73, 0x400, 0x84, 0, 0, 0, 0},  // 62 0x4CEC98
    {40, 92, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF005C), 0x476860, 73, 0x400, 0x84, 0, 0, 0, 0},  // 63 0x4CECE0
    {330, 60, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF005D), 0x47BE50, 73, 0x0, 0x100, 0, 0, 0, 0},  // 64 0x4CEE08
    {40, 250, 260, 26, 230, 210, 160, 11, 0x0, "{C}                   ", static_cast<int32_t>(0xFFFF005E), 0x0, 73, 0x0, 0x110, 0, 0, 0, 0},  // 65 0x4CF058
    {40, 60, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF005F), 0x476860, 73, 0x400, 0x84, 0, 0, 0, 0},  // 66 0x4CED50
    {40, 92, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0060), 0x0, 73, 0x0, 0x0, 0, 0, 0, 0},  // 67 0x4CED98
    {40, 250, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0061), 0x0, 73, 0x0, 0x0, 0, 0, 0, 0},  // 68 0x4CF0C8
    {40, 60, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0062), 0x476860, 73, 0x400, 0x84, 0, 0, 0, 0},  // 69 0x4E2868
    {40, 92, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0063), 0x476860, 73, 0x400, 0x84, 0, 0, 0, 0},  // 70 0x4E28B0
    {200, 95, 300, 30, 230, 210, 160, 11, 0x0, nullptr, -1, 0x42AA00, 74, 0x10, 0x0, 0, 0, 0, 0},  // 71 0x4E2970
    {200, 125, 300, 30, 230, 210, 160, 11, 0x0, nullptr, -1, 0x42AA00, 74, 0x10, 0x0, 0, 0, 0, 0},  // 72 0x4E29B8
    {200, 155, 300, 30, 230, 210, 160, 11, 0x0, nullptr, -1, 0x42AA00, 74, 0x10, 0x0, 0, 0, 0, 0},  // 73 0x4E2A00
    {200, 185, 300, 30, 230, 210, 160, 11, 0x0, nullptr, -1, 0x42AA00, 74, 0x10, 0x0, 0, 0, 0, 0},  // 74 0x4E2A48
    {200, 215, 300, 30, 230, 210, 160, 11, 0x0, nullptr, -1, 0x42AA00, 74, 0x10, 0x0, 0, 0, 0, 0},  // 75 0x4E2A90
    {330, 60, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0064), 0x4AE290, 73, 0x0, 0x100, 0, 0, 0, 0},  // 76 0x4E2B10
    {40, 250, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0065), 0x0, 73, 0x0, 0x0, 0, 0, 0, 0},  // 77 0x4E2CF0
    {40, 282, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0066), 0x0, 73, 0x0, 0x0, 0, 0, 0, 0},  // 78 0x4E2CA8
    {330, 60, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0067), 0x0, 73, 0x0, 0x0, 0, 0, 0, 0},  // 79 0x4E2E68
    {40, 124, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0068), 0x476860, 73, 0x400, 0x84, 0, 0, 0, 0},  // 80 0x4E28F8
    {40, 60, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0069), 0x476860, 73, 0x400, 0x84, 0, 0, 0, 0},  // 81 0x4E2F40
    {40, 60, 80, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF006A), 0x476860, 73, 0x400, 0x84, 0, 0, 0, 0},  // 82 0x4E2B80
    {130, 60, 80, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF006B), 0x476860, 73, 0x400, 0x84, 0, 0, 0, 0},  // 83 0x4E2BC8
    {40, 250, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF006C), 0x4AE340, 73, 0x0, 0x100, 0, 0, 0, 0},  // 84 0x4E2C38
    {200, 170, 240, 26, 230, 210, 160, 13, 0x0, nullptr, static_cast<int32_t>(0xFFFF0046), 0x476860, 73, 0x400, 0x84, 0, 0, 0, 0},  // 85 0x4E2448
    {220, 206, 220, 26, 230, 210, 160, 13, 0x0, nullptr, static_cast<int32_t>(0xFFFF0047), 0x476860, 73, 0x400, 0x84, 0, 0, 0, 0},  // 86 0x4E2490
    {220, 238, 220, 26, 230, 210, 160, 13, 0x0, nullptr, static_cast<int32_t>(0xFFFF0048), 0x476860, 73, 0x400, 0x84, 0, 0, 0, 0},  // 87 0x4E24D8
    {200, 290, 240, 26, 230, 210, 160, 13, 0x0, nullptr, static_cast<int32_t>(0xFFFF0049), 0x0, 73, 0x0, 0x0, 0, 0, 0, 0},  // 88 0x4E2658
    {200, 170, 240, 26, 230, 210, 160, 13, 0x0, nullptr, static_cast<int32_t>(0xFFFF004A), 0x0, 73, 0x0, 0x0, 0, 0, 0, 0},  // 89 0x4E2550
    {220, 206, 220, 26, 230, 210, 160, 13, 0x0, nullptr, static_cast<int32_t>(0xFFFF004B), 0x476860, 73, 0x400, 0x84, 0, 0, 0, 0},  // 90 0x4E2598
    {220, 238, 220, 26, 230, 210, 160, 13, 0x0, nullptr, static_cast<int32_t>(0xFFFF004C), 0x476860, 73, 0x400, 0x84, 0, 0, 0, 0},  // 91 0x4E25E0
    {40, 60, 280, 22, 230, 210, 160, 11, 0x493380, nullptr, static_cast<int32_t>(0xFFFF0046), 0x0, 73, 0x0, 0x0, 0, 0, 0, 0},  // 92 0x4DCDE8
    {40, 85, 280, 22, 230, 210, 160, 11, 0x493380, nullptr, static_cast<int32_t>(0xFFFF0047), 0x0, 73, 0x0, 0x0, 0, 0, 0, 0},  // 93 0x4DCE30
    {40, 110, 280, 22, 230, 210, 160, 11, 0x493380, nullptr, static_cast<int32_t>(0xFFFF0048), 0x0, 73, 0x0, 0x0, 0, 0, 0, 0},  // 94 0x4DCE78
    {40, 135, 280, 22, 230, 210, 160, 11, 0x493380, nullptr, static_cast<int32_t>(0xFFFF0049), 0x0, 73, 0x0, 0x0, 0, 0, 0, 0},  // 95 0x4DCEC0
    {40, 160, 280, 22, 230, 210, 160, 11, 0x493380, nullptr, static_cast<int32_t>(0xFFFF004A), 0x0, 73, 0x0, 0x0, 0, 0, 0, 0},  // 96 0x4DCF08
    {40, 185, 280, 22, 230, 210, 160, 11, 0x493380, nullptr, static_cast<int32_t>(0xFFFF004B), 0x0, 73, 0x0, 0x0, 0, 0, 0, 0},  // 97 0x4DCF50
    {40, 210, 280, 22, 230, 210, 160, 11, 0x493380, nullptr, static_cast<int32_t>(0xFFFF004C), 0x0, 73, 0x0, 0x0, 0, 0, 0, 0},  // 98 0x4DCF98
    {40, 235, 280, 22, 230, 210, 160, 11, 0x493380, nullptr, static_cast<int32_t>(0xFFFF004D), 0x0, 73, 0x0, 0x0, 0, 0, 0, 0},  // 99 0x4DCFE0
    {40, 260, 280, 22, 230, 210, 160, 11, 0x493380, nullptr, static_cast<int32_t>(0xFFFF004E), 0x0, 73, 0x0, 0x0, 0, 0, 0, 0},  // 100 0x4DD028
    {40, 285, 280, 22, 230, 210, 160, 11, 0x493380, nullptr, static_cast<int32_t>(0xFFFF004F), 0x0, 73, 0x0, 0x0, 0, 0, 0, 0},  // 101 0x4DD070
    {40, 310, 280, 22, 230, 210, 160, 11, 0x493380, nullptr, static_cast<int32_t>(0xFFFF0050), 0x0, 73, 0x0, 0x0, 0, 0, 0, 0},  // 102 0x4DD0B8
    {40, 335, 280, 22, 230, 210, 160, 11, 0x493380, nullptr, static_cast<int32_t>(0xFFFF0051), 0x0, 73, 0x0, 0x0, 0, 0, 0, 0},  // 103 0x4DD100
    {40, 360, 280, 22, 230, 210, 160, 11, 0x493380, nullptr, static_cast<int32_t>(0xFFFF0052), 0x0, 73, 0x0, 0x0, 0, 0, 0, 0},  // 104 0x4DD148
    {40, 385, 280, 22, 230, 210, 160, 11, 0x493380, nullptr, static_cast<int32_t>(0xFFFF0053), 0x0, 73, 0x0, 0x0, 0, 0, 0, 0},  // 105 0x4DD190
    {40, 410, 280, 22, 230, 210, 160, 11, 0x493380, nullptr, static_cast<int32_t>(0xFFFF0054), 0x0, 73, 0x0, 0x0, 0, 0, 0, 0},  // 106 0x4DD1D8
    {40, 435, 280, 22, 230, 210, 160, 11, 0x493380, nullptr, static_cast<int32_t>(0xFFFF0055), 0x0, 73, 0x0, 0x0, 0, 0, 0, 0},  // 107 0x4DD220
    {40, 60, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0056), 0x476860, 73, 0x400, 0x84, 0, 0, 0, 0},  // 108 0x4DD310
    {40, 92, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0057), 0x476860, 73, 0x400, 0x84, 0, 0, 0, 0},  // 109 0x4DD358
    {40, 124, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0058), 0x0, 73, 0x0, 0x0, 0, 0, 0, 0},  // 110 0x4DD2C8
    {40, 60, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0046), 0x476860, 67, 0x400, 0x44, 0, 0, 0, 0},  // 111 0x4E3240
    {40, 92, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0047), 0x476860, 67, 0x400, 0x44, 0, 0, 0, 0},  // 112 0x4E3288
    {40, 124, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0048), 0x476860, 67, 0x400, 0x44, 0, 0, 0, 0},  // 113 0x4E32D0
    {40, 156, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0049), 0x476860, 67, 0x400, 0x44, 0, 0, 0, 0},  // 114 0x4E3318
    {200, 95, 300, 30, 230, 210, 160, 11, 0x0, nullptr, -1, 0x42AA00, 74, 0x10, 0x0, 0, 0, 0, 0},  // 115 0x4E3390
    {200, 125, 300, 30, 230, 210, 160, 11, 0x0, nullptr, -1, 0x42AA00, 74, 0x10, 0x0, 0, 0, 0, 0},  // 116 0x4E33D8
    {200, 155, 300, 30, 230, 210, 160, 11, 0x0, nullptr, -1, 0x42AA00, 74, 0x10, 0x0, 0, 0, 0, 0},  // 117 0x4E3420
    {200, 185, 300, 30, 230, 210, 160, 11, 0x0, nullptr, -1, 0x42AA00, 74, 0x10, 0x0, 0, 0, 0, 0},  // 118 0x4E3468
    {200, 215, 300, 30, 230, 210, 160, 11, 0x0, nullptr, -1, 0x42AA00, 74, 0x10, 0x0, 0, 0, 0, 0},  // 119 0x4E34B0
    {200, 245, 300, 30, 230, 210, 160, 11, 0x0, nullptr, -1, 0x42AA00, 74, 0x10, 0x0, 0, 0, 0, 0},  // 120 0x4E34F8
    {200, 275, 300, 30, 230, 210, 160, 11, 0x0, nullptr, -1, 0x42AA00, 74, 0x10, 0x0, 0, 0, 0, 0},  // 121 0x4E3540
    {200, 305, 300, 30, 230, 210, 160, 11, 0x0, nullptr, -1, 0x42AA00, 74, 0x10, 0x0, 0, 0, 0, 0},  // 122 0x4E3588
    {200, 335, 300, 30, 230, 210, 160, 11, 0x0, nullptr, -1, 0x42AA00, 74, 0x10, 0x0, 0, 0, 0, 0},  // 123 0x4E35D0
    {330, 60, 270, 180, 230, 210, 160, 11, 0x4780A0, nullptr, static_cast<int32_t>(0xFFFF004A), 0x0, 67, 0x0, 0x0, 0, 0, 0, 0},  // 124 0x4E37B0
    {40, 404, 560, 70, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF004B), 0x4AEE30, 67, 0x0, 0x100, 0, 0, 0, 0},  // 125 0x4E37F8
    {340, 372, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF004C), 0x4AEF60, 67, 0x0, 0x100, 0, 0, 0, 0},  // 126 0x4E3840
    {40, 372, 300, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF004D), 0x4AEFD0, 67, 0x0, 0x100, 0, 0, 0, 0},  // 127 0x4E3888
    {330, 60, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF004E), 0x0, 67, 0x0, 0x0, 0, 0, 0, 0},  // 128 0x4E3660
    {330, 92, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF004F), 0x0, 67, 0x0, 0x0, 0, 0, 0, 0},  // 129 0x4E36A8
    {330, 124, 80, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0050), 0x476860, 67, 0x400, 0x44, 0, 0, 0, 0},  // 130 0x4E36F0
    {420, 124, 80, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0051), 0x476860, 67, 0x400, 0x44, 0, 0, 0, 0},  // 131 0x4E3738
    {330, 60, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0052), 0x4AEF10, 67, 0x0, 0x100, 0, 0, 0, 0},  // 132 0x4E3900
    {50, 44, 80, 22, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0046), 0x476860, 67, 0x400, 0x44, 0, 0, 0, 0},  // 133 0x4E3C98
    {140, 44, 80, 22, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0047), 0x476860, 67, 0x400, 0x44, 0, 0, 0, 0},  // 134 0x4E3CE0
    {230, 44, 80, 22, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0048), 0x476860, 67, 0x400, 0x44, 0, 0, 0, 0},  // 135 0x4E3D28
    {50, 70, 80, 22, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0049), 0x476860, 67, 0x400, 0x44, 0, 0, 0, 0},  // 136 0x4E3D70
    {140, 70, 80, 22, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF004A), 0x476860, 67, 0x400, 0x44, 0, 0, 0, 0},  // 137 0x4E3DB8
    {230, 70, 80, 22, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF004B), 0x476860, 67, 0x400, 0x44, 0, 0, 0, 0},  // 138 0x4E3E00
    {50, 96, 80, 22, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF004C), 0x476860, 67, 0x400, 0x44, 0, 0, 0, 0},  // 139 0x4E3E48
    {140, 96, 80, 22, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF004D), 0x476860, 67, 0x400, 0x44, 0, 0, 0, 0},  // 140 0x4E3E90
    {230, 96, 80, 22, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF004E), 0x476860, 67, 0x400, 0x44, 0, 0, 0, 0},  // 141 0x4E3ED8
    {140, 122, 80, 22, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF004F), 0x476860, 67, 0x400, 0x44, 0, 0, 0, 0},  // 142 0x4E3F20
    {230, 148, 80, 22, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0050), 0x476860, 67, 0x400, 0x44, 0, 0, 0, 0},  // 143 0x4E3F68
    {330, 60, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0051), 0x476860, 67, 0x400, 0x110, 0, 0, 0, 0},  // 144 0x4E4000
    {330, 92, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0052), 0x4AF5D0, 67, 0x0, 0x100, 0, 0, 0, 0},  // 145 0x4E4048
    {330, 124, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0053), 0x4AF5A0, 67, 0x0, 0x100, 0, 0, 0, 0},  // 146 0x4E4090
    {40, 250, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0054), 0x0, 67, 0x0, 0x0, 0, 0, 0, 0},  // 147 0x4E3BE0
    {40, 282, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0055), 0x0, 67, 0x0, 0x0, 0, 0, 0, 0},  // 148 0x4E3C28
    {120, 200, 51, 23, 230, 210, 160, 11, 0x0, nullptr, -1, 0x0, 255, 0x100, 0x0, 0, 0, 0, 0},  // 149 0x4E4380
    {190, 200, 51, 23, 230, 210, 160, 11, 0x0, nullptr, -1, 0x0, 255, 0x100, 0x0, 0, 0, 0, 0},  // 150 0x4E43C8
    {260, 200, 51, 23, 230, 210, 160, 11, 0x0, nullptr, -1, 0x0, 255, 0x100, 0x0, 0, 0, 0, 0},  // 151 0x4E4410
    {330, 200, 51, 23, 230, 210, 160, 11, 0x0, nullptr, -1, 0x0, 255, 0x100, 0x0, 0, 0, 0, 0},  // 152 0x4E4458
    {120, 260, 51, 23, 230, 210, 160, 11, 0x0, nullptr, -1, 0x0, 255, 0x108, 0x0, 488, 0, 488, 0},  // 153 0x4E44D0
    {190, 260, 51, 23, 230, 210, 160, 11, 0x0, nullptr, -1, 0x0, 255, 0x108, 0x0, 488, 23, 488, 23},  // 154 0x4E4518
    {260, 260, 51, 23, 230, 210, 160, 11, 0x0, nullptr, -1, 0x0, 255, 0x108, 0x0, 488, 46, 488, 46},  // 155 0x4E4560
    {330, 260, 51, 23, 230, 210, 160, 11, 0x0, nullptr, -1, 0x0, 255, 0x108, 0x0, 488, 69, 488, 69},  // 156 0x4E45A8
    {120, 200, 51, 23, 230, 210, 160, 11, 0x0, nullptr, -1, 0x0, 255, 0x0, 0x0, 0, 0, 0, 0},  // 157 0x4E47A8
    {190, 200, 51, 23, 230, 210, 160, 11, 0x0, nullptr, -1, 0x0, 255, 0x0, 0x0, 0, 0, 0, 0},  // 158 0x4E47F0
    {260, 200, 51, 23, 230, 210, 160, 11, 0x0, nullptr, -1, 0x0, 255, 0x0, 0x0, 0, 0, 0, 0},  // 159 0x4E4838
    {330, 200, 51, 23, 230, 210, 160, 11, 0x0, nullptr, -1, 0x0, 255, 0x0, 0x0, 0, 0, 0, 0},  // 160 0x4E4880
    {400, 200, 51, 23, 230, 210, 160, 11, 0x0, nullptr, -1, 0x0, 255, 0x0, 0x0, 0, 0, 0, 0},  // 161 0x4E48C8
    {470, 200, 51, 23, 230, 210, 160, 11, 0x0, nullptr, -1, 0x0, 255, 0x0, 0x0, 0, 0, 0, 0},  // 162 0x4E4910
    {120, 200, 51, 23, 230, 210, 160, 11, 0x0, nullptr, -1, 0x0, 255, 0x0, 0x0, 0, 0, 0, 0},  // 163 0x4E4B18
    {190, 200, 51, 23, 230, 210, 160, 11, 0x0, nullptr, -1, 0x0, 255, 0x0, 0x0, 0, 0, 0, 0},  // 164 0x4E4B60
    {260, 200, 51, 23, 230, 210, 160, 11, 0x0, nullptr, -1, 0x0, 255, 0x0, 0x0, 0, 0, 0, 0},  // 165 0x4E4BA8
    {330, 200, 51, 23, 230, 210, 160, 11, 0x0, nullptr, -1, 0x0, 255, 0x0, 0x0, 0, 0, 0, 0},  // 166 0x4E4BF0
    {400, 200, 51, 23, 230, 210, 160, 11, 0x0, nullptr, -1, 0x0, 255, 0x0, 0x0, 0, 0, 0, 0},  // 167 0x4E4C38
    {40, 60, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0046), 0x476860, 67, 0x400, 0x44, 0, 0, 0, 0},  // 168 0x4E5270
    {40, 92, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0047), 0x476860, 67, 0x400, 0x44, 0, 0, 0, 0},  // 169 0x4E52B8
    {40, 124, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0048), 0x476860, 67, 0x400, 0x44, 0, 0, 0, 0},  // 170 0x4E5300
    {40, 156, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0049), 0x476860, 67, 0x400, 0x44, 0, 0, 0, 0},  // 171 0x4E5348
    {200, 95, 300, 30, 230, 210, 160, 11, 0x0, nullptr, -1, 0x42AA00, 74, 0x10, 0x0, 0, 0, 0, 0},  // 172 0x4E53C0
    {200, 125, 300, 30, 230, 210, 160, 11, 0x0, nullptr, -1, 0x42AA00, 74, 0x10, 0x0, 0, 0, 0, 0},  // 173 0x4E5408
    {200, 155, 300, 30, 230, 210, 160, 11, 0x0, nullptr, -1, 0x42AA00, 74, 0x10, 0x0, 0, 0, 0, 0},  // 174 0x4E5450
    {200, 185, 300, 30, 230, 210, 160, 11, 0x0, nullptr, -1, 0x42AA00, 74, 0x10, 0x0, 0, 0, 0, 0},  // 175 0x4E5498
    {200, 215, 300, 30, 230, 210, 160, 11, 0x0, nullptr, -1, 0x42AA00, 74, 0x10, 0x0, 0, 0, 0, 0},  // 176 0x4E54E0
    {200, 245, 300, 30, 230, 210, 160, 11, 0x0, nullptr, -1, 0x42AA00, 74, 0x10, 0x0, 0, 0, 0, 0},  // 177 0x4E5528
    {200, 275, 300, 30, 230, 210, 160, 11, 0x0, nullptr, -1, 0x42AA00, 74, 0x10, 0x0, 0, 0, 0, 0},  // 178 0x4E5570
    {200, 305, 300, 30, 230, 210, 160, 11, 0x0, nullptr, -1, 0x42AA00, 74, 0x10, 0x0, 0, 0, 0, 0},  // 179 0x4E55B8
    {200, 335, 300, 30, 230, 210, 160, 11, 0x0, nullptr, -1, 0x42AA00, 74, 0x10, 0x0, 0, 0, 0, 0},  // 180 0x4E5600
    {40, 250, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF004A), 0x4B0B60, 67, 0x0, 0x100, 0, 0, 0, 0},  // 181 0x4E58C0
    {330, 250, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF004B), 0x4B0C30, 67, 0x0, 0x100, 0, 0, 0, 0},  // 182 0x4E5850
    {330, 60, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF004C), 0x476860, 67, 0x400, 0x44, 0, 0, 0, 0},  // 183 0x4E57E0
    {330, 60, 270, 200, 230, 210, 160, 11, 0x477AD0, nullptr, static_cast<int32_t>(0xFFFF004D), 0x0, 67, 0x0, 0x0, 0, 0, 0, 0},  // 184 0x4E5690
    {330, 92, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF004E), 0x0, 67, 0x0, 0x0, 0, 0, 0, 0},  // 185 0x4E56D8
    {330, 124, 80, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF004F), 0x476860, 67, 0x400, 0x44, 0, 0, 0, 0},  // 186 0x4E5720
    {420, 124, 80, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0050), 0x476860, 67, 0x400, 0x44, 0, 0, 0, 0},  // 187 0x4E5768
    {60, 40, 520, 400, 230, 210, 160, 11, 0x4ADAD0, nullptr, static_cast<int32_t>(0xFFFF0046), 0x0, 67, 0x0, 0x0, 0, 0, 0, 0},  // 188 0x4E2280
    {200, 180, 80, 26, 230, 210, 160, 11, 0x477ED0, nullptr, static_cast<int32_t>(0xFFFF0046), 0x0, 67, 0x0, 0x0, 0, 0, 0, 0},  // 189 0x4E4E40
    {290, 180, 80, 26, 230, 210, 160, 11, 0x477F60, nullptr, static_cast<int32_t>(0xFFFF0047), 0x0, 67, 0x0, 0x0, 0, 0, 0, 0},  // 190 0x4E4E88
    {380, 180, 80, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0048), 0x0, 67, 0x0, 0x0, 0, 0, 0, 0},  // 191 0x4E4ED0
    {200, 216, 80, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF0049), 0x0, 67, 0x0, 0x0, 0, 0, 0, 0},  // 192 0x4E4F18
    {290, 216, 80, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF004A), 0x0, 67, 0x0, 0x0, 0, 0, 0, 0},  // 193 0x4E4F60
    {380, 216, 80, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF004B), 0x0, 67, 0x0, 0x0, 0, 0, 0, 0},  // 194 0x4E4FA8
    {290, 252, 80, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF004C), 0x0, 67, 0x0, 0x0, 0, 0, 0, 0},  // 195 0x4E4FF0
    {330, 60, 260, 26, 230, 210, 160, 11, 0x0, nullptr, static_cast<int32_t>(0xFFFF004D), 0x4B01C0, 67, 0x0, 0x100, 0, 0, 0, 0},  // 196 0x4E5078
    {40, 40, 560, 400, 230, 210, 160, 11, 0x42E870, nullptr, -1, 0x0, 73, 0x0, 0x0, 0, 0, 0, 0},  // 197 0x4C4460
    {40, 380, 260, 26, 230, 210, 160, 11, 0x0, nullptr, -1, 0x42EB20, 73, 0x0, 0x0, 0, 0, 0, 0},  // 198 0x4C44A8
    {40, 412, 260, 26, 230, 210, 160, 11, 0x0, nullptr, -1, 0x42EB60, 73, 0x0, 0x0, 0, 0, 0, 0},  // 199 0x4C43D0
    {40, 250, 120, 120, 230, 210, 160, 11, 0x42EA10, nullptr, -1, 0x0, 73, 0x0, 0x0, 0, 0, 0, 0},  // 200 0x4C4418
    {270, 190, 100, 100, 230, 210, 160, 11, 0x42E980, nullptr, -1, 0x0, 73, 0x0, 0x0, 0, 0, 0, 0},  // 201 0x4C44F0
    {450, 8, 180, 180, 230, 210, 160, 11, 0x42F000, nullptr, -1, 0x0, 73, 0x0, 0x0, 0, 0, 0, 0},  // 202 0x4C4388
    {60, 40, 200, 300, 230, 210, 160, 11, 0x42E600, nullptr, -1, 0x0, 73, 0x0, 0x0, 0, 0, 0, 0},  // 203 0x4C4190
    {456, 150, 174, 26, 230, 210, 160, 11, 0x0, nullptr, -1, 0x42E6C0, 73, 0x0, 0x0, 0, 0, 0, 0},  // 204 0x4C4220
    {560, 190, 70, 260, 230, 210, 160, 11, 0x0, nullptr, -1, 0x42E730, 73, 0x0, 0x0, 0, 0, 0, 0},  // 205 0x4C4268
    {456, 420, 174, 26, 230, 210, 160, 11, 0x42E9E0, nullptr, -1, 0x0, 73, 0x0, 0x0, 0, 0, 0, 0},  // 206 0x4C42B0
    {8, 20, 48, 434, 230, 210, 160, 11, 0x42E670, nullptr, -1, 0x0, 73, 0x0, 0x0, 0, 0, 0, 0},  // 207 0x4C41D8
    {12, 20, 16, 434, 40, 200, 60, 11, 0x0, nullptr, -1, 0x0, 73, 0x4000000, 0x0, 0, 0, 0, 0},  // 208 0x4C42F8
    {36, 20, 16, 434, 40, 200, 60, 11, 0x0, nullptr, -1, 0x0, 73, 0x4000000, 0x0, 0, 0, 0, 0},  // 209 0x4C4340
}};
// clang-format on

}  // namespace zalvern::game::ui
