#pragma once
// A short game script and the place where a game's data runs it, as the
// session-script fuzz target reads them from its input: the place, a few
// options, then host calls of the Tag call table whose arguments are drawn
// from the synthetic game's own ids (dialogues, screens, objects,
// characters, areas, pictures, zones...). Every input decodes to a case;
// every case encodes to an input (the seeds are written that way). The
// script is plain bytecode: calls in order, no jumps, then its end.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zalvern::testing::session_script {

// Where the game's data runs the script.
enum class Place : uint8_t {
  areaEntry,          // area 0's entry script, as the area loads
  dialogueAnswer,     // the line script of a dialogue's answer, chosen by the player
  dialogueCondition,  // the condition script of a dialogue's answer, as the answers are built
  savePrice,          // the save menu's price (script kind 25), asked as its buy page opens
  zone,               // a zone's script, as the player stands in it
  screenResult,       // area 0's entry script, once the screen it waited for has answered
  duringPicture,      // area 0's entry script, right after it showed a picture
  duringScreen,       // a scene script, while a screen the entry script opened is up
  duringLine,         // a scene script, while a dialogue's line is up
  duringSlider,       // a scene script, while the player rides a slider
  duringDuel,         // a scene script, while a duel is fought
  duringShooting,     // a scene script, while a shooting sequence runs
  count
};

char const* placeName(Place place);

// Option bits.
inline constexpr uint8_t kAnswerLeadsOn = 0x01;  // the answer leads to a second line instead of ending the dialogue
inline constexpr uint8_t kSecondAnswer = 0x02;   // the script is the second answer's (the first has none)
inline constexpr uint8_t kScreenShift = 2;       // bits 2-4: which screen a screen place opens (kPlaceScreens)
inline constexpr uint8_t kScreenMask = 0x1C;

// The screens the screen places open, by option: a terminal (one that takes
// keys at once), the wheel lock, the buying shop, the Sneak, the save menu.
inline constexpr std::array<int, 5> kPlaceScreens{18, 13, 21, 9, 30};
int placeScreen(uint8_t options);

// One call: its opcode and its operands' values, in operand order.
struct Call {
  uint8_t opcode = 0;
  std::vector<int32_t> args;
};

struct Case {
  Place place = Place::areaEntry;
  uint8_t options = 0;
  std::vector<Call> calls;
};

// The most calls a script holds; the rest of an input is left unread.
inline constexpr std::size_t kMaxCalls = 8;
// A zone of scene 0 around the player's place in area 0, which the zone
// place's data enables and whose script is the case's.
inline constexpr int16_t kZoneTag = 14;

Case decode(std::span<uint8_t const> input);
// The input that decodes to `c`; empty when a call or a value is not one the
// decoder can draw (the message says which, in `error`).
std::vector<uint8_t> encode(Case const& c, std::string* error = nullptr);

// The case's calls as Tag bytecode, with or without the end instruction.
std::vector<uint8_t> scriptCode(Case const& c, bool withEnd);
// One line: the place, the options and the calls by name.
std::string describe(Case const& c);

}  // namespace zalvern::testing::session_script
