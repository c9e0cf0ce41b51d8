// The contest's rules: who may enter, a round from its cooking to its
// judging, the scores and the ranking.
#include <algorithm>
#include <cstring>

#include "app/seams/script_seam.h"
#include "audio/sound_man.h"
#include "core/misc.h"
#include "game/tables/award_res.h"
#include "game/tables/game_play_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/supplier_res.h"
#include "play/minigame/cc_mgame.h"
#include "play/minigame/cc_panels.h"
#include "play/minigame/cook_cont.h"
#include "play/minigame/cook_cont_def.h"
#include "play/panels/manage/recipe_in.h"
#include "view/place.h"
#include "view/place_view.h"
#include "world/firm/group.h"
#include "game/ingredient.h"
#include "world/food/inventory_array.h"
#include "world/food/recipe_array.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"

CCRegIn cook_cont_reg_panel;

namespace {

constexpr i16 kContestIncome = 12;
constexpr i8 kCueGo = 7, kCueScoreBoard = 8;

// The first-place awards a Master contest asks for.
constexpr const char* kMasterAwards[] = {"Italian National Cooking Contest 11", "French National Cooking Contest 11",
                                         "American National Cooking Contest 11"};

PlayerGroup* player_group() {
  Group* g = group_array[1];
  return g ? g->as_player_group() : nullptr;
}

// EFFECT of MINIGAME, kept while the constants stay loaded.
double minigame_effect() {
  // The value is read again when the table's generation changes, and on each call while the
  // generation is 0. A missing constant gives 0, which makes mini-game points worth nothing.
  static u32 generation = 0;
  static double value = 0;
  if (generation == 0 || generation != game_play_res.generation()) {
    const char* text = game_play_res.find_value("MINIGAME", "EFFECT");
    value = text ? gameplay_real(text) : 0;
    generation = game_play_res.generation();
  }
  return value;
}

}  // namespace

// Checks awards, cash, then recipes and ingredients per round, and stops at the first one that
// fails. After that it needs one eligible chef from the registration panel's list.
bool CookCont::can_register() {
  CookContDef* d = get_def();
  if (!d) return false;
  // Each name must match what CookCont::award_prizes builds, where the last digit is the place: a
  // first place ends in 11, a second place would end in 12.
  if (d->grade == 2)
    for (const char* award : kMasterAwards)
      if (!award_array.has(award)) return false;
  PlayerGroup* group = player_group();
  // A running tutorial waives the fee check, even when there is no player group.
  if (!script_seam().tutorial_running() && (!group || group->get_cash() < d->reg_fee)) return false;
  for (i32 r = d->round_count(); r >= 1; --r) {
    const CookContRound& round_def = d->rounds[size_t(r - 1)];
    // A round without a fixed recipe asks for nothing here, its ingredient minimum included.
    if (!recipe_res.has_id(round_def.recipe)) continue;
    if (!recipe_array.find_by_res_id(round_def.recipe)) return false;
    i32 known = 0;
    // Without a player group nothing counts as known, so a minimum above 0 then fails.
    for (u16 ingred : round_def.ingreds) known += group && group->is_ingredient_known(ingred) ? 1 : 0;
    if (known < round_def.min_ingreds) return false;
  }
  const bool final_contest = d->is_final_contest();
  for (i32 i = cook_cont_reg_panel.chef_count(); i >= 1; --i) {
    const u16 unit_record = cook_cont_reg_panel.chefs[size_t(i - 1)].unit;
    UnitChef* c = CookCont::chef_of(unit_record);
    // The final contest considers main characters only.
    if (!c || (final_contest && !c->c.main_character)) continue;
    if (check_chef(unit_record) != 0) return true;
  }
  return false;
}

// Returns 0 when there is no definition or the team is full, 1 when the chef meets all
// requirements, and 2 when the unit is no chef or falls short of one.
i32 CookCont::check_chef(u16 unit_record) {
  CookContDef* d = get_def();
  if (!d || chef_count() >= d->max_team_size) return 0;
  UnitChef* c = CookCont::chef_of(unit_record);
  if (!c) return 2;
  i32 answer = 1;
  for (const CookContSkillReq& req : d->skill_reqs) {
    // A requirement naming a valid recipe is tested against the chef's skill in that recipe, and a
    // missing skill entry counts as falling short. Other requirements use the skill for the class
    // and type.
    if (recipe_res.has_id(req.recipe)) {
      const i32 at = c->find_skill_entry(req.recipe);
      const ChefSpecialty* s = at ? c->get_skill_entry(at) : nullptr;
      if (!s || s->skill < float(req.level)) return 2;
      continue;
    }
    float skill = 0;
    c->get_type_skill(req.recipe_class, req.recipe_type, skill);
    if (skill < float(req.level)) answer = 2;
  }
  return answer;
}

