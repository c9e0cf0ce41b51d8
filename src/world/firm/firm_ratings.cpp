// What a restaurant is worth to its customers: the food, service, price,
// complaint, exclusivity and satisfaction ratings, and the overall rating
// shown as stars.
#include "world/firm/firm_ratings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "app/seams/panel_seam.h"
#include "game/demo_screen.h"
#include "game/game.h"
#include "game/tables/game_play_res.h"
#include "game/tables/recipe_res.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/firm/firm.h"
#include "world/firm/firm_array.h"
#include "world/firm/firm_const.h"
#include "world/firm/firm_unit_query.h"
#include "world/firm/franchise.h"
#include "world/firm/group.h"
#include "world/food/food_menu.h"
#include "world/food/recipe_array.h"
#include "world/unit/unit.h"
#include "world/staff/unit_staff.h"
#include "world/unit/unit_array.h"

namespace firm_late {
namespace {

// Values already read from the gameplay table. An empty optional means not read yet, so a stored 0
// is a real value and is not looked up again.
struct Kept {
  std::optional<float> twmodi, serirat, firmfrmu, top_chef, top_recipe;
  std::optional<i32> five_star, offescid;
  bool levels_read = false;
  SatisfactionLevel levels[kLevels];
};
Kept kept;

template <class T, class Read>
T once(std::optional<T>& slot, Read read) {
  // The lookup runs only while the slot is empty; after that, a changed table goes unnoticed until
  // reset() empties the slots.
  if (!slot) slot = read();
  return *slot;
}

float real_key(const char* section, const char* key) { return float(gameplay_real(game_play_res.value(section, key))); }
i32 int_key(const char* section, const char* key) { return gameplay_int(game_play_res.value(section, key)); }

}  // namespace

float twmodi() {
  return once(kept.twmodi, [] { return real_key("FIRMRATI", "TWMODI"); });
}
i32 five_star() {
  return once(kept.five_star, [] { return int_key("FIRMRATI", "5STAR"); });
}
float serirat() {
  return once(kept.serirat, [] { return real_key("RESTATT", "SERIRAT"); });
}
float firmfrmu() {
  return once(kept.firmfrmu, [] { return real_key("FOODRATI", "FIRMFRMU"); });
}
i32 offescid() {
  return once(kept.offescid, [] { return int_key("UCUSTOM", "OFFESCID"); });
}
float top_chef() {
  return once(kept.top_chef, [] { return real_key("POPRANK", "10TCHEF"); });
}
float top_recipe() {
  return once(kept.top_recipe, [] { return real_key("POPRANK", "10TRECIP"); });
}

// The first call reads the whole table at once. Entry i takes the keys ending in the digit i + 1,
// so level 3 is levels[2]. A number below 1 reads the first entry and one above 9 the last.
const SatisfactionLevel& satisfaction_level(i32 n) {
  if (!kept.levels_read) {
    for (i32 i = 0; i < kLevels; ++i) {
      char key[12];
      std::snprintf(key, sizeof key, "CS_TC%c", char('1' + i));
      // Clamped before the cast, so a value outside the u16 range cannot wrap.
      kept.levels[i].visits = u16(std::clamp(int_key("CSINFO", key), 0, 0xffff));
      std::snprintf(key, sizeof key, "CS_CA%c", char('1' + i));
      kept.levels[i].appeal = float(int_key("CSINFO", key));
      std::snprintf(key, sizeof key, "CS_CDD%c", char('1' + i));
      kept.levels[i].demand = float(int_key("CSINFO", key));
    }
    kept.levels_read = true;
  }
  return kept.levels[std::clamp(n, 1, kLevels) - 1];
}

void reset() { kept = Kept{}; }

}  // namespace firm_late

// The lower bound matters as much as the upper one: the running means divide by a sample count
// held to this cap, which must therefore be at least 1.
i32 firm_sample_cap() { return std::clamp<i32>(firm_const.mcounter, 1, 127); }

// To be called after a rating has been written, since the franchise and the company work out their
// means from the members' current figures. A restaurant with neither only tells the step batch.
void share_rating_means(Firm& f) {
  FirmStepBatch::owner_means_rewritten(f);
  if (Franchise* fr = f.franchise()) fr->update_rating_means();
  if (Group* g = f.player_group()) g->update_rating_means();
}

