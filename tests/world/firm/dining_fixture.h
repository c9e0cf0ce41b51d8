#pragma once
// A restaurant storey for the tests of dining places and item sets, with a
// tableware table of the test's own for the restaurant's cuisine.
#include <filesystem>
#include <string>
#include <vector>

#include "core/game_set.h"
#include "game/tables/item_res.h"
#include "game/tables/item_set_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/tableware_res.h"
#include "lib/dbf_writer.h"
#include "lib/set_writer.h"
#include "lib/table_csv.h"
#include "support/recording_game_seams.h"
#include "world/firm/firm_fixture.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/franchise.h"
#include "world/firm/group.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_set.h"
#include "world/firm/room.h"

namespace firmtest {

inline constexpr const char* kTablewareColumns =
    "ITEMTYPE:C:32,ITEM:C:20,CLASS:C:2,X:N:2,Y:N:2,FACE:C:1,FLAG1:C:1,FLAG2:C:1,ITEMTYPE2:C:32,ITEM2:C:20\n";

// The demo package with the rows of TABLWARE replaced by `rows` (none: the
// demo's own), and the table read again.
inline void load_tableware_rows(const std::string& rows) {
  namespace fs = std::filesystem;
  std::vector<kvtools::SetTable> tables;
  const auto source = fs::path(kvtest::source_dir()) / "content/RESOURCE/STD.SET.d";
  for (const auto& e : fs::directory_iterator(source)) {
    if (e.path().extension() != ".csv") continue;
    std::string text = kvtools::read_text_file(e.path());
    if (e.path().stem() == "BUILDING") text += "STEAK,LONGHALL,1,12,10,3,2\n";
    if (e.path().stem() == "TABLWARE" && !rows.empty()) text = kTablewareColumns + rows;
    tables.push_back({e.path().stem().string(), kvtools::make_dbf(kvtools::parse_table_csv(text))});
  }
  kvtest::write_file("RESOURCE/STD.SET", kvtools::make_set("STD", "Standard", tables));
  game_set.deinit();
  game_set.init();
  game_set.open_set(game_set.find_set("STD"));
  tableware_res.init();
}

class DiningTest : public FirmTest {
 protected:
  static constexpr const char* kTablewareHead = kTablewareColumns;

  void TearDown() override {
    item_array.deinit();
    item_set_array.deinit();
    floor_array.deinit();
    room_array.deinit();
    occupier_array.deinit();
    franchise_array.deinit();
    group_array.deinit();
    if (tableware_changed) use_tableware("");
    FirmTest::TearDown();
  }

  // The tableware rows replaced for this test only.
  void use_tableware(const std::string& rows) {
    load_tableware_rows(rows);
    tableware_changed = !rows.empty();
  }

  static i16 id_of(const char* name) {
    const i16 id = item_res.search_item(name);
    EXPECT_GT(id, 0) << name;
    return id;
  }

  // The ground storey of a steakhouse of the player's company.
  Floor& firm_floor() {
    if (!group_array[1]) group_array.add_group(1, "Harbour Foods", "HF", ColorRGBA(0, 128, 255, 255));
    if (!city) new_city(8, 8, &city);
    Firm& firm = add_firm(city, 1 + 2 * firms++, 1);
    firm.cuisine_class = u8(recipe_res.search_class("ST"));
    auto* f = new Floor;
    f->init_for_firm(firm.record_no, 1, nullptr, Floor::ImageKind::flc);
    floor_array.add(f);
    return *f;
  }

  template <class T>
  static T* as(i32 recno) {
    Item* item = item_array[recno];
    return item ? dynamic_cast<T*>(item) : nullptr;
  }

  RecordingViewApi views;
  SeamSwap<ViewApi> view_swap{view_api, install_view_api, views};
  u16 city = 0;
  i32 firms = 0;
  bool tableware_changed = false;
};

}  // namespace firmtest
