// The hiring candidates of `staff_res`: generated chefs, captains,
// waiters, kitchen porters and receptionists per city and recipe class.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/seams/panel_seam.h"
#include "core/misc.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "game/seams/game_city_seam.h"
#include "game/seams/game_firm_seam.h"
#include "game/tables/city_res.h"
#include "game/tables/game_play_res.h"
#include "game/tables/model_head_body_res.h"
#include "game/tables/model_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/staff_attrib.h"
#include "game/tables/staff_res.h"
#include "game/tables/story_character.h"
#include "game/tables/uniform_res.h"
#include "game/tables/unit_name_res.h"
#include "game/tables/unit_res.h"

namespace {

// Role number of the chefs. generate_into() sends this role to generate_candidates() and the other
// roles to generate_staff().
constexpr i16 kChef = 2;
// The position in this list is also the index into the counts of balance_pools(). wanted() needs a
// case for each role except the last, which uses its default; a role added here alone would get
// the target of role 11.
constexpr i16 kRoles[] = {2, 5, 7, 9, 11};
// Draws of a non-chef look before it falls back to a plain head.
constexpr i32 kLookTries = 100;
// After this many draws the last pair is kept even if it belongs to a unique chef, so a country
// with few names can't hang the game.
constexpr i32 kNameTries = 100;

// Cached copy of the chef constants, so that generating a chef doesn't look up each key again.
// `loaded` tells whether the other fields are filled.
struct ChefKeys {
  bool loaded = false;
  i32 min_age = 0, max_age = 0, skill_random = 0, instinct_random = 0, min_courses = 0, max_courses = 0;
  i32 one_weight = 0, two_weight = 0, many_weight = 0, class_multiplier = 1;
  float age_skill = 0, age_salary = 0, age_instinct = 0, display_skill = 0, age_reputation = 0;
  i32 reputation_random = 0;  // read, used by no formula
  float scenario_effect = 0;
};
ChefKeys chef_keys;

float key_real(const char* section, const char* key) { return float(gameplay_real(game_play_res.value(section, key))); }
i32 key_int(const char* section, const char* key) { return gameplay_int(game_play_res.value(section, key)); }

// Reads the constants on the first call and returns the cache afterwards. `loaded` is set last,
// once the fields are filled.
const ChefKeys& chef() {
  ChefKeys& k = chef_keys;
  if (k.loaded) return k;
  k.min_age = key_int("CHEF", "MINAGE"), k.max_age = key_int("CHEF", "MAXAGE");
  k.age_skill = key_real("CHEF", "AGESKILM"), k.skill_random = key_int("CHEF", "SKILRAND");
  k.age_salary = key_real("CHEF", "AGESALAM");
  k.age_instinct = key_real("CHEF", "AGEINSTM"), k.instinct_random = key_int("CHEF", "INSTRAND");
  k.min_courses = key_int("CHEF", "MINCOURS"), k.max_courses = key_int("CHEF", "MCOURNUM");
  k.one_weight = key_int("CHEF", "1COURPRO"), k.two_weight = key_int("CHEF", "2COURPRO");
  k.many_weight = key_int("CHEF", "MCOURPRO"), k.class_multiplier = key_int("CHEF", "RECLASMU");
  k.display_skill = key_real("CHEF", "DISPSKIL"), k.age_reputation = key_real("CHEF", "AGEREPUM");
  k.reputation_random = key_int("CHEF", "REPURAND");
  k.scenario_effect = key_real("STAFFRES", "SCENAEFF");
  k.loaded = true;
  return k;
}

// Gives a random amount its direction: sign() * random(n) spreads a value to both sides of its
// base.
i32 sign() { return misc.random(2) ? 1 : -1; }

// An entry of a non-empty list by random_range(1, size).
template <class T>
T draw(const std::vector<T>& list) {
  // The draw counts from 1 and the vector from 0, hence the i - 1 below. The clamp keeps the index
  // inside the list whatever the generator returns.
  const i32 i = std::clamp(misc.random_range(1, i32(list.size())), 1, i32(list.size()));
  return list[size_t(i - 1)];
}

// Drawn and taken out of a non-empty list by random(size) + 1.
template <class T>
T take(std::vector<T>& list) {
  // Erasing the entry means that repeated calls give each element at most once, which
  // drawn_order(), adjust_pool() and the chef's recipes depend on.
  const size_t i = size_t(misc.random(i32(list.size())));
  const T v = list[std::min(i, list.size() - 1)];
  list.erase(list.begin() + i32(std::min(i, list.size() - 1)));
  return v;
}

// An unknown city gives country 0, so draw_names() then looks for names filed under country 0.
i32 country_of(i16 city) { return city_res.has_id(city) ? city_res[city].country_id : 0; }

bool staff_letter(u8 c) { return c == 'S' || c == 's'; }

// A first and a last name of the country; each half 0 when its list is
// empty. Tried until the pair is no unique chef's.
void draw_names(const StaffRes& res, StaffInfo& r, i32 country, i32 gender) {
  std::vector<i16> firsts, lasts;
  for (i32 id = 1; id <= unit_name_res.count(); ++id) {
    const UnitName& n = unit_name_res[id];
    // Reserved names, names of another class letter and names of other countries are left out.
    // Last names are collected without regard to gender; first names must match it.
    if (n.reserved || !staff_letter(n.class_letter) || n.country_id != country) continue;
    if (n.first_name) {
      if (n.gender == gender) firsts.push_back(n.id);
    } else {
      lasts.push_back(n.id);
    }
  }
  for (i32 i = 0; i < kNameTries; ++i) {
    r.first_name = firsts.empty() ? 0 : draw(firsts);
    r.last_name = lasts.empty() ? 0 : draw(lasts);
    // This compares with the unique chefs of the table alone, so two generated people can end up
    // with the same name.
    if (res.is_free_name(r.first_name, r.last_name)) break;
  }
  const char* first = unit_name_res.has_id(r.first_name) ? unit_name_res[r.first_name].display : "";
  const char* last = unit_name_res.has_id(r.last_name) ? unit_name_res[r.last_name].display : "";
  // With one half missing the blank between them is dropped, so the name has no leading or
  // trailing space.
  if (!*first || !*last)
    std::snprintf(r.full_name, sizeof r.full_name, "%s%s", first, last);
  else
    std::snprintf(r.full_name, sizeof r.full_name, "%s %s", first, last);
}

char class_letter(i32 model_class) {
  const ModelClassInfo* c = model_res.get_model_class(model_class);
  return c ? c->gender : 0;
}

// Any letter but 'M' counts as 2, including the 0 that class_letter() gives for an unknown model
// class.
i32 gender_number(char letter) { return letter == 'M' ? 1 : 2; }

// Backdates a new candidate by a random part of a sixth of stafrain, so people made in one pass
// don't all expire in the same pass of renew_expired(). With stafrain at 1440 the spread is 240;
// at minute 100 a draw of 150 would give -50, which is raised to 0.
float candidate_minute() {
  const i32 spread = i32(std::trunc(staff_attrib.stafrain / 6));
  return std::max(0.0f, game_clock.minute_of_day() - float(misc.random(std::max(spread, 0))));
}

i32 wanted(i16 role) {
  switch (role) {
    case 2:
      return staff_attrib.dechef;
    case 5:
      return staff_attrib.decapt;
    case 7:
      return staff_attrib.deserv;
    case 9:
      return staff_attrib.dekitp;
    default:
      return staff_attrib.derece;
  }
}

// The recipes of the class whose default type is the type.
std::vector<i16> recipes_of(i32 recipe_class, i32 type) {
  std::vector<i16> out;
  for (i32 id = 1; id <= recipe_res.count(); ++id) {
    const RecipeInfo& r = recipe_res[id];
    if (r.main_class() == recipe_class && r.default_type() == type) out.push_back(i16(id));
  }
  return out;
}

// 1..n in an order drawn one by one, `first` (when given) first.
std::vector<i32> drawn_order(i32 n, i32 first) {
  // Each number from 1 to n comes out once. For n = 4 and first = 3 the result is 3 followed by 1,
  // 2 and 4 in drawn order; a `first` outside the range, such as 0, leaves the whole order to
  // chance.
  std::vector<i32> left, out;
  for (i32 i = 1; i <= n; ++i)
    if (i != first) left.push_back(i);
  if (first >= 1 && first <= n) out.push_back(first);
  while (!left.empty()) out.push_back(take(left));
  return out;
}

}  // namespace

