// The city view's input step: the camera first, then the modal layers and
// the panels in their fixed order (a table of steps), the hotkeys, the
// tutorial's gate and the handler of the current tool; and the placing
// tools' cursor.
#include "view/city_view_input.h"

#include <iterator>

#include "api/panels_api.h"
#include "api/script_api.h"
#include "app/seams/script_seam.h"
#include "app/mouse.h"
#include "app/mouse_cursor.h"
#include "game/demo_screen.h"
#include "mesh/actor.h"
#include "scene/view3d.h"
#include "ui/dlg_sys.h"
#include "ui/pop_up_win.h"
#include "ui/txt_box_2d.h"
#include "view/cam_man.h"
#include "view/city_view.h"
#include "world/city/city_edit_menu.h"

namespace {

using IP = CityScreenPanel;
using IE = InputEntry;
using IR = InputRule;

constexpr InputStep input_step(IP p, IR r = IR::chain) { return {IE::panel, p, r}; }
// These entries are handled by their own code and not through a panel, so IP::count stands in for
// "no panel".
constexpr InputStep input_direct(IE e, IR r) { return {e, IP::count, r}; }
constexpr InputStep input_gate(IP p, IR r) { return {IE::gate, p, r}; }

// The order is the priority. A panel higher up gets the input first, and once one has taken it the
// chain panels below are not offered it. Moving a row therefore changes who wins where two panels
// overlap, and what still works under a row that ends the step.
constexpr InputStep kInputSteps[] = {
    // The modal layers: each takes the whole input.
    input_direct(IE::popup, IR::modal),
    {IE::top_bar_modal, IP::top_menu_bar, IR::modal},
    input_direct(IE::dialogs, IR::modal),
    input_step(IP::customer_dialog_select_chef_panel, IR::modal),
    input_step(IP::customer_dialog_panel, IR::modal),
    // The first part of the panel chain.
    input_step(IP::game_option_menu),
    input_step(IP::game_option_ex),
    input_step(IP::tutorial_panel),
    input_step(IP::adventure_panel),
    input_step(IP::buy_ingredients_panel),
    input_step(IP::win_lose_screen),
    input_step(IP::end_of_month_report),
    input_step(IP::recipe_research_report),
    // The full-screen reports keep the rest from the input.
    input_gate(IP::recipe_research_report, IR::end_if_visible),
    input_gate(IP::end_of_month_report, IR::end_if_held),
    input_gate(IP::win_lose_screen, IR::end_if_visible),
    // The title screens and the demo screen.
    input_step(IP::main_menu, IR::title),
    input_step(IP::select_campaign_panel, IR::title),
    input_step(IP::sand_box_panel, IR::title),
    input_step(IP::credits_screen, IR::title),
    input_direct(IE::demo_screen, IR::demo),
    input_step(IP::recipe_menu_interface),
    input_step(IP::food_menu_interface),
    // Nothing further while the camera flies into a place.
    input_gate(IP::count, IR::end_if_flying),
    // The second part of the chain.
    input_step(IP::building_resturant_rename_panel),
    input_step(IP::building_resturant_independent_panel),
    input_step(IP::building_resturant_building_detail_panel),
    input_step(IP::building_resturant_franchise_panel),
    input_step(IP::upgrade_exterior_panel),
    input_step(IP::message_panel),
    input_step(IP::item_detail_panel),
    input_step(IP::perf_detail_panel),
    input_step(IP::offer_favor_food_panel),
    input_direct(IE::city_edit_menu, IR::chain),
    input_step(IP::top_menu_bar),
    input_step(IP::chef_panel, IR::chain_while_open),
    input_step(IP::customer_panel),
    input_step(IP::performance_panel),
    input_step(IP::interior_panel),
    input_step(IP::mini_map),
    input_step(IP::restaurant_panel),
    input_step(IP::beverage_panel),
    input_step(IP::chef_assignment_panel),
    input_step(IP::cook_cont_reg_panel),
    input_step(IP::option_menu),
    input_step(IP::report_management_panel),
    input_step(IP::report_list_panel),
    input_step(IP::report_report_panel),
    input_step(IP::report_goal_panel),
    input_step(IP::report_panel),
    input_step(IP::close_firm_panel),
    input_step(IP::tips_panel),
    input_step(IP::bot_menu_bar),
};

// The value end leaves detect() at once, so the hotkeys and the current tool are skipped along
// with the remaining rows.
enum class InputPass : u8 { go_on, end };

bool input_text_focused() { return txtbox_focus != nullptr || txtbox_multi_focus != nullptr; }

bool mouse_in_panel(IP panel) {
  i32 r[4];
  // A panel that gives no rectangle counts as not under the pointer, and r is then not read.
  return panels_api().city_panel_rect(panel, r) && mouse.in_area(r[0], r[1], r[2], r[3]);
}

// Offers the input to one panel by its rule and says whether the rows below still get a turn.
// handled goes from 0 to 1 when a panel takes the input and is never set back.
InputPass offer_input_panel(const InputStep& s, u8& handled) {
  PanelsApi& panels = panels_api();
  auto take = [&] {
    if (!handled && panels.city_panel_input(s.panel, PanelInput::panel, false)) handled = 1;
  };
  switch (s.rule) {
    case IR::modal:
      if (!panels.city_panel_visible(s.panel)) return InputPass::go_on;
      // The panel's answer is ignored: a visible modal panel ends the step even if it had no use
      // for the input.
      panels.city_panel_input(s.panel, PanelInput::panel, false);
      return InputPass::end;
    case IR::chain:
      take();
      return InputPass::go_on;
    case IR::chain_while_open:
      if (panels.city_panel_open(s.panel)) take();
      return InputPass::go_on;
    case IR::title:
      take();
      // Asked after the panel has had its input, so a title screen that closes itself in take() no
      // longer ends the step.
      return panels.city_panel_visible(s.panel) ? InputPass::end : InputPass::go_on;
    default:
      return InputPass::go_on;
  }
}

// Picks the way in for each kind of entry. Popups, the top bar's modal part and dialogs end the
// step whenever they are up; the gates take no input and only decide whether to go on.
InputPass offer_input(CityView& view, const InputStep& s, u8& handled) {
  PanelsApi& panels = panels_api();
  switch (s.entry) {
    case IE::popup:
      if (!rt_popup_window[0].is_open()) return InputPass::go_on;
      rt_popup_window[0].detect();
      return InputPass::end;
    case IE::top_bar_modal:
      if (!panels.city_panel_query(CityPanelQuery::top_bar_modal_open, 0)) return InputPass::go_on;
      panels.city_panel_input(s.panel, PanelInput::sub_panel, false);
      return InputPass::end;
    case IE::dialogs:
      if (dialog_system.count() <= 0) return InputPass::go_on;
      dialog_system.detect(0);
      return InputPass::end;
    case IE::panel:
      return offer_input_panel(s, handled);
    case IE::demo_screen:
      // The screen is called even when the input is already taken, and is told so through the
      // argument. Whether it is active is asked afterwards.
      if (demo_screen.detect(handled != 0)) handled = 1;
      return demo_screen.active ? InputPass::end : InputPass::go_on;
    case IE::city_edit_menu:
      if (!handled && city_edit_menu.handle_input()) handled = 1;
      return InputPass::go_on;
    case IE::gate:
      switch (s.rule) {
        case IR::end_if_visible:
          return panels.city_panel_visible(s.panel) ? InputPass::end : InputPass::go_on;
        case IR::end_if_held:
          // Being visible is not enough for this report: the end_month_held query must also answer
          // yes.
          return panels.city_panel_visible(s.panel) && panels.city_panel_query(CityPanelQuery::end_month_held, 0)
                     ? InputPass::end
                     : InputPass::go_on;
        case IR::end_if_flying:
          // The recipe book and the food menu stand above this row in the table, so they still get
          // input during a flight.
          return view.walk.flight_started || view.walk.approach_asked || !view.walk.arrival ? InputPass::end
                                                                                            : InputPass::go_on;
        default:
          return InputPass::go_on;
      }
  }
  return InputPass::go_on;
}

// The two modes in which a panel taking the input, or lying under the pointer, does not keep the
// tool from running.
bool keeps_room_drag(i8 mode) { return mode == ViewMode::kCreateRoom || mode == ViewMode::kAdjustRoom; }

// The tutorial's gate beyond the mode test; false ends the step.
bool tutorial_lets_through(i8 mode, bool handled) {
  PanelsApi& panels = panels_api();
  ScriptApi& script = script_api();
  const i32 t = script.tutorial_id(), s = script.tutorial_step();
  // Over the tutorial's own panel the tool is stopped in every mode, the room drag modes included,
  // because this test comes before the others.
  if (mouse_in_panel(IP::tutorial_panel)) return false;
  if (!tutorial_allows_mode(t, s, mode, handled)) return false;
  if (!keeps_room_drag(mode)) {
    const bool over = mouse_in_panel(IP::top_menu_bar) || mouse_in_panel(IP::bot_menu_bar) ||
                      (panels.city_panel_visible(IP::interior_panel) && mouse_in_panel(IP::interior_panel)) ||
                      (panels.city_panel_visible(IP::tutorial_panel) && mouse_in_panel(IP::tutorial_panel));
    // With the option menu visible, lying over a bar or the interior panel does not stop the tool.
    if (over && !panels.city_panel_visible(IP::option_menu)) return false;
  }
  // In tutorial 1 the city tool works only in steps 8, 9 and 10.
  if (mode == ViewMode::kCity && t == 1 && s != 8 && s != 9 && s != 10) return false;
  return true;
}

// The tool of each mode; the editor's idle modes each call the empty one.
using ModeHandler = void (*)(CityView&);
// Indexed by the mode's number, so the order must follow the ViewMode values. The assertion below
// catches a missing or extra row, but not two rows that have changed places.
constexpr ModeHandler kModeHandlers[] = {
    [](CityView& v) { v.mode_select_city(); },
    [](CityView& v) { v.mode_select_interior(); },
    [](CityView& v) { v.mode_place_item(); },
    [](CityView& v) { v.mode_remove_item(); },
    [](CityView& v) { v.mode_move_item(); },
    [](CityView& v) { v.mode_place_item_set(); },
    [](CityView& v) { v.mode_idle(); },
    [](CityView& v) { v.mode_create_room(); },
    [](CityView& v) { v.mode_delete_room(); },
    [](CityView& v) { v.mode_adjust_room(); },
    [](CityView& v) { v.mode_editor_idle(); },
    [](CityView& v) { v.mode_place_decor(); },
    [](CityView& v) { v.mode_delete_decor(); },
    [](CityView& v) { v.mode_select_decor(); },
    [](CityView& v) { v.mode_editor_idle(); },
    [](CityView& v) { v.mode_editor_idle(); },
    [](CityView& v) { v.mode_editor_idle(); },
    [](CityView& v) { v.mode_editor_idle(); },
    [](CityView& v) { v.mode_editor_idle(); },
    [](CityView& v) { v.mode_create_city_box(); },
    [](CityView& v) { v.mode_select_city_box(); },
    [](CityView& v) { v.mode_edit_walker_emitters(); },
    [](CityView& v) { v.mode_select_walker_emitters(); },
    [](CityView& v) { v.mode_select_boundary_plane(); },
    [](CityView& v) { v.mode_show_lights(); },
    [](CityView& v) { v.mode_show_normals(); },
};
static_assert(std::size(kModeHandlers) == ViewMode::kLastEditor + 1);

}  // namespace

