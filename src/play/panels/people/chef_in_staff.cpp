// The staff panel's overview tab: everyone working in the viewed
// restaurant by role, each role under a divider, each person a row with
// a skill (or popularity) bar and a morale bar; a row opens that person.
#include <cmath>

#include "app/interface_texts.h"
#include "game/game.h"
#include "game/help.h"
#include "play/panels/people/chef_in.h"
#include "play/panels/people/chef_in_util.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "world/firm/firm.h"
#include "world/staff/unit_staff.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"

using namespace chefin;

namespace {

// Keeps a list of rows for each role in the viewed restaurant, and draws and hit-tests those lists
// as one scrolled column. build_staff_lists counts, allocates and fills them and gives each a
// first_row, the column line of its divider, with its rows on the lines after it. Drawing and
// naming both subtract sb_staff.pos from these line numbers, so they must agree on the layout.
// draw_staff_rows also moves the row buttons that detect_staff_rows tests, so it has to run before
// detection. Rows hold record numbers, not pointers, and the unit is looked up again at each use.
constexpr ColorRGBA kOverviewWhite{255, 255, 255, 255};
constexpr i16 kTop = 112, kRowH = 16;
// Entries 1..12 of the lists are unit types 2..13.
constexpr i32 kFirstEntry = 1, kLastEntry = 12;

// The divider titles by entry; the other roles have none.
i32 title_entry(i32 entry) {
  switch (entry) {
    case 1:
      return 64;
    case 4:
      return 65;
    case 6:
      return 66;
    case 8:
      return 67;
    case 10:
      return 68;
    // With 0, draw_staff_names writes an empty string, so the divider stays but carries no title.
    default:
      return 0;
  }
}

// Chefs and the staff roles 4..11 show bars and a name.
bool shows_person(i32 unit_type) { return unit_type == 2 || (unit_type >= 4 && unit_type <= 11); }

// The person of a row as staff, when it still exists with its role.
UnitStaff* row_person(const StaffRow& row, i32 entry) {
  // Entries 2, 11 and 12 (types 3, 12 and 13) give null even for a live unit: their rows keep a
  // button but get no bars and no name.
  Unit* u = unit_at(row.unit);
  if (!u || !shows_person(entry + 1)) return nullptr;
  return entry + 1 == 2 ? static_cast<UnitStaff*>(u->as_chef()) : u->as_staff();
}

// The lower the value, the further down the bar starts, in ten steps: 100 gives k = 0, 35 gives
// trunc(6.5) = 6, and 0 gives 10.
void put_bar(i16 x, i16 y, float value, const BmpRes* set) {
  const float f = 1.0f - value / 100.0f;
  const i16 k = i16(std::trunc(10.0f * f));
  view_2d.put_bitmap(x, i16(y + 3 + k), "SBAR_P", set, kOverviewWhite, 0, 0, 0, -1, k);
}

}  // namespace

void ChefIn::free_staff_lists() {
  for (i32 e = kFirstEntry; e <= kLastEntry; ++e) {
    StaffList& l = staff_lists[e];
    // The buttons are destroyed while the array still exists; the test of l.rows covers a role
    // that never had rows.
    for (i32 i = 0; l.rows && i < l.count; ++i) l.rows[size_t(i)].button.destroy();
    l.rows.reset();
    l.count = 0;
  }
}

i32 ChefIn::staff_line_count() const {
  i32 lines = 0;
  // The extra one is the divider, so an empty role takes no line at all: counts 2, 0 and 3 make 3
  // + 4 = 7 lines.
  for (i32 e = kFirstEntry; e <= kLastEntry; ++e)
    if (staff_lists[e].count > 0) lines += staff_lists[e].count + 1;
  return lines;
}

void ChefIn::build_staff_lists() {
  Firm* f = viewed_firm();
  if (!f) return;
  // Has to come before the counting, which adds to the counts already in the lists.
  free_staff_lists();
  for (i32 i = 1; i <= f->unit_count(); ++i) {
    Unit* u = firm_unit(*f, i);
    if (!u || u->as_customer() || is_hidden(*u)) continue;
    const i32 type = u->f.unit_type;
    if (type >= 2 && type <= 13) ++staff_lists[type - 1].count;
  }
  for (i32 e = kFirstEntry; e <= kLastEntry; ++e) {
    StaffList& l = staff_lists[e];
    if (l.count > 0) l.rows = std::make_unique<StaffRow[]>(size_t(l.count));
    if (e == kFirstEntry) {
      l.first_row = i16(l.count > 0 ? 0 : -1);
    } else {
      // An empty role keeps the last line used, so the next divider follows.
      const StaffList& prev = staff_lists[e - 1];
      // With counts 2, 0 and 3, first_row becomes 0, then 0 + 2 = 2, then 2 + 0 + 1 = 3. If the
      // first role is empty it holds -1, so the next filled role starts at -1 + 0 + 1 = 0.
      l.first_row = i16(prev.first_row + prev.count + (l.count > 0 ? 1 : 0));
    }
    // The buttons are created at y = 0 and get their real place in draw_staff_rows. The light and
    // dark shades restart with each role.
    for (i32 j = 0; j < l.count; ++j)
      l.rows[size_t(j)].button.create(24, 0, bmp_chef, j % 2 == 0 ? "list_da" : "list_li", "list_d", "list_o", nullptr,
                                      0, 0, 0, 1, 1, 0, 0, 0);
    // The rows in record-number order.
    i32 filled = 0;
    // The count came from the restaurant's own list but this pass walks all units, so the test on
    // filled keeps the writes inside the array.
    for (i32 r = 1; r <= unit_array.size() && filled < l.count; ++r) {
      Unit* u = unit_at(r);
      if (!u || is_hidden(*u) || u->f.unit_type != e + 1) continue;
      const Firm* of = u->get_firm();
      if (!of || of->record_no != f->record_no) continue;
      i16 pos = 0;
      // Finds the 1-based place in the restaurant's list, which the selection needs beside the
      // record number; it stays 0 when the list does not hold the unit.
      for (i32 i = 1; i <= f->unit_count() && !pos; ++i)
        if (f->get_unit(i) == u16(r)) pos = i16(i);
      l.rows[size_t(filled)].unit = i16(r);
      l.rows[size_t(filled)].firm_pos = pos;
      ++filled;
    }
  }
  const i32 lines = staff_line_count();
  if (lines > staff_rows)
    sb_staff.set_range(0, lines - (staff_rows - 1), 0);
  else
    sb_staff.set_range(0, 0, 0);
}