// Empties the cache, `loaded` included, so the next chef() call reads the constants again. Without
// it, changed gameplay constants would not reach the generator.
void StaffRes::reset_candidate_constants() { chef_keys = {}; }

// Rates the person in one recipe class and type from the number of matching specialties and their
// average skill. With catsfcc 5 and catsasc 0.5, two matches of skill 60 and 80 give 2 * 5 + 70 *
// 0.5 = 45.
float StaffInfo::type_skill(i32 recipe_class, i32 type) const {
  i32 n = 0;
  float sum = 0;
  for (i32 i = 0; i < kSpecialties; ++i) {
    const i16 id = specialty_recipe[i];
    if (!recipe_res.has_id(id)) continue;
    const RecipeInfo& r = recipe_res[id];
    if (r.main_class() != recipe_class || r.default_type() != type) continue;
    ++n;
    sum += specialty_skill[i];
  }
  // No match means a rating of 0, and leaving here also keeps the average below from dividing by
  // zero.
  if (!n) return 0;
  return std::clamp(float(n) * staff_attrib.catsfcc + sum / float(n) * staff_attrib.catsasc, 0.0f, 100.0f);
}

// ---- the pools ----

void StaffRes::refresh_candidates(bool forced) {
  // A forced refresh skips both the panel check and the waiting time. While one of these panels is
  // visible the unforced call leaves last_refresh alone, so an overdue refresh happens on the
  // first call after the panel closes.
  if (!forced) {
    PanelSeam& panels = panel_seam();
    if (panels.visible(panel_step::chef_panel) || panels.visible(panel_step::main_menu) ||
        panels.visible(panel_step::select_campaign_panel))
      return;
    if (game_clock.minutes_since(last_refresh) < staff_attrib.stafpoin) return;
  }
  last_refresh = game_clock.minute_of_day();
  refresh_pool();
}

