// The window movie player on the machine's Vulkan driver (lavapipe under Xvfb
// in the test run), with SDL's dummy audio driver.
#include "debug/window_movie_player.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/app_window.h"
#include "tests/support/bmp_writer.h"
#include "tests/support/ffmpeg_tool.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_folder.h"

namespace zalvern::debug {
namespace {

class WindowMoviePlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(app_.open("Zalvern - The Velmora", 320, 240)) << SDL_GetError();
    player_ = std::make_unique<WindowMoviePlayer>(app_.device, app_.window, &files_);
  }
  void TearDown() override {
    player_.reset();
    app_.close();
  }

  // A clip of `frames` pictures with sound under `path`; its picture count by ffmpeg.
  int writeClip(std::string const& path, int frames) {
    testing::ClipSpec spec;
    spec.video = "testsrc=size=48x32:rate=25";
    spec.frames = frames;
    spec.audio = "sine=frequency=440:sample_rate=32000";
    spec.audioSeconds = frames / 25.0;
    auto const bytes = testing::ffmpegMake(folder_.path(), clipArgs(spec), "clip.mpg");
    folder_.write(path, bytes);
    auto const raw = testing::ffmpegDecodeVideo(folder_.path() / "clip.mpg");
    return static_cast<int>(raw.size() / (48 * 32 * 3 / 2));
  }

  // Other test windows on the same display may take the focus, which pauses
  // a movie in a window: while it lives, this hands the focus back.
  class FocusKeeper {
   public:
    explicit FocusKeeper(SDL_Window* window) : id_(SDL_GetWindowID(window)) {
      thread_ = std::thread([this] {
        while (!done_) {
          SDL_Event event{};
          event.type = SDL_EVENT_WINDOW_FOCUS_GAINED;
          event.window.windowID = id_;
          SDL_PushEvent(&event);
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
      });
    }
    ~FocusKeeper() {
      done_ = true;
      thread_.join();
    }

   private:
    SDL_WindowID id_;
    std::atomic<bool> done_{false};
    std::thread thread_;
  };

