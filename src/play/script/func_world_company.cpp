// FUNC commands of the company, the units' inventories, awards and recipes.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "app/interface_texts.h"
#include "audio/sound_man.h"
#include "platform/ascii_text.h"
#include "game/tables/award_res.h"
#include "game/tables/firm_name_res.h"
#include "game/tables/ingred_res.h"
#include "game/tables/item_res.h"
#include "game/tables/recipe_res.h"
#include "play/script/es_state.h"
#include "play/script/func_commands.h"
#include "world/firm/firm.h"
#include "world/firm/group.h"
#include "world/food/food_menu.h"
#include "world/food/inventory_array.h"
#include "world/food/recipe_array.h"
#include "world/unit/unit.h"

namespace {

// Carries out script commands on unit inventories, the player's company, awards and recipes. Names
// from the script are first turned into table ids, and an id of 0 or less ends most commands
// before they change anything. Inventory commands find the unit, then a position in its list, and
// act on that position; company commands go through script_company, which may give null. Commands
// that answer with a record number use 0 for none.
constexpr i8 kReceivingMoney = 18;
constexpr i32 kRecipeNameMax = 60;

// The company is the group in record 1. The size is tested before the record is touched, and a
// deleted group or one that is not a player group gives null.
PlayerGroup* script_company() {
  Group* g = group_array.size() >= 1 && !group_array.is_deleted(1) ? group_array[1] : nullptr;
  return g ? g->as_player_group() : nullptr;
}

bool company_same_text(const char* a, const char* b) {
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF, which plain char can hold for accented letters.
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  // The loop stops at the end of the shorter text, so both must end here: Pie and Pies differ.
  return *a == *b;
}

// The table id of goods by kind: 0 an item by name (any case), 1 an
// ingredient by code; 0 for a name the table lacks or another kind.
u16 goods_id(i32 kind, const char* name) {
  // Before the item table is loaded every item name counts as unknown.
  if (kind == 0) return item_res.initialised() ? u16(item_res.search_item(name)) : 0;
  if (kind == 1) return u16(ingred_res.search(name));
  return 0;
}

// The unit whose inventory the reading commands use: its avatar view, else
// its chef view.
Unit* inventory_holder(const ESFuncState& call, const ScriptOwner& owner) {
  Unit* u = call.unit_arg(1, owner, true);
  // Customers and other units that are neither player nor chef are refused, so callers can treat
  // null as no usable inventory.
  if (!u || (!u->as_player() && !u->as_chef())) return nullptr;
  return u;
}

// The position in the holder's list of the goods the call names, from its
// last entry: by record number or by kind and name; 0 when none.
i32 held_position(Unit& holder, bool by_record, i32 record, i32 kind, const char* name) {
  const u16 id = by_record ? 0 : goods_id(kind, name);
  // An unknown name must stop here, or id 0 could match a record whose own id field is 0.
  if (!by_record && id == 0) return 0;
  for (i32 i = holder.inventory_count(); i >= 1; --i) {
    const InventoryRecord* r = holder.get_inventory(i);
    if (!r) continue;
    // By record, only the number is compared. Otherwise the kind must agree too, and the id is
    // read from other_id for items and from ingredient for the rest.
    if (by_record ? r->record == record : r->kind == kind && (kind == 0 ? r->other_id : r->ingredient) == id) return i;
  }
  return 0;
}

}  // namespace

// ---- inventories ----------------------------------------------------------------

void func_add_inventory(ESFuncState& call, const ScriptOwner& owner) {
  // The answer is set first, so each early return leaves 0.
  call.set_int(0);
  Unit* u = call.unit_arg(1, owner, true);
  const i32 kind = call.arg_int(2);
  const u16 id = goods_id(kind, call.arg_str(3));
  if (!u || id == 0) return;
  call.set_int(u->add_inventory(i16(kind), id, float(call.arg_int(4)), u16(call.arg_int(5)), call.arg_float(6)));
}

