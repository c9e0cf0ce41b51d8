// The contest on its stage: the step machine that moves the camera over the
// arena, brings both teams on as avatars and sends them to their stations,
// puts the dishes on show, has the round judged and ends in the finale; and
// what the avatars ask the contest while they walk and cook.
#include "play/minigame/cc_stage.h"

#include <algorithm>
#include <cmath>

#include "app/mouse.h"
#include "app/seams/script_seam.h"
#include "app/sys.h"
#include "audio/sound_man.h"
#include "core/misc.h"
#include "game/tables/cook_cont_comp_name_res.h"
#include "game/tables/item_res.h"
#include "game/tables/model_res.h"
#include "game/tables/recipe_res.h"
#include "play/minigame/cc_cks_in.h"
#include "play/minigame/cc_mgame.h"
#include "play/minigame/cc_score_in.h"
#include "play/minigame/cc_win_los_in.h"
#include "play/minigame/cook_cont.h"
#include "play/minigame/cook_cont_def.h"
#include "scene/view3d.h"
#include "view/cam_man.h"
#include "view/place.h"
#include "view/place_view.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/food/recipe_array.h"
#include "world/staff/unit_player.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"

namespace cc_stage {

namespace {

constexpr float kStagePi = 3.14159265f;

// x, y and z are the point the camera circles, h and v its angles in radians and dist its distance
// from that point.
struct PresetRow {
  float x, y, z, h, v, dist;
};

// 1.643 + pi wrapped gives the turn preset's angle.
constexpr PresetRow kPresets[kPresetCount] = {
    {1525.17f, 1517.19f, 159.15f, 1.643f, 0.4819f, 1800.0f},     // opening
    {1525.17f, 1517.19f, 80.15f, -1.4985927f, 0.4819f, 500.0f},  // turn
    {1561.21f, 1552.28f, 48.15f, -2.4761f, 0.7873f, 1175.96f},   // tour
    {2429.26f, 1438.61f, 79.4113f, -0.0001f, 0.0935f, 500.0f},   // player team
    {1566.39f, 1961.22f, 100.33f, 1.58f, 0.18f, 82.84f},         // team 0
    {1544.29f, 929.23f, 107.66f, -1.5711f, 0.1269f, 82.84f},     // team 1
    {1994.51f, 1419.35f, 80.0f, -0.0001f, 0.0935f, 80.9f},       // team 2
    {1410.07f, 1436.85f, 123.15f, -3.1397f, 0.1912f, 880.26f},   // overview
    {1410.07f, 1436.85f, 123.15f, -3.1327f, 0.0987f, 934.6f},    // cooking
    {1752.1f, 1417.86f, 123.15f, 2.336f, 0.7166f, 1497.16f},     // judging 1
    {2495.71f, 1130.6f, 835.15f, 0.5738f, 0.3508f, 1349.21f},    // judging 2
    {2215.02f, 1829.21f, 835.15f, -2.6032f, 0.6398f, 1349.21f},  // judging 3
    {1780.12f, 1892.1f, 587.15f, -2.2634f, 0.3094f, 1349.21f},   // judging 4
    {1526.47f, 1555.1f, 89.0f, 2.7009f, 0.0075f, 466.41f},       // finale
};

}  // namespace

// Copies the base and replaces six values, so whatever else the camera holds carries over.
// kPresetCount or more returns the base unchanged.
Camera3D preset(Preset p, const Camera3D& base) {
  Camera3D c = base;
  if (p >= kPresetCount) return c;
  const PresetRow& r = kPresets[p];
  c.x = r.x, c.y = r.y, c.z = r.z;
  c.h_dir = r.h, c.v_dir = r.v, c.dist = r.dist;
  return c;
}

// Brings an angle into the range above -pi up to and including pi: 3.5 becomes about -2.783. Step
// 6 of process() counts on this range when it measures how far the camera has turned.
float wrap_angle(float a) {
  while (a > kStagePi) a -= 2 * kStagePi;
  while (a <= -kStagePi) a += 2 * kStagePi;
  return a;
}

// Round 5 shares the view of round 1. Any round outside 1 to 5 yields kPresetCount, which
// process() takes as a sign to stay where the camera is.
Preset judging_preset(i32 round) {
  switch (round) {
    case 1:
    case 5:
      return kJudging1;
    case 2:
      return kJudging2;
    case 3:
      return kJudging3;
    case 4:
      return kJudging4;
    default:
      return kPresetCount;
  }
}

// Turns a stored record number into a unit, or null when it is 0, out of range, deleted or no
// player unit. Stored numbers can outlive their unit, so callers go through here and test the
// result.
UnitPlayer* avatar(i32 unit_record) {
  Unit* u = unit_record > 0 && unit_record <= unit_array.size() && !unit_array.is_deleted(unit_record)
                ? unit_array[unit_record]
                : nullptr;
  return u ? u->as_player() : nullptr;
}

}  // namespace cc_stage

