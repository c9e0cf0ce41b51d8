// The PARA commands, in the order their names are matched: the parameters
// of the speaking special customer (its offer's definition), turned into a
// recipe or goods and marked used, and the campaign variables. None waits.
// A unit that is no customer, or an ordinary visitor without an offer,
// gives 0 or the empty text and changes nothing.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/misc.h"
#include "game/tables/ingred_res.h"
#include "game/tables/mysterious_item_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/unit_name_res.h"
#include "platform/ascii_text.h"
#include "play/script/campaign_vars.h"
#include "play/script/es_state.h"
#include "play/script/func_commands.h"
#include "play/script/script_commands.h"
#include "world/firm/firm.h"
#include "world/food/food_menu.h"
#include "game/ingredient.h"
#include "world/food/recipe_array.h"
#include "world/staff/rand_cust.h"
#include "world/unit/unit_customer.h"

namespace {

// The number of goods para_add_inventory_randomly aims for. Half of it, 5 / 2 = 2 in whole
// numbers, may come from the menu, so at least three are left to the whole table.
constexpr i32 kRandomGoods = 5;

// Null both when argument 1 names no unit and when the unit is no customer, so callers need one
// test for the two cases.
UnitCustomer* para_customer(const ESFuncState& call, const ScriptOwner& owner) {
  Unit* u = call.unit_arg(1, owner);
  return u ? u->as_customer() : nullptr;
}

// The offer the customer of argument 1 plays; null for an ordinary visitor.
RandCustInfo* para_offer(const ESFuncState& call, const ScriptOwner& owner) {
  // The pointer leads to the record in rand_cust, not to a copy: a recipe or state written through
  // it is still there for the next command.
  const UnitCustomer* c = para_customer(call, owner);
  const i16 number = c ? c->get_rand_cust() : 0;
  return number > 0 ? rand_cust.get_customer(number) : nullptr;
}

// Positions count from 1. The ids are stored signed, so they are cast back before the comparison:
// 40000 is held as -25536 and matches again as u16.
bool offer_lists_ingredient(const RandCustInfo& offer, u16 ingredient) {
  for (i32 i = 1; i <= offer.ingredients.size(); ++i)
    if (const auto* id = static_cast<const i16*>(offer.ingredients.element_ptr(i)); id && u16(*id) == ingredient)
      return true;
  return false;
}

// The third Y/N column of the ingredient table.
bool sold_by_customers(i32 ingredient) {
  // has_id comes first, so the table is not indexed with an id it lacks.
  return ingred_res.has_id(ingredient) && ingred_res[ingredient].counts_for_importance;
}

bool para_listed(const std::vector<u16>& list, u16 id) { return std::find(list.begin(), list.end(), id) != list.end(); }

// The mean over the catalogue recipes listing it of the purchase amount
// one dish uses (each recipe's first entry of it), cut toward zero.
i32 ingredient_usage(u16 ingredient) {
  // Each recipe adds amount * portion_price / purchase_price. With a portion price of 3 and a
  // purchase price of 6, amounts of 20 and 30 give 10 and 15, whose mean 12.5 is returned as 12.
  const IngredInfo& in = ingred_res[ingredient];
  double sum = 0;
  i32 recipes = 0;
  for (i32 id = 1; id <= recipe_res.count(); ++id) {
    const RecipeInfo& info = recipe_res[id];
    for (i32 i = 1; i <= info.ingredients.size(); ++i) {
      const RecipeIngredEntry& e = info.get_ingredient(i);
      if (e.ingredient != ingredient) continue;
      // A purchase price of 0 would divide by zero, so such an ingredient adds 0 for each recipe
      // and its usage comes out as 0.
      sum += in.purchase_price != 0 ? double(e.amount) * in.portion_price / in.purchase_price : 0.0;
      ++recipes;
      // Stops at the first entry, so a recipe that lists the ingredient twice still counts once in
      // the divisor.
      break;
    }
  }
  // An ingredient no recipe uses gives 0 instead of a division by zero, and quantity_for_usage
  // then turns that into 10.
  return recipes ? i32(sum / recipes) : 0;
}

// Rounds a usage to one of four stock sizes. The bounds leave no gap for whole numbers: 9 gives
// 10, 10 and 99 give 100, 100 and 500 give 500, and 501 gives 999.
i32 quantity_for_usage(i32 usage) {
  if (usage < 10) return 10;
  if (usage <= 99) return 100;
  if (usage <= 500) return 500;
  return 999;
}

// An offer that names no recipe gets one drawn here, and the draw is stored in the offer. Later
// calls therefore give the same id, and para_add_recipe_from_para adds the very recipe the script
// has spoken of.
void para_get_recipe_id(ESFuncState& call, const ScriptOwner& owner) {
  call.set_int(0);
  RandCustInfo* offer = para_offer(call, owner);
  if (!offer) return;
  if (offer->recipe == 0) {
    std::vector<u16> candidates;
    for (i32 id = recipe_res.count(); id >= 1; --id) {
      const RecipeInfo& r = recipe_res[id];
      // Recipes whose grade comes from a table, and those already in recipe_array, are no
      // candidates.
      if (r.grade_from_table || recipe_array.find_by_res_id(u16(id))) continue;
      // A class, type or grade of 0 in the offer sets no condition, so an offer with all three at
      // 0 accepts each recipe that passed the test above.
      if (offer->recipe_class && !r.find_class(offer->recipe_class)) continue;
      if (offer->recipe_type && !r.find_type(offer->recipe_type)) continue;
      if (offer->recipe_grade && r.grade != u16(offer->recipe_grade)) continue;
      candidates.push_back(u16(id));
    }
    // The result stays 0 and so does the offer's recipe, so a later call searches again.
    if (candidates.empty()) return;
    offer->recipe = i16(candidates[size_t(misc.random(i32(candidates.size())))]);
  }
  call.set_int(offer->recipe);
}

void para_get_price(ESFuncState& call, const ScriptOwner& owner) {
  const RandCustInfo* offer = para_offer(call, owner);
  call.set_float(offer ? offer->price : 0.0f);
}

// The one offer-like value here that needs no customer: argument 1 is the item's code or name, not
// a unit.
void para_get_mysterious_item_price(ESFuncState& call, const ScriptOwner&) {
  const char* name = call.arg_str(1);
  // By its code, else by its shown name, letter case aside.
  const MysteriousItemInfo* item = mysterious_item_res.get(mysterious_item_res.search(name));
  // The loop is skipped when the code was found, since it runs only while item is null. For the
  // same reason the first name that matches ends it.
  for (i32 id = 1; !item && mysterious_item_res.loaded() && id <= mysterious_item_res.count(); ++id)
    if (equal_nocase(mysterious_item_res[id].name, name)) item = &mysterious_item_res[id];
  call.set_float(item ? item->value : 0.0f);
}

void para_get_supplier_id(ESFuncState& call, const ScriptOwner& owner) {
  const RandCustInfo* offer = para_offer(call, owner);
  call.set_int(offer ? offer->supplier : 0);
}

void para_get_perform_group_id(ESFuncState& call, const ScriptOwner& owner) {
  const RandCustInfo* offer = para_offer(call, owner);
  call.set_int(offer ? offer->perform_group : 0);
}

void para_get_furni_supplier_id(ESFuncState& call, const ScriptOwner& owner) {
  const RandCustInfo* offer = para_offer(call, owner);
  call.set_int(offer ? offer->furni_supplier : 0);
}

// An id missing from the table gives the empty text. The getters below pass 0 when there is no
// offer.
void para_name_text(ESFuncState& call, i32 name_id) {
  call.set_str(unit_name_res.has_id(name_id) ? unit_name_res[name_id].display : "");
}

void para_get_chef_first_name(ESFuncState& call, const ScriptOwner& owner) {
  const RandCustInfo* offer = para_offer(call, owner);
  para_name_text(call, offer ? offer->first_name : 0);
}

void para_get_chef_last_name(ESFuncState& call, const ScriptOwner& owner) {
  const RandCustInfo* offer = para_offer(call, owner);
  para_name_text(call, offer ? offer->last_name : 0);
}

void para_get_chef_expected_salary(ESFuncState& call, const ScriptOwner& owner) {
  const RandCustInfo* offer = para_offer(call, owner);
  call.set_int(offer ? offer->salary : 0);
}

void para_get_optional_ingredient_count(ESFuncState& call, const ScriptOwner& owner) {
  const RandCustInfo* offer = para_offer(call, owner);
  call.set_int(offer ? offer->ingredient_count : 0);
}

void para_get_skill(ESFuncState& call, const ScriptOwner& owner) {
  const RandCustInfo* offer = para_offer(call, owner);
  call.set_int(offer ? offer->skill : 0);
}

// Adds the offer's recipe and returns its record number. It draws no recipe itself: an offer that
// leaves the recipe open must have gone through para_get_recipe_id first.
void para_add_recipe_from_para(ESFuncState& call, const ScriptOwner& owner) {
  call.set_int(0);
  const RandCustInfo* offer = para_offer(call, owner);
  if (!offer || !recipe_res.has_id(offer->recipe)) return;
  const i32 record = recipe_array.add(u16(offer->recipe), false, 0);
  call.set_int(record);
  Recipe* recipe = record ? recipe_array[record] : nullptr;
  if (!recipe) return;
  // One quality, worked out from the level in argument 2, serves for all the ingredients.
  const i8 quality = func_quality_of_level(call.arg_int(2));
  const RecipeInfo& info = recipe_res[offer->recipe];
  for (i32 i = info.ingredients.size(); i >= 1; --i) {
    const RecipeIngredEntry& e = info.get_ingredient(i);
    // Required ingredients go in regardless; an optional one needs to be on the offer's own list.
    if (e.optional && !offer_lists_ingredient(*offer, e.ingredient)) continue;
    recipe->add_ingredient(e.ingredient, quality, e.amount, 1, 0);
  }
}

void para_add_inventory_from_para(ESFuncState& call, const ScriptOwner& owner) {
  UnitCustomer* c = para_customer(call, owner);
  const RandCustInfo* offer = para_offer(call, owner);
  if (!c || !offer) return;
  // Counts down without an unsigned wrap: the test is made before the decrement, so a stock of 3
  // visits 2, 1, 0 and an empty one visits nothing.
  for (size_t i = offer->stock.size(); i-- > 0;) {
    const RandCustIngred& item = offer->stock[i];
    // The odd field names take their meaning from the call, which para_add_inventory_randomly
    // makes in the same order: second is the quantity, first the quality and third the price.
    if (ingred_res.has_id(item.ingredient))
      c->add_inventory(1, u16(item.ingredient), float(item.second), item.first, item.third);
  }
}

// Gathers the goods in two rounds, up to two from the restaurant's menu and the rest from the
// whole table, then gives each a quality, price and quantity. Unlike the offer commands it needs
// just a customer, not an offer.
void para_add_inventory_randomly(ESFuncState& call, const ScriptOwner& owner) {
  UnitCustomer* c = para_customer(call, owner);
  if (!c) return;
  // The ingredients of the restaurant's menu the customers may sell.
  std::vector<u16> menu_goods;
  const Firm* firm = c->get_firm();
  const i32 menu_record = firm ? firm->food_menu_recno : 0;
  // With no firm, no menu or a deleted menu this is null, the loop below runs zero times and all
  // goods come from the table.
  const FoodMenu* menu =
      menu_record && !food_menu_array.is_deleted(menu_record) ? food_menu_array[menu_record] : nullptr;
  for (i32 d = menu ? menu->dish_count() : 0; d >= 1; --d) {
    const FoodMenuDish* dish = menu->get_dish(d);
    const i32 r = dish ? dish->recipe : 0;
    // A dish may hold 0 or the number of a recipe deleted since, so range and deletion are checked
    // before the array is read.
    const Recipe* recipe =
        r >= 1 && r <= recipe_array.size() && !recipe_array.is_deleted(r) ? recipe_array[r] : nullptr;
    for (i32 i = recipe ? recipe->ingredient_count() : 0; i >= 1; --i) {
      const Ingredient* in = recipe->get_ingredient(i);
      if (in && sold_by_customers(in->ingredient) && !para_listed(menu_goods, in->ingredient))
        menu_goods.push_back(in->ingredient);
    }
  }
  std::vector<u16> chosen;
  // Each draw is erased from menu_goods, so it cannot come up twice and a menu with one fitting
  // ingredient ends the round after one draw.
  for (i32 k = 0; k < kRandomGoods / 2 && !menu_goods.empty(); ++k) {
    const size_t at = size_t(misc.random(i32(menu_goods.size())));
    if (!para_listed(chosen, menu_goods[at])) chosen.push_back(menu_goods[at]);
    menu_goods.erase(menu_goods.begin() + long(at));
  }
  // The rest drawn from the whole table; a table with too few that qualify
  // ends the fill early instead of drawing for ever.
  i32 left = 0;
  // Counts the ingredients the fill can still take. The conditions must stay the same as those in
  // the drawing loop: if more were counted here than can be accepted there, left would not reach 0
  // and the loop would not end.
  for (i32 id = 1; id <= ingred_res.count(); ++id)
    if (!ingred_res[id].t_flag && sold_by_customers(id) && !para_listed(chosen, u16(id))) ++left;
  while (i32(chosen.size()) < kRandomGoods && left > 0) {
    const i32 id = misc.random(ingred_res.count()) + 1;
    // A rejected draw leaves left alone and tries again; while left is above 0 some id still
    // qualifies. With two goods chosen and one id left, the loop ends at three goods.
    if (ingred_res[id].t_flag || !sold_by_customers(id) || para_listed(chosen, u16(id))) continue;
    chosen.push_back(u16(id));
    --left;
  }
  for (size_t i = chosen.size(); i-- > 0;) {
    const u16 id = chosen[i];
    const i32 quality = misc.random_range(80, 100);
    // Asks 1.2 to 2 times the purchase price, so goods bought at 10 are offered at 12 to 20.
    const float price = misc.random_real(1.2f, 2.0f) * ingred_res[id].purchase_price;
    c->add_inventory(1, id, float(quantity_for_usage(ingredient_usage(id))), u16(quality), price);
  }
}

void para_mark_script_used(ESFuncState& call, const ScriptOwner& owner) {
  if (RandCustInfo* offer = para_offer(call, owner)) offer->state = RandCustInfo::kUsed;
}

// Gives argument 2 as a value with its own type rather than as text. The static none stands in for
// a missing argument, so that a reference can be returned in both cases.
const ESValue& para_value_arg(const ESFuncState& call) {
  static const ESValue none;
  const ESState* arg = call.get_node(2);
  return arg ? const_cast<ESState*>(arg)->value() : none;
}

void para_add_campaign_variable(ESFuncState& call, const ScriptOwner&) {
  campaign_vars.add_value(call.arg_str(1), para_value_arg(call));
}

void para_set_campaign_variable(ESFuncState& call, const ScriptOwner&) {
  campaign_vars.set_value(call.arg_str(1), para_value_arg(call));
}

// strtol reads the leading number and drops the rest: "12abc" gives 12, "3.7" gives 3 and a text
// without a leading number gives 0.
void para_get_campaign_variable_int(ESFuncState& call, const ScriptOwner&) {
  call.set_int(i32(std::strtol(campaign_vars.get_text(call.arg_str(1)), nullptr, 10)));
}

void para_get_campaign_variable_float(ESFuncState& call, const ScriptOwner&) {
  call.set_float(std::strtof(campaign_vars.get_text(call.arg_str(1)), nullptr));
}

void para_get_campaign_variable_str(ESFuncState& call, const ScriptOwner&) {
  call.set_str(campaign_vars.get_text(call.arg_str(1)));
}

// Passes on what find returns as it is, without reducing it to 0 or 1.
void para_has_campaign_variable(ESFuncState& call, const ScriptOwner&) {
  call.set_int(campaign_vars.find(call.arg_str(1)));
}

void para_del_campaign_variable(ESFuncState& call, const ScriptOwner&) { campaign_vars.del_value(call.arg_str(1)); }

// Each entry ends at once through command_done, so the results above must be complete when the
// handler returns.
const ScriptCommand kParaCommands[] = {
    {"get_recipe_id", para_get_recipe_id, command_done},
    {"get_price", para_get_price, command_done},
    {"get_mysterious_item_price", para_get_mysterious_item_price, command_done},
    {"get_supplier_id", para_get_supplier_id, command_done},
    {"get_perform_group_id", para_get_perform_group_id, command_done},
    {"get_furni_supplier_id", para_get_furni_supplier_id, command_done},
    {"get_chef_first_name", para_get_chef_first_name, command_done},
    {"get_chef_last_name", para_get_chef_last_name, command_done},
    {"get_chef_expected_salary", para_get_chef_expected_salary, command_done},
    {"get_optional_ingredient_count", para_get_optional_ingredient_count, command_done},
    {"get_skill", para_get_skill, command_done},
    {"add_recipe_from_para", para_add_recipe_from_para, command_done},
    {"add_inventory_from_para", para_add_inventory_from_para, command_done},
    {"add_inventory_randomly", para_add_inventory_randomly, command_done},
    {"mark_script_used", para_mark_script_used, command_done},
    {"add_campaign_variable", para_add_campaign_variable, command_done},
    {"set_campaign_variable", para_set_campaign_variable, command_done},
    {"get_campaign_variable_int", para_get_campaign_variable_int, command_done},
    {"get_campaign_variable_float", para_get_campaign_variable_float, command_done},
    {"get_campaign_variable_str", para_get_campaign_variable_str, command_done},
    {"has_campaign_variable", para_has_campaign_variable, command_done},
    {"del_campaign_variable", para_del_campaign_variable, command_done},
};

}  // namespace

std::span<const ScriptCommand> para_commands() { return kParaCommands; }
