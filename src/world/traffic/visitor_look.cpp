// Preparing a visitor for a restaurant: its expectations from the
// restaurant and its look.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/seams/script_seam.h"
#include "core/misc.h"
#include "game/game.h"
#include "game/scenario_def.h"
#include "game/tables/campaign_res.h"
#include "game/tables/game_play_const.h"
#include "game/tables/game_play_res.h"
#include "game/tables/model_head_body_res.h"
#include "game/tables/model_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/staff_res.h"
#include "game/tables/unit_name_res.h"
#include "world/city/occupier.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/food/recipe_array.h"
#include "world/staff/rand_cust.h"
#include "world/traffic/visitor.h"
#include "world/traffic/walker.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_customer.h"
#include "world/unit/unit_look.h"
#include "world/unit/unit_types.h"

namespace {

i32 clamp_percent(i32 v) { return std::clamp(v, 0, 100); }

// A look's model set is a head record of the model table and its model a
// body record (the body carries the random and fixed textures).
bool is_user_model_set(i32 n) {
  // An unknown number has no record and counts as not user-made.
  const ModelHeadInfo* head = model_res.get_head(n);
  return head && head->source == kUserModel;
}

bool is_user_model(i32 n) {
  const ModelBodyInfo* body = model_res.get_body(n);
  return body && body->source == kUserModel;
}

}  // namespace

// Sets quality and budget so that they lie close together around the restaurant's price or food
// rating. Without a restaurant everything is reset to 0.
void Visitor::set_expectations(u16 firm_no) {
  Occupier* occupier = firm_no ? occupier_array[firm_no] : nullptr;
  Firm* firm = occupier ? occupier->as_firm() : nullptr;
  if (!firm) {
    f.quality_expectation = 0;
    f.budget_level = 0;
    f.recipe_class_wish = 0;
    return;
  }
  const i32 p = firm->price_level / 2;
  const i32 q = i32(firm->food_rating);
  i32 quality = 0, budget = 0;
  // One visitor in three starts from the price, one from the food rating, and one takes the mean
  // of both for quality and budget alike.
  switch (misc.random(3)) {
    case 0:
      budget = p;
      // The spread runs from -qerand2 to qerand1 - 1 - qerand2. If they were 21 and 10, a budget
      // of 60 would give a quality from 50 to 70.
      quality = clamp_percent(budget + misc.random(qerand1) - qerand2);
      break;
    case 1:
      quality = q;
      budget = clamp_percent(quality + misc.random(qerand1) - qerand2);
      break;
    default:
      quality = clamp_percent((p + q) / 2);
      budget = quality;
      break;
  }
  f.quality_expectation = i8(quality);
  f.budget_level = i16(budget);
}

