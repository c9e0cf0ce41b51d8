// Tutorials 7 and 8, and what tutorials 7 to 12 share. Tutorial 7 books a
// performance group on the restaurant's stage at hours the scenario chose
// (its campaign variables name the group and the hours); tutorial 8 builds a
// room of the fourth kind and furnishes it. Each step holds back what it
// does not ask for, points at what it does and ends by its own condition.
#include <cstring>
#include <initializer_list>

#include "app/mouse.h"
#include "core/screen_mode.h"
#include "game/actor_link.h"
#include "game/tables/perform_group_res.h"
#include "mesh/actor.h"
#include "mesh/plane.h"
#include "play/panels/bars/inter_in.h"
#include "play/panels/bars/top_bar.h"
#include "play/panels/bars/tutor_in.h"
#include "play/panels/bars/tutor_step_text.h"
#include "play/panels/manage/recipe_in.h"
#include "play/panels/people/pdetai_in.h"
#include "play/panels/people/perf_in.h"
#include "play/panels/reports/repo_in.h"
#include "play/panels/reports/repo_list.h"
#include "play/panels/reports/repo_repo.h"
#include "play/script/tutorial.h"
#include "scene/view3d.h"
#include "view/view_owners.h"
#include "view/city_view.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/group.h"
#include "world/firm/item.h"
#include "world/firm/item_array.h"
#include "world/firm/item_stage.h"
#include "world/firm/room.h"
#include "world/staff/perform_group.h"