void StaffRes::refresh_pool() {
  // Balancing comes first: a record it reactivates keeps its old candidate_minute, so
  // renew_expired() can replace that person in the same pass instead of leaving a stale one on
  // offer.
  balance_pools();
  renew_expired();
}

// Brings the number of available candidates to the target of wanted(), separately for each city,
// recipe class and role. Only classes with at least one non-rival restaurant in the city are
// adjusted.
void StaffRes::balance_pools() {
  GameCitySeam& cities = game_city_seam();
  GameFirmSeam& firms = game_firm_seam();
  for (i32 city = 1; city <= cities.city_array_size(); ++city) {
    if (cities.city_deleted(city)) continue;
    const i16 res_id = i16(cities.city_res_id(city));
    for (i16 cls = 1; cls <= RecipeRes::class_count(); ++cls) {
      i32 counts[std::size(kRoles)] = {};
      // Counting starts at id 1, so the table's own candidates count toward the target, although
      // adjust_pool() changes generated records alone.
      for (size_t k = 0; k < std::size(kRoles); ++k)
        for (i32 id = 1; id <= count(); ++id) {
          const StaffInfo& r = records_[id - 1];
          if (r.role == kRoles[k] && r.candidate && r.city == res_id && r.recipe_class == cls && r.is_available())
            ++counts[k];
        }
      i32 restaurants = 0;
      for (i32 i = 1; i <= cities.city_firm_count(city); ++i) {
        const i32 firm = cities.city_firm(city, i);
        if (firms.firm_cuisine_class(firm) == cls && !firms.firm_is_rival(firm)) ++restaurants;
      }
      // Without such a restaurant the pool stays as it is: it is neither filled nor emptied.
      if (!restaurants) continue;
      for (size_t k = 0; k < std::size(kRoles); ++k) {
        const i32 want = wanted(kRoles[k]);
        // The count is not updated between the two tests, so at most one of them acts. With a
        // target of 4, a count of 6 withdraws two people and a count of 1 adds three.
        if (counts[k] > want) adjust_pool(kRoles[k], res_id, cls, counts[k] - want, false);
        if (counts[k] < want) adjust_pool(kRoles[k], res_id, cls, want - counts[k], true);
      }
    }
  }
  // This must follow the balancing, which may just have activated or appended chefs. In a campaign
  // the generated chefs are inactive when the pass ends, while the table's chefs are left as they
  // were.
  if (game.campaign != 0)
    for (i32 id = table_count_ + 1; id <= count(); ++id)
      if (records_[id - 1].role == kChef) records_[id - 1].active = 0;
}

