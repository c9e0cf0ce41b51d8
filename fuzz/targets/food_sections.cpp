// The saved game's company recipes, recipe research, food menus and food
// orders, ingredient instances and inventory. The first byte picks the
// section (0 recipes, 1 research, 2 menus, 3 orders, 4 ingredients,
// 5 inventory); the rest goes to its reader over a fixed world: the demo
// catalogue, 24 ingredient instances, and for menus and orders four
// recipes and a menu of two dishes and a beverage. What loads is used as
// the game uses it, written, read again and written once more.
#include <cstdlib>
#include <string>

#include "core/game_set.h"
#include "fuzz_target.h"
#include "game/ingredient.h"
#include "game/tables/beverage_res.h"
#include "game/tables/game_play_res.h"
#include "game/tables/ingred_res.h"
#include "game/tables/recipe_res.h"
#include "world/food/food_menu.h"
#include "world/food/food_order.h"
#include "world/food/ingredient_array.h"
#include "world/food/inventory_array.h"
#include "world/food/recipe_array.h"
#include "world/food/recipe_research.h"

namespace {

// The seeds' recipes own instances 9 onwards; a run has 24 live.
constexpr i32 kSeedInstances = 8;
constexpr i32 kFoodInstances = 24;

void food_sections_tables() {
  if (!ingred_res.loaded()) {
    kvfuzz::open_demo_set();
    ingred_res.init();
    recipe_res.load_tables();
    beverage_res.init();
    game_set.deinit();
  }
  const std::string constants = "{GAMEPLAY}\n[MCOUNTER]10\n{FOODRATI}\n[NOSKILL]40\n";
  game_play_res.release();
  game_play_res.parse(constants.c_str(), u32(constants.size()), "food");
}

void food_sections_clear() {
  inventory_array.deinit();
  food_order_array.deinit();
  food_menu_array.deinit();
  recipe_research.deinit();
  recipe_array.deinit();
  ingredient_array.deinit();
}

// The instances the recipe section names.
void food_sections_instances(i32 count = kFoodInstances) {
  for (i32 i = 1; i <= count; ++i) ingredient_array.add(u16(1 + i % ingred_res.count()), 60, 1, 1, 0);
}

// Recipes 1-4 and menu 1 with two dishes, a beverage and both set menus.
void food_sections_menu_world() {
  for (const char* code : {"STEAK1", "SOUP1", "OMELET1", "TART1"})
    recipe_array.add(u16(recipe_res.search(code)), true, 0);
  FoodMenu& menu = *food_menu_array[food_menu_array.add(0, 0)];
  menu.add_dish(1, 18, 1, 0, 0);
  menu.add_dish(2, 6, 1, 0, 0);
  menu.add_beverage(u16(beverage_res.search("TEA")), 3);
}

bool food_sections_recipes_again(const ByteWriter& first) {
  food_sections_clear();
  food_sections_instances();
  ByteReader again(first.bytes());
  return recipe_array.read(again);
}

void use_recipes() {
  for (i32 record = 1; record <= recipe_array.size(); ++record)
    if (Recipe* r = recipe_array[record]) {
      std::string text;
      volatile float sink = r->ingredient_quality(0) + float(r->food_rating(0, 0, 1)) + r->ingredient_cost() +
                            float(r->list_missing_optional_ingredients(text, 3)) + float(r->has_flagged_ingredient());
      (void)sink;
      for (i32 i = 1; i <= r->history_count(); ++i) r->get_history(i);
      r->add_history("again");
    }
}

// Deleting a recipe frees its instances; every other recipe then takes
// one of its ingredients anew, which sorts its whole list.
void food_sections_free_one() {
  for (i32 record = 1; record <= recipe_array.size(); ++record)
    if (recipe_array[record]) {
      recipe_array.del(record);
      break;
    }
  for (i32 record = 1; record <= recipe_array.size(); ++record)
    if (Recipe* r = recipe_array[record])
      for (i32 i = 1; i <= r->ingredient_count(); ++i)
        if (const Ingredient* in = r->get_ingredient(i)) {
          const u16 ingredient = in->ingredient;
          r->remove_ingredient(i);
          r->add_ingredient(ingredient, 60, 1, 1, 0);
          break;
        }
}

void use_menus() {
  food_menu_array.next_month();
  for (i32 record = 1; record <= food_menu_array.size(); ++record)
    if (FoodMenu* m = food_menu_array[record]) {
      for (i32 i = 1; i <= m->dish_count(); ++i) m->get_dish(i)->price();
      for (i32 i = 1; i <= m->beverage_count(); ++i) m->get_beverage(i)->price();
      for (i32 n : {FoodMenu::kLunch, FoodMenu::kDinner}) {
        FoodMenuSection& s = *m->section(n);
        s.recompute_total();
        volatile float sink = s.ingredient_cost_total() + s.average_current_rating();
        (void)sink;
      }
      m->rank_dishes();
      m->count_dishes_with(0);
      m->count_dishes_of_type(1);
      m->is_empty();
    }
}

// Ingredient instances (4) or inventory (5) from a frame: refused, the
// array stays empty. What loads is priced, taken from and added to as the
// game does, which takes the queued slots.
bool food_sections_plain(u8 section, ByteReader& r) {
  if (section == 4) {
    ingredient_array.deinit();
    if (!ingredient_array.read(r)) {
      if (ingredient_array.size() != 0) std::abort();
      return false;
    }
    for (i32 record = 1; record <= ingredient_array.size(); ++record)
      if (const Ingredient* in = ingredient_array[record]) {
        volatile float sink = in->cost(1) + in->cost(2) + float(in->quality_percent());
        (void)sink;
      }
    return true;
  }
  if (!inventory_array.read(r)) {
    if (inventory_array.size() != 0) std::abort();
    return false;
  }
  for (i32 record = 1; record <= inventory_array.size(); ++record)
    if (inventory_array[record]) inventory_array.consume(record, 0.5f);
  return true;
}

void food_sections_plain_again(u8 section, ByteWriter& first, ByteWriter& second) {
  if (section == 4) {
    if (!ingredient_array.write(first)) std::abort();
    ingredient_array.deinit();
    ByteReader again(first.bytes());
    if (!ingredient_array.read(again) || !ingredient_array.write(second)) std::abort();
    ingredient_array.add(1, 60, 1, 1, 0);
    return;
  }
  if (!inventory_array.write(first)) std::abort();
  inventory_array.deinit();
  ByteReader again(first.bytes());
  if (!inventory_array.read(again) || !inventory_array.write(second)) std::abort();
  inventory_array.add(1, 1, 2, 60, 3, 1);
}

void food_sections_run(const u8* data, size_t size) {
  struct Clear {
    ~Clear() {
      food_sections_clear();
      game_play_res.release();
    }
  } clear;
  food_sections_tables();
  food_sections_clear();
  food_sections_instances();
  if (size < 1) return;
  const u8 section = data[0] % 6;
  if (section >= 2) food_sections_menu_world();
  ByteReader r(data + 1, size - 1);
  ByteWriter first, second;
  switch (section) {
    case 0:
      if (!recipe_array.read(r)) {
        if (recipe_array.size() != 0 || ingredient_array.is_deleted(1)) std::abort();  // nothing kept or freed
        return;
      }
      kvfuzz::reached();
      use_recipes();
      recipe_array.write(first);
      if (!food_sections_recipes_again(first)) std::abort();
      recipe_array.write(second);
      break;
    case 1:
      if (!recipe_research.read(r)) {
        if (recipe_research.project_count() != 0) std::abort();
        return;
      }
      kvfuzz::reached();
      for (i32 i = 1; i <= recipe_research.project_count(); ++i)
        if (const ResearchProject* p = recipe_research.get_project(i); p && p->target)
          recipe_research.find_target_by_recipe(recipe_research.get_target(p->target)->recipe);
      recipe_research.total_funding();
      recipe_research.write(first);
      {
        ByteReader again(first.bytes());
        if (!recipe_research.read(again)) std::abort();
      }
      recipe_research.write(second);
      break;
    case 2:
      if (!food_menu_array.read(r)) {
        if (food_menu_array.size() != 0) std::abort();
        return;
      }
      kvfuzz::reached();
      use_menus();
      food_menu_array.write(first);
      {
        ByteReader again(first.bytes());
        if (!food_menu_array.read(again)) std::abort();
      }
      food_menu_array.write(second);
      break;
    case 4:
    case 5:
      if (!food_sections_plain(section, r)) return;
      kvfuzz::reached();
      food_sections_plain_again(section, first, second);
      break;
    default:
      if (!food_order_array.read(r)) {
        if (food_order_array.size() != 0) std::abort();
        return;
      }
      kvfuzz::reached();
      for (i32 record = 1; record <= food_order_array.size(); ++record)
        if (FoodOrder* o = food_order_array[record]) {
          o->validate();
          o->add_step(3);
          o->step_count();
        }
      // An order no longer valid keeps its reference until it is written
      // once: compare the second writing with the third.
      for (ByteWriter* w : {&first, &second}) {
        food_order_array.write(*w);
        ByteReader again(w->bytes());
        if (!food_order_array.read(again)) std::abort();
      }
      first = std::move(second);
      second = ByteWriter();
      food_order_array.write(second);
      break;
  }
  if (first.bytes() != second.bytes()) std::abort();
  if (section == 0) food_sections_free_one();
}

kvfuzz::Bytes food_sections_with(u8 section, const ByteWriter& w) {
  kvfuzz::Bytes bytes{section};
  bytes.insert(bytes.end(), w.bytes().begin(), w.bytes().end());
  return bytes;
}

// Recipes with histories beside an empty slot; research as a new game
// has it with a target; a menu with both set menus and a gap; orders of a
// dish and a drink.
void food_sections_seeds(kvfuzz::Seeds& out) {
  food_sections_tables();
  food_sections_clear();
  food_sections_instances(kSeedInstances);
  food_sections_menu_world();
  if (ingredient_array.size() > kFoodInstances) std::abort();  // the run would not hold them

  recipe_array.del(3);
  recipe_array[1]->add_history("Best in town");
  recipe_array[1]->add_history("Second place");
  recipe_array[2]->rating = 40;
  ByteWriter recipes;
  recipe_array.write(recipes);
  out.push_back({"recipes.bin", food_sections_with(0, recipes)});
  kvfuzz::Bytes cut = food_sections_with(0, recipes);
  cut.resize(cut.size() - 3);
  out.push_back({"recipes_cut.bin", cut, true});

  const std::string constants =
      "{RESEARCH}\n[PROGRES1]100\n[PROGRES2]200\n[PROGRES3]400\n[PROGRES4]700\n[PROGRES5]1000\n";
  game_play_res.parse(constants.c_str(), u32(constants.size()), "research");
  recipe_research.init();
  recipe_research.get_project(1)->funding = 200;
  recipe_research.get_project(1)->target = recipe_research.add_target(u16(recipe_res.search("TART2")));
  ByteWriter research;
  recipe_research.write(research);
  out.push_back({"research.bin", food_sections_with(1, research)});

  FoodMenu& menu = *food_menu_array[1];
  menu.discount = 25;
  menu.get_dish(1)->add_stock(1);
  menu.get_dish(1)->sales = 12;
  food_menu_array.add(0, 0);
  food_menu_array.add(0, 0);
  food_menu_array.del(2);
  ByteWriter menus;
  food_menu_array.write(menus);
  out.push_back({"menus.bin", food_sections_with(2, menus)});
  // Set menus need a restaurant to admit anything: one menu's lunch set
  // written entry by entry, a dish and a drink of the same number.
  ByteWriter set_menu;
  set_menu.put_i16(1);
  set_menu.put_u8(0);
  menu.FoodMenuHead::write(set_menu);
  set_menu.put_i16(i16(menu.dish_count()));
  set_menu.put_i16(i16(menu.beverage_count()));
  for (i32 i = 1; i <= menu.dish_count(); ++i) menu.get_dish(i)->write(set_menu);
  menu.get_beverage(1)->write(set_menu);
  FoodMenuSectionHead lunch;
  lunch.total = 21;
  lunch.write(set_menu);
  set_menu.put_i16(2);
  for (const u16 type : {u16(4), FoodMenuEntry::kHotDrink}) {
    FoodMenuEntry e;
    e.id = type == 4 ? 1 : menu.get_beverage(1)->id;
    e.type = type;
    e.write(set_menu);
  }
  FoodMenuSectionHead().write(set_menu);
  set_menu.put_i16(0);
  set_menu.put_u32(0);  // no empty slots
  out.push_back({"set_menu.bin", food_sections_with(2, set_menu)});

  FoodOrder dish;
  dish.init(5, 700, 3, 0, 1, 18, 1, menu.get_dish(2), nullptr);
  dish.add_step(12);
  FoodOrder drink;
  drink.init(5, 701, 3, 0, 2, 3, 0, nullptr, menu.get_beverage(1));
  food_order_array.add(dish);
  food_order_array.add(drink);
  ByteWriter orders;
  food_order_array.write(orders);
  out.push_back({"orders.bin", food_sections_with(3, orders)});
  // An order saved while valid names its dish by menu and index.
  ByteWriter valid;
  valid.put_i16(1);
  valid.put_u8(0);
  u8 image[FoodOrder::kSize];
  dish.record = 1;
  dish.to_image(image);
  le::put(image + 7, u32(1));
  valid.put_bytes(image, sizeof image);
  valid.put_u8(1);
  valid.put_u16(1);
  valid.put_u16(2);
  valid.put_u32(0);
  out.push_back({"valid_order.bin", food_sections_with(3, valid)});

  // Instances and stock with holes, so that the queue is not empty.
  food_sections_clear();
  for (i32 i = 1; i <= 5; ++i) ingredient_array.add(u16(i), 50 + i, 1, 1, 0);
  ingredient_array.del(2);
  ingredient_array.del(5);
  ByteWriter instances;
  ingredient_array.write(instances);
  out.push_back({"ingredients.bin", food_sections_with(4, instances)});
  for (i32 i = 1; i <= 3; ++i) inventory_array.add(i16(i % 2), u16(i), 4, 60, 2, 1);
  inventory_array.del(1);
  ByteWriter stock;
  inventory_array.write(stock);
  out.push_back({"inventory.bin", food_sections_with(5, stock)});

  food_sections_clear();
  game_play_res.release();
}

const int food_sections_registered =
    kvfuzz::add_target({"food_sections", food_sections_run, food_sections_seeds, nullptr});

}  // namespace