namespace {

// Tutorial 7's campaign variables.
constexpr const char* kTut7Performer = "Tut7Performer";
// Both times are in minutes: tut7_guide_hours compares them with the group's start_minute and
// end_minute, and fill_tut7_text divides them by 60 for the text.
constexpr const char* kTut7Start = "Tut7StartTime";
constexpr const char* kTut7End = "Tut7EndTime";

// The numbers tutorial 7 tests.
struct Tut7Ids {
  static constexpr i32 kPlayerGroup = 1;
  // Step 3 wants the first type in the restaurant, while the double click in steps 4 to 8 is
  // accepted on either of the two.
  static constexpr i32 kStageType = 119, kOtherStageType = 73;
  static constexpr i16 kStagePage = 6, kStageCategory = 13;
};

// The numbers tutorial 8 tests: the room kind and the furniture it wants.
struct Tut8Ids {
  static constexpr i16 kRoomKind = 4;
  static constexpr i16 kRoomPage = 4, kRoomCategory = 8;
  static constexpr i16 kFurniturePage = 10, kFurnitureCategory = 17;
  // Step 3 asks for this type alone; step 4 asks for it again together with the other four of the
  // list below.
  static constexpr i32 kFirstType = 12;
  static constexpr i32 kAllTypes[] = {12, 155, 151, 180, 149};
};

// The city view shows a restaurant's interior: a tool mode, a restaurant
// and a storey (the view keeps the last restaurant while outside).
bool tut7_inside_firm() {
  return city_view.current_mode().is_game_mode() && city_view.get_viewed_firm() && city_view.get_floor();
}

bool tut7_over(const Panel2D& p) { return mouse.in_area(p.x1, p.y1, p.x2, p.y2) != 0; }

bool tut7_over_top_bar() {
  // The strip is stored as left, right, top, bottom, but in_area takes left, top, right, bottom,
  // hence the order 0, 2, 1, 3.
  const TopBar& t = top_menu_bar;
  return mouse.in_area(t.strip[0], t.strip[2], t.strip[1], t.strip[3]) != 0;
}

// A button that is not created or not active has no place on screen worth pointing at.
bool tut7_shown(const Button2D& b) { return b.created && b.is_active(); }

// Gives null for a number below 1 or without an entry, so the table is not indexed with it.
const char* tut7_group_code(i32 perfg) {
  return perfg > 0 && perform_group_res.has_id(perfg) ? perform_group_res[perfg].code : nullptr;
}

// The bottom bar's button of the code, pointed at in the bitmap pass.
void tut7_point_bottom(TutorIn& t, const char* code, bool bitmaps) {
  if (const Button2D* b = TutorIn::bottom_button(code); b && bitmaps) t.point_at(*b);
}

// Steps 0 to 2: the report window, its lists page, the group list and the
// group's row.
void tut7_guide_lists(TutorIn& t, i32 s, bool bitmaps) {
  // NEXT is hidden first and comes back just when the chain for the step is complete. The chain is
  // followed from the outside in, and the first link that is missing gets the pointer: the report
  // window, its lists page, from step 1 the group list, and in step 2 the row.
  t.button_next.hide();
  const RepoList& lists = report_list_panel;
  if (!report_panel.is_visible()) return tut7_point_bottom(t, "BReport", bitmaps);
  if (!lists.is_visible()) {
    if (bitmaps) t.point_at(report_panel.tabs[RepoIn::lists]);
    return;
  }
  if (s >= 1 && lists.current != RepoList::perform_groups) {
    if (bitmaps) t.point_at(lists.tabs[RepoList::perform_groups]);
    return;
  }
  if (s <= 1) return t.button_next.show();
  const char* want = tutor_var_text(kTut7Performer);
  // The first shown row with the wanted code, searched from the end, settles it: pushed, it brings
  // NEXT; otherwise it is pointed at.
  for (auto it = lists.group_rows.rbegin(); it != lists.group_rows.rend(); ++it) {
    const Button2D& row = **it;
    if (!tut7_shown(row) || !tutor_code_is(tut7_group_code(i32(row.tag)), want)) continue;
    if (row.pushed)
      t.button_next.show();
    else
      t.point_at(row);
    return;
  }
}

// Step 6 in the booking panel: the group's entry, then OK.
void tut7_guide_booking(TutorIn& t) {
  const PerfIn& p = performance_panel;
  const char* want = tutor_var_text(kTut7Performer);
  // The visible range counts from 1 and rows from 0, hence i - 1 below. The bounds stop the loop
  // at once for a first_visible of 0 and keep it inside rows if the range reaches past the list.
  // An entry scrolled out of view gets no pointer.
  for (i32 i = p.first_visible(); i >= 1 && i <= p.last_visible() && i <= i32(p.rows.size()); ++i) {
    const PerfListRow& row = *p.rows[size_t(i - 1)];
    if (!row.button.created || !tutor_code_is(tut7_group_code(row.group_id), want)) continue;
    if (row.button.pushed)
      t.point_at(p.ok_button);
    else
      t.point_at(row.button);
    return;
  }
}

// Step 8: NEXT once the stage's booking runs at the scenario's hours.
void tut7_guide_hours(TutorIn& t) {
  const PDetaiIn& d = perf_detail_panel;
  // With the detail panel hidden, or without a group on the stage, neither NEXT nor the pointer is
  // set.
  const ItemStage* stage = d.is_visible() ? d.stage() : nullptr;
  const PerformGroup* g = stage ? perform_group_array[stage->get_perform_group()] : nullptr;
  if (!g) return;
  bool start_ok = false, end_ok = false;
  // The flags tell a variable that was read as a number from one that was not; both must be set,
  // or a fallback value could match the booking by chance.
  const i32 start = tutor_var_number(kTut7Start, &start_ok), end = tutor_var_number(kTut7End, &end_ok);
  // Comparing floats with == works here because whole minutes of this size are exact in a float:
  // 1200 equals 1200.0. A booking that is one minute off keeps the pointer on the time buttons.
  if (start_ok && end_ok && g->start_minute == float(start) && g->end_minute == float(end))
    t.button_next.show();
  else
    t.point_from_to(d.start_up_button, d.length_down_button);
}

// Ends step 6. It asks the player's company, group 1, whether it uses the performer, not whether a
// certain stage has it. The code must be known to the table and the variable filled.
bool tut7_company_has_performer() {
  const i16 id = perform_group_res.search(tutor_var_text(kTut7Performer));
  const Group* company = group_array[Tut7Ids::kPlayerGroup];
  return id > 0 && *tutor_var_text(kTut7Performer) && company && company->uses_perform_group(u16(id));
}

}  // namespace

// ---- shared by tutorials 7 to 12 ----

