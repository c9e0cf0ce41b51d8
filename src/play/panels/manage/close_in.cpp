/*
 * Runs the framed window that closes, sells or rebuilds the viewed restaurant, or announces that
 * it has opened or reopened. open() picks the mode and shows the window, detect() turns clicks
 * into actions in mode 0, and update() drives hovering, blinking and the timed closing. They share
 * opened_at, where zero means that no countdown is running. draw_frame() also sets the window's
 * position, so the hit boxes follow the last frame drawn. The firm is looked up again on each pass
 * and is checked for null.
 */
#include "play/panels/manage/close_in.h"

#include <cstdio>
#include <cstring>

#include "app/interface_texts.h"
#include "app/mouse.h"
#include "audio/sound_man.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/message_trigger.h"
#include "game/tables/city_res.h"
#include "play/panels/manage/buil_bd_in.h"
#include "play/panels/manage/buil_ip_in.h"
#include "play/panels/manage/buil_rr_in.h"
#include "play/panels/menus/menu_common.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "view/city_view.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/franchise.h"
#include "world/firm/group.h"

CloseIn close_firm_panel;
BmpRes close_panel_res;

namespace {

using menus::kBlack;
using menus::kWhite;
constexpr ColorRGBA kGreyLine{128, 128, 128, 255};
constexpr i16 kSaleCategory = 10;
constexpr i32 kSaleMessage = 2;

constexpr const char* kFirmPictures[16] = {"_STEA", "_HCRT", "_MUS",  "_SEA", "_ITAL", "_RGM", "_RRF", "_RAQ",
                                           "_RF1",  "_RCS",  "_RCS2", "_RCT", "_RDH",  "_RDM", "_RDF", "_RDC"};

Firm* close_viewed_firm() { return city_view.get_viewed_firm(); }
bool disposable(const Firm* f) { return f && occupier_array.can_remove_firm(f->record_no); }
// The company in slot 1 counts only while it is a player's; callers must be ready for null.
Group* player_company() {
  Group* g = group_array[1];
  return g && g->is_player() ? g : nullptr;
}

}  // namespace

void CloseIn::picture_name(char* out, size_t size, i32 firm_type, u8 picture_mode) {
  const char* base = firm_type >= 0 && firm_type < 16 ? kFirmPictures[firm_type] : "";
  std::snprintf(out, size, "%s%s", base, picture_mode == 1 ? "" : "_O");
}

// 3 gives 3 and 21 gives 1, while 12 gives 4 because 12 - 2 is 10. The result picks the ordinal
// ending in text 11 of draw_opened().
i32 CloseIn::ordinal_selector(i32 position) {
  const i32 last = position % 10;
  return position - last == 10 ? 4 : last;
}

i32 CloseIn::company_position(const Firm& f) {
  Group* g = player_company();
  if (!g) return 1;
  // find_firm() answers 0 for a firm that is not listed, so a newcomer to a company of 4 is
  // announced as number 5.
  const i32 at = g->find_firm(f.record_no);
  return at ? at : g->firm_count() + 1;
}

ColorRGBA& CloseIn::line_colour(int line) {
  // The record keeps them as line 1, line 3, line 2, line 4.
  static constexpr int kSlot[4] = {0, 2, 1, 3};
  // The enum order and the storage order differ in the middle: sell_line (1) is kept in slot 2 and
  // rebuild_line (2) in slot 1. Going through this method keeps update() and draw_menu() on the
  // same entry.
  return line_colours[kSlot[line]];
}

const char* CloseIn::line_text(int line) const { return txt_botbar.get_text("BOTBAR", line + 1); }

// The width is that of the line's own text, so a click to the right of a short line misses it.
// put_line() uses the same offsets, and both must change together.
void CloseIn::line_box(int line, i16* r) const {
  const i16 top = kLineTop[line];
  r[0] = i16(x1 + 150);
  r[1] = i16(y1 + top);
  r[2] = i16(x1 + 150 + font_verdana_12_bold.text_width(line_text(line)));
  r[3] = i16(y1 + top + 20);
}

bool CloseIn::Init() {
  // This rectangle holds just until the first draw_frame(), which works out a new one from the
  // screen and the text width.
  x1 = 8, y1 = 32, x2 = 246, y2 = 190;
  w = 239, h = 159;
  arrow_y = 18;
  show_close = show_open = show_reopen = locked = 0;
  bitmaps = &close_panel_res;
  texture = nullptr;
  closed_at = opened_at = 0;
  const i16 sw = i16(screen_layout.width), sh = i16(screen_layout.height);
  confirm.create(i16((sw - 200) / 2), i16((sh - 200) / 2), 200, 200, 1, &font_verdana_12_bold, 1, 200);
  confirm.clear_open_flag();
  return true;
}

