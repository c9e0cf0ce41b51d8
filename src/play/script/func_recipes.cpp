// FUNC commands of the player's recipes and the catalogue behind them:
// worth, quality and names, the missing optional ingredients, ingredients
// added to a recipe, the names of ingredients and suppliers, suppliers
// added to the company and the dishes chosen in a place's contest. Record
// numbers and ids that name nothing give 0 or the empty text and change
// nothing.
#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "game/tables/furni_supplier_res.h"
#include "game/tables/ingred_res.h"
#include "game/tables/perform_group_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/supplier_res.h"
#include "platform/ascii_text.h"
#include "play/minigame/cook_cont.h"
#include "play/script/es_state.h"
#include "play/script/func_commands.h"
#include "view/place.h"
#include "world/firm/group.h"
#include "world/food/recipe_array.h"
#include "world/unit/unit_customer.h"

namespace {

// Spending level of a unit that is no customer.
constexpr i32 kNoCustomerSpending = 10;

// Gives the recipe only if the record is in range, not deleted and refers to an existing catalogue
// entry. Callers rely on that last test when they index recipe_res by catalogue_id without
// checking again.
Recipe* func_live_recipe(i32 record) {
  // Only the low 16 bits count, so 65537 means record 1. Cutting first lets the range test see the
  // number that is really used.
  record = u16(record);
  if (record < 1 || record > recipe_array.size() || recipe_array.is_deleted(record)) return nullptr;
  Recipe* r = recipe_array[record];
  return r && recipe_res.has_id(r->catalogue_id) ? r : nullptr;
}

// A recipe argument: a record number, or the English name of a live
// recipe's catalogue entry searched from the last record; 0 when none.
i32 recipe_arg(const ESFuncState& call, i32 n) {
  // Returns the same 16-bit number that func_live_recipe tested, so the result can be passed to it
  // again.
  if (call.arg_kind(n) == kValInt) return func_live_recipe(call.arg_int(n)) ? u16(call.arg_int(n)) : 0;
  if (call.arg_kind(n) != kValStr) return 0;
  for (i32 r = recipe_array.size(); r >= 1; --r)
    if (const Recipe* recipe = func_live_recipe(r);
        recipe && equal_nocase(recipe_res[recipe->catalogue_id].name, call.arg_str(n)))
      return r;
  return 0;
}

// The company is group record 1. Callers must handle null, which comes back when that record is
// absent, deleted or not a player group.
PlayerGroup* recipe_company() {
  Group* g = group_array.size() >= 1 && !group_array.is_deleted(1) ? group_array[1] : nullptr;
  return g ? g->as_player_group() : nullptr;
}

}  // namespace

// Maps levels 0 to 6 onto 0 to 120 in steps of 20: level 3 gives 60, 9 gives 120 and -1 gives 0.
// Clamping before the multiplication keeps the result within an i8, whose top is 127.
i8 func_quality_of_level(i32 level) { return i8(std::clamp(level, 0, 6) * 20); }

// Multiplies stars, ingredient quality and spending level by 0.6 and rounds. Stars 3, quality 40
// and spending 20 give 1440.
void func_get_recipe_worth(ESFuncState& call, const ScriptOwner& owner) {
  call.set_float(0);
  const Recipe* recipe = func_live_recipe(call.arg_int(1));
  if (!recipe) return;
  const Unit* u = call.unit_arg(2, owner);
  const UnitCustomer* c = u ? const_cast<Unit*>(u)->as_customer() : nullptr;
  // The lower limits of 1, 10 and 10 on the three factors keep a live recipe from being worth
  // nothing: the least result is 1 * 10 * 10 * 0.6 = 60.
  const double q = std::max(double(recipe->quality_stars(0, false, false)), 1.0);
  const double s = std::max(double(recipe->ingredient_quality(0)), 10.0);
  // A customer's own spending level counts only above 10, so a low spender and a unit that is no
  // customer give the same worth.
  const double v = std::max(c ? i32(c->get_spending_level()) : kNoCustomerSpending, 10);
  call.set_float(float(std::round(q * s * v * 0.6)));
}