void func_del_inventory(ESFuncState& call, const ScriptOwner& owner) {
  Unit* holder = inventory_holder(call, owner);
  // The argument count picks the form: two are unit and record number, three are unit, kind and
  // name.
  const i32 n = call.arg_count();
  if (!holder || (n != 2 && n != 3)) return;
  const i32 at = n == 2 ? held_position(*holder, true, call.arg_int(2), 0, "")
                        : held_position(*holder, false, 0, call.arg_int(2), call.arg_str(3));
  if (at == 0) return;
  // A chef's dishes let go of it before its goods go.
  if (holder->as_chef())
    if (Firm* firm = holder->get_firm(); firm && !food_menu_array.is_deleted(firm->food_menu_recno))
      if (FoodMenu* menu = food_menu_array[firm->food_menu_recno])
        for (i32 d = menu->dish_count(); d >= 1; --d)
          if (FoodMenuDish* dish = menu->get_dish(d)) dish->release_unit(u16(holder->f.record_no));
  // The position was found before the dishes were released, and is used with no other inventory
  // change by this command in between.
  holder->del_inventory(at);
}

void func_use_inventory(ESFuncState& call, const ScriptOwner& owner) {
  Unit* holder = inventory_holder(call, owner);
  const i32 n = call.arg_count();
  if (!holder || (n != 3 && n != 4)) return;
  // One argument more than in the delete command: the amount comes last, at position 3 or 4, which
  // is why it is read as argument n below.
  const i32 at = n == 3 ? held_position(*holder, true, call.arg_int(2), 0, "")
                        : held_position(*holder, false, 0, call.arg_int(2), call.arg_str(3));
  if (at) holder->use_inventory(at, float(call.arg_int(n)));
}

void func_count_inventory(ESFuncState& call, const ScriptOwner& owner) {
  call.set_float(0);
  Unit* holder = inventory_holder(call, owner);
  if (!holder || call.arg_count() != 3) return;
  // Answers with the amount of the one entry found, the last that matches, not a sum over several
  // entries of the same goods.
  if (const i32 at = held_position(*holder, false, 0, call.arg_int(2), call.arg_str(3)))
    call.set_float(holder->get_inventory(at)->amount);
}

// ---- the player's company -------------------------------------------------------

void func_add_cash(ESFuncState& call, const ScriptOwner&) {
  PlayerGroup* g = script_company();
  if (!g) return;
  // The argument is added to the cash as it stands, so a negative one lowers it.
  g->cash += call.arg_float(1);
  sound_man.play_music(kReceivingMoney);
}

void func_set_cash(ESFuncState& call, const ScriptOwner&) {
  PlayerGroup* g = script_company();
  if (!g) return;
  // The old cash is kept for the comparison below, so the cue plays on a rise only: from 500 to
  // 800 it sounds, from 800 to 500 it does not.
  const float before = g->cash;
  g->cash = call.arg_float(1);
  if (g->cash > before) sound_man.play_music(kReceivingMoney);
}

void func_get_cash(ESFuncState& call, const ScriptOwner&) {
  PlayerGroup* g = script_company();
  call.set_float(g ? g->cash : 0.0f);
}

void func_set_credit_limit(ESFuncState& call, const ScriptOwner&) {
  if (PlayerGroup* g = script_company()) g->credit_extra = call.arg_float(1);
}

void func_set_interest_rate(ESFuncState& call, const ScriptOwner&) {
  if (PlayerGroup* g = script_company()) g->interest_rate = call.arg_float(1);
}

void func_set_company_name(ESFuncState& call, const ScriptOwner&) {
  PlayerGroup* g = script_company();
  const i16 id = firm_name_res.search(call.arg_str(1));
  // The name must be in the firm name table; an unknown one keeps the present company name.
  if (!g || id <= 0) return;
  // The table's spelling is copied, not the script's, and the size of the field bounds the copy.
  copy_text(g->name, sizeof g->name, firm_name_res[id].name);
}

void func_set_training_multiplier(ESFuncState& call, const ScriptOwner&) {
  if (PlayerGroup* g = script_company()) g->training_multiplier = float(call.arg_int(1));
}

