/*
 * Builds the company's recipes from catalogue entries, works out their cost, ingredient quality
 * and food rating, and saves them. A recipe lists numbers into ingredient_array and owns those
 * instances: removing one or destroying the recipe deletes them there. Ratings flow from chef and
 * stock lookups through weighed_quality into rating_of. RecipeArray files the recipes and keeps
 * two caches, kind counts and own qualities, that serve only while a scope object is open and are
 * dropped when a recipe is added or deleted. Ingredient instances must be loaded before the
 * recipes that refer to them.
 */
#include "world/food/recipe_array.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "api/view_api.h"
#include "app/interface_texts.h"
#include "core/misc.h"
#include "core/record_layout.h"
#include "core/txt_res.h"
#include "game/game.h"
#include "game/ingredient.h"
#include "game/tables/ingred_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/supplier_res.h"
#include "world/city/occupier.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/group.h"
#include "world/firm/pop_rank.h"
#include "world/food/food_menu.h"
#include "world/unit/unit_chef.h"
#include "world/food/ingredient_array.h"
#include "world/food/inventory_array.h"
#include "world/food/list_image.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"

RecipeArray recipe_array;

namespace {

// Growth step handed to the list image when a recipe is saved; reading does not depend on it.
constexpr i32 kRecipeListStep = 10;
// Far above any catalogue recipe's ingredient count.
constexpr i32 kMaxRecipeIngredients = 1000;

// The stored head of a recipe; the text slots are written 0.
struct RecipeImage {
  static constexpr u32 kSize = 128;

  char name[Recipe::kNameLength + 1] = {};
  u16 record = 0;
  float price = 0;
  u8 reserved = 0;
  u16 catalogue_id = 0;
  u16 version = 0;
  u32 tag = 0;
  i16 history_count = 0;
  u8 viewed = 0;
  float rating = 0;

  KV_RECORD_MEMBERS
};

// Offsets are packed and leave no gap: the name takes 61 bytes, and the zero run at 123 ends at
// 128, which is kSize. Z marks bytes without a field. Moving an offset changes the saved form.
#define KV_RECIPE_IMAGE_LAYOUT(F, Z) \
  F(0, name)                         \
  F(61, record)                      \
  F(63, price)                       \
  F(67, reserved)                    \
  F(68, catalogue_id)                \
  F(70, version)                     \
  F(72, tag)                         \
  F(76, history_count)               \
  Z(78, 40)                          \
  F(118, viewed)                     \
  F(119, rating)                     \
  Z(123, 5)
KV_RECORD_DEFINE(RecipeImage, RecipeImage::kSize, KV_RECIPE_IMAGE_LAYOUT)

// Whole cents first, so an exact multiple of 0.2 is not lost to float
// rounding, then down to a multiple of 20 cents.
float round_down_to_twenty_cents(float price) {
  // The float 4.6 is slightly below 4.60; rounding gives 460 cents and keeps 4.60, where cutting
  // would give 459 and end at 4.40. 7.35 becomes 735, then 36 * 20 = 720, so 7.20.
  const long long cents = std::llround(double(price) * 100.0);
  return float(double(cents / 20 * 20) / 100.0);
}

}  // namespace

Recipe::~Recipe() { remove_all_ingredients(); }

void Recipe::init(u16 id, bool with_ingredients, u32 tag_value) {
  // The new recipe is not filed yet, so the search can only meet earlier ones. The first of a
  // catalogue id gets version 1, and one made after version 1 gets 2, which is also put behind its
  // name.
  const i32 last = recipe_array.find_by_res_id(id);
  version = last ? u16(recipe_array[last]->version + 1) : 1;

  const RecipeInfo& info = recipe_res[id];
  std::string text = info.display_name;
  if (version > 1) text = text + " " + misc.format_short(i16(version), 1);
  // Longer names are cut.
  std::snprintf(name, sizeof name, "%.*s", kNameLength, text.c_str());

  if (with_ingredients)
    for (i32 i = i32(info.ingredients.size()); i >= 1; --i) {
      const RecipeIngredEntry& e = info.get_ingredient(i);
      // Supplier 0 means none is chosen yet. add_ingredient sorts after each insertion, so the
      // order of this loop does not decide the final order.
      add_ingredient(e.ingredient, Recipe::kStartQuality, e.amount, 1, 0);
    }

  viewed = 0;
  tag = tag_value;
  catalogue_id = id;
  price = info.price;
  // A catalogue price of 0 asks for one from the cost plus 40 percent, so the ingredients must be
  // in place by now. A cost of 5.25 gives 7.35, rounded down to 7.20.
  if (price == 0) price = ingredient_cost() * 1.4f;
  price = round_down_to_twenty_cents(price);
}

