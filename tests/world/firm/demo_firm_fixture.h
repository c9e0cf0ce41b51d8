/*
 * Builds the game's input files from their text sources before a test and adds restaurants
 * furnished from them. SetUp writes the plans to FLX and the layouts to FIRM under the working
 * directory, scans the layouts and founds a city; demo_firm then looks a layout up by name and
 * adds the firm in that city. The function source parses the same layout text afresh, so
 * expect_furnished compares the storeys with the file itself. TearDown empties the layout and
 * food-lift arrays and deletes both directories.
 */
#pragma once
// The demo restaurants' storey plans and layout files written as the game
// reads them, and a restaurant of a demo building furnished from its file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "game/tables/building_res.h"
#include "lib/content_build.h"
#include "lib/firm_layout.h"
#include "lib/storey_plan.h"
#include "world/firm/firm_file.h"
#include "world/firm/firm_game_link.h"
#include "world/firm/food_lift.h"
#include "world/firm/storey_fixture.h"

namespace firmtest {

class FirmFileDemoTest : public StoreyTest {
 protected:
  void SetUp() override {
    StoreyTest::SetUp();
    const std::filesystem::path content = std::filesystem::path(kvtest::source_dir()) / "content";
    std::filesystem::create_directories("FLX");
    for (const char* plan :
         {"DEMOHALL-21.BMR", "DEMOHALL-22.BMR", "DEMOHALL-1.BMR", "DEMOGRILLO.FLR", "DEMOGRILL.FLR"}) {
      const std::string text = kvtools::read_text_file(content / "FLX" / (std::string(plan) + ".plan"));
      // The suffix decides both how the plan is parsed and what is written: a flic for .FLR, a
      // bitmap for .BMR.
      const bool anim = std::string(plan).ends_with(".FLR");
      const kvtools::StoreyPlan p = kvtools::parse_storey_plan(text, plan, anim);
      kvtest::write_file(std::string("FLX/") + plan, anim ? kvtools::storey_plan_flic(p) : kvtools::storey_plan_bmp(p));
    }
    std::filesystem::create_directories("FIRM");
    for (const auto& e : std::filesystem::directory_iterator(content / "FIRM")) {
      const std::string name = kvtools::name_without_suffix(e.path(), ".layout");
      kvtest::write_file("FIRM/" + name,
                         kvtools::firm_layout_from_source(kvtools::read_text_file(e.path()), e.path().string()));
    }
    // The scan has to follow the writing above, since demo_firm searches this array for its
    // layout.
    firm_file_array.scan();
    if (!group_array[1]) group_array.add_group(1, "Harbour Foods", "HF", ColorRGBA(0, 128, 255, 255));
    new_city(16, 16, &city);
  }
  void TearDown() override {
    firm_file_array.deinit();
    food_lift_array.deinit();
    std::filesystem::remove_all("FIRM");
    std::filesystem::remove_all("FLX");
    StoreyTest::TearDown();
  }
  // The lamps read their light settings.
  std::string extra_constants() override {
    std::string text = kvtools::read_text_file(std::filesystem::path(kvtest::source_dir()) /
                                               "content/RESOURCE/GAMEPLAY.RES.gameplay/UNIT");
    const size_t end = text.rfind("\n~");
    // Cuts the text before its last line that starts with a tilde but keeps the newline: "A\n~\n"
    // has end at 1 and gives "A\n".
    return end == std::string::npos ? text : text.substr(0, end + 1);
  }

  Firm& demo_firm(const char* building, i32 storeys, const char* layout_name, i32 tile) {
    const i16 type = building_res.search_by_name(building);
    EXPECT_GT(type, 0) << building;
    const Vector3 pos{float(tile * kTileSize + 128), float(tile * kTileSize + 128), 0};
    // Index 0 stands for no layout and leaves the storeys without rooms.
    const u16 layout = layout_name ? u16(firm_file_array.search(layout_name)) : 0;
    if (layout_name) {
      EXPECT_GT(layout, 0) << layout_name;
    }
    const i32 r = occupier_array.add_firm(city, pos, 0, u16(type), u16(storeys), u16(storeys), 1, 1, 1,
                                          u8(building_res[type].firm_type), "", 0, layout, 0);
    return *occupier_array[r]->as_firm();
  }
  static firmfile::Layout source(const char* name) {
    const std::filesystem::path p =
        std::filesystem::path(kvtest::source_dir()) / "content/FIRM" / (std::string(name) + ".FRM.layout");
    return kvtools::parse_firm_layout(kvtools::read_text_file(p), name);
  }
  // Every set and item of the file's storey stands on the restaurant's
  // storey; food-lift parts only where `lifts`.
  static void expect_furnished(const Firm& firm, const firmfile::Layout& layout, bool lifts) {
    for (size_t k = 0; k < layout.storeys.size(); ++k) {
      // The file lists its storeys from the top down: of two, k = 0 is storey 2 and k = 1 is
      // storey 1.
      const i32 n = i32(layout.storeys.size() - k);
      const Floor& f = *firm.get_floor(n);
      std::vector<std::string> have;
      for (i32 i = 1; i <= f.item_count(); ++i) have.push_back(item_res[f.get_item2(i)->item_id].name);
      for (const firmfile::ItemRecord& item : layout.storeys[k].items) {
        const i16 id = item_res.search_item(item.name);
        ASSERT_GT(id, 0) << item.name;
        const bool lift = item_res[id].item_class == 9;
        const auto at = std::find(have.begin(), have.end(), std::string(item_res[id].name));
        EXPECT_EQ(at != have.end(), !lift || lifts) << item.name << " on storey " << n;
        // A matched name is struck off, so two chairs of one kind in the file need two on the
        // storey. Names left over at the end are not an error.
        if (at != have.end()) have.erase(at);
      }
      EXPECT_EQ(f.extra_list_count(), i32(layout.storeys[k].sets.size())) << n;
    }
  }
  static i32 kinds_on(const Floor& f) {
    // One bit per room kind, however many rooms share it: kinds 1 and 4 give 2 | 16 = 18.
    i32 bits = 0;
    for (i32 i = 1; i <= f.room_count(); ++i) bits |= 1 << room_array[f.get_room(i)]->kind;
    return bits;
  }
  // The sweep finds nothing to take on any storey.
  static void expect_nothing_misplaced(const Firm& firm) {
    for (i32 n = 1; n <= firm.get_floor_count(); ++n) {
      Floor& f = *firm.get_floor(n);
      const i32 before = f.item_count();
      EXPECT_EQ(f.revalidate_items(true, true), 0) << n;
      EXPECT_EQ(f.item_count(), before) << n;
    }
  }

  u16 city = 0;
};

}  // namespace firmtest
