// The staff panel's input: the fixed order of its tests, the command
// buttons that open and close the command pages, hiring, firing and the
// salary.
#include <array>
#include <span>
#include <string>

#include "app/interface_texts.h"
#include "app/mouse.h"
#include "app/sys.h"
#include "core/camera3d.h"
#include "game/tables/model_res.h"
#include "game/tables/staff_res.h"
#include "game/tables/unit_res.h"
#include "play/panels/people/chef_in.h"
#include "play/panels/people/chef_in_util.h"
#include "ui/seams/ui_sound_seam.h"
#include "view/city_view.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/group.h"
#include "world/traffic/traffic_types.h"
#include "world/unit/unit.h"
#include "world/unit/unit_chef.h"

using namespace chefin;

namespace {

constexpr u32 kEscapeKey = 27, kSkillTableKey = 105;
constexpr i16 kMaleStaffClass = 5, kFemaleStaffClass = 10;

const char* role_name(i32 role) { return unit_res.has_id(role) ? unit_res.get_name(role, 0) : ""; }

// The pairs of a command page's yes and no buttons.
struct Pair {
  Button2D* yes;
  Button2D* no;
  void disable() const { yes->disable(), no->disable(); }
  void enable() const { yes->enable(), no->enable(); }
};

// A command button of the bar, its page and its yes and no buttons.
struct ChefCommand {
  Button2D* button;
  i16 view;
  Pair pair;
};

// Hire first, then the commands the bar's buttons toggle.
std::array<ChefCommand, 7> chef_commands(ChefIn& p) {
  // Hire has to stay first, because command_buttons skips the first entry and handles it on its
  // own. The entries point into the panel and are built anew for each use.
  return {
      {{&p.btn_hire, ChefIn::VIEW_HIRE, {&p.btn_hire_yes, &p.btn_hire_no}},
       {&p.btn_fire, ChefIn::VIEW_FIRE, {&p.btn_fire_yes, &p.btn_fire_no}},
       {&p.btn_raise, ChefIn::VIEW_RAISE, {&p.btn_raise_yes, &p.btn_raise_no}},
       {&p.btn_transfer, ChefIn::VIEW_TRANSFER, {&p.btn_transfer_yes, &p.btn_transfer_no}},
       {&p.btn_take_apprentice, ChefIn::VIEW_TAKE_APPRENTICE, {&p.btn_take_apprentice_yes, &p.btn_take_apprentice_no}},
       {&p.btn_release_apprentice,
        ChefIn::VIEW_RELEASE_APPRENTICE,
        {&p.btn_release_apprentice_yes, &p.btn_release_apprentice_no}},
       {&p.btn_item, ChefIn::VIEW_ITEM, {&p.btn_item_yes, &p.btn_item_no}}}};
}

}  // namespace

UnitStaff* ChefIn::tab_person(bool as_chef) const {
  if (as_chef) return tab == TAB_CHEF ? chef_at(sel_chef) : nullptr;
  return tab == TAB_CHEF ? chef_at(sel_chef) : tab == TAB_STAFF ? staff_at(sel_staff) : nullptr;
}

// Starts the raise page at the person's present salary, from which salary_step counts. Without a
// firm, staff or a selected person, new_salary keeps its old value.
void ChefIn::load_new_salary() {
  Firm* f = viewed_firm();
  if (!f || f->unit_count() < 1) return;
  if (UnitStaff* s = tab_person(false)) new_salary = s->staff.salary;
}

// Has to run before view changes, since it finds the command to leave by comparing with view. From
// the main page it disables the yes and no buttons of the other commands, and those of btn_item
// even when that is the one entered. From a command page it releases only that page's button and
// disables its pair.
void ChefIn::leave_pending_command(Button2D& entering) {
  const std::array<ChefCommand, 7> commands = chef_commands(*this);
  if (view == VIEW_MAIN) {
    for (const ChefCommand& c : commands)
      if (c.button != &entering || c.button == &btn_item) c.pair.disable();
    return;
  }
  for (const ChefCommand& c : commands)
    if (c.view == view) {
      c.button->pop();
      c.pair.disable();
    }
}

