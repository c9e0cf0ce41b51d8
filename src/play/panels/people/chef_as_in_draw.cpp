// The chef assignment panel's drawing: the frame, the chef's gauges and
// figures, the ingredient rows with their quality bars, the check box and
// the scroll bar.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/interface_texts.h"
#include "app/mouse.h"
#include "core/date.h"
#include "core/misc.h"
#include "game/game_clock.h"
#include "game/help.h"
#include "game/tables/ingred_res.h"
#include "game/tables/supplier_res.h"
#include "gfx/texture_manager.h"
#include "play/panels/people/chef_as_in.h"
#include "play/panels/people/chef_in_util.h"
#include "play/panels/reports/vscroll_bar.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "world/food/inventory_array.h"
#include "world/food/recipe_array.h"
#include "world/staff/unit_staff.h"
#include "world/unit/unit.h"
#include "world/unit/unit_chef.h"

namespace {

constexpr ColorRGBA kChefAsWhite{255, 255, 255, 255};
constexpr ColorRGBA kChefAsBlack{0, 0, 0, 255};

// x2 and y2 name a far edge for pieces that fill a span, as the frame's middle does from Y + 40 to
// Y + 227; the default -1 sets none.
void ca_put(i32 x, i32 y, const char* name, i32 x2 = -1, i32 y2 = -1) {
  view_2d.put_bitmap(i16(x), i16(y), name, &chef_assignment_res, kChefAsWhite, 0, 0, 0, -1, -1, -1, -1, 0, i16(x2),
                     i16(y2));
}

// The gauge image cut to its left part for a value of 0..100.
void ca_gauge(i32 x, i32 y, float v) {
  // At value 50 the cut is 79 * 50 / 100 = 39.5, truncated to 39, so image columns 0 to 38 land on
  // x to x + 38. Values above 100 show the full 79 pixels, and those too small for one pixel draw
  // nothing.
  const i32 cut = i32(std::trunc(float(ChefAsIn::kGaugeWidth) * std::clamp(v, 0.0f, 100.0f) / 100.0f));
  if (cut <= 0) return;
  view_2d.put_bitmap(i16(x), i16(y), "guage", &chef_assignment_res, kChefAsWhite, 0, 0, 0, 0, 0, i16(cut - 1), -1, 0,
                     i16(x + cut - 1), -1);
}

const char* ca_text(i32 n) { return txt_chefas.get_text("CHEFASS", n); }

}  // namespace