Button2D& TutorIn::next_or_complete() { return tutorial.is_finished() ? button_complete : button_next; }

// Every piece of the storey counts, those in rooms too (the free list holds
// only the pieces outside rooms).
bool TutorIn::viewed_firm_has_item_type(i32 type) {
  const Firm* f = city_view.get_viewed_firm();
  // Without a restaurant in view the count is 0 and the answer is false.
  for (i32 s = f ? f->get_floor_count() : 0; s >= 1; --s) {
    const Floor* storey = f->get_floor(s);
    for (i32 i = storey ? storey->item_count() : 0; i >= 1; --i)
      if (const Item* item = storey->get_item2(i); item && item->item_type == type) return true;
  }
  return false;
}

bool TutorIn::viewed_firm_has_room_kind(i16 kind) {
  const Firm* f = city_view.get_viewed_firm();
  for (i32 s = f ? f->get_floor_count() : 0; s >= 1; --s) {
    const Floor* storey = f->get_floor(s);
    for (i32 i = storey ? storey->room_count() : 0; i >= 1; --i) {
      const u16 r = storey->get_room(i);
      // The record is tested before the array is indexed with it, as in the lookups of tutorial 6.
      if (r > 0 && !room_array.is_deleted(r) && room_array[r]->kind == kind) return true;
    }
  }
  return false;
}

// Goes from the click to an item: the double click has to fall in the 3D view, the actor under the
// press position is picked, and its owner is either the item or a link that holds the item's
// record. A miss at one of these stages, or an item of a third type, gives false.
bool TutorIn::double_click_on_item_type(i32 type_a, i32 type_b) {
  if (!city_view.view3d) return false;
  const View3D& v = *city_view.view3d;
  if (!mouse.double_click_in_area(v.x1, v.y1, v.x2, v.y2, 0)) return false;
  float hit[3];
  const Plane* p = city_view.pick_actor(mouse.press_x(0), mouse.press_y(0), hit, ~0u, ~0u);
  const Actor* a = p ? p->owner_actor() : nullptr;
  if (!a || !a->owner) return false;
  const Item* item = nullptr;
  if (a->owner_type() == kOwnerItem) item = dynamic_cast<const Item*>(a->owner);
  if (a->owner_type() == kOwnerItemEmitter)
    if (const auto* link = dynamic_cast<const ActorLink*>(a->owner);
        link && link->holder > 0 && !item_array.is_deleted(i32(link->holder)))
      item = item_array[i32(link->holder)];
  return item && (item->item_type == type_a || item->item_type == type_b);
}

void TutorIn::refit_step(TutorialStep& step) {
  // A filled name can take more lines than the text it replaced.
  step.height = tutorial.step_height(tutorial.cur_step(), step);
  // Reads the height set just above, so the two lines cannot be swapped.
  tutorial.panel = Tutorial::panel_place(step, screen_layout.width, screen_layout.height);
  const TutorialPanelPlace& p = tutorial.panel;
  // A minimised panel keeps its small rectangle; tutorial.panel has taken the new place in both
  // cases.
  if (tutorial_panel.is_full_size()) tutorial_panel.set_rect(i16(p.x), i16(p.y), i16(p.width), i16(p.height));
}

// ---- tutorial 7 ----

void TutorIn::fill_tut7_text() {
  // Works on the text of the current step, so tut7_update calls it after the step has changed.
  // Steps 1, 2, 6 and 7 take the group's name, step 8 the hours.
  TutorialStep* step = tutorial.cur_step_text();
  if (!step) return;
  const i32 s = tutorial.cur_step();
  if (s == 1 || s == 2 || s == 6 || s == 7) {
    const i16 id = perform_group_res.search(tutor_var_text(kTut7Performer));
    // An unknown code fills in an empty name instead of indexing the table with it.
    const TutorStepArg name = TutorStepArg::of_text(id > 0 ? perform_group_res[id].name : "");
    tutor_fill_step(*step, {&name, 1});
    refit_step(*step);
  } else if (s == 8) {
    // A start of 1230 and an end of 1350 give 20, 30 and a length of 2 hours. The length is cut to
    // whole hours: 90 minutes give 1.
    const i32 start = tutor_var_number(kTut7Start), end = tutor_var_number(kTut7End);
    // In 64 bits: hostile times must not overflow the length.
    const TutorStepArg hours[3] = {TutorStepArg::of_number(start / 60), TutorStepArg::of_number(start % 60),
                                   TutorStepArg::of_number(i32((i64(end) - start) / 60))};
    tutor_fill_step(*step, hours);
    refit_step(*step);
  }
}