// From the list tab, hiring needs a viewed firm and moves to the chef tab; otherwise the tab is
// kept. Either way view is set before the refreshes, because refresh_preview chooses between
// candidate and staff member by it.
void ChefIn::enter_hire() {
  staff_res.refresh_candidates(true);
  if (tab == TAB_LIST) {
    if (!viewed_firm()) {
      btn_hire.pop();
      return;
    }
    btn_staff_tab.pop(), btn_chef_tab.push();
    btn_hire_yes.enable(), btn_hire_no.enable();
    view = VIEW_HIRE;
    tab = TAB_CHEF;
    pick_cand_chef = pick_cand_staff = 1;
    pick_default_candidates();
    refresh_skill_lists();
    refresh_preview();
    build_hire_list();
    return;
  }
  if (view == VIEW_MAIN || view == VIEW_FIRE || view == VIEW_RAISE || view == VIEW_TRANSFER || view == VIEW_INVENTORY)
    btn_cycle_invent.disable();
  leave_pending_command(btn_hire);
  btn_hire_yes.enable(), btn_hire_no.enable();
  view = VIEW_HIRE;
  pick_cand_chef = pick_cand_staff = 1;
  pick_default_candidates();
  refresh_preview();
  build_hire_list();
  auto_select();
  refresh_skill_lists();
}

// A press on the button of the open page goes back to the main page; any other opens its page
// after leaving the current one. A hit returns true with consumed set, so input stops there.
bool ChefIn::command_buttons(bool* consumed) {
  *consumed = true;
  if (btn_hire.detect()) {
    if (view == VIEW_HIRE) {
      view = VIEW_MAIN;
      refresh_preview();
      build_hire_list();
      auto_select();
      refresh_skill_lists();
    } else {
      enter_hire();
    }
    return true;
  }
  const std::array<ChefCommand, 7> commands = chef_commands(*this);
  // Hire has its own handling above.
  for (const ChefCommand& t : std::span(commands).subspan(1)) {
    if (!t.button->detect()) continue;
    if (view == t.view) {
      view = VIEW_MAIN;
      t.pair.disable();
      if (t.view == VIEW_TRANSFER) refresh_skill_lists();
      return true;
    }
    leave_pending_command(*t.button);
    switch (t.view) {
      case VIEW_RAISE:
        view = VIEW_RAISE;
        t.pair.enable();
        load_new_salary();
        break;
      case VIEW_TRANSFER:
        view = VIEW_TRANSFER;
        t.pair.enable();
        btn_hire_yes.disable(), btn_hire_no.disable();
        break;
      case VIEW_TAKE_APPRENTICE:
        t.pair.enable();
        btn_release_apprentice_yes.disable(), btn_release_apprentice_no.disable();
        view = VIEW_TAKE_APPRENTICE;
        break;
      case VIEW_ITEM:
        build_item_buttons();
        view = VIEW_ITEM;
        break;
      // Firing and releasing an apprentice come here, as they need no more than their buttons and
      // the page.
      default:
        t.pair.enable();
        view = t.view;
        break;
    }
    return true;
  }
  *consumed = false;
  return false;
}