// The cooking stage panel, the mini-games, the score board and the result
// panel are the contest panels' own.

bool CCStagePanels::cooking_stage_open() { return cook_cont_cs_panel.is_visible(); }
void CCStagePanels::open_cooking_stage() { cook_cont_cs_panel.open(); }
void CCStagePanels::open_cooking_end_dialog() { cook_cont_cs_panel.open_dialog(2); }
bool CCStagePanels::minigame_open() { return any_mini_game_visible(); }
void CCStagePanels::close_minigames() {
  // The mini-games are numbered 1 to 5; a panel that is not showing is left alone.
  for (i32 n = 1; n <= 5; ++n)
    if (cc_mini_game_panel(n)->is_visible()) cc_mini_game_panel(n)->close();
}
bool CCStagePanels::score_board_open() { return cook_cont_score_broad.is_visible(); }
void CCStagePanels::open_score_board() { cook_cont_score_broad.open(); }
void CCStagePanels::open_result_panel() { cook_cont_win_lose_panel.open(); }
bool CCStagePanels::result_panel_open() { return cook_cont_win_lose_panel.is_visible(); }
void CCStagePanels::reopen_result_panel() { cook_cont_win_lose_panel.reopen(); }

namespace {

CCStagePanels game_stage_panels;
// process() reaches these panels through this pointer, so another set can stand in for the game's
// own.
CCStagePanels* stage_panels_now = &game_stage_panels;

using namespace cc_stage;

// Used twice per team: between its arrival and its walk, and again once it stands at its stations.
constexpr u32 kTeamPauseMs = 2000;
constexpr i32 kTurnMoveMs = 1500, kMirrorMoveMs = 1000;
constexpr float kReleaseDistance = 200.0f, kReleaseAngle = 0.376f;
constexpr i32 kTaskContest = UnitPlayer::kTaskCookContest;
constexpr i8 kCueWin = 24, kCueLose = 25;
constexpr i16 kFinalPoses[] = {235, 237, 239, 241, 505};

// Without a 3D view the result is a default camera, so callers need no check of their own.
Camera3D view_camera() {
  Camera3D c;
  if (place_view.view3d) place_view.view3d->get_camera(&c);
  return c;
}

void set_view_camera(const Camera3D& c) {
  if (place_view.view3d) place_view.view3d->set_camera(&c);
}

void move_view_camera(const Camera3D& from, const Camera3D& to, i32 duration_ms) {
  CamMan* cm = place_view.cam_man;
  if (!cm) return;
  cm->start_move(from, to);
  // Camera moves switched off in the options stay instant.
  if (cm->duration != 0 && duration_ms > 0) cm->duration = duration_ms;
}

// A missing camera manager counts as idle; otherwise the steps that wait for the camera would
// never end.
bool camera_idle() { return !place_view.cam_man || !place_view.cam_man->is_moving(); }

// Following unit 0 means following nobody, which process() later tests through followed_unit().
void release_camera() { place_view.camera_follow_unit(0, kReleaseDistance, kReleaseAngle); }

bool quick_click() { return mouse.quick_click(0) != 0; }

// An avatar out of the contest task (its walk failed and it left) counts as
// standing at its spot; one cooking has the contest task pushed under its
// cooking task and is not back yet.
bool at_spot(const UnitPlayer& u) {
  // Has to come first: a cooking avatar's task is not the contest task, so the next line alone
  // would count it as arrived.
  if (u.f.task.task == UnitPlayer::kTaskPrepareFood) return false;
  return u.f.task.task != u32(kTaskContest) || u.f.task.state == UnitPlayer::kStateContestWait;
}

bool in_final_pose(const UnitPlayer& u) {
  // An avatar that has dropped out of the contest counts as finished, so the finale does not wait
  // for it forever.
  if (u.f.task.task != u32(kTaskContest)) return true;
  for (i16 pose : kFinalPoses)
    if (u.f.anim_action == pose) return true;
  return false;
}

// Over the contest units of the floor, last to first.
template <typename F>
void for_each_avatar(const Floor* floor, F&& f) {
  // A null floor has no units, so the callback is not run. Units on the floor that are no player
  // units are skipped by avatar().
  for (i32 i = floor ? floor->unit_count() : 0; i >= 1; --i)
    if (UnitPlayer* a = avatar(floor->get_unit(i))) f(*a);
}

bool is_player_team(const UnitPlayer& u) { return u.p.contest_kitchen == -1; }

}  // namespace

