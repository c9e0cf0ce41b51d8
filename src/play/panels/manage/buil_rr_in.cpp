/*
 * Gives the restaurant its name and then founds or rebuilds it. Opening the panel lists the ready
 * names for the chosen firm type and proposes the first that no restaurant of the city shown
 * bears; the player can also type one, step with the arrows or use the drop-down list. Confirming
 * runs the checks of refusal(), then founds at once or, for a rebuild, asks first. Founding reads
 * the site from the building-site panel and the choices and price from the independent panel, so
 * both must keep their state until it is done.
 */
#include "play/panels/manage/buil_rr_in.h"

#include <cstring>
#include <string>

#include "app/interface_texts.h"
#include "app/mouse.h"
#include "audio/sound_man.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/message_trigger.h"
#include "game/tables/building_res.h"
#include "game/tables/city_res.h"
#include "game/tables/firm_name_res.h"
#include "game/tables/firm_res.h"
#include "gfx/matrix4.h"
#include "platform/math/mtk.h"
#include "play/panels/bars/mini_map.h"
#include "play/panels/manage/buil_bd_in.h"
#include "play/panels/manage/buil_ip_in.h"
#include "play/panels/manage/founding_common.h"
#include "play/panels/menus/menu_common.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "view/city_view.h"
#include "world/city/building.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/group.h"

BuilRrIn building_resturant_rename_panel;
BmpRes building_resturant_rename_rt_res;

namespace {

using menus::kBlack;
using menus::kWhite;
constexpr u32 kQuickRight = 1;

// The scroll bar's callback receives no bitmap set, so this wrapper supplies the panel's own.
bool rr_draw_scroll_bar(ScrollBar2D* bar, u8 layer) {
  return founding::draw_scroll_bar(bar, layer, &building_resturant_rename_rt_res);
}

void rr_button(Button2D& b, i16 x, i16 y, const char* up, const char* down, const char* over, u8 push_mode) {
  b.create(x, y, &building_resturant_rename_rt_res, up, down, over, nullptr, push_mode, 0, 0, 1, 1, 0, 0, 0);
}

// Whether a restaurant of the city shown other than `except` carries the
// name, letter case counting.
bool name_taken(const char* text, u16 except) {
  City* c = city_view.get_city();
  // With no city shown, no name counts as taken.
  if (!c) return false;
  for (i32 i = 1; i <= c->firm_count(); ++i) {
    Firm* f = c->get_firm(i);
    // Passing 0 as `except` exempts no restaurant. A rebuild passes its own record, so the
    // restaurant does not clash with itself.
    if (f && f->record_no != except && std::strcmp(f->get_name(), text) == 0) return true;
  }
  return false;
}

// The site the restaurant was founded on: position, footprint and the two
// site bytes of the old occupier.
struct Site {
  Vector3 pos{};
  float angle = 0;
  i32 w = 0, d = 0;
  u16 city = 0, view = 0;
  i16 sale_status = 0, road_name = 0;
};

// Writes the site's own position and size, not those of the new restaurant. A later rebuild starts
// from these fields, and the independent panel derives the footprints it offers from them.
void keep_site(Firm& f, const Site& s) {
  f.placement_pos[0] = s.pos.x, f.placement_pos[1] = s.pos.y, f.placement_pos[2] = s.pos.z;
  f.placement_width = u8(s.w);
  f.placement_height = u8(s.d);
  f.sale_status = s.sale_status;
  f.road_name_id = s.road_name;
}

Firm* firm_at(i32 record) {
  // Takes the signed result of add_firm or rebuild_firm as it comes: 0 and negative values give
  // null.
  Occupier* o = record > 0 ? occupier_array[record] : nullptr;
  return o ? o->as_firm() : nullptr;
}

}  // namespace

