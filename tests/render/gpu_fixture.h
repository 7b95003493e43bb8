#pragma once
// A GPU device on the machine's Vulkan driver (lavapipe in the test run) with
// SDL's offscreen video driver, so no window is needed, and the Khronos
// validation layer on: every validation message it writes fails the test
// that caused it, and every test fails when the layer is not active (SDL
// goes on without it when it is missing). Helpers make 64 x 64 targets, read
// them back as RGBA bytes and check regions of the picture.

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zalvern::render::testing {

class GpuTest : public ::testing::Test {
 public:
  static constexpr uint32_t kSize = 64;
  static constexpr SDL_GPUTextureFormat kColour = SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM;
  static constexpr SDL_GPUTextureFormat kDepth = SDL_GPU_TEXTUREFORMAT_D32_FLOAT;

  static void SetUpTestSuite() {
    // The validation layer reads its settings (write errors and warnings to
    // a log file) from this folder when the instance is created.
    folder() = std::filesystem::temp_directory_path() / ("zalvern-gpu-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder());
    log() = folder() / "validation.log";
    std::ofstream settings(folder() / "vk_layer_settings.txt");
    settings << "khronos_validation.report_flags = error,warn\n"
             << "khronos_validation.debug_action = VK_DBG_LAYER_ACTION_LOG_MSG\n"
             << "khronos_validation.log_filename = " << log().string() << "\n";
    settings.close();
    ::setenv("VK_LAYER_SETTINGS_PATH", folder().c_str(), 1);
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    device() = SDL_CreateGPUDevice(SDL_GPU_SHADERFORMAT_SPIRV | SDL_GPU_SHADERFORMAT_MSL, true, nullptr);
    ASSERT_NE(device(), nullptr) << SDL_GetError();
    // The layer opens its log when the device's instance is made.
    validationActive() = std::filesystem::exists(log());
  }

  static void TearDownTestSuite() {
    std::size_t const before = logSize();
    if (device() != nullptr) SDL_DestroyGPUDevice(device());
    device() = nullptr;
    // Objects still alive when the device goes are reported here.
    std::string const messages = logSince(before);
    EXPECT_TRUE(messages.empty()) << "validation messages at device destruction:\n" << messages;
    SDL_Quit();
    std::error_code ignored;
    std::filesystem::remove_all(folder(), ignored);
  }

  void SetUp() override {
    ASSERT_NE(device(), nullptr);
    ASSERT_TRUE(validationActive()) << "the Vulkan validation layer is not active: it opened no log at "
                                    << log().string() << " (is VK_LAYER_KHRONOS_validation installed?)";
    logOffset_ = logSize();
  }

  void TearDown() override {
    SDL_WaitForGPUIdle(device());
    std::string const messages = logSince(logOffset_);
    EXPECT_TRUE(messages.empty()) << "validation messages:\n" << messages;
  }

  static SDL_GPUDevice*& device() {
    static SDL_GPUDevice* instance = nullptr;
    return instance;
  }

  // A 2D texture, by default a single-sampled colour target that can also be
  // sampled and read back.
  static SDL_GPUTexture* makeTexture(SDL_GPUTextureFormat format, uint32_t width = kSize, uint32_t height = kSize,
                                     SDL_GPUSampleCount samples = SDL_GPU_SAMPLECOUNT_1,
                                     SDL_GPUTextureUsageFlags usage = SDL_GPU_TEXTUREUSAGE_COLOR_TARGET |
                                                                      SDL_GPU_TEXTUREUSAGE_SAMPLER) {
    SDL_GPUTextureCreateInfo info{};
    info.type = SDL_GPU_TEXTURETYPE_2D;
    info.format = format;
    info.usage = usage;
    info.width = width;
    info.height = height;
    info.layer_count_or_depth = 1;
    info.num_levels = 1;
    info.sample_count = samples;
    return SDL_CreateGPUTexture(device(), &info);
  }

  static SDL_GPUTexture* makeDepth(SDL_GPUSampleCount samples = SDL_GPU_SAMPLECOUNT_1) {
    return makeTexture(kDepth, kSize, kSize, samples, SDL_GPU_TEXTUREUSAGE_DEPTH_STENCIL_TARGET);
  }

  // The texture's pixels, bytesPerPixel each, after the GPU has finished.
  static std::vector<uint8_t> readBack(SDL_GPUTexture* texture, uint32_t width = kSize, uint32_t height = kSize,
                                       uint32_t bytesPerPixel = 4) {
    uint32_t const size = width * height * bytesPerPixel;
    SDL_GPUTransferBufferCreateInfo info{};
    info.usage = SDL_GPU_TRANSFERBUFFERUSAGE_DOWNLOAD;
    info.size = size;
    SDL_GPUTransferBuffer* download = SDL_CreateGPUTransferBuffer(device(), &info);
    SDL_GPUCommandBuffer* commands = SDL_AcquireGPUCommandBuffer(device());
    SDL_GPUCopyPass* pass = SDL_BeginGPUCopyPass(commands);
    SDL_GPUTextureRegion source{};
    source.texture = texture;
    source.w = width;
    source.h = height;
    source.d = 1;
    SDL_GPUTextureTransferInfo destination{};
    destination.transfer_buffer = download;
    SDL_DownloadFromGPUTexture(pass, &source, &destination);
    SDL_EndGPUCopyPass(pass);
    SDL_GPUFence* fence = SDL_SubmitGPUCommandBufferAndAcquireFence(commands);
    SDL_WaitForGPUFences(device(), true, &fence, 1);
    SDL_ReleaseGPUFence(device(), fence);
    auto const* mapped = static_cast<uint8_t const*>(SDL_MapGPUTransferBuffer(device(), download, false));
    std::vector<uint8_t> pixels(mapped, mapped + size);
    SDL_UnmapGPUTransferBuffer(device(), download);
    SDL_ReleaseGPUTransferBuffer(device(), download);
    return pixels;
  }

  // Every pixel of the rectangle [x0, x1) x [y0, y1) within `tolerance` of
  // the colour (alpha not compared); the first mismatch otherwise.
  static ::testing::AssertionResult regionIs(std::vector<uint8_t> const& pixels, int x0, int y0, int x1, int y1,
                                             std::array<int, 3> colour, int tolerance = 3) {
    return regionIsIn(pixels, kSize, x0, y0, x1, y1, colour, tolerance);
  }

  // The same for a picture `width` pixels wide.
  static ::testing::AssertionResult regionIsIn(std::vector<uint8_t> const& pixels, uint32_t width, int x0, int y0,
                                               int x1, int y1, std::array<int, 3> colour, int tolerance = 3) {
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        std::size_t const at = (static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * 4;
        for (int c = 0; c < 3; ++c) {
          if (std::abs(pixels[at + static_cast<std::size_t>(c)] - colour[static_cast<std::size_t>(c)]) > tolerance) {
            return ::testing::AssertionFailure()
                   << "pixel " << x << "," << y << " is " << int{pixels[at]} << "," << int{pixels[at + 1]} << ","
                   << int{pixels[at + 2]} << ", expected " << colour[0] << "," << colour[1] << "," << colour[2];
          }
        }
      }
    }
    return ::testing::AssertionSuccess();
  }

  static std::array<int, 4> pixelAt(std::vector<uint8_t> const& pixels, int x, int y) {
    std::size_t const at = (static_cast<std::size_t>(y) * kSize + static_cast<std::size_t>(x)) * 4;
    return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
  }

 private:
  static std::filesystem::path& folder() {
    static std::filesystem::path path;
    return path;
  }
  static std::filesystem::path& log() {
    static std::filesystem::path path;
    return path;
  }
  static bool& validationActive() {
    static bool active = false;
    return active;
  }
  static std::size_t logSize() {
    std::error_code error;
    auto const size = std::filesystem::file_size(log(), error);
    return error ? 0 : static_cast<std::size_t>(size);
  }
  static std::string logSince(std::size_t offset) {
    std::ifstream in(log(), std::ios::binary);
    if (!in) return {};
    in.seekg(static_cast<std::streamoff>(offset));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::size_t logOffset_ = 0;
};

}  // namespace zalvern::render::testing
