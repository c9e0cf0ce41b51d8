// Tutorials 9 to 12: the management page's research section (9), a
// furniture supplier the scenario names in the report lists (10), taking a
// chosen chef on as an apprentice in the staff panel (11), and the staff
// panel's hire and mysterious-item buttons (12). Tutorials 9, 10 and 12
// end on their last pointed step, so they show COMPLETE there, not NEXT.
#include "game/tables/furni_supplier_res.h"
#include "game/tables/staff_res.h"
#include "game/tables/unit_name_res.h"
#include "play/panels/bars/tutor_in.h"
#include "play/panels/bars/tutor_step_text.h"
#include "play/panels/people/chef_in.h"
#include "play/panels/reports/repo_in.h"
#include "play/panels/reports/repo_list.h"
#include "play/panels/reports/repo_mana.h"
#include "play/script/tutorial.h"
#include "world/food/mysterious_item_array.h"
#include "world/staff/unit_staff.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"

namespace {

// Four hooks drive each tutorial here. The guide looks at the live panels on each call and points
// at the control that brings the player one stage nearer, from the closed panel to its tab,
// section or row, so a player who wanders off is led back. It also decides whether the next button
// shows. The update hook alone moves the tutorial on: step 0 ends when the panels reach the wanted
// state, and later steps mostly end on the next button. An input hook that answers true holds the
// player's input back.
constexpr const char* kTut10SupplierVar = "Tut10Supplier";

bool tut9_active(const Button2D& b) { return b.created && b.is_active(); }

// Points at nothing when the bar has no button of that code or when the caller's layer lacks the
// bitmap bit.
void tut9_point_bottom(TutorIn& t, const char* code, bool bitmaps) {
  if (const Button2D* b = TutorIn::bottom_button(code); b && bitmaps) t.point_at(*b);
}

// The unit of a record number; null when it is gone.
Unit* tut9_unit(i32 recno) { return recno > 0 && !unit_array.is_deleted(recno) ? unit_array[recno] : nullptr; }

// Tutorial 11's chef; null when no unit stands at `tutorial_chef`.
UnitChef* tut11_chef() {
  Unit* u = tut9_unit(tutorial_panel.work.kept.tutorial_chef);
  return u ? u->as_chef() : nullptr;
}

// The text of a name record; "" for a record the table lacks.
const char* tut11_name(i32 id) { return unit_name_res.has_id(id) ? unit_name_res[id].display : ""; }

// Tutorial 11 on the staff panel's chef page.
void tut11_guide_chef_page(TutorIn& t, i32 s) {
  ChefIn& p = chef_panel;
  // The open question comes before the browsing tests, so during step 1 the arrow goes to its yes
  // button whichever chef is selected.
  if (s == 1 && p.view == ChefIn::VIEW_TAKE_APPRENTICE) return t.point_at(p.btn_take_apprentice_yes);
  // Showing the button here is what lets step 2 end, because tut11_update then waits for
  // button_next.
  if (s == 2 && p.view == ChefIn::VIEW_RELEASE_APPRENTICE) return t.button_next.show();
  // With neither apprentice button active there is nothing to press on this page, so the arrow
  // goes to the switch button instead.
  if (!tut9_active(p.btn_take_apprentice) && !tut9_active(p.btn_release_apprentice)) return t.point_at(p.btn_switch);
  const UnitChef* chef = tut11_chef();
  if (!chef || !tut9_unit(p.sel_chef)) return;
  // On the tutorial's own chef the arrow marks the button for the step: take at step 1, release at
  // step 2. On another chef it spans the back and next buttons, so the player browses until the
  // record numbers agree.
  if (p.sel_chef == chef->f.record_no)
    t.point_at(s == 1 ? p.btn_take_apprentice : p.btn_release_apprentice);
  else
    t.point_from_to(p.btn_back_chef, p.btn_next_chef);
}

// Tutorial 11 on the staff overview: the chef's first shown row.
void tut11_guide_list_page(TutorIn& t, bool bitmaps) {
  const UnitChef* chef = tut11_chef();
  if (!chef || !bitmaps) return;
  for (const StaffList& l : chef_panel.staff_lists)
    for (i32 j = 0; j < l.count; ++j) {
      const StaffRow& row = l.rows[size_t(j)];
      // The return leaves both loops, so a chef found in several lists gets one arrow. Rows that
      // are not active are passed over.
      if (tut9_active(row.button) && row.unit == chef->f.record_no) return t.point_at(row.button);
    }
}

}  // namespace

