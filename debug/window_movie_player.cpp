/*
 * Runs movies and splash images as blocking loops that last until the picture is over, skipped or
 * the user quits. Each round drains the SDL events into the key latch, turns input into a skip
 * state and puts a picture on the swapchain; a movie first decodes by the time elapsed. Pixels
 * travel from decoder or bitmap through a transfer buffer into a texture, then by blit to the
 * window. quitRequested_ and keyLatch_ outlive a single call, so a quit during one movie also
 * cancels those after it.
 */
#include "debug/window_movie_player.h"

#include <spdlog/spdlog.h>

#include <cstring>
#include <memory>

#include "formats/bitmap.h"
#include "movie/mpeg_movie.h"
#include "platform/frame_input.h"
#include "platform/input_map.h"

namespace zalvern::debug {
namespace {

constexpr int kStickDeadZone = 8000;

SDL_GPUTexture* createTexture(SDL_GPUDevice* device, int width, int height) {
  SDL_GPUTextureCreateInfo info{};
  info.type = SDL_GPU_TEXTURETYPE_2D;
  info.format = SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM;
  info.usage = SDL_GPU_TEXTUREUSAGE_SAMPLER;
  info.width = static_cast<Uint32>(width);
  info.height = static_cast<Uint32>(height);
  info.layer_count_or_depth = 1;
  info.num_levels = 1;
  return SDL_CreateGPUTexture(device, &info);
}

SDL_GPUTransferBuffer* createUpload(SDL_GPUDevice* device, size_t bytes) {
  SDL_GPUTransferBufferCreateInfo info{};
  info.usage = SDL_GPU_TRANSFERBUFFERUSAGE_UPLOAD;
  info.size = static_cast<Uint32>(bytes);
  return SDL_CreateGPUTransferBuffer(device, &info);
}

// Only records the copy; it runs once the caller submits the command buffer. The copy pass has to
// be closed before present() records its blit, as SDL allows no blit inside another pass.
void upload(SDL_GPUCommandBuffer* commands, SDL_GPUTransferBuffer* transfer, SDL_GPUTexture* texture, int width,
            int height) {
  SDL_GPUCopyPass* copy = SDL_BeginGPUCopyPass(commands);
  SDL_GPUTextureTransferInfo source{};
  source.transfer_buffer = transfer;
  source.pixels_per_row = static_cast<Uint32>(width);
  source.rows_per_layer = static_cast<Uint32>(height);
  SDL_GPUTextureRegion destination{};
  destination.texture = texture;
  destination.w = static_cast<Uint32>(width);
  destination.h = static_cast<Uint32>(height);
  destination.d = 1;
  // Cycling (the last argument) lets SDL switch to another backing texture while earlier frames
  // still use this one. The old contents are then undefined, so the whole picture has to be
  // uploaded, as it is here.
  SDL_UploadToGPUTexture(copy, &source, &destination, true);
  SDL_EndGPUCopyPass(copy);
}

bool copyInto(SDL_GPUDevice* device, SDL_GPUTransferBuffer* transfer, void const* bytes, size_t size) {
  void* mapped = SDL_MapGPUTransferBuffer(device, transfer, true);
  if (mapped == nullptr) return false;
  std::memcpy(mapped, bytes, size);
  SDL_UnmapGPUTransferBuffer(device, transfer);
  return true;
}

}  // namespace

double nowSeconds() {
  return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
}

WindowMoviePlayer::WindowMoviePlayer(SDL_GPUDevice* device, SDL_Window* window, GameFiles const* files)
    : device_(device), window_(window), files_(files) {}

bool WindowMoviePlayer::notFullscreen() const {
  return window_ == nullptr || (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) == 0;
}

// The render pass draws nothing: its clear load operation alone fills the window with the colour.
void WindowMoviePlayer::clearWindow(std::array<float, 3> const& colour) {
  SDL_GPUCommandBuffer* commands = SDL_AcquireGPUCommandBuffer(device_);
  if (commands == nullptr) return;
  SDL_GPUTexture* swapchain = nullptr;
  if (SDL_WaitAndAcquireGPUSwapchainTexture(commands, window_, &swapchain, nullptr, nullptr) && swapchain != nullptr) {
    SDL_GPUColorTargetInfo target{};
    target.texture = swapchain;
    target.clear_color = SDL_FColor{colour[0], colour[1], colour[2], 1.0f};
    target.load_op = SDL_GPU_LOADOP_CLEAR;
    target.store_op = SDL_GPU_STOREOP_STORE;
    SDL_GPURenderPass* pass = SDL_BeginGPURenderPass(commands, &target, 1, nullptr);
    SDL_EndGPURenderPass(pass);
  }
  // Submitted even without a swapchain texture, as for a minimised window, because an acquired
  // command buffer has to be given back.
  SDL_SubmitGPUCommandBuffer(commands);
}

// Callers drain the SDL event queue first, pressing each key-down into the latch, so that a key
// tapped and released between two rounds can still count. The latch is handed to the keyboard read
// before take() is called on it.
void WindowMoviePlayer::pollSkipInput(game::SkipState& state) {
  PadState const pad = InputMap::pollGamepad(kStickDeadZone);
  std::array<uint8_t, 256> keys{};
  InputMap::readKeyboard(keys, keyLatch_);
  keyLatch_.take();
  int const input = game::classifySkipInput(keys, FrameInput::anyPadButton(pad));
  game::applySkipInput(state, input);
}

// The caller submits `commands` whether or not anything was recorded here, so the early returns
// leave no buffer behind.
void WindowMoviePlayer::present(SDL_GPUCommandBuffer* commands, SDL_GPUTexture* texture, int width, int height) {
  SDL_GPUTexture* swapchain = nullptr;
  Uint32 swapWidth = 0;
  Uint32 swapHeight = 0;
  if (!SDL_WaitAndAcquireGPUSwapchainTexture(commands, window_, &swapchain, &swapWidth, &swapHeight) ||
      swapchain == nullptr) {
    return;
  }
  if (texture == nullptr) {
    SDL_GPUColorTargetInfo target{};
    target.texture = swapchain;
    target.clear_color = SDL_FColor{0.0f, 0.0f, 0.0f, 1.0f};
    target.load_op = SDL_GPU_LOADOP_CLEAR;
    target.store_op = SDL_GPU_STOREOP_STORE;
    SDL_EndGPURenderPass(SDL_BeginGPURenderPass(commands, &target, 1, nullptr));
    return;
  }
  game::LetterboxRect const rect = game::letterboxRect(width, height, static_cast<int>(swapWidth),
                                                       static_cast<int>(swapHeight), widescreen());
  SDL_GPUBlitInfo blit{};
  blit.source.texture = texture;
  blit.source.w = static_cast<Uint32>(width);
  blit.source.h = static_cast<Uint32>(height);
  blit.destination.texture = swapchain;
  blit.destination.x = static_cast<Uint32>(rect.x);
  blit.destination.y = static_cast<Uint32>(rect.y);
  blit.destination.w = static_cast<Uint32>(rect.w);
  blit.destination.h = static_cast<Uint32>(rect.h);
  // A rectangle narrower than the window leaves side bars, which the clear paints black. In a
  // 1920-wide swapchain, x = 240 with w = 1440 clears first, while x = 0 with w = 1920 skips the
  // clear.
  bool const fullWidth = rect.x == 0 && rect.w == static_cast<int>(swapWidth);
  blit.load_op = fullWidth ? SDL_GPU_LOADOP_DONT_CARE : SDL_GPU_LOADOP_CLEAR;
  blit.clear_color = SDL_FColor{0.0f, 0.0f, 0.0f, 0.0f};
  blit.filter = SDL_GPU_FILTER_LINEAR;
  SDL_BlitGPUTexture(commands, &blit);
}

// Blocks until the movie is over. A file that cannot be read or opened, or a failed GPU
// allocation, only logs a warning and returns, leaving stopFollowing as it was.
void WindowMoviePlayer::playMovie(std::string const& path, int skipMode, bool& stopFollowing, bool clearFirst) {
  if (quitRequested_) return;
  if (clearFirst) {
    std::array<float, 3> const colour = backgroundColor ? backgroundColor() : std::array<float, 3>{};
    clearWindow(colour);
    clearWindow(colour);
  }
  auto bytes = files_->read(path);
  if (!bytes.ok()) {
    spdlog::warn("Movie: {}: {}", path, bytes.error());
    return;
  }
  auto opened = MpegMovie::open(std::move(bytes).value());
  if (!opened.ok()) {
    spdlog::warn("Movie: {}: {}", path, opened.error());
    return;
  }
  std::unique_ptr<MpegMovie> movie = std::move(opened).value();
  int const width = movie->width();
  int const height = movie->height();
  spdlog::info("Movie: {}: {} x {}, {:.2f} fps, sound {} Hz", path, width, height, movie->frameRate(),
               movie->sampleRate());

  SDL_GPUTexture* texture = createTexture(device_, width, height);
  // One buffer serves the whole movie. The factors are widened before multiplying so that the
  // product is not computed in int; 640 x 480 needs 1,228,800 bytes.
  SDL_GPUTransferBuffer* transfer =
      texture != nullptr ? createUpload(device_, static_cast<size_t>(width) * static_cast<size_t>(height) * 4) : nullptr;
  if (texture == nullptr || transfer == nullptr) {
    spdlog::warn("Movie: {}: {}", path, SDL_GetError());
    if (transfer != nullptr) SDL_ReleaseGPUTransferBuffer(device_, transfer);
    if (texture != nullptr) SDL_ReleaseGPUTexture(device_, texture);
    return;
  }

  SDL_AudioStream* sound = nullptr;
  if (movie->sampleRate() > 0) {
    bool ready = SDL_WasInit(SDL_INIT_AUDIO) != 0 || SDL_InitSubSystem(SDL_INIT_AUDIO);
    if (ready) {
      SDL_AudioSpec spec{SDL_AUDIO_F32, 2, movie->sampleRate()};
      sound = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec, nullptr, nullptr);
      // SDL opens the device of such a stream paused, so without this nothing would be heard.
      if (sound != nullptr) SDL_ResumeAudioStreamDevice(sound);
    }
    if (sound == nullptr) spdlog::warn("Movie: {}: no sound ({})", path, SDL_GetError());
  }
  // Without a sound output the samples would pile up.
  if (sound == nullptr) movie->disableAudio();

