// The game view's unattended runs: game steps without drawing, a frame
// drawn offscreen and saved as a BMP file, and the benchmark of stepped,
// drawn and waited-for frames.
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "debug/game_view.h"
#include "formats/path_text.h"
#include "formats/regular_file.h"

namespace zalvern::debug {

namespace {

// Releases a GPU texture, transfer buffer or fence of the device when it goes out of scope.
struct GpuReleases {
  SDL_GPUDevice* device = nullptr;
  SDL_GPUTexture* texture = nullptr;
  SDL_GPUTransferBuffer* buffer = nullptr;
  SDL_Surface* surface = nullptr;
  // Handles may be null, so a return at any stage releases just what exists by then. The surface
  // goes before the buffer because it borrows its pixels from the buffer's mapped memory.
  ~GpuReleases() {
    if (surface != nullptr) SDL_DestroySurface(surface);
    if (buffer != nullptr) SDL_ReleaseGPUTransferBuffer(device, buffer);
    if (texture != nullptr) SDL_ReleaseGPUTexture(device, texture);
  }
};

// Submits the commands and waits for them; `waitMs`, when given, receives
// the time of the wait alone.
bool submitAndWait(SDL_GPUDevice* device, SDL_GPUCommandBuffer* commands, double* waitMs = nullptr) {
  // Submitting uses up the command buffer, so callers must not touch it afterwards, whatever the
  // result. Without a fence, waitMs is left unwritten.
  SDL_GPUFence* fence = SDL_SubmitGPUCommandBufferAndAcquireFence(commands);
  if (fence == nullptr) return false;
  double const start = perfNowMs();
  bool const waited = SDL_WaitForGPUFences(device, true, &fence, 1);
  if (waitMs != nullptr) *waitMs = perfNowMs() - start;
  // The fence is released whether or not the wait succeeded.
  SDL_ReleaseGPUFence(device, fence);
  return waited;
}

}  // namespace

bool GameView::quitArrived() {
  if (stopped_) return true;
  // Without SDL's event subsystem there is no queue to read, so no quit can be seen.
  if (SDL_WasInit(SDL_INIT_EVENTS) == 0) return false;
  // The signal handlers of SDL turn Ctrl+C and a termination signal into a
  // quit event when the events are pumped.
  SDL_PumpEvents();
  SDL_Event event;
  // The range from QUIT to QUIT takes out one quit event and leaves the others queued. As the
  // event is then gone, stopped_ has to remember it for later calls.
  stopped_ = SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_EVENT_QUIT, SDL_EVENT_QUIT) > 0;
  return stopped_;
}

bool GameView::runFrames(int count) {
  for (int i = 0; i < count; ++i) {
    if (quitArrived()) return false;
    step(0);
    // Goes by the view's total step count, not by i, so a run split over several calls still logs
    // at multiples of 100.
    if (stepCount_ % 100 != 0 || !session_) continue;
    game::ViewSession& session = *session_;
    std::vector<std::string> const warnings = session.collectWarnings();
    std::vector<int> const areas = session.loadedAreas();
    spdlog::info("Game view: frame {}: start menu {}, chain of {} scene(s) (area {}), player {}, camera mode {}, {} "
                 "error(s)",
                 stepCount_, session.startMenuOpen() ? "open" : "closed", areas.size(),
                 areas.empty() ? -1 : areas.front(), session.player() ? "present" : "absent", session.camera().mode,
                 warnings.size());
  }
  // A quit that arrives during the last step also gives false, although all the steps were run.
  return !quitArrived();
}