CCStagePanels& cc_stage_panels() { return *stage_panels_now; }
// Null brings back the game's own panels. The pointer is kept and not copied, so the object must
// live as long as it is set.
void set_cc_stage_panels(CCStagePanels* panels) { stage_panels_now = panels ? panels : &game_stage_panels; }

// ---- what the avatars ask ----

bool CookCont::get_work_pos(u16 unit_record, i32& x, i32& y, i32& dir) {
  // Slots count differently on the two sides: the player's chefs from 1, a rival team's
  // competitors from 0. When the result is false, x, y and dir are left as they were.
  const CookContDef* d = get_def();
  const UnitPlayer* u = avatar(unit_record);
  if (!d || !u) return false;
  if (is_player_team(*u)) {
    const i32 m = u->p.contest_slot;
    if (m < 1 || m > d->player_count()) return false;
    const CookContPlayer& p = d->players[size_t(m - 1)];
    x = p.work_x, y = p.work_y, dir = p.work_dir;
    return true;
  }
  const i32 t = u->p.contest_kitchen, m = u->p.contest_slot;
  if (t < 0 || t >= d->team_count() || m < 0 || m >= d->teams[size_t(t)].competitor_count()) return false;
  const CookContCompetitor& c = d->teams[size_t(t)].competitors[size_t(m)];
  x = c.work_x, y = c.work_y, dir = c.work_dir;
  return true;
}

bool CookCont::get_return_pos(u16 unit_record, i32& x, i32& y, i32& dir) {
  return get_work_pos(unit_record, x, y, dir);
}

bool CookCont::finale_pos(u16 unit_record, bool win, i32& x, i32& y, i32& dir) {
  const CookContDef* d = get_def();
  const UnitPlayer* u = avatar(unit_record);
  // Only the player's avatars have places for the finale; a rival gets false.
  if (!d || !u || !is_player_team(*u)) return false;
  const i32 m = u->p.contest_slot;
  if (m < 1 || m > d->player_count()) return false;
  const CookContPlayer& p = d->players[size_t(m - 1)];
  x = win ? p.win_x : p.lose_x, y = win ? p.win_y : p.lose_y, dir = win ? p.win_dir : p.lose_dir;
  return true;
}

bool CookCont::get_win_pos(u16 unit_record, i32& x, i32& y, i32& dir) {
  return finale_pos(unit_record, true, x, y, dir);
}

bool CookCont::get_lose_pos(u16 unit_record, i32& x, i32& y, i32& dir) {
  return finale_pos(unit_record, false, x, y, dir);
}

i32 CookCont::find_station_item(u16 unit_record, i32 kind) {
  const CookContDef* d = get_def();
  const UnitPlayer* u = avatar(unit_record);
  const Place* place = get_place();
  if (!d || !u || !place) return 0;
  // The area holds left, top, right and bottom in that order. The player's team uses the contest's
  // active area, a rival team its own.
  const u16* area = nullptr;
  if (is_player_team(*u))
    area = d->active_area;
  else if (u->p.contest_kitchen >= 0 && u->p.contest_kitchen < d->team_count())
    area = d->teams[size_t(u->p.contest_kitchen)].area;
  if (!area) return 0;
  // Runs from the last item to the first and returns the first match. An item has to lie wholly
  // inside the area, edges included; 0 means there is none.
  for (i32 i = place->item_count2(); i >= 1; --i) {
    const Item* it = place->get_item(i);
    if (!it || it->item_type != kind) continue;
    if (it->x1 >= area[0] && it->x2 <= area[2] && it->y1 >= area[1] && it->y2 <= area[3]) return it->item_recno;
  }
  return 0;
}