  testing::TempGameFolder folder_;
  GameFiles files_{folder_.path()};
  AppWindow app_;
  std::unique_ptr<WindowMoviePlayer> player_;
};

TEST_F(WindowMoviePlayerTest, PlaysAClipToItsEnd) {
  if (!testing::ffmpegAvailable()) GTEST_SKIP() << "ffmpeg is not installed";
  int const pictures = writeClip("FLIS/A.mpg", 6);
  testing::LogCapture log;
  bool stop = false;
  {
    FocusKeeper focus(app_.window);
    player_->playMovie("FLIS/A.mpg", 1, stop, true);
  }
  EXPECT_TRUE(log.has(spdlog::level::info, "Movie: FLIS/A.mpg: 48 x 32, 25.00 fps, sound 32000 Hz"));
  EXPECT_TRUE(log.has(spdlog::level::info, "Movie: FLIS/A.mpg: " + std::to_string(pictures) + " frame(s), finished"))
      << (log.at(spdlog::level::info).empty() ? "" : log.at(spdlog::level::info).back());
  EXPECT_FALSE(player_->quitRequested());
}

// A window movie loses the focus: it pauses (not stops) until the focus
// returns, then plays on to its end.
TEST_F(WindowMoviePlayerTest, AFocusLossPausesTheMovieUntilTheFocusReturns) {
  if (!testing::ffmpegAvailable()) GTEST_SKIP() << "ffmpeg is not installed";
  int const pictures = writeClip("FLIS/A.mpg", 6);
  testing::LogCapture log;
  SDL_WindowID const id = SDL_GetWindowID(app_.window);
  auto push = [id](SDL_EventType type) {
    SDL_Event event{};
    event.type = type;
    event.window.windowID = id;
    SDL_PushEvent(&event);
  };
  push(SDL_EVENT_WINDOW_FOCUS_LOST);
  // The clip lasts a quarter of a second; the focus comes back after two.
  // Other programs' windows on the same display can take the real focus
  // meanwhile, so the return is repeated until the movie has ended.
  std::atomic<bool> returned{false};
  bool endedWithoutFocus = false;
  std::thread focus([&] {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    endedWithoutFocus = returned.load();
    while (!returned.load()) {
      push(SDL_EVENT_WINDOW_FOCUS_GAINED);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  bool stop = false;
  double const start = nowSeconds();
  player_->playMovie("FLIS/A.mpg", 1, stop, false);
  double const elapsed = nowSeconds() - start;
  returned = true;
  focus.join();
  EXPECT_FALSE(endedWithoutFocus);
  EXPECT_GE(elapsed, 2.0);
  EXPECT_FALSE(stop);
  EXPECT_TRUE(log.has(spdlog::level::info, "Movie: FLIS/A.mpg: " + std::to_string(pictures) + " frame(s), finished"))
      << (log.at(spdlog::level::info).empty() ? "" : log.at(spdlog::level::info).back());
}

TEST_F(WindowMoviePlayerTest, AQuitEventStopsThisAndEveryLaterCall) {
  if (!testing::ffmpegAvailable()) GTEST_SKIP() << "ffmpeg is not installed";
  writeClip("FLIS/A.mpg", 25);
  testing::LogCapture log;
  SDL_Event quit{};
  quit.type = SDL_EVENT_QUIT;
  SDL_PushEvent(&quit);
  bool stop = false;
  player_->playMovie("FLIS/A.mpg", 0, stop, false);
  EXPECT_TRUE(player_->quitRequested());
  auto const lines = log.at(spdlog::level::info);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("frame(s), stopped"), std::string::npos) << lines.back();
  size_t const before = log.lines().size();
  player_->playMovie("FLIS/A.mpg", 0, stop, false);
  player_->showSplash("IMAGES/zalvern.BMP", 5000);
  EXPECT_EQ(log.lines().size(), before);
}

TEST_F(WindowMoviePlayerTest, UnreadableFilesAreReported) {
  folder_.write("FLIS/short.mpg", std::vector<uint8_t>(15, 0));
  testing::LogCapture log;
  bool stop = false;
  player_->playMovie("FLIS/short.mpg", 0, stop, false);
  EXPECT_TRUE(log.has(spdlog::level::warn, "Movie: FLIS/short.mpg: MPEG: file too short"));
  player_->playMovie("FLIS/none.mpg", 0, stop, false);
  auto const warnings = log.at(spdlog::level::warn);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[1].rfind("Movie: FLIS/none.mpg: Game files: ", 0), 0u) << warnings[1];
}

TEST_F(WindowMoviePlayerTest, ASplashThatCannotBeReadShowsBlackForItsTime) {
  testing::LogCapture log;
  double const start = nowSeconds();
  player_->showSplash("IMAGES/none.BMP", 200);
  EXPECT_GE(nowSeconds() - start, 0.2);
  EXPECT_TRUE(log.has(spdlog::level::info, "Splash: IMAGES/none.BMP: 0 x 0, 200 ms"));
  ASSERT_EQ(log.at(spdlog::level::warn).size(), 1u);
}

// A splash image that was read but that the GPU does not take (here: no
// device) is shown as black for its time; its line gives the image's size,
// which only an image that cannot be read or decoded gives as 0 x 0.
TEST_F(WindowMoviePlayerTest, ASplashImageTheGpuDoesNotTakeIsLoggedAtItsSize) {
  testing::BmpFixture bmp;
  bmp.width = 4;
  bmp.height = 2;
  bmp.storedPixels.assign(8, 0x336699);
  folder_.write("IMAGES/zalvern.BMP", testing::writeBmp(bmp).data());
  WindowMoviePlayer player(nullptr, nullptr, &files_);
  testing::LogCapture log;
  double const start = nowSeconds();
  player.showSplash("IMAGES/zalvern.BMP", 100);
  EXPECT_GE(nowSeconds() - start, 0.1);
  EXPECT_TRUE(log.has(spdlog::level::info, "Splash: IMAGES/zalvern.BMP: 4 x 2, 100 ms"));
  ASSERT_EQ(log.at(spdlog::level::warn).size(), 1u);
  EXPECT_EQ(log.at(spdlog::level::warn).front().rfind("Splash: IMAGES/zalvern.BMP: ", 0), 0u);
}

}  // namespace
}  // namespace zalvern::debug