// The partners are rated again because the franchise's consistency is part of each member's
// overall rating. calc_rating() does not call back into this function, so the round ends after one
// pass.
void rate_with_partners(Firm& f) {
  f.calc_rating();
  if (Franchise* fr = f.franchise())
    for (i32 i = 1; i <= fr->firm_count(); ++i)
      if (Firm* other = fr->get_firm(i); other && other != &f) other->calc_rating();
}

namespace {

// The title screens and the demo rate every restaurant as perfect.
bool front_end_shown() {
  PanelSeam& panels = panel_seam();
  return panels.visible(panel_step::main_menu) || panels.visible(panel_step::select_campaign_panel) ||
         panels.visible(panel_step::sand_box_panel) || panels.visible(panel_step::credits_screen) ||
         demo_screen.active != 0;
}

// Each skill is scaled by the class's share of the total weight and the results are averaged.
// Skills 60 and 80 with weight 2 out of 4 become 30 and 40, giving 35. An empty class adds 0, and
// its share is not passed on to the others.
float class_mean(const std::vector<float>& skills, float weight, float total) {
  if (skills.empty()) return 0;
  float sum = 0;
  for (float s : skills) sum += s * weight / total;
  return sum / float(skills.size());
}

}  // namespace

i8 Firm::calc_rating() {
  // A rival restaurant's rating is not computed here; this and the other rating methods return its
  // stored figure unchanged.
  if (get_ai_group()) return overall_rating;
  // The 100 is only returned: overall_rating, the history and the shared means keep their values.
  if (front_end_shown()) return 100;
  const FirmConst& c = firm_const;
  const Franchise* fr = franchise();
  float d = c.food + c.envir + c.service + (fr ? c.francons : 0) - firm_late::twmodi();
  // Keeps the divisor at 1 or more, whatever the weights and twmodi() come to.
  if (d < 1.0f) d = 1.0f;
  // A price level below 100 counts as 100, so cheap dishes earn no bonus. The factor (200 - p) /
  // 100 is 1 at level 100, 0.5 at 150 and 0 at 200.
  const float p = float(std::max<i16>(price_level, 100));
  const float consistency = fr ? float(fr->consistency_rating()) : 0;
  // The weighted ratings are summed, scaled by the price factor, and only then reduced by the
  // complaints, so high prices do not soften complaints. Without a franchise the consistency is 0
  // and its term drops out.
  const double raw = (food_rating * c.food / d + service_rating * c.service / d +
                      float(environment_rating) * c.envir / d + consistency * c.francons / d) *
                         (200 - p) / 100 -
                     c.comprat * complaints;
  // A saved rating that is no number rates nothing.
  const i16 whole = std::isnan(raw) ? 0 : i16(std::clamp(std::trunc(raw), -32768.0, 32767.0));
  // The fraction has been cut off, not rounded, so 87.9 rates 87. The range 0 to 100 also fits
  // both the i8 field and the history byte.
  overall_rating = i8(std::clamp<i16>(whole, 0, 100));
  rating_history[kThisMonth] = u8(overall_rating);
  share_rating_means(*this);
  return overall_rating;
}

float Firm::get_star_rating(i16 months_ago) const {
  // A configured value from 0 to 5 replaces the stars of every restaurant; other values leave the
  // computed rating in force.
  if (const i32 fixed = firm_late::five_star(); fixed >= 0 && fixed <= 5) return float(fixed);
  const i32 back = std::clamp<i32>(months_ago, 0, kThisMonth);
  // The history ends with the current month at kThisMonth, and older months lie before it. A rival
  // shows its current rating for whatever month is asked.
  const float rating = get_ai_group() ? float(overall_rating) : float(rating_history[kThisMonth - back]);
  return Game::rating_to_stars(rating, nullptr);
}

namespace {
// The restaurant whose closing settles its orders: its ratings and the
// means over its partners are worked out once when the settling ends, as
// every step only rewrites them from the current figures.
const Firm* g_settling = nullptr;
bool g_settled_rating = false;
}  // namespace

Firm::SettlingRatings::SettlingRatings(Firm& f) : firm(f) {
  // Only the outermost guard becomes the owner. One made while another is active changes nothing,
  // and its destructor returns at once.
  if (!g_settling) g_settling = &f, g_settled_rating = false, owner = true;
}