  game::SkipState state;
  state.skipMode = skipMode;
  state.notFullscreen = notFullscreen();
  // The state points at the caller's flag, so a request to stop the following movies reaches the
  // caller directly and also picks the log text at the end.
  state.stopFollowing = &stopFollowing;
  double last = nowSeconds();
  bool shown = false;
  char const* reason = nullptr;

  while (state.running) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      if (event.type == SDL_EVENT_QUIT) {
        quitRequested_ = true;
        state.running = false;
      } else if (event.type == SDL_EVENT_KEY_DOWN) {
        keyLatch_.press(event.key.scancode);
      } else if (event.type == SDL_EVENT_WINDOW_FOCUS_GAINED || event.type == SDL_EVENT_WINDOW_FOCUS_LOST) {
        state.notFullscreen = notFullscreen();
        game::applyFocusChange(state, event.type == SDL_EVENT_WINDOW_FOCUS_GAINED);
        if (sound != nullptr) {
          if (state.paused) {
            SDL_PauseAudioStreamDevice(sound);
          } else {
            SDL_ResumeAudioStreamDevice(sound);
          }
        }
      }
    }
    if (!state.running) break;
    double const now = nowSeconds();
    // Moving `last` along keeps the pause out of the movie's clock; otherwise the first step after
    // it would count paused time. The skip keys are not polled in this state.
    if (state.paused) {
      SDL_Delay(16);
      last = now;
      continue;
    }
    pollSkipInput(state);
    if (!state.running) break;

    // The step is capped, so after a stall of 0.5 s the movie advances by 0.1 s and runs late
    // instead of jumping ahead; an ordinary 0.016 s passes unchanged.
    bool const newFrame = movie->decode(std::min(0.1, now - last));
    if (sound != nullptr) {
      std::vector<float>& samples = movie->samples();
      if (!samples.empty()) {
        // SDL copies the samples into the stream, so the vector can be emptied for the next
        // decode. The length is in bytes, not samples.
        SDL_PutAudioStreamData(sound, samples.data(), static_cast<int>(samples.size() * sizeof(float)));
        samples.clear();
      }
    }
    // Tested after the samples are queued, so the sound of the last decode step is not lost. Only
    // this exit sets `reason`; a skip or quit leaves it null.
    if (movie->ended()) {
      reason = "finished";
      break;
    }

    SDL_GPUCommandBuffer* commands = SDL_AcquireGPUCommandBuffer(device_);
    if (commands != nullptr) {
      // Until the first picture is decoded the texture has nothing to show, so the empty buffer is
      // submitted and the window keeps its contents. Later rounds without a new frame blit the
      // last picture again.
      if (!shown && !newFrame) {
        SDL_SubmitGPUCommandBuffer(commands);
        SDL_Delay(1);
      } else {
        if (newFrame && copyInto(device_, transfer, movie->rgba().data(), movie->rgba().size())) {
          upload(commands, transfer, texture, width, height);
        }
        present(commands, texture, width, height);
        SDL_SubmitGPUCommandBuffer(commands);
        shown = true;
      }
    }
    // The time from the start of the round, so that what decoding and presenting took counts
    // towards the next step.
    last = now;
  }

  if (reason == nullptr) reason = stopFollowing ? "stopped (following ones too)" : "stopped";
  spdlog::info("Movie: {}: {} frame(s), {}", path, movie->frameCount(), reason);
  if (sound != nullptr) {
    // A finished movie lets its queued sound play out, for at most 50 waits of 20 ms, one second
    // in all; a stopped one is cut off at once.
    if (std::strcmp(reason, "finished") == 0) {
      for (int i = 0; i < 50 && SDL_GetAudioStreamQueued(sound) > 0; ++i) SDL_Delay(20);
    }
    SDL_DestroyAudioStream(sound);
  }
  SDL_WaitForGPUIdle(device_);
  SDL_ReleaseGPUTransferBuffer(device_, transfer);
  SDL_ReleaseGPUTexture(device_, texture);
}

