// The customer dialogue's layout and drawing: the two boxes placed and
// grown until the lines fit, the framed boxes with their name tabs, the
// typing, the continue dots, the choices with their lamps; and the three
// painters the select-chef dialog borrows.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/mouse.h"
#include "app/sys.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/tables/model_res.h"
#include "gfx/texture_manager.h"
#include "play/panels/people/chef_in.h"
#include "play/panels/people/cust4_dlg.h"
#include "scene/bmp_res.h"
#include "scene/view3d.h"
#include "scene/view_2d.h"
#include "ui/dlg_sys.h"
#include "ui/font_2d.h"
#include "ui/scroll_bar_2d.h"
#include "world/staff/unit_staff.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"

namespace {

constexpr const char* kDialogTexture = "Cust4Dlg";
constexpr ColorRGBA kOpaqueWhite{255, 255, 255, 255};
constexpr ColorRGBA kInkBlack{0, 0, 0, 255};
constexpr ColorRGBA kNameYellow{255, 255, 0, 255};
// Room a line keeps clear of the box: the customer's dots, the chef's
// bottom band and dots.
constexpr i16 kCustomerRoomKept = 14, kChefRoomKept = 32;

// Gives 0 for a null or empty name and while the bold font is not loaded. layout and draw_box both
// measure with it, so a tab drawn for a name matches the width the boxes were sized for.
i16 name_width(const char* name) {
  return name && name[0] && font_verdana_10_bold.loaded ? font_verdana_10_bold.text_width(name) : i16(0);
}

// The first text_width call is made for its effect, not its result: it wraps the text at `width`,
// and wrapped_height, which is given no text, then reports on that wrapping. The two calls must
// stay adjacent and in this order. Without the font every text counts as 0 high.
i16 wrapped_text_height(const char* text, i16 width) {
  if (!font_verdana_12.loaded) return 0;
  font_verdana_12.text_width(text, -1, width);
  return font_verdana_12.wrapped_height(Cust4Dlg::kLineSpacing);
}

// `right` and `bottom` are screen coordinates the piece is stretched to, not sizes; -1 leaves that
// direction unstretched.
void put_piece(i16 x, i16 y, const char* name, const BmpRes* set, i16 right = -1, i16 bottom = -1) {
  view_2d.put_bitmap(x, y, name, set, kOpaqueWhite, 0, 0, 0, -1, -1, -1, -1, 0, right, bottom);
}

// The thumb's three pieces: "dn" while dragged, "hl" under the cursor.
const char* thumb_state(bool dragging, bool over) { return dragging ? "dn" : over ? "hl" : "up"; }

// Returns a temporary string, so the callers' c_str() pointers last only until the end of the
// drawing call they are passed to. Do not store them.
std::string piece_name(const char* base, const char* state) { return std::string(base) + state; }

}  // namespace

// ---- layout ----------------------------------------------------------------

void Cust4Dlg::layout(i16 x, i16 y, i16 w1, i16 h1, i16 w2, i16 h2) {
  // A zero width or height keeps the box's present value, while a given height is still raised to
  // the default minimum further down.
  if (w1) customer_box.w = w1;
  if (w2) chef_box.w = w2;
  i16 width = std::max(customer_box.w, chef_box.w);
  i16 names = customer_entry ? name_width(customer_entry->name) : i16(0);
  if (const UnitChef* chef = speaking_chef()) names = std::max(names, name_width(chef->get_name()));
  // Both boxes share one width: the wider of the two, but at least the longest name plus 400. A
  // name of 80 pixels thus makes both boxes 480 wide, even if 400 was asked for.
  width = std::max<i16>(width, i16(names + kWidth));
  customer_box.w = chef_box.w = width;
  if (h2) chef_box.h = std::max(h2, kChefHeight);
  if (h1) customer_box.h = std::max(h1, kCustomerHeight);
  customer_box.x = x, customer_box.y = y;
  // The chef's box starts on the row right after the customer's. With the default heights the
  // customer's top is at H - 275, the chef's at H - 170, and the panel ends at H - 51.
  chef_box.x = x, chef_box.y = i16(y + customer_box.h);
  x1 = x, y1 = y;
  w = width, h = i16(customer_box.h + chef_box.h);
  x2 = i16(x1 + w - 1), y2 = i16(y1 + h - 1);
  for (i32 who : {kCustomer, kChef}) {
    DlgEntry* e = entry(who);
    if (!e) continue;
    const Box& b = who == kChef ? chef_box : customer_box;
    // The text column is the box width less 112: a box 400 wide at x 20 has its right edge at 419,
    // so the line gets 419 - 22 - 110 + 1 = 288 pixels and its choices 273. Only widths are set
    // here; positions come from place_entry and measure.
    e->w = i16(b.right() - 22 - (b.x + 90) + 1);
    for (DlgEntry* c : e->choices) c->w = i16(e->w - 15);
  }
  // The viewports and buttons are derived from the boxes, so they have to be set after every
  // change of the boxes. A figure that has no view yet is passed over.
  place_figure(customer_figure, customer_box);
  place_figure(chef_figure, chef_box);
  close_button.set_rect(i16(x2 - 25), y1, -1, -1);
  chef_button.set_rect(i16(x2 - 40), i16(chef_box.y + 1), -1, -1);
}

