// The page-2 choosers of the sandbox set-up: the city check boxes, the
// company name (arrows, box and drop-down) and the restaurant types.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/interface_texts.h"
#include "app/mouse.h"
#include "core/misc.h"
#include "game/help.h"
#include "game/tables/city_res.h"
#include "game/tables/country_res.h"
#include "game/tables/firm_name_res.h"
#include "game/tables/firm_res.h"
#include "platform/ascii_text.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/menus/sand_box_p.h"
#include "play/panels/reports/vscroll_bar.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"

namespace {

using menus::kBlack;
using menus::kWhite;
constexpr ColorRGBA kHover{204, 204, 255, 255};
// Covers both the closed name box, y 141 to 157, and the list that drops below it.
constexpr i16 kListX1 = 8, kListX2 = 208, kListY1 = 141, kListY2 = 329;
// Indexed by restaurant type; paint_type_button() adds "h" or "u", as in "STEA_h".
constexpr const char* kTypeStems[16] = {"STEA_", "HCRT_", "MUS_",  "SEA_", "ITAL_", "RGM_", "RRF_", "RAQ_",
                                        "RF1_",  "RCS_",  "RCS2_", "RCT_", "RDH_",  "RDM_", "RDF_", "RDC_"};

// The rectangle starts empty because the draw methods place the buttons in each paint. The tag
// carries the table index the button stands for, which is how the painters and input methods get
// back to the record.
std::unique_ptr<Button2D> list_button(Button2D::DrawCallback paint, u32 tag) {
  auto b = std::make_unique<Button2D>();
  b->create_custom(0, 0, 0, 0, paint, 0, 0, 0, 1, 1);
  b->set_tag(tag);
  return b;
}

void free_list(std::vector<std::unique_ptr<Button2D>>& list) {
  for (auto& b : list) b->destroy();
  list.clear();
}

// The first eight characters of a record name, any case.
bool menu_city(const char* name) {
  static constexpr const char* kPrefix = "MainMenu";
  // A shorter name fails at its terminator, so nothing beyond it is read.
  for (i32 i = 0; i < 8; ++i)
    if (plat::fold_ascii(name[i]) != plat::fold_ascii(kPrefix[i])) return false;
  return true;
}

bool over(const Button2D& b) { return mouse.in_area(b.x1, b.y1, b.x2, b.y2) != 0; }

const char* city_label(i32 city) {
  const CityInfo& c = city_res[city];
  const char* country = country_res.has_id(c.country_id) ? country_res[c.country_id].name : "";
  return txt_sandb.text_sandboxp_15(c.display, country);
}

}  // namespace

// ---- building the lists ----

void SandBoxP::build_city_list() {
  free_list(city_boxes);
  for (i32 id = 1; id <= city_res.count(); ++id) {
    if (menu_city(city_res[id].name)) continue;
    city_boxes.push_back(list_button(&SandBoxP::paint_city_check, u32(id)));
    // The first city listed starts checked, so the set-up begins with a city chosen.
    if (city_boxes.size() == 1) city_boxes.front()->push();
  }
}

// Lists the names whose firm type equals chosen_type, so that must be set before the call. A
// non-empty list selects its first name and replaces the company name; an empty one leaves both
// the old position and the old company name.
void SandBoxP::build_name_list() {
  free_list(name_buttons);
  for (i32 r = 1; r <= firm_name_res.count(); ++r) {
    if (firm_name_res[r].firm_type != chosen_type) continue;
    name_buttons.push_back(list_button(&SandBoxP::paint_name_row, u32(r)));
    if (page != 2) name_buttons.back()->hide();
  }
  if (!name_buttons.empty()) {
    name_buttons.front()->push();
    choose_name(1);
  }
  name_bar.set_range(1, i32(name_buttons.size()), 1);
}