bool GameView::saveScreenshot(std::string const& path, int width, int height) {
  // Tested before any GPU work, so a path to a FIFO or a device is refused at once.
  if (!formats::isRegularOrAbsent(utf8ToPath(path))) {
    error_ = "Game view: screenshot: " + formats::notRegularFileMessage(utf8ToPath(path));
    return false;
  }
  if (!session_ || !startRenderers()) {
    error_ = session_ ? "Game view: screenshot: the renderers did not start" : "Game view: screenshot: no game session";
    return false;
  }
  // The casts below would turn a negative size into a huge one: -1 becomes 4294967295.
  if (width <= 0 || height <= 0) {
    error_ = "Game view: screenshot: empty size";
    return false;
  }
  uint32_t const w = static_cast<uint32_t>(width);
  uint32_t const h = static_cast<uint32_t>(height);
  GpuReleases held{device_};
  SDL_GPUTextureCreateInfo info{};
  info.type = SDL_GPU_TEXTURETYPE_2D;
  info.format = swapchainFormat_;
  info.usage = SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_COLOR_TARGET;
  info.width = w;
  info.height = h;
  info.layer_count_or_depth = 1;
  info.num_levels = 1;
  held.texture = SDL_CreateGPUTexture(device_, &info);
  SDL_GPUTransferBufferCreateInfo bufferInfo{};
  bufferInfo.usage = SDL_GPU_TRANSFERBUFFERUSAGE_DOWNLOAD;
  // Four bytes per pixel: 1920 x 1080 needs 8,294,400 bytes.
  bufferInfo.size = w * h * 4;
  // Each object is created only if the one before it exists, so a null command buffer stands for a
  // failure at any of the three stages.
  held.buffer = held.texture != nullptr ? SDL_CreateGPUTransferBuffer(device_, &bufferInfo) : nullptr;
  SDL_GPUCommandBuffer* commands = held.buffer != nullptr ? SDL_AcquireGPUCommandBuffer(device_) : nullptr;
  if (commands == nullptr) {
    error_ = std::string("Game view: screenshot: ") + SDL_GetError();
    return false;
  }
  render(commands, held.texture, w, h);
  // The copy goes into the same command buffer after the drawing, so it reads the finished frame.
  // SDL allows no overlapping passes, so render must have ended its own.
  SDL_GPUCopyPass* copy = SDL_BeginGPUCopyPass(commands);
  SDL_GPUTextureRegion region{};
  region.texture = held.texture;
  region.w = w;
  region.h = h;
  region.d = 1;
  // The row length stays zero, which SDL takes as tightly packed rows; the surface's pitch of
  // width * 4 below relies on it.
  SDL_GPUTextureTransferInfo transfer{};
  transfer.transfer_buffer = held.buffer;
  SDL_DownloadFromGPUTexture(copy, &region, &transfer);
  SDL_EndGPUCopyPass(copy);
  // The downloaded bytes are valid only once the GPU has finished, so the buffer is mapped after
  // this wait.
  if (!submitAndWait(device_, commands)) {
    error_ = std::string("Game view: screenshot: ") + SDL_GetError();
    return false;
  }
  postFrame();
  void* pixels = SDL_MapGPUTransferBuffer(device_, held.buffer, false);
  if (pixels == nullptr) {
    error_ = std::string("Game view: screenshot: ") + SDL_GetError();
    return false;
  }
  // The frame's alpha is what the last blended draw left there (the shadows
  // and the other translucent surfaces write theirs), not part of the
  // picture: the file is opaque, as the window is.
  SDL_PixelFormat const format = swapchainFormat_ == SDL_GPU_TEXTUREFORMAT_B8G8R8A8_UNORM ? SDL_PIXELFORMAT_XRGB8888
                                                                                         : SDL_PIXELFORMAT_XBGR8888;
  // The surface does not copy the pixels, so the buffer must stay mapped until the BMP is written.
  // A width of 640 gives a pitch of 2560 bytes.
  held.surface = SDL_CreateSurfaceFrom(width, height, format, pixels, width * 4);
  bool const saved = held.surface != nullptr && SDL_SaveBMP(held.surface, path.c_str());
  SDL_UnmapGPUTransferBuffer(device_, held.buffer);
  if (!saved) error_ = std::string("Game view: screenshot: ") + SDL_GetError();
  return saved;
}

