// The chef unit: its stored block, the specialty list and the skills drawn
// from it, apprentices, celebrity and the history texts.
#include "world/unit/unit_chef.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "api/view_api.h"
#include "game/game_clock.h"
#include "game/message_trigger.h"
#include "game/tables/ingred_res.h"
#include "game/tables/game_play_res.h"
#include "game/tables/item_res.h"
#include "game/tables/model_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/staff_res.h"
#include "world/firm/firm.h"
#include "world/firm/pop_rank.h"
#include "world/city/occupier.h"
#include "world/city/occupier_array.h"
#include "world/food/food_menu.h"
#include "world/food/food_order.h"
#include "world/food/inventory_array.h"
#include "world/food/recipe_array.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_customer.h"

// Offsets are those of the whole unit object less 1178.
#define KV_CHEF_FIELDS_LAYOUT(F, Z) \
  F(0, order_minute)                \
  F(4, order)                       \
  F(6, main_character)              \
  Z(7, 4)                           \
  F(11, history_count)              \
  F(13, apprentice_flag)            \
  F(14, apprentices)                \
  F(26, apprentice_count)           \
  Z(30, 40) /* text pointers */     \
  F(70, celebrity)                  \
  F(74, tool_memory)                \
  F(94, type_skills)                \
  Z(454, 8)
// Keeps what a chef knows and applies what cooking does to it. A finished dish goes from
// finish_cooking through on_recipe_cooked to learn_recipe, which raises the chef's specialty, and
// then to the stock, which is reduced by the recipe's amounts. Skill queries combine the specialty
// list with remembered skills per recipe class and type, and those remembered values rise as a
// side effect of asking. While a SkillLookupScope is open, lookups share kept plans and one kept
// list of colleagues, which are dropped when the outermost scope closes. The specialty list stays
// sorted by recipe name, so a position is good only until the next addition or removal.
KV_RECORD_DEFINE(ChefFields, ChefFields::kSize, KV_CHEF_FIELDS_LAYOUT)

namespace {

// The saved image's anchors within the unit object.
static_assert(1178 + 11 == 1189, "text count at +1189");
static_assert(1178 + 30 == 1208 && 1178 + 70 == 1248, "text pointers at +1208..+1247");
// The layout ends with eight bytes at 454, so the block takes 462 bytes and 1178 + 462 gives 1640.
static_assert(1178 + ChefFields::kSize == 1640, "specialty list at +1640");

constexpr i32 kAccessoryClass = 14;
constexpr i32 kAccessoryCodeLength = 9;

// The skill rules of CHEFSKIL, read once.
struct ChefSkillConstants {
  // Set after all four values are read; reset_constants clears it, and the next learn_rule reads
  // them again.
  bool loaded = false;
  float foodcons = 0, courdivi = 0, fooddivi = 0, catedivi = 0;
};
ChefSkillConstants chef_constants;

float chefskil(const char* key) { return float(gameplay_real(game_play_res.value("CHEFSKIL", key))); }

const ChefSkillConstants& learn_rule() {
  if (!chef_constants.loaded) {
    chef_constants.foodcons = chefskil("FOODCONS");
    chef_constants.courdivi = chefskil("COURDIVI");
    chef_constants.fooddivi = chefskil("FOODDIVI");
    chef_constants.catedivi = chefskil("CATEDIVI");
    chef_constants.loaded = true;
  }
  return chef_constants;
}

// CATSFCC and CATSASC, asked for every settled dish: read again only when
// the constants change.
struct KindSkillRule {
  float catsfcc = 0, catsasc = 0;
};

// Follows the table by its generation number, so no reset call is needed after the constants
// change. A read_at of 0 means nothing has been read yet.
KindSkillRule kind_skill_rule() {
  static u32 read_at = 0;
  static KindSkillRule rule;
  if (read_at == 0 || read_at != game_play_res.generation()) {
    rule = {chefskil("CATSFCC"), chefskil("CATSASC")};
    read_at = game_play_res.generation();
  }
  return rule;
}

float clamp_skill(float v) { return std::clamp(v, 0.0f, 100.0f); }

// A recipe counts only when its main class lies in 1 to class_count; being in the catalogue is not
// enough.
bool recipe_in_use(i32 recipe_id) {
  if (!recipe_res.has_id(recipe_id)) return false;
  const i32 main = recipe_res[recipe_id].main_class();
  return main >= 1 && main <= RecipeRes::class_count();
}

// Null for a deleted record and for a unit that is no chef, so callers can pass a stored unit
// number directly.
UnitChef* chef_of(i32 unit) {
  if (unit_array.is_deleted(unit)) return nullptr;
  Unit* u = unit_array[unit];
  return u ? u->as_chef() : nullptr;
}

// The counts are checked because they later serve as loop limits and array indexes. Finiteness is
// tested on its own because a NaN would slip through the range comparisons.
bool chef_block_sound(const ChefFields& b) {
  if (!std::isfinite(b.order_minute) || b.history_count > ChefFields::kTexts ||
      b.apprentice_count > u32(ChefFields::kApprentices) || b.celebrity < 0 || b.celebrity > 100)
    return false;
  for (float v : b.type_skills)
    if (!std::isfinite(v) || v < 0 || v > 100) return false;
  return true;
}

}  // namespace