void Recipe::add_rating(float delta) {
  rating = std::clamp(rating + delta, 0.0f, 100.0f);
  // The ranking orders recipes by standing, so a changed rating of a ranked recipe marks that
  // order as outdated.
  if (pop_rank.find(record)) pop_rank.mark_recipes_unsorted();
}

void Recipe::add_history(const char* text) {
  // The newest text stands first; at kHistoryCount entries the oldest one at the back makes room.
  // A null text is stored as an empty one.
  if (i32(history_.size()) == kHistoryCount) history_.pop_back();
  history_.insert(history_.begin(), text ? text : "");
}

const char* Recipe::get_history(i32 i) const {
  return i >= 1 && i <= history_count() ? history_[size_t(i - 1)].c_str() : nullptr;
}

const char* Recipe::display_name(const Ingredient& in) {
  // A supplier's own name for the ingredient wins over the table's name, so the sort order can
  // depend on the supplier.
  if (const SupplierIngredient* e = in.supplier_entry()) return e->name;
  return ingred_res.has_id(in.ingredient) ? ingred_res[in.ingredient].name : "";
}

void Recipe::sort_ingredients() {
  std::stable_sort(ingredients_.begin(), ingredients_.end(), [](u32 a, u32 b) {
    // The listed numbers are dereferenced without a check, so each must belong to a living
    // instance when this runs.
    return std::strcmp(display_name(*ingredient_array[i32(a)]), display_name(*ingredient_array[i32(b)])) < 0;
  });
}

bool Recipe::add_ingredient(u16 ingredient, i32 quality, float amount, u8 in_use, u16 supplier) {
  // An ingredient already listed is overwritten in place and keeps its record number, so adding
  // never lists it twice. The result tells whether a new instance was made.
  if (const i32 at = find_ingredient(ingredient)) {
    get_ingredient(at)->set(ingredient, quality, amount, in_use, supplier);
    return false;
  }
  ingredients_.push_back(u32(ingredient_array.add(ingredient, quality, amount, in_use, supplier)));
  sort_ingredients();
  return true;
}

void Recipe::remove_ingredient(i32 i) {
  if (i < 1 || i > ingredient_count()) return;
  // The recipe owns the instance, so it is deleted before its number leaves the list; erasing
  // first would lose the number.
  ingredient_array.del(i32(ingredients_[size_t(i - 1)]));
  ingredients_.erase(ingredients_.begin() + (i - 1));
}

void Recipe::remove_all_ingredients() {
  while (!ingredients_.empty()) remove_ingredient(ingredient_count());
}

Ingredient* Recipe::get_ingredient(i32 i) const {
  return i >= 1 && i <= ingredient_count() ? ingredient_array[i32(ingredients_[size_t(i - 1)])] : nullptr;
}

i32 Recipe::find_ingredient(u16 ingredient) const {
  // The last listed match wins, and weighed_quality relies on the same rule in its own lookup.
  // Positions count from 1, which leaves 0 for none.
  for (i32 i = ingredient_count(); i >= 1; --i) {
    const Ingredient* in = get_ingredient(i);
    if (in && in->ingredient == ingredient) return i;
  }
  return 0;
}

bool Recipe::has_flagged_ingredient() const {
  for (i32 i = 1; i <= ingredient_count(); ++i) {
    const Ingredient* in = get_ingredient(i);
    if (in && ingred_res.has_id(in->ingredient) && ingred_res[in->ingredient].t_flag) return true;
  }
  return false;
}

