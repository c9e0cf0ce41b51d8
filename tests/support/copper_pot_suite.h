#pragma once
// A test on The Copper Pot of the built demo data, as the new game opens
// Harbourton: the tables, the clip sets, the restaurant constants and the
// layout files loaded, the restaurant open, in business and watched, and
// frames of 16 ms at speed 1. TearDown empties the unit array and what
// SetUp loaded; a test registers and forgets its own unit classes.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "app/sys.h"
#include "core/misc.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "game/seams/game_city_seam.h"
#include "game/seams/game_traffic_seam.h"
#include "game/tables/animation_res.h"
#include "game/tables/beverage_res.h"
#include "game/tables/city_res.h"
#include "game/tables/game_play_const.h"
#include "game/tables/model_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/staff_attrib.h"
#include "support/demo_city.h"
#include "support/demo_game_suite.h"
#include "support/test_support.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/city_game_link.h"
#include "world/firm/firm.h"
#include "world/firm/firm_file.h"
#include "world/firm/floor.h"
#include "world/firm/food_lift.h"
#include "world/firm/pop_rank.h"
#include "world/food/food_menu.h"
#include "world/food/food_order.h"
#include "world/food/recipe_array.h"
#include "world/traffic/traffic_links.h"
#include "world/traffic/visitor.h"
#include "world/staff/unit_porter.h"
#include "world/staff/unit_server.h"
#include "world/staff/unit_staff.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"
#include "world/traffic/walker.h"

namespace kvtest {

class CopperPotSuite : public DemoGameSuite {
 protected:
  CopperPotSuite(std::string folder, u32 seed) : DemoGameSuite(std::move(folder)), seed_(seed) {}
  void SetUp() override {
    DemoGameSuite::SetUp();
    if (!entered()) return;
    saved_speed_ = sys.speed, saved_elapsed_ = sys.elapsed_ms, saved_minute_ = game_clock.minute;
    misc.set_seed(seed_);
    load_demo_tables();
    after_tables();
    animation_res.init();
    model_res.init();
    firms.load_constants();
    group_array.init();
    game.create_groups();
    GameClock::load_settings();
    visitor_array.init();
    if (furnished) firm_file_array.scan();
    city = city_array.open_city_file(city_file);
    ASSERT_GT(city, 0);
    for (u16 o : city_array[city]->firms)
      if (Firm* f = restaurant_of(o); f && std::strcmp(f->get_name(), firm_name) == 0) pot = f;
    ASSERT_NE(pot, nullptr) << firm_name;
    ASSERT_EQ(pot->get_floor_count(), storeys);
    pot->open_state = kFirmOpen;
    pot->in_business = 1;
    if (watched) pot->sim_mode = 1;
    person_class = u16(model_res.search_class("CUST_M_ADULT"));
    ASSERT_GT(person_class, 0);
    sys.speed = 1;
    sys.elapsed_ms = 16;
  }
  void TearDown() override {
    if (!entered()) return;
    unit_array.clear();
    visitor_array.deinit();
    firm_file_array.deinit();
    animation_res.deinit();
    sys.speed = saved_speed_, sys.elapsed_ms = saved_elapsed_;
    game_clock.minute = saved_minute_;
    DemoGameSuite::TearDown();
  }

  // Runs once the demo tables are in, before anything reads them: a test
  // sets its own classes and constants here.
  virtual void after_tables() {}

  // A unit of the type made by the storey at (x, y), its clips those of
  // the demo's PERSON set.
  Unit& person(Floor& f, i32 type, i32 x, i32 y) {
    const u16 r = f.create_unit(type, x, y, nullptr, 0, 0, 0);
    EXPECT_GT(r, 0);
    Unit& u = *unit_array[r];
    u.f.look.model_class = person_class;
    u.choose_anim_set();
    EXPECT_NE(u.anim_set, nullptr);
    return u;
  }
  // Every unit off the restaurant's storeys.
  void remove_units() {
    for (i32 n = 1; n <= pot->get_floor_count(); ++n)
      for (Floor& f = *pot->get_floor(n); f.unit_count() > 0;) f.del_unit(f.unit_count());
  }
  // The first item of the storey that passes the test; null when none.
  template <class Test>
  static Item* first_item(const Floor& f, Test test) {
    for (i32 i = 1; i <= f.item_count(); ++i)
      if (Item* it = f.get_item2(i); it && test(*it)) return it;
    return nullptr;
  }