Vector3 BuilRrIn::new_position(const Vector3& p, float a, i32 w, i32 d, i32 w2, i32 d2) {
  Matrix4 pose;
  matrix_rotation_z(pose, a);
  // The shift is 128 units for each cell of difference, along the site's own axes. The site's d
  // includes the extra row that the chosen d2 leaves out, hence d2 + 1: from a 4 by 4 site to a
  // chosen 3x3, x shifts by -128 and y by (4 - 4) * 128 = 0.
  D3DVECTOR shift{float((w2 - w) * 128), float(((d2 + 1) - d) * 128), 0};
  // The translation row is filled after the rotation is built, so point_transform first turns the
  // shift by the site's angle and then adds the site's position.
  pose.m[3][0] = p.x, pose.m[3][1] = p.y, pose.m[3][2] = p.z;
  point_transform(shift, pose);
  return Vector3{shift.x, shift.y, shift.z};
}

bool BuilRrIn::Init() {
  x1 = 8, y1 = 32, x2 = 246, y2 = 206;
  w = 239, h = 175;
  bitmaps = &building_resturant_rename_rt_res;
  texture = nullptr;
  closed_at = 0;
  rr_button(close_button, 223, 34, "rr-closU", "rr-closD", "rr-closO", 1);
  rr_button(confirm_button, 176, 176, "rr-okU", "rr-okD", "rr-okH", 1);
  rr_button(cancel_button, 208, 176, "rr-cancU", "rr-cancD", "rr-cancH", 1);
  rr_button(left_arrow, 24, 128, "ArLeUn", "ArLeSe", "ArLeH", 1);
  rr_button(right_arrow, 208, 128, "ArRiUn", "ArRiSe", "ArRiH", 1);
  left_arrow.set_tooltip("RrLArrow");
  right_arrow.set_tooltip("RrRArrow");
  // The field takes the keyboard when the panel shows: a focused field
  // holds the game's hotkeys wherever it is.
  name_field.create(36, 90, 211, name, kNameMax, &font_verdana_10_bold, kBlack, 1, 2, 0, 1, 0);
  scroll_bar.create(209, 152, 218, 328, kListRows, rr_draw_scroll_bar, 0, 1, 1);
  scroll_bar.set_range(1, firm_name_res.count(), 1);
  tags.clear();
  tag_count = 0;
  // Tells Release that the tags are to be torn down; it clears the flag, so a second Release skips
  // them.
  tags_allocated = 1;
  if (firm_name_res.count() > 0) selected = 1;
  const i16 sw = i16(screen_layout.width), sh = i16(screen_layout.height);
  // Both windows are centred from the screen size at Init: on a width of 800 the message window
  // starts at x (800 - 300) / 2 = 250.
  message_window.create(i16((sw - 300) / 2), i16((sh - 100) / 2), 300, 100, 0, &font_verdana_12_bold, 1, 200);
  message_window.set_text("");
  message_window.clear_open_flag();
  confirm_window.create(i16((sw - 200) / 2), i16((sh - 200) / 2), 200, 200, 1, &font_verdana_12_bold, 1, 200);
  confirm_window.clear_open_flag();
  rebuild_list = 1;
  return true;
}

bool BuilRrIn::Release() {
  for (Button2D* b : {&close_button, &confirm_button, &cancel_button, &left_arrow, &right_arrow}) b->destroy();
  scroll_bar.destroy();
  name_field.destroy();
  message_window.destroy();
  confirm_window.destroy();
  if (tags_allocated) {
    for (auto& t : tags) t->button.destroy();
    tags.clear();
    tag_count = 0;
    tags_allocated = 0;
  }
  bitmaps = nullptr;
  menus::give_back_texture(texture);
  return true;
}

void BuilRrIn::open() {
  // Copied at each opening, because the same panel serves a new founding and a rebuild.
  rebuild = building_resturant_independent_panel.rebuild;
  show();
  name_field.set_focus();
  // The firm type may have changed since the last opening, so the list is forced to be built
  // again. It has to be there before pick_free_name looks through it.
  rebuild_list = 1;
  build_name_list();
  pick_free_name();
}

void BuilRrIn::close() {
  closed_at = Misc::get_time();
  list_open = 0;
  // A field left focused would go on holding the game's hotkeys after the panel is hidden.
  if (name_field.focused) name_field.kill_focus();
  hide();
}

void BuilRrIn::update() {
  founding::drop_texture_after(is_visible(), closed_at, texture, kTextureHoldMs);
  if (founding::interior_shown()) close();
}

