/*
 * Connects the rest of the game to the contest and tile-game objects through plain ids, steps and
 * panel kinds. Load and release steps create and close the panels, and input, drawing and closing
 * are then routed by panel kind. The contest calls look up the contest by its id in
 * cook_cont_array, and most answer 0, false or nothing when there is none. Saving and restoring
 * also go through here, with an empty image written for a missing contest.
 */
#include "play/minigame/minigame_link.h"

#include "play/minigame/cc_mgame.h"
#include "play/minigame/cc_panels.h"
#include "play/minigame/cc_score_in.h"
#include "play/minigame/cc_win_los_in.h"
#include "play/minigame/cook_cont.h"
#include "play/minigame/cook_cont_def.h"
#include "play/minigame/tile_game.h"
#include "play/minigame/tile_game_end_in.h"
#include "play/minigame/tile_game_in.h"
#include "view/place.h"
#include "view/place_bui.h"
#include "world/city/occupier.h"
#include "scene/bmp_res.h"
#include "world/city/occupier_array.h"
#include "world/food/recipe_array.h"
#include "world/unit/unit_chef.h"

BmpRes cook_cont_winlose_res;

// The mini-games are asked first; the switch covers the remaining contest and tile-game sets. Null
// means the step belongs to neither.
BmpRes* MinigameLink::bitmap_set(BmpStep step) {
  if (BmpRes* set = mini_game_bitmap_set(step)) return set;
  switch (step) {
    case BmpStep::cook_cont_winlose_res:
      return &cook_cont_winlose_res;
    case BmpStep::cook_cont_step1_res:
      return &cook_cont_step1_res;
    case BmpStep::cook_cont_cs_res:
      return &cook_cont_cs_res;
    case BmpStep::cook_cont_score_res:
      return &cook_cont_score_res;
    case BmpStep::cook_cont_winlose_chef_res:
      return &cook_cont_winlose_chef_res;
    case BmpStep::tile_game_res:
      return &tile_game_res;
    default:
      return nullptr;
  }
}

void MinigameLink::load(ResStep step) {
  // The registration panel is set up by Init and later taken down by Release, unlike the panels
  // below, which are opened and closed.
  if (step == ResStep::cook_cont_reg_panel) cook_cont_reg_panel.Init();
  // Opened once, hidden, unscaled, with input on.
  if (CCMGame* g = mini_game_of_step(step)) g->Panel2D::open(-1, -1, 0, 0, 0, 1, 0);
  // The Panel2D:: prefix calls the base class's open directly, so a panel's own open is not run
  // while loading.
  if (step == ResStep::cook_cont_cs_panel) cook_cont_cs_panel.Panel2D::open(-1, -1, 0, 0, 0, 1, 0);
  if (step == ResStep::cook_cont_score_broad) cook_cont_score_broad.Panel2D::open(-1, -1, 0, 0, 0, 1, 0);
  if (step == ResStep::cook_cont_win_lose_panel) cook_cont_win_lose_panel.Panel2D::open(-1, -1, 0, 0, 0, 1, 0);
  if (step == ResStep::tile_game_panel) tile_game_panel.open(-1, -1, 0, 0, 0, 1, 0);
  if (step == ResStep::tile_game_win_lose_panel) tile_game_win_lose_panel.Panel2D::open(-1, -1, 0, 0, 0, 1, 0);
}

// Undoes load for one step. The base class's close is called for most panels, so their own closing
// code is not run here.
void MinigameLink::release(ResStep step) {
  if (CCMGame* g = mini_game_of_step(step)) g->Panel2D::close();
  if (step == ResStep::tile_game_panel) tile_game_panel.close();
  if (step == ResStep::tile_game_win_lose_panel) tile_game_win_lose_panel.Panel2D::close();
  if (step == ResStep::tile_game_levels) tile_game.deinit();
  if (step == ResStep::cook_cont_cs_panel) cook_cont_cs_panel.Panel2D::close();
  // These panels may not have been created when the release step comes, so that is tested before
  // they are closed.
  if (step == ResStep::cook_cont_win_lose_panel && cook_cont_win_lose_panel.is_created())
    cook_cont_win_lose_panel.Panel2D::close();
  if (step == ResStep::cook_cont_score_broad && cook_cont_score_broad.is_created())
    cook_cont_score_broad.Panel2D::close();
  if (step == ResStep::cook_cont_reg_panel && cook_cont_reg_panel.is_created()) cook_cont_reg_panel.Release();
}

// Returns what the panel's input dispatch returns. Only the registration panel is tested for
// having been created, and a kind with no panel behind it gives false.
bool MinigameLink::contest_panel_input(ContestPanel panel) {
  if (panel == ContestPanel::registration)
    return cook_cont_reg_panel.is_created() && cook_cont_reg_panel.dispatch_input(0);
  if (panel == ContestPanel::cooking_stage) return cook_cont_cs_panel.dispatch_input(0);
  if (panel == ContestPanel::score_board) return cook_cont_score_broad.dispatch_input(0);
  if (panel == ContestPanel::win_lose) return cook_cont_win_lose_panel.dispatch_input(0);
  if (panel == ContestPanel::tile_game) return tile_game_panel.dispatch_input(0);
  CCMGame* g = mini_game_of_panel(panel);
  return g && g->dispatch_input(0);
}