bool CloseIn::Release() {
  bitmaps = nullptr;
  confirm.destroy();
  menus::give_back_texture(texture);
  return true;
}

void CloseIn::take_texture() { menus::take_texture(texture, "CLOSEIN"); }

void CloseIn::open(u8 new_mode) {
  take_texture();
  mode = new_mode;
  // Other interfaces are closed before show(), so this panel ends up visible whatever that call
  // hides.
  city_view.close_interfaces(true, true, false);
  // The two notices start their countdown at once. The menu starts its own in detect(), when the
  // restaurant is closed for now.
  if (mode != 0) opened_at = Misc::get_time();
  Panel2D::show();
}

// Besides hiding the window, this stamps closed_at, from which update() counts the time until the
// texture is given back. Clearing locked and the picture flags here lets the next opening start as
// a fresh menu.
void CloseIn::close() {
  const u32 now = Misc::get_time();
  closed_at = now;
  blink_at = now;
  opened_at = 0;
  show_close = show_open = show_reopen = locked = 0;
  confirm.clear_open_flag();
  arrow_y = 18;
  Panel2D::hide();
}

void CloseIn::draw_frame(i16 text_w, const Firm* f, bool outlined) {
  const i16 sw = i16(screen_layout.width), sh = i16(screen_layout.height);
  // The window is centred and grows with its text: on an 800 x 600 screen a text of 110 pixels
  // gives x from 250 to 550 and y from 228 to 372.
  x1 = i16(((sw - text_w) - 190) / 2);
  x2 = i16(x1 + 190 + text_w);
  y1 = i16((sh - 144) / 2);
  y2 = i16(y1 + 144);
  const BmpRes* set = bitmaps;
  view_2d.put_bitmap(x1, y1, "TL", set, kWhite);
  view_2d.put_bitmap(i16(x2 - 24), y1, "TR", set, kWhite);
  view_2d.put_bitmap(x1, i16(y2 - 31), "BL", set, kWhite);
  view_2d.put_bitmap(i16(x2 - 24), i16(y2 - 31), "BR", set, kWhite);
  // The edge pieces and the one-pixel fill are stretched up to the given right or bottom limit,
  // which stops one pixel short of the corner pieces at x2 - 24 and y2 - 31.
  view_2d.put_bitmap(i16(x1 + 16), y1, "T", set, kWhite, 0, 0, 0, -1, -1, -1, -1, 0, i16(x2 - 25), -1);
  view_2d.put_bitmap(i16(x1 + 16), i16(y2 - 31), "B", set, kWhite, 0, 0, 0, -1, -1, -1, -1, 0, i16(x2 - 25), -1);
  view_2d.put_bitmap(x1, i16(y1 + 16), "L", set, kWhite, 0, 0, 0, -1, -1, -1, -1, 0, -1, i16(y2 - 32));
  view_2d.put_bitmap(i16(x2 - 24), i16(y1 + 16), "R", set, kWhite, 0, 0, 0, -1, -1, -1, -1, 0, -1, i16(y2 - 32));
  view_2d.put_bitmap(i16(x1 + 16), i16(y1 + 16), "1PX", set, kWhite, 0, 0, 0, -1, -1, -1, -1, 0, i16(x2 - 25),
                     i16(y2 - 32));
  if (!f) return;
  char name[16];
  picture_name(name, sizeof name, f->firm_kind, outlined ? 0 : 1);
  // A type of 16 or more has no picture, and its name would be a bare suffix, so nothing is put.
  if (f->firm_kind < 16) view_2d.put_bitmap(i16(x1 + 16), i16(y1 + 16), name, set, kWhite);
}

void CloseIn::put_line(int top, const char* text, ColorRGBA colour) {
  const i16 tw = font_verdana_12_bold.text_width(text);
  font_verdana_12_bold.put_centre(i16(x1 + 150), i16(y1 + top), i16(x1 + 150 + tw), i16(y1 + top + 20), text, colour);
}