u16 Recipe::missing_optional_ingredient() const {
  const RecipeInfo& info = recipe_res[catalogue_id];
  for (i32 i = i32(info.ingredients.size()); i >= 1; --i) {
    const RecipeIngredEntry& e = info.get_ingredient(i);
    // Going from the end of the catalogue list, the first optional ingredient the recipe lacks is
    // returned by its id, 0 when none is lacking.
    if (e.optional && !find_ingredient(e.ingredient)) return e.ingredient;
  }
  return 0;
}

i32 Recipe::list_missing_optional_ingredients(std::string& text, i32 limit) const {
  const RecipeInfo& info = recipe_res[catalogue_id];
  i32 names = 0;
  for (i32 i = i32(info.ingredients.size()); i >= 1 && names < limit; --i) {
    const RecipeIngredEntry& e = info.get_ingredient(i);
    if (!e.optional || find_ingredient(e.ingredient)) continue;
    // The comma goes in front of the second and later names; names counts before it is compared
    // with 2 below.
    if (names++) text += ", ";
    text = text + "_" + (ingred_res.has_id(e.ingredient) ? ingred_res[e.ingredient].name : "") + "_";
  }
  // The last comma gives way to the joining word: "_a_, _b_, _c_" becomes "_a_, _b_", a space, the
  // word, then " _c_". The space after the comma is kept, so none is added behind the word. A
  // single name has no comma and stays as it is.
  if (names >= 2) {
    const size_t comma = text.rfind(',');
    text = text.substr(0, comma) + " " + txt_basic.text_misc_1() + text.substr(comma + 1);
  }
  return names;
}

i32 Recipe::match_catalogue(u16 id, std::vector<i32>& out) {
  const RecipeInfo& info = recipe_res[id];
  // The caller's list may already hold entries; only those appended here count as differences.
  const size_t before = out.size();
  for (i32 i = 1; i <= ingredient_count(); ++i) {
    const Ingredient* in = get_ingredient(i);
    // Surplus ingredients go in as negative ids and missing required ones as positive. A recipe
    // with 3 and 7 against a catalogue entry requiring 3 and 5 appends -7 and 5 and returns 2.
    if (in && !info.find_ingredient(in->ingredient)) out.push_back(-i32(in->ingredient));
  }
  for (i32 i = 1; i <= i32(info.ingredients.size()); ++i) {
    const RecipeIngredEntry& e = info.get_ingredient(i);
    if (!e.optional && !find_ingredient(e.ingredient)) out.push_back(e.ingredient);
  }
  const i32 differences = i32(out.size() - before);
  // A full match has a side effect: the recipe takes over the catalogue id, and with it that
  // entry's base value and importances.
  if (differences == 0) catalogue_id = id;
  return differences;
}

float Recipe::ingredient_amount_total() const {
  float sum = 0;
  for (i32 i = 1; i <= ingredient_count(); ++i)
    if (const Ingredient* in = get_ingredient(i); in && in->costed) sum += in->price_factor;
  return sum;
}

float Recipe::ingredient_cost() const {
  float sum = 0;
  for (i32 i = 1; i <= ingredient_count(); ++i)
    if (const Ingredient* in = get_ingredient(i); in && in->costed) sum += in->cost(2);
  return sum;
}

// ---- quality and food rating ----

namespace {

// The restaurant (occupier record) of a living chef unit; 0 when the unit
// is gone or no chef.
u16 chef_firm(u16 unit) {
  // Unit 0 and deleted units are ruled out before the array is indexed.
  Unit* u = unit && !unit_array.is_deleted(unit) ? unit_array[unit] : nullptr;
  const Firm* firm = u && u->as_chef() ? u->get_firm() : nullptr;
  return firm ? firm->record_no : 0;
}

}  // namespace

