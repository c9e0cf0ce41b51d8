// The staff panel's chef pages and commands on The Copper Pot of the title
// world: the inventory with its trash buttons, the status page with the
// cooking queue, the mysterious-item page and the item command, transfers
// to another restaurant of the company, apprentices and assignments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "core/misc.h"
#include "platform/bytes.h"
#include "game/tables/city_res.h"
#include "game/tables/game_play_res.h"
#include "game/tables/ingred_res.h"
#include "game/tables/mysterious_item_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/supplier_res.h"
#include "play/panels/manage/recipe_in.h"
#include "play/panels/staff_fixture.h"
#include "world/city/city_array.h"
#include "world/food/food_menu.h"
#include "world/food/food_order.h"
#include "world/food/inventory_array.h"
#include "world/food/recipe_array.h"
#include "world/unit/unit_captain.h"
#include "world/staff/unit_server.h"

namespace {

using namespace stafftest;

// Fixture for the staff panel tests. It borrows global state (the panel, the game's campaign and
// stage, the item stock, the pot's menu and orders), so SetUp keeps a copy of what it replaces and
// TearDown writes it back. Tests set a page with open_on, draw it with settle, then check the
// texts gathered in log, pixels of the back buffer or the game records.
class StaffChefPagesTest : public StaffPanelTest {
 protected:
  void SetUp() override {
    StaffPanelTest::SetUp();
    // When the base fixture skips, this stops before anything has been saved or replaced.
    if (IsSkipped()) return;
    chef_panel.text_log = &log;
    // The copies have to be taken before the next line overwrites campaign and stage; the row
    // count is saved because a transfer test narrows that list.
    saved_campaign = game.campaign, saved_stage = game.stage, saved_rows = chef_panel.rest_list_rows;
    game.campaign = 0, game.stage = 0;
    // The stock is copied entry by entry, positions counting from 1, and then emptied, so a test
    // that gives four items finds exactly four.
    for (i32 i = 1; i <= mysterious_item_array.size(); ++i) saved_items.push_back(mysterious_item_array[i]);
    mysterious_item_array.deinit();
    menu = food_menu_array[pot->food_menu_recno];
    // A fatal failure in SetUp keeps the test body from running, but TearDown still runs. That is
    // why the cleanup tests menu for null before using it.
    ASSERT_NE(menu, nullptr);
    // A dish to order and cook, when the menu has none.
    for (i32 r = 1; menu->dish_count() == 0 && r <= recipe_array.size(); ++r)
      if (!recipe_array.is_deleted(r) && recipe_array[r]) added_dish = menu->add_dish(u16(r), 10.0f, 1, 0, 0);
    ASSERT_GT(menu->dish_count(), 0);
    // Taken after a dish may have been added, so the vector has one entry per dish of the menu as
    // the test sees it; the dish at position i is stored at i - 1.
    for (i32 i = 1; menu && i <= menu->dish_count(); ++i) saved_dish_units.push_back(menu->get_dish(i)->unit);
  }
  void TearDown() override {
    if (!IsSkipped()) {
      // The panel outlives the fixture, while log is destroyed with it, so the pointer to it has
      // to be taken away here.
      chef_panel.text_log = nullptr;
      chef_panel.tab = ChefIn::TAB_CHEF;
      game.campaign = saved_campaign, game.stage = saved_stage;
      chef_panel.rest_list_rows = saved_rows;
      // Only orders recorded by add_order are removed; those the pot had before stay. The walk
      // goes from the last position down, so a removal cannot shift an entry still to be visited.
      for (i32 i = pot->get_food_order_count(); i >= 1; --i)
        if (std::count(orders.begin(), orders.end(), pot->get_food_order(i))) pot->del_food_order(i);
      // The cooks are written back by position, so this must run while the menu still has the
      // dishes it had when they were saved. The dish added by SetUp is removed only afterwards.
      for (i32 i = 1; menu && i <= menu->dish_count(); ++i) menu->get_dish(i)->unit = saved_dish_units[size_t(i - 1)];
      if (added_dish) menu->remove_dish(added_dish, true);
      // Whatever the test left in stock goes first, otherwise the saved entries would be added on
      // top of it.
      mysterious_item_array.deinit();
      for (const MysteriousItemStock& s : saved_items) mysterious_item_array.add(i32(s.item), s.count);
      // The status test leaves the recipe book open after its picture click.
      if (recipe_menu_interface.is_open()) recipe_menu_interface.close();
      // The buttons a test armed by hand are as the panel leaves them.
      ChefIn& p = chef_panel;
      for (Button2D* b : {&p.btn_take_apprentice_yes, &p.btn_release_apprentice_yes, &p.btn_item_yes})
        b->show(), b->disable();
      for (Button2D* b : {&p.btn_assign_auto, &p.btn_assign_first, &p.btn_assign_second}) b->show();
    }
    StaffPanelTest::TearDown();
  }
  // Puts the panel straight on a tab, view and person by writing its fields, opening it first if
  // it is closed. No command button of the page is clicked, so a test that needs rebuilt buttons
  // or an armed confirmation calls build_inventory, build_item_buttons or arm_only itself.
  void open_on(i16 tab, i16 view, u16 person) {
    if (!chef_panel.is_open()) open_by_f6();
    chef_panel.tab = tab, chef_panel.view = view;
    (tab == ChefIn::TAB_CHEF ? chef_panel.btn_chef_tab : chef_panel.btn_staff_tab).push();
    if (tab == ChefIn::TAB_CHEF)
      chef_panel.sel_chef = i16(person), chef_panel.chef_auto_selected = 1;
    else
      chef_panel.sel_staff = i16(person), chef_panel.staff_auto_selected = 1;
  }
  // Draws twice: the first frame lets the panel take up the changed state, then the log is
  // emptied, so that afterwards it holds the texts of one settled frame only.
  void settle() {
    frame();
    log.clear();
    frame();
  }
  // True when a logged text equals this one in full. A negative x or y, the default, leaves that
  // coordinate unchecked, so one can ask for a text anywhere or at an exact place.
  bool wrote(const std::string& text, i16 x = -1, i16 y = -1) const {
    return std::any_of(log.begin(), log.end(), [&](const ChefText& t) {
      return t.text == text && (x < 0 || t.x1 == x) && (y < 0 || t.y1 == y);
    });
  }
  static std::string chefin(i32 n) { return txt_chefin.get_text("CHEFIN", n); }
  // A waiting order of the pot for the menu's dish; edited by `change`.
  template <class Change>
  i32 add_order(Change&& change) {
    FoodOrder o;
    o.live = 1;
    o.dish = menu->get_dish(1);
    o.recipe = o.dish->recipe;
    o.firm = u16(pot->record_no);
    // Times rise with the number of orders kept, 100 for the first and 102 for the third, so
    // orders added in a row differ in time. The change runs after all defaults and may override
    // each of them.
    o.ordered_at = float(100 + orders.size());
    change(o);
    const i32 r = pot->add_food_order(o);
    // Kept by record number, not by position in the pot, because positions can move when other
    // orders are removed; TearDown looks for these numbers.
    orders.push_back(u16(r));
    return r;
  }
  i32 add_order() {
    return add_order([](FoodOrder&) {});
  }
  // Pixels of the last frame in the rectangle close to the colour.
  static i32 pixels_near(i32 x1, i32 y1, i32 x2, i32 y2, u32 rgb) {
    i32 n = 0;
    for (u32 c : kvtest::back_buffer_pixels(x1, y1, x2, y2)) {
      const i32 dr = i32(c >> 16 & 0xFF) - i32(rgb >> 16 & 0xFF), dg = i32(c >> 8 & 0xFF) - i32(rgb >> 8 & 0xFF),
                db = i32(c & 0xFF) - i32(rgb & 0xFF);
      // Adds the differences of the three channels and counts the pixel when the sum is below 24.
      // A pixel 0x4A3422 against 0x46301E gives 4 + 4 + 4 = 12 and counts.
      n += std::abs(dr) + std::abs(dg) + std::abs(db) < 24;
    }
    return n;
  }
  // The one confirmation a page shows, as entering it by its command
  // leaves the others off (several share a place on the panel).
  static void arm_only(Button2D& yes) {
    ChefIn& p = chef_panel;
    for (Button2D* b :
         {&p.btn_hire_yes, &p.btn_hire_no, &p.btn_fire_yes, &p.btn_fire_no, &p.btn_raise_yes, &p.btn_raise_no,
          &p.btn_transfer_yes, &p.btn_transfer_no, &p.btn_take_apprentice_yes, &p.btn_take_apprentice_no,
          &p.btn_release_apprentice_yes, &p.btn_release_apprentice_no, &p.btn_item_yes, &p.btn_item_no})
      b->disable();
    // Enabled after the loop, since the wanted button is usually one of those the loop has just
    // disabled.
    yes.enable();
    yes.paint(7);
  }
  i32 give_item(const char* code, i32 count) { return mysterious_item_array.add_by_code(code, count); }

