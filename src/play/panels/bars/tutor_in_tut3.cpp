// Tutorial 3, staff and running the restaurant: the staff panel's hiring,
// pages, switch page with its kitchen porters, raise and fire; one of each
// staff kind hired; one desk placed; the restaurant opened; the game's
// speeds, pause and resume; the report window's reports and goals pages.
// Nothing draws or advances without a restaurant and storey on view.
#include <initializer_list>

#include "app/sys.h"
#include "core/screen_mode.h"
#include "play/panels/bars/bot_bar_in.h"
#include "play/panels/bars/inter_in.h"
#include "play/panels/bars/tutor_in.h"
#include "play/panels/people/chef_in.h"
#include "play/panels/reports/repo_goal.h"
#include "play/panels/reports/repo_in.h"
#include "play/panels/reports/repo_repo.h"
#include "play/script/tutorial.h"
#include "view/city_view.h"
#include "world/firm/firm.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_types.h"

namespace {

// The staff census' bits.
constexpr i32 kTut3Captain = 1, kTut3Waiter = 2, kTut3Receptionist = 4, kTut3Porter = 8;
// The four bits add up to 15. Step 3 is complete only when the census equals this value, so a new
// kind needs a bit here as well as in tut3_kind_bit.
constexpr i32 kTut3AllKinds = kTut3Captain | kTut3Waiter | kTut3Receptionist | kTut3Porter;
// The desk the tutorial has placed: item class and type.
constexpr i16 kTut3DeskClass = 15, kTut3DeskType = 117;
// The catalogue's page and category of the desk.
constexpr i16 kTut3DeskPage = 6, kTut3DeskCategory = 12;
// The staff panel's lists of the overview.
constexpr i32 kTut3StaffLists = 12;

// The guide and the update call this before they dereference the viewed firm, so it has to stay
// ahead of every such read.
bool tut3_on_view() { return city_view.get_viewed_firm() && city_view.get_floor(); }

const Button2D* tut3_bar(const char* tooltip) { return TutorIn::bottom_button(tooltip); }

bool tut3_over_any(std::initializer_list<const char*> tooltips) {
  for (const char* t : tooltips)
    if (TutorIn::cursor_in(tut3_bar(t))) return true;
  return false;
}

// Record numbers start at 1, and zero, a number past the end or a deleted record gives null. The
// range is tested first, so is_deleted is not asked about a number outside the array.
const Unit* tut3_live_unit(i32 recno) {
  return recno > 0 && recno <= unit_array.size() && !unit_array.is_deleted(recno) ? unit_array[recno] : nullptr;
}

// The first matching role decides. Any other role gives 0, which leaves the census as it was when
// the update ORs it in.
i32 tut3_kind_bit(Unit& u) {
  if (u.as_captain()) return kTut3Captain;
  if (u.as_server()) return kTut3Waiter;
  if (u.as_receptionist()) return kTut3Receptionist;
  if (u.as_porter()) return kTut3Porter;
  return 0;
}

bool tut3_staff_on(i16 tab) { return chef_panel.is_open() && chef_panel.tab == tab; }

// The selected person of the page on view.
i32 tut3_selected_unit() {
  // The panel keeps separate selections for its chef page and its staff pages. Every tab but
  // TAB_CHEF reads sel_staff, so a porter picked on the list page counts for step 9 too.
  const ChefIn& p = chef_panel;
  return p.tab == ChefIn::TAB_CHEF ? p.sel_chef : p.sel_staff;
}

// The rows of the overview's lists that show a live kitchen porter, from
// the first's top to the last's bottom; false for none.
bool tut3_porter_rows(i32* r) {
  bool any = false;
  // Lists are read from index 1 to 12, and slot 0 is left out. The first porter row sets left, top
  // and right, and each later one only moves the bottom: rows at 100 to 120 and 160 to 180 give
  // one box from 100 to 180, with whatever lies between them. Without a porter r stays unset, so
  // the caller must test the result first.
  for (i32 e = 1; e <= kTut3StaffLists; ++e) {
    const StaffList& l = chef_panel.staff_lists[e];
    for (i32 j = 0; l.rows && j < l.count; ++j) {
      const StaffRow& row = l.rows[size_t(j)];
      const Unit* u = tut3_live_unit(row.unit);
      if (!u || u->f.unit_type != kUnitPorter) continue;
      if (!any) r[0] = row.button.x1, r[1] = row.button.y1, r[2] = row.button.x2;
      r[3] = row.button.y2;
      any = true;
    }
  }
  return any;
}

// The report window's tab of a page.
const Button2D& tut3_report_tab(i16 page) { return report_panel.tabs[page]; }

}  // namespace