// A chef is taken when the definition assigns that staff id to a player position. Positions with
// id 0 are ignored, and without a definition everyone is free.
bool CookCont::is_chef_free(u16 staff_id) {
  const CookContDef* d = get_def();
  if (!d) return true;
  for (const CookContPlayer& p : d->players)
    if (p.staff_id && p.staff_id == staff_id) return false;
  return true;
}

// Counts the round's listed ingredients that are in the chosen recipe and costed. With three
// listed, a minimum of 2 and two of them costed, the answer is true. No valid recipe or round
// gives false.
bool CookCont::has_enough_ingredients() {
  const CookContDef* d = get_def();
  const Recipe* r = recipe && !recipe_array.is_deleted(recipe) ? recipe_array[recipe] : nullptr;
  if (!d || !r || round < 1 || round > d->round_count()) return false;
  const CookContRound& round_def = d->rounds[size_t(round - 1)];
  i32 ready = 0;
  for (auto it = round_def.ingreds.rbegin(); it != round_def.ingreds.rend(); ++it) {
    const i32 at = r->find_ingredient(*it);
    const Ingredient* in = at ? r->get_ingredient(at) : nullptr;
    if (in && in->costed) ++ready;
  }
  return ready >= round_def.min_ingreds;
}

// Gives the 0-based index of the competitor admitted to the current round. If competitor 0 has
// rounds 1 and 3 and competitor 1 has round 2, round 2 gives 1. The fallback is 0 too, even for a
// team with no competitors, so callers must check the index against the team size.
i32 CookCont::get_team_cook(i32 team) {
  const CookContDef* d = get_def();
  if (!d || team < 0 || team >= d->team_count() || d->is_final_contest()) return 0;
  const CookContTeam& t = d->teams[size_t(team)];
  for (i32 i = 0; i < t.competitor_count(); ++i)
    for (const CookContAdmit& a : t.competitors[size_t(i)].admits)
      if (a.round == round) return i;
  return 0;
}

// Resets the contest for its first round and charges the entry fee. It does not test the cash
// itself; that is can_register's part.
void CookCont::enter() {
  CookContDef* d = get_def();
  step = 5;
  place_view.close_interfaces();
  place_view.set_mode(PlaceViewMode(PlaceViewMode::kContest));
  phase = kContestEntered;
  round = 1;
  // The tour introduces the player's team first.
  unit = 0;
  if (Group* g = group_array[1]; g && d) g->add_income(kContestIncome, 0.0f - d->reg_fee, false);
  bonus = 0;
  reset_mini_game_play_counts(5);
  // award_prizes reads these slots at the end, so recipes from an earlier contest must not remain.
  std::memset(round_recipes, 0, sizeof round_recipes);
  if (d && d->is_final_contest())
    for (auto it = d->teams.rbegin(); it != d->teams.rend(); ++it) {
      if (it->competitors.empty()) continue;
      // Only the first competitor gets a pick, matching get_team_cook, which returns 0 in the
      // final contest. A competitor with no admit pairs is skipped, since the range would run from
      // 0 to -1.
      CookContCompetitor& c = it->competitors.front();
      if (c.admit_count() > 0) c.final_pick = i8(misc.random_range(0, c.admit_count() - 1));
    }
}

// Acts only in the entered phase, so a second call during cooking does not reset the bonus or send
// the teams again.
void CookCont::start_cooking() {
  if (phase != kContestEntered) return;
  dish_done = 0;
  send_teams_to_cook();
  bonus = 0;
  reset_mini_game_play_counts(4);
  phase = kContestCooking;
  sound_man.play_music(kCueGo);
}

// Scores the round while the recipe and chef are still set; next_round clears both.
void CookCont::end_cooking() {
  // The round's choice is over: the recipe book and the stage panel go.
  recipe_menu_interface.close();
  recipe_menu_interface.reset();
  cook_cont_cs_panel.close();
  score_round();
  phase = kContestJudged;
  // Kept per round because next_round sets recipe to 0, while award_prizes needs it after the last
  // round.
  if (round >= 1 && round <= kRounds) round_recipes[round - 1] = recipe;
  step = 20;
  sound_man.play_music(kCueScoreBoard);
}

