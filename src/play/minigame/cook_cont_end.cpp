// The end of a contest: the prizes of the player's place, the stage
// cleared, the chain to the next contest and place script, and the end of
// a story campaign when its last contest is won.
#include <algorithm>
#include <string>

#include "app/interface_texts.h"
#include "app/sys.h"
#include "audio/sound_man.h"
#include "game/game.h"
#include "game/tables/award_res.h"
#include "game/tables/cook_cont_name_res.h"
#include "game/tables/recipe_res.h"
#include "play/minigame/cook_cont.h"
#include "play/minigame/cook_cont_def.h"
#include "play/panels/bars/tutor_in.h"
#include "play/panels/menus/main_menu.h"
#include "view/city_view.h"
#include "view/place.h"
#include "view/place_view.h"
#include "view/screen_overlay.h"
#include "world/firm/group.h"
#include "world/firm/pop_rank.h"
#include "world/food/recipe_array.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"

namespace {

// The number CookCont::enter also uses to book the entry fee as a negative amount, so fee and
// prize money land in the same income category.
constexpr i16 kPrizeIncome = 12;
constexpr i8 kCueStop = 1;

// CookCont::finish passes 1 for the final contest and 2 for the second campaign's final; 0 means
// no ending, and then this is not called.
void end_campaign(i32 ending);

// The award texts name the contest by its CCNAME name; none without one.
std::string award_text(const CookContDef& d, i32 entry) {
  // An empty result tells award_prizes to add no history line, for a contest id of 0 as well as
  // for one absent from the name table.
  if (!d.contest_id || !cook_cont_name_res.has_id(d.contest_id)) return {};
  return txt_ckcont.get_text("COOKCONT", entry, cook_cont_name_res[d.contest_id].name);
}

}  // namespace

// Works from the 0-based place in the sorted results. The first three places get a named award
// even when no prize is defined for them; the rest needs a prize entry for that place. Recipe
// popularity and the recipes' history lines go to first place alone, while cash, ingredients,
// recipes and chef gains follow the prize entry.
void CookCont::award_prizes() {
  CookContDef* d = get_def();
  if (!d) return;
  const i32 p = results.player_place();
  // The award name is completed with the 1-based place: place 0 appends 1, place 2 appends 3.
  if (p < 3) award_array.add_by_name((d->award_name + std::to_string(p + 1)).c_str());
  if (p >= d->prize_count()) return;
  const CookContPrize& prize = d->prizes[size_t(p)];
  if (p == 0) {
    const std::string text = award_text(*d, 1);
    // Bounded by kRounds as well as by the definition, because round_recipes is a fixed array.
    // Rounds with no recipe recorded, or one deleted since, are skipped.
    for (i32 r = 1; r <= d->round_count() && r <= kRounds; ++r) {
      const u16 record = round_recipes[r - 1];
      Recipe* recipe = record && !recipe_array.is_deleted(record) ? recipe_array[record] : nullptr;
      if (!recipe) continue;
      if (!pop_rank.find(record)) pop_rank.add(record);
      // A single value serves every round. With the values 5, 3, 2, round 2 gives 3 and round 4
      // gives 0; an empty list gives 0.
      const i16 value = prize.popularity.size() == 1           ? prize.popularity[0]
                        : size_t(r) <= prize.popularity.size() ? prize.popularity[size_t(r - 1)]
                                                               : i16(0);
      recipe->add_rating(float(value));
      if (!text.empty()) recipe->add_history(text.c_str());
    }
  }
  Group* group = group_array[1];
  if (prize.cash > 0 && group) group->add_income(kPrizeIncome, prize.cash, false);
  if (PlayerGroup* player = group ? group->as_player_group() : nullptr)
    for (u16 ingred : prize.ingreds) player->learn_ingredient(ingred);
  // A prize recipe the player already has is not added again, which keeps duplicates out of the
  // recipe list.
  for (u16 id : prize.recipes)
    if (recipe_res.has_id(id) && !recipe_array.find_by_res_id(id)) recipe_array.add(id, true, 0);
  const std::string chef_text = p == 0 ? award_text(*d, 2) : std::string();
  for (i32 i = chef_count(); i >= 1; --i) {
    UnitChef* c = get_chef(i);
    if (!c) continue;
    if (!chef_text.empty()) c->add_history_text(chef_text.c_str());
    c->set_reputation(i32(c->staff.reputation) + i32(i8(prize.reputation)));
    // Morale stays within 0 to 100: 95 with a prize of 10 ends at 100.
    c->set_morale(std::clamp(c->staff.morale + float(prize.morale), 0.0f, 100.0f));
    // A valid recipe id takes precedence over class and type. Those count from 1, so a prize that
    // leaves them at 0 gives no skill.
    if (recipe_res.has_id(prize.skill_recipe))
      c->add_recipe_skill(prize.skill_recipe, float(prize.skill_points));
    else if (prize.skill_type >= 1 && prize.skill_type <= RecipeRes::type_count() && prize.skill_class >= 1 &&
             prize.skill_class <= RecipeRes::class_count())
      c->contest_prize_hook(prize.skill_class, prize.skill_type, prize.skill_points);
  }
}