void ChefIn::draw_staff_rows() {
  if (!viewed_firm()) return;
  const i32 p = sb_staff.pos;
  const bool staged = game.stage != 0;
  for (i32 e = kFirstEntry; e <= kLastEntry; ++e) {
    StaffList& l = staff_lists[e];
    for (i32 j = 0; j < l.count; ++j) {
      StaffRow& row = l.rows[size_t(j)];
      const i16 y1 = i16((l.first_row + j + 1 - p) * kRowH + kTop);
      row.button.set_rect(row.button.x1, y1, row.button.x2, i16(y1 + kRowH));
      // Rows scrolled out are disabled here because detect_staff_rows goes through them all
      // without checking their position.
      if (y1 < kTop || y1 > (staff_rows - 1) * kRowH + kTop) {
        row.button.disable();
        continue;
      }
      row.button.enable();
      row.button.paint(7);
      UnitStaff* s = row_person(row, e);
      if (!s) continue;
      float first = s->staff.skill;
      // For chefs the first bar changes meaning with game.stage, and the "Repu" or "Skills" help
      // code below must follow the same condition.
      if (e == kFirstEntry) first = staged ? float(s->get_staff_byte()) : chef_skill_average(row.unit);
      put_bar(i16(row.button.x1 + 100), y1, first, bmp_chef);
      put_bar(i16(row.button.x1 + 116), y1, s->get_morale(true), bmp_chef);
    }
    // The divider is tested apart from its rows, so it can scroll out while they remain visible.
    const i32 d = l.first_row - p;
    if (l.count > 0 && d >= 0 && d < staff_rows) {
      const i16 y = i16(d * kRowH + kTop);
      view_2d.put_bitmap(24, y, "div", bmp_chef, kOverviewWhite);
      help.set_help_code(120, y, 136, i16(y + kRowH), e == kFirstEntry && staged ? "Repu" : "Skills");
      help.set_help_code(136, y, 152, i16(y + kRowH), "Morale");
    }
  }
}

void ChefIn::draw_staff_names() {
  if (!viewed_firm()) return;
  const i32 p = sb_staff.pos;
  for (i32 e = kFirstEntry; e <= kLastEntry; ++e) {
    const StaffList& l = staff_lists[e];
    for (i32 j = 0; j < l.count; ++j) {
      // The same line number as in draw_staff_rows, tested before it becomes pixels; names sit 2
      // pixels below the row's top, at 114 instead of 112.
      const i32 line = l.first_row + j + 1 - p;
      UnitStaff* s = row_person(l.rows[size_t(j)], e);
      if (s && line >= 0 && line < staff_rows)
        put_text(font_verdana_10, 30, i16(line * kRowH + 114), s->get_name(), 117);
    }
    const i32 d = l.first_row - p;
    if (l.count > 0 && d >= 0 && d < staff_rows) {
      const i32 title = title_entry(e);
      put_text_centre(font_verdana_10_bold, 29, i16(d * kRowH + 110), 116, i16(d * kRowH + 126),
                      title ? txt_chefin.get_text("CHEFIN", title) : "");
    }
  }
}

bool ChefIn::detect_staff_rows() {
  if (!viewed_firm()) return false;
  for (i32 e = kFirstEntry; e <= kLastEntry; ++e) {
    StaffList& l = staff_lists[e];
    for (i32 j = 0; j < l.count; ++j) {
      StaffRow& row = l.rows[size_t(j)];
      // A unit deleted since the lists were built leaves its row behind, and a click on that row
      // is ignored.
      if (!unit_at(row.unit) || !row.button.detect()) continue;
      Button2D* commands[] = {
          &btn_hire, &btn_raise, &btn_transfer, &btn_fire, &btn_take_apprentice, &btn_release_apprentice, &btn_item};
      if (e + 1 != 2) {
        // The selection, tab and view are set before the refresh calls, so that these work on the
        // new person.
        sel_staff = row.unit, sel_staff_pos = row.firm_pos;
        tab = TAB_STAFF;
        view = VIEW_MAIN;
        for (Button2D* b : commands) b->pop();
        btn_chef_tab.pop();
        btn_staff_tab.push();
        refresh_skill_lists();
        refresh_preview();
        return true;
      }
      sel_chef = row.unit, sel_chef_pos = row.firm_pos;
      tab = TAB_CHEF;
      // Inventory and status stay open when moving from chef to chef; other views fall back to the
      // main one.
      if (view != VIEW_INVENTORY && view != VIEW_STATUS) view = VIEW_MAIN;
      for (Button2D* b : commands) b->pop();
      refresh_skill_lists();
      btn_staff_tab.pop();
      btn_chef_tab.push();
      refresh_preview();
      build_inventory();
      return true;
    }
  }
  return false;
}