// Starts the text 90 pixels in, clear of the preview frame that ends at 84, and the choices
// another 15 in, leaving room for their lamps. The choices' y is not set here, because it depends
// on the height of the wrapped line; measure fills it in.
void Cust4Dlg::place_entry(DlgEntry& e, const Box& b) const {
  e.x = i16(b.x + 90);
  e.y = i16(b.y + 28);
  e.w = i16(b.right() - 22 - e.x + 1);
  for (DlgEntry* c : e.choices) {
    c->x = i16(e.x + 15);
    c->w = i16(e.w - 15);
  }
}

i32 Cust4Dlg::measure(DlgEntry& e) {
  i32 need = 0;
  if (e.text[0]) {
    e.h = wrapped_text_height(e.text, e.w);
    need += e.h + 4;
  }
  for (DlgEntry* c : e.choices) {
    if (!c->shown) continue;
    c->y = i16(e.y + need);
    c->h = wrapped_text_height(c->text, c->w);
    need += c->h + 4;
  }
  return need;
}

// Grows the box in two phases: first wider in steps of 20, then, once the text column has reached
// the screen's limit, taller in steps of 20. The top edge moves up while the panel's bottom edge
// stays put.
void Cust4Dlg::fit_entry(i32 who) {
  DlgEntry* e = entry(who);
  if (!e) return;
  const bool chef = who == kChef;
  Box& b = chef ? chef_box : customer_box;
  place_entry(*e, b);
  const i16 screen_w = i16(screen_layout.width);
  auto move_up = [](DlgEntry& d) {
    d.y = i16(d.y - kGrowStep);
    for (DlgEntry* c : d.choices) c->y = i16(c->y - kGrowStep);
  };
  for (;;) {
    // Recomputed on each pass because the height may have grown. At the default heights the chef
    // has 119 - 22 - 28 - 32 = 37 pixels for text and the customer 104 - 5 - 28 - 14 = 57.
    const i32 room = chef ? chef_box.bottom() - 22 - (chef_box.y + 28) - kChefRoomKept
                          : customer_box.bottom() - 5 - (customer_box.y + 28) - kCustomerRoomKept;
    if (measure(*e) <= room) break;
    // On a screen 800 wide the column widens from 288 up to 608, the first step not below 590.
    // Only this speaker's box is widened here; the closing layout call gives the other the same
    // width.
    if (e->w < screen_w - 210) {
      b.w = i16(b.w + kGrowStep);
      w = i16(w + kGrowStep);
      e->w = i16(e->w + kGrowStep);
      for (DlgEntry* c : e->choices) c->w = i16(c->w + kGrowStep);
      continue;
    }
    // The width is now pinned. The column of screen_w - 190 is past the limit tested above, so the
    // loop cannot return to widening: the need stays constant while the room gains 20 a pass,
    // which ends it.
    customer_box.w = chef_box.w = w = i16(screen_w - 70);
    e->w = i16(screen_w - 190);
    for (DlgEntry* c : e->choices) c->w = i16(screen_w - 205);
    y1 = i16(y1 - kGrowStep);
    h = i16(h + kGrowStep);
    customer_box.y = i16(customer_box.y - kGrowStep);
    // When the chef's box grows, the customer's box is pushed up whole, and its line and choices
    // must move with it. When the customer's box grows, the chef's box does not move at all.
    if (chef) {
      chef_box.y = i16(chef_box.y - kGrowStep);
      chef_box.h = i16(chef_box.h + kGrowStep);
      if (customer_entry) move_up(*customer_entry);
    } else {
      customer_box.h = i16(customer_box.h + kGrowStep);
    }
    move_up(*e);
  }
  // Brings both boxes to the same width and recomputes the panel rectangle, viewports and buttons,
  // which the loop left behind.
  layout(x1, y1, customer_box.w, customer_box.h, chef_box.w, chef_box.h);
}

