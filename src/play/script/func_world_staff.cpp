// FUNC commands of staff, chefs, restaurants and unit lookups, and the
// lookups by name the world commands share.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "audio/sound_man.h"
#include "core/misc.h"
#include "game/tables/recipe_res.h"
#include "game/tables/restaurant_name_res.h"
#include "game/tables/staff_res.h"
#include "game/tables/unit_name_res.h"
#include "play/script/es_state.h"
#include "play/script/func_commands.h"
#include "world/firm/firm.h"
#include "world/firm/firm_array.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/food/food_menu.h"
#include "world/food/recipe_array.h"
#include "world/staff/unit_player.h"
#include "world/staff/unit_staff.h"
#include "world/traffic/traffic_types.h"
#include "world/traffic/visitor.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"
#include "world/unit/unit_customer.h"
#include "world/unit/unit_types.h"

namespace {

// Hires, hides and removes staff, sets their skills and fields, and answers lookups of units,
// visitors and restaurants. A person is named by two text keys, which func_staff_id turns into a
// staff id; the unit with that id is then searched from the last record down. Other commands take
// the unit itself as an argument through unit_arg. func_firm_named resolves restaurants here and
// for the other world commands, and depends on the script's owner when the name is empty. Lookups
// answer 0 when they find nothing.
constexpr i8 kHiredCue = 18;
// Music played once a hire has gone through.
constexpr i32 kStartQuality = 60;

// Letter case is ignored and the lengths must agree. Two empty texts match, so callers that must
// not accept nameless units test for that themselves.
bool names_match(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  return *a == *b;
}

// Each unit from the last record to the first, empty slots skipped.
template <class Visit>
Unit* last_unit_where(Visit visit) {
  // The visitor's result ends the search, so with several matches the highest record is taken.
  // Slots are tested for deletion before they are read.
  for (i32 r = unit_array.size(); r >= 1; --r)
    if (!unit_array.is_deleted(r))
      if (Unit* u = unit_array[r]; u && visit(*u)) return u;
  return nullptr;
}

UnitStaff* staff_of_person(i16 staff_id) {
  // func_staff_id gives 0 for an unknown person; stopping here keeps that from matching a unit
  // whose staff id is 0.
  if (staff_id <= 0) return nullptr;
  Unit* u = last_unit_where([staff_id](Unit& x) { return x.as_staff() && x.as_staff()->staff.staff_id == staff_id; });
  return u ? u->as_staff() : nullptr;
}

// Like staff_of_person, but units that are not chefs are passed over during the search, not
// refused after it.
UnitChef* chef_of_person(i16 staff_id) {
  if (staff_id <= 0) return nullptr;
  Unit* u = last_unit_where([staff_id](Unit& x) { return x.as_chef() && x.as_chef()->staff.staff_id == staff_id; });
  return u ? u->as_chef() : nullptr;
}

UnitStaff* staff_arg(const ESFuncState& call, i32 n, const ScriptOwner& owner) {
  // A valid unit that is not staff gives null too, so callers need one test only.
  Unit* u = call.unit_arg(n, owner, true);
  return u ? u->as_staff() : nullptr;
}

FoodMenu* menu_of(const Firm& firm) {
  // The deletion test comes first, so a firm without a live menu gives null.
  return food_menu_array.is_deleted(firm.food_menu_recno) ? nullptr : food_menu_array[firm.food_menu_recno];
}

// Takes the unit off every dish of the firm's menu; without a menu there is nothing to release.
void release_from_dishes(const Firm& firm, u16 unit) {
  if (FoodMenu* menu = menu_of(firm))
    for (i32 d = menu->dish_count(); d >= 1; --d)
      if (FoodMenuDish* dish = menu->get_dish(d)) dish->release_unit(unit);
}

}  // namespace

// ---- the shared lookups -----------------------------------------------------------