// Checks the candidate again, then whether the firm can hire the role and has a start spot for it,
// and only then creates the unit, so a refused hire leaves none behind. A refusal also returns
// true, so the click is used up.
bool ChefIn::hire_yes() {
  Firm* f = viewed_firm();
  const bool chef = tab == TAB_CHEF;
  if (tab == TAB_LIST) return final_tests();
  if ((chef ? cand_chef_pending : cand_staff_pending) || !f) return true;
  i16& cand = chef ? cand_chef : cand_staff;
  const StaffInfo* r = staff_res[cand];
  // Taken since it was picked (or no longer offered): never hire twice.
  if (!r || r->hired_unit() != 0 || !staff_available(cand) || (chef ? r->role != kUnitChef : !is_staff_role(r->role))) {
    (chef ? pick_cand_chef : pick_cand_staff) = 1;
    return true;
  }
  const i32 role = r->role;
  if (!f->can_hire_staff(role)) {
    popup_1.set_text(chef ? txt_chefin.get_text("CHEFIN", 21) : txt_chefin.get_text("CHEFIN", 24, role_name(role)));
    popup_1.open();
    return true;
  }
  i32 x = 0, y = 0, room = 0;
  u16 storey = 0;
  if (!f->find_staff_start_spot(role, x, y, storey, room) || !floor_array[storey]) return true;
  UnitLook look;
  if (chef) {
    // A chef with head 0 is a unique figure, and body is then the number of its unique model;
    // otherwise body and head are two models put together, as in refresh_preview.
    if (r->head == 0) {
      look.unique_model = u16(r->body);
      if (const ModelUniqueInfo* m = model_res.get_unique(r->body)) look.model_class = u16(m->model_class);
    } else {
      look.model = u16(r->body);
      look.model_set = u16(r->head);
      if (const ModelBodyInfo* m = model_res.get_body(r->body)) look.model_class = u16(m->model_class);
    }
  } else {
    look.model_class = r->gender == 'M' ? kMaleStaffClass : kFemaleStaffClass;
    look.model_set = u16(r->head);
    look.model = u16(r->body);
  }
  u8 image[UnitLook::kSize];
  look.to_image(image);
  Floor* target = floor_array[storey];
  const u16 unit = target->create_unit(role, x, y, image, u16(r->id), 0, 0);
  (chef ? sel_chef : sel_staff) = i16(unit);
  // The view follows a new chef to another floor, but only to one numbered above 0. The camera
  // moves from where it is installed to a copy that limit_camera has adjusted.
  if (chef && city_view.get_floor() != target && target->floor_no > 0) {
    city_view.enter_firm_floor(city_view.building, target->floor_no);
    const Camera3D from = city_view.installed_camera();
    Camera3D to = from;
    city_view.limit_camera(to);
    if (city_view.cam_man) city_view.cam_man->start_move(from, to);
  }
  if (chef) {
    if (UnitChef* ch = chef_at(unit)) {
      popup_1.set_text(txt_chefin.get_text("CHEFIN", 22, ch->get_name()));
      popup_1.open();
    }
  } else if (UnitStaff* s = staff_at(unit)) {
    popup_1.set_text(txt_chefin.get_text("CHEFIN", 25, s->get_name(), role_name(role)));
    popup_1.open();
  }
  (chef ? cand_chef_pending : cand_staff_pending) = step_candidate(chef, 1) ? 0 : 1;
  (chef ? chef_auto_selected : staff_auto_selected) = 0;
  // These follow step_candidate, so they show the next candidate and a list without the one just
  // hired. When no one is left the pending flag is 1: refresh_preview then shows no figure and a
  // further yes returns at once.
  refresh_skill_lists();
  refresh_preview();
  build_hire_list();
  return true;
}