void Cust4Dlg::fit_texts() {
  // Starts from the default boxes each time, so a short line does not inherit the size an earlier
  // long one needed.
  layout(kLeft, i16(screen_layout.height - kAboveBottom), kWidth, kCustomerHeight, kWidth, kChefHeight);
  // The customer's line is placed again once the chef's pass has moved the boxes.
  for (i32 who : {kCustomer, kChef, kCustomer}) fit_entry(who);
}

// ---- drawing ---------------------------------------------------------------

void Cust4Dlg::draw_box(const Box& b, bool chef, i16 n) const {
  const i16 x = b.x, y = b.y, r = b.right(), bt = b.bottom();
  // The chef's box has a deeper bottom band, for its dots.
  const i16 band = chef ? 24 : 8;
  // The customer's box uses pieces "01" to "11" and the chef's "12" to "22", in the same order.
  const int first = chef ? 12 : 1;
  struct Piece {
    i16 x, y, right, bottom;
  };
  // Five pieces across the top, three across the middle, three along the bottom. The second is
  // stretched over the name's width `n`, and the fourth takes up what is left before the right
  // corner, so the tab follows the name.
  const Piece pieces[11] = {
      {x, y, -1, -1},
      {i16(x + 16), y, i16(x + n + 16), -1},
      {i16(x + n + 16), y, -1, -1},
      {i16(x + n + 48), y, i16(r - 64), -1},
      {i16(r - 63), y, -1, -1},
      {x, i16(y + 32), -1, i16(bt - band)},
      {i16(x + 16), i16(y + 32), i16(r - 64), i16(bt - band)},
      {i16(r - 63), i16(y + 32), -1, i16(bt - band)},
      {x, i16(bt - band + 1), -1, -1},
      {i16(x + 16), i16(bt - band + 1), i16(r - 64), -1},
      {i16(r - 63), i16(bt - band + 1), -1, -1},
  };
  for (int i = 0; i < 11; ++i) {
    char name[12];
    std::snprintf(name, sizeof name, "%02d", first + i);
    put_piece(pieces[i].x, pieces[i].y, name, bmp_res, pieces[i].right, pieces[i].bottom);
  }
  // The frame surrounds the viewport that place_figure sets one pixel inside its top left corner.
  view_2d.put_frame(i16(x + 12), i16(y + 28), i16(x + 84), i16(y + 100), "preview", bmp_res, kOpaqueWhite);
}

// Both drawing and typing happen only in the layer 4 pass, so the text does not advance in the
// other passes of a frame.
void Cust4Dlg::type_entry(DlgEntry& e, u8 layer) {
  if (!(layer & 4)) return;
  const i32 length = e.text_length();
  const i32 k = std::min(i32(e.typed), length);
  if (k > 0 && font_verdana_12.loaded) {
    char part[DlgEntry::kTextSize];
    std::memcpy(part, e.text, size_t(k));
    part[k] = 0;
    font_verdana_12.put_paragraph(e.x, e.y, i16(e.x + e.w - 1), i16(e.y + e.h - 1), part, kInkBlack, kLineSpacing, 1, 1,
                                  1, 2, 0, 1.0f, 1.0f);
  }
  if (e.finished) return;
  // The count is kept as a float so that fractions of a character add up: at 40 a second, a 16 ms
  // frame adds 0.64. The new total shows on the next pass, and an empty line is finished on its
  // first.
  e.typed += float(sys.elapsed_ms) * type_speed / 1000.0f;
  if (i32(e.typed) >= length) {
    e.typed = float(length);
    e.finished = 1;
  }
}

// The frame number runs 1, 2, 3, 1 and steps when more than 500 ms have passed. Both speakers
// share this counter and its time.
void Cust4Dlg::draw_continue_dots(i32 who, u8 layer) {
  if (!(layer & 1)) return;
  const u32 now = Misc::get_time();
  if (now - dots_time > kDotsStepMs) {
    dots_frame = i8(dots_frame >= 3 ? 1 : dots_frame + 1);
    dots_time = now;
  }
  const bool chef = who == kChef;
  const Box& b = chef ? chef_box : customer_box;
  // The same rectangle places the dots and tests the cursor. The chef's sits higher, in the deeper
  // bottom band.
  const i16 left = i16(b.right() - 60), top = i16(b.bottom() - (chef ? 33 : 15));
  const i16 right = i16(b.right() - 24), bottom = i16(b.bottom() + (chef ? -17 : 1));
  char name[12];
  std::snprintf(name, sizeof name, "dot%d_%s", int(dots_frame), mouse.in_area(left, top, right, bottom) ? "hl" : "up");
  put_piece(left, top, name, bmp_res);
}