Firm* func_firm_named(const char* name, const ScriptOwner& owner) {
  if (!name || !*name) {
    // Empty: the restaurant of the customer whose script runs.
    return owner.context == kScriptCustomer && owner.unit ? owner.unit->get_firm() : nullptr;
  }
  const i16 id = restaurant_name_res.search(name);
  if (id <= 0) return nullptr;
  // From the highest record, so the later of two restaurants with the same name id is found.
  for (i32 i = firm_array.size(); i >= 1; --i)
    if (Firm* f = firm_array[i]; f && f->name_id == u16(id)) return f;
  return nullptr;
}

i16 func_staff_id(const char* first_key, const char* last_key) {
  // Each key is looked up on its own; the pair of name ids then identifies the person.
  const i16 first = unit_name_res.search(first_key), last = unit_name_res.search(last_key);
  const i16 record = staff_res.find_by_name(first, last);
  // The answer is the id stored in the record, not the record number. 0 stands for no such person.
  return record > 0 && staff_res[record] ? staff_res[record]->id : 0;
}

// ---- hiring and removing ------------------------------------------------------------

void func_add_staff(ESFuncState& call, const ScriptOwner& owner) {
  // Set first, so that a failed hire answers 0 at whichever step it stops.
  call.set_int(0);
  Firm* firm = func_firm_named(call.arg_str(1), owner);
  const i16 staff_id = func_staff_id(call.arg_str(2), call.arg_str(3));
  const StaffInfo* person = staff_id > 0 ? staff_res[staff_id] : nullptr;
  if (!firm || !person) return;

  UnitLook look;
  const bool male = person->gender == 'M';
  // Class by role and gender: chefs get 1 if male and 6 otherwise; other staff get 5 if male, 10
  // if female and 0 for any other letter.
  look.model_class = u16(person->role == kUnitChef ? (male ? 1 : 6) : (male ? 5 : person->gender == 'F' ? 10 : 0));
  // A head of 0 marks a one-piece model, whose number is then held in body. Otherwise head and
  // body are set as two parts.
  if (person->head == 0) {
    look.unique_model = u16(person->body);
  } else {
    look.model_set = u16(person->head);
    look.model = u16(person->body);
  }
  i32 x = -1, y = -1, room = 0;
  u16 storey_recno = 0;
  // The role decides where the person may start. Without a free spot there is no hire, and no
  // recipes are given either.
  if (!firm->find_staff_start_spot(person->role, x, y, storey_recno, room)) return;
  Floor* storey = floor_array[storey_recno];
  if (!storey) return;
  // create_unit takes the look as bytes, so it is packed into a buffer of the size the type
  // states.
  u8 image[UnitLook::kSize];
  look.to_image(image);
  const u16 unit = storey->create_unit(person->role, x, y, image, u16(staff_id), 0, 0);
  if (!unit) return;
  // Answered as soon as the unit exists; what follows with recipes can't turn the hire into a
  // failure.
  call.set_int(unit);
  // Argument 4 matters for chefs only.
  if (person->role == kUnitChef && call.arg_int(4) != 0)
    if (UnitChef* chef = unit_array[unit]->as_chef()) chef->c.main_character = 1;

  // The person's recipes the player lacks, with their essential ingredients.
  for (i32 k = StaffInfo::kSpecialties - 1; k >= 0; --k) {
    const i16 id = person->specialty_recipe[k];
    // Empty slots, ids the table lacks and recipes the player already owns are passed over, so
    // hiring a second person with the same specialty adds no duplicate.
    if (id <= 0 || !recipe_res.has_id(id) || recipe_array.find_by_res_id(u16(id))) continue;
    const i32 record = recipe_array.add(u16(id), false, 0);
    Recipe* recipe = record ? recipe_array[record] : nullptr;
    if (!recipe) continue;
    const RecipeInfo& info = recipe_res[id];
    // Ingredient positions count from 1, hence the loop from the size down to 1.
    for (i32 i = i32(info.ingredients.size()); i >= 1; --i) {
      const RecipeIngredEntry& e = info.get_ingredient(i);
      // Optional ingredients are left for the player to add; the others start at quality 60 with
      // the catalogue's amount.
      if (e.optional == 0) recipe->add_ingredient(e.ingredient, kStartQuality, e.amount, 1, 0);
    }
  }
  sound_man.play_music(kHiredCue);
}

