#pragma once
// What the city tests share: the demo tables (with a 3 x 2 building type
// added), the scene archives of both demo cities so that their terrain
// check passes, the gameplay constants the city reads, and a restaurant
// double that answers the facts the city reads of a restaurant.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "core/err.h"
#include "core/game_set.h"
#include "game/tables/game_play_res.h"
#include "lib/content_build.h"
#include "lib/dbf_writer.h"
#include "lib/image_writers.h"
#include "lib/scene_map_source.h"
#include "lib/set_writer.h"
#include "lib/table_csv.h"
#include "support/data_tables.h"
#include "support/recording_game_seams.h"
#include "support/test_support.h"
#include "world/city/building.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/occupier.h"
#include "world/city/occupier_array.h"
#include "world/food/food_menu.h"
#include "world/food/supplier_link_array.h"

namespace citytest {

// Building type of the demo tables plus the added one.
inline constexpr u16 kSmallSteak = 1;  // 1 x 1, STEAK
inline constexpr u16 kLargeSteak = 2;  // 2 x 2
inline constexpr u16 kFrenchLarge = 4;
inline constexpr u16 kTownHouse = 13;  // 1 x 1, no firm type
inline constexpr u16 kLongHall = 31;   // 3 x 2, added after the 30 demo rows

// Harbourton: population 250,000, 60 % counted, real 1.25.
inline constexpr u16 kHarbourton = 1;

inline const char* base_constants() {
  return "{CITY}\n[RENTINX]5\n"
         "{DEMAND}\n[AVEORAT]60\n[MULTIEF]2\n[MAXADDDE]10\n[RESTCONS]100\n[MARKCONS]100\n"
         "{LANDCOST}\n[perUnit]0.5\n"
         "{BUILCOST}\n[VIEWMULT]200\n[perUnit1]1500\n[perUnit2]800\n"
         "{MAINTAIN}\n[MAINCON1]2.0\n"
         "{BUILDING}\n[LACOCON1]0.8\n[LACOCON2]0.2\n[AVLACORG]1\n[ACLACOCO]0.5\n"
         "{GAMEPLAY}\n[MCOUNTER]10\n"
         "{FIRMRATI}\n[TWMODI]0\n"
         "{MOUSELIM}\n[scoffset]128/512\n"
         "{LIGHT}\n[AMBBRIGO]0.6\n[AMBBRIGC]0.3\n";
}

// The constants with `first` read before them: its keys win.
inline void set_constants(const std::string& first = "") {
  game_play_res.release();
  // The constants kept from the last set are read afresh.
  city_costs::reset_constants();
  food_constants::reset();
  const std::string text = first + base_constants();
  game_play_res.parse(text.c_str(), u32(text.size()), "test");
}

// A restaurant as its folder makes it: a building of kind 3 with facts.
class TestFirm final : public Building {
 public:
  FirmFacts facts;
  bool flagged = false;

  FirmFacts firm_facts() const override { return facts; }
  bool has_flagged_staff() const override { return flagged; }
  bool rebuild_in_place(const FirmRebuild& to) override {
    const FirmFacts kept = facts;
    void* memory = this;
    this->~TestFirm();
    auto* firm = new (memory) TestFirm;
    firm->init(to.city, to.pos, to.heading, to.building_type, to.storeys, to.view);
    firm->facts = kept;
    return true;
  }
};

// Files and places a restaurant as the restaurant folder does.
inline TestFirm* add_test_firm(u16 city, Vector3 pos, u16 type, FirmFacts facts = {}, u16* record = nullptr) {
  auto* firm = new TestFirm;
  const i32 r = occupier_array.file_firm(firm, city);
  firm->facts = facts;
  firm->init(city, pos, 0, type, 1, 0);
  occupier_array.place_firm(u16(r));
  if (record) *record = u16(r);
  return firm;
}

// The archives of a scene map without nodes whose world is w x h tiles.
inline void write_blank_scene_map(const std::string& name, i32 w, i32 h) {
  for (const auto& [file, bytes] : kvtools::make_scene_map_archives(kvtools::blank_scene_map(name, w, h)))
    kvtest::write_file("MAP/" + name + "/" + file, bytes);
}

class CityTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = kvtest::fresh_dir("city_tables");
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    std::vector<kvtools::SetTable> tables;
    const auto source = std::filesystem::path(kvtest::source_dir()) / "content/RESOURCE/STD.SET.d";
    for (const auto& e : std::filesystem::directory_iterator(source)) {
      if (e.path().extension() != ".csv") continue;
      std::string text = kvtools::read_text_file(e.path());
      if (e.path().stem() == "BUILDING") text += "STEAK,LONGHALL,1,12,10,3,2\n";
      tables.push_back({e.path().stem().string(), kvtools::make_dbf(kvtools::parse_table_csv(text))});
    }
    kvtest::write_file("RESOURCE/STD.SET", kvtools::make_set("STD", "Standard", tables));
    kvtest::write_file("MAP/HARBOUR/HARBOUR_HARBOUR.res", {0});
    kvtest::write_file("MAP/MILLBRK/MILLBRK_MILLBRK.res", {0});
    game_set.deinit();
    game_set.init();
    game_set.open_set(game_set.find_set("STD"));
    kvtest::write_demo_models(kvtest::source_dir());
    kvtest::load_data_tables(false);
  }
  static void TearDownTestSuite() {
    kvtest::release_data_tables();
    game_set.deinit();
    game_play_res.release();
    ASSERT_EQ(chdir(kvtest::work_dir().c_str()), 0);
  }
  void SetUp() override {
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    set_constants();
  }
  void TearDown() override {
    occupier_array.deinit();
    road_occupier_array.deinit();
    supplier_link_array.deinit();
    city_box_array.deinit();
    city_array.deinit();
    std::filesystem::remove_all("CITY");
  }

  // A Harbourton of `w` x `h` tiles: its scene map, without nodes, gives
  // the grid its size.
  static City& new_city(i16 w = 16, i16 h = 16, u16* number = nullptr) {
    write_blank_scene_map("HARBOUR", w, h);
    const i32 n = city_array.add(w, h, kHarbourton);
    if (number) *number = u16(n);
    return *city_array[n];
  }

  RecordingViewApi views;
  SeamSwap<ViewApi> views_swap{view_api, install_view_api, views};

 private:
  static inline std::string dir_;
};

// A land value bitmap of w x h pixels, given top row first, each pixel
// (red, green, blue).
inline std::vector<u8> land_bitmap(u32 w, u32 h, const std::vector<std::array<u8, 3>>& pixels) {
  std::vector<u8> rgba;
  for (const auto& p : pixels) rgba.insert(rgba.end(), {p[0], p[1], p[2], 255});
  return kvtools::encode_bmp(w, h, rgba.data());
}

}  // namespace citytest