// Withdrawing clears `active` and keeps the record, so ids stay put and the record can be used
// again. The people affected are drawn at random from the pool.
void StaffRes::adjust_pool(i16 role, i16 city, i16 recipe_class, i32 n, bool add) {
  std::vector<i32> list;
  for (i32 id = table_count_ + 1; id <= count(); ++id) {
    const StaffInfo& r = records_[id - 1];
    if (r.role != role || r.city != city || r.recipe_class != recipe_class) continue;
    // For adding, the list holds inactive records; for withdrawing, active ones that nobody has
    // hired, so a hired person is not taken from the staff here.
    if (add ? !r.active : (r.active && !r.hired)) list.push_back(id);
  }
  if (!add) {
    for (; n > 0 && !list.empty(); --n) records_[take(list) - 1].active = 0;
    return;
  }
  // Inactive records of the same pool are used up before new ones are appended, which keeps the
  // list from growing with each swing of the pool. If an append fails the pool stays short until a
  // later pass.
  for (; n > 0 && !list.empty(); --n) records_[take(list) - 1].active = 1;
  for (; n > 0; --n)
    if (!append_candidate(role, city, recipe_class)) return;
}

// The record has to exist before it can be generated in place, so the list grows first and shrinks
// back on failure. Returns the new id, or 0 when nobody could be made.
i32 StaffRes::append_candidate(i16 role, i16 city, i16 recipe_class) {
  const i32 id = count() + 1;
  set_count(id);
  if (!generate_into(records_[id - 1], role, city, recipe_class, i16(id))) {
    set_count(id - 1);
    return 0;
  }
  return id;
}

void StaffRes::renew_expired() {
  // Covers generated records only; the table's people don't expire. The replacement takes over the
  // id, role, city and recipe class of the old one.
  for (i32 id = count(); id > table_count_; --id) {
    StaffInfo& r = records_[id - 1];
    if (!r.is_available() || game_clock.minutes_since(r.candidate_minute) < staff_attrib.stafrain) continue;
    // One that cannot be made again is withdrawn.
    if (!generate_into(r, r.role, r.city, r.recipe_class, r.id)) r.active = 0;
  }
}

// ---- one person ----

bool StaffRes::generate_into(StaffInfo& r, i16 role, i16 city, i16 recipe_class, i16 id) {
  // The arguments are passed by value, so renew_expired() may hand in the record's own fields
  // although this line wipes them. clear() also sets `active`, which puts a renewed person on
  // offer.
  r.clear();
  r.city = city;
  r.recipe_class = recipe_class;
  const bool made = role == kChef ? generate_candidates(r, 0) : generate_staff(r, role);
  // Role and id are written whether or not the generator succeeded, so a record that the caller
  // then withdraws still belongs to its pool.
  r.role = role;
  r.id = id;
  return made;
}