void SandBoxP::build_type_list() {
  free_list(type_buttons);
  // This table is walked from 0, unlike the city and name tables, and the index itself becomes the
  // type number in the tag.
  for (i32 i = 0; i < firm_res.count(); ++i)
    if (firm_res[i].find_value(chosen_cuisine))
      type_buttons.push_back(list_button(&SandBoxP::paint_type_button, u32(i)));
  if (type_buttons.empty()) return;
  type_buttons.front()->push();
  chosen_type = u8(type_buttons.front()->tag);
  if (chosen_cuisine != 3) return;
  // For this cuisine type 4 leads the list. The front button is popped before the move and the new
  // front pushed after it, so one button stays pressed: tags 2, 4, 7 with 2 pressed become 4, 2, 7
  // with 4 pressed. Without a type 4, the same front button is pushed again.
  type_buttons.front()->pop();
  for (size_t i = type_buttons.size(); i-- > 0;)
    if (type_buttons[i]->tag == 4) {
      std::rotate(type_buttons.begin(), type_buttons.begin() + i, type_buttons.begin() + i + 1);
      break;
    }
  type_buttons.front()->push();
  chosen_type = u8(type_buttons.front()->tag);
}

void SandBoxP::check_cuisine_city(i32 cuisine_number) {
  const i16 city = city_res.search(home_city_of(cuisine_number));
  // A home city the table lacks keeps the boxes: a world needs a city.
  if (!city) return;
  // Sets every box, so cities the player checked by hand are dropped in favour of the home city.
  for (auto& b : city_boxes) b->tag == u32(city) ? b->push() : b->pop();
}

i32 SandBoxP::checked_city_count() const {
  return i32(std::count_if(city_boxes.begin(), city_boxes.end(), [](const auto& b) { return b->pushed != 0; }));
}

// Positions count from 1, while the vector counts from 0. The button's tag then leads to the name
// record; a position outside the list or an unknown record gives an empty string.
const char* SandBoxP::name_of_row(i32 position) const {
  if (position < 1 || position > i32(name_buttons.size())) return "";
  const u32 r = name_buttons[size_t(position - 1)]->tag;
  return firm_name_res.has_id(i32(r)) ? firm_name_res[i32(r)].name : "";
}

// Keeps the pressed row, name_position, company_name and the text field in step, so a change of
// name should go through here. The scroll bar is not moved.
void SandBoxP::choose_name(i32 position) {
  name_position = i16(position);
  for (i32 i = 1; i <= i32(name_buttons.size()); ++i)
    i == position ? name_buttons[size_t(i - 1)]->push() : name_buttons[size_t(i - 1)]->pop();
  std::snprintf(company_name, sizeof company_name, "%s", name_of_row(position));
  company_field.set_text(company_name);
}

// ---- input ----

bool SandBoxP::input_name_box() {
  if (name_buttons.empty()) return false;
  if (!mouse.quick_click_in_area(kListX1, kListY1, kListX2, 157, 0)) return false;
  // Clicks over an arrow are left to input_name_arrows(); otherwise one click would also toggle
  // the list.
  if (over(prev_name) || over(next_name)) return false;
  list_open = !list_open;
  return true;
}

bool SandBoxP::input_name_arrows() {
  const i32 n = i32(name_buttons.size());
  i32 to = 0;
  // Wraps at both ends: with five names, next from 5 gives 1 and previous from 1 gives 5.
  if (next_name.detect(0, 0, -1, 0, 0, 1))
    to = name_position + 1 > n ? 1 : name_position + 1;
  else if (prev_name.detect(0, 0, -1, 0, 0, 1))
    to = name_position - 1 < 1 ? n : name_position - 1;
  else
    return false;
  // With no names the click is still used up, but nothing is chosen.
  if (n == 0) return true;
  choose_name(to);
  name_bar.set_pos(to);
  return true;
}

bool SandBoxP::input_city_checks() {
  for (auto& b : city_boxes) {
    if (!b->detect()) continue;
    // The last checked city stays checked.
    if (checked_city_count() == 0) b->push();
    return true;
  }
  return false;
}

bool SandBoxP::input_type_buttons() {
  for (auto& b : type_buttons) {
    if (!b->detect()) continue;
    for (auto& other : type_buttons) other->pop();
    b->push();
    // Clicking the current type again rebuilds nothing, so a company name already chosen survives.
    // A new type is stored first because build_name_list() filters by it.
    if (b->tag != chosen_type) {
      chosen_type = u8(b->tag);
      build_preview();
      build_name_list();
    }
    return true;
  }
  return false;
}