// True holds the input back. Steps 4 to 8 are the booking steps with input of their own; the
// others get just what input_allowed accepts. The top bar is held before the panels are looked at,
// so a panel lying over it does not open it.
bool TutorIn::tut7_input() {
  if (input_allowed()) return false;
  const i32 s = tutorial.cur_step();
  if (s < 4 || s > 8) return true;
  if (tut7_over_top_bar()) return true;
  if (perf_detail_panel.is_visible() && tut7_over(perf_detail_panel)) return false;
  if (performance_panel.is_visible() && tut7_over(performance_panel)) return false;
  // Outside the two panels just the double click on a stage passes, which is what steps 4 and 7
  // wait for.
  return !double_click_on_item_type(Tut7Ids::kOtherStageType, Tut7Ids::kStageType);
}

bool TutorIn::tut7_guide(u8 layer) {
  if (!step()) return false;
  // Away from the restaurant's interior the step still counts as handled, but NEXT and the pointer
  // are left as they are.
  if (!tut7_inside_firm()) return true;
  const bool bitmaps = (layer & 1) != 0;
  const i32 s = tutorial.cur_step();
  switch (s) {
    case 0:
    case 1:
    case 2:
      tut7_guide_lists(*this, s, bitmaps);
      break;
    case 3:
      button_next.hide();
      // Looks at the goal first: a stage already standing brings NEXT, whatever the catalogue
      // shows. Then comes the button that opens the catalogue, and last the stage's entry in it.
      if (viewed_firm_has_item_type(Tut7Ids::kStageType))
        button_next.show();
      else if (!interior_panel.is_visible())
        tut7_point_bottom(*this, "BInter", bitmaps);
      else if (bitmaps)
        point_at_catalogue_item(Tut7Ids::kStagePage, Tut7Ids::kStageCategory, Tut7Ids::kStageType, 0);
      break;
    case 4:
    case 7:
      // Nothing is pointed at here. The player has to double click the stage in the view, and
      // tut7_update goes on when the detail panel appears.
      button_next.hide();
      break;
    case 5:
    case 6:
      button_next.hide();
      // The detail panel's change button leads to the booking panel, whose opening ends step 5.
      // Step 6 keeps that pointer while the detail panel is visible and guides inside the booking
      // panel otherwise.
      if (perf_detail_panel.is_visible()) {
        if (bitmaps) point_at(perf_detail_panel.change_button);
      } else if (s == 6 && performance_panel.is_visible()) {
        tut7_guide_booking(*this);
      }
      break;
    case 8:
      button_next.hide();
      tut7_guide_hours(*this);
      break;
    case 9:
      button_next.hide();
      if (!report_panel.is_visible())
        tut7_point_bottom(*this, "BReport", bitmaps);
      else if (!report_report_panel.is_visible()) {
        if (bitmaps) point_at(report_panel.tabs[RepoIn::reports]);
      } else {
        button_next.show();
      }
      break;
    default:
      break;
  }
  return true;
}

bool TutorIn::tut7_overlay(u8) { return step() != nullptr; }