void BuilRrIn::build_name_list() {
  // The flag makes repeated calls cheap: the tags are built again after Init or open() has set it.
  if (!rebuild_list) return;
  for (auto& t : tags) t->button.destroy();
  tags.clear();
  tag_count = 0;
  const i32 type = building_resturant_independent_panel.get_firm_type();
  for (i32 r = 1; r <= firm_name_res.count() && tag_count < kMaxTags; ++r) {
    if (firm_name_res[r].firm_type != type) continue;
    auto t = std::make_unique<NameTag>();
    // Alternates two images down the list: the first, third and fifth tags use rr-ntag1, the ones
    // between use rr-ntag2.
    const bool even = tag_count % 2 == 0;
    t->button.create(52, 264, bitmaps, even ? "rr-ntag1" : "rr-ntag2", "rr-ntagD", "rr-ntagO", nullptr, 0, 0, 0, 1, 1,
                     0, 0, 0);
    // Keeps the record number in the name table, which differs from the tag's place because names
    // of other types are skipped.
    t->record = u16(r);
    t->button.set_help_text(firm_name_res[r].name, "");
    tags.push_back(std::move(t));
    ++tag_count;
  }
  scroll_bar.set_range(1, tag_count, 1);
  if (tag_count >= 1) selected = 1;
  rebuild_list = 0;
}

const char* BuilRrIn::tag_name(i32 i) const {
  // Rows count from 1 while the vector counts from 0. Anything outside the list gives an empty
  // name, so callers need not check the row first.
  if (i < 1 || i > tag_count) return "";
  const u16 r = tags[size_t(i - 1)]->record;
  return firm_name_res.has_id(r) ? firm_name_res[r].name : "";
}

void BuilRrIn::set_name(const char* text) {
  std::strncpy(name, text, kNameMax);
  // strncpy writes no terminator when the text has kNameMax characters or more, so the end is set
  // by hand. The buffer needs kNameMax + 1 bytes.
  name[kNameMax] = 0;
}

void BuilRrIn::choose_name(i32 i) {
  set_name(tag_name(i));
  // The name buffer and the text in the field are set together, since refusal() and the founding
  // read the buffer while the player sees the field.
  name_field.set_text(name);
}

void BuilRrIn::pick_free_name() {
  // Takes the first free name in list order. If all are taken, or there are none, the name and the
  // selection stay as they were and refusal() has the last word.
  for (i32 i = 1; i <= tag_count; ++i)
    if (!name_taken(tag_name(i), 0)) {
      selected = i16(i);
      choose_name(i);
      return;
    }
}

i32 BuilRrIn::last_page_top() const {
  // The highest first row that still fills the page: with kListRows + 3 names it is 4. A list
  // shorter than a page gives 1.
  const i32 top = tag_count - kListRows + 1;
  return top < 1 ? 1 : top;
}