// ---- tutorial 9 ----

bool TutorIn::tut9_input() { return !input_allowed(); }

bool TutorIn::tut9_guide(u8 layer) {
  if (!step()) return false;
  // Past step 2 the guide returns before it touches the button, which keeps whatever state it has.
  if (tutorial.cur_step() > 2) return true;
  const bool bitmaps = (layer & 1) != 0;
  Button2D& next = next_or_complete();
  // Hidden first and shown again only in the research section, so the button goes away as soon as
  // the player leaves that section.
  next.hide();
  const RepoMana& page = report_management_panel;
  if (!report_panel.is_visible())
    tut9_point_bottom(*this, "BReport", bitmaps);
  else if (!page.is_visible()) {
    if (bitmaps) point_at(report_panel.tabs[RepoIn::management]);
  } else if (page.section == RepoMana::research) {
    next.show();
  } else if (bitmaps) {
    point_at(page.tabs[RepoMana::research]);
  }
  return true;
}

bool TutorIn::tut9_overlay(u8) { return step() != nullptr; }

void TutorIn::tut9_update() {
  if (tutorial.cur_step() == 0) {
    if (report_panel.is_visible() && report_management_panel.is_visible() &&
        report_management_panel.tabs[RepoMana::research].pushed)
      tutorial.next_step();
    // Step 0 ends on the pushed tab and not on the button. Returning here means one call never
    // advances two steps.
    return;
  }
  if (button_next.detect(kEnterKey)) tutorial.next_step();
}

// ---- tutorial 10 ----

bool TutorIn::tut10_input() { return !input_allowed(); }

bool TutorIn::tut10_guide(u8 layer) {
  if (!step()) return false;
  const i32 s = tutorial.cur_step();
  if (s > 1) return true;
  const bool bitmaps = (layer & 1) != 0;
  Button2D& next = next_or_complete();
  next.hide();
  const RepoList& lists = report_list_panel;
  if (!report_panel.is_visible()) {
    tut9_point_bottom(*this, "BReport", bitmaps);
  } else if (!lists.is_visible()) {
    if (bitmaps) point_at(report_panel.tabs[RepoIn::lists]);
  } else if (lists.current != RepoList::furni_suppliers) {
    if (bitmaps) point_at(lists.tabs[RepoList::furni_suppliers]);
  } else if (s == 0) {
    next.show();
  } else {
    // Every row of the supplier gets its own treatment.
    const char* want = tutor_var_text(kTut10SupplierVar);
    // The loop does not stop at a match. With two rows of the supplier, one pushed and one not,
    // the button is shown and the other row still gets its arrow.
    for (auto it = lists.furni_rows.rbegin(); it != lists.furni_rows.rend(); ++it) {
      const Button2D& row = **it;
      const i32 id = i32(row.tag);
      // The row's tag is the supplier's record id, tested with has_id before the table is read. A
      // missing campaign variable reads as an empty text, which matches no record, so then no row
      // is pointed at and the button stays hidden.
      if (!tut9_active(row) || !furni_supplier_res.has_id(id) || !tutor_code_is(furni_supplier_res[id].code, want))
        continue;
      if (row.pushed)
        next.show();
      else
        point_at(row);
    }
  }
  return true;
}

bool TutorIn::tut10_overlay(u8) { return step() != nullptr; }

void TutorIn::tut10_update() {
  if (tutorial.cur_step() == 0) {
    // The tab's pushed state is tested together with both panels being visible, so a tab left
    // pushed on a hidden panel does not end the step.
    if (report_panel.is_visible() && report_list_panel.is_visible() &&
        report_list_panel.tabs[RepoList::furni_suppliers].pushed)
      tutorial.next_step();
    return;
  }
  if (button_next.detect(kEnterKey)) tutorial.next_step();
}

// ---- tutorial 11 ----

