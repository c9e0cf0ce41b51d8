// The upgrade panel's drawing: the frame and title, page 0's detail of the
// selected upgrade, its rows, stars and totals, and page 1's restaurants.
#include <algorithm>
#include <cmath>
#include <string>

#include "app/interface_texts.h"
#include "app/mouse.h"
#include "app/seams/script_seam.h"
#include "core/misc.h"
#include "game/help.h"
#include "game/tables/city_res.h"
#include "game/tables/firm_upgrade_item_res.h"
#include "gfx/texture_manager.h"
#include "play/panels/bars/top_bar.h"
#include "play/panels/manage/ug_ext_in.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/menus/option_menu.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/firm/firm.h"
#include "world/firm/firm_ratings.h"

namespace {

using menus::kBlack;
using menus::kWhite;

// Indexed directly by firm_kind, so the order must follow the kind numbers. draw_page1 checks that
// the kind is below 16 before indexing; a new kind needs an entry here and a higher bound there.
constexpr const char* kUgKindIcons[16] = {"_STEA", "_HCRT", "_MUS",  "_SEA", "_ITAL", "_RGM", "_RRF", "_RAQ",
                                          "_RF1",  "_RCS",  "_RCS2", "_RCT", "_RDH",  "_RDM", "_RDF", "_RDC"};

void ug_put(i32 x, i32 y, const char* name) {
  view_2d.put_bitmap(i16(x), i16(y), name, &upgrade_exterior_panel_res, kWhite);
}

const char* ug_text(i32 n) { return txt_basic.get_text("EXTUP", n); }

// The star row of a rating: n whole stars from x, then a half one.
void ug_stars(i32 x, i32 y, i32 whole, bool half) {
  // The cursor x moves 10 pixels per whole star, so the half star lands right after the last one.
  // From x 143, two whole stars and a half are drawn at 143, 153 and 163.
  for (i32 i = 0; i < whole; ++i, x += 10) ug_put(x, y, "starall");
  if (half) ug_put(x, y, "starhalf");
}

}  // namespace

// Runs once per layer mask: bit 1 selects frames and bitmaps, bit 4 selects text, and the buttons
// receive the mask itself. While a tutorial runs with the option menu open, nothing is drawn.
bool UgExtIn::Draw(u8 layer) {
  if (script_seam().tutorial_running() && option_menu.is_visible()) return false;
  if (!texture) texture = texture_manager.get_texture(kTexture, TextureManager::kKind2D, 0, 0);
  Firm* f = nullptr;
  if (page == 0) {
    // The list is rebuilt or updated before anything reads it, since the selected row, the totals
    // and the stars drawn below come from the panel's fields. Without a valid restaurant, page 0
    // stops here, before its frame is painted.
    refresh_upgrade_list();
    f = requested();
    if (!f) return false;
  } else {
    refresh_firm_list();
  }
  if (layer & 1) view_2d.put_frame(8, 32, 639, 439, "ugpanel", bitmap_set, kWhite);
  if (layer & 4) font_verdana_10_bold_outline.put(21, 36, ug_text(10), kWhite);
  // The same two buttons serve both pages, so their tooltips are set again on each draw to follow
  // the current page.
  no_button.set_tooltip(page == 0 ? "UgCancel" : "UgBack");
  list_button.set_tooltip(page == 0 ? "UgList" : "UgBack");
  if (page == 0)
    draw_page0(layer, *f);
  else
    draw_page1(layer);
  close_button.paint(layer);
  return true;
}

void UgExtIn::draw_detail(u8 layer, const FirmUpgradeItem& u) {
  if (layer & 1) {
    view_2d.put_frame(450, 85, 614, 249, "ipanel", bitmap_set, ColorRGBA(0, 255, 255, 255));
    view_2d.put_line(24, 108, 259, 108, kWhite, kWhite);
    // One star per point of default_digit, 10 pixels apart from x 54: a value of 3 gives stars at
    // 54, 64 and 74. A value of 0 draws none.
    for (i32 i = 0; i < u.default_digit; ++i) ug_put(54 + 10 * i, 235, "starall");
    ug_put(24, 84, "iupgrade");
    ug_put(24, 230, "irating");
    ug_put(24, 206, "iprice");
    ug_put(160, 234, "mainten");
  }
  if (layer & 4) {
    font_verdana_10_bold.put(54, 211, misc.format_real(double(u.base_value), 2), kWhite);
    font_verdana_12_bold.put(54, 85, u.description, kWhite);
    font_verdana_10_bold.put(184, 235, misc.format_int(i32(u.maintenance_cost()), 2), kWhite);
  }
}