void CloseIn::draw_menu(u8 layer, Firm* f) {
  confirm.paint(layer);
  // The question replaces the menu, so neither the frame nor the lines are drawn behind it.
  if (confirm.is_open()) return;
  if (layer & 1) {
    draw_frame(font_verdana_12_bold.text_width(line_text(close_line)), f, true);
    if (!locked) view_2d.put_bitmap(i16(x1 + 122 + arrow_x), i16(y1 + arrow_y), "arrow", bitmaps, kWhite);
    // In the menu the overlay appears after the first second of the countdown; in draw_reopened()
    // it is the other way round and covers just the first second.
    if (opened_at && Misc::get_time() - opened_at > kOverlayMs)
      view_2d.put_bitmap(i16(x1 + 16), i16(y1 + 16), "overlay", bitmaps, kWhite);
    if (show_close) view_2d.put_bitmap(i16(x1 + 16), i16(y1 + 16), "close", bitmaps, kWhite);
  }
  if (!(layer & 4)) return;
  // A firm that cannot be removed shows just the close and leave lines, and detect() turns down
  // clicks on the other two by the same test.
  const bool offer = disposable(f);
  for (int line = 0; line < 4; ++line)
    if (offer || line == close_line || line == leave_line) put_line(kLineTop[line], line_text(line), line_colour(line));
}

void CloseIn::draw_opened(u8 layer, Firm* f) {
  const char* name = f ? f->get_name() : "";
  const char* first = txt_botbar.get_text("BOTBAR", 10, name);
  if (layer & 1) {
    draw_frame(font_verdana_12_bold.text_width(first), f, false);
    if (show_open) view_2d.put_bitmap(i16(x1 + 16), i16(y1 + 16), "open", bitmaps, kWhite);
  }
  if (!(layer & 4)) return;
  put_line(43, first, kBlack);
  const i32 p = f ? company_position(*f) : 1;
  put_line(68, txt_botbar.get_text("BOTBAR", 11, p, ordinal_selector(p)), kBlack);
}

void CloseIn::draw_reopened(u8 layer, Firm* f) {
  const char* text = txt_botbar.get_text("BOTBAR", 9, f ? f->get_name() : "");
  if (layer & 1) {
    draw_frame(font_verdana_12_bold.text_width(text), f, true);
    if (opened_at && Misc::get_time() - opened_at <= kOverlayMs)
      view_2d.put_bitmap(i16(x1 + 16), i16(y1 + 16), "overlay", bitmaps, kWhite);
    if (show_reopen) view_2d.put_bitmap(i16(x1 + 16), i16(y1 + 16), "reopen", bitmaps, kWhite);
  }
  if (layer & 4) font_verdana_12_bold.put_vcentre(i16(x1 + 150), i16(y1 - 2), i16(y2 - 2), text, kBlack);
}

bool CloseIn::Draw(u8 layer) {
  if (!visible) return false;
  Firm* f = close_viewed_firm();
  switch (mode) {
    case 0:
      draw_menu(layer, f);
      break;
    case 1:
      draw_opened(layer, f);
      break;
    case 2:
      draw_reopened(layer, f);
      break;
    default:
      break;
  }
  return true;
}

bool CloseIn::HandleInput(u8 already_handled) { return !already_handled && visible && detect(); }

bool CloseIn::detect() {
  // The notices take no clicks; they go away through update().
  if (mode != 0) return false;
  Firm* f = close_viewed_firm();
  if (confirm.is_open()) {
    const i32 r = confirm.detect();
    if (r == 1) {
      confirm.clear_open_flag();
      if (f) complete_sale(*f);
    } else if (r == -1) {
      confirm.clear_open_flag();
      open(0);
    }
    // While the question is open the input counts as handled even without an answer, so a click
    // does not reach what lies behind it.
    return true;
  }
  if (!f || locked) return false;
  auto chosen = [&](int line) {
    i16 r[4];
    line_box(line, r);
    return mouse.single_click_in_area(r[0], r[1], r[2], r[3], 0) != 0;
  };
  if (chosen(close_line)) {
    // Closing for now takes effect at once, but the window stays up for its countdown. The lock
    // turns the lines grey and stops further choices meanwhile.
    f->in_business = 0;
    opened_at = Misc::get_time();
    locked = 1;
    sound_man.play_music(kCueShutDown);
    return true;
  }
  const bool offer = disposable(f);
  if (chosen(sell_line)) {
    if (!offer) return false;
    confirm.set_text(txt_botbar.get_text("BOTBAR", 7, i32(f->land_cost())));
    confirm.open();
    return true;
  }
  if (chosen(rebuild_line)) {
    if (!offer) return false;
    // The menu is closed first, since start_rebuild() goes on to open another panel.
    close();
    start_rebuild(*f);
    return true;
  }
  if (chosen(leave_line)) {
    close();
    return true;
  }
  return false;
}

