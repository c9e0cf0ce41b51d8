/*
 * Sets up, opens, closes and keeps current a panel of a restaurant's chefs and staff, with its
 * selection, hiring candidates and lists. Tables describe the buttons and scroll bars; init builds
 * them from these tables and deinit destroys them by the same ones. While the panel is open,
 * update compares the viewed restaurant, its head counts and the chef's skills with what the lists
 * were built from, and rebuilds those that differ. Selections are held as record numbers and
 * looked up again through the chefin helpers, which give null for a deleted unit. Textures may be
 * given back a while after closing and must be taken again before use.
 */
#include "play/panels/people/chef_in.h"

#include "api/script_api.h"
#include "app/seams/script_seam.h"
#include "app/sys.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "game/tables/recipe_res.h"
#include "game/tables/staff_res.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/people/chef_in_util.h"
#include "scene/bmp_res.h"
#include "ui/font_2d.h"
#include "view/city_view.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/firm/firm.h"
#include "world/firm/group.h"
#include "world/food/food_menu.h"
#include "world/staff/unit_staff.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"

ChefIn chef_panel;
BmpRes chef_panel_res, chef_hire_list_res, chef_face_res, performance_panel_res, mysterious_item_preview_res,
    ingredient_preview_res, recipe_preview_res;

i16 ChefIn::salary_raise_step = 1, ChefIn::salary_lower_step = 1;
i16 ChefIn::salary_raise_presses = 0, ChefIn::salary_lower_presses = 0;

namespace chefin {

Firm* viewed_firm() { return city_view.get_viewed_firm(); }

// The other unit helpers go through this range and deletion test, so a stale or zero record ends
// as null in them too.
Unit* unit_at(i32 record) {
  if (record <= 0 || record > unit_array.size() || unit_array.is_deleted(record)) return nullptr;
  return unit_array[record];
}

UnitChef* chef_at(i32 record) {
  Unit* u = unit_at(record);
  return u ? u->as_chef() : nullptr;
}

UnitStaff* staff_at(i32 record) {
  Unit* u = unit_at(record);
  return u ? u->as_staff() : nullptr;
}

// The position is a place in the restaurant's own list and the result the unit itself; a place
// holding a deleted unit gives null, so loops over unit_count must test for it.
Unit* firm_unit(const Firm& f, i32 position) { return unit_at(f.get_unit(position)); }

// The player's company is group record 1. Null comes back when there are no groups or when that
// record is not a player group.
PlayerGroup* player_company() {
  Group* g = group_array.size() >= 1 ? group_array[1] : nullptr;
  return g ? g->as_player_group() : nullptr;
}

// Scans upwards and returns the first chef marked as main character, or 0, which is not a valid
// record.
i16 own_chef_record() {
  for (i32 r = 1; r <= unit_array.size(); ++r)
    if (UnitChef* ch = chef_at(r); ch && ch->c.main_character) return i16(r);
  return 0;
}

// Without a player company nobody counts as available.
bool staff_available(i32 record) {
  const PlayerGroup* g = player_company();
  return g && g->is_staff_available(record);
}

// Both conditions are needed: a running tutorial blocks the panels only while the option menu is
// on screen.
bool tutorial_blocks() { return script_seam().tutorial_running() && option_menu.is_visible(); }

// Returns 0 for an entry to be left out: a missing one, a recipe the tables do not know or, when
// menu_of is given, one that is not on that restaurant's menu. A null menu_of switches the menu
// test off.
i32 skill_entry_type(const UnitChef& ch, i32 position, const Firm* menu_of) {
  const ChefSpecialty* e = ch.get_skill_entry(position);
  if (!e || !recipe_res.has_id(e->recipe_id)) return 0;
  if (menu_of) {
    const FoodMenu* menu = food_menu_array[menu_of->food_menu_recno];
    if (!menu || !menu->find_dish_by_recipe_res(e->recipe_id)) return 0;
  }
  return recipe_res[e->recipe_id].default_type();
}

}  // namespace chefin

using namespace chefin;