std::span<const InputStep> city_input_steps() { return kInputSteps; }

// Says whether a tool may run at this point of the tutorial. Picking in the city or the interior
// needs input that no panel took, placing, moving and room drawing are always allowed, and modes
// not listed are refused.
bool tutorial_allows_mode(i32 tutorial, i32 step, i32 mode, bool panel_took_input) {
  const i32 t = tutorial, s = step;
  switch (mode) {
    case ViewMode::kCity:
    case ViewMode::kSelectInterior:
      return !panel_took_input;
    case ViewMode::kPlaceItem:
    case ViewMode::kMoveItem:
    case ViewMode::kPlaceItemSet:
    case ViewMode::kIdle:
    case ViewMode::kCreateRoom:
    case ViewMode::kAdjustRoom:
      return true;
    case ViewMode::kRemoveItem:
      // Removing is open in tutorial 4 at step 2, in tutorial 3 at step 6, and from tutorial 6 on
      // at any step.
      return (t == 4 && s == 2) || (t == 3 && s == 6) || t >= 6;
    case ViewMode::kDeleteRoom:
      // Only in tutorial 6. A click that a panel took is refused at step 8 and let through at the
      // other steps.
      return t == 6 && (!panel_took_input || s != 8);
    default:
      return false;
  }
}

