#pragma once
// What the data-table tests share: the demo STD package's tables as CSV
// (each test may replace or add tables before writing the package), fake
// answers of the later subsystems, and a fixture
// that runs each test in a fresh folder and releases every table global.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/game_config.h"
#include "core/game_set.h"
#include "core/screen_mode.h"
#include "support/data_tables.h"
#include "game/game_fixture.h"
#include "game/tables/advent_unit_res.h"
#include "game/tables/beverage_res.h"
#include "game/tables/building_name_res.h"
#include "game/tables/building_res.h"
#include "game/tables/car_res.h"
#include "game/tables/city_res.h"
#include "game/tables/cook_cont_comp_name_res.h"
#include "game/tables/cook_cont_name_res.h"
#include "game/tables/country_res.h"
#include "game/tables/firm_name_res.h"
#include "game/tables/firm_res.h"
#include "game/tables/food_menu_bg_res.h"
#include "game/tables/item_set_res.h"
#include "game/tables/place_name_res.h"
#include "game/tables/restaurant_name_res.h"
#include "game/tables/road_name_res.h"
#include "game/tables/room_res.h"
#include "game/tables/s_date_res.h"
#include "game/tables/shadow_res.h"
#include "game/tables/street_light_res.h"
#include "game/tables/supplier_res.h"
#include "game/tables/tableware_res.h"
#include "game/tables/texture_table.h"
#include "game/tables/tips_res.h"
#include "game/tables/traffic_light_res.h"
#include "game/tables/uniform_res.h"
#include "game/tables/unit_name_res.h"
#include "gfx/tex_dir.h"
#include "gfx/texture_fixture.h"
#include "gfx/texture_manager.h"
#include "lib/content_build.h"
#include "lib/image_writers.h"
#include "lib/dbf_writer.h"
#include "lib/set_writer.h"
#include "lib/table_csv.h"
#include "support/recording_game_seams.h"
#include "support/test_support.h"

namespace tabletest {

inline std::filesystem::path demo_tables() { return gametest::source_dir() / "content/RESOURCE/STD.SET.d"; }

// Every CSV table of the demo package, by table name.
inline std::map<std::string, std::string> demo_csv() {
  std::map<std::string, std::string> tables;
  for (const auto& e : std::filesystem::directory_iterator(demo_tables()))
    if (e.path().extension() == ".csv") tables[e.path().stem().string()] = kvtools::read_text_file(e.path());
  return tables;
}

// What the tables ask of the later subsystems.
struct FakeLookups {
  RecordingGameFirmSeam firm;
  RecordingGameFoodSeam food;
  RecordingGameUnitSeam unit;
  RecordingGameStaffSeam staff;
};

using kvtest::load_data_tables;
using kvtest::release_data_tables;

class TablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = kvtest::fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    csv = demo_csv();
    kvtest::write_demo_models(gametest::source_dir());
  }
  void TearDown() override {
    release_data_tables();
    game_set.deinit();
    ASSERT_EQ(chdir(kvtest::work_dir().c_str()), 0);
  }

  // RESOURCE\STD.SET from `csv`, opened as the active package.
  void write_set() {
    std::vector<kvtools::SetTable> tables;
    for (const auto& [name, text] : csv) tables.push_back({name, kvtools::make_dbf(kvtools::parse_table_csv(text))});
    kvtest::write_file("RESOURCE/STD.SET", kvtools::make_set("STD", "Standard", tables));
    game_set.deinit();
    game_set.init();
    game_set.open_set(game_set.find_set("STD"));
  }
  // Replaces table `name` and writes the package again.
  void put(const std::string& name, const std::string& text) {
    csv[name] = text;
    write_set();
  }

  std::map<std::string, std::string> csv;
  FakeLookups fake;
  SeamSwap<GameFirmSeam> firm_swap{game_firm_seam, install_game_firm_seam, fake.firm};
  SeamSwap<GameFoodSeam> food_swap{game_food_seam, install_game_food_seam, fake.food};
  SeamSwap<GameUnitSeam> unit_swap{game_unit_seam, install_game_unit_seam, fake.unit};
  SeamSwap<GameStaffSeam> staff_swap{game_staff_seam, install_game_staff_seam, fake.staff};

 private:
  std::string dir_;
};

// With the device and the texture manager, over the textures the test
// writes under TEXTURE\ (and user folders) before `start_textures`.
class TexturedTablesTest : public TablesTest {
 protected:
  static void SetUpTestSuite() { textest::start_device(nullptr); }
  static void TearDownTestSuite() { textest::stop_device(); }
  void TearDown() override {
    release_data_tables();
    if (started_) {
      texture_manager.deinit();
      tex_dir.deinit();
      screen_layout = saved_layout_;
      game_config.texture_detail = saved_detail_;
    }
    TablesTest::TearDown();
  }
  // A small image file at `path`: a TGA, or a BMP when it ends in ".bmp".
  static void put_image(const std::string& path) {
    const std::vector<u8> rgba(4 * 4 * 4, 200);
    const bool bmp =
        path.size() > 4 && (path.substr(path.size() - 4) == ".bmp" || path.substr(path.size() - 4) == ".BMP");
    kvtest::write_file(
        path, bmp ? kvtools::encode_bmp(4, 4, rgba.data()) : kvtools::encode_tga(4, 4, rgba.data(), 32, false));
  }
  void start_textures() {
    saved_layout_ = screen_layout;
    saved_detail_ = game_config.texture_detail;
    set_screen_mode(0);
    game_config.texture_detail = 1;
    tex_dir.init();
    texture_manager.init();
    started_ = true;
  }

 private:
  bool started_ = false;
  ScreenMode saved_layout_{};
  u8 saved_detail_ = 0;
};

}  // namespace tabletest