bool BuilRrIn::Draw(u8 layer) {
  menus::take_texture(texture, "BuilRrIn");
  if (message_window.is_open()) message_window.paint(layer);
  if (confirm_window.is_open()) confirm_window.paint(layer);
  if (layer & 1) {
    view_2d.put_bitmap(8, 32, "rr-ftop", bitmaps, kWhite);
    view_2d.put_bitmap(8, 152, "rr-f1p", bitmaps, kWhite, 0, 0, 0, -1, -1, -1, -1, 0, -1, 159);
    view_2d.put_bitmap(8, 160, "rr-fbot", bitmaps, kWhite);
    if (list_open) view_2d.put_bitmap(24, 128, "rr-dropd", bitmaps, kWhite);
  }
  name_field.paint(1, 1, layer);
  close_button.paint(layer);
  // The open list replaces Confirm and Cancel, and HandleInput does not test them either while it
  // is open.
  if (!list_open) {
    confirm_button.paint(layer);
    cancel_button.paint(layer);
  }
  for (Button2D* arrow : {&left_arrow, &right_arrow}) {
    // With fewer than two names there is nothing to step to, so the arrows are disabled and left
    // unpainted.
    if (tag_count > 1) {
      arrow->enable();
      arrow->paint(layer);
    } else {
      arrow->disable();
    }
  }
  if (list_open) {
    i32 top = scroll_bar.pos;
    // The bar's range runs to the last name, so its position can lie past the last full page. It
    // is clamped here so that the list does not end in blank rows.
    if (top > last_page_top()) top = last_page_top();
    const i32 last = top + kListRows - 1 < tag_count ? top + kListRows - 1 : tag_count;
    for (i32 i = top, k = 0; i <= last; ++i, ++k) {
      Button2D& b = tags[size_t(i - 1)]->button;
      const i16 y = i16(152 + 16 * k);
      // Rows get their place on each drawing, since scrolling changes which tag stands at which y:
      // the first visible one is at 152, the next at 168.
      b.set_rect(28, y, 204, i16(y + 16));
      b.paint(layer);
      if (layer & 4) font_verdana_10_bold.put_centre(i16(b.x1 + 2), b.y1, i16(b.x2 - 2), b.y2, tag_name(i), kBlack);
    }
  }
  if (layer & 4) {
    Group* company = founding::player_company();
    // The heading numbers the restaurant after those the company has: with two it shows 3, and
    // without a company 1.
    const i32 ordinal = (company ? company->firm_count() : 0) + 1;
    std::string heading = txt_basic.get_text("BUILDIN", 15);
    heading += " ";
    heading += misc.format_int(ordinal, 1);
    heading += ". ";
    heading += txt_basic.get_text("COMMON", 1);
    font_verdana_10_bold.put_paragraph(24, 56, 230, 92, heading.c_str(), kBlack);
    font_verdana_10_bold.put(24, 112, txt_basic.get_text("BUILDIN", 16), kBlack);
    if (selected >= 1 && selected <= tag_count) font_verdana_10_bold.put(50, 130, tag_name(selected), kBlack, 202);
  }
  if (list_open && tag_count > kListRows) scroll_bar.paint(layer);
  if (layer & 4) building_resturant_building_detail_panel.draw_plot_highlight();
  return true;
}

void BuilRrIn::refuse(const char* text) {
  message_window.set_text(text);
  message_window.open();
}

const char* BuilRrIn::refusal() {
  BuilIpIn& ip = building_resturant_independent_panel;
  // The tests run in order and the first that fails supplies the text; null means the founding may
  // go ahead. The name comes first, then the money, then whether the type can be built at this
  // size.
  if (!name[0]) return txt_basic.get_text("BUILDIN", 22);
  // When an own restaurant is rebuilt its record is exempt from the name test, so it may keep its
  // present name.
  const bool own_building = building_resturant_building_detail_panel.get_mode() == BuilBdIn::kBuilding && rebuild;
  if (name_taken(name, own_building ? rebuilt_firm : 0)) return txt_basic.get_text("BUILDIN", 23);
  Group* company = founding::player_company();
  // get_cost() returns the price last worked out by the independent panel, the same figure that
  // found_independent charges.
  if (!company || company->get_cash() < ip.get_cost()) return txt_basic.get_text("EXTUP", 9);
  // No model of the type at the chosen footprint: nothing to found.
  const i16 model = building_res.search(ip.get_firm_type(), ip.get_width(), ip.get_depth() + 1);
  // The model table counts the extra row in its depth, so a chosen depth of 3 is searched as 4.
  if (!model) return txt_basic.get_text("BUILDIN", 29);
  // A restaurant whose storeys could not be laid out would stand empty:
  // refused before anything is paid or pulled down.
  if (!Firm::floor_plans_problem(model, ip.get_storeys() + 1, false).empty()) return txt_basic.get_text("BUILDIN", 30);
  return nullptr;
}

bool BuilRrIn::name_field_input() {
  const i16 fx1 = name_field.x1, fx2 = name_field.x2, fy1 = name_field.y1;
  const bool left = mouse.click_count(0) != 0;
  const bool inside =
      mouse.press_x(0) >= fx1 && mouse.press_x(0) <= fx2 && mouse.press_y(0) >= fy1 && mouse.press_y(0) <= fy1 + 12;
  // While focused, the field reports the input as consumed whatever happens. A click of button 1,
  // or a left press outside its strip of 13 rows, ends the typing; otherwise the typed text is
  // copied into the name.
  if (name_field.focused) {
    if (mouse.click_count(1) || (left && !inside)) {
      name_field.kill_focus();
    } else if (name_field.detect(0)) {
      set_name(name_field.text ? name_field.text : "");
    }
    return true;
  }
  if (left && inside) {
    name_field.set_focus();
    return true;
  }
  return false;
}