void CloseIn::complete_sale(Firm& f) {
  // A restaurant that stopped being one meanwhile is not sold.
  if (!disposable(&f)) return close();
  // Both amounts are read while the firm still stands; further down its record is turned into an
  // empty plot.
  const float land = f.land_cost();
  // The building's value is booked with the sale, once it is confirmed.
  const float building = f.build_cost(i16(f.storeys), i8(f.tile_w), i8(f.tile_h - 1), 0);
  Group* owner = group_array[f.group_recno];
  // The building's value goes to the owning company, if that is a player's, and to the franchise
  // if there is one, while the land goes through the player company's assets.
  if (owner && owner->is_player()) owner->add_expense(kSaleCategory, building, false);
  if (Franchise* fr = f.franchise()) fr->add_expense(kSaleCategory, building, false);
  Group* company = player_company();
  if (company) company->move_asset(0, 3, land, false);
  city_view.set_city(city_view.city);
  city_view.stop_following_unit(0);
  City* c = city_array[f.city_no];
  const char* city_name = c && city_res.has_id(c->city_res_id) ? city_res[c->city_res_id].name : "";
  // The name is copied into a string of its own, so the message does not depend on the firm's
  // storage. The message must also be posted before the firm becomes an empty plot.
  std::string firm_name = f.get_name();
  message_trigger.post_to_all_firms(kSaleMessage, company ? company->name : "", firm_name.c_str(), city_name);
  // A plot number of 0 means there is nothing to fly to; the window closes in either case.
  if (const i32 plot = occupier_array.firm_to_empty_space(f.record_no)) city_view.fly_to_building(plot, false, false);
  close();
}

void CloseIn::start_rebuild(Firm& f) {
  BuilIpIn& ip = building_resturant_independent_panel;
  // Both the first and the last panel of the founding steps are told which firm is being rebuilt,
  // as each keeps its own copy of the number.
  ip.rebuilt_firm = f.record_no;
  building_resturant_rename_panel.rebuilt_firm = f.record_no;
  city_view.close_interfaces(false, true, false);
  city_view.set_city(f.city_no);
  city_view.fly_to_building(f.record_no, false, false);
  city_view.stop_following_unit(0);
  ip.reopen();
  ip.rebuild = 1;
  building_resturant_building_detail_panel.set_mode(BuilBdIn::kBuilding);
  ip.take_firm_size();
}

void CloseIn::update() {
  if (!visible && !closed_at) return;  // nothing waits on the clock
  const u32 now = Misc::get_time();
  if (!visible) {
    // The texture is kept for ten seconds after closing, so that reopening soon does not need to
    // fetch it again. The unsigned subtraction stays right when the millisecond clock wraps.
    if (closed_at && now - closed_at > kTextureHoldMs) {
      menus::give_back_texture(texture);
      closed_at = 0;
    }
    return;
  }
  if (mode == 0) {
    if (!locked) {
      const bool offer = disposable(close_viewed_firm());
      for (int line = 0; line < 4; ++line) {
        i16 r[4];
        line_box(line, r);
        const bool over = mouse.in_area(r[0], r[1], r[2], r[3]) != 0;
        // Hovering over a line that is not on offer ends the pass here, so the arrow stays beside
        // the line it last marked.
        if (over && !offer && (line == sell_line || line == rebuild_line)) return;
        line_colour(line) = over ? kWhite : kBlack;
        if (over) arrow_y = kLineTop[line];
      }
    } else {
      for (ColorRGBA& c : line_colours) c = kGreyLine;
    }
    if (now - blink_at > kBlinkMs) {
      // The arrow blinks by moving 5 pixels sideways and back, one move per 400 ms or so.
      arrow_x = arrow_x ? 0 : 5;
      blink_at = now;
    }
    // A restaurant closed at 10000 ms gets its "close" picture after 11000 and the window goes
    // after 12500.
    if (opened_at) {
      if (now - opened_at > kOverlayMs) show_close = 1;
      if (now - opened_at > kNoticeMs) close();
    }
    return;
  }
  if (!opened_at) return;
  // Both notices share the one-second delay before their picture; the opening one then closes
  // after 2.5 seconds and the reopening one after 3.5.
  u8& shown_picture = mode == 1 ? show_open : show_reopen;
  if (now - opened_at > kOverlayMs) shown_picture = 1;
  if (now - opened_at > (mode == 1 ? kNoticeMs : kReopenNoticeMs)) close();
}