void func_del_staff(ESFuncState& call, const ScriptOwner&) {
  UnitStaff* s = staff_of_person(func_staff_id(call.arg_str(1), call.arg_str(2)));
  if (!s) return;
  // The task ends while the unit still stands on its floor, before it is taken off.
  s->end_task(0);
  Floor* storey = floor_array[s->f.floor];
  if (!storey) return;
  // del_unit wants the position in the floor's list, not the unit's record, so the position is
  // searched first.
  for (i32 i = storey->unit_count(); i >= 1; --i)
    if (storey->get_unit(i) == u16(s->f.record_no)) {
      storey->del_unit(i);
      return;
    }
}

void func_hide_staff(ESFuncState& call, const ScriptOwner& owner) {
  UnitStaff* s = staff_arg(call, 1, owner);
  Firm* firm = s ? s->get_firm() : nullptr;
  if (!s || !firm) return;
  Floor* alt = firm->get_alt_floor();
  // A unit already on the alternate floor is not moved again, so hiding twice is harmless to its
  // place there.
  if (alt && s->f.floor != alt->floor_recno) {
    s->end_task(0);
    s->transfer_to_floor(alt->floor_recno, -1, -1);
  }
  // Set even if the firm has no alternate floor; the unit then stays where it is with the flag on.
  s->f.flags |= Unit::kScriptFlag;
  // A hidden chef must not stay assigned to dishes.
  if (s->as_chef()) release_from_dishes(*firm, u16(s->f.record_no));
}

void func_unhide_staff(ESFuncState& call, const ScriptOwner& owner) {
  UnitStaff* s = staff_arg(call, 1, owner);
  Firm* firm = s ? s->get_firm() : nullptr;
  if (!s || !firm) return;
  // Back on the floor only while the restaurant runs (open or closing).
  if (firm->is_open()) {
    i32 x = -1, y = -1, room = 0;
    u16 storey = 0;
    // If no spot is found, the unit stays on the floor it is on.
    if (firm->find_staff_start_spot(s->f.unit_type, x, y, storey, room)) s->transfer_to_floor(storey, x, y);
  }
  // Cleared in every case, also when the restaurant is closed and the unit was not moved. The cast
  // is needed because ~ works on int and would give a negative number.
  s->f.flags &= u8(~Unit::kScriptFlag);
}

// ---- chefs ----------------------------------------------------------------------

void func_set_chef_main_character_flag(ESFuncState& call, const ScriptOwner&) {
  if (UnitChef* chef = chef_of_person(func_staff_id(call.arg_str(1), call.arg_str(2))))
    chef->c.main_character = call.arg_int(3) != 0 ? 1 : 0;
}

void func_set_chef_recipe_course_skill(ESFuncState& call, const ScriptOwner&) {
  UnitChef* chef = chef_of_person(func_staff_id(call.arg_str(1), call.arg_str(2)));
  const i16 recipe = recipe_res.search(call.arg_str(3));
  if (!chef || recipe <= 0) return;
  // The old entry is removed first, so the skill starts afresh from the given value and is not
  // built on what the chef had.
  if (const i32 at = chef->find_skill_entry(recipe)) chef->remove_skill(at);
  chef->add_recipe_skill(recipe, float(call.arg_int(4)));
}