namespace {

// The order is that of the texture slots. give_back_textures works from the front, so the position
// of a name decides whether a partial release includes it.
constexpr const char* kTextureNames[ChefIn::kTextures] = {"chef",     "cface",  "chefhlst", "INGRPREV",
                                                          "RECIPREV", "PERFIN", "ITEMPREV"};
// One row of the button table, tied to its ChefIn member through a pointer to member. perf_set
// picks the performance bitmap set instead of the chef set, and a negative y is an offset from
// skill_top rather than a screen position.
struct ButtonDef {
  Button2D ChefIn::*button;
  i16 x, y;
  const char *up, *down, *over, *disabled;
  u8 momentary;
  const char* tooltip;
  const char* disabled_tooltip;
  u8 perf_set;
};

constexpr const char* kYes[3] = {"YAYU", "YAYD", "YAYO"};
constexpr const char* kNo[3] = {"NAYU", "NAYD", "NAYO"};

// The answer buttons of the questions differ only in member and position; images, tooltip and
// momentary flag are shared.
#define KV_YES(field, x, y) \
  { &ChefIn::field, x, y, kYes[0], kYes[1], kYes[2], nullptr, 1, "okD", nullptr, 0 }
#define KV_NO(field, x, y) \
  { &ChefIn::field, x, y, kNo[0], kNo[1], kNo[2], nullptr, 1, "cancelD", nullptr, 0 }

// In the order init creates them.
const ButtonDef kButtons[] = {
    {&ChefIn::btn_back_chef, 23, 103, "BACK_U", "BACK_D", "BACK_O", nullptr, 1, "BackChef", nullptr, 0},
    {&ChefIn::btn_next_chef, 175, 103, "NEXT_U", "NEXT_D", "NEXT_O", nullptr, 1, "NextChef", nullptr, 0},
    {&ChefIn::btn_back_rest, 23, 79, "BACK_U", "BACK_D", "BACK_O", nullptr, 1, "BackRest", nullptr, 0},
    {&ChefIn::btn_next_rest, 175, 79, "NEXT_U", "NEXT_D", "NEXT_O", nullptr, 1, "NextRest", nullptr, 0},
    {&ChefIn::btn_fire, 172, 306, "FIRE_U", "FIRE_D", "FIRE_O", "FIRE_F", 0, "FireBut", nullptr, 0},
    KV_YES(btn_fire_yes, 123, 277),
    KV_NO(btn_fire_no, 143, 277),
    {&ChefIn::btn_hire, 172, 234, "HIRE_U", "HIRE_D", "HIRE_O", "HIRE_F", 0, "HireBut", "HireDis", 0},
    KV_YES(btn_hire_yes, 119, 211),
    KV_NO(btn_hire_no, 143, 211),
    {&ChefIn::btn_raise, 172, 258, "RAISE_U", "RAISE_D", "RAISE_O", "RAISE_F", 0, "RaiseBut", nullptr, 0},
    KV_YES(btn_raise_yes, 119, 279),
    KV_NO(btn_raise_no, 143, 279),
    {&ChefIn::btn_salary_up, 96, 271, "UP_U", "UP_D", "UP_O", nullptr, 1, "RaiseSal", nullptr, 0},
    {&ChefIn::btn_salary_down, 96, 287, "DOWN_U", "DOWN_D", "DOWN_O", nullptr, 1, "LowerSal", nullptr, 0},
    {&ChefIn::btn_transfer, 172, 282, "TRAN_U", "TRAN_D", "TRAN_O", "TRAN_F", 0, "TranBut", nullptr, 0},
    KV_YES(btn_transfer_yes, 119, 251),
    KV_NO(btn_transfer_no, 143, 251),
    {&ChefIn::btn_take_apprentice, 172, 330, "APP_U", "APP_D", "APP_O", "APP_DI", 0, "OAppBut", nullptr, 1},
    KV_YES(btn_take_apprentice_yes, 119, 277),
    KV_NO(btn_take_apprentice_no, 143, 277),
    {&ChefIn::btn_release_apprentice, 172, 330, "APP_U", "APP_D", "APP_O", "APP_DI", 0, "TAppBut", nullptr, 1},
    KV_YES(btn_release_apprentice_yes, 119, 277),
    KV_NO(btn_release_apprentice_no, 143, 277),
    {&ChefIn::btn_item, 172, 354, "ITEM_U", "ITEM_D", "ITEM_O", "ITEM_DI", 0, "MysBut", nullptr, 1},
    KV_YES(btn_item_yes, 119, 277),
    KV_NO(btn_item_no, 143, 277),
    {&ChefIn::btn_chef_tab, 133, 51, "CHEF_U", "CHEF_D", "CHEF_O", "CHEF_F", 0, "ChefPane", "ChefPDis", 0},
    {&ChefIn::btn_staff_tab, 161, 51, "STAFF_U", "STAFF_D", "STAFF_O", "STAFF_F", 0, "WSPane", "WSPDis", 0},
    {&ChefIn::btn_switch, 172, 202, "SWITCHU", "SWITCHD", "SWITCHO", "SWITCHDI", 1, "Switch", "SwiDis", 0},
    {&ChefIn::btn_my_rest, 173, 204, "MYRANT_U", "MYRANT_D", "MYRANT_O", nullptr, 0, nullptr, nullptr, 0},
    {&ChefIn::btn_other_rest, 173, 228, "OTHRANTU", "OTHRANTD", "OTHRANTO", nullptr, 0, nullptr, nullptr, 0},
    {&ChefIn::btn_all_rest, 173, 252, "ALLRANTU", "ALLRANTD", "ALLRANTO", nullptr, 0, nullptr, nullptr, 0},
    {&ChefIn::btn_cycle_invent, 24, 210, "buttonU", "buttonD", "buttonO", nullptr, 1, "Invent", nullptr, 0},
    {&ChefIn::btn_cycle_skill, 24, 210, "buttonU", "buttonD", "buttonO", nullptr, 1, "Skill", nullptr, 0},
    {&ChefIn::btn_cycle_status, 24, 210, "buttonU", "buttonD", "buttonO", nullptr, 1, "Status", nullptr, 0},
    {&ChefIn::btn_close, 190, 33, "CLOSEU", "CLOSED", "CLOSEO", nullptr, 1, "CloseCh", nullptr, 0},
    {&ChefIn::btn_all_skills, 126, -5, "allSkU", "allSkD", "allSkO", "allSkDi", 1, "AllSkill", nullptr, 0},
    {&ChefIn::btn_menu_skills, 126, -5, "fmSkU", "fmSkD", "fmSkO", "fmSkDi", 1, "MenuSkil", nullptr, 0},
    {&ChefIn::btn_assign_auto, 24, 254, "RadioBG", "RadioOn", "RadioH", nullptr, 0, "AssnAuto", nullptr, 0},
    {&ChefIn::btn_assign_first, 24, 269, "RadioBG", "RadioOn", "RadioH", nullptr, 0, "AssnFirs", nullptr, 0},
    {&ChefIn::btn_assign_second, 24, 284, "RadioBG", "RadioOn", "RadioH", nullptr, 0, "AssnSeco", nullptr, 0},
};

#undef KV_YES
#undef KV_NO

// One row of the scroll bar table. A vx2 of 0 means the bar has no wheel area; otherwise the v
// fields give the rectangle in which the wheel works.
struct BarDef {
  ScrollBar2D ChefIn::*bar;
  i16 x1, y1, x2, y2;  // y1 -1: skill_top + 24; y2 -1: lists_bottom, -2: lists_bottom - 28
  i16 vx1, vy1, vx2, vy2;
};

const BarDef kBars[] = {
    {&ChefIn::sb_skills, 155, -1, 164, -1, 0, 0, 0, 0},       {&ChefIn::sb_rest_lists, 155, 272, 164, -1, 0, 0, 0, 0},
    {&ChefIn::sb_staff, 155, 112, 164, -1, 0, 0, 0, 0},       {&ChefIn::sb_inventory, 155, 256, 164, -1, 0, 0, 0, 0},
    {&ChefIn::sb_hire, 623, 79, 632, 321, 232, 80, 616, 320}, {&ChefIn::sb_queue, 156, 410, 164, -2, 0, 0, 0, 0},
    {&ChefIn::sb_item, 577, 66, 586, 366, 232, 67, 586, 367},
};

}  // namespace