// Each panel answers only the stages it has: registration takes draw, preview and both overlays,
// the cooking stage all but the second overlay, and the score board, win/lose panel and tile game
// just draw. Other stages do nothing. The layer is narrowed to u8 on the way.
void MinigameLink::draw_contest_panel(ContestPanel panel, PanelStage stage, int layer) {
  if (panel == ContestPanel::registration) {
    if (!cook_cont_reg_panel.is_created()) return;
    CCRegIn& reg = cook_cont_reg_panel;
    if (stage == PanelStage::draw) reg.dispatch_draw(u8(layer));
    if (stage == PanelStage::preview) reg.render_preview();
    if (stage == PanelStage::overlay) reg.draw_skill_table(u8(layer));
    if (stage == PanelStage::overlay2) reg.draw_refusal(u8(layer));
    return;
  }
  if (panel == ContestPanel::cooking_stage) {
    if (stage == PanelStage::draw) cook_cont_cs_panel.dispatch_draw(u8(layer));
    if (stage == PanelStage::preview) cook_cont_cs_panel.render_preview();
    if (stage == PanelStage::overlay) cook_cont_cs_panel.draw_dialog(u8(layer));
    return;
  }
  if (panel == ContestPanel::score_board) {
    if (stage == PanelStage::draw) cook_cont_score_broad.dispatch_draw(u8(layer));
    return;
  }
  if (panel == ContestPanel::win_lose) {
    if (stage == PanelStage::draw) cook_cont_win_lose_panel.dispatch_draw(u8(layer));
    return;
  }
  if (panel == ContestPanel::tile_game) {
    if (stage == PanelStage::draw) tile_game_panel.dispatch_draw(u8(layer));
    return;
  }
  // The remaining kinds are mini-games, whose message box is drawn in the overlay stage,
  // separately from the panel.
  if (CCMGame* g = mini_game_of_panel(panel)) {
    if (stage == PanelStage::draw) g->dispatch_draw(u8(layer));
    if (stage == PanelStage::overlay) g->draw_message_box(u8(layer));
  }
}

// Calls the panels' own close, unlike release. The four contest panels are closed only while
// visible, while the tile game and the mini-games get the call regardless.
void MinigameLink::close_contest_panel(ContestPanel panel) {
  if (panel == ContestPanel::registration && cook_cont_reg_panel.is_visible()) cook_cont_reg_panel.close();
  if (panel == ContestPanel::cooking_stage && cook_cont_cs_panel.is_visible()) cook_cont_cs_panel.close();
  if (panel == ContestPanel::score_board && cook_cont_score_broad.is_visible()) cook_cont_score_broad.close();
  if (panel == ContestPanel::win_lose && cook_cont_win_lose_panel.is_visible()) cook_cont_win_lose_panel.close();
  if (panel == ContestPanel::tile_game) tile_game_panel.close_game();
  if (CCMGame* g = mini_game_of_panel(panel)) g->close();
}

void MinigameLink::start_tile_game(const char* level_file, i32 slot, i32 attempts, u8 flag) {
  tile_game_panel.open_game(level_file, slot, attempts, flag);
}

// Leaving the place ends a running game: its slot gets the score so far
// (nothing for a slot that is not running).
void MinigameLink::leave_tile_game() { tile_game_panel.end_game(); }

// Goes from building to occupier, place building, place and contest, and does nothing if one of
// these links is missing.
void MinigameLink::set_contest_file_name(i32 building, const char* name) {
  Occupier* o = building > 0 ? occupier_array[building] : nullptr;
  PlaceBui* bui = o ? o->as_place_bui() : nullptr;
  Place* place = bui ? bui->get_place() : nullptr;
  if (CookCont* c = place ? cook_cont_array[place->cook_cont] : nullptr) c->set_file_name(name);
}

// The id is returned only if the array still has that contest, so a place holding a stale id gives
// 0.
i32 MinigameLink::contest_of_place(i32 place) {
  const Place* p = place > 0 ? place_of_floor(place) : nullptr;
  return p && cook_cont_array[p->cook_cont] ? p->cook_cont : 0;
}

// The contest's chef field is a position in the team, counted from 1; the result is that chef's
// unit record number.
i32 MinigameLink::get_team_chef(i32 contest) {
  const CookCont* c = cook_cont_array[contest];
  const UnitChef* chef = c ? c->get_chef(c->chef) : nullptr;
  return chef ? chef->f.record_no : 0;
}

// Reads the flag that CookCont::start_cooking clears at the start of each round's cooking.
bool MinigameLink::team_finished(i32 contest) {
  const CookCont* c = cook_cont_array[contest];
  return c && c->dish_done;
}

void MinigameLink::set_team_finished(i32 contest, bool on) {
  if (CookCont* c = cook_cont_array[contest]) c->dish_done = on ? 1 : 0;
}