bool BuilRrIn::list_input() {
  bool consumed = scroll_bar.detect() != 0;
  for (i32 i = 1; i <= tag_count; ++i) {
    if (!tags[size_t(i - 1)]->button.detect(0, 0, -1, 0, 1)) continue;
    // Brings the picked name to the top of the list, or as near as the last full page allows.
    scroll_bar.set_pos(i < last_page_top() ? i : last_page_top());
    selected = i16(i);
    choose_name(i);
    list_open = 0;
    return true;
  }
  return consumed;
}

bool BuilRrIn::HandleInput(u8 already_handled) {
  if (already_handled) return false;
  confirm_button.set_tooltip("RrConfir");
  cancel_button.set_tooltip("RrCancel");
  close_button.set_tooltip("RrClose");
  // An open message or question takes all input, so nothing behind it can react until it is
  // answered.
  if (message_window.is_open()) {
    if (message_window.detect()) message_window.clear_open_flag();
    return true;
  }
  if (confirm_window.is_open()) {
    const i32 r = confirm_window.detect();
    // 1 goes ahead and -1 backs out; with other results the question stays open. The refusal
    // checks were passed before it was opened.
    if (r == 1) {
      confirm_window.clear_open_flag();
      found_sequence();
    } else if (r == -1) {
      confirm_window.clear_open_flag();
    }
    return true;
  }
  bool consumed = false;
  if (close_button.detect()) {
    close();
    building_resturant_building_detail_panel.cancel_location_pick();
    consumed = true;
  }
  if (!list_open) {
    if (cancel_button.detect()) {
      close();
      if (kind == 1) building_resturant_independent_panel.reopen();
      consumed = true;
    } else if (confirm_button.detect()) {
      // Checked before the rebuild question is asked, so the player is not asked about a rebuild
      // that would be refused.
      if (const char* no = refusal()) {
        refuse(no);
        return true;
      }
      if (!rebuild) {
        found_sequence();
      } else {
        confirm_window.set_text(txt_botbar.get_text("BOTBAR", 8));
        confirm_window.open();
      }
      consumed = true;
    } else if (name_field_input()) {
      consumed = true;
    }
  } else if (list_input()) {
    consumed = true;
  }
  // The strip showing the selected name works as a switch that opens and closes the list.
  if (mouse.single_click_in_area(42, 128, 208, 146, 0)) {
    list_open = !list_open;
    return true;
  }
  if (left_arrow.detect()) {
    // The arrows wrap round: with five names, left from 1 goes to 5 and right from 5 goes to 1.
    // Each step also overwrites a name typed by hand.
    selected = i16(selected - 1 < 1 ? tag_count : selected - 1);
    choose_name(selected);
    return true;
  }
  if (right_arrow.detect()) {
    selected = i16(selected + 1 > tag_count ? 1 : selected + 1);
    choose_name(selected);
    return true;
  }
  if (mouse.quick_click(kQuickRight)) {
    list_open = 0;
    return true;
  }
  // A click outside the list's area closes it and leaves the name unchanged.
  if (list_open && mouse.click_count(0) && !mouse.single_click_in_area(24, 144, 224, 336, 0)) {
    list_open = 0;
    return true;
  }
  return consumed;
}

void BuilRrIn::found_sequence() {
  close();
  // Reset so that the record of an earlier founding is not taken for this one. found_restaurant
  // can return 1 without a firm having been made, which is why new_firm is tested as well.
  new_firm = 0;
  if (found_restaurant() && new_firm) {
    sound_man.play_music(kCueBuildNewRestaurant);
    if (Firm* f = firm_at(new_firm)) f->set_name(name);
    if (Group* company = founding::player_company()) {
      // The company shows the restaurant's name from now on. The copy is cut at kNameMax and
      // terminated by hand, as in set_name.
      std::strncpy(company->display_name, name, kNameMax);
      company->display_name[kNameMax] = 0;
    }
  }
  // The map refresh and the end of the location pick follow whether or not the founding succeeded.
  mini_map.refresh();
  building_resturant_building_detail_panel.cancel_location_pick();
}

