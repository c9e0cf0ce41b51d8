// Paying: which courses are charged, the bookings into the restaurant, its
// company and its franchise, the popularity gains and the set-menu
// statistics; the visit score; the floating bill over a leaving customer.
#include <algorithm>
#include <cmath>

#include "game/game_clock.h"
#include "game/tables/beverage_res.h"
#include "game/tables/game_play_const.h"
#include "game/tables/game_play_res.h"
#include "game/tables/recipe_res.h"
#include "world/firm/firm.h"
#include "world/firm/franchise.h"
#include "world/firm/group.h"
#include "world/firm/pop_rank.h"
#include "world/food/food_menu.h"
#include "world/food/food_order.h"
#include "world/food/recipe_array.h"
#include "world/staff/opinion_array.h"
#include "world/unit/unit_customer.h"

namespace {

float bill_key(const char* section, const char* key) { return float(gameplay_real(game_play_res.value(section, key))); }

// Read the first time a dish is paid for and kept.
float recipe_popularity_gain() {
  static const float gain = bill_key("POPRANK", "RECIPOP");
  return gain;
}

// The callable runs once for the restaurant and again for its group and its franchise where it has
// them. It must accept all three types, so pay_bill passes a lambda taking auto&.
template <class Book>
void book_all(Firm& firm, Book book) {
  book(firm);
  if (Group* g = firm.player_group()) book(*g);
  if (Franchise* fr = firm.franchise()) book(*fr);
}

}  // namespace

// Charges only courses that were eaten and whose order stands at 4, then moves those orders to 5,
// so that no order is charged twice.
void UnitCustomer::pay_bill() {
  Firm* firm = get_firm();
  FoodMenu* menu = firm_menu();
  const u8 set = set_menu_choice();
  // A set menu's total was stored here by choose_set_menu and must survive the loop; without one
  // the bill is summed from zero.
  if (set == 0) tail.bill = 0;
  float listed = 0, paid = 0, ingredients = 0, drinks = 0;
  for (i32 i = 1; i <= course_count(); ++i) {
    const Course& c = course(i);
    // Counts every course, eaten or not, because it is the divisor for the share of a set menu
    // that was really served.
    listed += c.price;
    FoodOrder* order = food_order_array[c.food_order];
    if (c.state != Course::kEaten || !order || order->state != 4) continue;
    // Paid, the order goes to the served list with the restaurant's
    // food-order step, once. The sale is counted in the menu's month (a
    // live order's flag byte would pass it as uncounted, so the sales
    // pages would read nothing of what the guests paid for).
    order->state = 5;
    const FoodOrder::Check check = order->validate();
    if (order->has_dish()) {
      if (firm && menu)
        if (const i32 d = menu->find_dish(order->recipe))
          firm->record_served_dish(d, order->quality, order->price, false, true);
      // A dish gone from the menu leaves its order marked paid, yet adds nothing to the bill, the
      // costs or the recipe's rating.
      if (check == FoodOrder::kDishGone) continue;
      paid += order->price;
      if (set == 0) tail.bill += order->price;
      if (Recipe* r = recipe_array[order->recipe]) {
        ingredients += r->ingredient_cost();
        if (pop_rank.find(order->recipe)) r->add_rating(recipe_popularity_gain());
      }
    } else {
      if (firm && menu)
        if (const i32 b = menu->find_beverage(order->beverage_id)) firm->record_served_beverage(b, order->price, false);
      if (check == FoodOrder::kBeverageGone) continue;
      paid += order->price;
      if (set == 0) tail.bill += order->price;
      if (beverage_res.has_id(order->beverage_id)) drinks += beverage_res[order->beverage_id].cost;
    }
  }
  if (set != 0 && listed != 0 && menu) {
    FoodMenuSection& s = *menu->section(set);
    ++s.customers[kThisMenuMonth];
    const float most = std::max(1.0f, bill_key("GAMEPLAY", "MCOUNTER"));
    // Running average with a capped count: the first guest sets the average, and with a cap of 50
    // the 200th still weighs 1/50, so the figure keeps following recent guests.
    const float n = std::clamp(float(s.customers[kThisMenuMonth]), 1.0f, most);
    // Uses the full menu price, so it has to run before the bill is cut down to the served share.
    s.amount[kThisMenuMonth] = ((n - 1) * s.amount[kThisMenuMonth] + tail.bill) / n;
    s.rating[kThisMenuMonth] = u8(i32(s.average_current_rating()));
    // A menu at 60 whose courses list at 80, with 40 of that served, costs 60 * 40 / 80 = 30.
    tail.bill = tail.bill * paid / listed;
  }
  const float amount = set != 0 && listed == 0 ? 0 : tail.bill;
  if (!firm) return;
  book_all(*firm, [&](auto& book) {
    book.add_income(FIN_REVENUE, amount, false);
    book.add_expense(FIN_FOOD_COST, ingredients, false);
    book.add_expense(FIN_DRINK_COST, drinks, false);
  });
  firm->revenue_counter += amount;
  firm->update_average_spend();
}