// The script flag marks a unit that selection and head counts must pass over.
bool ChefIn::is_hidden(const Unit& u) { return (u.f.flags & Unit::kScriptFlag) != 0; }

void ChefIn::init() {
  bmp_chef = &chef_panel_res;
  bmp_hire_list = &chef_hire_list_res;
  bmp_face = &chef_face_res;
  bmp_ingr_preview = &ingredient_preview_res;
  bmp_recipe_preview = &recipe_preview_res;
  bmp_perf = &performance_panel_res;
  bmp_item_preview = &mysterious_item_preview_res;

  // One pass serves all the buttons, so a new one needs just its member and a table row, and
  // deinit will destroy it by the same row.
  for (const ButtonDef& s : kButtons) {
    Button2D& b = this->*s.button;
    BmpRes* set = s.perf_set ? bmp_perf : bmp_chef;
    // The skill filter stands at the grid's top, moved there by the grid.
    const i16 y = s.y < 0 ? i16(skill_top + s.y) : s.y;
    b.create(s.x, y, set, s.up, s.down, s.over, s.disabled, s.momentary, 0, 0, 1, 1, 0, 0, 0);
    if (s.tooltip) b.set_tooltip(s.tooltip);
    if (s.disabled_tooltip) b.set_disabled_tooltip(s.disabled_tooltip);
  }

  const i16 sw = i16(screen_layout.width), sh = i16(screen_layout.height);
  PopUpWin* popups[4] = {&popup_1, &popup_2, &popup_3, &popup_4};
  for (int i = 0; i < 4; ++i) {
    // All four popups are centred, the first 25 pixels higher than the rest: on an 800 by 600
    // screen they stand at x 244, with y 200 for the first and 225 for the others.
    const i16 y = i16((sh - 150) / 2 - (i == 0 ? 25 : 0));
    popups[i]->create(i16((sw - 311) / 2), y, 311, 150, 0, &font_verdana_12_bold, 1, 200);
    popups[i]->clear_open_flag();
  }

  for (Button2D* b : {&btn_fire_yes, &btn_fire_no, &btn_raise_yes, &btn_raise_no, &btn_transfer_yes, &btn_transfer_no,
                      &btn_take_apprentice_yes, &btn_take_apprentice_no, &btn_release_apprentice_yes,
                      &btn_release_apprentice_no, &btn_item_yes, &btn_item_no})
    b->disable();

  for (Texture*& t : textures) t = nullptr;
  open_flag = 0;
  tab = TAB_CHEF;
  btn_chef_tab.push();
  view = VIEW_MAIN;
  cand_chef = cand_staff = 1;
  chef_auto_selected = staff_auto_selected = 0;
  sel_chef_pos = sel_staff_pos = 1;
  // The pending flags say that no fitting candidate has been found yet; the pick flags ask
  // pick_candidate to look for one.
  cand_chef_pending = cand_staff_pending = 0;
  pick_cand_chef = pick_cand_staff = 1;
  rest_lists_valid = 0;
  rest_line_count = 0;
  cur_firm_index = transfer_city = transfer_firm = 0;
  close_time = 0;
  show_skill_values = 0;
  skill_filter = 1;
  following = 0;
  last_firm = cur_firm = tree_firm = nullptr;
  tree_stage = -1;

  // The arrays are dropped here without destroying the buttons in them, so a second init expects
  // deinit to have run first.
  rest_lists.reset();
  rest_list_city_count = 0;
  for (StaffList& l : staff_lists) l.rows.reset(), l.count = 0;
  for (HireList& l : hire_lists) l.rows.reset(), l.count = 0;
  mi_buttons.reset();
  mi_count = 0;

  const i16 bottom = i16(screen_layout.height - 1);
  // Rows per page depend on the screen height in three steps: up to 480, up to 600 and above.
  if (screen_layout.height <= 480) {
    staff_rows = 19, skill_rows = 5, rest_list_rows = 9, inventory_rows = 5;
    // No queue row fits between y 410 and the bar's end at 391.
    queue_rows = 0;
  } else if (screen_layout.height <= 600) {
    staff_rows = 26, skill_rows = 11, rest_list_rows = 16, inventory_rows = 8, queue_rows = 5;
  } else {
    staff_rows = 33, skill_rows = 22, rest_list_rows = 23, inventory_rows = 14, queue_rows = 13;
  }
  panel_x1 = 0, panel_y1 = 0, panel_x2 = sw - 1, panel_y2 = sh - 1;
  skill_top = 0;
  // The bottoms follow the screen height: at 600, bottom is 599, panel_bottom 536 and lists_bottom
  // 539.
  panel_bottom = i16(bottom - 63);
  lists_bottom = i16(bottom - 60);

  // This has to come after lists_bottom is set, because the -1 and -2 entries derive their ends
  // from it. At height 600 the queue bar runs from 410 to 539 - 28 = 511.
  for (const BarDef& s : kBars) {
    ScrollBar2D& bar = this->*s.bar;
    const i16 y1 = s.y1 == -1 ? i16(skill_top + 24) : s.y1;
    const i16 y2 = s.y2 == -1 ? lists_bottom : s.y2 == -2 ? i16(lists_bottom - 28) : s.y2;
    bar.create(s.x1, y1, s.x2, y2, 2, &ChefIn::paint_scroll_bar, 0, 1, 1);
    bar.set_range(0, 0, 0);
    if (s.vx2) {
      bar.enable_wheel();
      bar.wheel_scaled = 0;
      bar.set_view_rect(s.vx1, s.vy1, s.vx2, s.vy2);
    }
  }
  // A preview view that already exists is kept; the scene inside it is set up again either way.
  if (!preview_view) make_preview();
  setup_preview_scene();
  trash_buttons.clear();
  trash_buttons.reserve(30);
}