void TutorIn::tut7_update() {
  const i32 s = tutorial.cur_step();
  // Polled for whichever step is current, but the result counts just in the default branch of the
  // switch.
  const bool next = button_next.detect(kEnterKey) != 0;
  bool done = false;
  switch (s) {
    case 0:
      done = report_panel.is_visible() && report_panel.tabs[RepoIn::lists].pushed;
      break;
    case 4:
    case 7:
      done = perf_detail_panel.is_visible();
      break;
    case 5:
      done = performance_panel.is_visible();
      break;
    case 6:
      done = tut7_company_has_performer();
      break;
    case 9:
      done = report_panel.is_visible() && report_panel.tabs[RepoIn::reports].pushed;
      break;
    default:
      // Steps 1 to 3 and 8, and any later step but the last, on NEXT.
      done = next;
      break;
  }
  if (!done) return;
  tutorial.next_step();
  // Filled after the advance, because the text belongs to the new step. If next_step left the
  // number where it was, the step's text is not filled a second time.
  if (tutorial.cur_step() != s) fill_tut7_text();
}

// ---- tutorial 8 ----

bool TutorIn::tut8_input() {
  if (input_allowed()) return false;
  const i32 s = tutorial.cur_step();
  // The building steps leave play free except over the top bar. The remaining steps hold whatever
  // input_allowed did not accept.
  if (s >= 2 && s <= 4) return tut7_over_top_bar();
  return true;
}

bool TutorIn::tut8_guide(u8 layer) {
  if (!step()) return false;
  const i32 s = tutorial.cur_step();
  // Step 0 and the steps from 5 on leave before NEXT is hidden below, so the guide does not touch
  // the button there.
  if (!tut7_inside_firm() || s == 0 || s >= 5) return true;
  const bool bitmaps = (layer & 1) != 0;
  button_next.hide();
  const bool catalogue = interior_panel.is_visible();
  switch (s) {
    case 1: {
      const RecipeIn& book = recipe_menu_interface;
      if (!book.is_open()) {
        tut7_point_bottom(*this, "BRecipe", bitmaps);
        break;
      }
      const Button2D *first = nullptr, *last = nullptr;
      for (const RecipeTypeSlot& slot : book.slots) {
        // The ends of the span are found by the name of the tab's image, not by a slot number, so
        // the order of the slots does not matter. If one of them is not found, nothing is pointed
        // at, but NEXT still appears.
        if (!std::strcmp(slot.tab.images[Button2D::kUp].name, "HotCofUP")) first = &slot.tab;
        if (!std::strcmp(slot.tab.images[Button2D::kUp].name, "FoodUP")) last = &slot.tab;
      }
      if (first && last && bitmaps) point_from_to(*first, *last);
      button_next.show();
      break;
    }
    case 2:
      // Steps 2 to 4 share one order: the goal reached brings NEXT, a closed catalogue gets its
      // button pointed at, and an open one the entry or tab.
      if (viewed_firm_has_room_kind(Tut8Ids::kRoomKind))
        button_next.show();
      else if (!catalogue)
        tut7_point_bottom(*this, "BInter", bitmaps);
      else if (bitmaps)
        point_at_catalogue_item(Tut8Ids::kRoomPage, Tut8Ids::kRoomCategory, Tut8Ids::kRoomKind, 0);
      break;
    case 3:
      if (viewed_firm_has_item_type(Tut8Ids::kFirstType))
        button_next.show();
      else if (!catalogue)
        tut7_point_bottom(*this, "BInter", bitmaps);
      else if (bitmaps)
        point_at_catalogue_item(Tut8Ids::kFurniturePage, Tut8Ids::kFurnitureCategory, Tut8Ids::kFirstType, 0);
      break;
    case 4: {
      bool all = true;
      // Once a type is missing, && skips the search for the rest. The five pieces may stand on
      // different storeys.
      for (i32 type : Tut8Ids::kAllTypes) all = all && viewed_firm_has_item_type(type);
      if (all)
        button_next.show();
      else if (!catalogue)
        tut7_point_bottom(*this, "BInter", bitmaps);
      else if (bitmaps)
        point_at_catalogue_tab(Tut8Ids::kFurniturePage, Tut8Ids::kFurnitureCategory);
      break;
    }
    default:
      break;
  }
  return true;
}

bool TutorIn::tut8_overlay(u8) { return step() != nullptr; }

// The conditions of steps 1 to 4 are not tested again here. They are kept by tut8_guide, which
// hides NEXT until they hold.
void TutorIn::tut8_update() {
  if (button_next.detect(kEnterKey)) tutorial.next_step();
}
