// The restaurant's day, month and year closings: the day's payments and
// the repeat of a multi-day step, the month's shift of every series and
// the staff's month-end review, the year's totals.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "api/panels_api.h"
#include "core/misc.h"
#include "game/message_trigger.h"
#include "game/tables/beverage_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/staff_attrib.h"
#include "game/tables/unit_res.h"
#include "world/firm/firm.h"
#include "world/firm/firm_unit_query.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/franchise.h"
#include "world/firm/group.h"
#include "world/food/food_menu.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/food/food_order.h"
#include "world/food/recipe_array.h"
#include "world/staff/perform_group.h"
#include "world/staff/unit_staff.h"
#include "world/unit/unit_chef.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"

namespace {

// The spread of the daily media bonus of the management page's advertising
// buttons 1..4: television, radio, newspaper, magazine.
constexpr i32 kMediaSpread[4] = {25, 20, 15, 10};

// The menu position of the order's dish or beverage while the menu still
// lists that very entry unchanged; 0 otherwise.
i32 listed_dish(const FoodOrder& order, const FoodMenu& menu) {
  const i32 i = menu.find_dish(order.recipe);
  if (!i || menu.get_dish(i) != order.dish || recipe_array.is_deleted(order.recipe)) return 0;
  return i;
}

i32 listed_beverage(const FoodOrder& order, const FoodMenu& menu) {
  const i32 i = menu.find_beverage(order.beverage_id);
  return i && menu.get_beverage(i) == order.beverage ? i : 0;
}

i16 drink_type(u16 beverage) { return beverage_res.has_id(beverage) ? beverage_res[beverage].recipe_type : 0; }

}  // namespace

// Of a served order, from its first settled day.
struct Firm::SettledOrder {
  bool known = false;
  UnitChef* cook = nullptr;  // null: skipped
  i32 listed = 0;            // the menu entry settled as recorded, 0 substituted
};

// What one settlement looks up once: settling moves no unit, changes no
// menu's list, recipe or ingredient price, and only reads the city's
// statistics entries; each served order's cook and whether it is settled as
// recorded hold for every day of the span.
struct Firm::Settlement {
  struct Kept {
    u16 record = 0;
    float cost = 0;
    RecipeStat* stat = nullptr;
    // The menu's dish of the recipe, whose cook rates and uses its stock.
    const FoodMenuDish* dish = nullptr;
  };
  std::vector<Kept> recipes;
  std::vector<std::pair<u16, UnitChef*>> cooks;
  std::vector<SettledOrder> orders;

  const Kept& recipe(const Firm& firm, const FoodMenu& menu, u16 record, const Recipe& r) {
    for (const Kept& k : recipes)
      if (k.record == record) return k;
    return recipes.emplace_back(
        Kept{record, r.ingredient_cost(), firm.city_recipe_stat(&r), menu.get_dish(menu.find_dish(record))});
  }
  // The chef unit working in the restaurant, null for none.
  UnitChef* cook(const Firm& firm, u16 unit_record) {
    for (const auto& [unit, chef] : cooks)
      if (unit == unit_record) return chef;
    Unit* unit = unit_array[unit_record];
    UnitChef* chef = unit ? unit->as_chef() : nullptr;
    const Floor* floor = chef ? floor_array[chef->f.floor] : nullptr;
    if (!floor || floor->get_firm() != &firm) chef = nullptr;
    return cooks.emplace_back(unit_record, chef).second;
  }
};

// ---- day ----

void Firm::close_day(i32 days) {
  StaffRoster staff = gather_staff();
  close_day(days, staff);
  apply_staff(staff);
}

