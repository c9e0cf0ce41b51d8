// The performance booking panel's life: its widgets, the list of the
// groups the company can book for the stage, the input, and booking the
// chosen group on the stage.
#include "play/panels/people/perf_in.h"

#include <algorithm>
#include <cstdio>

#include "app/interface_texts.h"
#include "app/mouse.h"
#include "core/misc.h"
#include "game/tables/furni_res.h"
#include "game/tables/item_res.h"
#include "game/tables/perform_group_res.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/people/chef_in.h"
#include "play/panels/people/pdetai_in.h"
#include "ui/font_2d.h"
#include "view/city_view.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/group.h"
#include "world/firm/item_array.h"
#include "world/firm/item_stage.h"
#include "world/staff/perform_group.h"

// Lists the groups that can be booked on one stage and puts the chosen one there. Opening stores
// the stage's item number and builds the rows, the first of which stands for no group and has id
// 0. Input scrolls the list or moves the pushed row; only the ok button applies the choice, while
// cancel, close and Escape leave the booking as it was. Row numbers, selected_row and the scroll
// position count from 1, so rows is indexed with one less, and selected_row 0 means nothing is
// chosen.
PerfIn performance_panel;

namespace {

void pf_cell(PerfListCell& c, u8 kind, const char* text, u16 width) {
  c.kind = kind;
  // Text too long for the cell is cut and null becomes empty. The rating is reset below, so
  // add_row sets the star cell's rating after this call.
  std::snprintf(c.text, sizeof c.text, "%s", text ? text : "");
  c.rating = 0;
  c.width = width;
}

Group* pf_company() { return group_array.size() >= 1 ? group_array[1] : nullptr; }

// The display name of an item type; empty for one the table lacks.
const char* pf_item_type_name(i32 type) {
  return type >= 1 && type <= item_res.type_count() ? item_res.get_item_type(type).name : "";
}

}  // namespace

// ---- life ----

bool PerfIn::Init() {
  x1 = kX, y1 = kY, w = kWidth, h = kHeight;
  x2 = i16(x1 + w - 1), y2 = i16(y1 + h - 1);
  bmp_res = &performance_panel_res;
  header_row.create_custom(i16(x1 + 16), i16(y1 + 30), i16(x1 + 556), i16(y1 + 50), &PerfIn::paint_perf_list_row, 0, 0,
                           0, 0, 1);
  header_row.set_image(Button2D::kDisabled, "b_b", menus::kWhite);
  header_row.set_label("", &font_verdana_10_bold, menus::kWhite);
  for (i32 i = 0; i < PerfListRow::kCells; ++i)
    pf_cell(header_cells[i], PerfListCell::kCentre, txt_pdetail.get_text("PERFIN", i + 2), kCellWidths[i]);
  scroll_bar.create(i16(x1 + 556), i16(y1 + 50), i16(x1 + 565), i16(y1 + 209), kPage,
                    &PerfIn::paint_perf_list_scroll_bar, 0, 1, 1);
  scroll_bar.set_range(1, 1, 1);
  auto make = [this](Button2D& b, i32 x, i32 y, const char* up, const char* down, const char* over, const char* tip) {
    b.create(i16(x), i16(y), bmp_res, up, down, over, nullptr, 1, 0, 0, 1, 1, 0, 0, 0);
    b.set_tooltip(tip);
  };
  make(ok_button, x1 + 257, y2 - 48, "okU", "okD", "okO", "PFBOOK");
  make(cancel_button, x1 + 297, y2 - 48, "cancelU", "cancelD", "cancelO", "cancelD");
  make(close_button, x2 - 23, y1 + 1, "closeU", "closeD", "closeO", "CloseInt");
  company = nullptr;
  stage_recno = 0;
  selected_row = 0;
  close_time = 0;
  return true;
}

bool PerfIn::Release() {
  bmp_res = nullptr;
  menus::give_back_texture(texture);
  clear_list();
  for (Button2D* b : {&ok_button, &cancel_button, &close_button, &header_row}) b->destroy();
  scroll_bar.destroy();
  return true;
}

