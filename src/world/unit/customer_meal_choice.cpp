// What a seated customer eats and drinks: a set menu at lunch or dinner,
// or one course per wanted type chosen by each dish's appeal, value and
// price; and the favourite recipe drawn at set-up.
#include <algorithm>
#include <vector>

#include "core/misc.h"
#include "game/game_clock.h"
#include "game/tables/beverage_res.h"
#include "game/tables/game_play_const.h"
#include "game/tables/game_play_res.h"
#include "game/tables/recipe_res.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/firm/firm.h"
#include "world/firm/franchise.h"
#include "world/firm/group.h"
#include "world/firm/pop_rank.h"
#include "world/food/food_menu.h"
#include "world/food/recipe_array.h"
#include "world/traffic/visitor.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_customer.h"

namespace {

float order_key(const char* key) { return float(gameplay_real(game_play_res.value("ORDER", key))); }

// Percentage draw: misc.random(100) yields 0 to 99, so a key of 30 succeeds 30 times in 100, 0
// never and 100 every time.
bool draw(const char* key) { return float(misc.random(100)) < order_key(key); }

struct Candidate {
  u16 index;
  float value;
};

// Highest value first; equal values keep the order they were collected in.
void sort_candidates(std::vector<Candidate>& list) {
  // Stability matters: choose_from_plan collects from the end of the menu, so of two equal values
  // the later menu position comes first.
  std::stable_sort(list.begin(), list.end(), [](const Candidate& a, const Candidate& b) { return a.value > b.value; });
}

// Step 7a: the favourite, the last one, or one the FOODRAND draw takes.
i32 pick_candidate(const std::vector<Candidate>& list, const FoodMenu& menu, bool dishes, u16 favourite) {
  // FOODRAND is a fraction. At 0.5 the best candidate is taken half the time, the second a
  // quarter, and the last gets whatever is left. -1 comes back only for an empty list, which
  // callers rule out beforehand.
  const float take = order_key("FOODRAND");
  for (size_t k = 0; k < list.size(); ++k) {
    // The favourite ends the walk when reached, but a better valued dish before it may already
    // have been taken by the draw.
    if (dishes && favourite) {
      const FoodMenuDish* d = menu.get_dish(list[k].index);
      const Recipe* r = d ? recipe_array[d->recipe] : nullptr;
      if (r && r->catalogue_id == favourite) return i32(k);
    }
    if (k + 1 == list.size()) return i32(k);
    if (float(misc.random(100)) / 100.0f < take) return i32(k);
  }
  return -1;
}

// The city's popularity of the recipe, 0 when it keeps none.
i8 city_popularity(const Firm* firm, u16 catalogue_id) {
  City* c = firm ? city_array[firm->city_no] : nullptr;
  const i16 s = c ? c->find_recipe_stat(catalogue_id) : 0;
  return s ? c->get_recipe_stat(s)->mean_rating : 0;
}

// Appeal 60 at price 20 gives 3; a city popularity of 50 multiplies that by 60 / 50 to 3.6.
// Popularity 0 means no figure and is skipped, and a free dish gets a flat 100 instead of a
// division by zero.
float dish_value(float appeal, float price, i8 popularity) {
  if (price == 0) return 100;
  float v = appeal / price;
  if (popularity != 0) v *= appeal / float(popularity);
  return v;
}

}  // namespace

std::vector<u16> UnitCustomer::firm_chefs() const {
  std::vector<u16> chefs;
  const Firm* firm = get_firm();
  if (!firm) return chefs;
  for (i32 i = firm->unit_count(); i >= 1; --i)
    if (Unit* u = unit_array[firm->get_unit(i)]; u && u->as_chef()) chefs.push_back(firm->get_unit(i));
  return chefs;
}