void Firm::close_day(i32 days, StaffRoster& staff) {
  if (get_ai_group()) return;
  repeat_recurring(days);
  settle_done_orders(days);
  // A master chef is never paid here.
  for (auto it = staff.rbegin(); it != staff.rend(); ++it)
    if (!it->master) settle_wage(it->pending_wage);
  spend_on_training(get_training_budget(), staff);
  // One set of buttons for every restaurant; each closing draws its own.
  i32 media = 0;
  for (i32 button = 1; button <= 4; ++button)
    if (panels_api().advert_pushed(button))
      media += misc.random_range(-kMediaSpread[button - 1], kMediaSpread[button - 1]);
  for (i32 i = perform_group_count(); i >= 1; --i) pay_perform_group(get_perform_group(i));
  add_advertising(advertising_budget, media);
  add_expense(FIN_ADVERTISING, advertising_budget, false);
  mirror_expense(FIN_ADVERTISING, advertising_budget);
  const float maintenance = daily_maintenance();
  add_expense(FIN_MAINTENANCE, maintenance, false);
  mirror_expense(FIN_MAINTENANCE, maintenance);
  visitors_today = 0;
  std::fill(std::begin(recurring_today), std::end(recurring_today), 0.0f);
  std::fill(std::begin(recurring_assets_today), std::end(recurring_assets_today), 0.0f);
  for (i32 i = get_done_order_count(); i >= 1; --i) del_done_order(i);
  done_order_list.clear(0);
  complaints = 0;
  calc_rating();
  delete_opinions();
  for (i32 i = get_message_count(); i >= 1; --i) del_message(i);
}

// Bill payment booked every served order once; a step of several days
// repeats the day for the days it skips.
void Firm::settle_done_orders(i32 days) {
  // Every settled dish asks its cook's skill, which counts the company's
  // recipes of its kind, and its recipe's quality; settling changes no
  // recipe or ingredient.
  const RecipeArray::KindCountScope counted;
  const RecipeArray::OwnQualityScope weighed;
  const UnitChef::SkillLookupScope looked_up;
  FoodMenu* menu = food_menu_array.is_deleted(food_menu_recno) ? nullptr : food_menu_array[food_menu_recno];
  if (days >= 2) {
    const SettlingRatings rated(*this);
    // Kept from closing to closing, emptied: a new list for every
    // restaurant would be a large block each time.
    static Settlement settled;
    settled.recipes.clear();
    settled.cooks.clear();
    settled.orders.assign(size_t(get_done_order_count()), SettledOrder{});
    for (i32 d = 2; d <= days; ++d) {
      for (i32 i = 1; i <= get_done_order_count(); ++i)
        if (const FoodOrder* order = food_order_array[get_done_order(i)])
          settle_order(*order, menu, settled, settled.orders[size_t(i - 1)]);
      if (menu) menu->rank_dishes();
    }
  }
  if (!menu) return;
  for (i32 number : {FoodMenu::kLunch, FoodMenu::kDinner}) {
    u16& customers = menu->section(number)->customers[kThisMenuMonth];
    customers = u16(std::min<i64>(i64(customers) * std::max(days, 1), 0xFFFF));
  }
}

void Firm::settle_order(const FoodOrder& order, FoodMenu* menu, Settlement& settled, SettledOrder& plan) {
  if (!plan.known) {
    plan.known = true;
    // The cook must still be a chef of this restaurant.
    plan.cook = menu ? settled.cook(*this, order.chef) : nullptr;
    // Settled as recorded while the cook may still cook it (a dish or drink
    // dropped from the menu and put back is found again), else substituted.
    if (plan.cook && plan.cook->can_take_food_order(order.record, true))
      plan.listed = order.has_dish() ? listed_dish(order, *menu) : listed_beverage(order, *menu);
  }
  UnitChef* cook = plan.cook;
  if (!cook) return;
  if (order.has_dish()) {
    if (plan.listed) return settle_dish(*menu, plan.listed, *cook, order.price, settled);
    const Recipe* ordered = recipe_array[order.recipe];
    if (!ordered) return;
    // The least served dish of the same type whose ingredients are all
    // to be had; the first met wins a tie.
    const i32 type = recipe_type_for_firm(recipe_res[ordered->catalogue_id], this);
    i32 best = 0;
    u16 best_rank = 0;
    for (i32 i = menu->dish_count(); i >= 1; --i) {
      const FoodMenuDish* dish = menu->get_dish(i);
      const Recipe* r = recipe_array[dish->recipe];
      if (!r || recipe_type_for_firm(recipe_res[r->catalogue_id], this) != type || r->has_flagged_ingredient())
        continue;
      if (dish->rank > best_rank) best = i, best_rank = dish->rank;
    }
    if (best) settle_dish(*menu, best, *cook, menu->get_dish(best)->price(), settled);
    return;
  }
  if (plan.listed) return settle_beverage(*menu, plan.listed, order.price);
  const i16 type = drink_type(order.beverage_id);
  std::vector<i32> same;
  for (i32 i = 1; i <= menu->beverage_count(); ++i)
    if (drink_type(menu->get_beverage(i)->id) == type) same.push_back(i);
  if (same.empty()) return;
  const i32 pick = same[size_t(misc.random_range(1, i32(same.size())) - 1)];
  settle_beverage(*menu, pick, menu->get_beverage(pick)->price());
}