ItemStage* PerfIn::stage() const {
  if (stage_recno < 1 || stage_recno > item_array.size() || item_array.is_deleted(stage_recno)) return nullptr;
  Item* it = item_array[stage_recno];
  return it ? it->as_stage() : nullptr;
}

// ---- opening and closing ----

void PerfIn::open(i32 stage_item) {
  stage_recno = i16(stage_item);
  if (!stage()) return;
  show();
  build_list();
}

void PerfIn::close() {
  hide();
  close_time = Misc::get_time();
}

void PerfIn::update() {
  company = pf_company();
  if (!created || visible || !close_time || Misc::get_time() - close_time <= kTextureHoldMs) return;
  menus::give_back_texture(texture);
  close_time = 0;
}

// ---- the list ----

void PerfIn::clear_list() {
  for (auto& r : rows) r->button.destroy();
  rows.clear();
  // selected_row points into rows, so it must not outlive them.
  selected_row = 0;
}

void PerfIn::add_row(u16 group_id) {
  // Each row lives on the heap, so its button keeps its address when the vector grows.
  auto row = std::make_unique<PerfListRow>();
  const i32 n = i32(rows.size()) + 1;
  Button2D& b = row->button;
  // Slot 0 is the heading, so row n starts n * kRowHeight below the heading's top and row 1 comes
  // first under it.
  b.create_custom(i16(x1 + 16), i16(y1 + 30 + kRowHeight * n), i16(x1 + 556), i16(y1 + 49 + kRowHeight * n),
                  &PerfIn::paint_perf_list_row, 0, 0, 0, 1, 1);
  b.set_image(Button2D::kUp, "b_w", menus::kWhite);
  b.set_image(Button2D::kPushed, "b_y", menus::kWhite);
  b.set_image(Button2D::kHover, "b_m", menus::kWhite);
  b.set_image(Button2D::kDisabled, "b_g", menus::kWhite);
  b.set_label("", &font_verdana_10_bold, menus::kBlack);
  row->group_id = group_id;
  PerfListCell* c = row->cells;
  if (!group_id) {
    pf_cell(c[0], PerfListCell::kLeft, txt_pdetail.get_text("PERFIN", 10), kCellWidths[0]);
    for (i32 i = 1; i < PerfListRow::kCells; ++i) pf_cell(c[i], PerfListCell::kEmpty, "", kCellWidths[i]);
  } else {
    // The caller must have checked the id against the table, as build_list does.
    const PerformGroupInfo& info = perform_group_res[group_id];
    pf_cell(c[0], PerfListCell::kLeft, perf_group_type_name(group_id), kCellWidths[0]);
    pf_cell(c[1], PerfListCell::kLeft, info.name, kCellWidths[1]);
    pf_cell(c[2], PerfListCell::kCentre, pf_item_type_name(info.stage_type), kCellWidths[2]);
    pf_cell(c[3], PerfListCell::kCentre, misc.format_int(i32(info.fee), 2), kCellWidths[3]);
    pf_cell(c[4], PerfListCell::kStars, "", kCellWidths[4]);
    c[4].rating = info.environment;
  }
  rows.push_back(std::move(row));
}

void PerfIn::build_list() {
  clear_list();
  company = pf_company();
  const ItemStage* s = stage();
  // Added even without a company or a stage, so a built list is never empty.
  add_row(0);
  for (i32 i = 1; company && s && i <= company->get_perform_group_count(); ++i) {
    const u16 id = company->get_perform_group(i);
    // A saved list may name records a smaller table lacks.
    if (!perform_group_res.has_id(id) || company->uses_perform_group(id)) continue;
    if (!FurniRes::item_suits_perform_group(s->item_id, perform_group_res[id].stage_type)) continue;
    add_row(id);
  }
  // The row without a group counts too: three fitting groups give a range of 1..4.
  scroll_bar.set_range(1, i32(rows.size()), 1);
}

i32 PerfIn::first_visible() const { return std::max(scroll_bar.pos, 1); }