// Closes the contest in a fixed order: dishes and units leave the place, the place view exits,
// go_next sets up what follows, and a campaign ending comes last.
void CookCont::finish(bool completed) {
  remove_dishes();
  CookContDef* d = get_def();
  // player_place() also returns 0 for an empty result list, so the count must be tested before 0
  // can mean a win.
  const bool first = results.player_place() == 0 && results.count() > 0;
  // Worked out before go_next, which may clear the contest or give it another definition.
  const i32 ending = !completed || !d || !first ? 0 : d->is_final_contest() ? 1 : d->is_campaign2_final() ? 2 : 0;
  phase = kContestDone;
  // Counts down so that removing an entry does not disturb the indexes still to be visited.
  if (Place* place = get_place())
    for (i32 i = place->unit_count(); i >= 1; --i) {
      const u16 record = place->get_unit(i);
      if (Unit* u = record && !unit_array.is_deleted(record) ? unit_array[record] : nullptr) u->end_task(1);
      place->del_unit(i);
    }
  place_view.exit();
  go_next(completed);
  // Must stay last: the new game replaces the world this contest belongs to, so no member may be
  // used afterwards.
  if (ending) end_campaign(ending);
}

// Picks the win or the lose pair of names. An uncompleted contest takes the lose pair, whatever
// the scores say.
void CookCont::go_next(bool completed) {
  const CookContDef* d = get_def();
  const bool won = completed && results.player_place() == 0 && results.count() > 0;
  // Copied as strings, so they stay usable after clear() or a new file name changes the contest.
  const std::string next = d ? (won ? d->win_next : d->lose_next) : std::string();
  const std::string script = d ? (won ? d->win_script : d->lose_script) : std::string();
  Place* place = get_place();
  if (place) {
    // The place's own script again runs it from its start.
    const std::string own = place->script_name;
    place->set_script_name(script.empty() ? own.c_str() : script.c_str());
  }
  if (next.empty()) {
    // Saved before clear() so that start() can open an empty contest on the same floor.
    const u16 floor = floor_id;
    clear();
    start(floor);
    if (place) place->access = 0;
  } else {
    set_file_name(next.c_str());
  }
}

namespace {

// The world goes with the new game, the contest with it: nothing here
// reads the contest.
void end_campaign(i32 ending) {
  game.inc_sandbox2_counter();
  // Paired with end_wait() below; an early return between the two would leave the wait open.
  game.begin_wait();
  sys.set_normal_speed(0);
  sound_man.play_music(kCueStop);
  sound_man.stop_all(true, true);
  game.deinit_ingame_data();
  game.new_game();
  main_menu.load_bitmaps();
  main_menu.show();
  tutorial_panel.hide();
  // This is the view that remains if the intro place is missing; otherwise the last line of the
  // function replaces it.
  sys.set_view_mode(3, 0);
  city_view.reset_camera(true);
  game.campaign = 0;
  game.stage = 0;
  game.end_wait();
  // Without the intro place the place view would show nothing and offer no
  // way out: the title stays.
  const i32 intro = place_view.find_place("Intro");
  Place* place = intro ? place_of_floor(intro) : nullptr;
  if (!place) return;
  place->set_script_name(ending == 1 ? "Ending.txt" : "S2_016-Celebrate.txt");
  cinematics_panel.clear_dialog();
  sys.set_view_mode(4, 0);
}

}  // namespace