i32 CookCont::get_unit_recipe(u16 unit_record) {
  const CookContDef* d = get_def();
  const UnitPlayer* u = avatar(unit_record);
  // The player's avatars get 0 here, because their recipe is not taken from the competitor tables.
  if (!d || !u || is_player_team(*u)) return 0;
  const i32 t = u->p.contest_kitchen, m = u->p.contest_slot;
  if (t < 0 || t >= d->team_count() || m < 0 || m >= d->teams[size_t(t)].competitor_count()) return 0;
  const CookContCompetitor& c = d->teams[size_t(t)].competitors[size_t(m)];
  // In a final contest final_pick is an index into the competitor's admits; otherwise the admit
  // entered for the current round counts. Either way 0 means there is no recipe.
  if (d->is_final_contest())
    return c.final_pick >= 0 && c.final_pick < c.admit_count() ? c.admits[size_t(c.final_pick)].recipe : 0;
  for (const CookContAdmit& a : c.admits)
    if (a.round == round) return a.recipe;
  return 0;
}

// ---- the round's start: who cooks, who walks back ----

void CookCont::send_teams_to_cook() {
  Place* place = get_place();
  const UnitChef* cook = get_chef(chef);
  const i32 cook_record = cook ? cook->f.record_no : -1;
  // The next state is stored before order_done, so it is in place when the current order ends.
  // Avatars outside the contest task are left alone.
  const auto tell = [](UnitPlayer& u, i32 state) {
    if (u.f.task.task != u32(kTaskContest)) return;
    u.p.next_contest_state = state;
    u.order_done(1);
  };
  for_each_avatar(place, [&](UnitPlayer& u) {
    if (!is_player_team(u)) return;
    // The avatar is a copy, so it is matched to the chosen chef through partner. A missing chef
    // gives -1 for the comparison.
    if (u.p.partner == cook_record) {
      tell(u, UnitPlayer::kStateCooking);
      place_view.camera_follow_unit(u.f.record_no, kReleaseDistance, kReleaseAngle);
    } else {
      tell(u, UnitPlayer::kStateBackToStation);
    }
  });
  const CookContDef* d = get_def();
  for (i32 t = d ? d->team_count() - 1 : -1; t >= 0; --t) {
    // get_team_cook gives the slot of the one who cooks for team t; the others of that team go
    // back to their stations.
    const i32 k = get_team_cook(t);
    for_each_avatar(place, [&](UnitPlayer& u) {
      if (u.p.contest_kitchen != t) return;
      tell(u, u.p.contest_slot == k ? UnitPlayer::kStateCooking : UnitPlayer::kStateBackToStation);
    });
  }
}

// ---- the stage's teams ----

i32 CookCont::unit_team() const {
  // unit is the record of the avatar brought on last, so its kitchen number tells which team is
  // being shown.
  const UnitPlayer* u = avatar(unit);
  // A unit that did not survive a load counts as the player's team.
  return u ? u->p.contest_kitchen : -1;
}

// Gives the team that comes on next. unit is 0 before anyone has appeared, which means the
// player's team, -1. After that the number goes up by one: after the player team 0, after team 1
// team 2.
i32 CookCont::team_to_show() const {
  if (unit == 0) return -1;
  const i32 t = unit_team();
  return t < 0 ? 0 : t + 1;
}