UnitChef::~UnitChef() = default;

void register_chef_class() {
  register_unit_class(kUnitChef, [] { return static_cast<Unit*>(new UnitChef); });
}

// ---- the class slots ----

void UnitChef::init_class(u32 staff_id, u32 a, u32 b) {
  // A staff id of 0 leaves the unit as constructed: no base set-up, no specialties and no
  // accessory.
  if (staff_id == 0) return;
  UnitStaff::init_class(staff_id, a, b);
  if (const StaffInfo* info = staff_res[staff.staff_id]) {
    for (i32 i = 0; i < StaffInfo::kSpecialties; ++i) {
      const i32 id = info->specialty_recipe[i];
      // Empty slots and recipes not in use are passed over. A recipe listed twice keeps its first
      // skill, as add_skill refuses a known one.
      if (id > 0 && recipe_in_use(id)) add_skill(id, info->specialty_skill[i]);
    }
  }
  // A unique model takes precedence over the body model; its name then selects the accessory worn
  // on the head.
  const ModelRecord* model = f.look.unique_model
                                 ? static_cast<const ModelRecord*>(model_res.get_unique(f.look.unique_model))
                                 : model_res.get_body(f.look.model);
  if (model) {
    if (const i32 item = find_model_accessory(model->name)) attach_prop(item, UnitProp::kHead, 10, nullptr, 0, 0, 0, 0);
  }
}

void UnitChef::post_process() {
  UnitStaff::post_process();
  substitute_unique_anim();
}

// Returns the lowest item id of the accessory class whose name agrees with the code in the first
// nine characters, or 0. Anything after the ninth character is ignored.
i32 UnitChef::find_model_accessory(const char* model_code) {
  if (!model_code || !*model_code) return 0;
  for (i32 id = 1; id <= item_res.count(); ++id) {
    const ItemInfo& item = item_res[id];
    if (item.item_class == kAccessoryClass && std::strncmp(item.name, model_code, kAccessoryCodeLength) == 0) return id;
  }
  return 0;
}

// Averages the ten highest values, kept in a small descending array. With fewer than ten the sum
// is divided by one more than their number, so a narrow repertoire counts for less: one skill of
// 80 gives 40, nine of 80 give 72, ten of 80 give 80.
float top_skill_mean(std::span<const float> skills) {
  constexpr i32 kBest = 10;
  float best[kBest];
  i32 n = 0;
  for (float v : skills) {
    // Descending; the new value goes before the first it exceeds.
    i32 at = 0;
    while (at < n && !(v > best[at])) ++at;
    // Ten values at least as high are already held, so this one cannot matter.
    if (at >= kBest) continue;
    // Makes room from the back. When the array is full the move starts at the last slot, and the
    // lowest value drops out.
    for (i32 k = std::min(n, kBest - 1); k > at; --k) best[k] = best[k - 1];
    best[at] = v;
    n = std::min(n + 1, kBest);
  }
  float sum = 0;
  for (i32 k = 0; k < n; ++k) sum += best[k];
  return n == 0 ? 0.0f : n == kBest ? sum / float(kBest) : sum / float(n + 1);
}

// ---- specialties ----

const ChefSpecialty* UnitChef::get_skill_entry(i32 position) const {
  // Positions run from 1; outside the list the result is null.
  return position >= 1 && position <= skill_entry_count() ? &specialties_[size_t(position - 1)] : nullptr;
}

// Returns a 1-based position, so that 0 can mean not known and the result can be tested directly.
i32 UnitChef::find_skill_entry(i32 recipe_id) const {
  for (i32 i = skill_entry_count(); i >= 1; --i)
    if (specialties_[size_t(i - 1)].recipe_id == recipe_id) return i;
  return 0;
}

// A recipe missing from the catalogue sorts as an empty name, ahead of the named ones. The stable
// sort leaves equal names in their former order.
void UnitChef::sort_specialties() {
  const auto name_of = [](const ChefSpecialty& s) {
    return recipe_res.has_id(s.recipe_id) ? recipe_res[s.recipe_id].name : "";
  };
  std::stable_sort(specialties_.begin(), specialties_.end(), [&](const ChefSpecialty& x, const ChefSpecialty& y) {
    return std::strcmp(name_of(x), name_of(y)) < 0;
  });
}