void UgExtIn::draw_page0(u8 layer, Firm& f) {
  if (layer & 4) {
    const char* name = f.get_name() ? f.get_name() : "";
    font_verdana_10_bold.put(176, 56, name, kBlack);
    help.set_help_text(176, 56, 403, 72, name, "");
  }
  // The detail needs a selected row that is ticked or installed and whose record still exists. In
  // every other case the 3D preview is emptied too, so no model is left turning beside a missing
  // description.
  const UpgradeRow* row = selected();
  if (row && row->state != kFree && firm_upgrade_item_res.has_id(row->upgrade))
    draw_detail(layer, firm_upgrade_item_res[row->upgrade]);
  else
    clear_upgrade_preview();
  // A franchised restaurant has an extra checkbox label at the left, so the star label moves right
  // from x 23 to 143 and the stars move to the lower line at 168, 405. Text, stars and button must
  // all use this same flag.
  const bool franchised = f.in_franchise();
  if (layer & 4) {
    Font2D& font = font_verdana_10;
    if (franchised) {
      font.put_paragraph(23, 391, 123, 417, ug_text(1), kBlack);
      font.put(143, 391, ug_text(2), kBlack);
    } else {
      font.put(23, 391, ug_text(2), kBlack);
    }
    font.put(498, 391, ug_text(3), kBlack);
    font.put(498, 405, misc.format_int(total_cost, 2), kWhite);
    const std::string now = std::string(ug_text(7)) + " " + misc.format_int(current_view, 3);
    font.put_right(478, 391, now.c_str(), kBlack);
    const std::string after = std::string(ug_text(8)) + " " + misc.format_int(predicted_view, 3);
    font.put_right(478, 405, after.c_str(), kBlack);
  }
  draw_upgrade_rows(layer);
  if (layer & 1) {
    // The fraction is rounded down to a half: 3.5 gives three whole stars and a half, while 3.4
    // gives three only.
    const i32 whole = i32(star_rating);
    const bool half = star_rating - float(whole) >= 0.5f;
    if (franchised)
      ug_stars(168, 405, whole, half);
    else
      ug_stars(143, 391, whole, half);
    view_2d.put_line(22, 255, 615, 255, kWhite, kWhite);
    if (row_count() > 0) {
      ug_put(38, 258, "iupgrade");
      ug_put(473, 258, "irating");
      ug_put(349, 258, "iprice");
    }
  }
  if (franchised) franchise_button.paint(layer);
  if (row_count() > kUpgradePage) upgrade_scroll.paint(layer);
  for (Button2D* b : {&yes_button, &list_button, &no_button}) b->paint(layer);
}