// Chooses between a user-made head and body pair from the table and separately picked parts.
// Without reset, parts that clash with nobody in the party are kept.
void Visitor::choose_look(u8 reset) {
  UnitLook& look = f.look;
  if (reset) look.clear();
  look.model_class = f.gender == kMale ? 2 : 7;
  bool use_user = false;
  // A visitor already wearing a user-made pair stays with that kind, though the pair itself is
  // drawn again below.
  if (look.model_set && look.model && is_user_model_set(look.model_set) && is_user_model(look.model)) {
    use_user = true;
  } else {
    const i32 n = model_head_body_res.count();
    const i32 sets = model_res.head_count(), models = model_res.body_count();
    // The chance grows with the number of user-made pairs: 10 pairs against 76 heads and bodies
    // draw from 1 to 30, so one in three. With no pairs the test can't succeed.
    use_user = misc.random_range(1, n + 1 + (sets + models) / 4) <= n;
  }
  if (use_user) {
    const bool campaign = game.stage > 0;
    std::vector<const HeadBodyEntry*> candidates;
    for (i32 i = 1; i <= model_head_body_res.count(); ++i) {
      const HeadBodyEntry* e = model_head_body_res.get_entry(i);
      if (!e || e->unit_kind != 1 || (e->gender == 'M') != (f.gender == kMale)) continue;
      // Entries are marked separately for campaign and free play, and an entry may serve in both.
      if (campaign ? !e->campaign : !e->free_play) continue;
      candidates.push_back(e);
    }
    if (!candidates.empty()) {
      const HeadBodyEntry* e = candidates[size_t(misc.random_range(1, i32(candidates.size())) - 1)];
      look.model_set = u16(e->head_number);
      look.model = u16(e->body_number);
      return;
    }
    // No pair fits the gender and game mode. Zeros count as worn below, so ordinary parts are
    // picked instead.
    look.model_set = look.model = 0;
  }
  // A head and a body none of the other members wears, by the budget.
  std::vector<u16> sets, models;
  for (u32 i = 0; party && i < party->member_count && i < u32(VisitorParty::kMaxMembers); ++i) {
    const Visitor* m = visitor_array[i32(party->members[i].visitor)];
    if (!m || m == this) continue;
    if (m->f.look.model_set) sets.push_back(m->f.look.model_set);
    if (m->f.look.model) models.push_back(m->f.look.model);
  }
  // A missing part is treated like a clash, which forces a pick.
  const auto worn = [](const std::vector<u16>& list, u16 v) {
    return v == 0 || std::find(list.begin(), list.end(), v) != list.end();
  };
  // Budget steps of 20 become levels 1 to 5: 0 gives 1, 59 gives 2, 100 gives 5.
  const i32 level = std::clamp(f.budget_level / 20, 1, 5);
  // Head and body are tested apart, so a clash in one leaves the other unchanged.
  if (reset || worn(sets, look.model_set)) {
    look.model_set = 0;
    pick_model_set(look, kUnitCustomer, sets, level, false);
  }
  if (reset || worn(models, look.model)) {
    look.model = 0;
    pick_model(look, kUnitCustomer, models, level, false);
  }
}

// ---- special customers ----

namespace {

// Null for number 0 and for an occupier that is not a firm.
Firm* target_firm_of(u16 occupier) {
  Occupier* o = occupier ? occupier_array[occupier] : nullptr;
  return o ? o->as_firm() : nullptr;
}

bool recipe_has_class(const RecipeInfo& r, i32 cls) { return r.find_class(cls) != 0; }

// A recipe type suits a restaurant when some recipe has both the type and
// the restaurant's class.
bool type_suits_class(i32 type, i32 cls) {
  for (i32 id = 1; id <= recipe_res.count(); ++id)
    if (recipe_res[id].find_type(type) && recipe_has_class(recipe_res[id], cls)) return true;
  return false;
}

}  // namespace

bool Visitor::special_customer_wanted(i32 special_inside) const {
  if (f.scripted || !target_firm_of(f.target_firm) || script_seam().tutorial_running()) return false;
  i32 chance = gameplay_int(game_play_res.value("GVISITOR", "script"));
  // In the campaign a scenario's own chance replaces the general setting; a scenario value of 0
  // leaves the setting in force.
  if (game.stage > 0)
    if (const ScenarioDef* stage = campaign_res.get_current_scenario(); stage && stage->special_chance)
      chance = stage->special_chance;
  if (misc.random(100) > chance) return false;
  // The limit counts special customers already inside, so at the limit no further one is wanted.
  return special_inside < gameplay_int(game_play_res.value("GVISITOR", "script/f"));
}

// Besides testing, this may fill in the record: a recipe teller without a fixed recipe gets one
// chosen here.
bool Visitor::special_customer_suits(RandCustInfo& record) const {
  // Someone who may join as chef must come alone, not as part of a party.
  if (record.action == RandCustInfo::kChefJoin) return !f.in_party;
  if (record.action != RandCustInfo::kTellRecipe) return true;
  const Firm* firm = target_firm_of(f.target_firm);
  if (!firm) return false;
  const i32 cls = firm->cuisine_class;
  // A fixed recipe is only checked, never replaced.
  if (record.recipe) return recipe_res.has_id(record.recipe) && recipe_has_class(recipe_res[record.recipe], cls);
  if (record.recipe_class) {
    if (record.recipe_class != cls) return false;
  } else if (record.recipe_type && !type_suits_class(record.recipe_type, cls)) {
    return false;
  }
  std::vector<u16> candidates;
  for (i32 id = recipe_res.count(); id >= 1; --id) {
    const RecipeInfo& r = recipe_res[id];
    // Leaves out recipes that recipe_array already holds, and those that don't belong to the
    // restaurant's class.
    if (r.grade_from_table || recipe_array.find_by_res_id(u16(id)) != 0 || !recipe_has_class(r, cls)) continue;
    if (record.recipe_type && !r.find_type(record.recipe_type)) continue;
    if (record.recipe_grade && r.grade != record.recipe_grade) continue;
    candidates.push_back(u16(id));
  }
  if (candidates.empty()) return false;
  // Stored in the record, so the recipe stays settled for whoever reads the record afterwards.
  record.recipe = candidates[size_t(misc.random(i32(candidates.size())))];
  return true;
}

