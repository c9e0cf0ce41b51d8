#include "world/food/recipe_array.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/interface_texts.h"
#include "core/misc.h"
#include "core/txt_res.h"
#include "game/ingredient.h"
#include "game/tables/ingred_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/supplier_res.h"
#include "world/firm/group.h"
#include "world/firm/pop_rank.h"
#include "world/food/ingredient_array.h"

RecipeArray recipe_array;

namespace {

// Whole cents first, so an exact multiple of 0.2 is not lost to float
// rounding, then down to a multiple of 20 cents.
float round_down_to_twenty_cents(float price) {
  const long long cents = std::llround(double(price) * 100.0);
  return float(double(cents / 20 * 20) / 100.0);
}

}  // namespace

Recipe::~Recipe() { remove_all_ingredients(); }

void Recipe::init(u16 id, bool with_ingredients, u32 tag_value) {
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
      add_ingredient(e.ingredient, Recipe::kStartQuality, e.amount, 1, 0);
    }

  viewed = 0;
  tag = tag_value;
  catalogue_id = id;
  price = info.price;
  if (price == 0) price = ingredient_cost() * 1.4f;
  price = round_down_to_twenty_cents(price);
}

void Recipe::add_rating(float delta) {
  rating = std::clamp(rating + delta, 0.0f, 100.0f);
  if (pop_rank.find(record)) pop_rank.mark_recipes_unsorted();
}

void Recipe::add_history(const char* text) {
  if (i32(history_.size()) == kHistoryCount) history_.pop_back();
  history_.insert(history_.begin(), text ? text : "");
}

const char* Recipe::get_history(i32 i) const {
  return i >= 1 && i <= history_count() ? history_[size_t(i - 1)].c_str() : nullptr;
}

const char* Recipe::display_name(const Ingredient& in) {
  if (const SupplierIngredient* e = in.supplier_entry()) return e->name;
  return ingred_res.has_id(in.ingredient) ? ingred_res[in.ingredient].name : "";
}

void Recipe::sort_ingredients() {
  std::stable_sort(ingredients_.begin(), ingredients_.end(), [](u32 a, u32 b) {
    return std::strcmp(display_name(*ingredient_array[i32(a)]), display_name(*ingredient_array[i32(b)])) < 0;
  });
}

bool Recipe::add_ingredient(u16 ingredient, i32 quality, float amount, u8 in_use, u16 supplier) {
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
    if (names++) text += ", ";
    text = text + "_" + (ingred_res.has_id(e.ingredient) ? ingred_res[e.ingredient].name : "") + "_";
  }
  if (names >= 2) {
    const size_t comma = text.rfind(',');
    text = text.substr(0, comma) + " " + txt_basic.text_misc_1() + text.substr(comma + 1);
  }
  return names;
}

i32 Recipe::match_catalogue(u16 id, std::vector<i32>& out) {
  const RecipeInfo& info = recipe_res[id];
  const size_t before = out.size();
  for (i32 i = 1; i <= ingredient_count(); ++i) {
    const Ingredient* in = get_ingredient(i);
    if (in && !info.find_ingredient(in->ingredient)) out.push_back(-i32(in->ingredient));
  }
  for (i32 i = 1; i <= i32(info.ingredients.size()); ++i) {
    const RecipeIngredEntry& e = info.get_ingredient(i);
    if (!e.optional && !find_ingredient(e.ingredient)) out.push_back(e.ingredient);
  }
  const i32 differences = i32(out.size() - before);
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

i32 RecipeArray::add(u16 catalogue_id, bool with_ingredients, u32 tag) {
  auto* recipe = new Recipe;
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
  return record;
}

void RecipeArray::del(i32 record) {
  Recipe* recipe = slots_.get(record);
  if (!recipe) return;
  slots_.remove(record);
  delete recipe;
}

i32 RecipeArray::find_by_res_id(u16 catalogue_id) const {
  for (i32 record = slots_.size(); record >= 1; --record)
    if (const Recipe* r = slots_.get(record); r && r->catalogue_id == catalogue_id) return record;
  return 0;
}

void RecipeArray::add_learned_ingredient(u16 ingredient) {
  slots_.for_each([ingredient](i32, Recipe& r) {
    const RecipeInfo& info = recipe_res[r.catalogue_id];
    if (const i32 at = info.find_ingredient(ingredient); at && !r.find_ingredient(ingredient))
      r.add_ingredient(ingredient, Recipe::kStartQuality, info.get_ingredient(at).amount, 1, 0);
  });
}

void RecipeArray::deinit() {
  for (i32 record = 1; record <= slots_.size(); ++record) del(record);
  slots_.slots().clear(1);
}