// Creates the avatars of the next team, marks each with team and slot, and keeps the last record
// in unit. The other team methods read their team from that record, so the marks have to be set
// here.
void CookCont::bring_team_on() {
  CookContDef* d = get_def();
  if (!d) return;
  const i32 team = team_to_show();
  if (team == -1) {
    // Counting down makes the first chef the last one created, so unit ends on that avatar when it
    // could be made. It is also the one the camera follows.
    for (i32 i = chef_count(); i >= 1; --i) {
      UnitChef* c = get_chef(i);
      // A chef beyond the contest's list of player places has no start position and is not brought
      // on.
      if (!c || i > d->player_count()) continue;
      const CookContPlayer& p = d->players[size_t(i - 1)];
      const i32 made = place_view.copy_unit(c->f.record_no, i16(p.start_x), i16(p.start_y), p.start_dir, c->get_name());
      UnitPlayer* a = avatar(made);
      if (!a) continue;
      unit = u16(made);
      a->p.contest_kitchen = -1;
      a->p.contest_slot = i16(i);
      if (i == 1) place_view.camera_follow_unit(made, 500.0f, 0.2f);
    }
    return;
  }
  if (team >= d->team_count()) return;
  release_camera();
  const CookContTeam& t = d->teams[size_t(team)];
  for (i32 k = 0; k < t.competitor_count(); ++k) {
    const CookContCompetitor& c = t.competitors[size_t(k)];
    const ModelUniqueInfo* model = model_res.get_unique(c.model);
    const CookContCompName* name =
        c.name_id >= 1 && c.name_id <= cook_cont_comp_name_res.count() ? &cook_cont_comp_name_res[c.name_id] : nullptr;
    // An unknown model gives record 0, for which avatar() returns null, so that competitor is left
    // out and the rest still appear.
    const i32 made = model ? place_view.add_unit_by_ids(model->model_class, c.model, 0, i16(c.start_x), i16(c.start_y),
                                                        c.start_dir, "", name ? name->name : "")
                           : 0;
    UnitPlayer* a = avatar(made);
    if (!a) continue;
    unit = u16(made);
    a->p.contest_kitchen = i16(team);
    a->p.contest_slot = i16(k);
  }
}

// Asks whether a team comes after the one on show. With three rival teams the answer is yes after
// the player and teams 0 and 1, and no after team 2.
bool CookCont::team_has_followers() const {
  const CookContDef* d = def;
  const i32 t = unit_team();
  return d && (t < 0 ? d->team_count() > 0 : t + 1 < d->team_count());
}

// Takes the place of the walk after a click: each avatar of the team on show is put straight onto
// its work cell.
void CookCont::skip_team() {
  Place* place = get_place();
  const i32 team = unit_team();
  for_each_avatar(place, [&](UnitPlayer& u) {
    if (u.p.contest_kitchen != team) return;
    // The old task ends before the avatar is moved, and the contest task is set anew once it
    // stands in its place.
    u.end_task(1);
    i32 x = 0, y = 0, dir = 0;
    if (get_work_pos(u16(u.f.record_no), x, y, dir)) {
      // Positions outside the grid leave the avatar where it stands.
      if (x >= 0 && y >= 0 && x < place->width() && y < place->height()) u.set_location(u.f.floor, x, y);
      // dir counts eighths of a turn and the facing 256ths: dir 2 becomes 64, dir 7 becomes 224.
      u.set_facing(u8(dir * 32));
    }
    u.set_task(kTaskContest, 0);
  });
  release_camera();
  // Step 7 brings on the next team. After the last one step 99 cuts to the overview, where the
  // unskipped path glides there through step 13.
  step = team_has_followers() ? 7 : 99;
}

bool CookCont::team_at_spots() const {
  const i32 team = unit_team();
  // Stays true for a team without avatars, so an empty team does not hold up the steps.
  bool all = true;
  for_each_avatar(get_place(), [&](UnitPlayer& u) {
    if (u.p.contest_kitchen == team && !at_spot(u)) all = false;
  });
  return all;
}

// The player's team: the followed chef's camera, following it on its walk
// and orbiting it once it stands at its work cell.
void CookCont::orbit_followed_chef() {
  UnitPlayer* u = avatar(place_view.followed_unit());
  if (!u || !is_player_team(*u) || u->f.floor != floor_id) return;
  i32 x = 0, y = 0, dir = 0;
  // Standing exactly on the work cell switches from following to orbiting.
  if (get_work_pos(u16(u->f.record_no), x, y, dir) && u->pos_cell_x() == x && u->pos_cell_y() == y) {
    if (place_view.cam_man) place_view.cam_man->finish_move();
    Camera3D c = view_camera();
    // Scaled by the frame time, so the speed does not depend on the frame rate: 20 ms add 0.04
    // radians, a full turn takes a little over three seconds.
    c.h_dir = wrap_angle(c.h_dir + float(sys.elapsed_ms) / 500.0f);
    c.v_dir = 0.4f;
    set_view_camera(c);
    return;
  }
  const Place* place = get_place();
  if (place && place->get_unit_walk_z(u->f.pos_x + 16, u->f.pos_y + 16) > 0)
    place_view.camera_follow_unit(u->f.record_no, 150.0f, 0.1f);
}