// Takes the highest of the chef's rating, the recipe's rating without a chef and a stored monthly
// rating, then applies the factors. Returns 0 for a recipe that does not resolve.
float UnitCustomer::dish_appeal(const FoodMenuDish& dish, const std::vector<u16>& chefs, bool apply_class) const {
  const Recipe* r = recipe_array[dish.recipe];
  if (!r || !recipe_res.has_id(r->catalogue_id)) return 0;
  const RecipeInfo& info = recipe_res[r->catalogue_id];
  float a = 0;
  u16 best = 0;
  // An assigned chef alone rates the dish. best then stays 0, so the chef ranking below counts
  // only for a chef picked from the list.
  if (Unit* assigned = unit_array[dish.unit]; assigned && assigned->as_chef()) {
    a = float(r->food_rating(dish.unit, 0, 1));
  } else {
    for (u16 chef : chefs)
      if (const float f = float(r->food_rating(chef, 0, 1)); f > a) best = chef, a = f;
  }
  a = std::max(a, float(r->food_rating(0, 0, 1)));
  a = std::max(a, float(i8(dish.rating[kMenuMonths - 2])));
  if (r->tag == 1) a *= float(gameplay_real(game_play_res.value("FIRMRATI", "REEXCLUR")));
  if (r->tag == 2) a *= float(gameplay_real(game_play_res.value("FIRMRATI", "GREXCLUR")));
  if (info.id == get_visitor_class() && get_visitor_class() != 0) a *= fareciqm;
  if (best) {
    // Rank 1 multiplies by 10 * popranch + poprancb, rank 10 by popranch + poprancb; a chef
    // outside the top ten changes nothing.
    const i32 k = pop_rank.find_unit(best);
    if (k >= 1 && k <= 10) a *= float(11 - k) * popranch + poprancb;
  }
  const i32 k = pop_rank.find(dish.recipe);
  if (k >= 1 && k <= 10) a *= float(11 - k) * popranco + popranbc;
  // Set menus pass true here. choose_from_plan passes false and applies the same factor itself,
  // because it needs the appeal before and after it.
  if (apply_class && info.find_class(get_preferred_class()) == 0) a *= dismfqmu;
  return a;
}

// Answers -1 for a set menu, 0 when courses were chosen, otherwise 1 to 3 for why not; the callers
// in the meal task turn 2 into a too-poor flag and 3 into a nothing-suitable flag. Earlier courses
// are cleared first, so it can be called again.
i32 UnitCustomer::choose_meal(bool count) {
  clear_courses();
  // A guest with an offered recipe gets no set menu, whose fixed total would leave no room for the
  // offered price.
  if (!tail.offered_recipe) {
    const i32 set = choose_set_menu(count);
    tail.meal_flags1 = u8((tail.meal_flags1 & ~kSetMenuBits) | (set & kSetMenuBits));
    if (set) return -1;
  }
  tail.meal_flags1 &= u8(~kSetMenuBits);
  const i32 group = firm_class_group();
  return group >= 1 && group <= 3 ? choose_group(group, count) : 1;
}

i32 UnitCustomer::choose_group(i32 group, bool count) {
  switch (group) {
    case 1:
      return choose_dishes_group1(count);
    case 2:
      return choose_dishes_group2(count);
    default:
      return choose_dishes_group3(count);
  }
}

// Accepts or refuses the section of the current meal time as a whole; 0 means no set menu. Courses
// and bill are written after the last test, so a refusal leaves both untouched.
i32 UnitCustomer::choose_set_menu(bool count) {
  if (float(misc.random(100)) / 100.0f >= order_key("SELSETP")) return 0;
  FoodMenu* menu = firm_menu();
  if (!menu) return 0;
  i32 choice = 0;
  if (game_clock.is_lunch_time() && menu->section(FoodMenu::kLunch)->entry_count() > 0)
    choice = FoodMenu::kLunch;
  else if (game_clock.is_dinner_time() && menu->section(FoodMenu::kDinner)->entry_count() > 0)
    choice = FoodMenu::kDinner;
  if (!choice) return 0;
  FoodMenuSection& s = *menu->section(choice);
  const float budget = get_budget();
  if (get_spending_level() == 0 || s.total > budget) return 0;
  const std::vector<u16> chefs = firm_chefs();
  float appeal_sum = 0, price_sum = 0, value_sum = 0;
  for (i32 i = 1; i <= s.entry_count(); ++i) {
    const FoodMenuEntry& e = *s.get(i);
    if (!e.is_beverage()) {
      const FoodMenuDish* d = e.dish;
      const Recipe* r = d ? recipe_array[d->recipe] : nullptr;
      const float a = d ? dish_appeal(*d, chefs, true) : 0;
      const float price = d ? d->price() : 0;
      appeal_sum += a;
      price_sum += price;
      value_sum += dish_value(a, price, r ? city_popularity(get_firm(), r->catalogue_id) : 0);
    } else {
      price_sum += e.beverage ? e.beverage->price() : 0;
      // Drinks have no dish rating to go by, so drawn figures fill in for appeal and value, since
      // the averages divide by all entries.
      appeal_sum += misc.random_real(40, 60);
      value_sum += misc.random_real(1, 4);
    }
  }
  if (s.entry_count()) {
    value_sum /= float(s.entry_count());
    appeal_sum /= float(s.entry_count());
  }
  // Prices are compared as sums, appeal and value as averages. Entries of 12, 18 and 5 make 35: a
  // menu at 32 passes the price test, one at 36 is refused.
  if (s.total > price_sum || value_sum < order_key("MINSETCR") || float(get_min_quality()) > appeal_sum) return 0;
  // The fixed price goes in now, and pay_bill later scales it to what was served.
  tail.bill = s.total;
  if (budget > 0) {
    for (i32 i = 1; i <= s.entry_count(); ++i) {
      const FoodMenuEntry& e = *s.get(i);
      if (!e.is_beverage()) {
        if (const i32 d = menu->find_dish(e.id)) add_course(d, true, count);
      } else if (const i32 b = menu->find_beverage(e.id)) {
        add_course(b, false, count);
      }
    }
  }
  return choice;
}

