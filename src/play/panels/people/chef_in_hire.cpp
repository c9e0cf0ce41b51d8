// The staff panel's hiring list: the candidates the player's company may
// hire into the viewed restaurant, grouped by role under folding headers.
#include <cstdio>

#include "app/interface_texts.h"
#include "app/sys.h"
#include "core/misc.h"
#include "game/help.h"
#include "game/tables/game_play_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/staff_res.h"
#include "game/tables/unit_res.h"
#include "play/panels/people/chef_in.h"
#include "play/panels/people/chef_in_util.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "world/firm/firm.h"
#include "world/unit/unit_chef.h"

using namespace chefin;

namespace {

constexpr ColorRGBA kHireWhite{255, 255, 255, 255};
constexpr i16 kHireNameRight = 495;  // blank columns before the skill bar at 499

// Maps roles 2 to 11 onto lists 0 to 9, so role 5 gives lists[3], and any other role onto null.
// Callers dereference the result unchecked, because they loop over 2 to 11 or have filtered the
// role first.
HireList* group_of(HireList* lists, i32 role) { return role >= 2 && role <= 11 ? &lists[role - 2] : nullptr; }

// Fits the scroll range to the number of rows. Expanding a group keeps the position, as the range
// only grows; collapsing passes lower_only, so a position past the new end is pulled back: with 30
// rows the last position is 19, and 25 becomes 19.
void set_hire_range(ScrollBar2D& bar, i32 rows, bool lower_only) {
  if (rows <= ChefIn::kHireRowsShown) {
    bar.set_range(0, 0, 0);
    return;
  }
  const i32 last = rows - 11;
  bar.set_range(0, last, lower_only && bar.pos > last ? last : bar.pos);
}

}  // namespace

// Sizes the groups in one pass over the staff table and fills them in a second, then numbers the
// rows twice: first as if the groups were folded, then with them open. Without a viewed firm the
// old list stays as it is. The counts are only added to, so free_hire_lists has to come first.
void ChefIn::build_hire_list() {
  Firm* f = viewed_firm();
  if (!f) return;
  staff_res.dress_candidates(f->record_no);
  free_hire_lists();
  const i32 total = staff_res.count();
  // Both passes share this filter, since a candidate counted by the first must be found again by
  // the second, or a row would be left without its staff id. It also holds the role to 2 to 11,
  // which keeps group_of from returning null.
  auto candidate = [&](i32 s) -> const StaffInfo* {
    const StaffInfo* r = staff_res[s];
    if (!r || !r->of_cuisine(f->cuisine_class) || !staff_available(s)) return nullptr;
    if (r->role < 2 || r->role > 11) return nullptr;
    return is_candidate_hired(s, r->role == kUnitChef ? 0 : 2) ? nullptr : r;
  };
  for (i32 s = 1; s <= total; ++s)
    if (const StaffInfo* r = candidate(s)) ++group_of(hire_lists, r->role)->count;
  hire_row_count = 0;
  for (i32 role = 2; role <= 11; ++role) {
    HireList& l = *group_of(hire_lists, role);
    if (l.count > 0) l.rows = std::make_unique<HireRow[]>(size_t(l.count));
    for (i32 i = 1; i <= l.count; ++i)
      l.rows[size_t(i - 1)].button.create(232, i16(kHireTop + kHireRowH * i), bmp_hire_list,
                                          i % 2 ? "hlBarDa" : "hlBarLi", "hlBarD", "hlBarO", nullptr, 0, 0, 0, 1, 1, 0,
                                          0, 0);
    const i16 hy = i16(85 + 20 * (role - 1));
    l.expand_button.create(597, hy, bmp_hire_list, "hlExU", "hlExD", "hlExO", nullptr, 1, 0, 0, 1, 1, 0, 0, 0);
    l.collapse_button.create(597, hy, bmp_hire_list, "hlReU", "hlReD", "hlReO", nullptr, 1, 0, 0, 1, 1, 0, 0, 0);
    l.expanded = 0;
    i32 next = 0;
    for (i32 s = 1; s <= total && next < l.count; ++s)
      if (const StaffInfo* r = candidate(s); r && r->role == role) l.rows[size_t(next++)].staff = i16(s);
    // first_row is the header's row in the list, -1 while there is no header yet. An empty group
    // takes no row and repeats the number before it: counts of 2, 0 and 3 for the first three
    // roles give 0, 0 and 1.
    const i16 before = role == 2 ? i16(-1) : group_of(hire_lists, role - 1)->first_row;
    l.first_row = role == 2 ? i16(l.count ? 0 : -1) : i16(l.count ? before + 1 : before);
    if (l.count > 0) ++hire_row_count;
  }
  // Opening a group pushes the later headers down by its candidates. With counts of 2, 0 and 3 and
  // no others, the headers move from 0, 0, 1 to 0, 2, 3, and hire_row_count grows from 2 to 7.
  for (i32 role = 2; role <= 11; ++role) {
    HireList& l = *group_of(hire_lists, role);
    hire_row_count = i16(hire_row_count + l.count);
    l.expanded = 1;
    for (i32 later = role + 1; later <= 11; ++later)
      group_of(hire_lists, later)->first_row = i16(group_of(hire_lists, later)->first_row + l.count);
  }
  sb_hire.set_last(hire_row_count > kHireRowsShown ? hire_row_count - 11 : 0);
}

