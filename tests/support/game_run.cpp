/*
 * Runs the game program against a synthetic installation and reads back what it did. GameRun
 * prepares the game folder and starts the program; SavedGameRun adds a save file and plays from
 * it. The remaining functions examine a finished run's printed output, or the frames in a
 * recording's trace file, which can also be polled until game time has moved on.
 */
#include "tests/support/game_run.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <optional>

#include "formats/recording.h"
#include "formats/trace_file.h"

namespace zalvern::testing {

GameRun::GameRun(SyntheticGameVariant const& variant) {
  writeSyntheticGame(game, variant);
  game.writeInstallationMarkers();
}

ProgramRun GameRun::run(std::vector<std::string> args) const {
  // The common options go in front, so the caller's arguments keep their order and come last.
  args.insert(args.begin(), {"--game-dir", game.path().string(), "--nofmv"});
  return runProgram(args, home.path(), programRunEnvironment(temporary));
}

ProgramRun GameRun::playSlot(int slot, InputScript const& keys, uint32_t frames,
                             std::vector<std::string> const& args) const {
  std::vector<std::string> all = {"--slot", std::to_string(slot), "--run-frames", std::to_string(frames)};
  // The script's key presses become command line arguments, covering it up to its last frame.
  std::vector<std::string> const held = keys.holdArguments(keys.lastFrame());
  all.insert(all.end(), held.begin(), held.end());
  all.insert(all.end(), args.begin(), args.end());
  return run(all);
}

namespace {

// Both the game data and the saves file are made from this adjusted variant, so the two describe
// the same game.
SyntheticGameVariant withSavedGame(SyntheticGameVariant variant) {
  variant.startMenu = true;
  variant.savedGame = true;
  return variant;
}

}  // namespace

SavedGameRun::SavedGameRun(SyntheticGameVariant variant)
    : run(withSavedGame(variant)), saves(run.home.path() / "GAMES") {
  // Written to the same path that `saves` names, which play() passes to the program.
  run.home.write("GAMES", syntheticSavesFile(SyntheticGame::kSavedSlot, withSavedGame(variant)));
}

ProgramRun SavedGameRun::play(InputScript const& keys, uint32_t frames, std::string const& shot,
                              std::vector<std::string> const& extra) const {
  std::vector<std::string> args = {"--save", saves.string(), "--screenshot", run.path(shot)};
  args.insert(args.end(), extra.begin(), extra.end());
  return run.playSlot(0, keys, frames, args);
}

// The dummy driver lets the program run without sound hardware, and TMPDIR keeps its temporary
// files in the test's own folder.
std::vector<std::string> programRunEnvironment(TempFolder const& temporary) {
  return {"SDL_AUDIO_DRIVER=dummy", "TMPDIR=" + temporary.path().string(),
          "VK_LAYER_DISABLES=VK_VALIDATION_FEATURE_DISABLE_SHADER_VALIDATION_CACHE_EXT"};
}

bool printed(ProgramRun const& run, std::string const& text) { return run.output.find(text) != std::string::npos; }

std::vector<std::string> engineProblems(ProgramRun const& run) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < run.output.size()) {
    // find() gives npos for a last line without a newline; the minimum turns that into the end of
    // the output, so the line is still checked.
    std::size_t const end = std::min(run.output.find('\n', at), run.output.size());
    std::string const line = run.output.substr(at, end - at);
    at = end + 1;
    for (char const* mark : {"Game view: error:", "Game view: warning:", "engine error", "[error]"}) {
      if (line.find(mark) != std::string::npos) {
        out.push_back(line);
        // A line carrying several marks is listed once.
        break;
      }
    }
  }
  return out;
}

size_t timesPrinted(ProgramRun const& run, std::string const& text) {
  size_t count = 0;
  // The search resumes one character further on, so overlapping matches count: "aa" is found twice
  // in "aaa".
  for (size_t at = run.output.find(text); at != std::string::npos; at = run.output.find(text, at + 1)) ++count;
  return count;
}

// Finds the first ": " followed by `what`, then searches backwards for the nearest frame prefix
// and parses what lies between. "Game view: frame 120: loaded" with `what` "loaded" gives 120. The
// text after the prefix must start with a number, as std::stoul throws otherwise.
std::optional<uint32_t> loggedFrame(ProgramRun const& run, std::string const& what) {
  std::string const head = "Game view: frame ";
  std::size_t const at = run.output.find(": " + what);
  if (at == std::string::npos) return std::nullopt;
  std::size_t const start = run.output.rfind(head, at);
  if (start == std::string::npos) return std::nullopt;
  return static_cast<uint32_t>(std::stoul(run.output.substr(start + head.size(), at - start - head.size())));
}

// Yields one entry per frame check. The game time comes from the latest inputs record before it,
// so it is kept outside the callback, and stays 0 if there was none. The read's own result is
// ignored, leaving whatever frames were delivered.
std::vector<RecordedFrame> recordedFrames(std::filesystem::path const& record) {
  std::vector<RecordedFrame> frames;
  uint32_t gameTime = 0;  // of the frame's inputs, which come before its check
  (void)formats::readTraceFile(formats::traceFilePath(record), [&](formats::TraceRecord const& r) {
    if (r.type == static_cast<uint16_t>(formats::TraceRecordType::frameInputs)) {
      gameTime = static_cast<uint32_t>(r.values[1]);
    }
    if (r.type != static_cast<uint16_t>(formats::TraceRecordType::frameCheck)) return;
    RecordedFrame& frame = frames.emplace_back();
    frame.random = static_cast<uint32_t>(r.values[0]);
    frame.gameTime = gameTime;
    frame.area = r.values[1];
    // Position and yaw are stored as the bit patterns of floats, so they are reinterpreted, not
    // converted.
    for (size_t i = 0; i < 3; ++i) frame.position[i] = std::bit_cast<float>(r.values[2 + i]);
    frame.yaw = std::bit_cast<float>(r.values[5]);
  });
  return frames;
}

std::optional<RecordedFrame> lastRecordedFrame(std::filesystem::path const& record) {
  std::vector<RecordedFrame> frames = recordedFrames(record);
  if (frames.empty()) return std::nullopt;
  return frames.back();
}

// Waits until the recording has advanced by `ms` from its last frame at the time of the call,
// reading the trace again on each poll. It returns false at once when no frame is recorded yet, so
// a first frame must exist beforehand.
bool waitForGameTime(std::filesystem::path const& record, uint32_t ms, std::chrono::seconds timeout) {
  std::optional<RecordedFrame> const from = lastRecordedFrame(record);
  if (!from) return false;
  return waitUntil(
      [&] {
        std::optional<RecordedFrame> const now = lastRecordedFrame(record);
        // The difference is unsigned, so it stays correct if the clock wraps past its 32-bit
        // maximum.
        return now && now->gameTime - from->gameTime >= ms;
      },
      timeout);
}

std::string hexMask(uint32_t mask) {
  // The longest result, 0xffffffff, needs 11 bytes with its NUL.
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", mask);
  return text;
}

}  // namespace zalvern::testing