// Gives the team number of the first result entry, the leader once the results are sorted. The
// player's team is -1 and rivals start at 0, so 0 can mean the first rival as well as no results.
i32 MinigameLink::round_entry(i32 contest) {
  const CookCont* c = cook_cont_array[contest];
  return c && c->results.count() > 0 ? c->results.entries[0].team : 0;
}

// Returns the recipe's catalogue id, not its record number, which is what the contest itself
// stores. A deleted recipe gives 0.
i32 MinigameLink::contest_recipe(i32 contest) {
  const CookCont* c = cook_cont_array[contest];
  const Recipe* r = c && c->recipe && !recipe_array.is_deleted(c->recipe) ? recipe_array[c->recipe] : nullptr;
  return r ? r->catalogue_id : 0;
}

i32 MinigameLink::get_contestant_recipe(i32 contest, i32 unit) {
  CookCont* c = cook_cont_array[contest];
  return c ? c->get_unit_recipe(u16(unit)) : 0;
}

i32 MinigameLink::find_station_item(i32 contest, i32 unit, i32 item_type) {
  CookCont* c = cook_cont_array[contest];
  return c ? c->find_station_item(u16(unit), item_type) : 0;
}

// When this returns false because there is no contest, the out values are left as they were. The
// same holds for the two functions below.
bool MinigameLink::station_spot(i32 contest, i32 unit, ContestSpot& out) {
  CookCont* c = cook_cont_array[contest];
  return c && c->get_work_pos(u16(unit), out.x, out.y, out.direction);
}

// The presentation spot is the unit's win position.
bool MinigameLink::presentation_spot(i32 contest, i32 unit, ContestSpot& out) {
  CookCont* c = cook_cont_array[contest];
  return c && c->get_win_pos(u16(unit), out.x, out.y, out.direction);
}

// The judging spot is the unit's lose position.
bool MinigameLink::judging_spot(i32 contest, i32 unit, ContestSpot& out) {
  CookCont* c = cook_cont_array[contest];
  return c && c->get_lose_pos(u16(unit), out.x, out.y, out.direction);
}

// A contest without a definition name is idle and is not processed.
void MinigameLink::process_contest(i32 contest) {
  if (CookCont* c = cook_cont_array[contest]; c && c->def_name[0]) c->process();
}

i32 MinigameLink::make_contest(u16 floor) { return cook_cont_array.add(floor); }

void MinigameLink::delete_contest(i32 contest) { cook_cont_array.del(contest); }

// Tests just the name, while contest_has_def asks for the definition itself; a name alone does not
// prove that one was found.
bool MinigameLink::contest_named(i32 contest) {
  const CookCont* c = cook_cont_array[contest];
  return c && c->def_name[0];
}

bool MinigameLink::contest_has_def(i32 contest) {
  CookCont* c = cook_cont_array[contest];
  return c && c->get_def();
}

// This is the fine-grained step, such as 5 after entering or 20 after cooking ends. The phase
// comes from contest_phase.
i32 MinigameLink::contest_state(i32 contest) {
  const CookCont* c = cook_cont_array[contest];
  return c ? c->step : 0;
}

i32 MinigameLink::contest_phase(i32 contest) {
  const CookCont* c = cook_cont_array[contest];
  return c ? i32(c->phase) : 0;
}

// On success score_bonus points into the contest itself, so writing through it changes the round's
// score. It must not be kept once the contest is deleted. The state given here is the phase, not
// the step.
bool MinigameLink::contest_cheat(i32 contest, ContestCheat& out) {
  CookCont* c = cook_cont_array[contest];
  if (!c) return false;
  const CookContDef* def = c->get_def();
  out.state = i32(c->phase);
  // Without a definition the contest is reported as having no cheat restriction.
  out.no_cheat = def ? def->no_cheat : 0;
  out.score_bonus = &c->bonus;
  return true;
}

// Collects the chosen ingredients' inventory record numbers in their order; positions count from
// 1. No contest gives an empty list.
std::vector<i32> MinigameLink::contest_inventory(i32 contest) {
  std::vector<i32> out;
  if (const CookCont* c = cook_cont_array[contest])
    for (i32 i = 1; i <= c->ingred_count(); ++i) out.push_back(c->get_ingred(i));
  return out;
}

void MinigameLink::write_contest(i32 contest, ByteWriter& w) {
  if (const CookCont* c = cook_cont_array[contest]) {
    c->write(w);
    return;
  }
  // A place always reads an image back: an open contest with no name.
  CookCont empty;
  // Floor 0 is enough here, because read_contest takes the floor from its caller.
  empty.start(0);
  empty.write(w);
}

// Adds a fresh contest on the given floor and fills it from the image. Its id may differ from the
// one it had when saved, so the caller must store the new one.
bool MinigameLink::read_contest(u16 floor, ByteReader& r, i32& contest) {
  // Cleared first, so a failed read leaves the caller with 0 and not an id of the contest deleted
  // below.
  contest = 0;
  const i32 n = cook_cont_array.add(floor);
  if (!cook_cont_array[n]->read(r)) {
    cook_cont_array.del(n);
    return false;
  }
  contest = n;
  return true;
}