// Positions are 1-based, so 1 reads element 0. Null comes back outside the list; the vector keeps
// ownership of the button.
Button2D* ChefIn::get_trash_button(i16 position) const {
  if (position < 1 || size_t(position) > trash_buttons.size()) return nullptr;
  return trash_buttons[size_t(position - 1)].get();
}

void ChefIn::free_rest_lists() {
  // Cities are numbered from 1 like the city records, while the buttons inside a city start at 0.
  for (i32 i = 1; rest_lists && i <= rest_list_city_count; ++i) {
    RestListCity& c = rest_lists[size_t(i)];
    for (i32 j = 0; c.rest_buttons && j < c.count; ++j) c.rest_buttons[size_t(j)].destroy();
    c.rest_buttons.reset();
    c.count = 0;
    c.header_button.destroy();
  }
  rest_lists.reset();
  rest_list_city_count = 0;
}

void ChefIn::free_hire_lists() {
  // The expand and collapse buttons belong to the list itself, so they are destroyed even when the
  // list has no rows.
  for (HireList& l : hire_lists) {
    for (i32 i = 0; l.rows && i < l.count; ++i) l.rows[size_t(i)].button.destroy();
    l.rows.reset();
    l.count = 0;
    l.expand_button.destroy();
    l.collapse_button.destroy();
  }
}