Firm::SettlingRatings::~SettlingRatings() {
  if (!owner) return;
  g_settling = nullptr;
  // If no food rating was added to the settling restaurant, there is nothing to work out again.
  if (!g_settled_rating) return;
  g_settled_rating = false;
  share_rating_means(firm);
  rate_with_partners(firm);
}

// Folds one score into a running mean. With a mean of 60 over 3 samples and a scaled score of 80,
// n becomes 4 and the result is (3 * 60 + 80) / 4 = 65. Once the count reaches the cap it stops
// growing, and each new score weighs 1/n.
float Firm::add_food_rating(float score, bool keep_count) {
  if (get_ai_group()) return food_rating;
  score *= firm_late::firmfrmu();
  i32 n = food_rating_samples;
  if (n < firm_sample_cap()) ++n;
  food_rating = std::clamp((float(n - 1) * food_rating + score) / float(n), 0.0f, 100.0f);
  // With keep_count the score still moves the mean, but the stored count is one lower, so the next
  // score weighs more than it otherwise would.
  if (keep_count) --n;
  food_rating_samples = i8(n);
  food_rating_history[kThisMonth] = food_rating;
  // Only the restaurant being settled puts off the shared means and overall ratings; the guard's
  // destructor does them once. Any other restaurant carries on below.
  if (g_settling == this) {
    g_settled_rating = true;
    return food_rating;
  }
  share_rating_means(*this);
  rate_with_partners(*this);
  return food_rating;
}

// Sorts the skills of the front staff into three lists. Units that are no longer live, are not
// staff or have another type are passed over.
Firm::FrontStaffSkills Firm::front_staff_skills() const {
  FrontStaffSkills out;
  for (i32 i = 1; i <= unit_count(); ++i) {
    Unit* u = unit_array[get_unit(i)];
    UnitStaff* member = u ? u->as_staff() : nullptr;
    if (!member) continue;
    switch (u->f.unit_type) {
      case kUnitServer:
        out.waiters.push_back(member->get_skill());
        break;
      case kUnitCaptain:
        out.captains.push_back(member->get_skill());
        break;
      case kUnitReceptionist:
        out.receptionists.push_back(member->get_skill());
        break;
      default:
        break;
    }
  }
  return out;
}

float Firm::calc_service_rating() { return calc_service_rating(front_staff_skills()); }

float Firm::calc_service_rating(const FrontStaffSkills& skills) {
  if (get_ai_group()) return service_rating;
  const FirmConst& c = firm_const;
  // The sum of the three class weights is the divisor that turns each weight into a share in
  // class_mean().
  const float w = float(i32(c.tsweight) + c.tcweight + c.trweight);
  // Weights summing to 0 leave nothing to weigh.
  const float sum = w == 0 ? 0.0f
                           : class_mean(skills.waiters, c.tsweight, w) + class_mean(skills.captains, c.tcweight, w) +
                                 class_mean(skills.receptionists, c.trweight, w);
  service_rating = std::clamp(sum, 0.0f, 100.0f);
  service_rating_history[kThisMonth] = service_rating;
  share_rating_means(*this);
  rate_with_partners(*this);
  return service_rating;
}

// The mean of each dish's price relative to its recipe's standard price, scaled by pricerat. With
// pricerat at 100, a dish at 12 against a standard of 10 gives 120; together with one sold at its
// standard price the level is 110. No menu, or no dish with a live recipe, gives 0.
i16 Firm::calc_price_level() {
  if (get_ai_group()) return price_level;
  const FoodMenu* menu = food_menu_array[food_menu_recno];
  float sum = 0;
  i32 count = 0;
  for (i32 i = 1; menu && i <= menu->dish_count(); ++i) {
    const FoodMenuDish* dish = menu->get_dish(i);
    const Recipe* recipe = dish ? recipe_array[dish->recipe] : nullptr;
    if (!recipe) continue;
    // Counted before the standard price is looked up, so a recipe without one adds 0 to the sum
    // and lowers the mean.
    ++count;
    const float standard = recipe_res.has_id(recipe->catalogue_id) ? recipe_res[recipe->catalogue_id].price : 0.0f;
    if (standard != 0) sum += dish->price() / standard * firm_const.pricerat;
  }
  const double level = count ? std::trunc(double(sum) / count) : 0.0;
  price_level = i16(std::clamp(level, 0.0, 200.0));
  price_level_history[kThisMonth] = u8(price_level & 0xff);
  share_rating_means(*this);
  calc_rating();
  return price_level;
}