// Averages the skill over the pairs of class and type, scales it and caps it at 100: with a factor
// of 2, an average of 30 gives 60 and one of 60 gives 100. The id is a staff table id on the hire
// page and a chef's id on the list tab; in other states neither is looked up and the result is 0.
float ChefIn::chef_skill_average(i32 id) {
  static float disp_skill = -1;
  if (disp_skill < 0) disp_skill = float(gameplay_real(game_play_res.value("CHEF", "DISPSKIL")));
  const i32 classes = RecipeRes::class_count(), types = RecipeRes::type_count();
  float sum = 0;
  i32 pairs = 0;
  const StaffInfo* record = view == VIEW_HIRE ? staff_res[id] : nullptr;
  UnitChef* ch = view != VIEW_HIRE && tab == TAB_LIST ? chef_at(id) : nullptr;
  for (i32 i = 1; i <= classes; ++i)
    for (i32 j = 1; j <= types; ++j) {
      if (record) {
        sum += record->type_skill(i, j);
      } else if (ch) {
        float v = 0;
        ch->get_type_skill(i, j, v);
        sum += v;
      }
      ++pairs;
    }
  if (!pairs) return 0;
  const float v = sum * disp_skill / float(pairs);
  return v > 100 ? 100 : v;
}

namespace {

float row_skill(ChefIn& p, const StaffInfo& r, i32 id) {
  return r.role == kUnitChef ? p.chef_skill_average(id) : float(r.skill);
}

}  // namespace

// Places the buttons as well as painting them, so detect_hire_list tests the positions of the last
// draw. A group's header sits at row first_row - p, and its candidate i sits i rows below that.
void ChefIn::draw_hire_list() {
  view_2d.put_bitmap(216, 32, "hlPanel", bmp_hire_list, kHireWhite);
  sb_hire.paint(7);
  const i32 p = sb_hire.pos;
  for (i32 role = 2; role <= 11; ++role) {
    HireList& l = *group_of(hire_lists, role);
    if (l.expanded)
      for (i32 i = 1; i <= l.count; ++i) {
        HireRow& row = l.rows[size_t(i - 1)];
        const i16 y = i16(kHireTop + kHireRowH * (l.first_row + i - p));
        row.button.set_rect(row.button.x1, y, row.button.x2, i16(y + 20));
        // A row scrolled out of the window has its button disabled, so it takes no clicks outside
        // the list.
        if (y < 80 || y > 300) {
          row.button.disable();
          continue;
        }
        row.button.enable();
        row.button.paint(7);
        view_2d.put_bitmap(499, i16(y + 5), "hlSkBg", bmp_hire_list, kHireWhite);
        const StaffInfo* r = staff_res[row.staff];
        const float v = r ? row_skill(*this, *r, row.staff) / 100.0f : 0.0f;
        // The bar is 50 pixels wide at skill 100: skill 50 gives w = 25 and a right edge of 24. A
        // very low skill cuts w to 0, and nothing is drawn, as w - 1 would be negative.
        const i32 w = i32(50 * v);
        if (w > 0)
          view_2d.put_bitmap(500, i16(y + 5), "hlSkBar", bmp_hire_list, kHireWhite, 0, 0, 0, 0, 0, i16(w - 1), 9);
        help.set_help_text(500, i16(y + 5), 550, i16(y + 15), txt_help.get_text("CHEFIN", 2),
                           txt_help.get_text("CHEFIN", 1, i32(100 * v)));
      }
    const i32 h = l.first_row - p;
    const i16 y = i16(kHireTop + kHireRowH * h);
    l.expand_button.set_rect(l.expand_button.x1, i16(y + 5), l.expand_button.x2, i16(y + 12));
    l.collapse_button.set_rect(l.collapse_button.x1, i16(y + 5), l.collapse_button.x2, i16(y + 12));
    if (h >= 0 && h < kHireRowsShown && l.count >= 1) {
      view_2d.put_bitmap(232, y, "hlBarHe", bmp_hire_list, kHireWhite);
      // Only one of a header's two buttons is live at a time, which lets them share the same spot.
      Button2D& shown = l.expanded ? l.collapse_button : l.expand_button;
      (l.expanded ? l.expand_button : l.collapse_button).disable();
      shown.enable();
      shown.paint(7);
    } else {
      l.expand_button.disable(), l.collapse_button.disable();
    }
  }
  const i16 chosen = tab == TAB_CHEF ? cand_chef : tab == TAB_STAFF ? cand_staff : i16(0);
  for (HireList& l : hire_lists)
    for (i32 i = 0; i < l.count; ++i) l.rows[size_t(i)].button.pop();
  for (HireList& l : hire_lists)
    for (i32 i = 0; i < l.count; ++i)
      if (tab != TAB_LIST && l.rows[size_t(i)].staff == chosen) {
        l.rows[size_t(i)].button.push();
        break;
      }
  help.set_help_code(232, 47, 498, 79, "CHlName");
  help.set_help_code(498, 47, 552, 79, "CHlSkill");
  help.set_help_code(552, 47, 617, 79, "CHlWage");
  panel_x2 = 655;
}