i32 UnitChef::add_skill(i32 recipe_id, float skill) {
  if (find_skill_entry(recipe_id)) return 0;
  specialties_.push_back({u16(recipe_id), clamp_skill(skill)});
  sort_specialties();
  // The sort may have moved the new entry, so its position is looked up afresh.
  return find_skill_entry(recipe_id);
}

// Later entries move down by one, so a loop that removes several has to run from the end.
void UnitChef::remove_skill(i32 position) {
  if (position >= 1 && position <= skill_entry_count()) specialties_.erase(specialties_.begin() + (position - 1));
}

// An unknown recipe is learnt with the amount as its starting skill, clamped to 0 to 100: an
// amount of -5 adds it at 0.
void UnitChef::add_recipe_skill(i32 recipe_id, float amount) {
  if (const i32 i = find_skill_entry(recipe_id)) {
    ChefSpecialty& s = specialties_[size_t(i - 1)];
    s.skill = clamp_skill(s.skill + amount);
  } else if (recipe_res.has_id(recipe_id) && recipe_res[recipe_id].main_class() <= RecipeRes::class_count()) {
    add_skill(recipe_id, amount);
  }
}

// Raises two things: each specialty whose recipe carries the class, even as a secondary one, and
// the remembered skill for each type in the same group as the class. The result is 1 even when
// nothing matched.
i32 UnitChef::train_class(i32 recipe_class, float amount) {
  for (ChefSpecialty& s : specialties_)
    if (recipe_res.has_id(s.recipe_id) && recipe_res[s.recipe_id].find_class(recipe_class))
      s.skill = clamp_skill(s.skill + amount);
  if (recipe_class >= 1 && recipe_class <= ChefFields::kClasses) {
    const i32 group = RecipeRes::class_group(recipe_class);
    // Bounded by the catalogue's types and by the room in the stored block, whichever is smaller.
    for (i32 type = 1; type <= std::min(RecipeRes::type_count(), ChefFields::kTypes); ++type)
      if (RecipeRes::type_group(type) == group) {
        float& slot = type_skill_slot(recipe_class, type);
        slot = clamp_skill(slot + amount);
      }
  }
  return 1;
}

// ---- skill queries ----

float UnitChef::remembered_type_skill(i32 recipe_class, i32 type) const {
  if (recipe_class < 1 || recipe_class > ChefFields::kClasses || type < 1 || type > ChefFields::kTypes) return 0;
  // One row of kTypes values per class, both counted from 1: class 2, type 3 is at index kTypes +
  // 2.
  return c.type_skills[(recipe_class - 1) * ChefFields::kTypes + type - 1];
}

// Collects the inputs for raise_type_skill, which computes and remembers the result. A factor of 0
// makes its term vanish, so the matching count or walk is skipped.
void UnitChef::get_type_skill(i32 recipe_class, i32 type, float& out) {
  const auto [catsfcc, catsasc] = kind_skill_rule();
  // Kept between calls: one per settled dish would allocate each time.
  static std::vector<float> skills;
  skills.clear();
  if (catsasc != 0) {
    for (auto it = specialties_.rbegin(); it != specialties_.rend(); ++it) {
      if (!recipe_res.has_id(it->recipe_id)) continue;
      const RecipeInfo& r = recipe_res[it->recipe_id];
      // A specialty counts towards its main class and default type only, not towards its other
      // classes.
      if (r.main_class() == recipe_class && r.default_type() == type) skills.push_back(it->skill);
    }
  }
  const i32 known = catsfcc != 0 ? recipe_array.count_of_kind(recipe_class, type) : 0;
  out = raise_type_skill(recipe_class, type, skills, known, catsfcc, catsasc);
}

// Adds the company's recipe count times catsfcc to the mean times catsasc, then keeps the higher
// of that and the remembered value. With factors of 2 and 0.5, 4 known recipes and a mean of 60,
// the sum is 8 + 30 = 38; a slot already at 45 stays and 45 is returned.
float UnitChef::raise_type_skill(i32 recipe_class, i32 type, std::span<const float> skills, i32 known, float catsfcc,
                                 float catsasc) {
  const float mean = top_skill_mean(skills);
  const float skill = clamp_skill(float(known) * catsfcc + mean * catsasc);
  // Classes or types outside the stored block get the computed value, but nothing is remembered
  // for them.
  if (recipe_class < 1 || recipe_class > ChefFields::kClasses || type < 1 || type > ChefFields::kTypes) return skill;
  float& slot = type_skill_slot(recipe_class, type);
  slot = std::max(slot, skill);
  return slot;
}

// Uses the type the recipe has for the chef's own restaurant, which need not be its default type.
// An unknown recipe gives 0.
void UnitChef::get_order_type_skill(i32 recipe_id, float& out) {
  out = 0;
  if (!recipe_res.has_id(recipe_id)) return;
  const RecipeInfo& r = recipe_res[recipe_id];
  get_type_skill(r.main_class(), recipe_type_for_firm(r, get_firm()), out);
}