// Types the entry, then its dots or its choices; false when a choice is
// still typing, which ends the pass.
bool Cust4Dlg::draw_entry(i32 who, u8 layer) {
  // The entry must exist; Draw checks that before calling.
  DlgEntry& e = *entry(who);
  type_entry(e, layer);
  if (!e.finished) return true;
  if (!e.has_choices()) {
    if (who == kChef) {
      draw_continue_dots(who, layer);
      return true;
    }
    // Completing a customer's line without choices is what moves stage 0 to 1. From stage 2 on the
    // line stays visible but its dots are gone. A line with choices leaves the stage alone.
    if (stage == 0) stage = 1;
    if (stage == 1) draw_continue_dots(who, layer);
    return true;
  }
  // The choices start only after the question is complete, and then all the shown ones type at the
  // same time.
  for (DlgEntry* c : e.choices) {
    if (!c->shown) continue;
    type_entry(*c, layer);
  }
  for (const DlgEntry* c : e.choices)
    if (c->shown && !c->finished) return false;
  for (DlgEntry* c : e.choices) {
    if (!c->shown) continue;
    // Lamps and highlight appear once every shown choice is complete. The hover area begins 15
    // pixels left of the text so that it includes the lamp.
    if (layer & 1) {
      const i16 right = i16(c->x + c->w - 1), bottom = i16(c->y + c->h - 1);
      if (mouse.in_area(c->x - 15, c->y, right, bottom)) {
        view_2d.put_frame(i16(c->x - 2), c->y, i16(right + 2), bottom, "selecba", bmp_res, kOpaqueWhite);
        put_piece(i16(c->x - 15), i16(c->y + 2), "light_r", bmp_res);
      } else {
        put_piece(i16(c->x - 15), i16(c->y + 2), "light_y", bmp_res);
      }
    }
    type_entry(*c, layer);
  }
  return true;
}

bool Cust4Dlg::Draw(u8 layer) {
  // Fetched on drawing whenever the pointer is null, so the panel needs no separate loading step
  // before it is shown.
  if (!texture) texture = texture_manager.get_texture(kDialogTexture, TextureManager::kKind2D, 0, 0);
  const UnitChef* chef = speaking_chef();
  const char* chef_name = chef ? chef->get_name() : nullptr;
  if (layer & 1) {
    draw_box(customer_box, false, customer_entry ? name_width(customer_entry->name) : i16(0));
    draw_box(chef_box, true, name_width(chef_name));
  }
  if ((layer & 4) && font_verdana_10_bold.loaded) {
    if (chef_name) font_verdana_10_bold.put(i16(chef_box.x + 16), i16(chef_box.y + 6), chef_name, kNameYellow);
    if (customer_entry && customer_entry->name[0])
      font_verdana_10_bold.put(i16(customer_box.x + 16), i16(customer_box.y + 6), customer_entry->name, kNameYellow);
  }
  close_button.paint(layer);
  chef_button.paint(layer);
  // A question still typing holds the rest of the pass back.
  if (customer_entry && !draw_entry(kCustomer, layer)) return true;
  // The chef's line waits for stage 2 even when there is no customer entry; with one, the
  // customer's line must also be complete.
  if (chef_entry && (!customer_entry || customer_entry->finished) && stage >= 2) draw_entry(kChef, layer);
  return true;
}

// ---- the select-chef dialog's painters --------------------------------------

bool Cust4Dlg::paint_chef_list_slider(Slider2D* s, u8 layer) {
  if (!s || !(layer & 1)) return false;
  const BmpRes* set = &customer_select_chef_res;
  put_piece(s->x1, s->y1, "back_lf", set);
  put_piece(i16(s->x1 + 5), s->y1, "back_ct", set, i16(s->x2 - 5));
  put_piece(i16(s->x2 - 4), s->y1, "back_rt", set);
  const char* state = thumb_state(s->dragging, mouse.in_area(s->x1, s->y1, s->x2, s->y2) != 0);
  const i16 left = s->thumb_left(), right = s->thumb_right(), y = i16(s->y1 - 1);
  // The end pieces need 18 pixels. A thumb from 100 to 117 has its left end at 100, its middle
  // from 109 to 110 and its right end at 110.
  if (right - left + 1 >= 18) {
    put_piece(left, y, piece_name("b_lf_", state).c_str(), set);
    // The middle's first two columns stretched over the thumb.
    view_2d.put_bitmap(i16(left + 9), y, piece_name("b_ct_", state).c_str(), set, kOpaqueWhite, 0, 0, 0, 0, -1, 1, -1,
                       0, i16(right - 7), -1);
    put_piece(i16(right - 7), y, piece_name("b_rt_", state).c_str(), set);
  } else {
    // A shorter thumb is drawn as its two ends meeting at `m`, kept 9 pixels inside the track. On
    // a track from 100 to 200, a thumb from 100 to 105 has its middle at 102, which is moved to
    // 109. The inner max keeps the upper bound from falling below the lower one on a very narrow
    // track, which std::clamp does not allow.
    const i16 m =
        std::clamp<i16>(i16((left + right) / 2), i16(s->x1 + 9), std::max<i16>(i16(s->x1 + 9), i16(s->x2 - 9)));
    put_piece(i16(m - 9), y, piece_name("b_lf_", state).c_str(), set);
    put_piece(m, y, piece_name("b_rt_", state).c_str(), set);
  }
  return true;
}

