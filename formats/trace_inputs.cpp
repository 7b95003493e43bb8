/*
 * Turns the records of a trace into inputs that can be looked up by frame number. Both load
 * functions clear the old state, let the container reader hand each accepted record to apply, and
 * end in prepare, which sorts the events and decides whether the trace is usable. A load that
 * returns false can leave some frames filled, so its result has to be checked before any lookup.
 */
#include "formats/trace_inputs.h"

#include <algorithm>
#include <tuple>

#include "formats/regular_file.h"

namespace zalvern::formats {
namespace {

constexpr int32_t kEscapeKey = 27;
constexpr int32_t kKeyDown = 0x8000;

}  // namespace

void TraceInputs::clear() {
  frames_.clear();
  lastFrame_ = 0;
  seed_.reset();
  badDraw_.reset();
  tail_ = {};
}

// Null means nothing was stored for that frame. The pointer leads into the map and lasts only
// until the next load.
TraceInputs::Frame const* TraceInputs::frame(uint32_t n) const {
  auto const found = frames_.find(n);
  return found != frames_.end() ? &found->second : nullptr;
}

void TraceInputs::apply(TraceRecord const& record) {
  // Records of ignored types count too, so this can lie beyond the last key of frames_.
  lastFrame_ = std::max(lastFrame_, record.frame);
  auto const& v = record.values;
  switch (static_cast<TraceRecordType>(record.type)) {
    case TraceRecordType::seed:
      if (!seed_) seed_ = static_cast<uint32_t>(v[1]);
      break;
    case TraceRecordType::randomDraw:
      // Draws ahead of the first seed record are dropped and create no frame entry.
      if (!seed_) break;
      // Only the first bad draw is remembered for the message; prepare then rejects the whole
      // trace.
      if ((v[0] < 0 || v[0] > kMaxDraw) && !badDraw_) badDraw_.emplace(record.frame, v[0]);
      frames_[record.frame].draws.emplace_back(v[1], v[0]);
      break;
    case TraceRecordType::inputState: {
      Frame& entry = frames_[record.frame];
      entry.hasMask = true;
      entry.mask = static_cast<uint32_t>(v[0]);
      break;
    }
    case TraceRecordType::keyEvent:
      // Escape pauses the frame after; there is none after the last number.
      if (v[0] == kEscapeKey && (v[1] & kKeyDown) != 0 && record.frame != UINT32_MAX) {
        // A press in frame 10 sets pauseKey of frame 11.
        frames_[record.frame + 1].pauseKey = true;
      }
      break;
    case TraceRecordType::queuedInput:
      // The order goes first in the pair so that the plain sort in prepare puts events in that
      // order.
      frames_[record.frame].keyEvents.emplace_back(static_cast<uint32_t>(v[2]), static_cast<uint32_t>(v[0]));
      break;
    case TraceRecordType::mouseMotion:
      frames_[record.frame].mouseEvents.push_back({v[1], v[0], static_cast<uint32_t>(v[3])});
      break;
    default:
      break;
  }
}

bool TraceInputs::prepare(bool readable, std::string const& name, std::string* error) {
  auto fail = [&](std::string message) {
    if (error != nullptr) *error = std::move(message);
    return false;
  };
  if (!readable) return fail("Trace inputs: not a v2 oracle trace: " + name);
  for (auto& [number, entry] : frames_) {
    std::sort(entry.keyEvents.begin(), entry.keyEvents.end());
    std::sort(entry.mouseEvents.begin(), entry.mouseEvents.end(), [](MouseEvent const& a, MouseEvent const& b) {
      return std::tie(a.order, a.dx, a.dy) < std::tie(b.order, b.dx, b.dy);
    });
  }
  // A trace with a good header but only ignored records fails here.
  if (frames_.empty()) return fail("Trace inputs: no inputs in trace: " + name);
  // Callers rely on draws being 0 .. 32767, as the generator's are.
  if (badDraw_) {
    return fail("Trace inputs: random draw " + std::to_string(badDraw_->second) + " out of range in frame " +
                std::to_string(badDraw_->first) + ": " + name);
  }
  return true;
}

bool TraceInputs::load(std::string const& path, std::string* error) {
  clear();
  std::filesystem::path const file(path);
  // Tested first to give its own message; otherwise prepare would report the file as not being a
  // trace.
  if (isSpecialFile(file)) {
    if (error != nullptr) *error = "Trace inputs: " + notRegularFileMessage(file);
    return false;
  }
  bool const readable =
      readTraceFile(file, [this](TraceRecord const& r) { apply(r); }, &tail_).has_value();
  return prepare(readable, path, error);
}

bool TraceInputs::loadBytes(Bytes file, std::string const& name, std::string* error) {
  clear();
  bool const readable = readTraceBytes(file, [this](TraceRecord const& r) { apply(r); }, &tail_).has_value();
  return prepare(readable, name, error);
}

}  // namespace zalvern::formats