// Repeats the row arithmetic of draw_hire_list for the texts, so a change to one has to be made in
// both. A folded group still shows its role name.
void ChefIn::draw_hire_texts() {
  const i32 p = sb_hire.pos;
  for (i32 role = 2; role <= 11; ++role) {
    const HireList& l = *group_of(hire_lists, role);
    const char* role_name = unit_res.has_id(role) ? unit_res.get_name(role, 0) : "";
    const i32 h = l.first_row - p;
    if (h >= 0 && h < kHireRowsShown && l.count > 0)
      font_verdana_10_bold.put(234, i16(82 + 20 * h), role_name, kHireWhite);
    if (!l.expanded) continue;
    for (i32 i = 1; i <= l.count; ++i) {
      const i32 k = l.first_row + i - p;
      if (k < 0 || k >= kHireRowsShown) continue;
      const StaffInfo* r = staff_res[l.rows[size_t(i - 1)].staff];
      if (!r) continue;
      const i16 y = i16(kHireTop + kHireRowH * k);
      char line[96];
      // The name is cut to its field: never read past it. The row ends in
      // "..." before the skill bar's column, the whole row in the hover help.
      std::snprintf(line, sizeof line, "%s -- %.*s", role_name, int(sizeof r->full_name), r->full_name);
      font_verdana_10_bold.put(237, i16(y + 2), line, kHireWhite, kHireNameRight);
      font_verdana_10_bold_outline.put(554, y, misc.format_int(r->salary, 2), kHireWhite);
    }
  }
}

bool ChefIn::detect_hire_list() {
  if (view != VIEW_HIRE) return false;
  bool consumed = sb_hire.detect() != 0;
  for (i32 role = 2; role <= 11; ++role) {
    HireList& l = *group_of(hire_lists, role);
    if (!l.expanded) {
      if (l.expand_button.detect() > 0) {
        // The later headers move down by l.count, the same shift build_hire_list makes. The new
        // rows are not tested in this call, as draw_hire_list has yet to place them.
        hire_row_count = i16(hire_row_count + l.count);
        set_hire_range(sb_hire, hire_row_count, false);
        l.expanded = 1;
        for (i32 later = role + 1; later <= 11; ++later)
          group_of(hire_lists, later)->first_row = i16(group_of(hire_lists, later)->first_row + l.count);
        consumed = true;
      }
      continue;
    }
    if (l.collapse_button.detect() > 0) {
      hire_row_count = i16(hire_row_count - l.count);
      set_hire_range(sb_hire, hire_row_count, true);
      l.expanded = 0;
      for (i32 later = role + 1; later <= 11; ++later)
        group_of(hire_lists, later)->first_row = i16(group_of(hire_lists, later)->first_row - l.count);
      consumed = true;
    }
    for (i32 i = 0; i < l.count; ++i) {
      HireRow& row = l.rows[size_t(i)];
      if (!row.button.detect()) continue;
      for (HireList& other : hire_lists)
        for (i32 k = 0; k < other.count; ++k) other.rows[size_t(k)].button.pop();
      row.button.push();
      const StaffInfo* r = staff_res[row.staff];
      if (r && r->role == kUnitChef) {
        // The tab and the candidate are set before the refreshes, because refresh_preview picks
        // the figure from them.
        tab = TAB_CHEF;
        btn_staff_tab.pop(), btn_chef_tab.push();
        cand_chef = row.staff;
      } else {
        tab = TAB_STAFF;
        btn_staff_tab.push(), btn_chef_tab.pop();
        cand_staff = row.staff;
      }
      refresh_skill_lists();
      refresh_preview();
      consumed = true;
    }
  }
  return consumed;
}

// Moves to the next candidate who can be offered, backwards for a negative dir, wrapping at both
// ends: of 5 records, 5 steps on to 1. It makes at most one full round, so a sole match is found
// again; when none fits it returns false, with a candidate that was in range back at its start
// value.
bool ChefIn::step_candidate(bool chef, int dir) {
  const i32 total = staff_res.count();
  i16& cand = chef ? cand_chef : cand_staff;
  const bool viewed = viewed_firm() != nullptr;
  for (i32 tries = 1; tries <= total; ++tries) {
    if (dir < 0)
      cand = i16(cand > 1 ? cand - 1 : total);
    else
      cand = i16(cand < total ? cand + 1 : 1);
    const StaffInfo* r = staff_res[cand];
    if (!r || !staff_available(cand)) continue;
    if (chef ? r->role != kUnitChef : !is_staff_role(r->role)) continue;
    if (viewed && is_candidate_hired(cand, chef ? 0 : 2)) continue;
    return true;
  }
  return false;
}