void func_set_enable_all_upgrade_item_flag(ESFuncState& call, const ScriptOwner&) {
  if (PlayerGroup* g = script_company()) g->enable_all_upgrades = u8(call.arg_int(1));
}

// ---- awards ---------------------------------------------------------------------

void func_add_award(ESFuncState& call, const ScriptOwner&) { call.set_int(award_array.add_by_name(call.arg_str(1))); }

void func_has_award(ESFuncState& call, const ScriptOwner&) { call.set_int(award_array.has(call.arg_str(1))); }

// ---- recipes --------------------------------------------------------------------

void func_add_recipe(ESFuncState& call, const ScriptOwner&) {
  call.set_int(0);
  const i16 id = recipe_res.search(call.arg_str(1));
  if (id <= 0) return;
  // A recipe already owned is answered with its record and left untouched; the ingredient
  // arguments are then ignored.
  if (const i32 owned = recipe_array.find_by_res_id(u16(id))) {
    call.set_int(owned);
    return;
  }
  const i32 record = recipe_array.add(u16(id), false, 0);
  call.set_int(record);
  Recipe* recipe = record ? recipe_array[record] : nullptr;
  if (!recipe) return;
  const RecipeInfo& info = recipe_res[id];
  // Ingredient names and levels come in pairs from argument 2. With six arguments, pairs 2-3 and
  // 4-5 are read and the lone name at 6 is dropped.
  for (i32 k = 2; k + 1 <= call.arg_count(); k += 2) {
    const i16 ingredient = ingred_res.search(call.arg_str(k));
    // Only ingredients the catalogue recipe lists are added, since the amount is taken from that
    // list.
    const i32 at = ingredient > 0 ? info.find_ingredient(ingredient) : 0;
    if (at == 0) continue;
    // Levels 0 to 5 are qualities 0 to 100; others are kept in the byte's range.
    const i32 level = std::clamp(call.arg_int(k + 1), -6, 6);
    // Level 3 gives quality 60. A level of 9 is held at 6 and gives 120, whereas 7 would give 140,
    // more than a signed byte can hold.
    recipe->add_ingredient(u16(ingredient), i8(level * 20), info.get_ingredient(at).amount, 1, 0);
  }
}

void func_del_recipe(ESFuncState& call, const ScriptOwner&) {
  // The argument is cut to 16 bits, and record 0 is refused along with deleted and too high ones.
  const i32 record = u16(call.arg_int(1));
  if (record >= 1 && record <= recipe_array.size() && !recipe_array.is_deleted(record)) recipe_array.del(record);
}

void func_get_recipe_recno(ESFuncState& call, const ScriptOwner&) {
  call.set_int(0);
  // The search runs from the highest record, so of two recipes with the same catalogue name the
  // later record is answered.
  for (i32 r = recipe_array.size(); r >= 1; --r) {
    if (recipe_array.is_deleted(r)) continue;
    const Recipe* recipe = recipe_array[r];
    if (recipe && recipe->catalogue_id > 0 &&
        company_same_text(recipe_res[recipe->catalogue_id].name, call.arg_str(1))) {
      call.set_int(r);
      return;
    }
  }
}

void func_set_recipe_name(ESFuncState& call, const ScriptOwner&) {
  const i32 record = u16(call.arg_int(1));
  if (record < 1 || record > recipe_array.size() || recipe_array.is_deleted(record)) return;
  Recipe* recipe = recipe_array[record];
  // Copied into a string of its own because the loop below may replace it with a text from the
  // interface table.
  std::string name = call.arg_str(2);
  // A catalogue recipe's own name is not the player's to take.
  for (i32 id = 1; id <= recipe_res.count(); ++id)
    if (company_same_text(recipe_res[id].name, name.c_str())) {
      name = txt_recipe.get_raw("RECIPE", 1);
      break;
    }
  // A name over 60 bytes is not shortened: the recipe keeps the name it had.
  if (recipe && i32(name.size()) <= kRecipeNameMax) copy_text(recipe->name, sizeof recipe->name, name.c_str());
}