void func_get_recipe_quality(ESFuncState& call, const ScriptOwner&) {
  const Recipe* recipe = func_live_recipe(call.arg_int(1));
  // Twenty points for a star, so 3 stars give 60.
  call.set_float(recipe ? recipe->quality_stars(0, false, false) * 20.0f : 0.0f);
}

// Reads the name kept on the recipe record itself, while the two commands below take a catalogue
// id and read the catalogue's texts.
void func_get_recipe_name(ESFuncState& call, const ScriptOwner&) {
  const Recipe* recipe = func_live_recipe(call.arg_int(1));
  call.set_str(recipe ? recipe->name : "");
}

void func_get_recipe_id_name(ESFuncState& call, const ScriptOwner&) {
  const i32 id = u16(call.arg_int(1));
  // has_id must pass before the table is indexed; the other name lookups here keep the same order.
  call.set_str(recipe_res.has_id(id) ? recipe_res[id].display_name : "");
}

void func_get_recipe_id_eng_name(ESFuncState& call, const ScriptOwner&) {
  const i32 id = u16(call.arg_int(1));
  call.set_str(recipe_res.has_id(id) ? recipe_res[id].name : "");
}

void func_get_missing_optional_ingredient_from_recipe(ESFuncState& call, const ScriptOwner&) {
  const Recipe* recipe = func_live_recipe(call.arg_int(1));
  call.set_int(recipe ? recipe->missing_optional_ingredient() : 0);
}

void func_get_missing_optional_ingredient_names_from_recipe(ESFuncState& call, const ScriptOwner&) {
  std::string text;
  if (const Recipe* recipe = func_live_recipe(call.arg_int(1))) {
    const i32 n = call.arg_int(2);
    // A limit of 0 or less asks for all the names, passed on as INT_MAX.
    recipe->list_missing_optional_ingredients(text, n <= 0 ? INT_MAX : n);
  }
  call.set_str(text.c_str());
}

void func_get_ingredient_name(ESFuncState& call, const ScriptOwner&) {
  const i32 id = u16(call.arg_int(1));
  call.set_str(ingred_res.has_id(id) ? ingred_res[id].name : "");
}

// Adds missing optional ingredients from the end of the catalogue list until n have been added.
// With three missing and n at 2, the two latest in the list go in.
void func_add_missing_optional_ingredient_to_recipe(ESFuncState& call, const ScriptOwner&) {
  // recipe_arg gives 0 for an unknown recipe, and func_live_recipe turns that into null, so one
  // test covers both.
  Recipe* recipe = func_live_recipe(recipe_arg(call, 1));
  if (!recipe) return;
  const RecipeInfo& info = recipe_res[recipe->catalogue_id];
  const i32 n = call.arg_int(2);
  const i8 quality = func_quality_of_level(call.arg_int(3));
  i32 added = 0;
  for (i32 i = info.ingredients.size(); i >= 1; --i) {
    const RecipeIngredEntry& e = info.get_ingredient(i);
    // Entries passed over here do not count towards n.
    if (!e.optional || recipe->find_ingredient(e.ingredient)) continue;
    recipe->add_ingredient(e.ingredient, quality, e.amount, 1, 0);
    // added is at least 1 at this test, so an n of 0 or less never matches and all the missing
    // ones are added.
    if (++added == n) break;
  }
}

// The ingredient may be given by id or by name, but it must belong to the recipe's catalogue
// entry, which also supplies the amount.
void func_add_ingredient_to_recipe(ESFuncState& call, const ScriptOwner&) {
  Recipe* recipe = func_live_recipe(recipe_arg(call, 1));
  if (!recipe) return;
  i32 ingredient = 0;
  if (call.arg_kind(2) == kValInt) ingredient = u16(call.arg_int(2));
  if (call.arg_kind(2) == kValStr) ingredient = ingred_res.search(call.arg_str(2));
  const RecipeInfo& info = recipe_res[recipe->catalogue_id];
  // An argument of another kind leaves ingredient at 0, and both that and an ingredient foreign to
  // the recipe end in 0 here and change nothing.
  const i32 at = ingredient > 0 ? info.find_ingredient(ingredient) : 0;
  if (at == 0) return;
  recipe->add_ingredient(u16(ingredient), func_quality_of_level(call.arg_int(3)), info.get_ingredient(at).amount, 1, 0);
}