// Sums importance times quality over the catalogue entries. stock_quality gives the quality of
// usable stock, or a negative number to keep the instance's own. Entries that are absent or not
// costed add nothing, and the sum is not divided afterwards: importances 0.5, 0.3 and 0.2 with
// qualities 80, 60 and no instance give 40 + 18 = 58.
template <typename StockQuality>
float Recipe::weighed_quality(u16 chef, u16 firm, StockQuality&& stock_quality) const {
  RecipeInfo& info = recipe_res[catalogue_id];
  // Stock is asked for only when both a chef and a restaurant are known.
  const bool cooking = chef && firm != 0;
  // The recipe's instances looked up once, not once for every catalogue
  // entry; found as find_ingredient finds them (the last one listed).
  thread_local std::vector<const Ingredient*> held;
  held.clear();
  for (const u32 at : ingredients_) held.push_back(ingredient_array[i32(at)]);
  const auto instance = [&](u16 ingredient) -> const Ingredient* {
    for (size_t k = held.size(); k-- > 0;)
      if (held[k] && held[k]->ingredient == ingredient) return held[k];
    return nullptr;
  };
  float q_sum = 0;
  for (i32 i = i32(info.ingredients.size()); i >= 1; --i) {
    const float importance = info.ingredient_importance(i);
    const RecipeIngredEntry& e = info.get_ingredient(i);
    const Ingredient* in = importance != 0 ? instance(e.ingredient) : nullptr;
    if (!in || !in->costed) continue;
    float q = float(in->quality_percent());
    if (cooking && ingred_res.has_id(e.ingredient)) {
      // The needed amount comes from the catalogue entry, not from the recipe's instance, and is
      // converted to purchase units because stock is counted in them.
      const float needed = ingred_res[e.ingredient].portion_to_purchase(e.amount);
      if (const i32 stock = stock_quality(e.ingredient, needed); stock >= 0) q = float(stock);
    }
    q_sum += importance * q;
  }
  return q_sum;
}

float Recipe::ingredient_quality(u16 chef) const { return ingredient_quality_at(chef, chef ? chef_firm(chef) : 0); }

float Recipe::ingredient_quality_at(u16 chef, u16 firm_record) const {
  const Firm* firm = nullptr;
  // With chef 0 the firm stays null, no menu is searched and the recipe's own quality results.
  if (chef)
    if (Occupier* o = occupier_array[firm_record]) firm = o->as_firm();
  const FoodMenu* menu = firm ? food_menu_array[firm->food_menu_recno] : nullptr;
  return ingredient_quality_with(chef, firm_record, menu ? menu->get_dish(menu->find_dish(record)) : nullptr);
}

float Recipe::ingredient_quality_with(u16 chef, u16 firm_record, const FoodMenuDish* dish) const {
  // Stock counts only for the chef the dish is assigned to; the test for a non-zero unit keeps an
  // unassigned dish from matching chef 0.
  const bool assigned = dish && dish->unit && dish->unit == chef;
  // Without the cook's stock no cook or restaurant counts.
  if (!assigned)
    if (float* kept = recipe_array.own_quality_slot(*this)) {
      // NaN marks a slot not computed yet. It is equal to nothing, itself included, hence isnan.
      // The callback's -1 keeps the instances' own qualities, the same result the uncached path
      // below gives when no chef is assigned.
      if (std::isnan(*kept)) *kept = weighed_quality(0, 0, [](u16, float) { return -1; });
      return *kept;
    }
  return weighed_quality(chef, firm_record, [&](u16 ingredient, float needed) {
    if (!assigned) return -1;
    // The last matching stock record decides alone. If 0.5 is needed and that record holds 0.3,
    // the answer is -1 even when an earlier one holds 2; amounts are not added up.
    for (i32 k = dish->stock_count(); k >= 1; --k) {
      const InventoryRecord* held = dish->get_stock(k);
      if (!held || held->kind != inventory_kind::ingredient || held->ingredient != ingredient) continue;
      const Unit* holder = unit_array[held->holder];
      // The holder must still list the record itself, since the dish's reference alone does not
      // show that the unit has the stock.
      const bool enough =
          holder &&
          std::find(holder->inventory.begin(), holder->inventory.end(), held->record) != holder->inventory.end() &&
          held->amount >= needed;
      return enough ? i32(held->quality) : -1;
    }
    return -1;
  });
}

float Recipe::place_ingredient_quality(u16 chef) const {
  const std::vector<i32> place = chef ? view_api().place_inventory() : std::vector<i32>{};
  return weighed_quality(chef, chef ? chef_firm(chef) : 0, [&](u16 ingredient, float needed) {
    // As with a dish's stock, the last match decides alone, but here no holder is checked.
    for (auto it = place.rbegin(); it != place.rend(); ++it) {
      const InventoryRecord* held = inventory_array[*it];
      if (!held || held->kind != inventory_kind::ingredient || held->ingredient != ingredient) continue;
      return held->amount >= needed ? i32(held->quality) : -1;
    }
    return -1;
  });
}