// True means the input is held back. What input_allowed lets through passes first; after that,
// steps 0, 11, 12 and 13 open only the bottom bar buttons they teach.
bool TutorIn::tut3_input() {
  if (input_allowed()) return false;
  const i32 s = tutorial.cur_step();
  switch (s) {
    case 0:
      return !cursor_in(tut3_bar("BChef"));
    case 11:
      return !cursor_in(tut3_bar("BOpen"));
    case 12:
      return !tut3_over_any({"BSp1", "BSp2", "BSp3", "BSp4"});
    case 13:
      return !tut3_over_any({"BPlay", "BStop"});
    default:
      // The other steps up to 22 hold everything that reaches this point, and a step past 22 holds
      // nothing.
      return s <= 22;
  }
}

// Returns false only when step() does. NEXT is shown or hidden on every layer, while arrows are
// drawn only when bit 0 of the layer is set, so changes to button_next belong outside the bitmaps
// tests.
bool TutorIn::tut3_guide(u8 layer) {
  if (!step()) return false;
  if (!tut3_on_view()) return true;
  const bool bitmaps = (layer & 1) != 0;
  const ChefIn& staff = chef_panel;
  const InterIn& cat = interior_panel;
  const RepoIn& reports = report_panel;
  const Button2D* chef_button = tut3_bar("BChef");
  const Button2D* report_button = tut3_bar("BReport");
  // The report window's reports or goals tab when it shows another page,
  // BReport while it is hidden.
  auto to_report_page = [&](i16 page) {
    // Leads the player in two stages: BReport while the window is hidden, then the tab of the
    // wanted page. Once that page shows, no arrow is drawn.
    if (!reports.is_visible())
      point_at_button(report_button);
    else if (reports.page != page)
      point_at_button(&tut3_report_tab(page));
  };
  switch (tutorial.cur_step()) {
    case 0:
      button_next.hide();
      if (bitmaps) point_at_button(chef_button);
      break;
    case 7:
      button_next.hide();
      if (bitmaps && !staff.is_open()) point_at_button(chef_button);
      break;
    case 1:
      button_next.hide();
      if (!bitmaps) break;
      if (staff.is_open())
        point_at(staff.btn_hire.x1, staff.btn_hire.y1, staff.btn_fire.x2, staff.btn_fire.y2);
      else
        point_at_button(chef_button);
      break;
    case 2:
      button_next.hide();
      if (!bitmaps) break;
      if (staff.is_open())
        point_at(staff.btn_chef_tab.x1, staff.btn_chef_tab.y1, staff.btn_staff_tab.x2, staff.btn_staff_tab.y2);
      else
        point_at_button(chef_button);
      break;
    case 3:
      // NEXT stays hidden until the update has seen all four kinds. Until then the arrow marks the
      // hiring row, and only while the staff tab shows its hire view.
      if (work.kept.staff_kinds != kTut3AllKinds) {
        button_next.hide();
        if (bitmaps && tut3_staff_on(ChefIn::TAB_STAFF) && staff.view == ChefIn::VIEW_HIRE)
          point_at(staff.panel_x1 + 25, staff.btn_hire_no.y1, staff.btn_hire_no.x2, staff.btn_hire_no.y2);
      } else if (bitmaps && is_full_size()) {
        point_at_button(&button_next);
      }
      break;
    case 4:
      button_next.hide();
      if (bitmaps && !cat.is_visible()) point_at_button(tut3_bar("BInter"));
      if (bitmaps) point_at_catalogue_tab(kTut3DeskPage, kTut3DeskCategory);
      break;
    case 5:
    case 6:
      if (!bitmaps) break;
      if (!cat.is_visible())
        point_at_button(tut3_bar("BInter"));
      else
        point_at(cat.add_item.x1, cat.add_item.y1, cat.delete_item.x2, cat.delete_item.y2);
      break;
    case 8:
      if (staff.is_open()) {
        // NEXT is left alone only on the list page. The update accepts either that page or NEXT as
        // the end of this step.
        if (staff.tab != ChefIn::TAB_LIST) button_next.hide();
        if (bitmaps) point_at_button(&staff.btn_switch);
      } else {
        button_next.hide();
        if (bitmaps) point_at_button(chef_button);
      }
      break;
    case 9: {
      button_next.hide();
      if (!bitmaps) break;
      i32 r[4];
      // The arrow follows the player's progress: open the panel, switch to the list page, then
      // pick a porter. If the lists show no live porter, there is no arrow.
      if (!staff.is_open())
        point_at_button(chef_button);
      else if (staff.tab != ChefIn::TAB_LIST)
        point_at_button(&staff.btn_switch);
      else if (tut3_porter_rows(r))
        point_at(r[0], r[1], r[2], r[3]);
      break;
    }
    case 10:
      if (!bitmaps) break;
      if (tut3_staff_on(ChefIn::TAB_STAFF))
        point_at(staff.btn_raise.x1, staff.btn_raise.y1, staff.btn_fire.x2, staff.btn_fire.y2);
      else if (!staff.is_open())
        point_at_button(chef_button);
      break;
    case 11:
      button_next.hide();
      if (bitmaps && city_view.get_viewed_firm()->in_business != 1) point_at_button(tut3_bar("BOpen"));
      break;
    case 12: {
      // NEXT is offered only while the game runs, because the update stores the running state on
      // that click and step 13 waits for it to change and come back.
      sys.running ? show_next() : button_next.hide();
      const Button2D *first = tut3_bar("BSp1"), *last = tut3_bar("BSp4");
      // One box spans the four speed buttons, from the top left of the first to the bottom right
      // of the last. It is left out if either end is not found.
      if (bitmaps && first && last) point_at(first->x1, first->y1, last->x2, last->y2);
      break;
    }
    case 13:
      button_next.hide();
      if (bitmaps) point_at_button(tut3_bar("BPlay"));
      break;
    case 15:
      button_next.hide();
      if (!bitmaps) break;
      if (!reports.is_visible())
        point_at_button(report_button);
      else if (is_full_size())
        point_at_button(&button_next);
      break;
    case 16:
      if (reports.is_visible() && reports.page == RepoIn::reports) {
        if (bitmaps && is_full_size()) point_at_button(&button_next);
      } else {
        button_next.hide();
        if (bitmaps) to_report_page(RepoIn::reports);
      }
      break;
    case 17:
      if (!bitmaps) break;
      if (report_report_panel.is_visible()) {
        const Button2D &rating = report_report_panel.tabs[RepoRepo::rating],
                       &comp = report_report_panel.tabs[RepoRepo::complaints];
        point_at(rating.x1, rating.y1, comp.x2, comp.y2);
      } else {
        to_report_page(RepoIn::reports);
      }
      break;
    case 18:
      if (!bitmaps) break;
      if (reports.is_visible() && reports.page == RepoIn::reports)
        point_at_button(&report_report_panel.tabs[RepoRepo::rating]);
      else
        to_report_page(RepoIn::reports);
      break;
    case 19:
      if (!bitmaps) break;
      if (reports.is_visible() && reports.page == RepoIn::reports) {
        if (report_report_panel.is_visible() && report_report_panel.page == RepoRepo::rating) {
          // The box is placed relative to a window centred on the screen, so it depends on the
          // window's size constants. If the layout is 200 pixels wider than the window, cx is 100
          // and the box runs from x 228 to 663.
          const i32 cx = (screen_layout.width - RepoIn::kWidth) / 2, cy = (screen_layout.height - RepoIn::kHeight) / 2;
          point_at(cx + 128, cy + 152, cx + 563, cy + 248);
        }
      } else {
        to_report_page(RepoIn::reports);
      }
      break;
    case 20:
      button_next.hide();
      if (bitmaps) to_report_page(RepoIn::goals);
      break;
    case 21:
      button_next.hide();
      if (!bitmaps) break;
      if (report_goal_panel.is_visible()) {
        const RepoGoal& g = report_goal_panel;
        point_at(g.score_button.x1, g.score_button.y1, g.goal_button.x2, g.score_button.y2);
      } else {
        to_report_page(RepoIn::goals);
      }
      break;
    default:
      break;
  }
  return true;
}