  // Its menu, made through the food code: a dish of each course type at 0.7
  // to 1.1 of the city's price level, each recipe ranked, and a cold and a
  // hot drink. The test deinits the ranks.
  void make_menu() {
    const i32 price_level = city_res[city_array[city]->city_res_id].price_level;
    ASSERT_GT(price_level, 0);
    FoodMenu& menu = *food_menu_array[pot->food_menu_recno];
    std::set<i32> types;
    for (i32 id = 1; id <= recipe_res.count(); ++id) {
      const i32 type = recipe_type_for_firm(recipe_res[id], pot);
      if (type < 1 || type > 5 || types.count(type)) continue;
      const u16 r = u16(recipe_array.add(u16(id), true, 0));
      ASSERT_GT(menu.add_dish(r, float(price_level) * (6.0f + float(type)) / 10.0f, 1, 0, 0), 0);
      pop_rank.add(r);
      types.insert(type);
    }
    ASSERT_EQ(types.size(), 5u);
    for (const char* drink : {"TEA", "BEER"}) {
      const u16 b = u16(beverage_res.search(drink));
      ASSERT_GT(b, 0);
      menu.add_beverage(b, beverage_res[b].price);
    }
  }

  // Another demo restaurant, set by a test's constructor.
  const char* city_file = "Harbourton.MAP";
  const char* firm_name = "The Copper Pot";
  i32 storeys = 2;
  // False leaves the restaurant in the mode the city opened it in.
  bool watched = true;
  // False opens the city before the layout files are listed, so the
  // restaurant stands empty until a test loads a layout itself.
  bool furnished = true;
  Firm* pot = nullptr;
  i32 city = 0;
  u16 person_class = 0;
  GameTrafficLink traffic;
  SeamSwap<GameTrafficSeam> traffic_swap{game_traffic_seam, install_game_traffic_seam, traffic};
  CityGameLink cities;
  SeamSwap<GameCitySeam> city_swap{game_city_seam, install_game_city_seam, cities};

 private:
  u32 seed_;
  i16 saved_speed_ = 0;
  u32 saved_elapsed_ = 0;
  float saved_minute_ = 0;
};

// The suite at noon with what staff serving there read: the game-play
// constants, the staff attributes and the food lift's settings. TearDown
// also drops the food orders and recipes a test made.
class CopperPotServiceSuite : public CopperPotSuite {
 protected:
  using CopperPotSuite::CopperPotSuite;
  void SetUp() override {
    CopperPotSuite::SetUp();
    if (!entered() || HasFatalFailure()) return;
    GamePlayConst::load();
    saved_attrib_ = staff_attrib;
    staff_attrib.load();
    load_food_lift_settings();
    game_clock.minute = 12 * 60;
  }
  void TearDown() override {
    if (!entered()) return;
    unit_array.clear();
    GamePlayConst::reset();
    food_order_array.deinit();
    recipe_array.deinit();
    staff_attrib = saved_attrib_;
    CopperPotSuite::TearDown();
  }
  // The kitchen and hall staff's constants as their classes start them: a
  // test that cooks and serves starts and ends with them.
  static void reset_service_constants() {
    UnitChef::reset_constants();
    reset_cook_methods();
    UnitServer::reset_constants();
    UnitPorter::reset_constants();
  }
  // A member of staff of skill 50 made by the storey at a free spot of the
  // room (0: anywhere), in the model class named (null: the demo's person).
  Unit& staff_in_room(Floor& f, i32 type, u16 room, const char* model = nullptr) {
    i32 x = 0, y = 0;
    EXPECT_TRUE(f.find_random_spot(x, y, room));
    Unit& u = person(f, type, x, y);
    if (model) {
      u.f.look.model_class = u16(model_res.search_class(model));
      u.choose_anim_set();
    }
    u.as_staff()->staff.skill = 50;
    return u;
  }

 private:
  StaffAttrib saved_attrib_{};
};

}  // namespace kvtest