// What a recipe's skill looks up for one chef: its own specialty's
// position, and for each of the recipe's classes the kind, the company's
// count of it and the positions of the chef's specialties of that kind (in
// the order get_type_skill meets them). Positions hold while the list keeps
// its length: within a scope it only grows, by a recipe learnt afresh.
struct UnitChef::SkillPlan {
  struct Kind {
    i32 recipe_class = 0, type = 0, known = 0;
    // Zero-based indexes into the specialty list, unlike own, which is a 1-based position with 0
    // for none.
    std::vector<u16> positions;
  };
  const UnitChef* chef = nullptr;
  // Length of the specialty list when the plan was made; a different length now means the
  // positions are stale.
  size_t entries = 0;
  i32 own = 0;
  float catsfcc = 0, catsasc = 0;
  std::vector<Kind> kinds;
};

namespace {

struct SkillPlans {
  // Number of scopes open at the moment. At 0 nothing is kept and each lookup walks the lists
  // itself.
  i32 open = 0;
  // The chefs of one restaurant, last unit first, with their rooms.
  const Firm* firm = nullptr;
  // Plain pointers, held only for the duration of a scope; the chefs must not be deleted while it
  // is open.
  std::vector<std::pair<UnitChef*, u16>> colleagues;
  // By catalogue recipe (all a skill reads of the company's recipe); the
  // entries touched, to clear.
  std::vector<std::vector<UnitChef::SkillPlan>> by_recipe;
  std::vector<u16> touched;
};

SkillPlans& skill_plans() {
  static SkillPlans plans;
  return plans;
}

}  // namespace

UnitChef::SkillLookupScope::SkillLookupScope() { ++skill_plans().open; }

UnitChef::SkillLookupScope::~SkillLookupScope() {
  SkillPlans& plans = skill_plans();
  // Inner scopes leave the kept data alone, as an outer one still uses it.
  if (--plans.open > 0) return;
  // Clears just the recipes that were looked up, not the whole table.
  for (u16 id : plans.touched) plans.by_recipe[id].clear();
  plans.touched.clear();
  plans.firm = nullptr;
  plans.colleagues.clear();
}

// Null tells the caller that no scope is open and it has to walk the restaurant itself. One
// restaurant is kept at a time; asking for another replaces the list.
const std::vector<std::pair<UnitChef*, u16>>* UnitChef::kept_colleagues(const Firm& firm) {
  SkillPlans& plans = skill_plans();
  if (plans.open == 0) return nullptr;
  if (plans.firm != &firm) {
    // As learn_recipe's own walk finds them, rooms brought up to date.
    plans.firm = &firm;
    plans.colleagues.clear();
    // The room is recorded here once, so a chef who changes room while the scope is open still
    // counts for the earlier one.
    for (i32 i = firm.unit_count(); i >= 1; --i)
      if (UnitChef* other = chef_of(firm.get_unit(i))) plans.colleagues.emplace_back(other, other->update_room());
  }
  return &plans.colleagues;
}

// The plan lives in a vector that can grow when another chef asks for the same recipe, so the
// pointer should be used before the next call. Null means that no scope is open.
const UnitChef::SkillPlan* UnitChef::skill_plan(const Recipe& company, const RecipeInfo& r) {
  SkillPlans& plans = skill_plans();
  if (plans.open == 0) return nullptr;
  const u16 id = company.catalogue_id;
  if (plans.by_recipe.size() <= id) plans.by_recipe.resize(size_t(id) + 1);
  std::vector<SkillPlan>& kept = plans.by_recipe[id];
  SkillPlan* plan = nullptr;
  for (SkillPlan& p : kept)
    if (p.chef == this) plan = &p;
  if (plan && plan->entries == specialties_.size()) return plan;
  if (!plan) {
    // An empty list shows the first use of this recipe in the scope, so its id enters touched
    // once.
    if (kept.empty()) plans.touched.push_back(id);
    plan = &kept.emplace_back();
    plan->chef = this;
  }
  // A stale plan is overwritten whole, including its kinds, so new and outdated plans share the
  // code below.
  const auto [catsfcc, catsasc] = kind_skill_rule();
  *plan = SkillPlan{this, specialties_.size(), find_skill_entry(id), catsfcc, catsasc, {}};
  for (i32 i = 1; i <= i32(r.classes.size()); ++i) {
    SkillPlan::Kind& kind = plan->kinds.emplace_back();
    kind.recipe_class = r.get_class(i);
    kind.type = r.type_for_class(kind.recipe_class);
    kind.known = catsfcc != 0 ? recipe_array.count_of_kind(kind.recipe_class, kind.type) : 0;
    if (catsasc == 0) continue;
    // The test comes before the decrement, so the unsigned index runs from the last entry down to
    // 0 without wrapping inside the loop.
    for (size_t k = specialties_.size(); k-- > 0;) {
      const u16 known_id = specialties_[k].recipe_id;
      if (!recipe_res.has_id(known_id)) continue;
      const RecipeInfo& s = recipe_res[known_id];
      if (s.main_class() == kind.recipe_class && s.default_type() == kind.type) kind.positions.push_back(u16(k));
    }
  }
  return plan;
}