void Visitor::play_special_customer(u16 number, const RandCustInfo& record, const char* action_name, i32 script_count) {
  f.special_customer = number;
  // The visitor may already be walking when it gets this role. Walker::init does the same for one
  // whose role came first.
  if (f.walker) walker_array.watch_flagged(f.walker);
  const i32 script = record.script ? record.script : misc.random_range(1, script_count);
  char name[VisitorFields::kScriptSize];
  // An action name "TELL" with script 3 gives "TELL_3.TXT". A longer name is cut to the field's
  // size.
  std::snprintf(name, sizeof name, "%s_%d.TXT", action_name ? action_name : "", script);
  set_script(name);
  // A record without a full name keeps the visitor's own name and look.
  if (!record.first_name || !record.last_name) return;
  if (unit_name_res.has_id(record.first_name) && unit_name_res.has_id(record.last_name)) {
    char full[VisitorFields::kNameSize * 2];
    std::snprintf(full, sizeof full, "%s %s", unit_name_res[record.first_name].display,
                  unit_name_res[record.last_name].display);
    set_name(full);
  }
  // If the name also belongs to a staff member, the visitor takes over that person's look.
  const StaffInfo* found = staff_res[staff_res.find_by_name(record.first_name, record.last_name)];
  if (!found) return;
  const StaffInfo& s = *found;
  f.look.model_class = s.gender == 'M' ? 1 : 6;
  // Without a head number the body is a complete model of its own, so the head and body pair must
  // be cleared; otherwise the pair is used and the unique model cleared.
  if (!s.head) {
    f.look.unique_model = u16(s.body);
    f.look.model_set = f.look.model = 0;
  } else {
    f.look.unique_model = 0;
    f.look.model = u16(s.body);
    f.look.model_set = u16(s.head);
  }
  f.look.random_texture_2 = 0;
}

// A chef about to join can be exempted by keep_chef; scripted visitors never give anything back
// here.
bool Visitor::gives_back_special_customer(u8 keep_chef, u8 action) const {
  if (f.scripted || !f.special_customer) return false;
  return !(keep_chef && action == RandCustInfo::kChefJoin);
}

void Visitor::drop_special_customer() {
  f.special_customer = 0;
  f.script[0] = 0;
  // Marks the emptied script as a change, since clearing the text alone would not show it.
  f.script_changed = 1;
}

void Visitor::release_special_customer(u8 keep_chef) {
  const RandCustInfo* record = rand_cust.get_customer(f.special_customer);
  if (!gives_back_special_customer(keep_chef, record ? record->action : 0)) return;
  // Must come before the drop, which sets the number to 0.
  rand_cust.release(f.special_customer);
  drop_special_customer();
}

// The cheap tests come first, and a record is picked only when one is wanted. A picked record that
// doesn't suit has to be released again.
void Visitor::assign_special_customer() {
  // The restaurant's customers who play one now.
  const Firm* firm = target_firm_of(f.target_firm);
  i32 inside = 0;
  for (i32 i = 1; firm && i <= firm->unit_count(); ++i) {
    Unit* u = unit_array[firm->get_unit(i)];
    const UnitCustomer* c = u ? u->as_customer() : nullptr;
    // Counted for the limit in special_customer_wanted. Without a firm the loop doesn't run and
    // the count stays 0.
    if (c && c->get_rand_cust()) ++inside;
  }
  if (!special_customer_wanted(inside)) return;
  const u16 number = rand_cust.pick();
  RandCustInfo* record = rand_cust.get_customer(number);
  if (!record) return;
  if (!special_customer_suits(*record)) {
    rand_cust.release(number);
    return;
  }
  play_special_customer(number, *record, RandCust::action_name(record->action), rand_cust.script_count(record->action));
}