// ---- the finale and the dishes ----

void CookCont::show_dish(u16 recipe_id, const u16* pos, u16& item) {
  Place* place = get_place();
  if (!place || !recipe_res.has_id(recipe_id)) return;
  const i32 kind = item_res.get_dish_item(recipe_id, -1);
  if (kind <= 0) return;
  const i32 made = place->create_item(i16(kind), 0, i16(pos[0]), i16(pos[1]), false, false);
  // item is written only on success. It stays 0 after a failure, and show_dishes tries again on
  // its next call.
  if (made > 0) item = u16(made);
}

// Called on every pass of step 17. A cook's dish appears once that cook is waiting at the show,
// and the test for recipe_item 0 keeps a dish from being made twice.
void CookCont::show_dishes() {
  CookContDef* d = get_def();
  if (!d) return;
  const UnitChef* cook = get_chef(chef);
  const i32 cook_record = cook ? cook->f.record_no : -1;
  const Recipe* r = recipe && !recipe_array.is_deleted(recipe) ? recipe_array[recipe] : nullptr;
  for_each_avatar(get_place(), [&](UnitPlayer& u) {
    if (u.f.task.task != u32(kTaskContest) || u.f.task.state != UnitPlayer::kStateContestWait) return;
    if (is_player_team(u)) {
      if (u.p.partner == cook_record && r && d->recipe_item == 0)
        show_dish(r->catalogue_id, d->recipe_pos, d->recipe_item);
      return;
    }
    const i32 t = u.p.contest_kitchen;
    if (t < 0 || t >= d->team_count()) return;
    CookContTeam& team = d->teams[size_t(t)];
    if (u.p.contest_slot == get_team_cook(t) && team.recipe_item == 0)
      show_dish(u16(get_unit_recipe(u16(u.f.record_no))), team.recipe_pos, team.recipe_item);
  });
}

// ---- the step machine ----