// The result is the highest of the chef's own specialty and the type skill for each of the
// recipe's classes. Both branches apply the same rule; the plan only saves the searching. Asking
// can raise the remembered type skills.
void UnitChef::get_recipe_skill(i32 recipe, bool skill_mode, i32& out) {
  out = 0;
  const Recipe* company = recipe_array.is_deleted(recipe) ? nullptr : recipe_array[recipe];
  if (!company || !recipe_res.has_id(company->catalogue_id)) return;
  const RecipeInfo& r = recipe_res[company->catalogue_id];
  float value = 0;
  if (const SkillPlan* plan = skill_plan(*company, r)) {
    // The plan holds positions, not skills, so a skill raised within the scope is seen at once.
    value = plan->own ? specialties_[size_t(plan->own - 1)].skill : 0.0f;
    float skills[16];
    std::vector<float> more;
    for (const SkillPlan::Kind& kind : plan->kinds) {
      std::span<const float> held;
      // Up to 16 skills fit in the local array; the vector is filled for longer lists alone.
      if (kind.positions.size() <= std::size(skills)) {
        for (size_t k = 0; k < kind.positions.size(); ++k) skills[k] = specialties_[kind.positions[k]].skill;
        held = {skills, kind.positions.size()};
      } else {
        more.clear();
        for (u16 at : kind.positions) more.push_back(specialties_[at].skill);
        held = more;
      }
      value = std::max(value,
                       raise_type_skill(kind.recipe_class, kind.type, held, kind.known, plan->catsfcc, plan->catsasc));
    }
  } else {
    const i32 own = find_skill_entry(company->catalogue_id);
    value = own ? specialties_[size_t(own - 1)].skill : 0.0f;
    for (i32 i = 1; i <= i32(r.classes.size()); ++i) {
      const i32 cls = r.get_class(i);
      float type_skill = 0;
      get_type_skill(cls, r.type_for_class(cls), type_skill);
      value = std::max(value, type_skill);
    }
  }
  // The fraction is dropped before morale is applied: 57.9 enters the scaling as 57.
  const i32 whole = i32(value);
  out = skill_mode ? std::clamp(scale_skill_by_morale(whole), 0, 100) : std::clamp(whole, 0, 100);
}

// Cooking adds foodcons to the specialty, then closes part of the gap to the best colleague. With
// a skill of 20 after the first step, a colleague at 60 and courdivi 10, it gains 40 / 10 and ends
// at 24.
void UnitChef::learn_recipe(i32 recipe) {
  const Recipe* company = recipe_array.is_deleted(recipe) ? nullptr : recipe_array[recipe];
  if (!company) return;
  const u16 id = company->catalogue_id;
  if (!find_skill_entry(id)) add_skill(id, 0);
  // Looked up again because adding the recipe re-sorts the list.
  const i32 own = find_skill_entry(id);
  if (!own) return;
  const ChefSkillConstants& k = learn_rule();
  float skill = clamp_skill(specialties_[size_t(own - 1)].skill + k.foodcons);
  // Stored before colleagues are compared, because the walk through the restaurant can meet this
  // chef too, and it has to compete with its new skill.
  specialties_[size_t(own - 1)].skill = skill;
  // The best colleague in the same room teaches; the first met wins ties.
  const UnitChef* best = nullptr;
  float best_skill = 0;
  const auto consider = [&](const UnitChef& other) {
    const i32 at = other.find_skill_entry(id);
    if (!at) return;
    const float s = other.specialties_[size_t(at - 1)].skill;
    // Starting from 0, a colleague with no skill in the recipe cannot become the teacher.
    if (s > best_skill) {
      best_skill = s;
      best = &other;
    }
  };
  if (Firm* firm = get_firm()) {
    const u16 room = f.room;
    if (const auto* kept = kept_colleagues(*firm)) {
      for (const auto& [other, other_room] : *kept)
        if (other_room == room) consider(*other);
    } else {
      for (i32 i = firm->unit_count(); i >= 1; --i) {
        UnitChef* other = chef_of(firm->get_unit(i));
        if (other && other->update_room() == room) consider(*other);
      }
    }
  }
  // No teaching happens when this chef is the best in the room or when courdivi is 0, which would
  // also divide by zero.
  if (best && best != this && k.courdivi != 0) skill = clamp_skill(skill + (best_skill - skill) / k.courdivi);
  specialties_[size_t(own - 1)].skill = skill;
}