i32 BuilRrIn::found_restaurant() { return kind == 1 ? found_independent() : 0; }

i32 BuilRrIn::found_independent() {
  BuilBdIn& bd = building_resturant_building_detail_panel;
  BuilIpIn& ip = building_resturant_independent_panel;
  Group* company = founding::player_company();
  const u8 mode = bd.get_mode();
  if (!company || (mode != BuilBdIn::kPlot && mode != BuilBdIn::kBuilding)) return 0;
  const i32 s = ip.get_storeys(), big_w = ip.get_width(), big_d = ip.get_depth(), type = ip.get_firm_type();
  const i16 model = building_res.search(type, big_w, big_d + 1);
  // Tested again here, because nothing may be paid or deleted unless a model exists and its floors
  // can be laid out.
  if (!model || !Firm::floor_plans_problem(model, s + 1, false).empty()) return 0;
  Site site;
  u16 old = 0;
  Firm* rebuilt = nullptr;
  if (mode == BuilBdIn::kBuilding) {
    // A rebuild looks its record up as any building, since the site list's lookup accepts
    // buildings for sale and not a running restaurant.
    old = rebuild ? rebuilt_firm : bd.selected_building();
    Building* b = rebuild ? BuilIpIn::any_building(old) : BuilBdIn::site_building(old);
    rebuilt = rebuild && b ? b->as_firm() : nullptr;
    if (!b || (rebuild && !rebuilt)) return 0;
    site.angle = b->get_angle_x();
    site.city = b->city_no, site.view = u16(b->view);
    site.sale_status = b->sale_status, site.road_name = b->road_name_id;
    if (rebuilt) {
      // A rebuild starts from the site recorded at founding, so the size of the restaurant now
      // standing there does not count.
      site.pos = Vector3{rebuilt->placement_pos[0], rebuilt->placement_pos[1], rebuilt->placement_pos[2]};
      site.w = rebuilt->placement_width, site.d = rebuilt->placement_height;
    } else {
      b->get_position(site.pos);
      site.w = b->width(), site.d = b->height();
    }
  } else {
    old = bd.selected_plot();
    EmptySpace* e = BuilBdIn::site_plot(old);
    if (!e) return 0;
    e->get_position(site.pos);
    site.angle = e->get_angle_x();
    site.w = e->width(), site.d = e->height();
    site.city = e->city_no, site.view = u16(e->view);
    site.sale_status = e->sale_status, site.road_name = e->road_name_id;
  }
  const Vector3 at = new_position(site.pos, site.angle, site.w, site.d, big_w, big_d);
  // Payment follows the last return of 0, so 0 means that nothing was paid and nothing removed.
  company->move_asset(3, 0, ip.get_cost(), false);
  i32 record = 0;
  if (rebuilt) {
    record =
        occupier_array.rebuild_firm(old, u16(model), u16(s + 1), u16(s + 1), ip.get_class(), 0, u8(type), name, 0, 0);
  } else {
    // The plot or building makes room before the firm is added. Everything needed from it was
    // copied into `site` beforehand, and its pointer must not be used after this line.
    occupier_array.del(old);
    record = occupier_array.add_firm(site.city, at, site.angle, u16(model), u16(s + 1), u16(s + 1), 1, ip.get_class(),
                                     0, u8(type), name, 0, 0, site.view);
  }
  Firm* made = firm_at(record);
  if (!made) return 1;
  // The old occupier's sale status and road name are carried over to the firm along with the
  // site's size and position.
  keep_site(*made, site);
  set_new_firm(u16(record));
  // A rebuild shows the restaurant and stops here; the opening message below is for new ones. The
  // city is set first so that the camera flies within the right one.
  if (rebuilt) {
    city_view.set_city(site.city);
    city_view.stop_following_unit(0);
    city_view.fly_to_building(record, false, true);
    return 1;
  }
  bd.clear_selection();
  City* c = city_array[site.city];
  // A city without a valid record gives an empty name, and the message is still posted.
  const char* city_name = c && city_res.has_id(c->city_res_id) ? city_res[c->city_res_id].name : "";
  message_trigger.post_to_all_firms(kOpeningMessage, company->name, firm_res[type].name, city_name);
  return 1;
}