void ChefIn::deinit() {
  free_preview();
  // All the slots are given back here, whereas the timed release in update covers just the first
  // kReleasedTextures.
  give_back_textures(kTextures);
  for (const ButtonDef& s : kButtons) (this->*s.button).destroy();
  for (const BarDef& s : kBars) (this->*s.bar).destroy();
  for (PopUpWin* p : {&popup_1, &popup_2, &popup_3, &popup_4}) p->destroy();
  free_rest_lists();
  for (StaffList& l : staff_lists) {
    for (i32 i = 0; l.rows && i < l.count; ++i) l.rows[size_t(i)].button.destroy();
    l.rows.reset();
    l.count = 0;
  }
  free_hire_lists();
  free_item_buttons();
  free_skill_lists();
  for (SkillList& l : skill_lists) l.fold_button.destroy(), l.unfold_button.destroy();
  // Last to first, as they were made.
  while (!trash_buttons.empty()) {
    if (trash_buttons.back()) trash_buttons.back()->destroy();
    trash_buttons.pop_back();
  }
  open_flag = 0;
}

void ChefIn::take_textures() {
  for (i32 i = 0; i < kTextures; ++i) menus::take_texture(textures[i], kTextureNames[i]);
}

// Gives back the first count slots, so callers choose how much to release by number alone.
void ChefIn::give_back_textures(i32 count) {
  for (i32 i = 0; i < count; ++i) menus::give_back_texture(textures[i]);
}