// ---- food orders ----

bool UnitChef::can_take_food_order(i32 order, bool relink) {
  FoodOrder* o = food_order_array.is_deleted(order) ? nullptr : food_order_array[order];
  if (!o) return false;
  // Relinking looks up a missing dish or beverage in the restaurant's menu by its stored number.
  // Afterwards only a dish or beverage that is gone refuses the order, while the other path
  // demands a fully valid one.
  if (relink) {
    Occupier* occupier = occupier_array[o->firm];
    const Firm* firm = occupier ? occupier->as_firm() : nullptr;
    FoodMenu* menu =
        firm && !food_menu_array.is_deleted(firm->food_menu_recno) ? food_menu_array[firm->food_menu_recno] : nullptr;
    if (o->has_dish() && !o->dish && !recipe_array.is_deleted(o->recipe) && recipe_array[o->recipe] && menu)
      o->dish = menu->get_dish(menu->find_dish(o->recipe));
    if (o->has_no_dish() && !o->beverage && menu) o->beverage = menu->get_beverage(menu->find_beverage(o->beverage_id));
    const FoodOrder::Check check = o->validate();
    if (check == FoodOrder::kDishGone || check == FoodOrder::kBeverageGone) return false;
  } else if (o->validate() != FoodOrder::kValid) {
    return false;
  }
  // An order held by another chef is refused only while that chef exists; one whose chef is gone
  // can be taken over.
  return !(o->chef && o->chef != u16(f.record_no) && chef_of(o->chef));
}

// The record number alone does not identify the order: the minute stored with it must equal the
// order's own, or a different order in the same slot would be taken for it.
FoodOrder* UnitChef::get_current_order(bool validate) const {
  FoodOrder* o = c.order && !food_order_array.is_deleted(c.order) ? food_order_array[c.order] : nullptr;
  if (!o || o->ordered_at != c.order_minute) return nullptr;
  return validate && o->validate() != FoodOrder::kValid ? nullptr : o;
}

// Closes the order first, then handles learning and stock, and last hands the quality to the
// customer's course. The order matters: learning and stock use do not depend on the customer still
// being there.
void UnitChef::finish_cooking(i32 order) {
  FoodOrder* o = food_order_array.is_deleted(order) ? nullptr : food_order_array[order];
  if (!o) return;
  const float now = game_clock.minute_of_day();
  o->state = 2;
  o->cooked_at = now;
  o->kitchen = u16(choose_work_room());
  UnitCustomer* customer = UnitCustomer::of(o->customer);
  if (customer) customer->head.stamps[UnitCustomer::kChefTook] = now;
  // A beverage order ends here; it teaches nothing and uses no ingredients.
  if (!o->has_dish()) return;
  on_recipe_cooked(o->recipe, false);
  if (!customer) return;
  // Searched from the last course back, and the first active match takes the quality, so a recipe
  // ordered twice marks one course per finished order.
  for (i32 i = std::min<i32>(customer->course_count(), UnitCustomer::kMaxCourses); i >= 1; --i)
    if (customer->course(i).is_active() && customer->get_course_recipe(i) == o->recipe) {
      customer->set_course_quality(i, u8(o->quality & 0xFF));
      break;
    }
}

void UnitChef::on_recipe_cooked(i32 recipe, bool from_place) {
  learn_recipe(recipe);
  if (from_place)
    use_place_ingredients(recipe);
  else
    use_dish_ingredients(recipe);
}

namespace {

// Takes the recipe's amount of each stock record's ingredient from the
// record, through its holder, when the record holds enough.
void use_recipe_stock(const Recipe& recipe, const std::vector<InventoryRecord*>& records) {
  const RecipeInfo* info = recipe_res.has_id(recipe.catalogue_id) ? &recipe_res[recipe.catalogue_id] : nullptr;
  if (!info) return;
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    const InventoryRecord* held = *it;
    // Null records are allowed in the list and skipped here, along with other kinds of stock and
    // ingredients the recipe does not use.
    if (!held || held->kind != inventory_kind::ingredient || !recipe.find_ingredient(held->ingredient) ||
        !ingred_res.has_id(held->ingredient))
      continue;
    const i32 entry = info->find_ingredient(held->ingredient);
    if (!entry) continue;
    // Recipes count in portions and stock in purchase units, so the amount is converted before it
    // is compared.
    const float needed = ingred_res[held->ingredient].portion_to_purchase(info->get_ingredient(entry).amount);
    Unit* holder = unit_array[held->holder];
    if (!holder) continue;
    // The holder works with inventory positions, so the record has to be found among its entries
    // first.
    for (i32 p = holder->inventory_count(); p >= 1; --p) {
      if (holder->get_inventory(p) != held) continue;
      // All or nothing: a record that holds less than the amount is left untouched.
      if (holder->inventory_at_least(p, needed)) holder->use_inventory(p, needed);
      break;
    }
  }
}

}  // namespace