float Recipe::quality_stars(u16 chef, bool by_food_rating, bool from_place) const {
  // In this mode from_place is ignored: the rating uses the dish's stock and skill mode 1.
  if (by_food_rating) return Game::rating_to_stars(float(food_rating(chef, 0, 1)), nullptr);
  const float q = from_place ? place_ingredient_quality(chef) : ingredient_quality(chef);
  // The mean of base value and ingredient quality, without skill: 60 and 80 give 70 to be turned
  // into stars.
  return Game::rating_to_stars((float(recipe_res[catalogue_id].base_value) + q) / 2, nullptr);
}

i32 Recipe::food_rating(u16 chef, i32 from_place, i32 skill_mode) const {
  if (from_place != 0 && from_place != 1) return 0;
  const i32 no_skill = food_constants::no_skill();
  i32 skill = no_skill;
  // The cook's restaurant found once for the skill and the stock.
  const u16 firm = chef_firm(chef);
  // A non-zero firm already proves that the unit exists and is a chef, so the unit can be
  // dereferenced. Otherwise the no-skill value stays.
  if (UnitChef* cook = firm ? unit_array[chef]->as_chef() : nullptr)
    cook->get_recipe_skill(record, skill_mode != 0, skill);
  const float q = from_place ? place_ingredient_quality(chef) : ingredient_quality_at(chef, chef ? firm : 0);
  return rating_of(skill, q);
}

// Gives the rating food_rating would with from_place 0 and skill mode 1, but with the restaurant
// and dish supplied by the caller, which saves looking them up. The dish must be this recipe's
// entry on that restaurant's menu for the two to agree.
i32 Recipe::cook_food_rating(UnitChef& cook, u16 firm, const FoodMenuDish* dish) const {
  i32 skill = food_constants::no_skill();
  cook.get_recipe_skill(record, true, skill);
  return rating_of(skill, ingredient_quality_with(u16(cook.f.record_no), firm, dish));
}

i32 Recipe::rating_of(i32 skill, float quality) const {
  // The three parts weigh the same and the fraction is cut: 60, 80 and 45 make 185 / 3 = 61.67, so
  // 61.
  return i32((float(recipe_res[catalogue_id].base_value) + quality + float(skill)) / 3);
}

// ---- saved form ----

void Recipe::write(ByteWriter& w) const {
  RecipeImage image;
  std::memcpy(image.name, name, sizeof image.name);
  image.record = record;
  image.price = price;
  image.catalogue_id = catalogue_id;
  image.version = version;
  image.tag = tag;
  // The reader takes this many texts after the ingredient list, so it must match the loop at the
  // end.
  image.history_count = i16(history_count());
  image.viewed = viewed;
  image.rating = rating;
  image.write(w);
  write_list_image(w, ingredients_, kRecipeListStep);
  for (const std::string& text : history_) {
    // The length includes the closing zero: "abc" is stored as 4 and four bytes.
    w.put_u32(u32(text.size() + 1));
    w.put_bytes(text.c_str(), text.size() + 1);
  }
}

bool Recipe::read(ByteReader& r) {
  RecipeImage image;
  // Reading goes into locals first and the members are set at the end, so a refused recipe keeps
  // what it had. RecipeArray::read depends on that: a failed new recipe lists no instances.
  if (!image.read(r) || !recipe_res.has_id(image.catalogue_id) || image.history_count < 0 ||
      image.history_count > kHistoryCount)
    return false;
  std::vector<u32> list;
  if (!read_list_image(r, list, kMaxRecipeIngredients)) return false;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] > u32(ingredient_array.size()) || ingredient_array.is_deleted(i32(list[i])) ||
        std::find(list.begin(), list.begin() + i32(i), list[i]) != list.begin() + i32(i))
      return false;
  std::vector<std::string> texts;
  for (i32 i = 0; i < image.history_count; ++i) {
    const u32 length = r.take_u32();
    // A stored text has at least its closing zero, so length 0 is refused, and the length is
    // checked against the remaining data before the text is taken.
    if (!r.ok() || length == 0 || !r.has(length)) return false;
    texts.push_back(r.take_text(length));
  }
  std::memcpy(name, image.name, sizeof name);
  // The saved name may fill the whole buffer, so the closing zero is set here.
  name[kNameLength] = 0;
  record = image.record;
  price = image.price;
  catalogue_id = image.catalogue_id;
  version = image.version;
  tag = image.tag;
  viewed = image.viewed;
  rating = image.rating;
  ingredients_ = std::move(list);
  history_ = std::move(texts);
  return true;
}