void func_add_chef_recipe_course_skill_randomly(ESFuncState& call, const ScriptOwner&) {
  UnitChef* chef = chef_of_person(func_staff_id(call.arg_str(1), call.arg_str(2)));
  if (!chef) return;
  // Catalogue ids of the player's recipes this chef has no skill in, each listed once even if
  // several records share it.
  std::vector<u16> candidates;
  for (i32 r = recipe_array.size(); r >= 1; --r) {
    const Recipe* recipe = recipe_array.is_deleted(r) ? nullptr : recipe_array[r];
    if (!recipe || chef->find_skill_entry(recipe->catalogue_id)) continue;
    if (std::find(candidates.begin(), candidates.end(), recipe->catalogue_id) == candidates.end())
      candidates.push_back(recipe->catalogue_id);
  }
  // Stops early when the candidates run out: asked for 5 with 3 left, it adds 3.
  for (i32 n = 0; n < call.arg_int(3) && !candidates.empty(); ++n) {
    const i32 p = misc.random_range(1, i32(candidates.size()));
    // A fresh value is drawn for each recipe, from the range in arguments 4 and 5.
    const i32 v = misc.random_range(call.arg_int(4), call.arg_int(5));
    chef->add_recipe_skill(candidates[size_t(p - 1)], float(v));
    // Taken out so that the same recipe can't be drawn twice. Draws count from 1 and the vector
    // from 0, hence the minus one.
    candidates.erase(candidates.begin() + (p - 1));
  }
}

void func_add_firm_recipe_course_skill(ESFuncState& call, const ScriptOwner& owner) {
  Firm* firm = func_firm_named(call.arg_str(1), owner);
  if (!firm) return;
  const i32 recipe = u16(call.arg_int(2));
  for (i32 i = firm->unit_count(); i >= 1; --i) {
    const u16 r = firm->get_unit(i);
    // Unit slots of a firm may hold 0 or a deleted record, so both are tested before the array is
    // read.
    Unit* u = r && !unit_array.is_deleted(r) ? unit_array[r] : nullptr;
    // Each chef of the firm gets the same value. Unlike the single-chef command, this one does not
    // remove an existing entry first.
    if (UnitChef* chef = u ? u->as_chef() : nullptr) chef->add_recipe_skill(recipe, float(call.arg_int(3)));
  }
}

// ---- staff fields -------------------------------------------------------------------

void func_set_staff_reputation(ESFuncState& call, const ScriptOwner& owner) {
  // Clamped before it becomes a byte, so a value above 127 is not cut.
  if (UnitStaff* s = staff_arg(call, 1, owner)) s->set_reputation(std::clamp(call.arg_int(2), 0, 100));
}

void func_get_staff_reputation(ESFuncState& call, const ScriptOwner& owner) {
  UnitStaff* s = staff_arg(call, 1, owner);
  // 0 is answered both for a reputation of 0 and for a unit that is not staff.
  call.set_int(s ? s->staff.reputation : 0);
}

void func_set_staff_salary(ESFuncState& call, const ScriptOwner& owner) {
  if (UnitStaff* s = staff_arg(call, 1, owner)) s->staff.salary = call.arg_int(2);
}

void func_set_staff_morale(ESFuncState& call, const ScriptOwner& owner) {
  if (UnitStaff* s = staff_arg(call, 1, owner)) {
    // Present and target morale get the same value; setting only one would leave the two apart.
    s->set_morale(float(call.arg_int(2)));
    s->set_target_morale(float(call.arg_int(2)));
  }
}

// ---- restaurants --------------------------------------------------------------------

void func_get_firm_recipe_id(ESFuncState& call, const ScriptOwner& owner) {
  call.set_int(0);
  Firm* firm = func_firm_named(call.arg_str(1), owner);
  FoodMenu* menu = firm ? menu_of(*firm) : nullptr;
  if (!menu) return;
  // Each catalogue recipe goes in once, so three dishes of the same recipe are no likelier to be
  // drawn than one.
  std::vector<u16> ids;
  for (i32 d = menu->dish_count(); d >= 1; --d) {
    const FoodMenuDish* dish = menu->get_dish(d);
    const Recipe* recipe = dish && !recipe_array.is_deleted(dish->recipe) ? recipe_array[dish->recipe] : nullptr;
    if (recipe && std::find(ids.begin(), ids.end(), recipe->catalogue_id) == ids.end())
      ids.push_back(recipe->catalogue_id);
  }
  // The draw runs from 1 to the size, which needs at least one entry; an empty menu keeps the
  // answer 0.
  if (!ids.empty()) call.set_int(ids[size_t(misc.random_range(1, i32(ids.size())) - 1)]);
}