// As record_served_dish and the cook's practice (UnitChef::on_recipe_cooked)
// book a dish, with the settlement's lookups.
void Firm::settle_dish(FoodMenu& menu, i32 i, UnitChef& cook, float price, Settlement& settled) {
  const u16 recipe_record = menu.get_dish(i)->recipe;
  const Recipe* recipe = recipe_array[recipe_record];
  if (!recipe) return;
  const Settlement::Kept& kept = settled.recipe(*this, menu, recipe_record, *recipe);
  // A negative rating or price stands for the recipe's own or the menu's,
  // as record_served_dish takes them.
  i16 rating = i16(recipe->cook_food_rating(cook, u16(record_no), kept.dish));
  if (rating < 0) rating = i16(recipe->food_rating(0, 0, 1));
  book_served_dish(menu, i, rating, price < 0 ? menu.get_dish(i)->price() : price, kept.stat, false, false);
  cook.learn_recipe(recipe_record);
  // Only the dish's own cook uses its stock.
  if (kept.dish && kept.dish->unit == u16(cook.f.record_no) && kept.dish->stock_count())
    cook.use_dish_ingredients(recipe_record);
  add_income(FIN_REVENUE, price, false);
  mirror_income(FIN_REVENUE, price);
  add_expense(FIN_FOOD_COST, kept.cost, false);
  mirror_expense(FIN_FOOD_COST, kept.cost);
}

void Firm::settle_beverage(FoodMenu& menu, i32 i, float price) {
  const u16 id = menu.get_beverage(i)->id;
  record_served_beverage(i, price, false);
  add_income(FIN_REVENUE, price, false);
  mirror_income(FIN_REVENUE, price);
  const float cost = beverage_res.has_id(id) ? beverage_res[id].cost : 0;
  add_expense(FIN_DRINK_COST, cost, false);
  mirror_expense(FIN_DRINK_COST, cost);
}

void Firm::mirror_income(i16 category, float amount) {
  if (Group* g = player_group()) g->add_revenue(category, amount, false);
  if (Franchise* f = franchise()) f->add_income(category, amount, false);
}

// ---- month and year ----

void Firm::close_month() {
  StaffRoster staff = gather_staff();
  close_month(staff);
  apply_staff(staff);
}

void Firm::close_month(StaffRoster& staff) {
  std::memcpy(last_month_totals, month_totals, sizeof month_totals);
  std::memset(month_totals, 0, sizeof month_totals);
  // Rivals keep their scripted figures month after month.
  const bool rival = get_ai_group() != nullptr;
  shift_month_series(rating_history, true);
  shift_month_series(food_rating_history, true);
  shift_month_series(service_rating_history, true);
  shift_month_series(environment_rating_history, true);
  shift_month_series(price_level_history, true);
  shift_month_series(complaint_history, true);
  shift_month_series(satisfaction_history, true);
  shift_month_series(appeal_history, true);
  shift_month_series(customer_history, rival);
  shift_month_series(seat_history, true);
  shift_month_series(dish_history, rival);
  shift_month_series(drink_history, rival);
  shift_month_series(average_spend_history, rival);
  shift_month_series(seat_occupancy_history, rival);
  shift_month_series(customers_per_seat_history, rival);
  shift_month_series(percour_history, rival);
  shift_month_series(staff_history, true);
  shift_month_series(asset_total_history, true);
  shift_month_series(margin_history, rival);
  shift_month_series(hourly_profit_history, rival);
  shift_month_series(market_share_history, true);
  for (auto& series : category_history) shift_month_series(series, rival);
  shift_month_series(revenue_history, rival);
  shift_month_series(expense_history, rival);
  revenue_counter = 0;
  occupancy_samples = 0;
  meal_counter = 0;
  open_time = planned_open_time;
  close_time = actual_close_time = planned_close_time;
  last_admission_time = planned_last_admission;
  dirty_tableware = 0;
  staff_month_steps(staff);
}