// Covers required and optional entries alike and, unlike the command for missing ones, does not
// first ask whether the recipe already has them.
void func_add_all_ingredients_to_recipe(ESFuncState& call, const ScriptOwner&) {
  Recipe* recipe = func_live_recipe(recipe_arg(call, 1));
  if (!recipe) return;
  const RecipeInfo& info = recipe_res[recipe->catalogue_id];
  const i8 quality = func_quality_of_level(call.arg_int(2));
  for (i32 i = info.ingredients.size(); i >= 1; --i) {
    const RecipeIngredEntry& e = info.get_ingredient(i);
    recipe->add_ingredient(e.ingredient, quality, e.amount, 1, 0);
  }
}

void func_get_supplier_name(ESFuncState& call, const ScriptOwner&) {
  const i32 id = u16(call.arg_int(1));
  call.set_str(supplier_res.has_id(id) ? supplier_res[id].name : "");
}

void func_get_perform_group_name(ESFuncState& call, const ScriptOwner&) {
  const i32 id = u16(call.arg_int(1));
  call.set_str(perform_group_res.has_id(id) ? perform_group_res[id].name : "");
}

void func_get_furni_supplier_name(ESFuncState& call, const ScriptOwner&) {
  const i32 id = u16(call.arg_int(1));
  call.set_str(furni_supplier_res.has_id(id) ? furni_supplier_res[id].name : "");
}

// Accepts an id or a name; an argument of another kind leaves the id at 0. The two commands after
// the next follow the same steps with their own tables.
void func_add_supplier(ESFuncState& call, const ScriptOwner&) {
  i32 id = 0;
  if (call.arg_kind(1) == kValInt) id = u16(call.arg_int(1));
  if (call.arg_kind(1) == kValStr) id = supplier_res.search(call.arg_str(1));
  PlayerGroup* g = recipe_company();
  // Needs both the player's company and an id the table knows, so a failed name search is caught
  // by the same test as a bad number.
  if (g && supplier_res.has_id(id)) g->add_supplier(u16(id));
}

void func_add_perform_group(ESFuncState& call, const ScriptOwner&) {
  i32 id = 0;
  if (call.arg_kind(1) == kValInt) id = u16(call.arg_int(1));
  if (call.arg_kind(1) == kValStr) id = perform_group_res.search(call.arg_str(1));
  PlayerGroup* g = recipe_company();
  if (g && perform_group_res.has_id(id)) g->add_perform_group(u16(id));
}

void func_add_furni_supplier(ESFuncState& call, const ScriptOwner&) {
  i32 id = 0;
  if (call.arg_kind(1) == kValInt) id = u16(call.arg_int(1));
  if (call.arg_kind(1) == kValStr) id = furni_supplier_res.search(call.arg_str(1));
  PlayerGroup* g = recipe_company();
  if (g && furni_supplier_res.has_id(id)) g->add_furni_supplier(u16(id));
}

// Finds the recipe by name first, then looks for its record number among those chosen in the
// contest of the named place.
void func_is_cooking_contest_recipe(ESFuncState& call, const ScriptOwner&) {
  call.set_int(0);
  const char* wanted = call.arg_str(2);
  i32 record = 0;
  // Runs from the last record down and stops at the first match, so of several recipes with one
  // name only the highest record is compared with the contest's choices.
  for (i32 r = recipe_array.size(); r >= 1 && !record; --r)
    if (const Recipe* recipe = func_live_recipe(r);
        recipe && (equal_nocase(recipe->name, wanted) || equal_nocase(recipe_res[recipe->catalogue_id].name, wanted)))
      record = r;
  if (!record) return;
  const Place* place = func_place_named(call.arg_str(1), nullptr);
  const CookCont* contest = place ? cook_cont_array[place->cook_cont] : nullptr;
  // An unknown place and a place without a contest both end here with the 0 stored at the start.
  if (!contest) return;
  for (u16 chosen : contest->round_recipes)
    if (chosen == record) {
      call.set_int(1);
      return;
    }
}