void UnitChef::use_dish_ingredients(i32 recipe) {
  const Firm* firm = get_firm();
  const Recipe* r = recipe_array.is_deleted(recipe) ? nullptr : recipe_array[recipe];
  FoodMenu* menu =
      firm && !food_menu_array.is_deleted(firm->food_menu_recno) ? food_menu_array[firm->food_menu_recno] : nullptr;
  const FoodMenuDish* dish = r && menu ? menu->get_dish(menu->find_dish(u16(recipe))) : nullptr;
  // Stock is used only when the menu assigns the dish to this chef and lists stock for it.
  if (!dish || dish->unit != u16(f.record_no) || !dish->stock_count()) return;
  std::vector<InventoryRecord*> records;
  for (i32 k = 1; k <= dish->stock_count(); ++k) records.push_back(dish->get_stock(k));
  use_recipe_stock(*r, records);
}

void UnitChef::use_place_ingredients(i32 recipe) {
  const Recipe* r = recipe_array.is_deleted(recipe) ? nullptr : recipe_array[recipe];
  if (!r) return;
  std::vector<InventoryRecord*> records;
  // The view supplies record numbers, which are resolved here; the shared routine skips those that
  // give null.
  for (i32 record : view_api().place_inventory()) records.push_back(inventory_array[record]);
  use_recipe_stock(*r, records);
}

// ---- roles ----

bool UnitChef::has_staff_flag() const {
  // Any non-zero table flag counts here, whereas can_be_apprentice excludes flag 1 alone.
  const StaffInfo* info = staff_res[staff.staff_id];
  return (info && info->staff_flag != 0) || c.main_character != 0;
}

bool UnitChef::can_be_apprentice() const {
  const StaffInfo* info = staff_res[staff.staff_id];
  if (info && info->staff_flag == 1) return false;
  return c.main_character == 0;
}

// Returns 1 for yes, 0 for no and -1 for a full list. Fullness is tested before the candidate, so
// a full master answers -1 for an unsuitable unit as well.
i32 UnitChef::can_take_apprentice(i32 unit) const {
  // Only the player's own chef teaches; a special chef of the table alone
  // does not.
  if (!c.main_character) return 0;
  if (c.apprentice_count >= u32(ChefFields::kApprentices)) return -1;
  const UnitChef* candidate = chef_of(unit);
  if (!candidate || !candidate->can_be_apprentice()) return 0;
  for (u32 i = 0; i < c.apprentice_count; ++i)
    if (c.apprentices[i] == u32(unit)) return 0;
  return 1;
}

i32 UnitChef::add_apprentice(i32 unit) {
  // Compared with 1 because -1 would pass as true.
  if (can_take_apprentice(unit) != 1) return 0;
  UnitChef* candidate = chef_of(unit);
  c.apprentices[c.apprentice_count++] = u32(unit);
  candidate->c.apprentice_flag = 1;
  // The apprentice receives each of the master's recipes it lacks at skill 0 and keeps its own
  // values for the rest.
  for (auto it = specialties_.rbegin(); it != specialties_.rend(); ++it)
    if (!candidate->find_skill_entry(it->recipe_id)) candidate->add_skill(it->recipe_id, 0);
  return i32(c.apprentice_count);
}

i32 UnitChef::remove_apprentice(i32 unit) {
  if (!c.main_character) return 0;
  // Another master's apprentice keeps its flag and its new recipes.
  u32 at = 0;
  while (at < c.apprentice_count && c.apprentices[at] != u32(unit)) ++at;
  if (at == c.apprentice_count) return 0;
  // The recipes still at 0 are taken back; those practised since stay. A unit that no longer
  // exists is still struck from the list below.
  if (UnitChef* apprentice = chef_of(unit)) {
    apprentice->c.apprentice_flag = 0;
    for (i32 i = apprentice->skill_entry_count(); i >= 1; --i)
      if (apprentice->specialties_[size_t(i - 1)].skill == 0) apprentice->remove_skill(i);
  }
  // Closes the gap and clears the last slot: 7, 9, 0 without 7 becomes 9, 0, 0.
  for (u32 i = at; i + 1 < u32(ChefFields::kApprentices); ++i) c.apprentices[i] = c.apprentices[i + 1];
  c.apprentices[ChefFields::kApprentices - 1] = 0;
  --c.apprentice_count;
  modify_celebrity_rating(-10, kMessageLoseApprentice);
  return 1;
}

// Tries each chef that has apprentices until one gives the unit up; 0 means it had no master.
i32 UnitChef::release_apprentice(i32 unit) {
  for (i32 recno = 1; recno <= unit_array.size(); ++recno)
    if (UnitChef* master = chef_of(recno); master && master->c.apprentice_count > 0)
      if (master->remove_apprentice(unit)) return 1;
  return 0;
}