void UgExtIn::draw_upgrade_rows(u8 layer) {
  // Scroll positions and rows count from 1, and a position of 0 is treated as 1. With nine rows
  // and position 3, rows 3 to 7 are drawn; with an empty list, last is 0 and the loop does not
  // run.
  const i32 first = std::max(upgrade_scroll.pos, 1);
  const i32 last = std::min(first + kUpgradePage - 1, row_count());
  if ((layer & 4) && row_count() > 0) {
    font_verdana_12_bold.put(68, 262, ug_text(4), kWhite);
    font_verdana_12_bold.put(379, 262, ug_text(5), kWhite);
    font_verdana_12_bold.put(503, 262, ug_text(6), kWhite);
  }
  for (i32 i = first; i <= last; ++i) {
    UpgradeRow& r = *upgrade_rows[size_t(i - 1)];
    if (!firm_upgrade_item_res.has_id(r.upgrade)) continue;
    const FirmUpgradeItem& u = firm_upgrade_item_res[r.upgrade];
    // k is the row's place in the visible window, not in the list. The third visible row has k = 2
    // and covers y 320 to 339, both inclusive. The button's rectangle is set here, so it follows
    // the scrolling.
    const i32 k = i - first, y = kUpgradeRowY + kRowH * k;
    r.button.set_rect(kRowX, i16(y), 603, i16(299 + kRowH * k));
    // A disabled button takes precedence over the row's state, both for the help text here and for
    // the mark drawn below.
    if (!r.button.enabled) {
      r.button.set_disabled_help_text(u.description, txt_help3.get_text("EXHELP", 14));
    } else if (r.state == kInstalled) {
      r.button.set_help_text(u.description, txt_help3.get_text("EXHELP", 13));
    } else {
      r.button.set_help_text(u.description, txt_help3.get_text("EXHELP", 12, u.description));
    }
    r.button.paint(layer);
    if (layer & 4) {
      font_verdana_10.put(48, i16(y + 3), u.description, kBlack);
      font_verdana_10_bold.put(364, i16(y + 1), misc.format_int(i32(u.base_value), 2), kBlack);
    }
    if (!(layer & 1)) continue;
    // j starts at 1, so the first star is at x 484.
    for (i32 j = 1; j <= u.default_digit; ++j) ug_put(474 + 10 * j, y, "starall");
    if (!r.button.enabled) {
      ug_put(28, y + 4, "boxdg");
      ug_put(24, y, "unavil");
    } else if (r.state == kTicked) {
      ug_put(24, y, "check");
    } else if (r.state == kInstalled) {
      // An installed row's box reacts to the pointer: one bitmap while the left button is held
      // over the row, another on hover, and a plain one otherwise. The mark goes on last, on top
      // of the box. A free enabled row gets no extra mark.
      const bool over = mouse.in_area(r.button.x1, r.button.y1, r.button.x2, r.button.y2) != 0;
      ug_put(28, y + 4, over && mouse.button_held(0) ? "boxy" : over ? "boxb" : "boxlg");
      ug_put(24, y, "exist");
    }
  }
}

void UgExtIn::draw_page1(u8 layer) {
  if (layer & 1) view_2d.put_frame(24, 96, 603, 115, "barover", bitmap_set, kWhite);
  if (layer & 4) {
    Font2D& f = font_verdana_10_bold;
    f.put(28, 99, ug_text(11), kWhite);
    f.put_centre(274, 96, 406, 114, ug_text(12), kWhite);
    f.put_centre(406, 96, 488, 114, ug_text(13), kWhite);
    f.put_centre(488, 96, 604, 114, ug_text(14), kWhite);
  }
  // Same 1-based window as for the upgrades, but with 11 rows: position 2 shows rows 2 to 12 if
  // there are that many.
  const i32 first = std::max(firm_scroll.pos, 1);
  const i32 last = std::min<i32>(first + kFirmPage - 1, i32(firm_rows.size()));
  for (i32 i = first; i <= last; ++i) {
    FirmRow& r = *firm_rows[size_t(i - 1)];
    const i32 k = i - first, y = kFirmRowY + kRowH * k;
    r.button.set_rect(kRowX, i16(y), 603, i16(135 + kRowH * k));
    r.button.paint(layer);
    // The row stores only an occupier id, so the restaurant is looked up on each draw. When the
    // lookup fails, the row keeps its painted button but gets no text, stars or icon.
    Firm* f = firm_of(r.occupier);
    if (!f) continue;
    if (layer & 4) {
      font_verdana_10.put(28, i16(y + 3), f->get_name() ? f->get_name() : "", kBlack);
      // The city is checked for deletion before it is fetched, and its resource id before the name
      // is read; either failure leaves the column blank.
      const City* c = city_array.is_deleted(f->city_no) ? nullptr : city_array[f->city_no];
      const char* city = c && city_res.has_id(c->city_res_id) ? city_res[c->city_res_id].name : "";
      font_verdana_10.put_centre(274, i16(y), 406, i16(y + kRowH - 1), city, kBlack);
    }
    if (!(layer & 1)) continue;
    bool half = false;
    // Unlike page 0, which splits star_rating itself, the stars here come from the top bar's
    // conversion of the overall rating, which also reports the half star.
    const i32 whole = TopBar::stars_of(f->overall_rating, firm_late::five_star(), &half);
    i32 x = 508 + 10;
    for (i32 j = 0; j < whole; ++j, x += 10) ug_put(x, y + 2, "starall");
    if (half) ug_put(x, y + 2, "starhalf");
    if (f->firm_kind < 16) ug_put(434, y, kUgKindIcons[f->firm_kind]);
  }
  // The bar is painted only when the list exceeds one page, so 11 restaurants show none and 12 do.
  if (firm_rows.size() > size_t(kFirmPage)) firm_scroll.paint(layer);
}