// Points at NEXT for the finished census of step 3 whatever the layer is, since the layer argument
// is not read here.
bool TutorIn::tut3_overlay(u8) {
  if (!step()) return false;
  if (!tut3_on_view()) return true;
  if (tutorial.cur_step() == 3 && work.kept.staff_kinds == kTut3AllKinds && is_full_size())
    point_at_button(&button_next);
  return true;
}

// Every case returns after its own test, so one call advances the tutorial by at most one step,
// and the next step's condition is first looked at in a later call.
void TutorIn::tut3_update() {
  if (!tut3_on_view()) return;
  Firm& firm = *city_view.get_viewed_firm();
  TutorWork::Kept& w = work.kept;
  const ChefIn& staff = chef_panel;
  const RepoIn& reports = report_panel;
  const i32 s = tutorial.cur_step();
  switch (s) {
    case 0:
      // The census is cleared on leaving this step, so bits still in work.kept cannot complete
      // step 3 before anyone has been counted.
      if (staff.is_open()) {
        city_view.select_room(0);
        w.staff_kinds = 0;
        tutorial.next_step();
      }
      return;
    case 1:
      if (staff.is_open() && staff.view == ChefIn::VIEW_HIRE) tutorial.next_step();
      return;
    case 2:
      if (tut3_staff_on(ChefIn::TAB_STAFF)) tutorial.next_step();
      return;
    case 3:
      // The census grows over as many calls as hiring takes: a captain and a waiter give 3, a
      // receptionist makes it 7 and a porter 15. NEXT is polled only from the call after that,
      // because it sits in the else branch.
      if (w.staff_kinds != kTut3AllKinds) {
        // Bits are only added: a person fired later still counts.
        for (i32 i = firm.unit_count(); i >= 1; --i)
          if (Unit* u = unit_array[firm.get_unit(i)]) w.staff_kinds |= tut3_kind_bit(*u);
      } else if (next_clicked()) {
        city_view.select_room(0);
        chef_panel.close_and_stamp();
        city_view.item_dir = 0;
        tutorial.next_step();
      }
      return;
    case 4:
      // Counts the firm's desks rather than watching for a new one, so a desk that already stands
      // ends the step at once.
      if (firm.count_items_of_type(kTut3DeskClass, kTut3DeskType) >= 1) tutorial.next_step();
      return;
    case 7:
      if (staff.is_open()) tutorial.next_step();
      return;
    case 8:
      if (tut3_staff_on(ChefIn::TAB_LIST) || next_clicked()) tutorial.next_step();
      return;
    case 9:
      // The selection can be read with the panel closed, so is_open is tested as well. No
      // selection gives a null unit and the step waits.
      if (const Unit* u = tut3_live_unit(tut3_selected_unit()); staff.is_open() && u && u->f.unit_type == kUnitPorter)
        tutorial.next_step();
      return;
    case 11:
      if (firm.in_business == 1) tutorial.next_step();
      return;
    case 12:
      // NEXT also stores the starting point for step 13: the current running state, with no change
      // seen yet. Without the reset, an old flag would end step 13 immediately.
      if (next_clicked()) {
        tutorial.next_step();
        w.run_state_changed = 0;
        w.run_state_seen = sys.running;
      }
      return;
    case 13:
      // The flag latches on the first difference, and the step ends when the first state returns.
      // Starting from 1, a pause gives 0 and sets the flag, and resuming gives 1 and finishes. A
      // change and its reversal between two calls go unnoticed.
      if (sys.running != w.run_state_seen) w.run_state_changed = 1;
      if (w.run_state_changed && sys.running == w.run_state_seen) {
        // Once more by the tutorial: a game the player resumed ends paused.
        bot_menu_bar.set_game_speed(0, false);
        tutorial.next_step();
      }
      return;
    case 15:
      if (reports.is_visible()) tutorial.next_step();
      return;
    case 16:
      if (reports.is_visible() && reports.page == RepoIn::reports) tutorial.next_step();
      return;
    case 20:
      if (reports.is_visible() && reports.page == RepoIn::goals) tutorial.next_step();
      return;
    case 21:
      if (report_goal_panel.is_visible() && report_goal_panel.view == RepoGoal::goal_view) tutorial.next_step();
      return;
    default:
      // Serves the steps without a case of their own, 5, 6, 10, 14, 17 to 19 and 22, which end on
      // NEXT alone.
      if (s <= 22 && next_clicked()) tutorial.next_step();
      return;
  }
}