void ChefIn::open() {
  open_flag = 1;
  // Marks the restaurant tree as out of date, since it may have changed while the panel was
  // closed.
  rest_lists_valid = 0;
  reset_selection();
  setup_preview_scene();
  // The inventory and status views are not kept on the staff tab, so a panel closed in one of them
  // opens in the main view.
  if (tab == TAB_STAFF && (view == VIEW_INVENTORY || view == VIEW_STATUS)) view = VIEW_MAIN;
  if (tab == TAB_CHEF && view == VIEW_INVENTORY) build_inventory();
  ScriptApi& script = script_api();
  // At this one tutorial step the panel must open in a known state: chef tab up, action buttons
  // popped and a chef of the restaurant selected afresh. chef_auto_selected is cleared first, so
  // that finding no chef sets the selection to 0.
  if (script_seam().tutorial_running() && script.tutorial_id() == 3 && script.tutorial_step() == 7) {
    btn_chef_tab.push();
    btn_staff_tab.pop();
    tab = TAB_CHEF;
    for (Button2D* b :
         {&btn_hire, &btn_raise, &btn_transfer, &btn_fire, &btn_take_apprentice, &btn_release_apprentice, &btn_item})
      b->pop();
    chef_auto_selected = 0;
    refresh_skill_lists();
    auto_select();
    refresh_preview();
    if (view == VIEW_RAISE && viewed_firm()) load_new_salary();
  }
  // Recording the restaurant here keeps the next update from taking the opening for a change of
  // restaurant and rebuilding it all again.
  if (Firm* f = viewed_firm()) last_firm = f;
}

void ChefIn::close() {
  open_flag = 0;
  clear_preview();
  btn_hire.pop();
  for (PopUpWin* p : {&popup_1, &popup_2, &popup_3, &popup_4}) p->clear_open_flag();
  city_view.stop_following_unit(0);
  following = 0;
  // A transfer target picked before closing is forgotten, so the next opening starts without one.
  transfer_firm = transfer_city = 0;
  // A question left open answers nothing until it is drawn again: a click
  // where its yes stood must not fire, firing or paying, unseen.
  for (Button2D* b : {&btn_fire_yes, &btn_fire_no, &btn_hire_yes, &btn_hire_no, &btn_raise_yes, &btn_raise_no,
                      &btn_transfer_yes, &btn_transfer_no, &btn_take_apprentice_yes, &btn_take_apprentice_no,
                      &btn_release_apprentice_yes, &btn_release_apprentice_no, &btn_item_yes, &btn_item_no})
    b->armed = 0;
}

// The stamp starts the wait after which update gives back textures; a plain close leaves
// close_time as it was.
void ChefIn::close_and_stamp() {
  close();
  close_time = sys.last_ms;
}

void ChefIn::select_staff() {
  player_group = chefin::player_company();
  // update may have given textures back since the last closing, so they are taken before the lists
  // are shown.
  take_textures();
  refresh_skill_lists();
  build_staff_lists();
  tab = TAB_LIST;
  if (view != VIEW_INVENTORY && view != VIEW_STATUS) view = VIEW_MAIN;
  btn_hire.pop();
  auto_select();
  build_inventory();
}

// Fills in a candidate that pick_candidate could not find, this time without asking for the
// cuisine, and only for the tab on show. The scan does not stop at a match, so the highest fitting
// record wins, where pick_candidate takes the lowest.
void ChefIn::refresh_fallback_candidates() {
  const i32 total = staff_res.count();
  if (tab == TAB_CHEF && cand_chef_pending) {
    for (i32 s = 1; s <= total; ++s) {
      const StaffInfo* r = staff_res[s];
      if (r && r->role == kUnitChef && staff_available(s) && !is_candidate_hired(s, 0))
        cand_chef = i16(s), cand_chef_pending = 0;
    }
  } else if (tab == TAB_STAFF && cand_staff_pending) {
    for (i32 s = 1; s <= total; ++s) {
      const StaffInfo* r = staff_res[s];
      if (r && is_staff_role(r->role) && staff_available(s) && !is_candidate_hired(s, 2))
        cand_staff = i16(s), cand_staff_pending = 0;
    }
  }
}