// ---- celebrity, prizes, history ----

i32 UnitChef::modify_celebrity_rating(i32 delta, i32 message_kind) {
  const i32 before = c.celebrity;
  c.celebrity = std::clamp(before + delta, 0, 100);
  // The change after clamping, without sign: 95 raised by 10 stops at 100, so 5 is returned and
  // shown.
  const i32 change = std::abs(c.celebrity - before);
  // The news texts show the change; a chef of no restaurant has no news.
  if (message_kind >= 0) {
    if (const Firm* firm = get_firm()) message_trigger.post_occupier_message(message_kind, firm->record_no, change);
  }
  return change;
}

i32 UnitChef::modify_celebrity_by_event(i32 delta, const char* event_name) {
  static constexpr struct {
    const char* name;
    i32 kind;
  } kEvents[] = {{"TVSHOW1", 22}, {"TVSHOW2", 23}, {"TVSHOW3", 24}, {"BOOKHIT", 25}, {"LOSEAPP", 26}, {"LOSEGM", 27}};
  // A null or unknown event name leaves -1, which changes the rating without any news.
  i32 kind = -1;
  if (event_name)
    for (const auto& e : kEvents)
      if (std::strcmp(event_name, e.name) == 0) kind = e.kind;
  return modify_celebrity_rating(delta, kind);
}

void UnitChef::apply_contest_training(i32 byte_delta, float amount) {
  set_reputation(i32(staff.reputation) + byte_delta);
  set_skill(staff.skill + amount);
}

// The newest text goes in front, and at the limit the oldest drops off the end. A null text is
// stored as an empty one.
void UnitChef::add_history_text(const char* text) {
  if (i32(texts_.size()) >= ChefFields::kTexts) texts_.pop_back();
  texts_.insert(texts_.begin(), text ? text : "");
  c.history_count = u16(texts_.size());
}

// Position 1 is the newest text. The pointer belongs to the stored string and should not be kept
// past the next add_history_text.
const char* UnitChef::get_history_text(i32 i) const {
  return i >= 1 && i <= i32(texts_.size()) ? texts_[size_t(i - 1)].c_str() : nullptr;
}

// ---- saved part ----

void UnitChef::write_parts(ByteWriter& w) const {
  UnitStaff::write_parts(w);
  // A copy, because this method is const and the saved count has to match the texts written below.
  ChefFields out = c;
  out.history_count = u16(texts_.size());
  out.write(w);
  w.put_u16(u16(specialties_.size()));
  for (const ChefSpecialty& s : specialties_) {
    w.put_u16(s.recipe_id);
    w.put_f32(s.skill);
  }
  for (const std::string& t : texts_) {
    // The length includes the closing zero, so an empty text is saved with length 1 and the reader
    // can refuse 0.
    w.put_u32(u32(t.size() + 1));
    w.put_bytes(reinterpret_cast<const u8*>(t.c_str()), t.size() + 1);
  }
}

bool UnitChef::read_parts(ByteReader& r) {
  if (!UnitStaff::read_parts(r)) return false;
  // The chef's own data is read into locals and taken over at the end, so a refusal leaves its
  // block, specialties and texts as they were.
  ChefFields in;
  if (!in.read(r) || !chef_block_sound(in)) return false;
  const u16 count = r.take_u16();
  if (!r.ok()) return false;
  std::vector<ChefSpecialty> list;
  for (u16 i = 0; i < count; ++i) {
    ChefSpecialty s;
    s.recipe_id = r.take_u16();
    s.skill = r.take_f32();
    if (!r.ok()) return false;
    if (!recipe_res.has_id(s.recipe_id) || !std::isfinite(s.skill) || s.skill < 0 || s.skill > 100) return false;
    // A recipe may appear once, since the lookups stop at a single match.
    for (const ChefSpecialty& e : list)
      if (e.recipe_id == s.recipe_id) return false;
    list.push_back(s);
  }
  std::vector<std::string> texts;
  for (u16 i = 0; i < in.history_count; ++i) {
    const u32 length = r.take_u32();
    if (!r.ok() || length == 0) return false;
    const u8* bytes = r.take_span(length);
    if (!bytes) return false;
    const char* text = reinterpret_cast<const char*>(bytes);
    // Stops at the first zero or at the stated length, so a text without a closing zero is not
    // read past its end.
    texts.emplace_back(text, strnlen(text, length));
  }
  c = in;
  specialties_ = std::move(list);
  texts_ = std::move(texts);
  return true;
}

// The next learn_rule reads CHEFSKIL afresh; the CATSFCC and CATSASC pair is not affected.
void UnitChef::reset_constants() { chef_constants = {}; }