bool SandBoxP::input_name_list() {
  // The bar comes first, so a click on it is not also tried on the rows.
  if (name_bar.detect()) return true;
  const bool right = mouse.click_count(1) != 0;
  const bool left = mouse.click_count(0) != 0;
  const i32 px = mouse.press_x(0), py = mouse.press_y(0);
  // A right click anywhere, or a left press outside the box and list, closes the list and is used
  // up. A press inside that hits no row falls through and returns false with the list still open.
  if (right || (left && (px < kListX1 || px > kListX2 || py < kListY1 || py > kListY2))) {
    list_open = 0;
    return true;
  }
  // Tests just the rows in view. Rows scrolled out keep the rectangles of their last paint, which
  // overlap the visible ones. With pos 3 and five names, row 5 is the last one possible.
  const i32 p = name_bar.pos, last = std::min(p + kNameRows - 1, i32(name_buttons.size()));
  for (i32 row = p; row <= last; ++row) {
    if (!name_buttons[size_t(row - 1)]->detect()) continue;
    choose_name(row);
    list_open = 0;
    return true;
  }
  return false;
}

// ---- drawing ----

void SandBoxP::draw_city_checks(u8 layer) {
  for (size_t i = 0; i < city_boxes.size(); ++i) {
    Button2D& b = *city_boxes[i];
    // Rows are 21 pixels high and touch without overlapping: the third, i = 2, covers y 373 to
    // 393. The rectangles set here also serve the clicks in input_city_checks().
    const i16 y = i16(331 + 21 * i32(i));
    b.set_rect(8, y, 208, i16(y + 20));
    b.paint(layer);
  }
}

void SandBoxP::draw_name_box(u8 layer) {
  // The position can outlive its list when a type has no names, hence the upper bound.
  if ((layer & 4) && name_position >= 1 && name_position <= i32(name_buttons.size()))
    font_verdana_10_bold.put_centre(i16(prev_name.x1 + 2), 141, i16(next_name.x2 - 2), 157, name_of_row(name_position),
                                    kBlack);
}

void SandBoxP::draw_name_list(u8 layer) {
  if (!visible || !list_open) return;
  const BmpRes* s = bitmap_set;
  const i32 p = name_bar.pos;
  if (layer & 1) {
    view_2d.put_bitmap(8, 149, "sndropT", s, kWhite);
    view_2d.put_bitmap(8, 157, "sndropT1", s, kWhite);
    view_2d.put_bitmap(8, 173, "sndrop1p", s, kWhite, 0, 0, 0, -1, -1, -1, -1, 0, -1, 320);
    view_2d.put_bitmap(8, 321, "sndropB", s, kWhite);
    // The shade follows the name's row number, not its place on screen, so stripes scroll with the
    // names: row 1 at p = 1 gives 2, even, and row 2 at p = 2 gives 3, odd. Places past the last
    // name get a stripe too.
    for (i32 k = 1; k <= kNameRows; ++k)
      view_2d.put_bitmap(12, i16(162 + 16 * (k - 1)), (p + k) % 2 == 0 ? "rr-ntag1" : "rr-ntag2", s, kWhite);
  }
  const i32 last = std::min(p + kNameRows - 1, i32(name_buttons.size()));
  for (i32 row = p, j = 0; row <= last; ++row, ++j) {
    Button2D& b = *name_buttons[size_t(row - 1)];
    b.set_rect(12, i16(162 + 16 * j), 188, i16(177 + 16 * j));
    b.paint(layer);
  }
  name_bar.paint(layer);
}

void SandBoxP::draw_type_list(u8 layer) {
  // A single type leaves nothing to choose, so no list is shown.
  if (!visible || page != 2 || type_buttons.size() < 2) return;
  const i16 sw = w, sh = h;
  const i32 n = i32(type_buttons.size());
  // Grows upwards from a fixed bottom: with sh = 768 and three types, bottom is 738 and top 610,
  // and the buttons run from y 614 to 733.
  const i16 bottom = i16(sh - 30), top = i16(bottom - 40 * n - 8);
  i32 left = sw - 1;
  // The longest name decides the left edge for all buttons, with room for the picture at the
  // right.
  for (auto& b : type_buttons)
    left = std::min(left, sw - 41 - font_verdana_10.text_width(firm_res[i32(b->tag)].name) - 16);
  if (layer & 1) view_2d.put_frame(i16(left), top, i16(sw - 1), bottom, "tmSel", bitmap_set, kWhite);
  i16 y = i16(top + 4);
  for (auto& b : type_buttons) {
    b->set_rect(i16(left), y, i16(sw - 1), i16(y + 39));
    b->paint(layer);
    y = i16(y + 40);
  }
}

