// A chef of The Copper Pot in the built demo data cooks a guest's steak
// from the order to the served course, frame by frame through COOK and
// PREPARE_FOOD with the kitchen's own tools; without its grill the order
// cannot be cooked and the kitchen is told.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/sys.h"
#include "core/misc.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "game/seams/game_city_seam.h"
#include "game/seams/game_traffic_seam.h"
#include "game/tables/animation_res.h"
#include "game/tables/building_res.h"
#include "game/tables/game_play_const.h"
#include "game/tables/game_play_res.h"
#include "game/tables/ingred_res.h"
#include "game/tables/item_res.h"
#include "game/tables/model_res.h"
#include "game/tables/recipe_res.h"
#include "support/copper_pot_suite.h"
#include "support/demo_city.h"
#include "support/demo_game_suite.h"
#include "support/test_support.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/city_game_link.h"
#include "world/city/occupier.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/firm_file.h"
#include "world/firm/floor.h"
#include "world/firm/group.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_place.h"
#include "world/firm/room.h"
#include "world/food/food_menu.h"
#include "world/food/food_order.h"
#include "world/food/inventory_array.h"
#include "world/food/recipe_array.h"
#include "world/traffic/traffic_links.h"
#include "world/traffic/visitor.h"
#include "world/traffic/walker.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"
#include "world/unit/unit_customer.h"
#include "world/unit/unit_fixture.h"
#include "world/unit/unit_order.h"

namespace {

constexpr i32 kGrillType = 16;
// A unit type the game gives no class of its own.
constexpr i32 kLeaverType = 10;

class ChefDemoCookTest : public kvtest::CopperPotSuite {
 protected:
  ChefDemoCookTest() : CopperPotSuite("chef_demo_cook", 9090) { watched = false, furnished = false; }
  void after_tables() override {
    register_chef_class();
    register_customer_class();
    UnitChef::reset_constants();
    reset_cook_methods();
    GamePlayConst::load();
  }
  void SetUp() override {
    CopperPotSuite::SetUp();
    if (!entered() || HasFatalFailure()) return;
    // Furnished from its layout, as a new game does.
    firm_file_array.init();
    const i32 layout = firm_file_array.search("DEMOHALL.FRM");
    ASSERT_GT(layout, 0);
    pot->load_layout_file(u16(layout));
    ground = pot->get_floor(1);
    for (i32 i = 1; i <= ground->room_count(); ++i)
      if (room_array[ground->get_room(i)]->kind == Room::kKitchen) kitchen = ground->get_room(i);
    game_clock.minute = 12 * 60;
  }
  void TearDown() override {
    if (!entered()) return;
    unit_array.clear();
    food_order_array.deinit();
    inventory_array.deinit();
    UnitChef::reset_constants();
    reset_cook_methods();
    GamePlayConst::reset();
    CopperPotSuite::TearDown();
    register_unit_class(kUnitChef, nullptr);
    register_unit_class(kUnitCustomer, nullptr);
  }

  // The first item of the type on the ground storey; 0 when none.
  i32 find_item(i32 type) const {
    for (i32 i = 1; i <= ground->item_count(); ++i)
      if (const Item* it = ground->get_item2(i); it && it->item_type == type) return it->item_recno;
    return 0;
  }
  i32 find_chair() const {
    for (i32 i = 1; i <= ground->item_count(); ++i)
      if (Item* it = ground->get_item2(i); it && it->as_dining_chair()) return it->item_recno;
    return 0;
  }
  // The chef in the kitchen, with the chef clips.
  UnitChef& hire_chef() {
    i32 x = 0, y = 0;
    EXPECT_TRUE(ground->find_random_spot(x, y, kitchen));
    UnitChef& c = *unit_array[ground->create_unit(kUnitChef, x, y, nullptr, 0, 0, 0)]->as_chef();
    c.f.look.model_class = u16(model_res.search_class("CHEF_M"));
    c.choose_anim_set();
    EXPECT_NE(c.anim_set, nullptr);
    return c;
  }
  // A seated guest who ordered the dish as its only course.
  UnitCustomer& guest_with_order(FoodMenuDish& dish, i32 type) {
    const u32 v = visitor_array.add(u16(city));
    UnitCustomer& g = *UnitCustomer::of(ground->create_unit(kUnitCustomer, 20, 20, nullptr, 0, v, 0));
    g.f.seat_item = u32(find_chair());
    g.head.meal_status = 3;
    g.tail.course_count = 1;
    g.course(1) = Course{dish.recipe, i8(type), 18, 0, Course::kOrdered, -1};
    EXPECT_GT(g.place_order(1, 1), 0);
    return g;
  }
  // One frame of the game at 16 ms; a game minute passes every 50.
  static void frame(Unit& u) {
    sys.game_ms += 16;
    game_clock.minute += 0.02f;
    u.process();
  }