void TutorIn::fill_tut11_text() {
  TutorialStep* step = tutorial.cur_step_text();
  const UnitChef* chef = tut11_chef();
  // Only step 1 has its text filled, so this must run after the tutorial has moved to that step.
  if (!step || tutorial.cur_step() != 1) return;
  const StaffInfo* info = chef ? staff_res[chef->staff.staff_id] : nullptr;
  // The first "%s" takes the first name and the second the last name. If the chef or the staff
  // record is gone both are empty, so "%s %s" becomes a single blank.
  const TutorStepArg names[2] = {TutorStepArg::of_text(info ? tut11_name(info->first_name) : ""),
                                 TutorStepArg::of_text(info ? tut11_name(info->last_name) : "")};
  tutor_fill_step(*step, names);
  // The step is refitted after the fill because the names change the length of its text.
  refit_step(*step);
}

bool TutorIn::tut11_input() {
  // Firing is never let through while this tutorial runs.
  if (chef_panel.is_open() && cursor_over(&chef_panel.btn_fire)) return true;
  return !input_allowed();
}

bool TutorIn::tut11_guide(u8 layer) {
  if (!step()) return false;
  const i32 s = tutorial.cur_step();
  if (s > 2) return true;
  const bool bitmaps = (layer & 1) != 0;
  button_next.hide();
  ChefIn& p = chef_panel;
  // The order of these tests matters: step 0 needs only the open panel, and popup_3 goes before
  // the tabs because step 1 cannot end while it is open.
  if (!p.is_open())
    tut9_point_bottom(*this, "BChef", bitmaps);
  else if (s == 0)
    button_next.show();
  else if (p.popup_3.is_open())
    point_at(p.popup_3.ok_button);
  else if (p.tab == ChefIn::TAB_LIST)
    tut11_guide_list_page(*this, bitmaps);
  else if (p.tab == ChefIn::TAB_CHEF)
    tut11_guide_chef_page(*this, s);
  else
    point_at(p.btn_switch);
  return true;
}

bool TutorIn::tut11_overlay(u8) { return step() != nullptr; }

void TutorIn::tut11_update() {
  const i32 s = tutorial.cur_step();
  bool done;
  if (s == 0) {
    done = chef_panel.is_open();
  } else if (s == 1) {
    const UnitChef* chef = tut11_chef();
    // The flag alone is not enough; the popup must be closed too. If the chef is gone this stays
    // false and the tutorial remains at step 1.
    done = chef && chef->c.apprentice_flag && !chef_panel.popup_3.is_open();
  } else {
    done = button_next.detect(kEnterKey) != 0;
  }
  if (!done) return;
  tutorial.next_step();
  // The text is filled only if the step really changed. Going from 0 to 1 fills in the names;
  // going from 1 to 2 also calls the fill, which returns at its own step test.
  if (tutorial.cur_step() != s) fill_tut11_text();
}

// ---- tutorial 12 ----

bool TutorIn::tut12_input() { return !input_allowed(); }

bool TutorIn::tut12_guide(u8 layer) {
  if (!step()) return false;
  if (tutorial.cur_step() > 1) return true;
  const bool bitmaps = (layer & 1) != 0;
  Button2D& next = next_or_complete();
  next.hide();
  const ChefIn& p = chef_panel;
  if (!p.is_open()) {
    tut9_point_bottom(*this, "BChef", bitmaps);
  } else if (p.tab == ChefIn::TAB_CHEF || p.tab == ChefIn::TAB_STAFF) {
    // The hire view is handled first: its button is pointed at even when there are no mysterious
    // items.
    if (p.view == ChefIn::VIEW_HIRE) {
      if (bitmaps) point_at(p.btn_hire);
    } else if (p.view == ChefIn::VIEW_ITEM || mysterious_item_array.size() == 0) {
      next.show();
    } else if (bitmaps) {
      point_at(p.btn_item);
    }
  } else if (bitmaps) {
    // Either tab will do, since the branch above accepts both, so the arrow spans the two.
    point_from_to(p.btn_chef_tab, p.btn_staff_tab);
  }
  return true;
}

bool TutorIn::tut12_overlay(u8) { return step() != nullptr; }

void TutorIn::tut12_update() {
  if (tutorial.cur_step() == 0) {
    // Only the item view ends step 0; opening the panel or its hire view does not.
    if (chef_panel.is_open() && chef_panel.view == ChefIn::VIEW_ITEM) tutorial.next_step();
    return;
  }
  if (button_next.detect(kEnterKey)) tutorial.next_step();
}