// The last page may be short: if kPage were 8, position 3 of 6 rows would show rows 3..6.
i32 PerfIn::last_visible() const { return std::min(first_visible() + kPage - 1, i32(rows.size())); }

void PerfIn::place_visible_rows() {
  const i32 p = first_visible();
  for (i32 i = p; i <= last_visible(); ++i) {
    // The first visible row takes slot 1 under the heading: at position 3, row 5 gets slot 3. Rows
    // outside the page keep their old rectangles, so input must look at visible rows only, as
    // list_input does.
    const i32 n = i - p + 1;
    rows[size_t(i - 1)]->button.set_rect(i16(x1 + 16), i16(y1 + 30 + kRowHeight * n), i16(x1 + 556),
                                         i16(y1 + 49 + kRowHeight * n));
  }
}

// ---- input ----

bool PerfIn::HandleInput(u8 already_handled) {
  if (already_handled) return false;
  if (list_input()) return true;
  if (ok_button.detect()) {
    if (selected_row) apply_booking();
    close();
    return true;
  }
  if (cancel_button.detect() || close_button.detect(menus::kEscape)) {
    close();
    return true;
  }
  return mouse.key_char == menus::kEscape;
}

bool PerfIn::list_input() {
  if (scroll_bar.detect()) {
    // Moves the rows at once, so the next detect finds them where the new position puts them.
    place_visible_rows();
    return true;
  }
  for (i32 i = first_visible(); i <= last_visible(); ++i) {
    Button2D& b = rows[size_t(i - 1)]->button;
    if (!b.detect()) continue;
    b.push();
    // Releases the earlier row so that one stays pushed; a second click on the same row must not
    // pop it.
    if (selected_row && selected_row != i && selected_row <= i32(rows.size()))
      rows[size_t(selected_row - 1)]->button.pop();
    selected_row = i16(i);
    return true;
  }
  return false;
}

// ---- booking ----

void PerfIn::apply_booking() {
  if (selected_row < 1 || selected_row > i32(rows.size())) return;
  const u16 id = rows[size_t(selected_row - 1)]->group_id;
  ItemStage* s = stage();
  Firm* firm = city_view.get_viewed_firm();
  const Floor* storey = s ? floor_array[s->floor_recno] : nullptr;
  // A stage, a restaurant or a group gone since the list was built books
  // and releases nothing.
  if (!s || !firm || !storey || storey->get_firm() != firm) return;
  const i32 old_recno = s->get_perform_group();
  PerformGroup* old = perform_group_array[old_recno];
  Firm* old_firm = old ? old->get_firm() : nullptr;
  // The old group is released through its firm at the end, so without a firm nothing is changed.
  if (old && !old_firm) return;
  // Going on with the group already there would hire it anew and release the old one, so the
  // booking ends here.
  if (old && u16(old->group_id) == id) return;
  if (id && !perform_group_res.has_id(id)) return;
  // Saved before anything is released; after clear_stage, old is only tested for null and no
  // longer dereferenced.
  const float old_start = old ? old->start_minute : 0, old_end = old ? old->end_minute : 0;
  if (old) old->clear_stage();
  if (id) {
    const i32 hired = firm->hire_perform_group(id);
    if (PerformGroup* g = perform_group_array[hired]) {
      g->set_stage(stage_recno);
      // The new group inherits the window only if it really got the stage: replacing one booked
      // for 600..720 gives it 600..720 too.
      if (old && s->get_perform_group() == hired) {
        g->start_minute = old_start;
        g->end_minute = old_end;
        // The props of the kept window, not of the default one.
        s->remove_props(false);
        s->place_props(g->stage_group(), false);
      }
    }
  }
  if (!old) return;
  // These calls take a place in the firm's list, not the array number: with numbers 4, 9, 7 and
  // old_recno 9 the deletion is del_perform_group(2). The break ends the search before the changed
  // list is read again.
  for (i32 i = old_firm->perform_group_count(); i >= 1; --i)
    if (old_firm->get_perform_group(i) == old_recno) {
      old_firm->del_perform_group(i);
      break;
    }
}