void CookCont::process() {
  // Runs again and again, with step as its memory; a case that leaves step unchanged waits. 1 to 4
  // open the show, 5 and 6 tour the arena, 7 to 12 repeat for each team, 13 or 99 lead to the
  // overview in 14, 15 to 18 cover the cooking, 20 and 21 the judging, 22 to 25 the finale. Steps
  // 4, 14 and 21 are left through code outside this method.
  CookContDef* d = get_def();
  if (!d) return;
  Place* place = get_place();
  const Camera3D now_cam = view_camera();
  switch (step) {
    case 1:
      set_view_camera(preset(kOpening, now_cam));
      step = 2;
      break;
    case 2:
      move_view_camera(now_cam, preset(kTurn, now_cam), kTurnMoveMs);
      step = 3;
      break;
    case 3:
      if (camera_idle()) step = 4;
      break;
    case 4: {
      Camera3D c = now_cam;
      // A slow idle turn of 0.2 radians a second that goes on until step is changed from
      // elsewhere.
      c.h_dir = wrap_angle(c.h_dir + float(sys.elapsed_ms) / 5000.0f);
      set_view_camera(c);
      break;
    }
    case 5: {
      const Camera3D tour = preset(kTour, now_cam);
      move_view_camera(now_cam, tour, 0);
      // The tour ends where it began, so the starting angle is remembered. The half marker is
      // cleared for the check in step 6.
      orbit_start = tour.h_dir;
      orbit_half = 0;
      step = 6;
      break;
    }
    case 6: {
      if (!camera_idle()) break;
      if (quick_click()) {
        step = 7;
        break;
      }
      // A wrapped angle alone cannot tell the start of a circle from its end, so the turn is
      // measured in two halves. At 3.2 radians orbit_half becomes 1; when the angle has passed
      // 6.28 and starts again near 0, it is below pi with the marker set, and the circle is
      // complete.
      float turned = now_cam.h_dir - orbit_start;
      if (turned < 0) turned += 2 * 3.14159265f;
      if (orbit_half == 0 && turned > 3.14159265f) {
        orbit_half = 1;
      } else if (orbit_half == 1 && turned < 3.14159265f) {
        step = 7;
        break;
      }
      Camera3D c = now_cam;
      c.h_dir = wrap_angle(c.h_dir + float(sys.elapsed_ms) / 2000.0f);
      set_view_camera(c);
      break;
    }
    case 7: {
      if (!camera_idle()) break;
      release_camera();
      // unit_team() still names the team shown before, hence the + 1. After the player it gives
      // team 0's view, after team 0 team 1's. The remainder reuses the three views, so a fourth
      // team gets the first one again.
      const Preset p = unit == 0 ? kPlayerTeam : Preset(kTeam0 + (unit_team() + 1) % 3);
      set_view_camera(preset(p, now_cam));
      step = 8;
      break;
    }
    case 8:
      if (!camera_idle()) break;
      bring_team_on();
      // Starts the pause that step 9 measures.
      time = Misc::get_time();
      step = 9;
      break;
    case 9: {
      if (quick_click()) {
        skip_team();
        break;
      }
      if (Misc::get_time() - time < kTeamPauseMs) break;
      const i32 team = unit_team();
      for_each_avatar(place, [&](UnitPlayer& u) {
        if (u.p.contest_kitchen != team) return;
        u.set_task(kTaskContest, 0);
        // Written after set_task, so that the walk to the station is the state left in force.
        u.f.task.state = UnitPlayer::kStateToStation;
      });
      step = 10;
      break;
    }
    case 10: {
      // The player's team needs no turn of the camera, because step 11 follows the chef.
      if (unit_team() < 0) {
        step = 11;
        break;
      }
      if (quick_click()) {
        skip_team();
        break;
      }
      // The camera turns to the side the team walks to.
      const UnitPlayer* u = avatar(unit);
      const CameraEye eye = BaseView::orbit_to_eye(now_cam);
      const float ex = eye.eye_x - eye.x, ey = eye.eye_y - eye.y;
      // The sign of the dot product tells whether the avatar is on the camera's side of the
      // target. With the eye 10 to the right and the avatar 5 to the left the product is -50, and
      // the eye is mirrored through the target to 10 on the left.
      if (u && ex * (u->f.pos_x - eye.x) + ey * (u->f.pos_y - eye.y) < 0) {
        CameraEye mirrored = eye;
        mirrored.eye_x = 2 * eye.x - eye.eye_x;
        mirrored.eye_y = 2 * eye.y - eye.eye_y;
        mirrored.eye_z = 2 * eye.z - eye.eye_z;
        move_view_camera(now_cam, BaseView::eye_to_orbit(mirrored), kMirrorMoveMs);
      }
      step = 11;
      break;
    }
    case 11: {
      if (quick_click()) {
        skip_team();
        break;
      }
      const bool player_team = unit_team() < 0;
      if (player_team) orbit_followed_chef();
      // The player's camera is in motion while it orbits, so an idle camera is required for rival
      // teams alone.
      if (team_at_spots() && (player_team || camera_idle())) {
        time = Misc::get_time();
        step = 12;
      }
      break;
    }
    case 12: {
      if (quick_click()) {
        skip_team();
        break;
      }
      const bool player_team = unit_team() < 0;
      if (player_team) orbit_followed_chef();
      if (Misc::get_time() - time < kTeamPauseMs) break;
      release_camera();
      // Back to step 7 while another team waits. After the last rival team the camera first rises
      // by 0.5235988 radians, which is 30 degrees, before it glides to the overview.
      if (team_has_followers()) {
        step = 7;
      } else {
        if (!player_team) {
          Camera3D c = view_camera();
          c.v_dir += 0.5235988f;
          c.z += 10.0f;
          move_view_camera(view_camera(), c, 0);
        }
        step = 13;
      }
      break;
    }
    // Reached by skipping the last team: the overview is set at once, without a camera move.
    case 99:
      release_camera();
      set_view_camera(preset(kOverview, now_cam));
      step = 14;
      break;
    case 13:
      if (!camera_idle()) break;
      move_view_camera(now_cam, preset(kOverview, now_cam), 0);
      step = 14;
      break;
    case 14:
      // Opens the panel once the camera rests. The test for an open panel keeps it from being
      // opened again on each pass.
      if (camera_idle() && !cc_stage_panels().cooking_stage_open()) cc_stage_panels().open_cooking_stage();
      break;
    case 15:
      move_view_camera(now_cam, preset(kCooking, now_cam), 0);
      step = 16;
      break;
    case 16:
      if (camera_idle()) step = 17;
      break;
    case 17: {
      // Comes before the avatars are sent back, because show_dishes only takes those waiting at
      // the show. Nobody leaves until the last cook has arrived.
      show_dishes();
      bool all = true;
      for_each_avatar(place, [&](UnitPlayer& u) { all = all && at_spot(u); });
      if (!all) break;
      for_each_avatar(place, [&](UnitPlayer& u) {
        if (u.f.task.task != u32(kTaskContest)) return;
        u.p.next_contest_state = UnitPlayer::kStateBackToStation;
        u.order_done(1);
      });
      step = 18;
      break;
    }
    case 18: {
      bool all = true;
      for_each_avatar(place, [&](UnitPlayer& u) { all = all && at_spot(u); });
      // The second wait is for the walk back to the stations. A running tutorial holds the contest
      // here.
      if (!all || script_seam().tutorial_running()) break;
      if (!cc_stage_panels().minigame_open()) {
        end_cooking();
      } else {
        // An open mini-game is closed and the end dialog takes over. Step 19 has no case here, so
        // the machine rests until step is changed from elsewhere.
        cc_stage_panels().close_minigames();
        cc_stage_panels().open_cooking_end_dialog();
        step = 19;
      }
      break;
    }
    case 20: {
      release_camera();
      Camera3D from = now_cam;
      // Without a followed unit, horizontal angles close to 0 are pushed outwards: 0.5 becomes
      // 1.51 and -0.3 becomes -1.51, while exactly 0 stays. Tilt and distance are then held within
      // fixed limits for the start of the move.
      if (place_view.followed_unit() == 0) {
        if (from.h_dir > 0 && from.h_dir < 1.51f) from.h_dir = 1.51f;
        if (from.h_dir > -1.51f && from.h_dir < 0) from.h_dir = -1.51f;
      }
      from.v_dir = std::clamp(from.v_dir, 0.2f, 0.65f);
      from.dist = std::clamp(from.dist, 200.0f, 750.0f);
      const Preset p = judging_preset(round);
      // A round without a judging view passes the current camera as the goal.
      move_view_camera(from, p == kPresetCount ? now_cam : preset(p, now_cam), 0);
      step = 21;
      break;
    }
    case 21:
      // After the last round the board's button sets step 22 before it closes the board, so this
      // line does not open it again.
      if (camera_idle() && !cc_stage_panels().score_board_open()) cc_stage_panels().open_score_board();
      break;
    case 22:
      set_view_camera(preset(kFinale, now_cam));
      step = 23;
      break;
    case 23: {
      if (!camera_idle()) break;
      // Relies on the winner standing first in the results; team -1 is the player.
      const bool won = results.count() > 0 && results.entries[0].team == -1;
      for_each_avatar(place, [&](UnitPlayer& u) {
        if (!is_player_team(u) || u.f.task.task != u32(kTaskContest)) return;
        u.p.next_contest_state = won ? UnitPlayer::kStatePresent : UnitPlayer::kStateJudged;
        u.order_done(1);
        sound_man.play_music(won ? kCueWin : kCueLose);
      });
      step = 24;
      break;
    }
    case 24: {
      bool all = true;
      // Rivals are not waited for. The result panel opens when the player's avatars have reached a
      // final pose or left the contest task.
      for_each_avatar(place, [&](UnitPlayer& u) { all = all && (!is_player_team(u) || in_final_pose(u)); });
      if (!all) break;
      cc_stage_panels().open_result_panel();
      step = 25;
      break;
    }
    case 25:
      // Only a contest loaded while the result panel showed finds it shut;
      // leaving the panel ends the contest.
      if (!cc_stage_panels().result_panel_open()) cc_stage_panels().reopen_result_panel();
      break;
    default:
      break;
  }
}