bool UnitCustomer::offered_recipe_live() const {
  return tail.offered_recipe && !recipe_array.is_deleted(tail.offered_recipe) && recipe_array[tail.offered_recipe];
}

namespace {

// What one group choice wants and how it walks its candidates.
struct MealPlan {
  i32 first_type = 1;  // types first_type .. first_type + 4
  bool want[6] = {};   // index 1..5: the group's five types
  bool cold = false, hot = false;
  i32 repeat_count = 0;  // group 2: how many of its last type
};

}  // namespace

// The candidate walk shared by the three groups (steps 3 to 8).
static i32 choose_from_plan(UnitCustomer& c, MealPlan& plan, bool count) {
  // Not null here: each group's choice passes refuse_choice first, which turns away a missing
  // menu.
  FoodMenu* menu = c.firm_menu();
  const Firm* firm = c.get_firm();
  // A story character passes the quality and value tests and may go over budget.
  const bool story = c.get_story_character() > 0;
  const float q = float(c.get_min_quality());
  const u16 favourite = u16(c.get_visitor_class());
  float budget = c.get_budget();
  std::vector<Candidate> lists[8];  // 1..5 dish types, 6 cold, 7 hot
  i32 too_poor = 0, outside = 0;
  const std::vector<u16> chefs = c.firm_chefs_for_choice();
  const bool group2 = plan.first_type == 6;
  for (i32 i = menu->dish_count(); i >= 1; --i) {
    const FoodMenuDish* d = menu->get_dish(i);
    const Recipe* r = d ? recipe_array[d->recipe] : nullptr;
    if (!r || !recipe_res.has_id(r->catalogue_id)) continue;
    const RecipeInfo& info = recipe_res[r->catalogue_id];
    // Maps the group's five types to 1 to 5: in group 2, with first_type 6, type 8 becomes 3.
    // Other types fall outside the range.
    const i32 t = recipe_type_for_firm(info, firm) - plan.first_type + 1;
    const bool own_type = t >= 1 && t <= 5;
    if (own_type && !plan.want[t]) continue;
    if (own_type && group2 && t == 5 && plan.repeat_count == 0) continue;
    float a = c.dish_appeal(*d, chefs, false);
    // Counted before the class factor: with a minimum of 50 and a factor of 0.5, an appeal of 60
    // is not too poor but drops to 30 and fails the second test below, leaving only its mark in
    // outside.
    if (!story && q > a) ++too_poor;
    if (info.find_class(c.get_preferred_class()) == 0) {
      a *= dismfqmu;
      ++outside;
    }
    if (!story && q > a) continue;
    const float v = dish_value(a, d->price(), city_popularity(firm, r->catalogue_id));
    if (!story && v < minq_p) continue;
    // Dishes of types outside the group get this far and so count in too_poor and outside, but
    // they are not offered.
    if (own_type) lists[t].push_back({u16(i), v});
  }
  if (plan.cold || plan.hot) {
    for (i32 i = menu->beverage_count(); i >= 1; --i) {
      const FoodMenuBeverage* b = menu->get_beverage(i);
      if (!b || !beverage_res.has_id(b->id)) continue;
      const BeverageInfo& info = beverage_res[b->id];
      const bool cold = info.recipe_type == FoodMenuEntry::kColdDrink,
                 hot = info.recipe_type == FoodMenuEntry::kHotDrink;
      if (!(cold && plan.cold) && !(hot && plan.hot)) continue;
      const float price = b->price();
      // Restaurant rating 80, table price 5 and menu price 4 give 80 * 5 / 100 / 4 = 1.
      const float v = price == 0 ? 100 : (firm->food_rating * info.price / 100) / price;
      if (!story && v < minq_pb) continue;
      // The value served as a threshold only; the sort key is random, so acceptable drinks come in
      // drawn order.
      lists[cold ? 6 : 7].push_back({u16(i), float(misc.random(menu->beverage_count()))});
    }
  }
  for (auto& list : lists) sort_candidates(list);
  for (i32 k = 1; k <= 7; ++k) {
    std::vector<Candidate>& list = lists[k];
    const bool dishes = k <= 5;
    if (group2 && k == 5) {
      // The repeated type: one pick per count, each pick leaves the list.
      while (plan.repeat_count > 0 && !list.empty() && budget > 0) {
        const i32 at = pick_candidate(list, *menu, true, favourite);
        const float p = menu->get_dish(list[size_t(at)].index)->price();
        if (budget >= p || story) {
          c.add_course(list[size_t(at)].index, true, count);
          budget -= p;
        }
        // The pick leaves the list and uses up one count even when it was too dear, so the loop
        // ends and no menu entry is taken twice.
        list.erase(list.begin() + at);
        --plan.repeat_count;
      }
      continue;
    }
    if (list.empty() || budget <= 0) continue;
    const i32 at = pick_candidate(list, *menu, dishes, favourite);
    const u16 index = list[size_t(at)].index;
    const float p = dishes ? menu->get_dish(index)->price() : menu->get_beverage(index)->price();
    if (budget < p && !story) continue;
    c.add_course(index, dishes, count);
    budget -= p;
  }
  if (c.course_count() > 0) return 0;
  // 2 needs at least one dish below the quality wanted and no fewer such dishes than ones outside
  // the class: 4 against 3 gives 2, while 2 against 3 gives 3.
  return too_poor > 0 && too_poor >= outside ? 2 : 3;
}