// A failed load does not return early: the loop still runs for its full time, and the log gives 0
// x 0 when the file could not be read or parsed.
void WindowMoviePlayer::showSplash(std::string const& path, int milliseconds) {
  if (quitRequested_) return;
  SDL_GPUTexture* texture = nullptr;
  int width = 0;
  int height = 0;
  auto bytes = files_->read(path);
  if (!bytes.ok()) {
    spdlog::warn("Splash: {}: {}", path, bytes.error());
  } else if (auto image = formats::parseBitmap(bytes.value()); !image.ok()) {
    spdlog::warn("Splash: {}: {}", path, image.error());
  } else {
    // The image's size, whether or not the GPU takes it; without a texture
    // the screen stays black.
    formats::Bitmap const& bitmap = image.value();
    width = bitmap.width;
    height = bitmap.height;
    size_t const size = bitmap.pixels.size() * 4;
    texture = createTexture(device_, bitmap.width, bitmap.height);
    SDL_GPUTransferBuffer* transfer = texture != nullptr ? createUpload(device_, size) : nullptr;
    // Each step runs only if the one before it succeeded, so a null command buffer below stands
    // for a failure anywhere in the chain.
    bool const copied = transfer != nullptr && copyInto(device_, transfer, bitmap.pixels.data(), size);
    SDL_GPUCommandBuffer* commands = copied ? SDL_AcquireGPUCommandBuffer(device_) : nullptr;
    if (commands == nullptr) {
      spdlog::warn("Splash: {}: {}", path, SDL_GetError());
      if (texture != nullptr) SDL_ReleaseGPUTexture(device_, texture);
      texture = nullptr;
    } else {
      upload(commands, transfer, texture, bitmap.width, bitmap.height);
      SDL_SubmitGPUCommandBuffer(commands);
    }
    if (transfer != nullptr) SDL_ReleaseGPUTransferBuffer(device_, transfer);
  }
  spdlog::info("Splash: {}: {} x {}, {} ms", path, width, height, milliseconds);

  // A local flag, dropped on return: skipping the splash does not stop the movies that follow.
  bool stopFollowing = false;
  game::SkipState state;
  state.skipMode = 1;
  state.notFullscreen = notFullscreen();
  state.stopFollowing = &stopFollowing;
  double const deadline = nowSeconds() + milliseconds / 1000.0;
  bool skipped = false;
  while (!quitRequested_) {
    // Looked at before the deadline, so a skip made in the last round is still reported as one.
    if (!state.running) {
      skipped = true;
      break;
    }
    if (nowSeconds() >= deadline) break;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      if (event.type == SDL_EVENT_QUIT) quitRequested_ = true;
      if (event.type == SDL_EVENT_KEY_DOWN) keyLatch_.press(event.key.scancode);
    }
    pollSkipInput(state);
    if (SDL_GPUCommandBuffer* commands = SDL_AcquireGPUCommandBuffer(device_)) {
      present(commands, texture, width, height);
      SDL_SubmitGPUCommandBuffer(commands);
    }
    SDL_Delay(16);
  }
  if (skipped) spdlog::info("Splash: {}: skipped", path);
  SDL_WaitForGPUIdle(device_);
  if (texture != nullptr) SDL_ReleaseGPUTexture(device_, texture);
}

}  // namespace zalvern::debug