// The timed release and the tree checks run whether the panel is open or not; the head count,
// candidates and skill lists are compared only while it is open.
void ChefIn::update() {
  player_group = chefin::player_company();
  if (!open_flag && close_time && sys.last_ms - close_time >= kReleaseMs) {
    give_back_textures(kReleasedTextures);
    close_time = 0;
  }
  Firm* viewed = viewed_firm();
  if (open_flag) {
    cur_firm = viewed;
    if (cur_firm) {
      if (!last_firm) last_firm = cur_firm;
      // A different restaurant makes the selection, lists, candidates, preview and transfer target
      // invalid together. The auto-selected flags are cleared before auto_select, otherwise a
      // restaurant without chefs would keep the old restaurant's chef selected.
      if (last_firm != cur_firm) {
        chef_auto_selected = staff_auto_selected = 0;
        refresh_skill_lists();
        auto_select();
        build_staff_lists();
        // pick_default_candidates does nothing unless these requests are set.
        pick_cand_chef = pick_cand_staff = 1;
        pick_default_candidates();
        build_hire_list();
        refresh_preview();
        transfer_firm = transfer_city = 0;
        if (view == VIEW_RAISE) load_new_salary();
        last_firm = cur_firm;
      }
    }
    if (viewed && viewed != tree_firm) {
      tree_firm = viewed;
      rest_lists_valid = 0;
    }
  } else {
    clear_preview();
  }

  // The tree goes stale with the company's restaurants, the stage or the
  // cities.
  i32 owned = 0, listed = 0;
  // Group 1 is the player's company. The tree is stale when its restaurants differ in number from
  // the listed ones: with 3 listed and one sold, owned is 2 and the tree is marked for rebuilding.
  for (i32 i = 1; i <= rest_list_city_count && i <= city_array.size(); ++i) {
    if (city_array.is_deleted(i)) continue;
    City* c = city_array[i];
    for (i32 k = 1; c && k <= c->firm_count(); ++k)
      if (const Firm* f = c->get_firm(k); f && f->group_recno == 1) ++owned;
  }
  for (i32 i = 1; rest_lists && i <= rest_list_city_count; ++i) listed += rest_lists[size_t(i)].count;
  if (owned != listed) rest_lists_valid = 0;
  // The remembered stage starts at -1 in init, so a stage of 0 or more marks the tree stale on the
  // first update.
  if (game.stage != tree_stage) tree_stage = game.stage, rest_lists_valid = 0;
  if (rest_list_city_count != city_array.size()) rest_lists_valid = 0;

  if (!open_flag) return;
  if (viewed) {
    // Counted as the overview builds its lists: staff of types 2..13, the
    // hidden left out.
    i32 people = 0, rows = 0;
    // The unit types 2 to 13 are twelve kinds, matching the twelve lists 1 to 12 summed below. The
    // filter has to agree with build_staff_lists, or the counts would never match and the lists
    // would be rebuilt on each update.
    for (i32 i = 1; i <= viewed->unit_count(); ++i)
      if (Unit* u = firm_unit(*viewed, i);
          u && u->as_staff() && !is_hidden(*u) && u->f.unit_type >= 2 && u->f.unit_type <= 13)
        ++people;
    for (i32 e = 1; e <= 12; ++e) rows += staff_lists[e].count;
    if (rows != people) build_staff_lists();
  }
  refresh_fallback_candidates();
  if (tab == TAB_CHEF && view != VIEW_HIRE) {
    if (UnitChef* ch = chef_at(sel_chef)) {
      // Indexed by type from 1, with element 0 unused, whereas skill_lists starts at 0; hence the
      // t - 1 in the comparison.
      i32 counts[kSkillTypes + 1] = {};
      Firm* f = viewed;
      for (i32 p = 1; p <= ch->skill_entry_count(); ++p) {
        // Types the tables do not offer have no group: not counted either.
        const i32 type = skill_entry_type(*ch, p, skill_filter == 2 ? f : nullptr);
        if (type >= 1 && type <= RecipeRes::type_count() && type <= kSkillTypes) ++counts[type];
      }
      for (i32 t = kSkillTypes; t >= 1; --t)
        if (counts[t] != skill_lists[t - 1].count) {
          // One differing type is enough, because the refresh covers all the lists.
          refresh_skill_lists();
          break;
        }
    }
  }
}