void Firm::staff_month_steps(StaffRoster& staff) {
  // The working-hours and profit rules move each staff unit's target, last
  // unit first, passing over main-character chefs.
  for (i32 i = unit_count(); i >= 1; --i)
    if (UnitStaff* member = unit_array[get_unit(i)] ? unit_array[get_unit(i)]->as_staff() : nullptr) {
      if (const UnitChef* chef = member->as_chef(); chef && chef->has_staff_flag()) continue;
      member->add_overtime_morale();
      member->add_profit_morale(last_month_profit());
    }
  StaffTypeCounts counts = count_staff_types(staff);
  for (const StaffNotice& n : review_morale(staff, staff_attrib.resmoral, counts)) {
    const StaffEntry& e = staff[n.entry];
    const char* who = e.name.c_str();
    // The staff give the name in the member's own form; the table's plain
    // name stands in without one.
    const char* type_name = !e.type_name.empty()      ? e.type_name.c_str()
                            : unit_res.has_id(e.type) ? unit_res.get_name(e.type)
                                                      : "";
    if (n.message == kMoraleLowMessage)
      message_trigger.post_occupier_message(n.message, record_no, who);
    else if (n.message == kResignedMessage)
      message_trigger.post_occupier_message(n.message, record_no, who, n.left, type_name, get_name());
    else
      message_trigger.post_occupier_message(n.message, record_no, who, type_name, get_name());
  }
  if (const StaffEntry* master = find_master_chef(staff)) {
    // Trainees are looked up by unit; one that left the roster is gone.
    const std::vector<u16> trainees = master->trainees;
    const std::vector<ChefSkill> skills = master->skills;
    for (u16 unit : trainees) {
      auto it = std::find_if(staff.begin(), staff.end(), [unit](const StaffEntry& e) { return e.unit == unit; });
      if (it != staff.end() && it->chef) teach_skills(skills, it->skills);
    }
  }
  // The hired groups' windows fitted to the hours again, times kept.
  for (i32 i = perform_group_count(); i >= 1; --i)
    if (PerformGroup* group = perform_group_array[get_perform_group(i)]) group->set_schedule(-1, -1);
}

void Firm::close_year() {
  std::memcpy(last_year_totals, year_totals, sizeof year_totals);
  std::memset(year_totals, 0, sizeof year_totals);
}

// ---- the staff roster ----

// The staff units of the unit list, in its order: wages, skill, the
// clamped morale the reviews judge, names; of chefs also their skills,
// apprentices and whether they are main characters.
StaffRoster Firm::gather_staff() const {
  StaffRoster staff;
  for (i32 i = 1; i <= unit_count(); ++i) {
    Unit* unit = unit_array[get_unit(i)];
    UnitStaff* member = unit ? unit->as_staff() : nullptr;
    if (!member) continue;
    StaffEntry& e = staff.emplace_back();
    e.unit = get_unit(i);
    e.type = i16(unit->f.unit_type);
    e.chef = e.type == kUnitChef;
    e.pending_wage = member->staff.accrued_wages;
    e.skill = member->get_skill();
    e.morale = member->get_morale(true);
    e.name = member->get_name();
    if (const UnitChef* chef = unit->as_chef()) {
      e.special = chef->has_staff_flag();
      e.master = chef->c.main_character != 0;
      for (i32 k = 1; k <= chef->skill_entry_count(); ++k) {
        const ChefSpecialty* s = chef->get_skill_entry(k);
        e.skills.push_back({i16(s->recipe_id), s->skill});
      }
      for (u32 k = 0; k < chef->c.apprentice_count && k < u32(ChefFields::kApprentices); ++k)
        e.trainees.push_back(u16(chef->c.apprentices[k]));
    }
  }
  return staff;
}

// The units take back the booked wages, the trained skill and resignations.
void Firm::apply_staff(const StaffRoster& staff) {
  for (const StaffEntry& e : staff) {
    Unit* unit = unit_array[e.unit];
    UnitStaff* member = unit ? unit->as_staff() : nullptr;
    if (!member) continue;
    member->staff.accrued_wages = e.pending_wage;
    member->set_skill(e.skill);
    // The levels the master chef taught.
    if (UnitChef* chef = unit->as_chef())
      for (const ChefSkill& s : e.skills)
        if (const ChefSpecialty* now = chef->get_skill_entry(chef->find_skill_entry(s.skill)))
          chef->add_recipe_skill(s.skill, s.level - now->skill);
    if (e.leaving) unit->f.flags |= Unit::kRemoved;
  }
}
