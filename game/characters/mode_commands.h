#pragma once
// The mode commands: the short names a control file's moves carry to ask the
// engine for behaviour no animation expresses (taking and dropping objects,
// jumps, sliders, the player's motion keys, menu keys, look-around, idle
// variations and camera requests). The table gives each name its index; the
// executor runs an index on the controlled character.

#include <array>
#include <string_view>

namespace zalvern::game {

class CharacterHost;
class CharacterUpdater;
class PersoSystem;
class PlayerController;
struct ModeCommandState;
struct Perso;

inline constexpr int kModeCommandCount = 66;
// "MDSNEAK0": the player opens the Sneak, or puts away what it holds.
inline constexpr int kSneakCommand = 0;
// "MDSLIDIN": the player gets into the slider.
inline constexpr int kSliderEntryCommand = 12;

struct ModeCommandRow {
  char const* name;
  unsigned routineId;
  char const* routine;
};

// The rows in index order.
std::array<ModeCommandRow, kModeCommandCount> const& modeCommandTable();
// The first row whose name equals the first 8 characters of `name`; -1 none.
int findModeCommand(std::string_view name);

struct ModeCommandContext {
  PersoSystem& persos;
  CharacterHost& host;
  CharacterUpdater& updater;
  PlayerController& player;
  ModeCommandState& state;
};

// Runs row `index` for the character; indices outside the table do nothing.
void executeModeCommand(int index, ModeCommandContext& context, Perso& character);
// Hands the object camera back when it is on.
void releaseObjectCamera(ModeCommandContext& context);
// Prepares a jump over `distance` in the character's facing direction.
void prepareJump(ModeCommandContext& context, Perso& character, float distance);

}  // namespace zalvern::game
