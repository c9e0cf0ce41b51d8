// The real program on a copy of the demo data: a second start while it runs
// says so and ends, and a termination signal ends the running game in order,
// with its settings written back.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/sys.h"
#include "core/game_config.h"
#include "game_process.h"
#include "gfx/video_config.h"
#include "platform/window_notice.h"
#include "support/demo_city.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

std::string stderr_text(const std::string& file) {
  const std::vector<unsigned char> bytes = kvtest::read_file(file);
  return std::string(bytes.begin(), bytes.end());
}

TEST(SecondStartTest, ASecondStartSaysTheGameRunsAndATerminationEndsItWithTheSettingsSaved) {
  const std::string demo = kvtest::demo_data_dir();
  if (demo.empty()) GTEST_SKIP() << "no demo data: make data";
  const std::string root = kvtest::fresh_dir("second_start");
  const std::string data = root + "/data", docs = root + "/docs";
  kvtest::copy_demo_data(data, kvtest::DataCopy::share_sealed);
  const std::string settings = docs + "/My Games/Kelvroa 2/";
  GameConfig config{};
  config.reset();
  std::vector<unsigned char> config_bytes(GameConfig::kFileSize);
  config.to_image(config_bytes.data());
  kvtest::write_file(settings + GameConfig::kFileName, config_bytes);
  const fs::file_time_type long_ago = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  fs::last_write_time(settings + GameConfig::kFileName, long_ago);

  const pid_t first = apptest::spawn_game(data, docs, root + "/first.txt");
  ASSERT_GT(first, 0);
  // Up once its window is published; a start that ends first fails here.
  bool up = false;
  for (int waited = 0; waited < 120000 && !up; waited += 10) {
    up = plat::find_window(Sys::kClassName, Sys::kTitle);
    if (!up && waitpid(first, nullptr, WNOHANG) == first) break;
    if (!up) usleep(10000);
  }
  ASSERT_TRUE(up) << stderr_text(root + "/first.txt");

  const pid_t second = apptest::spawn_game(data, docs, root + "/second.txt");
  ASSERT_GT(second, 0);
  EXPECT_EQ(apptest::wait_game(second, 120000), 0);
  EXPECT_NE(stderr_text(root + "/second.txt").find("Kelvora 2 is already running."), std::string::npos)
      << stderr_text(root + "/second.txt");

  ASSERT_EQ(kill(first, SIGTERM), 0);
  EXPECT_EQ(apptest::wait_game(first, 120000), 1) << stderr_text(root + "/first.txt");
  EXPECT_NE(fs::last_write_time(settings + GameConfig::kFileName), long_ago);
  EXPECT_TRUE(fs::exists(settings + VideoConfig::kFileName));
  EXPECT_FALSE(plat::find_window(Sys::kClassName, Sys::kTitle));
}

}  // namespace
