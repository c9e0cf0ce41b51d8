// The city view's hotkeys: the frame's key code turned into a command (game
// speed, the menus, the city map, the reports, the recipe book and food
// menu, the staff and customer panels, the restaurants, storeys and walls)
// through a table of keys; then the hidden key combinations.
#include <iterator>

#include "api/panels_api.h"
#include "app/seams/script_seam.h"
#include "app/key_translate.h"
#include "app/mouse.h"
#include "app/sys.h"
#include "game/game.h"
#include "view/cam_man.h"
#include "view/city_view.h"
#include "world/city/city.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/group.h"
#include "world/food/mysterious_item_array.h"

namespace {

using HP = CityScreenPanel;
using Op = CityPanelOp;
using Q = CityPanelQuery;

// The function and page keys are multiples of 256, so they cannot collide with the one-byte
// letters and digits in the table. F1 to F10 go up in steps of 256 but F11 does not follow on from
// F10, so a code cannot be worked out from the key's number.
constexpr u32 kF1 = 15104, kF2 = 15360, kF3 = 15616, kF4 = 15872, kF5 = 16128, kF6 = 16384, kF7 = 16640, kF8 = 16896,
              kF9 = 17152, kF10 = 17408, kF11 = 22272, kF12 = 22528;
constexpr u32 kPageUp = 18688, kPageDown = 20736, kEscape = 27, kSpace = 32;
constexpr float kCashGift = 100000.0f;

void hotkey_op(Op o, i32 a = 0, i32 b = 0) { panels_api().city_panel_op(o, a, b); }
i32 hotkey_query(Q q) { return panels_api().city_panel_query(q, 0); }
bool hotkey_visible(HP p) { return panels_api().city_panel_visible(p); }
bool hotkey_open(HP p) { return panels_api().city_panel_open(p); }

bool hotkey_shift() { return (mouse.event_modifiers & key_mod::kShift) != 0; }
// The number of the tutorial the event script last started.
i32 tutorial_number() { return i16(game.tutorial_level); }
bool tutorial_1_or_2() { return tutorial_number() == 1 || tutorial_number() == 2; }

// Called before a key opens its own panel. In the reverse order the new panel would be up when the
// others are being closed.
void close_panels(CityView& v) { v.close_interfaces(true, true, false); }

// Out to the city map over the viewed restaurant.
void out_to_restaurant(CityView& v) {
  Firm* f = v.get_viewed_firm();
  if (!f) return;
  // The city is set before the flight, which goes to a building in it. The follow is stopped too,
  // since a followed unit would keep steering the camera.
  v.set_city(f->city_no);
  v.fly_to_building(f->record_no, false, false);
  v.stop_following_unit(0);
}

bool in_game_mode(const CityView& v) { return v.current_mode().is_game_mode(); }

// Page Up and Down: another storey when the bottom bar's button lets it,
// the camera then brought into it.
void change_storey(CityView& v, i32 by) {
  // The floor is only needed for its number: by is added to floor_no, so Page Up on floor 2 asks
  // for floor 3.
  Floor* s = v.get_floor();
  if (!s) return;
  // The bar's button decides whether there is a storey to go to, so no bounds are checked here.
  if (!hotkey_query(by > 0 ? Q::bot_bar_storey_up : Q::bot_bar_storey_down)) return;
  v.enter_firm_floor(v.building, s->floor_no + by);
  // Taken after the new floor is entered. The limit is applied to a copy, and the camera then
  // glides from where it is to the limited place instead of jumping.
  const Camera3D from = v.installed_camera();
  Camera3D to = from;
  v.limit_camera(to);
  if (v.cam_man) v.cam_man->start_move(from, to);
  v.stop_following_unit(0);
}

void game_option_page(CityView& v, i32 page) {
  // A key opens its page when the menu is hidden, closes the menu when that page is already up,
  // and otherwise changes the page. With page 1 showing, L (page 0) closes the menu and shows it
  // again on page 0, while S closes it.
  if (!hotkey_visible(HP::game_option_menu)) {
    close_panels(v);
    hotkey_op(Op::game_option_menu_set_page, page);
    hotkey_op(Op::game_option_menu_show);
  } else if (hotkey_query(Q::game_option_menu_page) == page) {
    hotkey_op(Op::game_option_menu_close);
  } else {
    // The page is set while the menu is closed, in the same order as a first opening: page first,
    // then show.
    hotkey_op(Op::game_option_menu_close);
    hotkey_op(Op::game_option_menu_set_page, page);
    hotkey_op(Op::game_option_menu_show);
  }
}

// The report window's reports page on a kind.
void reports_page(CityView& v, i32 kind) {
  // Pressing the key of the report already on show closes the window. Another kind, or another
  // page of the window, fails the test and goes on to the opening below.
  if (hotkey_visible(HP::report_report_panel) && hotkey_query(Q::report_page) == 2 &&
      hotkey_query(Q::report_kind) == kind) {
    hotkey_op(Op::report_close);
    return;
  }
  close_panels(v);
  hotkey_op(Op::report_build_firm_list);
  hotkey_op(Op::report_set_page, 2);
  hotkey_op(Op::report_clear_byte);
  hotkey_op(Op::report_open);
  // Read before any branch sets a new kind, since the choice below depends on the kind being left.
  const i32 was = hotkey_query(Q::report_kind);
  switch (kind) {
    case 0:
    case 5:
      hotkey_op(Op::report_set_kind, kind);
      // Kinds 0 and 5 start at entry 0 and return from here, so they skip the
      // report_build_sections at the end; kind 5 builds its graph section instead.
      hotkey_op(Op::report_clear_page_byte);
      hotkey_op(Op::report_set_entry, 0);
      if (kind == 5) hotkey_op(Op::report_build_graph_section);
      return;
    case 4:
      // Kind 4 has a selected entry of its own. The current entry is handed over to be kept before
      // the kind changes, then the entry kept for kind 4 is put back. Leaving kind 4 does the same
      // the other way round in the default case.
      hotkey_op(Op::report_keep_entry, hotkey_query(Q::report_entry));
      hotkey_op(Op::report_set_kind, 4);
      hotkey_op(Op::report_set_entry, hotkey_query(Q::report_entry_kept_4));
      break;
    default:
      // Going from kind 4 to kind 3 is the exception to the exchange of entries: it starts at
      // entry 0 and keeps nothing.
      if (was == 4 && kind == 3) {
        hotkey_op(Op::report_set_kind, 3);
        hotkey_op(Op::report_set_entry, 0);
      } else if (was == 4) {
        hotkey_op(Op::report_keep_entry_4, hotkey_query(Q::report_entry));
        hotkey_op(Op::report_set_kind, kind);
        hotkey_op(Op::report_set_entry, hotkey_query(Q::report_entry_kept));
      } else {
        // Between the kinds other than 4 the selected entry is left as it is.
        hotkey_op(Op::report_set_kind, kind);
      }
      break;
  }
  // Comes last because the kind and the entry have to be settled before the sections are built.
  hotkey_op(Op::report_build_sections);
}

void key_walls(CityView& v) {
  if (!v.get_viewed_firm()) return;
  // Swaps 0 and 2: 2 - 0 = 2 and 2 - 2 = 0. A value of 1 would stay 1.
  v.wall_mode = u8(2 - v.wall_mode);
  v.refresh(1);
  v.release_upgrade_actors();
}

void key_space(CityView& v) {
  City* c = v.get_city();
  // Stepping needs a city with at least one firm, and is held back while either of these panels is
  // up.
  if (hotkey_visible(HP::cook_cont_reg_panel) || hotkey_open(HP::adventure_panel) || !c || c->firm_count() == 0) return;
  // Space goes to the next firm and Shift with Space to the previous one.
  hotkey_op(hotkey_shift() ? Op::top_bar_prev_firm : Op::top_bar_next_firm);
}

void key_speed(i32 level, i32 resume) {
  // Speed keys are ignored on the title screens and the demo screen. The digits 1 to 4 pass their
  // own level; 0 and P both pass level 0 and differ only in resume, 1 for the digit and 0 for P.
  if (!CityView::blocking_screen_up()) panels_api().set_game_speed(level, resume);
}

void key_options(CityView& v) {
  // A second press closes the window and leaves before close_panels, so nothing else is touched.
  if (hotkey_visible(HP::game_option_ex)) {
    hotkey_op(Op::game_option_ex_close);
    return;
  }
  close_panels(v);
  hotkey_op(Op::game_option_ex_open, 2);
}

void key_pause_menu(CityView& v) {
  if (hotkey_visible(HP::option_menu)) {
    hotkey_op(Op::option_menu_hide);
    return;
  }
  // While a tutorial runs the other panels stay open beneath the menu.
  if (!script_seam().tutorial_running()) close_panels(v);
  hotkey_op(Op::option_menu_load_bitmaps);
  hotkey_op(Op::option_menu_show);
}

void key_city_map(CityView& v) {
  if (hotkey_open(HP::mini_map)) {
    hotkey_op(Op::mini_map_hide);
    return;
  }
  // The view leaves the restaurant only if one is being viewed in a game mode; otherwise the map
  // opens over whatever is shown.
  if (in_game_mode(v) && v.get_viewed_firm()) out_to_restaurant(v);
  close_panels(v);
  hotkey_op(Op::mini_map_open_city_map);
  hotkey_op(Op::mini_map_show);
}

void key_adventures(CityView& v) {
  // The key does nothing during a tutorial or while game.stage is 0.
  if (script_seam().tutorial_running() || game.stage == 0) return;
  if (hotkey_open(HP::adventure_panel)) {
    hotkey_op(Op::adventure_close);
    return;
  }
  close_panels(v);
  if (in_game_mode(v) && v.get_viewed_firm()) out_to_restaurant(v);
  hotkey_op(Op::adventure_set_open);
  hotkey_op(Op::adventure_open);
}

void key_goals(CityView& v) {
  // All three must hold for the key to close the window. With the window open on another page, or
  // on the other goal view, the key moves it to the goals instead.
  if (hotkey_visible(HP::report_panel) && hotkey_query(Q::report_page) == 3 && hotkey_query(Q::goal_view) == 1) {
    hotkey_op(Op::report_close);
    return;
  }
  close_panels(v);
  hotkey_op(Op::report_build_firm_list);
  hotkey_op(Op::report_set_page, 3);
  hotkey_op(Op::report_clear_byte);
  hotkey_op(Op::report_open);
  hotkey_op(Op::goal_scroll_to_latest);
  hotkey_op(Op::goal_set_view, 1);
}

void key_report_window(CityView& v) {
  // Unlike the goals key this one closes the window whatever its page is, and on opening sets no
  // page.
  if (hotkey_visible(HP::report_panel)) {
    hotkey_op(Op::report_close);
    return;
  }
  close_panels(v);
  hotkey_op(Op::report_build_firm_list);
  hotkey_op(Op::report_open);
}

void key_recipes(CityView& v) {
  if (hotkey_open(HP::recipe_menu_interface)) {
    hotkey_op(Op::recipe_close);
    hotkey_op(Op::recipe_reset);
    // The bottom bar's button is set by hand on both paths, 0 on closing and 1 on opening, or it
    // would no longer match the panel.
    hotkey_op(Op::bot_bar_recipe_button, 0);
    return;
  }
  close_panels(v);
  hotkey_op(Op::recipe_open_for_selected_firm);
  hotkey_op(Op::recipe_set_open);
  hotkey_op(Op::bot_bar_recipe_button, 1);
}

void key_food_menu(CityView& v) {
  if (!in_game_mode(v)) return;
  if (hotkey_open(HP::food_menu_interface)) {
    // The page buttons and sub panels are put away before the menu that holds them.
    hotkey_op(Op::food_menu_hide_page_buttons);
    hotkey_op(Op::food_menu_close_sub_panels);
    hotkey_op(Op::food_menu_close);
    hotkey_op(Op::food_menu_clear_sub_page);
    hotkey_op(Op::food_menu_stamp);
    hotkey_op(Op::bot_bar_food_menu_button, 0);
    return;
  }
  close_panels(v);
  hotkey_op(Op::food_menu_open);
  hotkey_op(Op::food_menu_set_open);
  hotkey_op(Op::bot_bar_food_menu_button, 1);
}

void key_overview(CityView& v) {
  if (hotkey_open(HP::restaurant_panel)) {
    hotkey_op(Op::restaurant_panel_hide);
    return;
  }
  // The panel's mode, city and entry are chosen before it is opened. In a view mode that is
  // neither normal nor a game mode they keep their last values.
  if (v.current_mode().is_normal()) {
    hotkey_op(Op::restaurant_panel_set_mode, 0);
  } else if (in_game_mode(v)) {
    hotkey_op(Op::restaurant_panel_set_mode, 1);
    hotkey_op(Op::restaurant_panel_enable_switch);
    hotkey_op(Op::restaurant_panel_set_city, v.city);
    City* c = v.get_city();
    Firm* f = v.get_viewed_firm();
    if (c && f)
      for (i32 i = 1; i <= c->firm_count(); ++i)
        if (c->firms[size_t(i - 1)] == f->record_no) {
          // Entries count from 1 while c->firms counts from 0: a firm found at firms[2] is
          // selected as entry 3. If the viewed firm is not in the list, no entry is set.
          hotkey_op(Op::restaurant_panel_set_entry, i);
          break;
        }
  }
  close_panels(v);
  hotkey_op(Op::restaurant_panel_open);
  hotkey_op(Op::restaurant_panel_show);
}

void key_staff(CityView& v) {
  if (!in_game_mode(v)) return;
  // The staff key opens and closes in turn, with the bar's button set to match each time.
  if (!hotkey_open(HP::chef_panel)) {
    close_panels(v);
    hotkey_op(Op::bot_bar_staff_button, 1);
    hotkey_op(Op::chef_select_staff);
    hotkey_op(Op::chef_open);
    return;
  }
  hotkey_op(Op::bot_bar_staff_button, 0);
  hotkey_op(Op::chef_close);
  hotkey_op(Op::chef_stamp);
}

void key_customers(CityView& v) {
  if (!in_game_mode(v)) return;
  if (hotkey_open(HP::customer_panel)) {
    hotkey_op(Op::customer_close);
    hotkey_op(Op::customer_stamp);
    return;
  }
  close_panels(v);
  // The bitmaps are loaded before the panel is opened, as in key_pause_menu.
  hotkey_op(Op::customer_load_bitmaps);
  hotkey_op(Op::customer_set_open);
  hotkey_op(Op::customer_open_with_list);
}

// Which keys the tutorials leave out.
enum class KeyGate : u8 { none, not_tutorial_1, not_tutorial_1_or_2, not_tutorial_1_or_2_no_shift };

// One key and what it does. The gate is asked only after the key has matched, and 0 in other means
// that there is no second code.
struct HotkeyRow {
  u32 key, other;  // the codes of the key (a letter in both cases)
  KeyGate gate;
  void (*act)(CityView&);
};

// The first matching row is used, so a code entered twice would reach only its upper row. The
// report keys pass their kind: F8 to F11 give 0 to 3, G gives 4 and F12 gives 5.
constexpr HotkeyRow kHotkeys[] = {
    {'W', 'w', KeyGate::none, key_walls},
    {kSpace, 0, KeyGate::none, key_space},
    {kPageUp, 0, KeyGate::none, [](CityView& v) { change_storey(v, 1); }},
    {kPageDown, 0, KeyGate::none, [](CityView& v) { change_storey(v, -1); }},
    {'1', 0, KeyGate::none, [](CityView&) { key_speed(1, 0); }},
    {'2', 0, KeyGate::none, [](CityView&) { key_speed(2, 0); }},
    {'3', 0, KeyGate::none, [](CityView&) { key_speed(3, 0); }},
    {'4', 0, KeyGate::none, [](CityView&) { key_speed(4, 0); }},
    {'0', 0, KeyGate::none, [](CityView&) { key_speed(0, 1); }},
    {'P', 'p', KeyGate::none, [](CityView&) { key_speed(0, 0); }},
    {'O', 'o', KeyGate::none, key_options},
    {'S', 's', KeyGate::none, [](CityView& v) { game_option_page(v, 1); }},
    {'L', 'l', KeyGate::none, [](CityView& v) { game_option_page(v, 0); }},
    {kEscape, 0, KeyGate::none, key_pause_menu},
    {'M', 'm', KeyGate::none, key_city_map},
    {'A', 'a', KeyGate::none, key_adventures},
    {kF1, 0, KeyGate::not_tutorial_1_or_2, key_goals},
    {kF2, 0, KeyGate::not_tutorial_1_or_2, key_report_window},
    {kF3, 0, KeyGate::not_tutorial_1, key_recipes},
    {kF4, 0, KeyGate::not_tutorial_1, key_food_menu},
    {kF5, 0, KeyGate::not_tutorial_1_or_2, key_overview},
    {kF6, 0, KeyGate::not_tutorial_1_or_2, key_staff},
    {kF7, 0, KeyGate::not_tutorial_1_or_2, key_customers},
    {kF8, 0, KeyGate::not_tutorial_1_or_2, [](CityView& v) { reports_page(v, 0); }},
    {kF9, 0, KeyGate::not_tutorial_1_or_2, [](CityView& v) { reports_page(v, 1); }},
    {kF10, 0, KeyGate::not_tutorial_1_or_2_no_shift, [](CityView& v) { reports_page(v, 2); }},
    {kF11, 0, KeyGate::not_tutorial_1_or_2, [](CityView& v) { reports_page(v, 3); }},
    {'G', 'g', KeyGate::not_tutorial_1_or_2_no_shift, [](CityView& v) { reports_page(v, 4); }},
    {kF12, 0, KeyGate::not_tutorial_1_or_2_no_shift, [](CityView& v) { reports_page(v, 5); }},
};

// Says whether a row may act now. With the last gate Shift shuts the key as well, so Shift with
// F10, F12 or G opens no report.
bool gate_open(KeyGate gate) {
  switch (gate) {
    case KeyGate::none:
      return true;
    case KeyGate::not_tutorial_1:
      return tutorial_number() != 1;
    case KeyGate::not_tutorial_1_or_2:
      return !tutorial_1_or_2();
    case KeyGate::not_tutorial_1_or_2_no_shift:
      return !tutorial_1_or_2() && !hotkey_shift();
  }
  return false;
}

// The stroke is the letter, case ignored, with exactly these modifiers.
bool combination(u16 letter, u32 modifiers) {
  // A key code of 0 means no stroke this frame, and is turned away before the translation.
  return mouse.key_code != 0 &&
         translate_key(mouse.key_code, mouse.event_modifiers, letter, modifiers | key_flags::kLowerWanted) != 0;
}

void hidden_combinations() {
  // The four combinations with Shift and Alt or Ctrl and Alt are tested one by one, with no early
  // exit, and apart from the key table.
  constexpr u32 kShiftAlt = key_flags::kShift | key_flags::kAlt;
  constexpr u32 kCtrlAlt = key_flags::kCtrl | key_flags::kAlt;
  if (combination('W', kShiftAlt)) game.inc_sandbox2_counter();
  if (combination('C', kShiftAlt))
    if (Group* g = group_array[1]) g->change_cash(kCashGift);
  if (combination('E', kCtrlAlt)) {
    hotkey_op(Op::upgrade_exterior_toggle_list_flag);
    // The list goes back to its start before it is rebuilt, because the toggled flag can change
    // what it holds and an old position may no longer fit.
    hotkey_op(Op::upgrade_exterior_set_list_pos, 0);
    hotkey_op(Op::upgrade_exterior_rebuild_list);
  }
  if (combination('A', kCtrlAlt)) mysterious_item_array.add_all(1);
  // This one also needs dev_city_switch; the others work without it.
  if (dev_city_switch && combination('V', kShiftAlt)) game.check_goals(1);
}

}  // namespace

// Runs the row of the frame's key and then the hidden combinations. Returns the key code whether
// or not a row matched or its gate was open, and 0 when there was no key or present_hold is set.
u32 CityView::detect_hotkeys() {
  if (present_hold != 0) return 0;
  const u32 key = mouse.key_char;
  if (key != 0)
    for (const HotkeyRow& row : kHotkeys)
      if (key == row.key || (row.other && key == row.other)) {
        // A shut gate still ends the search: the key is known but does nothing.
        if (gate_open(row.gate)) row.act(*this);
        break;
      }
  hidden_combinations();
  return key;
}