// Removes the selected person from their floor and selects the next one of the tab. A chef with
// the staff flag, or anyone not manageable, is passed over silently, though the click is used up.
bool ChefIn::fire_yes() {
  Firm* f = viewed_firm();
  if (view != VIEW_FIRE || !f || tab == TAB_LIST) return true;
  const bool chef = tab == TAB_CHEF;
  i16& sel = chef ? sel_chef : sel_staff;
  i16& pos = chef ? sel_chef_pos : sel_staff_pos;
  if (chef)
    if (UnitChef* ch = chef_at(sel); ch && ch->has_staff_flag()) return true;
  if (sel <= 0) return true;
  Unit* u = unit_at(sel);
  if (!u) return true;
  UnitStaff* s = chef ? u->as_chef() : u->as_staff();
  if (!s || !s->is_manageable()) return true;
  // Copied before the removal, as the message needs the name once the unit is gone.
  const std::string name = s->get_name();
  Floor* storey = floor_array[u->f.floor];
  const i32 at = storey ? storey->find_unit(u16(sel)) : 0;
  u->end_task(1);
  if (at) {
    storey->del_unit(at);
    // Told only once the person is gone.
    if (storey->find_unit(u16(sel)) == 0) {
      popup_2.set_text(txt_chefin.get_text("CHEFIN", 27, name.c_str()));
      popup_2.open();
    }
  }
  ui_sound_seam().play_sound("I_DELSTF");
  if (f->unit_count() == 0) {
    sel = 0;
    refresh_preview();
    return true;
  }
  // The next person of the tab's roles, the hidden passed over.
  const i32 n = f->unit_count();
  // The search begins at the vacated position, as the loop adds 1 first: after number 3 of 5 is
  // gone, n is 4 and the order is 3, 4, 1, 2. After number 5 it starts at 1. If no one fits, sel
  // stays 0.
  i32 p = pos - 1;
  sel = 0;
  for (i32 tries = 0; tries < n; ++tries) {
    p = p < n ? p + 1 : 1;
    Unit* next = firm_unit(*f, p);
    if (!next || is_hidden(*next)) continue;
    const i32 role = next->f.unit_type;
    if (chef ? role == kUnitChef : is_staff_role(role)) {
      sel = next->f.record_no, pos = i16(p);
      break;
    }
  }
  refresh_skill_lists();
  refresh_preview();
  return true;
}

// Moves new_salary by 10 times the step; the person's salary changes only in raise_yes. Each tenth
// press makes the step ten times larger, up to its limit: from step 1 and no presses, ten presses
// move 10 each and the eleventh moves 100. Presses at the highest or lowest salary are not
// counted.
bool ChefIn::salary_step(bool up) {
  if (tab == TAB_LIST) return final_tests();
  const i16 sel = tab == TAB_CHEF ? sel_chef : sel_staff;
  if (sel < 1 || view != VIEW_RAISE || new_salary == -1) return true;
  UnitStaff* s = tab_person(false);
  if (!s && !up) return true;
  i16& step = up ? salary_raise_step : salary_lower_step;
  i16& presses = up ? salary_raise_presses : salary_lower_presses;
  auto count_press = [&] {
    presses = i16(presses + 1);
    if (presses % 10 == 0 && step < kMaxSalaryStep) step = i16(step * 10);
  };
  if (up) {
    if (new_salary < kMaxSalary) {
      new_salary += 10 * step;
      if (new_salary > kMaxSalary) new_salary = kMaxSalary;
      count_press();
    }
    return true;
  }
  const StaffInfo* r = staff_res[s->staff.staff_id];
  // The lowest salary is half the one in the staff record, rounded down, so 1251 gives 625;
  // without a record it is 0.
  const i32 minimum = r ? r->salary / 2 : 0;
  if (new_salary > minimum) {
    new_salary -= 10 * step;
    if (new_salary < minimum) new_salary = minimum;
    count_press();
  }
  return true;
}

bool ChefIn::raise_yes() {
  if (view != VIEW_RAISE) return true;
  if (tab == TAB_LIST) return final_tests();
  const i16 sel = tab == TAB_CHEF ? sel_chef : sel_staff;
  if (sel < 1) return true;
  if (UnitStaff* s = tab_person(false)) {
    // Called with the new salary while staff.salary still holds the old one; in the other order
    // the old value would already be gone.
    s->change_salary_morale(new_salary);
    s->staff.salary = new_salary;
  }
  return true;
}