  Floor* ground = nullptr;
  u16 kitchen = 0;
};

TEST_F(ChefDemoCookTest, ChefTasksDemoChefCooksASteakAtTheGrill) {
  UnitChef& chef = hire_chef();
  const u16 steak = u16(recipe_res.search("STEAK1"));
  ASSERT_GT(steak, 0);
  const RecipeStep step = recipe_res[steak].main_steps.steps[0];
  ASSERT_EQ(step.order, 31);
  ASSERT_EQ(step.tool, kGrillType);
  const i32 grill = find_item(kGrillType);
  ASSERT_GT(grill, 0);

  // The dish on the menu, cooked by this chef from its own stock.
  FoodMenu& menu = *food_menu_array[pot->food_menu_recno];
  PlayerGroup& company = *pot->player_group()->as_player_group();
  for (const RecipeIngredEntry& e : recipe_res[steak].ingredients) company.learn_ingredient(e.ingredient);
  const u16 recipe = u16(recipe_array.add(steak, true, 0));
  const i32 type = recipe_type_for_firm(recipe_res[steak], pot);
  FoodMenuDish& dish = *menu.get_dish(menu.add_dish(recipe, 18, 1, 0, u16(chef.f.record_no)));
  const u16 beef = u16(ingred_res.search("BEEF"));
  const RecipeInfo& info = recipe_res[steak];
  const float needed = ingred_res[beef].portion_to_purchase(info.get_ingredient(info.find_ingredient(beef)).amount);
  const i32 stock = chef.add_inventory(inventory_kind::ingredient, beef, needed * 3, 90, 1);
  dish.add_stock(chef.get_inventory(stock)->record);
  const float skill_before =
      chef.find_skill_entry(steak) ? chef.get_skill_entry(chef.find_skill_entry(steak))->skill : 0;

  UnitCustomer& guest = guest_with_order(dish, type);
  const i32 n = guest.course(1).food_order;
  FoodOrder& order = *food_order_array[n];
  ASSERT_EQ(order.validate(), FoodOrder::kValid);

  ItemPlace at;
  ASSERT_TRUE(ground->get_item_place(grill, at));
  i32 ux = 0, uy = 0, udir = 0;
  ASSERT_TRUE(at.get_use_position(ItemPlace::kPlain, ux, uy, udir, step.order, chef.f.room, 0));

  bool took = false, at_grill = false;
  i32 quality = -1;
  for (i32 frames = 0; frames < 40000 && order.state != 2; ++frames) {
    frame(chef);
    if (!took && order.state == 1) {
      took = true;
      quality = order.quality;
      EXPECT_EQ(order.chef, u16(chef.f.record_no));
      EXPECT_EQ(quality, recipe_array[recipe]->food_rating(u16(chef.f.record_no), 0, 1));
    }
    if (chef.f.cur_order.order == step.order && !at_grill && chef.f.action.action >= 147 &&
        chef.f.action.action <= 149) {
      at_grill = true;
      EXPECT_EQ(chef.cell_x(), ux);
      EXPECT_EQ(chef.cell_y(), uy);
      EXPECT_EQ(chef.f.cur_order.target, u32(grill));
      // 12 minutes x PREPARET 1.0 x CMGRILL 1.3, cut.
      EXPECT_EQ(chef.f.cur_order.argument, 15);
    }
  }
  ASSERT_TRUE(took);
  EXPECT_TRUE(at_grill);
  ASSERT_EQ(order.state, 2u);
  EXPECT_NEAR(order.cooked_at, game_clock.minute_of_day(), 0.05f);
  EXPECT_EQ(order.kitchen, chef.f.room);
  EXPECT_EQ(order.get_step(1), 31);
  EXPECT_EQ(u8(guest.course(1).rating), u8(quality & 0xFF));
  const float foodcons = float(gameplay_real(game_play_res.value("CHEFSKIL", "FOODCONS")));
  EXPECT_NEAR(chef.get_skill_entry(chef.find_skill_entry(steak))->skill, std::min(100.0f, skill_before + foodcons),
              0.01f);
  EXPECT_FLOAT_EQ(chef.get_inventory(stock)->amount, needed * 2);

  // Without the grill: the order is marked 6 and the kitchen is told.
  ground->remove_item_by_recno(grill, false, true);
  ASSERT_EQ(find_item(kGrillType), 0);
  const i32 messages = pot->messages.count();
  guest.course(1).state = Course::kOrdered;
  const i32 again = guest.place_order(1, 1);
  for (i32 frames = 0; frames < 40000 && food_order_array[again]->state == 0; ++frames) frame(chef);
  for (i32 frames = 0; frames < 200 && food_order_array[again]->state == 1; ++frames) frame(chef);
  EXPECT_EQ(food_order_array[again]->state, 6u);
  ASSERT_EQ(pot->messages.count(), messages + 1);
  EXPECT_EQ(pot->messages.get(messages + 1)->type, UnitChef::kMessageNoTool);
}

// Every tool the demo recipes' main steps and the drinks name stands in a
// kitchen (walled or open) of both demo restaurants with its use block free
// inside it.
TEST_F(ChefDemoCookTest, ChefTasksDemoKitchenToolsCanBeUsed) {
  const i16 type = building_res.search_by_name("DEMOGRILL");
  ASSERT_GT(type, 0);
  const i32 grill_layout = firm_file_array.search("DEMOGRILL.FRM");
  ASSERT_GT(grill_layout, 0);
  const Vector3 pos{float(2 * kTileSize + 128), float(2 * kTileSize + 128), 0};
  const i32 r = occupier_array.add_firm(u16(city), pos, 0, u16(type), 1, 1, pot->group_recno, 1, 1,
                                        u8(building_res[type].firm_type), "", 0, u16(grill_layout), 0);
  Firm& chez = *occupier_array[r]->as_firm();
  for (Floor* storey : {ground, chez.get_floor(1)}) {
    for (const auto& [tool, order] : {std::pair{20, 26}, {17, 34}, {16, 31}, {14, 36}}) {
      SCOPED_TRACE(testing::Message() << "storey " << storey->floor_recno << " tool " << tool);
      i32 item = 0;
      for (i32 i = 1; i <= storey->item_count() && !item; ++i)
        if (const Item* it = storey->get_item2(i); it && it->item_type == tool) item = it->item_recno;
      ASSERT_GT(item, 0);
      // Chefs take tools in a kitchen and in an open kitchen alike.
      const u16 room = item_array[item]->room_recno;
      ASSERT_TRUE(room_array[room] &&
                  (room_array[room]->kind == Room::kKitchen || room_array[room]->kind == Room::kNoWalls))
          << "room " << room;
      ItemPlace at;
      ASSERT_TRUE(storey->get_item_place(item, at));
      i32 x = 0, y = 0, dir = 0;
      ASSERT_TRUE(at.get_use_position(ItemPlace::kPlain, x, y, dir, order, room, 0));
      EXPECT_TRUE(storey->check_area(x, y, x + 1, y + 1, false));
      // Off a walled kitchen's block is its wall; an open kitchen's tool may
      // be used from the hall's floor beside it.
      if (room_array[room]->kind == Room::kKitchen) {
        EXPECT_EQ(storey->get_room_at(x, y), room);
        EXPECT_EQ(storey->get_room_at(x + 1, y + 1), room);
      }
      // A chef at the tool stands on no place a door is passed from: it held
      // the kitchen's one door shut while it cooked, or idled there.
      for (i32 i = 1; i <= storey->item_count(); ++i) {
        Item* door = storey->get_item2(i);
        if (!door || (!door->as_door() && !door->as_wall_door())) continue;
        ItemPlace d;
        door->get_place(d);
        i32 blocks[ItemPlace::kMaxUseBlocks][2];
        for (i32 b = d.collect_use_blocks(blocks) - 1; b >= 0; --b)
          EXPECT_FALSE(std::abs(blocks[b][0] - x) <= 1 && std::abs(blocks[b][1] - y) <= 1)
              << "door " << door->item_recno << " passed from " << blocks[b][0] << "," << blocks[b][1];
      }
    }
  }
}

// The kitchen filled with idle cooks and one unit deep inside that wants
// out to the hall: the cooks in its way are asked to make way and, finding
// no free block in the room, step out to the hall, so the unit gets out (a
// cook standing on where its wander failed kept the unit that asked shut in
// for good).
TEST_F(ChefDemoCookTest, ChefTasksDemoCooksInAFullKitchenMakeWayForOneLeaving) {
  register_unit_class(kLeaverType, [] { return static_cast<Unit*>(new unittest::RecordingUnit); });
  i32 x = 0, y = 0;
  // The walker at the kitchen's block farthest from its door.
  ItemPlace door;
  for (i32 i = 1; i <= ground->item_count() && !door.item; ++i)
    if (Item* it = ground->get_item2(i); it && it->as_wall_door() && it->room_recno == kitchen) it->get_place(door);
  ASSERT_NE(door.item, nullptr);
  i32 far = -1;
  for (i32 cx = 0; cx < ground->width() - 1; ++cx)
    for (i32 cy = 0; cy < ground->height() - 1; ++cy)
      if (ground->get_room_at(cx, cy) == kitchen && ground->get_room_at(cx + 1, cy + 1) == kitchen &&
          ground->check_area(cx, cy, cx + 1, cy + 1, false) && std::abs(cx - door.x1) + std::abs(cy - door.y1) > far)
        far = std::abs(cx - door.x1) + std::abs(cy - door.y1), x = cx, y = cy;
  ASSERT_GE(far, 0);
  Unit& leaving = *unit_array[ground->create_unit(kLeaverType, x, y, nullptr, 0, 0, 0)];
  leaving.update_room();
  ASSERT_EQ(leaving.f.room, kitchen);
  leaving.f.task.task = unittest::RecordingUnit::kFirstTask;
  std::vector<Unit*> cooks;
  while (cooks.size() < 24 && ground->find_random_spot(x, y, kitchen)) cooks.push_back(&hire_chef());
  ASSERT_GE(cooks.size(), 4u);
  ASSERT_FALSE(ground->find_random_spot(x, y, kitchen));
  i32 hall_x = 0, hall_y = 0;
  ASSERT_TRUE(ground->find_random_spot(hall_x, hall_y, 0));
  const auto go = [&] { leaving.go_to(UnitDestination::set(ORDER_MOVE, 0, i16(hall_x), i16(hall_y), 0)); };
  go();
  i32 frames = 0;
  for (; frames < 30000 && leaving.f.room == kitchen; ++frames) {
    sys.game_ms += 16;
    game_clock.minute += 0.02f;
    leaving.process();
    for (Unit* c : cooks) c->process();
    // Its walk given up, it sets out again, as a task would.
    if (leaving.f.cur_order.order == ORDER_STOP && leaving.is_at_rest()) go();
  }
  EXPECT_NE(leaving.f.room, kitchen) << "still in the kitchen at " << leaving.cell_x() << "," << leaving.cell_y()
                                     << " after " << frames << " frames";
  register_unit_class(kLeaverType, nullptr);
}

// A hired chef whose body model shares its first nine letters with a
// marker item wears that item on its head from the start.
TEST_F(ChefDemoCookTest, UnitChefHeadAccessoryFromTheBodyModel) {
  const auto body_named = [](const char* name) {
    for (i32 i = 1; i <= model_res.body_count(); ++i)
      if (std::strcmp(model_res.get_body(i)->name, name) == 0) return i;
    return 0;
  };
  const i32 hat = item_res.add_item_record(14, 80, "BODY_CHEF_HAT", 1, 1, "");
  struct Row {
    const char* body;
    u32 staff;
    i32 worn;
  };
  for (const Row& r : {Row{"BODY_CHEF_M", 3, hat}, {"BODY_CHEF_M", 0, 0}, {"BODY_COAT_M", 3, 0}}) {
    SCOPED_TRACE(testing::Message() << r.body << " staff " << r.staff);
    UnitLook look;
    look.model = u16(body_named(r.body));
    ASSERT_GT(look.model, 0);
    Unit& u = *unit_array[unit_array.add(kUnitChef)];
    u.init(kUnitChef, ground->floor_recno, 5, 17, look, r.staff);
    i32 worn = 0;
    for (const UnitProp& p : u.props[0])
      if (const Item* it = p.item && p.place == UnitProp::kHead ? item_array[i32(p.item)] : nullptr) {
        worn = it->item_id;
        EXPECT_EQ(p.fade, 10);
      }
    EXPECT_EQ(worn, r.worn);
  }
}

}  // namespace