// Weighted mean of the ratings, scaled down by the price level, lowered by the guest's opinions,
// then raised or lowered by the average margin of the eaten courses and raised by the favourite
// dish.
float UnitCustomer::calc_visit_score() const {
  const Firm* firm = get_firm();
  if (!firm) return 0;
  const Franchise* franchise = firm->franchise();
  const float food = bill_key("FIRMRATI", "FOOD"), envir = bill_key("FIRMRATI", "ENVIR"),
              service = bill_key("FIRMRATI", "SERVICE"), consistency = franchise ? bill_key("FIRMRATI", "FRANCONS") : 0;
  const float w = food + envir + service + consistency;
  if (w == 0) return 0;
  // The floor of 100 keeps the price factor (200 - p) / 100 at 1 or below: level 150 halves the
  // ratings, 200 cancels them.
  const float p = std::max(100.0f, float(firm->price_level));
  const float q = float(get_average_rating(false));
  const float serious = float(opinion_seriousness());
  const float minq = float(get_min_quality());
  const u16 fav = u16(get_visitor_class());
  const FoodMenu* menu = firm_menu();
  float margin_sum = 0, bonus = 0;
  i32 eaten = 0;
  for (i32 i = 1; i <= course_count(); ++i) {
    const Course& c = course(i);
    if (!c.is_active()) continue;
    if (c.state == Course::kEaten) margin_sum += float(c.rating) - minq, ++eaten;
    const Recipe* r = recipe_array.is_deleted(c.item) ? nullptr : recipe_array[c.item];
    if (!r || !fav || r->catalogue_id != fav) continue;
    const float rating = c.rating >= 0 ? float(c.rating) : float(r->food_rating(0, 0, 1));
    const float factor = c.state <= Course::kOrdered ? farecior : c.state == Course::kEaten ? fareciea : 0;
    // Rating 70 against a minimum of 50 with factor 1 gives (20 + 20) * 1 / 5 = 8.
    if (rating - minq > 0) bonus = (rating - minq + 20) * factor / 5;
    if (tail.offered_recipe && menu)
      if (const i32 d = menu->find_dish(c.item); d && menu->get_dish(d)->price() > c.price)
        bonus += (menu->get_dish(d)->price() - c.price) * farepric;
    bonus = std::max(bonus, 0.0f);
  }
  const float margin = eaten ? margin_sum / float(eaten) : 0;
  const float f = franchise ? float(franchise->consistency_rating()) : 0;
  float score = (q * food / w + firm->service_rating * service / w + float(firm->environment_rating) * envir / w +
                 f * consistency / w) *
                    (200 - p) / 100 -
                serious * bill_key("RESTATT", "COMPRAT") + margin * foradimu + bonus;
  score = std::clamp(score, 0.0f, 100.0f);
  // Full marks are left to guests with an offered recipe.
  if (!tail.offered_recipe && score > 99.99f) score = 99;
  return score;
}

// Depends on nothing but elapsed time, score and PROSPEED. With PROSPEED at 1 the signs step every
// 0.25, the text starts at 0.75, fading begins at 6 and all is over after 7.
UnitCustomer::BillSigns UnitCustomer::bill_signs(float e, float score) {
  const float speed = bill_key("PROGAME", "PROSPEED");
  const float end = 7000 * speed / 1000, fade_start = 6000 * speed / 1000, step = 250 * speed / 1000;
  const float text_delay = 3 * step, text_fade_in = 1000 * speed / 1000;
  BillSigns out;
  const float fade = e > fade_start ? 1 - std::clamp((e - fade_start) / (end - fade_start), 0.0f, 1.0f) : 1;
  static constexpr u8 kAlpha[3] = {80, 160, 255};
  const i32 steps = step > 0 ? i32(e / step) : 3;
  // The lit signs form a moving window: steps 1 to 3 light sign 1, signs 1-2 and signs 1-3, step 4
  // leaves 2-3, and from step 5 sign 3 stays alone.
  const i32 a = std::clamp(steps, 1, 3), b = std::clamp(steps, 1, 5);
  for (i32 k = 1; k <= 3; ++k) out.sign_alpha[k - 1] = k <= a && k > b - a ? u8(float(kAlpha[k - 1]) * fade) : 0;
  if (e >= text_delay) {
    const float in = text_fade_in > 0 ? (e - text_delay) / text_fade_in * 255 : 255;
    out.text_alpha = u8(float(std::clamp(i32(in), 0, 255)) * fade);
    out.show_text = true;
  }
  out.text_good = score > 50;
  out.over = e > end;
  return out;
}

UnitCustomer::BillSigns UnitCustomer::draw_bill() {
  const float stood = head.stamps[kStoodUp];
  // Nothing shows until the customer has stood up with a bill; the stamp is set in
  // leave_table_step.
  if (stood == 0 || tail.bill == 0) return {};
  const float e = game_clock.minutes_since(stood);
  if (e > 7000 * bill_key("PROGAME", "PROSPEED") / 1000) return {};
  // The first call merely marks the bill as shown; signs come from the next call on.
  if (!(tail.meal_flags1 & kBillShown)) {
    tail.meal_flags1 |= kBillShown;
    return {};
  }
  // The signs and the amount go over the head through the actor support's
  // head text once it draws.
  return bill_signs(e, calc_visit_score());
}

const Opinion* UnitCustomer::get_opinion(i32 i) const { return opinion_array[opinion_at(i)]; }

i16 UnitCustomer::opinion_seriousness() const {
  i32 sum = 0;
  for (i32 i = 1; i <= opinion_count(); ++i)
    if (const Opinion* o = get_opinion(i)) sum += o->seriousness();
  return i16(std::clamp(sum, 0, 100));
}