bool GameView::benchFrame(int width, int height, BenchRecord& record) {
  if (!session_ || width <= 0 || height <= 0 || !startRenderers()) return false;
  uint32_t const w = static_cast<uint32_t>(width);
  uint32_t const h = static_cast<uint32_t>(height);
  // Made ready before the first time is taken, so creating the texture does not count towards a
  // frame.
  if (!ensureTarget(benchTarget_, swapchainFormat_, SDL_GPU_TEXTUREUSAGE_COLOR_TARGET, w, h, 1)) return false;
  // The counts further down are added up, so they must start from zero.
  record = {};
  double start = perfNowMs();
  step(0);
  record.sim = perfNowMs() - start;
  record.frame = stepCount_;
  SDL_GPUCommandBuffer* commands = SDL_AcquireGPUCommandBuffer(device_);
  if (commands == nullptr) return false;
  start = perfNowMs();
  render(commands, benchTarget_.texture, w, h);
  record.render = perfNowMs() - start;
  // Read after render, so that the phases belong to this frame and not to the one before.
  record.prep = timings_.prep;
  record.submit = timings_.submit;
  record.batch = timings_.batch;
  record.upload = timings_.upload;
  record.encode = timings_.encode;
  if (!submitAndWait(device_, commands, &record.gpuWait)) return false;
  postFrame();
  // Only the three intervals timed here are added: 2 ms of step, 3 ms of render and 5 ms of wait
  // give 10 ms. Acquiring the command buffer and postFrame are outside it.
  record.total = record.render + record.sim + record.gpuWait;
  // The area is that of the first entry, while the counts cover all of them: two areas with 120
  // and 80 objects are reported as the first area with 200.
  record.area = areaStats_.empty() ? 0 : areaStats_.front().area;
  for (SceneStats const& stats : areaStats_) {
    record.objects += stats.objects;
    record.triangles += stats.triangles;
    record.draws += stats.draws;
  }
  return true;
}

bool GameView::bench(int frames, int width, int height, std::string const& csvPath) {
  if (!session_) {
    error_ = "Bench: no game session";
    return false;
  }
  std::vector<BenchRecord> records;
  // The clamp keeps a negative count from becoming a huge size_t and limits the memory reserved up
  // front. It does not limit the loop, which runs the full number of frames.
  records.reserve(static_cast<size_t>(std::clamp(frames, 0, kMaxBenchFrames)));
  for (int i = 0; i < frames; ++i) {
    // A stopped or failed run returns here without a CSV file or a table; the frames measured so
    // far are dropped.
    if (quitArrived()) {
      error_ = "Bench: stopped";
      return false;
    }
    BenchRecord record;
    if (!benchFrame(width, height, record)) {
      error_ = "Bench: frame " + std::to_string(i + 1) + " could not be drawn";
      spdlog::error("{}", error_);
      return false;
    }
    records.push_back(record);
  }
  // Written after the last frame, so file output does not disturb the timings.
  if (!csvPath.empty()) {
    if (!formats::isRegularOrAbsent(utf8ToPath(csvPath))) {
      spdlog::error("Bench: {}", formats::notRegularFileMessage(utf8ToPath(csvPath)));
      return false;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(csvPath.c_str(), "w"), &std::fclose);
    if (!file) {
      spdlog::error("Bench: cannot open {} for writing", csvPath);
      return false;
    }
    bool const written = writeBenchCsv(file.get(), records);
    // Buffered data may reach the disk only on closing, so the result of fclose counts as well.
    // release() keeps the pointer's deleter from closing the file a second time, and the file is
    // closed even when writing failed.
    bool const closed = std::fclose(file.release()) == 0;
    if (!written || !closed) {
      spdlog::error("Bench: cannot write {}", csvPath);
      return false;
    }
  }
  printBenchTable(stdout, records, static_cast<uint32_t>(width), static_cast<uint32_t>(height), csvPath);
  // Output to a pipe or a file is buffered, so the table is pushed out before the caller goes on.
  std::fflush(stdout);
  return true;
}

}  // namespace zalvern::debug