i32 Firm::add_complaint(i8 seriousness) {
  if (get_ai_group()) return i32(complaints);
  complaints = std::clamp(complaints + float(seriousness) * firm_late::serirat(), 0.0f, 100.0f);
  // The history byte drops the fraction, so 12.7 is kept as 12, while calc_rating() goes on using
  // the full value.
  complaint_history[kThisMonth] = u8(i32(complaints));
  share_rating_means(*this);
  calc_rating();
  return i32(complaints);
}

i8 Firm::calc_exclusivity() {
  if (get_ai_group()) return exclusivity_rating;
  const FoodMenu* menu = food_menu_array[food_menu_recno];
  const float own = menu ? float(menu->count_dishes_with(1)) : 0,
              company = menu ? float(menu->count_dishes_with(2)) : 0;
  // The two kinds of dish carry separate weights. Nothing is shared or rated again here, as
  // calc_rating() does not use this figure.
  exclusivity_rating = i8(std::clamp(own * firm_const.reexclus + company * firm_const.grexclus, 0.0f, 100.0f));
  return exclusivity_rating;
}

float Firm::add_visit_score(float score) {
  // A score of exactly 0 is not counted as a visit. A negative one is, with the value 0 after the
  // clamp.
  if (get_ai_group() || score == 0) return satisfaction;
  const float s = std::clamp(score, 0.0f, 100.0f);
  const i32 n = std::clamp(satisfaction_samples + 1, 0, firm_sample_cap());
  satisfaction_samples = i8(n);
  satisfaction = std::clamp((float(n - 1) * satisfaction + s) / float(n), 0.0f, 100.0f);
  calc_satisfaction_appeal_target();
  if (!at_max_satisfaction_level()) {
    // Campaign 1 counts perfect visits towards the level only from stage offescid() on; campaigns
    // 0 and 2, and play at stage 0, count them throughout.
    const bool counted = game.campaign == 0 || game.stage == 0 ||
                         (game.campaign == 1 && game.stage >= firm_late::offescid()) || game.campaign == 2;
    // Only a clamped score of exactly 100 advances the level; 99.9 moves the mean but not the
    // count.
    if (counted && s == 100) {
      ++level_visits;
      if (game.stage != 0) ++perfect_visits;
    }
  }
  return satisfaction;
}

// A negative rating or price asks for the default: the recipe's own food rating, or 0 without a
// recipe, and the price on the menu. A dish number the menu does not know books nothing.
void Firm::record_served_dish(i32 dish, i16 rating, float price, bool keep_count, bool rank_dishes) {
  FoodMenu* menu = food_menu_array[food_menu_recno];
  const FoodMenuDish* d = menu ? menu->get_dish(dish) : nullptr;
  if (!d) return;
  const Recipe* recipe = recipe_array[d->recipe];
  if (rating < 0) rating = recipe ? i16(recipe->food_rating(0, 0, 1)) : 0;
  if (price < 0) price = d->price();
  book_served_dish(*menu, dish, rating, price, city_recipe_stat(recipe), keep_count, rank_dishes);
}

RecipeStat* Firm::city_recipe_stat(const Recipe* recipe) const {
  City* city = city_array[city_no];
  if (!city || !recipe) return nullptr;
  // A stat number of 0 means the city keeps no record for this recipe, which callers receive as
  // null.
  const i16 stat = city->find_recipe_stat(recipe->catalogue_id);
  return stat ? city->get_recipe_stat(stat) : nullptr;
}

void Firm::book_served_dish(FoodMenu& menu, i32 dish, i16 rating, float price, RecipeStat* stat, bool keep_count,
                            bool rank_dishes) {
  // The restaurant's own sample count grows for every dish served; keep_count concerns only the
  // menu's figures below.
  add_food_rating(float(rating), false);
  if (stat) {
    // Limited to 0..127 first, since a larger i16 would turn negative in the i8 cast.
    stat->add_rating(i8(std::clamp<i16>(rating, 0, 127)));
    stat->add_value(i8(std::clamp<i16>(rating, 0, 127)), price);
  }
  menu.record_dish_sale(dish, rating, price, !keep_count, rank_dishes);
}

void Firm::record_served_beverage(i32 beverage, float price, bool keep_count) {
  if (FoodMenu* menu = food_menu_array[food_menu_recno]) menu->record_beverage_sale(beverage, price, !keep_count);
}