std::vector<u16> UnitCustomer::firm_chefs_for_choice() const { return firm_chefs(); }

// The type of the favourite in this restaurant, 0 without one.
static i32 favourite_type(const UnitCustomer& c) {
  const i16 fav = c.get_visitor_class();
  if (!recipe_res.has_id(fav)) return 0;
  return recipe_type_for_firm(recipe_res[fav], c.get_firm());
}

namespace {

// What every cuisine group's choice answers before it looks at the menu:
// 3 for no usable favourite type or nothing on the menu, 1 for no money to
// spend; 0 lets the choice go on.
i32 refuse_choice(const UnitCustomer& c, i32 favourite, const FoodMenu* menu) {
  if (favourite < 1 || favourite > RecipeRes::type_count()) return 3;
  if (c.get_spending_level() == 0) return 1;
  if (!menu || (menu->dish_count() == 0 && menu->beverage_count() == 0)) return 3;
  return 0;
}

}  // namespace

i32 UnitCustomer::choose_dishes_group1(bool count) {
  const i32 f = favourite_type(*this);
  FoodMenu* menu = firm_menu();
  if (const i32 refused = refuse_choice(*this, f, menu)) return refused;
  MealPlan plan;
  if (game_clock.is_breakfast_time()) {
    plan.want[1] = draw("BBREAK");
    plan.hot = draw("BHOT");
    if (f == 1) plan.want[1] = true;
  } else if (game_clock.is_lunch_time()) {
    // Without this draw types 3 and 4 are certain. With it type 2 depends on LAPP, type 3 replaces
    // a missing 2, and type 4 depends on LMAIN.
    const bool d = draw("LSouNApp");
    plan.want[2] = d && draw("LAPP");
    plan.want[3] = !plan.want[2];
    plan.want[4] = d ? draw("LMAIN") : true;
    plan.want[5] = draw("LDESS");
    plan.cold = draw("LBEV");
    // Type 1 belongs to breakfast, so that favourite is not forced in here; the offered-recipe
    // line further down does force it at any hour.
    if (f >= 2 && f <= 5) plan.want[f] = true;
  } else if (game_clock.is_afternoon_tea_time()) {
    plan.want[2] = draw("AAPP");
    plan.want[5] = draw("ADESS");
    plan.hot = draw("AHOT");
    if (f == 2 || f == 5) plan.want[f] = true;
  } else {
    plan.want[2] = draw("DAPP");
    plan.want[3] = draw("DSOUP");
    plan.want[4] = draw("DMAIN");
    plan.want[5] = draw("DDESS");
    plan.cold = draw("DBEV");
    plan.hot = draw("DHOT");
    if (f >= 2 && f <= 5) plan.want[f] = true;
  }
  if (offered_recipe_live() && f >= 1 && f <= 5) plan.want[f] = true;
  if (menu->dish_count() == 0)
    for (bool& w : plan.want) w = false;
  if (menu->beverage_count() == 0) plan.cold = plan.hot = false;
  if (std::none_of(std::begin(plan.want), std::end(plan.want), [](bool w) { return w; }) && !plan.cold && !plan.hot)
    return 1;
  return choose_from_plan(*this, plan, count);
}

