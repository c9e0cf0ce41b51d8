#pragma once
// What the game object's tests share: the demo gameplay constants built
// from content/, a data folder holding them (with the sound table the
// resource loading reads), and a fixture that runs each test in a fresh
// folder and puts the globals it touches back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/sys.h"
#include "core/err.h"
#include "audio/sound_res.h"
#include "core/game_config.h"
#include "core/game_set.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "game/script_res.h"
#include "game/tables/game_play_res.h"
#include "lib/archive_folder.h"
#include "lib/content_build.h"
#include "lib/bmpset_source.h"
#include "lib/dbf_writer.h"
#include "lib/gameplay_source.h"
#include "lib/script_archive.h"
#include "lib/bmpset_source.h"
#include "lib/set_writer.h"
#include "lib/table_csv.h"
#include "support/data_tables.h"
#include "support/test_support.h"

namespace gametest {

inline std::filesystem::path source_dir() { return kvtest::source_dir(); }
inline std::filesystem::path gameplay_folder() { return source_dir() / "content/RESOURCE/GAMEPLAY.RES.gameplay"; }
inline std::string key_list() { return kvtools::read_text_file(source_dir() / "tools/kvdata/gameplay_keys.txt"); }

// The demo constants parsed into the store as the game reads them (records
// from the last to the first), after `first`: its keys are the ones found.
inline void parse_demo_constants(const std::string& first = "") {
  game_play_res.release();
  if (!first.empty()) game_play_res.parse(first.data(), u32(first.size()), "TEST");
  const std::vector<kvtools::GameplayRecord> records = kvtools::read_gameplay_folder(gameplay_folder());
  for (auto r = records.rbegin(); r != records.rend(); ++r)
    game_play_res.parse(r->text.data(), u32(r->text.size()), r->name.c_str());
}

// RESOURCE\INTERFAC.SET with the given tables and, empty where not given,
// the bitmap sets the game loads itself (the pop-up windows', the dialogue
// box's, the lens flare's and the demo screen's), whose tables must be there.
inline void write_interface_package(std::vector<kvtools::SetTable> tables = {}) {
  for (const char* set : {"POPUPWIN", "DLGSYS", "LFLARE", "DEMO"})
    if (std::none_of(tables.begin(), tables.end(), [&](const kvtools::SetTable& t) { return t.name == set; }))
      tables.push_back({set, kvtools::make_dbf(kvtools::make_bmpset_table({}))});
  kvtest::write_file("RESOURCE/INTERFAC.SET", kvtools::make_set("INTERFAC", "Interface", tables));
}

// RESOURCE\GAMEPLAY.RES, RESOURCE\STD.SET (every table the resource
// loading reads) and the interface package of the demo data in the working
// folder; the STD package open.
// RESOURCE\<file> as a script archive of the records.
inline void write_script_archive(const char* file, const std::vector<kvtools::ScriptRecord>& records) {
  kvtest::write_file(std::string("RESOURCE/") + file, kvtools::make_script_archive(records));
}

// The six archives script_res opens, each from content/RESOURCE unless
// written already.
inline void write_demo_script_archives() {
  for (const char* file : {"SSCRIPT.RES", "CCSCRIPT.RES", "RANDCUST.RES", "CANIM.RES", "FSCRIPT.RES", "TILEGAME.RES"}) {
    if (std::filesystem::exists(std::string("RESOURCE/") + file)) continue;
    kvtest::write_file(std::string("RESOURCE/") + file, kvtools::pack_script_folder(source_dir() / "content/RESOURCE" /
                                                                                    (std::string(file) + ".scripts")));
  }
}

inline void write_demo_data() {
  write_demo_script_archives();
  write_interface_package();
  kvtest::write_file("RESOURCE/GAMEPLAY.RES",
                     kvtools::make_gameplay_res(kvtools::read_gameplay_folder(gameplay_folder())));
  kvtest::write_file("RESOURCE/STD.SET", kvtools::pack_set_folder(source_dir() / "content/RESOURCE/STD.SET.d", "STD"));
  kvtest::write_demo_models(source_dir());
  game_set.init();
  game_set.open_set(game_set.find_set("STD"));
}

class GameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = kvtest::fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    saved_sys_ = {sys.speed, sys.view_mode, sys.clock_step};
    saved_config_ = game_config;
  }
  void TearDown() override {
    game.deinit_ingame_data();
    game.unload_all_res();
    script_res.release();
    game.end();
    game.result = 0;
    game.stage = 0;
    game_play_res.release();
    sound_res.deinit();
    game_set.deinit();
    game_clock = GameClock{};
    sys.speed = saved_sys_.speed;
    sys.view_mode = saved_sys_.view_mode;
    sys.clock_step = saved_sys_.clock_step;
    game_config = saved_config_;
    ASSERT_EQ(chdir(kvtest::work_dir().c_str()), 0);
  }

 private:
  struct SysFields {
    i16 speed;
    i8 view_mode;
    u32 clock_step;
  } saved_sys_{};
  GameConfig saved_config_{};
  std::string dir_;
};

}  // namespace gametest