i32 RecipeArray::add(u16 catalogue_id, bool with_ingredients, u32 tag) {
  auto* recipe = new Recipe;
  // The catalogue id must be in the table, as init does not check it. Name, version and price are
  // settled here, so a price derived from cost still reflects the ingredients removed below.
  recipe->init(catalogue_id, with_ingredients, tag);
  // Without a player company (the title world) nothing is known or
  // unknown, and the catalogue's ingredients stay.
  const Group* company = group_array[1];
  const PlayerGroup* player = company ? const_cast<Group*>(company)->as_player_group() : nullptr;
  if (player)
    for (i32 i = recipe->ingredient_count(); i >= 1; --i)
      if (!player->is_ingredient_known(recipe->get_ingredient(i)->ingredient)) recipe->remove_ingredient(i);
  const i32 record = slots_.add(recipe);
  recipe->record = u16(record);
  // Both caches describe the set of recipes before this one was filed, so they are dropped; del
  // does the same.
  kinds_counted_ = false;
  own_qualities_.clear();
  return record;
}

void RecipeArray::del(i32 record) {
  Recipe* recipe = slots_.get(record);
  if (!recipe) return;
  slots_.remove(record);
  // The destructor deletes the recipe's instances from ingredient_array.
  delete recipe;
  kinds_counted_ = false;
  own_qualities_.clear();
}

i32 RecipeArray::find_by_res_id(u16 catalogue_id) const {
  // Searched from the highest record down, so the highest-numbered recipe of the id is the one
  // whose version init continues.
  for (i32 record = slots_.size(); record >= 1; --record)
    if (const Recipe* r = slots_.get(record); r && r->catalogue_id == catalogue_id) return record;
  return 0;
}

void RecipeArray::add_learned_ingredient(u16 ingredient) {
  slots_.for_each([ingredient](i32, Recipe& r) {
    const RecipeInfo& info = recipe_res[r.catalogue_id];
    // Only recipes whose catalogue entry lists the ingredient and which lack it get it, at the
    // start quality with the catalogue amount and no supplier.
    if (const i32 at = info.find_ingredient(ingredient); at && !r.find_ingredient(ingredient))
      r.add_ingredient(ingredient, Recipe::kStartQuality, info.get_ingredient(at).amount, 1, 0);
  });
}

void RecipeArray::deinit() {
  for (i32 record = 1; record <= slots_.size(); ++record) del(record);
  slots_.slots().clear(1);
}

namespace {
constexpr SlotFrame kRecipeFrame{2};
}  // namespace

bool RecipeArray::write(ByteWriter& w) const {
  return slots_.write_frame(w, kRecipeFrame, [&](const Recipe& recipe) { recipe.write(w); });
}

bool RecipeArray::read(ByteReader& r) {
  // Recipes still held delete their instance numbers from ingredient_array here, so old recipes
  // have to be gone before the instances for this read are loaded.
  deinit();
  std::vector<u32> owned;
  // A refused recipe leaves its instances to the ingredient array.
  auto forget = [](Recipe* recipe) {
    // The list is emptied first, otherwise the destructor would delete the instances from
    // ingredient_array.
    recipe->ingredients_.clear();
    delete recipe;
  };
  return slots_.read_frame_or_release(
      r, kRecipeFrame,
      [&](i32, u16) -> Recipe* {
        auto recipe = std::make_unique<Recipe>();
        const bool ok = recipe->read(r);
        // An instance belongs to one recipe, which deletes it.
        bool shared = false;
        // owned gathers the numbers of the recipes read so far. If one recipe lists 4 and 9 and a
        // later one 9, the later one is refused, since both would delete instance 9.
        for (const u32 in : recipe->ingredients_) {
          shared = shared || std::find(owned.begin(), owned.end(), in) != owned.end();
          owned.push_back(in);
        }
        if (!ok || shared) {
          forget(recipe.release());
          return nullptr;
        }
        return recipe.release();
      },
      [](const Recipe& recipe) { return i32(recipe.record); }, forget);
}