i32 CityView::hotkeys_blocked() { return panels_api().city_panel_query(CityPanelQuery::pop_up_open, 0); }

// Tells whether a title screen or the demo screen is up. detect() then leaves the camera alone and
// key_speed ignores its keys.
bool CityView::blocking_screen_up() {
  PanelsApi& panels = panels_api();
  return panels.city_panel_visible(IP::main_menu) || panels.city_panel_visible(IP::select_campaign_panel) ||
         panels.city_panel_visible(IP::sand_box_panel) || panels.city_panel_visible(IP::credits_screen) ||
         demo_screen.active;
}

void CityView::detect() {
  // The camera's own movement comes first, so the follow step below works from the camera
  // installed this frame.
  if (cam_man && cam_man->process() && view3d) view3d->set_camera(&cam_man->current);
  const bool following = camera_follow_unit(follow_unit, follow_distance, installed_camera().v_dir);
  bool scrolled = false;
  // Rotating stays possible while a unit is followed. Zooming and scrolling do not, as they would
  // pull against the follow.
  if (view3d && cam_man && walk.arrival && !blocking_screen_up()) {
    rotate();
    if (!following) {
      zoom();
      // The scroll step is told whether a text box has the focus, since keys pressed then belong
      // to the text.
      scroll(input_text_focused());
      scrolled = true;
    }
  }
  // A frame without the scroll step ends a scroll as a frame without input
  // does: the pointer may have left the edge meanwhile.
  if (!scrolled) scroll_clock = 0;

  u8 handled = 0;
  for (const InputStep& s : kInputSteps)
    if (offer_input(*this, s, handled) == InputPass::end) return;

  const bool tutorial = script_seam().tutorial_running();
  // Hotkeys need an input nobody took, no focused text box, no running tutorial and no open pop
  // up.
  if (!handled && !input_text_focused() && !tutorial && hotkeys_blocked() == 0) detect_hotkeys();
  const i8 m = mode.get();
  // Normally a panel that took the input ends the step here. The room drag modes go on, and during
  // a tutorial the next test decides.
  if (handled && !tutorial && !keeps_room_drag(m)) return;
  if (tutorial && !tutorial_lets_through(m, handled != 0)) return;

  update_placement_cursor();
  // Only within this window does set_info_text accept text, so the hint line can come from the
  // mode handler alone.
  info_enabled = 1;
  // A mode below 0 or past the table runs no tool.
  if (m >= 0 && m < i8(std::size(kModeHandlers))) kModeHandlers[m](*this);
  info_enabled = 0;
}