// Selects the first visible person of the asked kind and remembers both his record and his place
// in the restaurant. If there is none, an earlier automatic selection stands, and otherwise the
// selection becomes 0.
void ChefIn::select_first(bool chef) {
  Firm* f = viewed_firm();
  if (!f) return;
  // The references let one loop serve chefs and staff, each with its own record, position and
  // flag.
  i16& sel = chef ? sel_chef : sel_staff;
  i16& pos = chef ? sel_chef_pos : sel_staff_pos;
  u8& chosen = chef ? chef_auto_selected : staff_auto_selected;
  for (i32 i = 1; i <= f->unit_count(); ++i) {
    Unit* u = firm_unit(*f, i);
    if (!u || is_hidden(*u) || (chef ? u->f.unit_type != kUnitChef : !is_staff_role(u->f.unit_type))) continue;
    sel = u->f.record_no, pos = i16(i), chosen = 1;
    return;
  }
  if (!chosen) sel = 0;
}

void ChefIn::auto_select() {
  select_first(true);
  select_first(false);
}

// Answers a pending request with the lowest available record of the right role. If none fits,
// pending stays set and refresh_fallback_candidates looks further.
void ChefIn::pick_candidate(bool chef, bool of_cuisine) {
  u8& request = chef ? pick_cand_chef : pick_cand_staff;
  if (!request) return;
  u8& pending = chef ? cand_chef_pending : cand_staff_pending;
  i16& cand = chef ? cand_chef : cand_staff;
  pending = 1;
  Firm* f = viewed_firm();
  // The request is not cleared on this path, so the choice is made properly once a restaurant is
  // viewed; until then candidate 1 stands in.
  if (!f) {
    cand = 1;
    return;
  }
  // The draw-time choice asks about employment only once the restaurant
  // has people.
  const bool test_hired = of_cuisine || f->unit_count() > 0;
  for (i32 s = 1; s <= staff_res.count(); ++s) {
    const StaffInfo* r = staff_res[s];
    if (!r || !staff_available(s) || (chef ? r->role != kUnitChef : !is_staff_role(r->role))) continue;
    // The default choice wants a candidate of the restaurant's own cuisine.
    if (of_cuisine && !r->of_cuisine(f->cuisine_class)) continue;
    if (test_hired && is_candidate_hired(s, chef ? 0 : 2)) continue;
    cand = i16(s), pending = 0;
    break;
  }
  request = 0;
}

void ChefIn::pick_default_candidates() {
  pick_candidate(true, true);
  pick_candidate(false, true);
}

// Record 0 means none selected. With the pick requests raised and the pending flags set, both
// candidates will be looked for again.
void ChefIn::reset_selection() {
  sel_chef = sel_staff = 0;
  cand_chef = cand_staff = 0;
  cand_chef_pending = cand_staff_pending = 1;
  chef_auto_selected = staff_auto_selected = 0;
  pick_cand_chef = pick_cand_staff = 1;
}

// Group 0 asks about chefs and group 2 about staff; another group, an unknown record or a record
// of the wrong role answers false. The caller must therefore pass the group that fits the role, or
// a hired person looks free.
bool ChefIn::is_candidate_hired(i32 record, i32 group) const {
  const StaffInfo* r = staff_res[record];
  if (!r) return false;
  if (group == 0) {
    if (r->role != kUnitChef) return false;
  } else if (group == 2) {
    if (!is_staff_role(r->role)) return false;
  } else {
    return false;
  }
  return r->hired_unit() != 0;
}

// Makes the tree's buttons act as a radio group: the one at the given city, numbered from 1, and
// index, numbered from 0, keeps its state and the others pop. City 0 matches none, so it pops them
// all.
void ChefIn::pop_rest_buttons_except(i32 city, i32 index) {
  for (i32 i = 1; rest_lists && i <= rest_list_city_count; ++i) {
    if (i <= city_array.size() && city_array.is_deleted(i)) continue;
    RestListCity& c = rest_lists[size_t(i)];
    for (i32 j = 0; c.rest_buttons && j < c.count; ++j)
      if (i != city || j != index) c.rest_buttons[size_t(j)].pop();
  }
}
