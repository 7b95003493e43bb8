// Recording a run into a folder, replaying a recorded folder with its check
// of every frame, and replaying an input trace of the first engine.
#include <spdlog/spdlog.h>

#include <bit>
#include <chrono>
#include <system_error>
#include <vector>

#include "debug/game_view.h"
#include "debug/replay_folder.h"
#include "formats/engine_settings.h"
#include "platform/engine_version.h"

namespace zalvern::debug {
namespace fs = std::filesystem;

namespace {

// The outermost of the folders that creating `folder` adds (empty when it exists).
fs::path firstMissingFolder(fs::path const& folder) {
  // Climbs from the folder towards the root and remembers the last path that was not there. With
  // only "a" present, "a/b/c" visits "a/b/c" and "a/b", stops at "a" and returns "a/b".
  fs::path missing;
  std::error_code ec;
  for (fs::path at = folder; !at.empty() && !fs::exists(at, ec) && !ec; at = at.parent_path()) {
    missing = at;
    // A root is its own parent, so without this break a root that does not exist would keep the
    // loop going for good.
    if (at == at.parent_path()) break;
  }
  return missing;
}

// Removes what a failed start made: its files, then its folders while empty.
void undoRecordingStart(fs::path const& folder, fs::path const& firstMade, std::vector<fs::path> const& files) {
  std::error_code ec;
  for (fs::path const& file : files) fs::remove(file, ec);
  // An empty path means the folder was there before the start, so it is left in place.
  if (firstMade.empty()) return;
  // fs::remove takes a folder only while it is empty, so the climb ends at the first one that
  // holds something else, and at the latest after firstMade.
  for (fs::path at = folder; fs::remove(at, ec) && at != firstMade; at = at.parent_path()) {
  }
}

}  // namespace

// The trace is opened first, then the save file and the settings are copied beside it. The writer
// moves into traceWriter_ only at the end, so step() records nothing until the whole start has
// succeeded.
bool GameView::startRecording() {
  game::ViewSession& session = *session_;
  formats::RecordingInfo info;
  info.engine = std::string(engineVersion());
  info.measured = !clock_.fixedStep();
  info.finishOnExactEnd = clock_.fixedStep();
  info.startMs = clockStartMs_;
  // Without a forced seed the clock's start time is the seed; seedForced keeps the two cases
  // apart.
  info.seed = seed_ ? *seed_ : clockStartMs_;
  info.slot = startMenuSlot_;
  info.seedForced = seed_.has_value();
  fs::path const& folder = automation_.recordFolder;
  // Taken before the recording file is started: once the folder exists, nothing tells which of its
  // parents were new.
  fs::path const firstMade = firstMissingFolder(folder);
  auto started = formats::startRecordingFile(folder, info);
  if (!started.ok()) {
    error_ = started.error();
    return false;
  }
  // A start that fails leaves nothing: a trace holding only its header would
  // refuse the next recording into the folder and replay as no frames.
  std::vector<fs::path> made{formats::traceFilePath(folder)};
  // The writer is closed before its file is removed, since some platforms refuse to delete an open
  // file. The list is captured by reference, so a copy added to it later is removed too.
  auto fail = [&](std::string message) {
    error_ = std::move(message);
    started.value().close();
    undoRecordingStart(folder, firstMade, made);
    return false;
  };

  // The save file as the game reads it: a link is followed, and one that
  // leads nowhere is no save file, as for the game.
  fs::path const saves = session.savesFolder();
  std::error_code ec;
  auto const type = saves.empty() ? fs::file_type::not_found : fs::status(saves, ec).type();
  // The type none is a status that could not be read, unlike a file that is absent. It fails the
  // start, because a recording without its save file would replay a different run.
  if (type == fs::file_type::none) return fail("Record: GAMES: " + formats::pathText(saves) + ": " + ec.message());
  if (type != fs::file_type::not_found) {
    // Whole, whatever its size: the replay must read the file the run read,
    // and refuse it as the run did when it is not a save-games file.
    auto copied = copyWholeFile(saves, folder / "GAMES");
    if (!copied.ok()) return fail("Record: GAMES: " + copied.error());
    // Listed only once copied: copyWholeFile refuses a GAMES that already exists, and such a file
    // must survive the undo.
    made.push_back(folder / "GAMES");
  }

  // Settings that do not load are no failure: the recording then has no engine.ini, which
  // makeReplayCopy accepts.
  auto settings = EngineSettings::load(engineIniPath_);
  if (settings.ok()) {
    EngineSettings copy = std::move(settings).value();
    copy.gameDir.clear();
    std::string message;
    if (!EngineSettings::save(copy, folder / "engine.ini", &message)) return fail(message);
  }

  traceWriter_.emplace(std::move(started).value());
  // Zero stands for no failure. step() raises stepCount_ before recordFrameCheck reads it, so the
  // first frame is 1.
  writeFailedAt_ = 0;
  recordingWhole_ = true;
  spdlog::info("Record: into {}", formats::pathText(folder));
  return true;
}

// Nothing of the view changes until the file has loaded, except error_ on failure.
// recordingFolder_ is what prepareReplayFolder copies from, so this comes first.
bool GameView::loadRecording(fs::path const& folder) {
  auto loaded = formats::loadRecordingFile(folder);
  if (!loaded.ok()) {
    error_ = loaded.error();
    return false;
  }
  replayed_.emplace(std::move(loaded).value());
  recordingFolder_ = folder;
  identicalFrames_ = 0;
  divergedAt_ = 0;
  formats::Recording const& r = *replayed_;
  spdlog::info("Replay: {} frames recorded by {} ({}), seed {}", r.frames.size(), r.engine,
               r.measured ? "measured dt" : "dt = 1", r.seed);
  if (r.engine != engineVersion()) {
    spdlog::warn("Replay: this engine is {}, the game may diverge from the recording", engineVersion());
  }
  warnIfDamaged(formats::traceFilePath(folder), r.tail);
  warnIfNotWhole(formats::traceFilePath(folder), r);
  return true;
}

void GameView::warnIfNotWhole(fs::path const& file, formats::Recording const& recording) {
  if (recording.matchesCount()) return;
  if (recording.count == formats::Recording::Count::open) {
    spdlog::warn("Replay: {} was never closed (its run was killed or could not write it): {} whole frame(s) recorded",
                 formats::pathText(file), recording.wholeFrames());
  } else {
    spdlog::warn("Replay: {} is damaged: closed at {} frame(s), {} whole frame(s) read", formats::pathText(file),
                 recording.countedFrames, recording.wholeFrames());
  }
}

void GameView::warnIfDamaged(fs::path const& file, formats::TraceTail const& tail) {
  if (tail.leftOver == 0) return;
  spdlog::warn("Replay: {} is damaged: reading stopped at frame {}, {} byte(s) left over", formats::pathText(file),
               tail.lastFrame, tail.leftOver);
}

// Gives the damaged frame only once the replay has reached it. With bytes left over and lastFrame
// 120, step count 119 gives nothing and 120 gives 120.
std::optional<uint32_t> GameView::replayCutAt() const {
  formats::TraceTail tail;
  if (replayed_) tail = replayed_->tail;
  else if (traceInputs_) tail = traceInputs_->tail();
  // The frame that was read last may have lost the records after the damage.
  if (tail.leftOver == 0 || stepCount_ < tail.lastFrame) return std::nullopt;
  return tail.lastFrame;
}

// The three checks are independent, so one damaged recording can add several lines; an empty list
// means none of them found anything.
std::vector<std::string> GameView::replayFaults() const {
  std::vector<std::string> faults;
  if (auto const cut = replayCutAt()) {
    faults.push_back("Replay: stopped early at frame " + std::to_string(*cut) + ": the file is damaged");
  }
  if (replayed_ && !replayed_->matchesCount()) {
    faults.push_back(replayed_->count == formats::Recording::Count::open
                         ? "Replay: the recording was never closed: its run is not all there"
                         : "Replay: the recording does not hold the " + std::to_string(replayed_->countedFrames) +
                               " frame(s) it counts");
  }
  if (divergedAt_ != 0) {
    faults.push_back("Replay: the game diverged from the recording at frame " + std::to_string(divergedAt_));
  }
  return faults;
}

// Without a recording or a trace the frame total stays 0, so the run never counts as short.
// Stopped at step 80 of 120 frames, it gives "stopped at frame 80 of 120".
std::optional<std::string> GameView::replayStoppedShort() const {
  uint32_t frames = 0;
  if (replayed_) frames = static_cast<uint32_t>(replayed_->frames.size());
  else if (traceInputs_) frames = traceInputs_->lastFrame();
  if (stepCount_ >= frames) return std::nullopt;
  return "Replay: stopped at frame " + std::to_string(stepCount_) + " of " + std::to_string(frames);
}

bool GameView::prepareReplayFolder() {
  removeReplayFolder(replayFolder_);  // an earlier init's
  replayFolder_.clear();
  auto const ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  fs::path const folder = replayFolderPath(static_cast<int64_t>(ticks));
  auto const made = makeReplayCopy(recordingFolder_, folder);
  if (!made.ok()) {
    error_ = "Replay: " + made.error();
    return false;
  }
  // Kept only after the copy succeeded. A folder that makeReplayCopy refused because it already
  // existed is not ours, and finishRecording deletes whatever is named here.
  replayFolder_ = folder;
  return true;
}

// The order is part of the recorded data: random state, area, three position values, yaw. Floats
// are kept as their bits, so the comparison is exact and even 0.0 and -0.0 differ.
std::array<int32_t, 6> GameView::checkValues() const {
  game::ViewSession const& session = *session_;
  std::array<int32_t, 6> values{static_cast<int32_t>(session.randomState()), static_cast<int32_t>(session.shownArea()),
                                0, 0, 0, 0};
  if (auto const player = session.player()) {
    for (size_t i = 0; i < 3; ++i) values[2 + i] = std::bit_cast<int32_t>(player->position[i]);
    values[5] = std::bit_cast<int32_t>(player->yaw);
  }
  return values;
}

// Runs after the session's step and the frame count, so the check describes the state at the end
// of the frame whose inputs were written before it.
void GameView::recordFrameCheck() {
  formats::TraceWriter& writer = *traceWriter_;
  writer.writeFrameCheck(checkValues());
  // Only the first failure is logged and kept; endRecording names that frame.
  if (!writer.active() && writeFailedAt_ == 0) {
    writeFailedAt_ = stepCount_;
    spdlog::error("Record: write failed at frame {}, the rest is lost", stepCount_);
  }
}

void GameView::checkReplayFrame() {
  formats::Recording const& recording = *replayed_;
  uint32_t const frame = stepCount_;
  formats::FrameCheck const recorded = recording.check(frame);
  // Comparing stops at the first divergence, since later frames would mostly differ as its
  // consequence. Frames without a recorded check count neither as identical nor as diverged.
  if (recorded.present && divergedAt_ == 0) {
    std::array<int32_t, 6> const now = checkValues();
    if (now == recorded.values) {
      ++identicalFrames_;
    } else {
      divergedAt_ = frame;
      auto f = [](int32_t bits) { return std::bit_cast<float>(bits); };
      spdlog::warn(
          "Replay: divergence at frame {}: rand {:08x} (recorded {:08x}), area {} ({}), player {} {} {} yaw {} ({} {} "
          "{} yaw {})",
          frame, static_cast<uint32_t>(now[0]), static_cast<uint32_t>(recorded.values[0]),
          static_cast<uint32_t>(now[1]), static_cast<uint32_t>(recorded.values[1]), f(now[2]), f(now[3]), f(now[4]),
          f(now[5]), f(recorded.values[2]), f(recorded.values[3]), f(recorded.values[4]), f(recorded.values[5]));
    }
  }
  // Equality, not "at least", so steps run past the end do not report it again.
  if (frame == recording.frames.size()) {
    if (divergedAt_ != 0) {
      spdlog::info("Replay: end of recording at frame {}, divergence above after {} identical frames", frame,
                   identicalFrames_);
    } else {
      spdlog::info("Replay: end of recording at frame {}, all identical", frame);
    }
  }
}

bool GameView::loadReplay(std::string const& path) {
  auto inputs = std::make_unique<formats::TraceInputs>();
  std::string message;
  if (!inputs->load(path, &message)) {
    error_ = message;
    return false;
  }
  spdlog::info("Replay: {} trace frames with inputs, up to frame {}", inputs->frames().size(), inputs->lastFrame());
  warnIfDamaged(path, inputs->tail());
  if (session_) {
    game::ViewSession& session = *session_;
    session.setExactEnd(false);
    if (auto const seed = inputs->seed()) {
      session.setRandomSeed(*seed);
      session.seedRandomNow(*seed);
    }
    // The session keeps a callback into this view, which must therefore outlive it or be replaced.
    // Outside a traced frame answerDraw gives no value.
    session.setDrawOverride([this](uint32_t key) { return answerDraw(key); });
  }
  traceInputs_ = std::move(inputs);
  // gatherStepInput holds the last mask over frames that carry none, so a new trace has to start
  // from no keys.
  traceMask_ = 0;
  // A negative slot keeps runAutomation from closing the start menu and requesting a save in the
  // middle of the trace.
  startMenuSlot_ = -1;
  return true;
}

// Each recorded draw answers once, in recorded order within its key. With draws (7, 3), (9, 1),
// (7, 5), key 7 gets 3, then 5, then nothing. step() sizes drawAnswered_ to the frame's draws
// before the session runs.
std::optional<int> GameView::answerDraw(uint32_t key) {
  if (traceFrame_ == nullptr) return std::nullopt;
  auto const& draws = traceFrame_->draws;
  for (size_t i = 0; i < draws.size(); ++i) {
    if (!drawAnswered_[i] && static_cast<uint32_t>(draws[i].first) == key) {
      drawAnswered_[i] = true;
      return draws[i].second;
    }
  }
  return std::nullopt;
}

bool GameView::endRecording() {
  // Without an open writer the outcome of the last recording is returned, so a repeated call is
  // harmless.
  if (!traceWriter_) return recordingWhole_;
  formats::TraceWriter& writer = *traceWriter_;
  std::string const folder = formats::pathText(automation_.recordFolder);
  bool const closed = writer.close();
  if (writeFailedAt_ != 0) {
    spdlog::error("Record: {} frames run, the recording in {} stops before frame {}", writer.frame(), folder,
                  writeFailedAt_);
  } else if (!closed) {
    spdlog::error("Record: {} frames run, the recording in {} could not be closed whole", writer.frame(), folder);
  } else {
    spdlog::info("Record: {} frames in {}", writer.frame(), folder);
  }
  recordingWhole_ = closed;
  // Reset last: the messages above still read the frame count from the writer.
  traceWriter_.reset();
  return recordingWhole_;
}

// Serves recorded and replayed runs alike: without a writer the first call does nothing, and an
// empty folder path is ignored. Clearing the path keeps a second call from removing anything.
void GameView::finishRecording() {
  endRecording();
  removeReplayFolder(replayFolder_);
  replayFolder_.clear();
}

}  // namespace zalvern::debug