i32 UnitCustomer::choose_dishes_group2(bool count) {
  const i32 f = favourite_type(*this);
  FoodMenu* menu = firm_menu();
  if (const i32 refused = refuse_choice(*this, f, menu)) return refused;
  if (menu->dish_count() == 0) return 1;
  MealPlan plan;
  plan.first_type = 6;
  // first decides between types 6 or 8 and types 7 or 9; on_yes is the chance of 6 over 8, on_no
  // that of 7 over 9.
  struct Row {
    i32 first, on_yes, on_no;
    bool random_count;
  };
  const Row row = game_clock.is_breakfast_time()       ? Row{80, 60, 70, false}
                  : game_clock.is_lunch_time()         ? Row{60, 40, 30, true}
                  : game_clock.is_afternoon_tea_time() ? Row{40, 60, 30, false}
                                                       : Row{30, 40, 70, true};
  // Breakfast's row 80, 60, 70 gives type 6 in 48 of 100 cases, 8 in 32, 7 in 14 and 9 in 6.
  if (misc.random(100) < row.first)
    plan.want[misc.random(100) < row.on_yes ? 1 : 3] = true;
  else
    plan.want[misc.random(100) < row.on_no ? 2 : 4] = true;
  plan.repeat_count = row.random_count ? misc.random_range(1, 2) : 1;
  if (f >= 6 && f <= 9) plan.want[f - 5] = true;
  if (f == 10) plan.repeat_count = std::max(plan.repeat_count, 1);
  if (offered_recipe_live()) {
    if (f >= 6 && f <= 9) plan.want[f - 5] = true;
    if (f == 10) plan.repeat_count = 1;
  }
  plan.want[5] = plan.repeat_count > 0;
  if (std::none_of(std::begin(plan.want), std::end(plan.want), [](bool w) { return w; })) return 1;
  return choose_from_plan(*this, plan, count);
}

i32 UnitCustomer::choose_dishes_group3(bool count) {
  const i32 f = favourite_type(*this);
  FoodMenu* menu = firm_menu();
  if (const i32 refused = refuse_choice(*this, f, menu)) return refused;
  if (menu->dish_count() == 0) return 1;
  MealPlan plan;
  plan.first_type = 11;
  auto roll = [](i32 n) { return misc.random(100) < n; };
  // Types 11..15 are want[1..5].
  auto starters = [&](i32 first, i32 either) {
    // starters(40, 70) gives type 11 in 28 of 100 cases, type 12 in 42 and neither in 30; it does
    // not give both.
    if (roll(first))
      plan.want[1] = roll(either);
    else
      plan.want[2] = roll(either);
  };
  // At least one of types 13 and 14 is wanted: both in 70 of 100 cases, each one alone in 15.
  auto mains_pair = [&]() {
    if (roll(50)) {
      plan.want[3] = true;
      plan.want[4] = roll(70);
    } else {
      plan.want[3] = roll(70);
      plan.want[4] = true;
    }
  };
  if (game_clock.is_breakfast_time()) {
    starters(20, 50);
    plan.want[roll(20) ? 3 : 4] = true;
  } else if (game_clock.is_lunch_time()) {
    starters(40, 70);
    mains_pair();
  } else if (game_clock.is_afternoon_tea_time()) {
    starters(60, 50);
    plan.want[roll(80) ? 3 : 4] = true;
  } else {
    starters(80, 70);
    mains_pair();
  }
  plan.want[5] = roll(95);
  if (f >= 11 && f <= 15) plan.want[f - 10] = true;
  if (std::none_of(std::begin(plan.want), std::end(plan.want), [](bool w) { return w; })) return 1;
  return choose_from_plan(*this, plan, count);
}