// The layer is a bit mask: bit 1 paints bitmaps, bit 2 lines and bit 4 text. The buttons and rows
// get the same mask and sort out their own parts.
bool ChefAsIn::Draw(u8 layer) {
  if (chefin::tutorial_blocks()) return false;
  const i32 X = x0, Y = y0;
  help.set_help_code(x1, y1, x2, y2, "");
  // The texture is fetched on demand, because update gives it back some time after closing and
  // sets the pointer to null.
  if (!panel_texture) panel_texture = texture_manager.get_texture(kTexture, TextureManager::kKind2D, 0, 0);
  if (layer & 1) {
    ca_put(X, Y, "asstop");
    ca_put(X, Y + 40, "ass1px", -1, Y + 227);
    ca_put(X, Y + 228, "assbot");
    ca_put(X + 16, Y + 45, "assnamed");
    ca_put(X + 88, Y + 67, "RMSdata");
    ca_put(X + 16, Y + 165, "YSAdata");
    ca_put(X + 184, Y + 45, "chefinvt");
  }
  if (layer & 2) {
    view_2d.put_line(i16(X + 16), i16(Y + 151), i16(X + 166), i16(Y + 151), kChefAsWhite, kChefAsWhite);
    view_2d.put_line(i16(X + 176), i16(Y + 30), i16(X + 176), i16(Y + 255), kChefAsWhite, kChefAsWhite);
  }
  // Without a chef the frame, slots and buttons are still painted; the gauges, captions and
  // figures are left out.
  UnitChef* U = chef_pos != -1 ? shown_chef() : nullptr;
  if (U && (layer & 1)) {
    ca_put(X + 16, Y + 69, "chefdisp", X + 72, Y + 149);
    ca_gauge(X + 89, Y + 79, float(U->get_staff_byte()));
    ca_gauge(X + 89, Y + 105, U->get_morale(true));
    // The third gauge depends on the recipe of the current mode, so it is missing when there is no
    // live recipe or the chef's skill in it is 0.
    if (Recipe* R = mode_recipe()) {
      i32 s = 0;
      U->get_recipe_skill(R->record, false, s);
      if (s > 0) ca_gauge(X + 89, Y + 130, float(s));
    }
  }
  if (U && (layer & 4)) {
    font_verdana_10_bold_outline.put_paragraph(i16(X + 10), i16(Y + 5), i16(X + 265), i16(Y + 17), ca_text(12),
                                               kChefAsWhite);
    font_verdana_12_bold.put(i16(X + 16), i16(Y + 30), ca_text(1), kChefAsBlack, i16(X + 166));
    font_verdana_12_bold.put(i16(X + 184), i16(Y + 30), ca_text(9), kChefAsBlack, i16(X + 324));
    // Top and bottom of the three captions, texts 2 to 4. Their bottoms 79, 105 and 130 are the
    // tops of the gauges drawn above, so the two sets must be moved together.
    const i32 gauge_texts[3][2] = {{66, 79}, {92, 105}, {117, 130}};
    for (i32 i = 0; i < 3; ++i)
      font_verdana_10_bold.put_paragraph(i16(X + 89), i16(Y + gauge_texts[i][0]), i16(X + 169),
                                         i16(Y + gauge_texts[i][1]), ca_text(2 + i), kChefAsWhite);
    const i32 detail_y[3] = {172, 187, 203};
    for (i32 i = 0; i < 3; ++i)
      font_verdana_10_bold.put(i16(X + 26), i16(Y + detail_y[i]), ca_text(5 + i), kChefAsWhite);
    font_verdana_10.put_centre(i16(X + 36), i16(Y + 45), i16(X + 149), i16(Y + 60), U->get_name(), kChefAsBlack);
    // Service is the difference of calendar years, not of full years: hired in December and viewed
    // the next January already shows 1.
    const i32 years = Date::get_year(i32(game_clock.day)) - Date::get_year(i32(U->staff.hire_date));
    font_verdana_10.put_right(i16(X + 158), i16(Y + 170), misc.format_int(years, 1), kChefAsWhite);
    // A salary of -1 is no amount; text 11 takes its place.
    const char* salary = U->staff.salary == -1 ? ca_text(11) : misc.format_int(U->staff.salary, 2);
    font_verdana_10.put_right(i16(X + 158), i16(Y + 185), salary, kChefAsWhite);
    font_verdana_10.put_right(i16(X + 158), i16(Y + 201), misc.format_short(U->get_age(true), 1), kChefAsWhite);
    // This caption belongs to the check box, which the contest and offer modes hide.
    if (!contest_mode && !offer_mode)
      font_verdana_12.put_paragraph_vcentre(i16(X + 15), i16(Y + 225), i16(X + 140), i16(Y + 255), ca_text(8),
                                            kChefAsBlack);
    font_verdana_12.put_paragraph_vcentre(i16(X + 184), i16(Y + 210), i16(X + 294), i16(Y + 240), ca_text(10),
                                          kChefAsBlack);
  }
  const i32 p = scroll_bar.pos;
  if (layer & 1)
    for (i32 j = 1; j <= kPageRows; ++j)
      ca_put(X + 184, Y + 46 + kRowHeight * (j - 1), (j + p) % 2 == 0 ? "invslot1" : "invslot2");
  // The rows are placed again before painting, since the scroll position or the list may have
  // changed since the last input.
  layout_rows();
  const i32 last = std::min<i32>(p + kPageRows - 1, i32(rows.size()));
  for (i32 i = p; i <= last; ++i) rows[size_t(i - 1)]->paint(layer);
  for (Button2D* b : {&btn_ok, &btn_cancel, &btn_close}) b->paint(layer);
  // A single chef has no arrows: hidden, they take no click either.
  for (Button2D* arrow : {&btn_prev, &btn_next}) {
    if (chefs.size() <= 1) {
      arrow->hide();
      continue;
    }
    // The same arrows serve all the modes, so they must come back once a longer list replaces a
    // single chef.
    if (!arrow->visible) arrow->show();
    arrow->paint(layer);
  }
  btn_assign.paint(layer);
  btn_reset.paint(layer);
  scroll_bar.paint(layer);
  btn_assign.set_tooltip(btn_assign.pushed ? "ChefAsCE" : "ChefAsCR");
  return true;
}