void func_get_firm_rating_in_star_level(ESFuncState& call, const ScriptOwner& owner) {
  Firm* firm = func_firm_named(call.arg_str(1), owner);
  // A restaurant that is not found is answered with 0 stars.
  call.set_float(firm ? firm->get_star_rating(0) : 0.0f);
}

// ---- lookups ------------------------------------------------------------------------

void func_get_main_character_recno(ESFuncState& call, const ScriptOwner&) {
  // If several chefs carry the flag, the one with the highest record is answered.
  Unit* u = last_unit_where([](Unit& x) { return x.as_chef() && x.as_chef()->c.main_character; });
  call.set_int(u ? u->f.record_no : 0);
}

void func_get_staff_recno(ESFuncState& call, const ScriptOwner& owner) {
  // One argument is a player unit and asks for its partner chef; two are a person's name keys.
  // With another count no answer is set.
  if (call.arg_count() == 1) {
    Unit* u = call.unit_arg(1, owner, true);
    UnitPlayer* player = u ? u->as_player() : nullptr;
    UnitChef* partner = player ? player->get_partner() : nullptr;
    call.set_int(partner ? partner->f.record_no : 0);
  } else if (call.arg_count() == 2) {
    UnitStaff* s = staff_of_person(func_staff_id(call.arg_str(1), call.arg_str(2)));
    call.set_int(s ? s->f.record_no : 0);
  }
}

void func_get_customer_recno(ESFuncState& call, const ScriptOwner&) {
  const char* name = call.arg_str(1);
  // Searches customer units on hand by name, whereas func_get_visitor_recno searches the visitor
  // records.
  Unit* u =
      last_unit_where([name](Unit& x) { return x.as_customer() && names_match(x.as_customer()->get_name(), name); });
  call.set_int(u ? u->f.record_no : 0);
}

void func_get_visitor_recno(ESFuncState& call, const ScriptOwner&) {
  call.set_int(0);
  for (i32 r = visitor_array.size(); r >= 1; --r) {
    const Visitor* v = visitor_array.is_deleted(r) ? nullptr : visitor_array[r];
    // Nameless visitors are skipped, or an empty argument would match the first of them.
    if (v && v->f.name[0] && names_match(v->f.name, call.arg_str(1))) {
      call.set_int(r);
      return;
    }
  }
}

void func_get_unit_name(ESFuncState& call, const ScriptOwner& owner) {
  Unit* u = call.unit_arg(1, owner, true);
  if (!u) return;
  // The kinds are tried in turn, player first, and the first that fits gives the name. If none
  // fits, no answer is set.
  if (UnitPlayer* p = u->as_player())
    call.set_str(p->p.name);
  else if (UnitCustomer* c = u->as_customer())
    call.set_str(c->get_name());
  else if (UnitStaff* s = u->as_staff())
    call.set_str(s->get_name());
}

void func_visitor_exists(ESFuncState& call, const ScriptOwner&) {
  const i32 r = call.arg_int(1);
  const Visitor* v = r >= 1 && r <= visitor_array.size() && !visitor_array.is_deleted(r) ? visitor_array[r] : nullptr;
  // Number and name must both agree, so a record that now belongs to another visitor is not taken
  // for the one the script remembers.
  call.set_int(v && names_match(v->f.name, call.arg_str(2)) ? 1 : 0);
}

void func_set_unit_delete(ESFuncState& call, const ScriptOwner& owner) {
  if (Unit* u = call.unit_arg(1, owner, false)) {
    // The task is ended before the unit is marked. The mark alone is set here; the unit's record
    // is not freed by this command.
    u->end_task(1);
    u->f.flags |= Unit::kRemoved;
  }
}