  std::vector<ChefText> log;
  std::vector<MysteriousItemStock> saved_items;
  std::vector<u16> saved_dish_units;
  // Record numbers of the orders made by add_order, which TearDown deletes from the pot.
  std::vector<u16> orders;
  FoodMenu* menu = nullptr;
  // Stays 0 when the menu already had a dish, and then TearDown removes none.
  i32 added_dish = 0;
  decltype(game.campaign) saved_campaign{};
  decltype(game.stage) saved_stage{};
  i16 saved_rows = 0;
};

// The two colours differ by 20 + 16 + 10 = 46, well over the limit of 24 in pixels_near, so a slot
// drawn in exactly one of them is not counted as the other.
constexpr u32 kSlotDark = 0x46301E, kSlotLight = 0x5A4028;

// ---- inventory --------------------------------------------------------------------

TEST_F(StaffChefPagesTest, StaffInventorySlotsRangeAndQualityBars) {
  const u16 chef = hire_new(kUnitChef);
  ASSERT_GT(chef, 0);
  UnitChef* ch = unit_array[chef]->as_chef();
  open_on(ChefIn::TAB_CHEF, ChefIn::VIEW_INVENTORY, chef);
  const i32 rows = chef_panel.inventory_rows;
  // The rest of the test relies on this number: it fixes which slot is the last one and how many
  // entries fill the list without a range.
  ASSERT_EQ(rows, 14);
  chef_panel.build_inventory();
  settle();
  // Empty: every slot drawn, dark and light by turns, no range.
  EXPECT_EQ(chef_panel.sb_inventory.last, 0);
  // Slots are 32 pixels high from y 256, so this samples slot 0 and the next line slot 1. Both
  // corners are included, which makes 71 x 11 = 781 pixels, of which more than 500 must match.
  EXPECT_GT(pixels_near(30, 258, 100, 268, kSlotDark), 500);
  EXPECT_GT(pixels_near(30, 290, 100, 300, kSlotLight), 500);
  // The last slot has index 13, an odd one, so it is light like slot 1; its sample begins at 256 +
  // 416 + 2 = 674.
  EXPECT_GT(pixels_near(30, 256 + 32 * (rows - 1) + 2, 100, 256 + 32 * (rows - 1) + 12, kSlotLight), 500);

  const i16 ingredient = 1;
  ASSERT_TRUE(ingred_res.has_id(ingredient));
  // Stock of the same ingredient and quality merges into one entry, so each quality here differs.
  // Three entries now and eleven from the next loop, with qualities 13 to 23, fill the 14 rows
  // exactly.
  for (u16 q : {100, 150, 50}) ch->add_inventory(1, ingredient, 1.0f, q, 1.0f);
  for (i32 i = 3; i < rows; ++i) ch->add_inventory(1, ingredient, 1.0f, u16(10 + i), 1.0f);
  chef_panel.build_inventory();
  EXPECT_EQ(chef_panel.sb_inventory.last, 0);
  EXPECT_EQ(chef_panel.trash_buttons.size(), size_t(rows));
  ch->add_inventory(1, ingredient, 1.0f, 99, 1.0f);
  chef_panel.build_inventory();
  // The fifteenth entry is one too many for the rows: 15 - 14 + 1 = 2, while a list that just fits
  // has a range of 0.
  EXPECT_EQ(chef_panel.sb_inventory.last, 2);
  settle();
  // Quality 100 and above fill the 40-pixel bar; 50 fills half.
  auto bar = [](i32 slot) {
    // One line of pixels through the bar, 24 below the top of the slot: y 280 for slot 0 and 344
    // for slot 2. Pixels with a green value above 140 are counted as filled.
    const i32 y = 256 + 32 * slot + 24;
    i32 n = 0;
    for (u32 c : kvtest::back_buffer_pixels(100, y, 160, y)) n += (c >> 8 & 0xFF) > 140;
    return n;
  };
  const i32 full = bar(0);
  EXPECT_NEAR(full, 40, 1);
  // Quality 150 must give the same length as 100, which shows that the bar is capped and does not
  // run past its 40 pixels.
  EXPECT_EQ(bar(1), full);
  EXPECT_NEAR(bar(2), 20, 1);
}

TEST_F(StaffChefPagesTest, StaffInventoryNamesAmountsAndTrash) {
  const u16 chef = hire_new(kUnitChef);
  ASSERT_GT(chef, 0);
  UnitChef* ch = unit_array[chef]->as_chef();
  // An ingredient the super supplier lists, and one bought by weight:
  // 1,500 g (1.5 kg) is written as 1 kilogram.
  i16 super = 0, weighed = 0;
  float amount_held = 0;
  // Takes the first ingredient that fits each need. The supplier lookup stands before the
  // continue, so the search for it goes on after a weighed ingredient has been found.
  for (i16 id = 1; id <= ingred_res.count(); ++id) {
    if (!super && supplier_res.find_super_ingredient(id, 100.0f)) super = id;
    const i32 u = ingred_res[id].purchase_unit;
    // The purchase unit is checked against 1 to unit_count before unit_info is asked about it.
    if (weighed || u < 1 || u > ingred_res.unit_count()) continue;
    const char* symbol = ingred_res.unit_info(u).symbol;
    if (std::strcmp(symbol, "G") == 0) weighed = id, amount_held = 1500.0f;
    if (std::strcmp(symbol, "KG") == 0) weighed = id, amount_held = 1.5f;
  }
  ASSERT_GT(super, 0);
  ASSERT_GT(weighed, 0);
  // The same ingredient is added at quality 100 here and at 99 two lines on. They stay separate
  // entries in slots 0 and 2, the first written with the supplier's name and the other with the
  // plain ingredient name.
  ch->add_inventory(1, u16(super), 2.0f, 100, 1.0f);
  ch->add_inventory(1, u16(weighed), amount_held, 60, 1.0f);
  ch->add_inventory(1, u16(super), 2.0f, 99, 1.0f);
  open_on(ChefIn::TAB_CHEF, ChefIn::VIEW_INVENTORY, chef);
  chef_panel.build_inventory();
  settle();
  EXPECT_TRUE(wrote(chefin(57), 24, 238));
  EXPECT_TRUE(wrote(supplier_res.find_super_ingredient(super, 100.0f), 34, 258));
  EXPECT_TRUE(wrote(ingred_res[super].name, 34, 258 + 64));
  float amount = 0;
  i32 unit = 0;
  ingred_res.to_display_units_from_purchase(amount_held, weighed, amount, unit);
  // The expected text is only right if the amount was converted to kilograms, whether it was held
  // as 1500 grams or 1.5 kilograms; the 1.5 is then written without its fraction.
  ASSERT_STREQ(ingred_res.unit_info(unit).symbol, "KG");
  EXPECT_TRUE(wrote(std::string("1 ") + ingred_res.unit_info(unit).name, 34, 256 + 32 + 18));
  panelstest::expect_texts_read("inventory");

  // Scrolled down, the second entry thrown away: it goes, the chef leaves
  // the dish it cooked with its stock, the list starts at the top again.
  ASSERT_NE(menu, nullptr);
  menu->get_dish(1)->unit = chef;
  // (Stock of one quality merges: each entry a quality of its own.)
  for (u16 q = 20; q < 98 && ch->inventory_count() < chef_panel.inventory_rows + 2; ++q)
    ch->add_inventory(1, u16(super), 1.0f, q, 1.0f);
  const i32 held = ch->inventory_count();
  chef_panel.build_inventory();
  // Position 0 is the top, so position 1 hides the first entry and puts the second in the first
  // slot. Trash buttons are numbered by entry and not by visible slot, which is why button 2 is
  // clicked below.
  chef_panel.sb_inventory.set_pos(1);
  ASSERT_EQ(chef_panel.sb_inventory.pos, 1);
  frame();
  // Both record numbers are read before the click, because afterwards the second entry is gone
  // from the chef's list and could not be named.
  const u16 first = ch->inventory[0], second = ch->inventory[1];
  click(*chef_panel.get_trash_button(2));
  EXPECT_EQ(ch->inventory_count(), held - 1);
  // The record itself has to be freed, not only dropped from the chef's list.
  EXPECT_TRUE(inventory_array.is_deleted(second));
  EXPECT_EQ(ch->inventory[0], first);
  EXPECT_EQ(menu->get_dish(1)->unit, 0);
  EXPECT_EQ(chef_panel.trash_buttons.size(), size_t(held - 1));
  EXPECT_EQ(chef_panel.sb_inventory.pos, 0);
  EXPECT_EQ(chef_panel.view, ChefIn::VIEW_INVENTORY);
}

// ---- status and queue ----------------------------------------------------------------

TEST(StaffStatusRules, StarsAndClocks) {
  // Kind 1 is a full star and 2 a half one, so 3.5 stars give 1, 1, 1, 2. The function returns how
  // many kinds it wrote, and only that many of the five places are compared.
  struct Case {
    float stars;
    bool half;
    std::vector<u8> kinds;
  };
  for (const Case& c : {Case{3.5f, true, {1, 1, 1, 2}}, Case{5.0f, false, {1, 1, 1, 1, 1}}, Case{0.0f, false, {}},
                        Case{0.5f, true, {2}}}) {
    u8 kinds[5] = {};
    const i32 n = ChefIn::star_kinds(c.stars, c.half, kinds);
    EXPECT_EQ(std::vector<u8>(kinds, kinds + n), c.kinds) << c.stars;
  }
  const i32 N = 10;
  struct Clock {
    i32 t, clocks;
  };
  // The number of clocks is the time divided by N, rounded up and capped at five: with N at 10, a
  // time of 10 gives 1, 11 gives 2, 41 gives 5 and 400 still gives 5.
  for (const Clock& c :
       {Clock{0, 0}, Clock{1, 1}, Clock{N, 1}, Clock{N + 1, 2}, Clock{4 * N, 4}, Clock{4 * N + 1, 5}, Clock{40 * N, 5}})
    EXPECT_EQ(ChefIn::status_clocks(c.t, N), c.clocks) << c.t;
}

TEST_F(StaffChefPagesTest, StaffStatusGaugeTextsAndPictureClick) {
  const u16 chef = hire_new(kUnitChef);
  ASSERT_GT(chef, 0);
  ASSERT_NE(menu, nullptr);
  UnitChef* ch = unit_array[chef]->as_chef();
  open_on(ChefIn::TAB_CHEF, ChefIn::VIEW_STATUS, chef);
  settle();
  // Idle: the name in the not-cooking line; a picture click does nothing.
  EXPECT_TRUE(wrote(chefin(58), 24, 238));
  EXPECT_TRUE(wrote(txt_chefin.get_text("CHEFIN", 20, ch->get_name()), 24, 252));
  click(40, 280);
  EXPECT_FALSE(recipe_menu_interface.is_open());
  EXPECT_TRUE(chef_panel.is_open());

  // Cooking: the skill gauge grows with the chef's skill for the dish.
  const FoodMenuDish* dish = menu->get_dish(1);
  const Recipe* R = recipe_array[dish->recipe];
  ASSERT_NE(R, nullptr);
  const i32 order = add_order([](FoodOrder& o) { o.state = 2; });
  // The chef is tied to the order by both its record number and its time, so the two fields are
  // set together.
  ch->c.order = u16(order), ch->c.order_minute = food_order_array[order]->ordered_at;
  // With all type skills at zero, the skill reported for the recipe is that of the entry added
  // below; the ASSERT_EQ in the loop confirms it before any pixel is counted.
  std::fill(std::begin(ch->c.type_skills), std::end(ch->c.type_skills), 0.0f);
  struct Gauge {
    float skill;
    i32 width;
  };
  for (const Gauge& g : {Gauge{100, 72}, Gauge{50, 36}}) {
    // The second round finds the entry of the first and removes it, so the gauge shows the new
    // skill alone. Skill entries go by the recipe's catalogue id, while get_recipe_skill takes its
    // record number.
    if (const i32 had = ch->find_skill_entry(R->catalogue_id)) ch->remove_skill(had);
    ASSERT_GT(ch->add_skill(R->catalogue_id, g.skill), 0);
    i32 s = 0;
    ch->get_recipe_skill(R->record, false, s);
    ASSERT_EQ(s, i32(g.skill));
    settle();
    i32 gauge = 0;
    // Counts pixels with much red and little blue along the line y 320. A skill of 100 fills 72
    // pixels and 50 fills half of that, 36.
    for (u32 c : kvtest::back_buffer_pixels(60, 320, 150, 320)) gauge += (c >> 16 & 0xFF) > 150 && (c & 0xFF) < 110;
    EXPECT_NEAR(gauge, g.width, 1) << g.skill;
    panelstest::expect_texts_read("status");
  }
  EXPECT_TRUE(wrote(chefin(19), 24, 252));
  EXPECT_TRUE(wrote(R->name, 68, 268));
  EXPECT_TRUE(wrote(misc.format_int(R->food_rating(chef, 0, 1), 3), 138, 360));

  // The picture opens the recipe book on the dish's recipe.
  click(40, 280);
  // The click swaps one panel for the other: the book opens on the recipe by record number and the
  // staff panel closes.
  EXPECT_TRUE(recipe_menu_interface.is_open());
  EXPECT_EQ(recipe_menu_interface.recipe, R->record);
  EXPECT_FALSE(chef_panel.is_open());
}

TEST_F(StaffChefPagesTest, StaffStatusQueueSkipsTakenHeldAndDishlessOrders) {
  const u16 chef = hire_new(kUnitChef);
  ASSERT_GT(chef, 0);
  ASSERT_NE(menu, nullptr);
  open_on(ChefIn::TAB_CHEF, ChefIn::VIEW_STATUS, chef);
  // The pot may already have orders waiting, so every later count is measured from this number.
  const i32 before = chef_panel.queue_orders(nullptr);
  const i32 a = add_order();
  // Each of these three differs from a plain waiting order in one respect: its state, its unit
  // flag, or having neither recipe nor dish. One alone must be enough to keep it out of the queue.
  add_order([](FoodOrder& o) { o.state = 1; });
  add_order([](FoodOrder& o) { o.unit_flag = 1; });
  add_order([](FoodOrder& o) { o.recipe = 0, o.dish = nullptr; });
  const i32 b = add_order();
  std::vector<const FoodOrder*> queue;
  EXPECT_EQ(chef_panel.queue_orders(&queue), before + 2);
  ASSERT_GE(queue.size(), 2u);
  EXPECT_EQ(queue[queue.size() - 2], food_order_array[a]);
  EXPECT_EQ(queue.back(), food_order_array[b]);
  settle();
  // The two rows stand one under the other, without a gap.
  const std::string name = recipe_res[recipe_array[menu->get_dish(1)->recipe]->catalogue_id].name;
  // Row tops are 20 pixels apart from y 413. With no earlier orders the first order stands at 413
  // and this one at 433, so a skipped order that left an empty row would push it lower.
  EXPECT_TRUE(wrote(name, 61, i16(413 + 20 * (before + 1))));
  EXPECT_TRUE(wrote(misc.format_short(i16(before + 2), 1), 164, i16(chef_panel.lists_bottom - 19)));

  // One order more than the rows: the range ends at 2.
  while (chef_panel.queue_orders(nullptr) <= chef_panel.queue_rows) add_order();
  frame();
  // The range follows the same rule as the inventory's: one order more than there are rows gives 1
  // + 1 = 2.
  EXPECT_EQ(chef_panel.sb_queue.last, chef_panel.queue_orders(nullptr) - chef_panel.queue_rows + 1);
  while (chef_panel.queue_orders(nullptr) > chef_panel.queue_rows + 1) {
    pot->del_food_order(pot->get_food_order_count());
    orders.pop_back();
  }
  frame();
  EXPECT_EQ(chef_panel.sb_queue.last, 2);
}

TEST_F(StaffChefPagesTest, StaffStatusOrderOfADeletedRecipeIsNotCooking) {
  const u16 chef = hire_new(kUnitChef);
  ASSERT_GT(chef, 0);
  ASSERT_NE(menu, nullptr);
  UnitChef* ch = unit_array[chef]->as_chef();
  // This recipe number lies beyond the end of the recipe array, so the lookup finds none although
  // the order itself exists and still points to a dish.
  const i32 order = add_order([](FoodOrder& o) { o.state = 2, o.recipe = u16(recipe_array.size() + 7); });
  ch->c.order = u16(order), ch->c.order_minute = food_order_array[order]->ordered_at;
  open_on(ChefIn::TAB_CHEF, ChefIn::VIEW_STATUS, chef);
  settle();
  EXPECT_EQ(chef_panel.cooking_order(nullptr), nullptr);
  EXPECT_TRUE(wrote(txt_chefin.get_text("CHEFIN", 20, ch->get_name()), 24, 252));
  click(40, 280);
  EXPECT_FALSE(recipe_menu_interface.is_open());
}

// ---- the item page -------------------------------------------------------------------

TEST_F(StaffChefPagesTest, StaffItemsRowsKindsChoiceAndTitle) {
  const u16 chef = hire_new(kUnitChef), waiter = hire_new(kUnitServer);
  ASSERT_GT(chef, 0);
  ASSERT_GT(waiter, 0);
  for (const char* code : {"CHEFHAT", "TEAPOT", "NAMETAG", "COOKBOOK"}) ASSERT_GT(give_item(code, 1), 0);
  open_on(ChefIn::TAB_STAFF, ChefIn::VIEW_ITEM, waiter);
  // Stock positions count from 1 and the buttons from 0, hence the hat - 1 in the lines below.
  const i32 hat = mysterious_item_array.find(mysterious_item_res.search("CHEFHAT"));
  chef_panel.build_item_buttons();
  EXPECT_EQ(chef_panel.mi_count, 4);
  EXPECT_EQ(chef_panel.sb_item.last, 0);
  // The page is open for a waiter, whom the chef's hat does not suit. After the switch to the
  // chef, enable_item_buttons alone is enough to free the row, without building the buttons again.
  EXPECT_FALSE(chef_panel.mi_buttons[size_t(hat - 1)].enabled);
  open_on(ChefIn::TAB_CHEF, ChefIn::VIEW_ITEM, chef);
  chef_panel.enable_item_buttons();
  EXPECT_TRUE(chef_panel.mi_buttons[size_t(hat - 1)].enabled);

  settle();
  // Rows: name, the kind's text, the count; the title moves the end piece.
  const MysteriousItemInfo* info = mysterious_item_res.get(mysterious_item_res.search("CHEFHAT"));
  const i16 y1 = chef_panel.item_row_top(hat);
  EXPECT_TRUE(wrote(info->name, 232 + 85, i16(y1 + 4)));
  EXPECT_TRUE(wrote(txt_chefin.get_text("CHEFIN", 95, chefin(98).c_str()), 232 + 85, i16(y1 + 44)));
  EXPECT_TRUE(wrote(txt_chefin.get_text("CHEFIN", 96, 1)));
  const i32 t = chef_panel.item_title_width();
  // The end piece slopes from the dark plate into the frame's colour.
  EXPECT_GT(pixels_near(239 + t + 14, 50, 239 + t + 25, 56, 0x603E24), 50);
  EXPECT_EQ(pixels_near(239 + t - 8, 50, 239 + t - 3, 56, 0x603E24), 0);
  EXPECT_EQ(chef_panel.panel_x2, 610);
  panelstest::expect_texts_read("items");

  // A row click chooses; clicking it again keeps it.
  const Button2D& row = chef_panel.mi_buttons[size_t(hat - 1)];
  click(row.x1 + 150, row.y1 + 10);
  EXPECT_EQ(chef_panel.mi_selected, hat);
  EXPECT_TRUE(row.pushed);
  click(row.x1 + 150, row.y1 + 10);
  EXPECT_EQ(chef_panel.mi_selected, hat);
  EXPECT_TRUE(row.pushed);

  // Six entries (a saved list may repeat kinds): two more positions, five
  // rows shown at a time.
  ByteWriter w;
  // The list is written in its saved form, a 16-bit count followed by the entries, and read back,
  // which brings in ids 1 and 2 twice. Reading replaces the stock given earlier.
  w.put_u16(6);
  for (u32 id : {1u, 2u, 3u, 4u, 1u, 2u}) MysteriousItemStock{id, 1}.write(w);
  ByteReader in(w.bytes().data(), w.bytes().size());
  ASSERT_TRUE(mysterious_item_array.read(in));
  chef_panel.build_item_buttons();
  // Six entries in five rows give 6 - 5 + 1 = 2. At position 1, checked below, entries 2 to 6 are
  // shown.
  EXPECT_EQ(chef_panel.sb_item.last, 2);
  i32 shown = 0;
  for (i32 i = 1; i <= chef_panel.mi_count; ++i) shown += chef_panel.item_row_shown(i);
  EXPECT_EQ(shown, 5);
  chef_panel.sb_item.set_pos(1);
  EXPECT_FALSE(chef_panel.item_row_shown(1));
  EXPECT_TRUE(chef_panel.item_row_shown(6));
}

// ---- the item command ---------------------------------------------------------------

TEST_F(StaffChefPagesTest, MysteriousItemUseAnswers) {
  const u16 chef = hire_new(kUnitChef), waiter = hire_new(kUnitServer);
  ASSERT_GT(chef, 0);
  ASSERT_GT(waiter, 0);
  u16 other = 0;
  for (u16 o : city_view.get_city()->firms)
    if (occupier_array[o] && occupier_array[o]->as_firm() && o != pot->record_no) other = o;
  ASSERT_GT(other, 0);
  const u16 at = u16(pot->record_no);
  // Positions are looked up afresh each time because an entry vanishes when its last item is used;
  // the result is then 0.
  auto position = [](const char* code) { return mysterious_item_array.find(mysterious_item_res.search(code)); };
  give_item("CHEFHAT", 2);
  give_item("NAMETAG", 1);
  struct Case {
    const char* code;
    u16 firm;
    u16 unit;
    i32 answer;
  };
  // A null code stands for a position one past the end of the list. The other rows take a hat that
  // is in stock and spoil either the restaurant or the person, each with its own answer.
  const Case cases[] = {
      {nullptr, at, chef, MysteriousItemArray::kBadPosition},    {"CHEFHAT", 0, chef, MysteriousItemArray::kElsewhere},
      {"CHEFHAT", other, chef, MysteriousItemArray::kElsewhere}, {"CHEFHAT", at, 0, MysteriousItemArray::kNoStaff},
      {"CHEFHAT", at, waiter, MysteriousItemArray::kWrongKind},
  };
  for (const Case& c : cases) {
    const i32 p = c.code ? position(c.code) : mysterious_item_array.size() + 1;
    EXPECT_EQ(mysterious_item_array.use(p, c.firm, c.unit), c.answer) << (c.code ? c.code : "none");
  }
  // A refused use must not take an item from the stock.
  EXPECT_EQ(mysterious_item_array[position("CHEFHAT")].count, 2);

  // Rating within 0..100 after the name tag.
  UnitStaff* w = unit_array[waiter]->as_staff();
  // Close enough to the top for the name tag to carry it past 100, so the result shows the cap.
  // The morale of 95 below serves the same purpose for the teapot.
  w->set_reputation(98);
  EXPECT_EQ(mysterious_item_array.use(position("NAMETAG"), at, waiter), MysteriousItemArray::kUsed);
  EXPECT_EQ(w->staff.reputation, 100);
  EXPECT_EQ(position("NAMETAG"), 0);
  // Morale too, for everyone the teapot reaches.
  give_item("TEAPOT", 1);
  w->set_morale(95);
  EXPECT_EQ(mysterious_item_array.use(position("TEAPOT"), at, waiter), MysteriousItemArray::kUsed);
  EXPECT_FLOAT_EQ(w->get_morale(false), 100);

  // A kind outside the table's values suits nobody: no kind text either.
  MysteriousItemInfo& hat = mysterious_item_res[mysterious_item_res.search("CHEFHAT")];
  const u32 kind = hat.staff_kind, scope = hat.scope;
  hat.staff_kind = 7;
  EXPECT_EQ(mysterious_item_array.use(position("CHEFHAT"), at, chef), MysteriousItemArray::kWrongKind);
  EXPECT_FALSE(unit_array[chef]->as_staff()->can_use_mysterious_item(i32(hat.id)));
  // With the same unknown kind, scope 1 gives a different answer: the item is not refused for this
  // one person, it finds nobody to work on. Scope 5, tried next with the proper kind, is outside
  // the table's values too and is refused.
  hat.scope = 1;
  EXPECT_EQ(mysterious_item_array.use(position("CHEFHAT"), at, chef), MysteriousItemArray::kNobody);
  hat.scope = 5, hat.staff_kind = kind;
  EXPECT_EQ(mysterious_item_array.use(position("CHEFHAT"), at, chef), MysteriousItemArray::kWrongKind);
  hat.scope = scope;
  EXPECT_EQ(mysterious_item_array[position("CHEFHAT")].count, 2);
}

TEST_F(StaffChefPagesTest, MysteriousItemUseThroughThePage) {
  const u16 chef = hire_new(kUnitChef), waiter = hire_new(kUnitServer);
  ASSERT_GT(chef, 0);
  ASSERT_GT(waiter, 0);
  const i32 hat_id = mysterious_item_res.search("CHEFHAT");
  give_item("CHEFHAT", 2);
  // Given to the chef twice: the count drops, then the last one closes the
  // page and pops the item button.
  open_by_f6();
  open_on(ChefIn::TAB_CHEF, ChefIn::VIEW_MAIN, chef);
  settle();
  click(chef_panel.btn_item);
  ASSERT_EQ(chef_panel.view, ChefIn::VIEW_ITEM);
  for (i32 left : {1, 0}) {
    settle();
    // The button is fetched anew on each round, after settle has drawn the page for the stock as
    // it now stands.
    const Button2D& row = chef_panel.mi_buttons[0];
    click(row.x1 + 150, row.y1 + 10);
    ASSERT_EQ(chef_panel.mi_selected, 1);
    frame();
    click(chef_panel.btn_item_yes);
    EXPECT_EQ(chef_panel.mi_selected, 0);
    const i32 p = mysterious_item_array.find(hat_id);
    // The position is 0 once the last hat is gone, and the array must not be indexed with it.
    EXPECT_EQ(p ? mysterious_item_array[p].count : 0, left);
  }
  EXPECT_EQ(chef_panel.view, ChefIn::VIEW_MAIN);
  EXPECT_FALSE(chef_panel.btn_item.pushed);

  // On the waiter the hat is refused: the stock stays, the choice too.
  give_item("CHEFHAT", 1);
  open_on(ChefIn::TAB_STAFF, ChefIn::VIEW_ITEM, waiter);
  chef_panel.build_item_buttons();
  // The choice is set by hand and the confirmation armed by hand, since the row of a hat is
  // disabled for a waiter and a click on it would choose nothing.
  chef_panel.mi_selected = 1;
  arm_only(chef_panel.btn_item_yes);
  click(chef_panel.btn_item_yes);
  EXPECT_EQ(mysterious_item_array[1].count, 1);
  EXPECT_EQ(chef_panel.mi_selected, 1);
  EXPECT_EQ(chef_panel.view, ChefIn::VIEW_ITEM);
}

// ---- apprentices and assignments ------------------------------------------------------

TEST_F(StaffChefPagesTest, StaffApprenticesTakeReleaseAndTheFourth) {
  const u16 own = hire_new(kUnitChef);
  ASSERT_GT(own, 0);
  UnitChef* master = unit_array[own]->as_chef();
  // Marks this chef as the player's own, the one who takes apprentices; clearing the mark at the
  // end of the test is what leaves the panel without a master.
  master->c.main_character = 1;
  std::vector<u16> chefs;
  for (int i = 0; i < 4; ++i) chefs.push_back(hire_new(kUnitChef));
  ASSERT_EQ(std::count(chefs.begin(), chefs.end(), 0), 0);
  open_by_f6();
  // Every call sets the page again for the given chef and confirms. The answer appears in popup_3,
  // which the test closes with Enter before the next call.
  auto take = [&](u16 chef) {
    open_on(ChefIn::TAB_CHEF, ChefIn::VIEW_TAKE_APPRENTICE, chef);
    arm_only(chef_panel.btn_take_apprentice_yes);
    click(chef_panel.btn_take_apprentice_yes);
  };
  const std::string name = unit_array[chefs[0]]->as_chef()->get_name();
  std::vector<std::string> welcomes;
  // The welcome may be any of three texts, so all three are prepared with the chef's name and the
  // popup only has to match one of them.
  for (i32 n : {85, 86, 87}) welcomes.push_back(txt_chefin.get_text("CHEFIN", n, name.c_str()));
  take(chefs[0]);
  EXPECT_TRUE(chef_panel.popup_3.is_open());
  EXPECT_NE(std::find(welcomes.begin(), welcomes.end(), chef_panel.popup_3.text), welcomes.end());
  EXPECT_TRUE(unit_array[chefs[0]]->as_chef()->c.apprentice_flag);
  key(kKeyEnter);
  take(chefs[1]), key(kKeyEnter);
  take(chefs[2]), key(kKeyEnter);
  // Three is the limit: the fourth chef gets text 89 and keeps a clear apprentice flag.
  EXPECT_EQ(master->c.apprentice_count, 3u);
  take(chefs[3]);
  EXPECT_EQ(std::string(chef_panel.popup_3.text), chefin(89));
  EXPECT_FALSE(unit_array[chefs[3]]->as_chef()->c.apprentice_flag);
  key(kKeyEnter);

  // Released: #88 with the name; a chef that was none: #90.
  open_on(ChefIn::TAB_CHEF, ChefIn::VIEW_RELEASE_APPRENTICE, chefs[0]);
  arm_only(chef_panel.btn_release_apprentice_yes);
  click(chef_panel.btn_release_apprentice_yes);
  EXPECT_EQ(std::string(chef_panel.popup_4.text), txt_chefin.get_text("CHEFIN", 88, name.c_str()));
  EXPECT_FALSE(unit_array[chefs[0]]->as_chef()->c.apprentice_flag);
  EXPECT_EQ(master->c.apprentice_count, 2u);
  key(kKeyEnter);
  // Another master's apprentice is not the own chef's.
  unit_array[chefs[3]]->as_chef()->c.apprentice_flag = 1;
  open_on(ChefIn::TAB_CHEF, ChefIn::VIEW_RELEASE_APPRENTICE, chefs[3]);
  arm_only(chef_panel.btn_release_apprentice_yes);
  click(chef_panel.btn_release_apprentice_yes);
  EXPECT_EQ(std::string(chef_panel.popup_4.text), chefin(90));
  key(kKeyEnter);
  key(kKeyEnter);

  // Without an own chef nothing happens.
  master->c.main_character = 0;
  take(chefs[3]);
  EXPECT_FALSE(chef_panel.popup_3.is_open());
}

TEST_F(StaffChefPagesTest, StaffAssignmentsSetStoreyAndTask) {
  // The captain is not asserted: the hire may fail, giving 0, and the captain's checks are then
  // left out.
  const u16 waiter = hire_new(kUnitServer), porter = hire_new(kUnitPorter), captain = hire_new(kUnitCaptain);
  ASSERT_GT(waiter, 0);
  ASSERT_GT(porter, 0);
  open_by_f6();
  // The order matters, as the index of a button is the value it stores: 0, 1 or 2.
  Button2D* radios[3] = {&chef_panel.btn_assign_auto, &chef_panel.btn_assign_first, &chef_panel.btn_assign_second};
  auto press = [&](u16 person, i32 v) {
    open_on(ChefIn::TAB_STAFF, ChefIn::VIEW_MAIN, person);
    for (Button2D* b : radios) b->enable(), b->paint(7);
    click(*radios[v]);
  };
  // Zero comes last, so that storing it is a real change from 2 and not just the value a new hire
  // started with.
  for (i32 v : {1, 2, 0}) {
    press(waiter, v);
    EXPECT_EQ(unit_array[waiter]->as_server()->assigned_storey, v);
    press(porter, v);
    // For a porter the same three buttons set the work mode instead of a storey.
    EXPECT_EQ(unit_array[porter]->as_porter()->p.work_mode, v);
    if (captain) {
      press(captain, v);
      EXPECT_EQ(i32(unit_array[captain]->as_captain()->assigned_storey), v);
    }
    // The porter's radios always show, with its stored value pushed.
    open_on(ChefIn::TAB_STAFF, ChefIn::VIEW_MAIN, porter);
    frame();
    for (i32 o = 0; o < 3; ++o) EXPECT_EQ(radios[o]->pushed != 0, o == v) << v;
  }
  // Without a selected person the click is consumed and changes nothing.
  press(porter, 1);
  chef_panel.sel_staff = 0;
  for (Button2D* b : radios) b->enable(), b->paint(7);
  // The steps of a click are done by hand here because the test needs the return value of input(),
  // which tells whether the click was consumed.
  input.press(radios[2]->x1 + 3, radios[2]->y1 + 3);
  chef_panel.update();
  EXPECT_TRUE(chef_panel.input());
  input.release(radios[2]->x1 + 3, radios[2]->y1 + 3);
  input.quiet();
  // The second radio was the last one pressed for the porter; had this click on the third one
  // counted, the mode would now be 2.
  EXPECT_EQ(unit_array[porter]->as_porter()->p.work_mode, 1);
}

// ---- transfers ------------------------------------------------------------------------

class StaffTransferTest : public StaffChefPagesTest {
 protected:
  void TearDown() override {
    // The chosen restaurant may be one of those about to vanish, so the choice is cleared first.
    if (!IsSkipped()) chef_panel.transfer_firm = chef_panel.transfer_city = 0;
    const bool fresh = !IsSkipped() && made;
    StaffChefPagesTest::TearDown();
    // The world the other tests expect: the company's one restaurant.
    if (fresh) {
      if (city_view.get_viewed_occupier()) city_view.set_city(city_view.city);
      city_view.set_view_mode(ViewMode(ViewMode::kCity));
      game.deinit_ingame_data();
      game.init_ingame_data();
      game.new_game();
      sys.set_view_mode(3, 1);
    }
  }
  // A restaurant of the company like the pot on a free plot of the city.
  Firm* found(i32 city, const char* name, u16 storeys = 1) {
    // Set before the attempt, so that the world is rebuilt even if adding the restaurant fails.
    made = true;
    // Plots lie three cells of 256 apart and the position is the middle of a cell: x is 3200 for
    // the first restaurant and 3968 for the second, with y at 11392 for both.
    const Vector3 pos{float((12 + 3 * next_plot) * 256 + 128), float(44 * 256 + 128), 0};
    ++next_plot;
    const i32 r = occupier_array.add_firm(u16(city), pos, 0, pot->building_type, storeys, 1, 1, 1, 0, pot->firm_kind,
                                          name, 0, 0, 0);
    Firm* f = r > 0 ? occupier_array[r]->as_firm() : nullptr;
    if (f) std::snprintf(f->name, sizeof f->name, "%s", name), f->name_id = 0;
    // Makes the panel build its tree of restaurants again, so that the new one gets a row.
    chef_panel.rest_lists_valid = 0;
    return f;
  }
  // Enters the page by a real click on the transfer button, so the command itself prepares it. A
  // failed ASSERT in here ends only this helper, and the calling test goes on.
  void open_transfer(i16 tab, u16 person) {
    open_by_f6();
    open_on(tab, ChefIn::VIEW_MAIN, person);
    settle();
    click(chef_panel.btn_transfer);
    ASSERT_EQ(chef_panel.view, ChefIn::VIEW_TRANSFER);
    settle();
  }
  // The tree's row button of the restaurant, null when not shown.
  Button2D* row_of(const Firm* f) {
    // Cities count from 1 and the buttons of a city from 0. A button's tag is the restaurant's
    // number in the player's group, so it is resolved through the group before it is compared.
    for (i32 e = 1; e <= chef_panel.rest_list_city_count; ++e) {
      RestListCity& c = chef_panel.rest_lists[size_t(e)];
      for (i32 j = 0; j < c.count; ++j)
        if (chef_panel.player_group->get_firm(i32(c.rest_buttons[size_t(j)].tag)) == f)
          return &c.rest_buttons[size_t(j)];
    }
    return nullptr;
  }
  bool made = false;
  i32 next_plot = 0;
};

TEST_F(StaffTransferTest, StaffTransferChefAndPorterWithAndWithoutAPlace) {
  const u16 chef = hire_new(kUnitChef), porter = hire_new(kUnitPorter);
  ASSERT_GT(chef, 0);
  ASSERT_GT(porter, 0);
  Firm* roomy = found(pot->city_no, "Second Pot");
  ASSERT_NE(roomy, nullptr);
  // A restaurant without storeys yet: no start spot.
  Firm* bare = found(pot->city_no, "Bare Pot", 0);
  ASSERT_NE(bare, nullptr);
  for (Firm* f : {roomy, bare}) f->open_state = kFirmOpen;
  i32 x = 0, y = 0, room = 0;
  u16 storey = 0;
  // Both preconditions are checked on the restaurants themselves, so a later refusal can only be
  // put down to the missing start spot.
  ASSERT_FALSE(bare->find_staff_start_spot(kUnitChef, x, y, storey, room));
  ASSERT_TRUE(roomy->find_staff_start_spot(kUnitChef, x, y, storey, room));
  open_transfer(ChefIn::TAB_CHEF, chef);
  // The viewed restaurant is never offered.
  ASSERT_NE(row_of(pot), nullptr);
  // The pot has its row in the tree, but the row takes no clicks.
  EXPECT_EQ(row_of(pot)->armed, 0);
  click(chef_panel.btn_transfer_yes);
  EXPECT_EQ(std::string(chef_panel.popup_1.text), chefin(32));
  key(kKeyEnter);

  // No place: the chef stays and the choice is kept.
  ASSERT_TRUE(row_of(bare)->armed);
  click(*row_of(bare));
  const i16 chosen = chef_panel.transfer_firm;
  ASSERT_EQ(chef_panel.player_group->get_firm(chosen), bare);
  click(chef_panel.btn_transfer_yes);
  EXPECT_EQ(unit_array[chef]->get_firm(), pot);
  EXPECT_EQ(chef_panel.transfer_firm, chosen);
  EXPECT_TRUE(row_of(bare)->pushed);
  // A start spot: the chef goes, the choice and the rows are cleared.
  click(*row_of(roomy));
  EXPECT_FALSE(row_of(bare)->pushed);
  click(chef_panel.btn_transfer_yes);
  EXPECT_EQ(unit_array[chef]->get_firm(), roomy);
  EXPECT_EQ(chef_panel.transfer_firm, 0);
  EXPECT_FALSE(row_of(roomy)->pushed);
  EXPECT_EQ(chef_panel.view, ChefIn::VIEW_TRANSFER);

  // A porter without a place: #31, and the choice goes.
  if (!bare->can_hire_staff(kUnitPorter)) GTEST_SKIP() << "the taken-over restaurant takes no porters";
  open_on(ChefIn::TAB_STAFF, ChefIn::VIEW_TRANSFER, porter);
  settle();
  click(*row_of(bare));
  click(chef_panel.btn_transfer_yes);
  EXPECT_EQ(std::string(chef_panel.popup_1.text), chefin(31));
  EXPECT_EQ(unit_array[porter]->get_firm(), pot);
  // This differs from the chef above, whose choice survives the same refusal.
  EXPECT_EQ(chef_panel.transfer_firm, 0);
}

TEST_F(StaffTransferTest, StaffTransferWaiterToMillbrookByClicks) {
  const i16 millbrook = city_res.search("Millbrook");
  ASSERT_GT(millbrook, 0);
  const i32 second = city_array.create_city(millbrook);
  ASSERT_GT(second, 0);
  Firm* there = found(second, "Millbrook Pot");
  ASSERT_NE(there, nullptr);
  // A restaurant just founded is closed, and this test leaves it so, since that decides where the
  // waiter is put.
  ASSERT_TRUE(there->is_closed());
  const u16 waiter = hire_new(kUnitServer);
  ASSERT_GT(waiter, 0);
  open_transfer(ChefIn::TAB_STAFF, waiter);
  Button2D* row = row_of(there);
  ASSERT_NE(row, nullptr);
  ASSERT_TRUE(row->enabled);
  click(*row);
  EXPECT_TRUE(row->pushed);
  frame();
  click(chef_panel.btn_transfer_yes);
  // Closed: on its extra storey, listed there and no longer here.
  Unit* u = unit_array[waiter];
  EXPECT_EQ(u->get_firm(), there);
  ASSERT_NE(u->get_floor(), nullptr);
  // In a closed restaurant the newcomer is put on the floor find_alt_floor returns, not at a start
  // spot.
  EXPECT_EQ(u->get_floor(), there->find_alt_floor());
  auto listed = [&](const Firm* f) {
    for (i32 i = 1; i <= f->unit_count(); ++i)
      if (f->get_unit(i) == waiter) return true;
    return false;
  };
  EXPECT_TRUE(listed(there));
  EXPECT_FALSE(listed(pot));
  EXPECT_EQ(chef_panel.transfer_firm, 0);
  EXPECT_FALSE(row->pushed);
  EXPECT_EQ(chef_panel.view, ChefIn::VIEW_TRANSFER);
}

TEST_F(StaffTransferTest, StaffTransferFoldingLowersThePositionUnfoldingKeepsIt) {
  // Four restaurants here, one in Millbrook, a window of five lines.
  chef_panel.rest_list_rows = 5;
  for (int i = 0; i < 3; ++i) ASSERT_NE(found(pot->city_no, "Another Pot"), nullptr);
  const i32 second = city_array.create_city(city_res.search("Millbrook"));
  ASSERT_GT(second, 0);
  ASSERT_NE(found(second, "Millbrook Pot"), nullptr);
  const u16 chef = hire_new(kUnitChef);
  ASSERT_GT(chef, 0);
  open_transfer(ChefIn::TAB_CHEF, chef);
  const i32 lines = chef_panel.rest_line_count, last = chef_panel.sb_rest_lists.last;
  // Read before any folding, as the later checks compare the new end with this one.
  const i32 end = chef_panel.sb_rest_lists.max_pos();
  ASSERT_GT(lines, chef_panel.rest_list_rows);
  RestListCity& far = chef_panel.rest_lists[size_t(second)];
  ASSERT_GE(far.count, 1);
  const i32 n = far.count;
  // At the end the far city's header still shows; folded, the end moves
  // up and the position with it.
  chef_panel.sb_rest_lists.set_pos(end);
  ASSERT_EQ(chef_panel.sb_rest_lists.pos, end);
  settle();
  ASSERT_TRUE(far.header_button.armed && far.header_button.enabled);
  click(far.header_button);
  EXPECT_EQ(far.expanded, 0);
  // Folding hides the city's restaurants but keeps its header, so the lines and the range both
  // shrink by n.
  EXPECT_EQ(chef_panel.rest_line_count, lines - n);
  EXPECT_EQ(chef_panel.sb_rest_lists.last, last - n);
  const i32 folded = chef_panel.sb_rest_lists.pos;
  EXPECT_LT(folded, end);
  EXPECT_EQ(folded, chef_panel.sb_rest_lists.max_pos());
  settle();
  click(far.header_button);
  EXPECT_EQ(far.expanded, 1);
  EXPECT_EQ(chef_panel.rest_line_count, lines);
  EXPECT_EQ(chef_panel.sb_rest_lists.last, last);
  // The lines and the range are back to their old values, but the position is not moved back to
  // the old end.
  EXPECT_EQ(chef_panel.sb_rest_lists.pos, folded);
}

}  // namespace