// With recipe_class 0 it makes a random chef: model, gender, name, skills and salary. With another
// value it completes a chosen chef whose model and name the caller has already set. It returns
// false only for a random chef when no model is free.
bool StaffRes::generate_candidates(StaffInfo& r, i16 recipe_class) {
  const ChefKeys& k = chef();
  r.role = kChef;
  const bool random_chef = recipe_class == 0;
  if (random_chef) {
    std::vector<i16> models;
    for (i32 u = 1; u <= model_res.unique_count(); ++u) {
      const ModelUniqueInfo* m = model_res.get_unique(u);
      if (m->unit_kind != kChef) continue;
      // A unique model is held back when a flagged person of the table uses it. Generated chefs
      // are not checked, so two of them can share a model.
      bool flagged = false;
      for (i32 id = 1; id <= table_count_ && !flagged; ++id)
        flagged = records_[id - 1].staff_flag && records_[id - 1].head == 0 && records_[id - 1].body == u;
      if (!flagged) models.push_back(i16(u));
    }
    if (models.empty()) return false;
    r.body = draw(models);
    // Head 0 marks `body` as the number of a unique model instead of a body to be combined with a
    // head.
    r.head = 0;
    r.gender = class_letter(model_res.get_unique(r.body)->model_class);
    draw_names(*this, r, country_of(r.city), gender_number(r.gender));
    // The pool's class: a chef of another class would leave its pool short.
    if (!RecipeRes::is_valid_class(r.recipe_class)) r.recipe_class = i16(misc.random(RecipeRes::class_count()) + 1);
  } else {
    r.recipe_class = recipe_class;
  }
  const i16 own = r.recipe_class;
  r.candidate = 1;
  // The formulas below use the age as drawn; just the stored copy is limited to what a u8 holds.
  const i32 age = misc.random_range(k.min_age, k.max_age);
  r.age = u8(std::clamp(age, 0, 255));
  // For age 40, an age factor of 1.2 and a random part of -7 the skill is 48 - 7 = 41.
  const float skill =
      std::clamp(std::trunc(float(age) * k.age_skill + float(sign() * misc.random(k.skill_random))), 0.0f, 100.0f);
  r.skill = i16(skill);
  if (random_chef) r.staff_flag = 0;
  r.panel_value = i16(std::clamp(
      std::trunc(float(age) * k.age_instinct + float(sign() * misc.random(k.instinct_random))), 0.0f, 100.0f));

  // The number of specialties moves with age from min_courses toward 15. With min_courses 3 and
  // max_age 60, a chef of 30 has a = 0.5 and gets 1.5 + 7.5 = 9. A max_age of 0 counts as full
  // age.
  const float a = k.max_age > 0 ? std::clamp(float(age) / float(k.max_age), 0.0f, 1.0f) : 1.0f;
  const i32 total = std::min(i32(std::trunc(float(k.min_courses) * (1 - a) + 15 * a)), StaffInfo::kSpecialties);
  // The chef's own class leads, so it takes its share of the specialty slots before another class
  // gets one.
  const std::vector<i32> classes = drawn_order(RecipeRes::class_count(), own);
  const std::vector<i32> types = drawn_order(RecipeRes::type_count(), 0);
  const float by_age = k.max_age > 0 ? float(age) / float(k.max_age) : 1.0f;
  // The weight for one recipe stays fixed while the other two grow with age, so older chefs more
  // often know several recipes of a type. Weights 50, 30 and 20 at half the maximum age become 50,
  // 15 and 10: a roll below 50 gives one recipe, below 65 two, otherwise three or more.
  const i32 w1 = k.one_weight, w2 = i32(std::trunc(float(k.two_weight) * by_age)),
            wm = i32(std::trunc(float(k.many_weight) * by_age));
  const i32 multiplier = std::max(k.class_multiplier, 1);
  i32 made = 0;
  for (i32 cls : classes)
    for (i32 type : types) {
      if (made >= total) break;
      const i32 roll = misc.random(w1 + w2 + wm);
      i32 n = roll < w1 ? 1 : roll < w1 + w2 ? 2 : misc.random_range(3, k.max_courses);
      if (cls == own) n *= multiplier;
      // The cap comes after the multiplier and keeps `made` within the specialty arrays. Two
      // recipes times 3 are 6, but with 10 of 12 slots filled just 2 remain.
      n = std::min(n, total - made);
      // A recipe has one class and one type and is taken out of the list when used, so no chef
      // learns it twice. If the list runs out early, the slots left go to later types.
      std::vector<i16> recipes = recipes_of(cls, type);
      for (; n > 0 && !recipes.empty(); --n, ++made) {
        r.specialty_recipe[made] = take(recipes);
        float s = float(skill) + float(sign() * misc.random(k.skill_random));
        // A skill outside the chef's own class is divided by the same multiplier: 60 becomes 20
        // when it is 3.
        if (cls != own) s /= float(multiplier);
        r.specialty_skill[made] = std::clamp(s, 0.0f, 100.0f);
      }
    }
  // The average runs over all classes and types, with 0 for those the chef doesn't know, so
  // breadth raises salary and reputation as well as skill. The specialties must be filled in by
  // now because type_skill() reads them.
  float sum = 0;
  i32 cells = 0;
  for (i32 cls = 1; cls <= RecipeRes::class_count(); ++cls)
    for (i32 type = 1; type <= RecipeRes::type_count(); ++type, ++cells) sum += r.type_skill(cls, type);
  const float shown = k.display_skill * (cells ? sum / float(cells) : 0);
  // A chosen chef gets -1 here in place of a computed salary.
  r.salary = random_chef ? i32(std::trunc(shown * k.age_salary)) : -1;
  r.reputation = i16(std::trunc(shown * k.age_reputation));
  if (random_chef) r.candidate_minute = candidate_minute();
  return true;
}

