#pragma once
// What the item-table tests share: ITEM rows written field by field over
// the demo header, and a fixture holding the demo package with the tables
// the items look up (rooms, shadows, restaurant types, recipes).
#include <string>
#include <vector>

#include "game/table_fixture.h"
#include "game/tables/item_res.h"
#include "game/tables/recipe_res.h"

namespace itemtest {

struct ItemRow {
  std::string item_class = "KITCHEN";
  std::string type = "STOVE";
  std::string name = "STOVE1";
  std::string anim;
  int decoration = 0;
  int width = 1, depth = 1;
  std::string slots[4][3] = {{"1", "2", "N"}, {"0", "0", "NE"}, {"255", "255", "  "}, {"0", "0", "NW"}};
  std::string mirror_x = "Y", mirror_y = "N";
  std::string particle;
  std::string light[3] = {"1.50", "-2.25", "3.00"};
  std::string shadow;
  std::string shape;

  std::string csv() const {
    const auto quoted = [](const std::string& s) { return "\"" + s + "\""; };
    std::string row = item_class + "," + type + "," + name + ",,A thing," + anim + ",4," + std::to_string(decoration) +
                      ",6,7,12.50," + std::to_string(width) + "," + std::to_string(depth) + ",9,3,2";
    for (const auto& s : slots) row += "," + s[0] + "," + s[1];
    for (const auto& s : slots) row += "," + quoted(s[2]);
    row += "," + mirror_x + "," + mirror_y + "," + particle + ",";
    for (const auto& l : light) row += "," + l;
    row += ",15," + shadow + "," + shape + ",1,-1";
    return row + "\n";
  }
};

class ItemTablesTest : public tabletest::TablesTest {
 protected:
  void SetUp() override {
    TablesTest::SetUp();
    write_set();
    load_lookups();
  }
  void load_lookups() {
    room_res.init();
    shadow_res.init();
    firm_res.init_code();
    ingred_res.init();
    recipe_res.init();
  }
  std::string item_header() const { return csv.at("ITEM").substr(0, csv.at("ITEM").find('\n') + 1); }
  // The ITEM table of these rows alone.
  void put_items(const std::vector<ItemRow>& rows) {
    std::string text = item_header();
    for (const ItemRow& r : rows) text += r.csv();
    put("ITEM", text);
  }
};

}  // namespace itemtest