// The slider's scheme turned upright: the background pieces are also stretched across to x2, and
// the thumb's middle is stretched downwards.
bool Cust4Dlg::paint_chef_list_scroll_bar(ScrollBar2D* s, u8 layer) {
  if (!s || !(layer & 1)) return false;
  const BmpRes* set = &customer_select_chef_res;
  put_piece(s->x1, s->y1, "vback_tp", set, s->x2);
  put_piece(s->x1, i16(s->y1 + 5), "vback_ct", set, s->x2, i16(s->y2 - 5));
  put_piece(s->x1, i16(s->y2 - 4), "vback_bt", set, s->x2);
  const char* state = thumb_state(s->dragging, mouse.in_area(s->x1, s->y1, s->x2, s->y2) != 0);
  const i16 top = s->thumb_top(), bottom = s->thumb_bottom(), x = i16(s->x1 - 1);
  if (bottom - top + 1 >= 18) {
    put_piece(x, top, piece_name("vb_tp_", state).c_str(), set);
    put_piece(x, i16(top + 9), piece_name("vb_ct_", state).c_str(), set, -1, i16(bottom - 7));
    put_piece(x, i16(bottom - 7), piece_name("vb_bt_", state).c_str(), set);
  } else {
    const i16 m =
        std::clamp<i16>(i16((top + bottom) / 2), i16(s->y1 + 9), std::max<i16>(i16(s->y1 + 9), i16(s->y2 - 9)));
    put_piece(x, i16(m - 9), piece_name("vb_tp_", state).c_str(), set);
    put_piece(x, m, piece_name("vb_bt_", state).c_str(), set);
  }
  return true;
}

// The face of the chef whose unit record number the button carries.
bool Cust4Dlg::paint_chef_face_button(Button2D* b, u8 layer) {
  if (!b || !(layer & 1)) return false;
  const i32 recno = i32(b->tag);
  // The tag may name a record that no longer exists, so the range and the deleted mark are checked
  // before the array is indexed. Without a live chef no face is drawn, but the pushed mark below
  // still is.
  Unit* u = recno >= 1 && recno <= unit_array.size() && !unit_array.is_deleted(recno) ? unit_array[recno] : nullptr;
  if (UnitChef* chef = u ? u->as_chef() : nullptr) {
    std::string face;
    // A unique model takes its portrait by its model class name. If a lookup fails, `face` stays
    // empty and the fallback below gets its turn.
    if (chef->is_chef_with_unique_model()) {
      const ModelUniqueInfo* unique = model_res.get_unique(chef->f.look.unique_model);
      const ModelClassInfo* mc = unique ? model_res.get_model_class(unique->model_class) : nullptr;
      if (mc) face = mc->name;
    } else if (const ModelHeadInfo* head = model_res.get_head(chef->f.look.model_set)) {
      // Otherwise the portrait's name is the head's name from its first "0" onwards: a head named
      // "abc012" would give "012".
      if (head->source == kUserModel)
        face = "SPECIAL";
      else if (const char* zero = std::strchr(head->name, '0'))
        face = zero;
    }
    // A head set named without a "0" has no face of its own: the portrait
    // of the chef's model class stands for it, as the other chef lists show.
    if (face.empty() || !chef_face_res.find(face.c_str()))
      if (const ModelClassInfo* mc = model_res.get_model_class(chef->f.look.model_class)) face = mc->name;
    if (!face.empty()) put_piece(b->x1, b->y1, face.c_str(), &chef_face_res);
  }
  // Drawn after the face so that the mark lies on top of it.
  if (b->pushed) put_piece(b->x1, b->y1, "select3", &customer_select_chef_res);
  return true;
}