// ---- list button painters ----

bool SandBoxP::paint_city_check(Button2D* b, u8 layer) {
  const SandBoxP& p = sand_box_panel;
  const i32 city = i32(b->tag);
  if (!city_res.has_id(city)) return true;
  const char* label = city_label(city);
  const bool checked = b->pushed != 0;
  if (layer & 1) {
    view_2d.put_bitmap(b->x1, i16(b->y1 + 2), "check_u", p.bitmap_set, kWhite);
    if (checked) view_2d.put_bitmap(b->x1, i16(b->y1 + 2), "check_d", p.bitmap_set, kWhite);
  }
  if (layer & 4) font_verdana_10.put_paragraph_vcentre(i16(b->x1 + 18), b->y1, b->x2, b->y2, label, kWhite);
  char title[81];
  // Copied and cut to 80 characters for the help title; the body depends on whether a click would
  // check or uncheck the city.
  std::snprintf(title, sizeof title, "%s", label);
  const char* body =
      checked ? txt_help2.text_sandbox_2(city_res[city].display) : txt_help2.text_sandbox_1(city_res[city].display);
  // Registered in whichever layer is painted, so the help area follows the box's current
  // rectangle.
  help.set_help_text(b->x1, b->y1, b->x2, b->y2, title, body);
  return true;
}

bool SandBoxP::paint_name_row(Button2D* b, u8 layer) {
  const SandBoxP& p = sand_box_panel;
  // Paints just the highlight; the striped background comes from draw_name_list().
  if (layer & 1) {
    if (b->pushed)
      view_2d.put_bitmap(b->x1, b->y1, "rr-ntagD", p.bitmap_set, kWhite);
    else if (over(*b))
      view_2d.put_bitmap(b->x1, b->y1, "rr-ntagO", p.bitmap_set, kWhite);
  }
  const i32 r = i32(b->tag);
  if ((layer & 4) && firm_name_res.has_id(r))
    font_verdana_10_bold.put_centre(i16(b->x1 + 2), b->y1, i16(b->x2 - 2), b->y2, firm_name_res[r].name, kBlack);
  return true;
}

bool SandBoxP::paint_type_button(Button2D* b, u8 layer) {
  const SandBoxP& p = sand_box_panel;
  const i32 type = i32(b->tag);
  const bool hot = b->pushed || over(*b);
  // The bound keeps the type inside the 16 picture stems; a later type would still get its name
  // below.
  if ((layer & 1) && type < 16) {
    char name[9];
    std::snprintf(name, sizeof name, "%s%s", kTypeStems[type], hot ? "h" : "u");
    view_2d.put_bitmap(i16(b->x2 - 40), b->y1, name, p.bitmap_set, kWhite);
    if (b->pushed) {
      // Swings from -3 to 3 and is added to both x and y, so the arrow bobs diagonally, one cycle
      // taking about 503 units of get_time().
      const i32 o = Misc::round_to_int(3.0 * std::sin(double(Misc::get_time()) / 80.0));
      view_2d.put_bitmap(i16(b->x2 - 50 + o), i16(b->y1 - 10 + o), "arrRD", p.bitmap_set, kWhite);
    }
  }
  if ((layer & 4) && type < firm_res.count())
    font_verdana_10.put_centre(b->x1, b->y1, i16(b->x2 - 40), b->y2, firm_res[type].name,
                               b->pushed  ? kWhite
                               : over(*b) ? kHover
                                          : kBlack);
  return true;
}

bool SandBoxP::paint_scroll_bar(ScrollBar2D* bar, u8 layer) {
  return draw_vscroll_bar(VScrollForm::sand_box, sand_box_panel.bitmap_set, *bar, layer);
}