// Shows the preview and its arrows while the pointer is over the scene and hides them over a
// panel, changing the mouse cursor to match. It runs before the tool's handler, and only for the
// three modes that carry a preview.
void CityView::update_placement_cursor() {
  const i8 m = mode.get();
  if (m != ViewMode::kPlaceItem && m != ViewMode::kMoveItem && m != ViewMode::kPlaceItemSet) return;
  PanelsApi& panels = panels_api();
  bool over = false;
  // With the option menu up during a tutorial the panels are not tested, so the pointer counts as
  // being over the scene.
  if (!(script_seam().tutorial_running() && panels.city_panel_visible(IP::option_menu)))
    for (IP p : {IP::interior_panel, IP::top_menu_bar, IP::bot_menu_bar})
      if (panels.city_panel_visible(p) && mouse_in_panel(p)) over = true;
  const u8 shown = over ? 0 : 1;
  auto show_slot = [&](i32 slot) {
    // Slots of 0 or less mean that there is no preview actor, and an empty slot in the list is
    // passed over.
    if (Actor* a = slot > 0 ? view_actor_list[slot] : nullptr) a->set_shown(shown);
  };
  auto show_arrows = [&] {
    if (arrows_actor) arrows_actor->set_shown(shown);
  };
  auto show_set = [&] {
    for (i32 slot : set_preview_actors) show_slot(slot);
  };
  switch (m) {
    case ViewMode::kPlaceItem:
      mouse_cursor.set_cursor(over ? 1 : 4);
      show_slot(preview_actor);
      show_arrows();
      break;
    case ViewMode::kMoveItem:
      // Cursor 5 needs something being carried and the pointer off the panels; both other cases
      // show cursor 2.
      mouse_cursor.set_cursor(over || !(carrying_item || carrying_set) ? 2 : 5);
      if (carrying_item) {
        show_slot(preview_actor);
        show_arrows();
      }
      if (carrying_set) {
        show_set();
        show_arrows();
      }
      // Bounded by the array's size as well as by the count, so a larger rider_count cannot read
      // past the end.
      for (i32 i = 0; i < rider_count && i < kMaxRiders; ++i) show_slot(rider_preview_actors[i]);
      break;
    // Only kPlaceItemSet gets here, because the test at the top has let just three modes through.
    default:
      mouse_cursor.set_cursor(over ? 1 : 4);
      show_set();
      show_arrows();
      break;
  }
}