// Makes a person of a role other than chef: a uniform body with a matching head first, then name,
// age, salary and skill. It returns false when the role has no uniform models or no plain head
// fits the gender.
bool StaffRes::generate_staff(StaffInfo& r, i16 role) {
  r.role = role;
  // The unit's code doubles as the section name of the role's age, salary and skill constants.
  const char* section = unit_res.has_id(role) ? unit_res[role].code : "";
  std::vector<i16> bodies;
  for (i32 u = 1; u <= uniform_res.count(); ++u) {
    const UniformInfo& uniform = uniform_res[u];
    if (uniform.unit_kind != role) continue;
    // A model that several uniforms list is entered once for each, which raises its chance of
    // being drawn.
    for (i32 i = 0; i < uniform.models.size(); ++i) bodies.push_back(uniform.models[i]);
  }
  if (bodies.empty()) return false;
  // Heads that appear in a combination are kept out of the plain heads, so they are not mixed with
  // bodies they weren't paired with.
  auto combination_head = [](i32 head) {
    for (i32 i = 1; i <= model_head_body_res.count(); ++i)
      if (model_head_body_res.get_entry(i)->head_number == head) return true;
    return false;
  };
  auto plain_heads = [&](char gender) {
    std::vector<i16> heads;
    for (i32 h = 1; h <= model_res.head_count(); ++h) {
      const ModelHeadInfo* head = model_res.get_head(h);
      if (head->unit_kind == role && class_letter(head->model_class) == gender && !combination_head(h))
        heads.push_back(i16(h));
    }
    return heads;
  };
  const HeadBodyEntry* combination = nullptr;
  bool drawn = false;
  // Each try draws a new body. A body with combinations must use one of them, and that one must be
  // meant for the current mode: campaign when the stage is above 0, otherwise free play. If it
  // isn't, the next try starts over with another body.
  for (i32 tries = 0; tries < kLookTries && !drawn; ++tries) {
    r.body = draw(bodies);
    const ModelBodyInfo* body = model_res.get_body(r.body);
    r.gender = class_letter(body ? body->model_class : 0);
    std::vector<const HeadBodyEntry*> combinations;
    for (i32 i = 1; i <= model_head_body_res.count(); ++i)
      if (const HeadBodyEntry* e = model_head_body_res.get_entry(i); e->body_number == r.body)
        combinations.push_back(e);
    combination = nullptr;
    if (!combinations.empty()) {
      combination = draw(combinations);
      r.head = combination->head_number;
      drawn = game.stage > 0 ? combination->campaign != 0 : combination->free_play != 0;
      continue;
    }
    const std::vector<i16> heads = plain_heads(r.gender);
    if (heads.empty()) return false;
    r.head = draw(heads);
    drawn = true;
  }
  if (!drawn) {
    // No combination of the drawn bodies suits: a plain head of the type.
    combination = nullptr;
    // Body and gender are still those of the last try, so the head is drawn for that gender.
    const std::vector<i16> heads = plain_heads(r.gender);
    if (heads.empty()) return false;
    r.head = draw(heads);
  }
  // A combination can carry a fixed person's name. It is used as it stands, cut to 31 characters,
  // and the name ids are set to 0 because the name comes from no list.
  if (combination && combination->person[0]) {
    std::snprintf(r.full_name, sizeof r.full_name, "%.31s", combination->person);
    r.first_name = r.last_name = 0;
  } else {
    draw_names(*this, r, country_of(r.city), gender_number(r.gender));
  }
  r.candidate = 1;
  const i32 age = misc.random_range(key_int(section, "MINAGE"), key_int(section, "MAXAGE"));
  r.age = u8(std::clamp(age, 0, 255));
  float salary = float(age) * key_real(section, "AGESALAM") + float(sign() * misc.random(key_int(section, "SALARAND")));
  float skill = float(age) * key_real(section, "AGESKILM") + float(sign() * misc.random(key_int(section, "SKILRAND")));
  if (game.stage != 0) {
    const float effect = chef().scenario_effect;
    // An effect of 0 turns the scaling off and would otherwise be a divisor.
    if (effect != 0) {
      // Later stages bring dearer and more skilled people: stage 3 with an effect of 10 gives 13 /
      // 10 = 1.3. The skill is still held to 100 below.
      const float scale = (float(game.stage) + effect) / effect;
      salary *= scale, skill *= scale;
    }
  }
  r.skill = i16(std::clamp(std::trunc(skill), 0.0f, 100.0f));
  r.salary = i32(std::trunc(salary));
  r.panel_value = r.reputation = 0;
  r.candidate_minute = candidate_minute();
  return true;
}

