#pragma once
// What the customer tests share: a Steakhouse restaurant with its menu and
// the demo catalogue, a visitor of its city, the customer class registered
// for type 1, the meal periods and the customer constants.
#include <gtest/gtest.h>

#include "game/game_clock.h"
#include "game/tables/city_res.h"
#include "game/tables/game_play_const.h"
#include "world/city/city_array.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/pop_rank.h"
#include "world/food/food_menu_fixture.h"
#include "world/traffic/visitor.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_customer.h"

namespace customertest {

class CustomerTest : public foodtest::MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    register_customer_class();
    // No ranking of recipes that an earlier test's day left behind.
    pop_rank.deinit();
    saved_clock_ = clock_settings;
    saved_minute_ = game_clock.minute;
    // Breakfast 6-10, lunch 11-14, afternoon tea 14-17, dinner 17-22.
    const float hours[4][2] = {{6, 10}, {11, 14}, {14, 17}, {17, 22}};
    for (size_t i = 0; i < 4; ++i)
      clock_settings.periods[i] = {hours[i][0] * 60, hours[i][1] * 60, (hours[i][1] - hours[i][0]) * 60};
    fareciqm = farecior = fareciea = 1;
    farepric = foradimu = 0;
    popranbc = poprancb = 1;
    popranco = popranch = 0;
    dismfqmu = 1;
    minq_p = minq_pb = 0;
    firm = &menu_firm(3, &firm_record);
    auto* storey = new Floor;
    storey->init_for_firm(firm->record_no, 1, nullptr, Floor::ImageKind::flc);
    floor_array.add(storey);
    firm->storey_list.clear(0);
    firm->storey_list.add(&storey->floor_recno);
    City& c = *city_array[city];
    saved_price_level_ = city_res[c.city_res_id].price_level;
    saved_country_ = city_res[c.city_res_id].country_id;
    city_res[c.city_res_id].price_level = 1;
    misc.set_seed(7);
  }
  void TearDown() override {
    const City* c = city_array[city];
    if (c) {
      city_res[c->city_res_id].price_level = saved_price_level_;
      city_res[c->city_res_id].country_id = saved_country_;
    }
    unit_array.clear();
    pop_rank.deinit();
    register_unit_class(kUnitCustomer, nullptr);
    visitor_array.deinit();
    floor_array.deinit();
    clock_settings = saved_clock_;
    game_clock.minute = saved_minute_;
    // The constants set above (and by the tests) would reach the next suite.
    GamePlayConst::reset();
    MenuTest::TearDown();
  }
  std::string extra_constants() override {
    return order_constants() + "{GVISITOR}\n[will/go]50\n{LIGHT}\n[MAXRADIU]100\n" + MenuTest::extra_constants();
  }
  // ORDER keys read before the demo ones.
  virtual std::string order_constants() { return ""; }

  // A visitor of the test city with wishes that let it order anything.
  Visitor& add_visitor(u32* record = nullptr) {
    const u32 r = visitor_array.add(city);
    Visitor& v = *visitor_array[i32(r)];
    v.f.gender = 1;
    v.f.origin = Visitor::kLocal;
    v.f.budget_level = 1000;
    v.f.quality_expectation = 0;
    v.f.name[0] = 0;
    if (record) *record = r;
    return v;
  }
  // A customer on the restaurant's first storey for the visitor.
  UnitCustomer& add_customer(u32 visitor) {
    const i32 recno = unit_array.add(kUnitCustomer);
    EXPECT_GT(recno, 0);
    UnitCustomer& c = *unit_array[recno]->as_customer();
    c.f.floor = firm->get_floor_recno(1);
    c.init_class(0, visitor, 0);
    return c;
  }
  // A company recipe of a catalogue recipe whose type here is `type`, on
  // the menu at `price`; its menu index, 0 when the catalogue has none.
  i32 add_dish_of_type(i32 type, float price, i32 skip = 0) {
    for (i32 id = 1; id <= recipe_res.count(); ++id) {
      if (recipe_type_for_firm(recipe_res[id], firm) != type || skip-- > 0) continue;
      const u16 r = recipe(u16(id));
      return menu_of(*firm).add_dish(r, price, 1, 0, 0);
    }
    return 0;
  }
  void set_time(float hour) { game_clock.minute = hour * 60; }

  Firm* firm = nullptr;
  u16 firm_record = 0;

 private:
  ClockSettings saved_clock_;
  float saved_minute_ = 0;
  i32 saved_price_level_ = 0;
  i16 saved_country_ = 0;
};

}  // namespace customertest
