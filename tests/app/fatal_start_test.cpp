// The real program started headless on a copy of the demo data with one
// file the start needs taken away or damaged: its fatal box names the file
// on standard error, the program ends with 254 whatever had started, and
// the player's settings are left as they were.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/err.h"
#include "game_process.h"
#include "core/game_config.h"
#include "gfx/video_config.h"
#include "support/demo_city.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

struct GameRun {
  int exit_code = -1;  // -1: killed or never started
  std::string error_output;
};

// Starts the game and waits for its end. A start that reaches the main loop
// never ends by itself: after a long while it is stopped, and the run fails.
GameRun run_game_program(const std::string& data, const std::string& docs, const std::string& error_file) {
  GameRun run;
  const pid_t pid = apptest::spawn_game(data, docs, error_file);
  if (pid == 0) return run;
  run.exit_code = apptest::wait_game(pid, 300000);
  const std::vector<unsigned char> text = kvtest::read_file(error_file);
  run.error_output.assign(text.begin(), text.end());
  return run;
}

struct StartFile {
  const char* file;   // under the data folder
  bool damaged;       // cut to a few bytes instead of taken away
  bool settings;      // the player has settings files
  const char* named;  // what standard error must name
};

constexpr StartFile kStartFiles[] = {
    {"RESOURCE/STD.SET", false, true, "RESOURCE\\STD.SET"},
    {"RESOURCE/STD.SET", true, true, "RESOURCE\\STD.SET"},
    // Read by the game's load once the engine runs, and without settings
    // before the system starts, for their defaults.
    {"RESOURCE/GAMEPLAY.RES", false, true, "RESOURCE\\GAMEPLAY.RES"},
    {"RESOURCE/GAMEPLAY.RES", false, false, "RESOURCE\\GAMEPLAY.RES"},
    {"RESOURCE/T_BASIC.TXR", false, true, "RESOURCE\\T_BASIC.TXR"},
    {"TEXTURE/INTERFACE/font_verdana_10.TGA", false, true, "\"font_verdana_10\""},
    {"TEXTURE/INTERFACE/font_verdana_10.TGA", true, true, "TEXTURE\\INTERFACE\\font_verdana_10.TGA"},
};

TEST(FatalStartTest, EachMissingOrDamagedStartFileEndsWith254NamingItAndKeepsTheSettings) {
  const std::string demo = kvtest::demo_data_dir();
  if (demo.empty()) GTEST_SKIP() << "no demo data: make data";
  const std::string root = kvtest::fresh_dir("fatal_start");
  const std::string data = root + "/data", aside = root + "/aside", docs = root + "/docs";
  // Its start files are damaged in place: a copy of its own.
  kvtest::copy_demo_data(data, kvtest::DataCopy::copy_all);
  fs::create_directories(aside);
  const std::string settings = docs + "/My Games/Kelvroa 2/";

  // Settings as a player's earlier run left them, dated long ago.
  GameConfig config{};
  config.reset();
  std::vector<unsigned char> config_bytes(GameConfig::kFileSize);
  config.to_image(config_bytes.data());
  VideoConfig video{};
  video.set_defaults();
  std::vector<unsigned char> video_bytes(VideoConfig::kFileSize);
  video.to_image(video_bytes.data());
  const fs::file_time_type long_ago = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);

  for (const StartFile& c : kStartFiles) {
    SCOPED_TRACE(std::string(c.file) + (c.damaged ? " damaged" : " missing") + (c.settings ? "" : ", no settings"));
    fs::remove_all(docs);
    if (c.settings) {
      kvtest::write_file(settings + GameConfig::kFileName, config_bytes);
      kvtest::write_file(settings + VideoConfig::kFileName, video_bytes);
      for (const char* name : {GameConfig::kFileName, VideoConfig::kFileName})
        fs::last_write_time(settings + name, long_ago);
    }
    const fs::path file = fs::path(data) / c.file, kept = fs::path(aside) / fs::path(c.file).filename();
    fs::copy_file(file, kept, fs::copy_options::overwrite_existing);
    if (c.damaged)
      fs::resize_file(file, 7);
    else
      fs::remove(file);

    const GameRun run = run_game_program(data, docs, root + "/stderr.txt");
    fs::copy_file(kept, file, fs::copy_options::overwrite_existing);
    EXPECT_EQ(run.exit_code, int(u8(Err::kFatalExitCode))) << run.error_output;
    EXPECT_NE(run.error_output.find(c.named), std::string::npos) << run.error_output;
    if (c.settings) {
      EXPECT_EQ(kvtest::read_file(settings + GameConfig::kFileName), config_bytes);
      EXPECT_EQ(kvtest::read_file(settings + VideoConfig::kFileName), video_bytes);
      for (const char* name : {GameConfig::kFileName, VideoConfig::kFileName})
        EXPECT_EQ(fs::last_write_time(settings + name), long_ago) << name;
    } else {
      EXPECT_FALSE(fs::exists(settings + GameConfig::kFileName));
      EXPECT_FALSE(fs::exists(settings + VideoConfig::kFileName));
    }
  }
}

}  // namespace