// Takes the player's and the rivals' dishes off the place. The ids are zeroed even without a
// place, so calling it again, as finish does, removes nothing twice.
void CookCont::remove_dishes() {
  CookContDef* d = get_def();
  if (!d) return;
  Place* place = get_place();
  auto remove = [&](u16& item) {
    if (item && place) place->remove_item_by_recno(item, false, true);
    item = 0;
  };
  remove(d->recipe_item);
  for (CookContTeam& t : d->teams) remove(t.recipe_item);
}

// Clears the round's choices and returns to the entered phase, which start_cooking requires. The
// round number is raised without a limit here, so the caller decides whether another round exists.
void CookCont::next_round() {
  remove_dishes();
  recipe = 0;
  chef = 0;
  ingreds.clear(1);
  bonus = 0;
  step = 13;
  ++round;
  phase = kContestEntered;
}

// Adds the bonus and the weighted mini-game points to the dish's rating. With rating 80, bonus 5,
// 10 mini-game points and an effect of 0.25, the sum 87.5 is cut to 87. The result stays within 0
// to 100.
i32 CookCont::player_round_score() {
  CookContDef* d = get_def();
  const Recipe* r = recipe && !recipe_array.is_deleted(recipe) ? recipe_array[recipe] : nullptr;
  UnitChef* cook = get_chef(chef);
  const bool final_contest = d && d->is_final_contest();
  i32 rating = r ? r->food_rating(cook ? u16(cook->f.record_no) : 0, 1, final_contest ? 0 : 1) : 0;
  rating = Misc::clamp_int(rating, 0, 100);
  // In the final contest a dish with no super ingredient is rated at most 92. The cap comes before
  // the bonus, so a rating of 97 becomes 92 and a bonus of 4 still lifts it to 96.
  if (final_contest) {
    bool super = false;
    for (i32 i = ingred_count(); i >= 1 && !super; --i) {
      const InventoryRecord* in = inventory_array[get_ingred(i)];
      super = in && supplier_res.find_super_ingredient(in->ingredient, float(in->quality)) != nullptr;
    }
    if (!super) rating = Misc::clamp_int(rating, 0, 92);
  }
  const double points = double(cook_cont_cs_panel.mini_game_bonus) * minigame_effect();
  return Misc::clamp_int(i32(double(rating) + double(bonus) + points), 0, 100);
}

// The player's score must come first, because a rival's catch-up is measured against it. The entry
// with team -1 is the player's; the others index the definition's teams.
void CookCont::score_round() {
  CookContDef* d = get_def();
  if (!d) return;
  results.init(d);
  const i32 at = round - 1;
  const i32 player = player_round_score();
  for (CookContResult& e : results.entries)
    if (e.team == -1 && at >= 0 && at < e.score_count()) e.scores[size_t(at)] = player;
  if (UnitChef* cook = get_chef(chef); cook && recipe) cook->on_recipe_cooked(recipe, true);
  for (CookContResult& e : results.entries) {
    if (e.team < 0 || e.team >= d->team_count()) continue;
    const CookContTeam& t = d->teams[size_t(e.team)];
    const i32 k = get_team_cook(e.team);
    if (k < 0 || k >= t.competitor_count()) continue;
    const CookContCompetitor& c = t.competitors[size_t(k)];
    i32 s = misc.random_range(c.skill_min, c.skill_max);
    // A rival behind the player is lifted past them. With the player at 80, a draw of 70 and
    // catch_up 5, the score becomes 80 plus a draw from 1 to 5. A tie is left alone, and so is a
    // rival with catch_up 0.
    if (c.catch_up >= 1 && player > s) s = player + misc.random_range(1, c.catch_up);
    if (at >= 0 && at < e.score_count()) e.scores[size_t(at)] = s;
  }
  results.sort(d->is_final_contest());
}

i32 CookContResults::compare(const CookContResult& a, const CookContResult& b, bool final_contest) {
  const i32 ta = a.total(), tb = b.total();
  if (ta != tb) return ta > tb ? -1 : 1;
  if (a.team == b.team) return 0;
  // On equal totals the lower team number leads, so the player, at -1, wins ties. The final
  // contest turns this round and the player loses them.
  const bool a_first = final_contest ? a.team > b.team : a.team < b.team;
  return a_first ? -1 : 1;
}

void CookContResults::sort(bool final_contest) {
  std::stable_sort(entries.begin(), entries.end(),
                   [&](const CookContResult& a, const CookContResult& b) { return compare(a, b, final_contest) < 0; });
}

// The place is 0-based and valid once sort() has run. Without a player entry it is the entry
// count, which is 0 for an empty list, so callers that look for a win also test count().
i32 CookContResults::player_place() const {
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].team == -1) return i32(i);
  return count();
}