// The last stop of input, reached also by yes and salary clicks made on the list tab. What is
// tested depends on the open page; pages without a case of their own only swallow clicks on the
// panel's area.
bool ChefIn::final_tests() {
  switch (view) {
    case VIEW_MAIN:
    case VIEW_HIRE:
      return tab == TAB_CHEF && detect_skill_lists();
    case VIEW_TRANSFER:
      if (detect_transfer()) return true;
      return sb_rest_lists.detect() != 0;
    default:
      return mouse.single_click_in_area(8, 32, 216, panel_bottom, 1) != 0;
  }
}

// Stops at the first test that answers; true means the input is used up. The order decides which
// test gets a click that several could take, so moving one changes behaviour.
bool ChefIn::input() {
  if (!open_flag || tutorial_blocks()) return false;
  if (tab == TAB_LIST && (detect_staff_rows() || sb_staff.detect())) return true;
  if (view == VIEW_INVENTORY && detect_inventory()) return true;
  if (view == VIEW_STATUS && detect_status()) return true;
  for (PopUpWin* p : {&popup_1, &popup_2, &popup_3, &popup_4}) {
    // The first open window takes all input that comes this far, answered or not, so nothing below
    // reacts; the answers 1, -1 and 4 close it.
    if (!p->is_open()) continue;
    const i32 answer = p->detect();
    if (answer == 1 || answer == -1 || answer == 4) p->clear_open_flag();
    return true;
  }
  if (btn_close.detect(kEscapeKey)) {
    close_and_stamp();
    return true;
  }
  if (mouse.key_char == kEscapeKey) return true;
  if (mouse.key_char == kSkillTableKey) {
    show_skill_values = show_skill_values ? 0 : 1;
    return true;
  }
  if (detect_hire_list() || detect_item_buttons()) return true;
  // Zero lets the tests go on; any other value ends them, and its sign gives the result.
  if (const i32 r = detect_skill_filter()) return r > 0;
  if (detect_page_cycle()) return true;
  if (const i32 r = detect_portrait()) return r > 0;
  bool consumed = false;
  if (command_buttons(&consumed)) return consumed;
  if (detect_tabs() || detect_stepping()) return true;
  if (btn_salary_down.detect(0, 0, -1, 0, 0, 1)) return salary_step(false);
  if (btn_salary_up.detect(0, 0, -1, 0, 0, 1)) return salary_step(true);
  // A yes click off the hire page is used up without hiring, since hire_yes does not test view
  // itself.
  if (btn_hire_yes.detect()) return view == VIEW_HIRE ? hire_yes() : true;
  if (btn_hire_no.detect()) {
    view = VIEW_MAIN;
    btn_hire.pop();
    refresh_skill_lists();
    refresh_preview();
    return true;
  }
  if (btn_fire_yes.detect()) return fire_yes();
  if (detect_apprentice_yes()) return true;
  if (const i32 r = detect_item_yes()) return r > 0 || final_tests();
  if (btn_raise_yes.detect()) return raise_yes();
  struct No {
    Button2D* button;
    Button2D* command;
    i16 view;
  };
  const No nos[] = {
      {&btn_raise_no, &btn_raise, VIEW_RAISE},
      {&btn_transfer_no, &btn_transfer, VIEW_TRANSFER},
      {&btn_fire_no, &btn_fire, VIEW_FIRE},
      {&btn_take_apprentice_no, &btn_take_apprentice, VIEW_TAKE_APPRENTICE},
      {&btn_release_apprentice_no, &btn_release_apprentice, VIEW_RELEASE_APPRENTICE},
      {&btn_item_no, &btn_item, VIEW_ITEM},
  };
  for (const No& n : nos)
    if (n.button->detect()) {
      // The click is used up in any case, but a page is closed only by its own no button.
      if (view == n.view) view = VIEW_MAIN, n.command->pop();
      return true;
    }
  if (detect_assignments()) return true;
  if (mouse.single_click_in_area(8, 32, 215, 439, 1)) return true;
  return final_tests();
}