// Appends the chef chosen for a unique model and returns the new id. recipe_class must not be 0,
// since generate_candidates() would then draw another model and name over the ones set here.
i32 StaffRes::add_chosen_chef(i16 unique_model, i16 recipe_class, const char* name) {
  const i32 id = count() + 1;
  set_count(id);
  StaffInfo& r = records_[id - 1];
  r.id = i16(id);
  r.role = kChef;
  r.body = unique_model;
  std::snprintf(r.full_name, sizeof r.full_name, "%s", name ? name : "");
  generate_candidates(r, recipe_class);
  // Set after the generator; the flag tells this chef from the random ones, for which it is 0.
  r.staff_flag = 1;
  // The age of the table's person of that model, else of its story character.
  for (i32 t = 1; t <= table_count_; ++t)
    if (records_[t - 1].head == 0 && records_[t - 1].body == unique_model) {
      // This replaces just the stored age. Skill, specialties and reputation stay as computed from
      // the age drawn earlier.
      r.age = records_[t - 1].age;
      return id;
    }
  const ModelUniqueInfo* m = model_res.get_unique(unique_model);
  // Indexed by the story character's number; entry 0 also serves when the model is unknown or the
  // number is out of range.
  static constexpr u8 kAges[story_character::kCount + 1] = {30, 42, 50, 40, 44, 30, 30, 30, 38, 30, 30, 30, 54, 30};
  const i32 character = m ? story_character::number_of(m->name) : 0;
  r.age = kAges[character >= 0 && character <= story_character::kCount ? character : 0];
  return id;
}

// Puts the firm's uniforms on the available candidates of its city and recipe class, so they
// appear in the dress of the restaurant looking at them.
void StaffRes::dress_candidates(i32 firm) {
  GameFirmSeam& firms = game_firm_seam();
  const i32 city = firms.firm_city(firm);
  const i16 res_id = i16(game_city_seam().city_res_id(city));
  if (!res_id) return;
  const i16 cls = i16(firms.firm_cuisine_class(firm));
  for (i16 role : kRoles) {
    const i32 uniform_id = firms.firm_uniform(firm, role);
    // A role for which the firm has no valid uniform keeps its present bodies.
    if (!uniform_res.has_id(uniform_id)) continue;
    const UniformInfo& uniform = uniform_res[uniform_id];
    for (i32 id = 1; id <= count(); ++id) {
      StaffInfo& r = records_[id - 1];
      if (!r.candidate || r.role != role || r.city != res_id || r.recipe_class != cls || !r.is_available()) continue;
      // If the uniform has no model for the gender, the old body stays. The head is left alone in
      // either case.
      if (const i16 model = uniform.find_model_for_gender(gender_number(r.gender))) r.body = model;
    }
  }
}