// ---- counts by kind ----

i32& RecipeArray::recipe_array_scopes() {
  static i32 open = 0;
  return open;
}

RecipeArray::KindCountScope::~KindCountScope() {
  // Scopes may nest: with two open, closing the inner one leaves 1 and keeps the counts, and
  // closing the outer one reaches 0 and drops them.
  if (--recipe_array_scopes() > 0) return;
  recipe_array.kinds_counted_ = false;
  recipe_array.kind_counts_.clear();
}

i32& RecipeArray::quality_scopes() {
  static i32 open = 0;
  return open;
}

RecipeArray::OwnQualityScope::~OwnQualityScope() {
  if (--quality_scopes() > 0) return;
  // Qualities may change once the last scope is closed, so nothing computed inside it is kept.
  recipe_array.own_qualities_.clear();
}

float* RecipeArray::own_quality_slot(const Recipe& recipe) const {
  // A slot exists only while a scope is open and for a recipe filed in the global array. The
  // address comparison turns away a copy or an unfiled recipe that carries the same record number.
  if (quality_scopes() == 0 || this != &recipe_array || recipe.record < 1 || recipe.record > size() ||
      (*this)[recipe.record] != &recipe)
    return nullptr;
  // Records start at 1, so 12 slots need 13 entries. New entries are NaN, meaning not computed.
  // Resizing can move the storage, so the returned pointer holds only until the next resize or
  // clear.
  if (own_qualities_.size() <= recipe.record) own_qualities_.resize(size_t(size()) + 1, std::nanf(""));
  return &own_qualities_[recipe.record];
}

i32 RecipeArray::count_kind_plainly(i32 recipe_class, i32 type) const {
  i32 known = 0;
  for (i32 rec = 1; rec <= size(); ++rec) {
    const Recipe* r = is_deleted(rec) ? nullptr : (*this)[rec];
    // Later versions of a catalogue recipe are left out, so variations do not raise the count. The
    // tally in count_of_kind has to use the same conditions.
    if (!r || r->version != 1 || !recipe_res.has_id(r->catalogue_id)) continue;
    const RecipeInfo& info = recipe_res[r->catalogue_id];
    if (info.main_class() == recipe_class && info.default_type() == type) ++known;
  }
  return known;
}

i32 RecipeArray::count_of_kind(i32 recipe_class, i32 type) const {
  // Outside a scope, or for another array, the recipes are counted afresh on each call.
  if (recipe_array_scopes() == 0 || this != &recipe_array) return count_kind_plainly(recipe_class, type);
  // The class takes the upper 32 bits and the type the lower: class 2 with type 3 gives
  // 8589934595. Without the mask a negative type would spread its sign over the class.
  const auto key = [](i64 cls, i64 t) { return cls << 32 | (t & 0xFFFFFFFF); };
  // The first call in a scope tallies the kinds in one pass, and later calls are single lookups
  // until a recipe is added or deleted.
  if (!kinds_counted_) {
    kind_counts_.clear();
    for (i32 rec = 1; rec <= size(); ++rec) {
      const Recipe* r = is_deleted(rec) ? nullptr : (*this)[rec];
      if (!r || r->version != 1 || !recipe_res.has_id(r->catalogue_id)) continue;
      const RecipeInfo& info = recipe_res[r->catalogue_id];
      ++kind_counts_[key(info.main_class(), info.default_type())];
    }
    kinds_counted_ = true;
  }
  const auto it = kind_counts_.find(key(recipe_class, type));
  // A kind without an entry has no recipes; find is used so that asking does not insert one.
  return it == kind_counts_.end() ? 0 : it->second;
}