void UnitCustomer::count_ordered(bool dish) {
  Firm* firm = get_firm();
  if (!firm) return;
  auto bump = [dish](MonthlySeries& s) { ++(dish ? s.dish_history : s.drink_history)[kThisMonth]; };
  bump(*firm);
  if (Franchise* fr = firm->franchise()) bump(*fr);
  if (Group* g = firm->player_group()) bump(*g);
  firm->update_percour();
}

void UnitCustomer::append_course(u16 item, i8 type, float price) {
  // The slot equals the old count, so course 3 lands in courses[2]. add_course has already checked
  // kMaxCourses; there is no check here.
  Course& c = courses[size_t(tail.course_count)];
  c = Course{};
  c.item = item;
  c.type = type;
  c.price = price;
  ++tail.course_count;
}

// index is a menu position. The course count comes back unchanged when the course was refused, as
// for a full list or a recipe that does not resolve.
i32 UnitCustomer::add_course(i32 index, bool is_dish, bool count) {
  FoodMenu* menu = firm_menu();
  if (!menu || tail.course_count >= kMaxCourses) return tail.course_count;
  if (is_dish) {
    const FoodMenuDish* d = menu->get_dish(index);
    const Recipe* r = d ? recipe_array[d->recipe] : nullptr;
    if (!r || !recipe_res.has_id(r->catalogue_id)) return tail.course_count;
    const float price = d->recipe == tail.offered_recipe && tail.offered_recipe ? tail.offered_price : d->price();
    append_course(d->recipe, i8(recipe_type_for_firm(recipe_res[r->catalogue_id], get_firm())), price);
  } else {
    const FoodMenuBeverage* b = menu->get_beverage(index);
    if (!b || !beverage_res.has_id(b->id)) return tail.course_count;
    append_course(b->id, i8(beverage_res[b->id].recipe_type), b->price());
  }
  // False for the trial choice in enter_step, true for the real one in order_step, so a meal
  // enters the monthly counts once.
  if (count) count_ordered(is_dish);
  return tail.course_count;
}

void UnitCustomer::remove_course(i32 i) {
  if (i < 1 || i > tail.course_count) return;
  // Removing 2 of 4 moves courses 3 and 4 down to 2 and 3; the last slot is then blanked.
  for (i32 k = i; k < tail.course_count; ++k) courses[k - 1] = courses[k];
  courses[tail.course_count - 1] = Course{};
  --tail.course_count;
}

void UnitCustomer::clear_courses() {
  while (tail.course_count > 0) remove_course(1);
}

i16 UnitCustomer::choose_favourite_recipe() {
  const Firm* firm = get_firm();
  const i32 own = firm ? firm->cuisine_class : get_preferred_class();
  i32 cls = get_preferred_class(), type = 0;
  switch (RecipeRes::class_group(own)) {
    case 1: {
      if (own == 4) {
        cls = 4;
      } else if (misc.random(2) == 0) {
        std::vector<i32> others;
        for (i32 k = 1; k <= RecipeRes::class_count(); ++k)
          if (k != own && RecipeRes::class_group(k) == 1) others.push_back(k);
        if (!others.empty()) cls = others[size_t(misc.random(i32(others.size())))];
      }
      if (game_clock.is_breakfast_time())
        type = 1;
      else if (game_clock.is_afternoon_tea_time())
        type = misc.random(2) == 0 ? 2 : 5;
      else
        type = misc.random_range(2, 5);
      break;
    }
    case 2:
      cls = 5, type = misc.random_range(6, 10);
      break;
    case 3:
      cls = 6, type = misc.random_range(11, 15);
      break;
    default:
      break;
  }
  std::vector<i16> found;
  for (i32 id = 1; id <= recipe_res.count(); ++id)
    if (recipe_res[id].find_class(cls) && recipe_res[id].find_type(type)) found.push_back(i16(id));
  // When no recipe has that class and type, any in the table will do; 0 remains for an empty
  // table.
  i16 fav = 0;
  if (!found.empty())
    fav = found[size_t(misc.random(i32(found.size())))];
  else if (recipe_res.count() > 0)
    fav = i16(misc.random_range(1, recipe_res.count()));
  set_favourite_recipe(fav);
  return fav;
}