// Being static, the callback reaches the panel through its global. A record deleted since the rows
// were built is found through the tag and skipped, with true returned as for a painted row.
bool ChefAsIn::paint_row(Button2D* row, u8 layer) {
  const ChefAsIn& p = chef_assignment_panel;
  const InventoryRecord* e = row->tag <= u32(inventory_array.size()) && !inventory_array.is_deleted(i32(row->tag))
                                 ? inventory_array[i32(row->tag)]
                                 : nullptr;
  if (!p.shown_chef() || !e) return true;
  const i32 x = row->x1, y = row->y1;
  if ((layer & 4) && ingred_res.has_id(e->ingredient)) {
    const char* name = supplier_res.find_super_ingredient(e->ingredient, float(e->quality));
    // When no supplier name fits this ingredient and quality, the ingredient's general name is
    // shown.
    if (!name) name = ingred_res[e->ingredient].name;
    font_verdana_10_bold.put(i16(x + 7), i16(y + 1), name, kChefAsWhite, i16(x + 115));
    float amount = 0;
    i32 unit = 0;
    ingred_res.to_display_units_from_purchase(e->amount, e->ingredient, amount, unit);
    // A unit number outside the table gives an empty name, so the amount stands alone. The
    // fraction is cut off, not rounded: 3.9 shows as 3.
    const char* unit_name = unit >= 1 && unit <= ingred_res.unit_count() ? ingred_res.unit_info(unit).name : "";
    char quantity[64];
    std::snprintf(quantity, sizeof quantity, "%s %s", misc.format_short(i16(std::trunc(amount)), 1), unit_name);
    font_verdana_10.put_centre(i16(x + 5), i16(y + 16), i16(x + 80), i16(y + 31), quantity, kChefAsWhite);
  }
  if (layer & 1) {
    // The bar is 40 pixels long at full quality: 55 gives 40 * 55 / 100 = 22, anything over 100 is
    // held at 40, and a quality of 2 gives 0.8, cut to 0, so no bar is drawn.
    const i32 cut = i32(std::trunc(40.0f * float(std::min<u16>(e->quality, 100)) / 100.0f));
    if (cut > 0)
      view_2d.put_bitmap(i16(x + 84), i16(y + 20), "insbar", &chef_assignment_res, kChefAsWhite, 0, 0, 0, 0, 0,
                         i16(cut - 1), -1, 0, i16(x + 84 + cut - 1), -1);
    if (row->pushed) ca_put(x + 115, y + 2, "check");
  }
  // The help text covers just the small check mark area and changes with the row's state.
  help.set_help_code(i16(x + 116), i16(y + 5), i16(x + 123), i16(y + 12), row->pushed ? "ChefAIDn" : "ChefAIUp");
  return true;
}

bool ChefAsIn::paint_check_box(Button2D* box, u8 layer) {
  if (!(layer & 1)) return true;
  ca_put(box->x1, box->y1, "ChefCheB");
  // The tick is drawn 2 pixels left of and 5 above the box's corner, so it overhangs the box.
  if (box->pushed) ca_put(box->x1 - 2, box->y1 - 5, "ChefChec");
  return true;
}

bool ChefAsIn::paint_scroll_bar(ScrollBar2D* bar, u8 layer) {
  return draw_vscroll_bar(VScrollForm::chef_assignment, &chef_assignment_res, *bar, layer);
}
