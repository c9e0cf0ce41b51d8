// The staff panel's mysterious-item page: a window right of the panel
// listing the company's mysterious items, a row each with its framed
// picture, name, description, whom it suits and the number owned. Rows of
// items the selected person cannot take are disabled.
#include <cstdio>

#include "app/interface_texts.h"
#include "app/mouse.h"
#include "game/tables/mysterious_item_res.h"
#include "play/panels/people/chef_in.h"
#include "play/panels/people/chef_in_util.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "world/food/mysterious_item_array.h"
#include "world/staff/unit_staff.h"

using namespace chefin;

namespace {

// Lists the company's mysterious items as rows of buttons that scroll with sb_item.
// build_item_buttons makes a button for each array entry and stores the entry's one-based position
// in its tag, the key by which the later passes look the item up again. Drawing runs in two
// passes, images in draw_item_page and text in draw_item_texts, and both take their row positions
// from item_row_top so that they agree. detect_item_buttons turns a click into a pushed row and
// leaves its position in mi_selected. Which rows can be used depends on the selected person, so
// enable_item_buttons has to run again when that person changes.
constexpr ColorRGBA kItemWhite{255, 255, 255, 255};
constexpr ColorRGBA kItemBlack{0, 0, 0, 255};
// Row tops fall at 67, 127, 187, 247 and 307. As 307 is still below the limit of 308, five rows
// are shown at once.
constexpr i16 kItemTop = 67, kItemRowH = 60, kItemRowsEnd = 308;

// An image of PERFIN stretched over (x1, y1)-(x2, y2), inclusive.
void stretch(const char* name, i32 x1, i32 y1, i32 x2, i32 y2) {
  view_2d.put_bitmap(i16(x1), i16(y1), name, chef_panel.bmp_perf, kItemWhite, 0, 0, 0, -1, -1, -1, -1, 0, i16(x2),
                     i16(y2));
}

// Returns null when the array no longer holds the position, so a button older than the array draws
// no item instead of reading past it.
const MysteriousItemInfo* item_of_position(i32 position) {
  if (!mysterious_item_array.has_position(position)) return nullptr;
  return mysterious_item_res.get(i32(mysterious_item_array[position].item));
}

}  // namespace

// Rows count from 1 while the scroll position counts from 0. With pos 2, row 3 gets (3 - 1 - 2) *
// 60 + 67 = 67, the first place, and row 2 gets 7, above the window.
i16 ChefIn::item_row_top(i32 i) const { return i16((i - 1 - sb_item.pos) * kItemRowH + kItemTop); }

bool ChefIn::item_row_shown(i32 i) const {
  const i16 y1 = item_row_top(i);
  return y1 >= kItemTop && y1 < kItemRowsEnd;
}

// Also works before a first build, when the array is null. Clearing the count with the array keeps
// the loops over mi_count from indexing released buttons.
void ChefIn::free_item_buttons() {
  for (i32 i = 0; mi_buttons && i < mi_count; ++i) mi_buttons[size_t(i)].destroy();
  mi_buttons.reset();
  mi_count = 0;
}

// Drops the selection too, since positions in the array may mean other items after a rebuild.
void ChefIn::build_item_buttons() {
  mi_selected = 0;
  free_item_buttons();
  mi_count = mysterious_item_array.size();
  if (mi_count > 0) mi_buttons = std::make_unique<Button2D[]>(size_t(mi_count));
  for (i32 i = 1; i <= mi_count; ++i) {
    Button2D& b = mi_buttons[size_t(i - 1)];
    // The height given here is provisional: draw_item_page sets each button's rectangle from the
    // scroll position.
    b.create_custom(232, i16(kItemRowH * i + kItemTop), 566, i16(kItemRowH * i + 126), &ChefIn::paint_item_button, 0, 0,
                    0, 1, 1);
    b.set_tag(u32(i));
  }
  // Must follow the loop, because it reads the tags set there.
  enable_item_buttons();
  // Five rows fit, so the bar gets a range from the sixth item on: 6 items end at 6 - 4 = 2, while
  // 5 or fewer give 0.
  sb_item.set_range(0, mi_count >= 6 ? mi_count - 4 : 0, 0);
}

// Tests each item against the person selected on the chef or staff tab. With nobody selected, or
// on the list tab, the buttons keep the state they had.
void ChefIn::enable_item_buttons() {
  if (mi_count < 1 || !mi_buttons) return;
  UnitStaff* s = tab == TAB_CHEF ? staff_at(sel_chef) : tab == TAB_STAFF ? staff_at(sel_staff) : nullptr;
  if (!s) return;
  for (i32 i = 0; i < mi_count; ++i) {
    Button2D& b = mi_buttons[size_t(i)];
    if (!mysterious_item_array.has_position(i32(b.tag))) continue;
    if (s->can_use_mysterious_item(i32(mysterious_item_array[i32(b.tag)].item)))
      b.enable();
    else
      b.disable();
  }
}

// Builds a frame of any size from nine images, MI_1 to MI_9, laid left to right and top to bottom.
// The corners stay 8 by 8 and the middle pieces stretch: a 64 by 48 frame has a middle of 48 by
// 32. Sizes under 16 have no room for the corners and draw nothing.
void ChefIn::put_item_frame(i16 x, i16 y, i16 w, i16 h) {
  const i32 wm = w - 16, hm = h - 16;
  if (wm < 0 || hm < 0) return;
  i32 cx = x, cy = y;
  char name[8];
  for (i32 k = 1; k <= 9; ++k) {
    const i32 pw = k == 2 || k == 5 || k == 8 ? wm : 8;
    const i32 ph = k >= 4 && k <= 6 ? hm : 8;
    std::snprintf(name, sizeof name, "MI_%d", k);
    stretch(name, cx, cy, cx + pw - 1, cy + ph - 1);
    // After the third piece of a band, go back to the left edge and down by that band's height.
    if (k % 3 == 0)
      cx = x, cy += ph;
    else
      cx += pw;
  }
}

// The first state that applies wins: disabled, then pushed, then under the mouse, then plain. It
// picks the prefix of the image names, and the suffix picks the piece.
bool ChefIn::paint_item_button(Button2D* b, u8) {
  const char* state = !b->enabled                                 ? "b_g"
                      : b->pushed                                 ? "b_y"
                      : mouse.in_area(b->x1, b->y1, b->x2, b->y2) ? "b_m"
                                                                  : "b_w";
  // The height is fixed at 60, three bands of 20, and not taken from the button's y2, which
  // draw_item_page sets one pixel past the row.
  const i32 x1 = b->x1, y1 = b->y1, y2 = y1 + 60;
  char l[8], m[8], s[8], r[8];
  std::snprintf(l, sizeof l, "%s_l", state);
  std::snprintf(m, sizeof m, "%s_m", state);
  std::snprintf(s, sizeof s, "%s_s", state);
  std::snprintf(r, sizeof r, "%s_r", state);
  stretch(l, x1, y1, x1 + 4, y2 - 1);
  stretch(m, x1 + 5, y1, x1 + 74, y2 - 1);
  stretch(s, x1 + 75, y1, x1 + 79, y2 - 1);
  stretch(m, x1 + 80, y1, x1 + 329, y1 + 19);
  stretch(m, x1 + 80, y1 + 20, x1 + 329, y1 + 39);
  // Only the lowest band is split, leaving a cell at the right for the number owned.
  stretch(m, x1 + 80, y1 + 40, x1 + 249, y2 - 1);
  stretch(s, x1 + 250, y1 + 40, x1 + 254, y2 - 1);
  stretch(m, x1 + 255, y1 + 40, x1 + 329, y2 - 1);
  for (i32 k = 0; k < 3; ++k) stretch(r, x1 + 330, y1 + 20 * k, x1 + 334, y1 + 20 * k + 19);
  return true;
}

// Both passes measure the title here, so the heading's middle piece is exactly as wide as the text
// put over it.
i16 ChefIn::item_title_width() const {
  return font_verdana_10_bold_outline.text_width(txt_chefin.get_text("CHEFIN", 91));
}

void ChefIn::draw_item_page() {
  if (mysterious_item_array.size() < 1) return;
  const i32 t = item_title_width();
  stretch("i_ub_l", 216, 32, 238, 64);
  stretch("i_ub_m", 239, 32, 239 + t - 1, 64);
  stretch("i_ub_end", 239 + t, 32, 239 + t + 27, 64);
  // Fills whatever the title leaves up to 587, so the window's right edge does not move with the
  // length of the title.
  stretch("i_ub_m2", 239 + t + 28, 32, 587, 64);
  stretch("i_ub_r", 588, 32, 610, 64);
  stretch("i_lb_m", 216, 65, 238, 370);
  stretch("i_m_m", 239, 65, 587, 370);
  stretch("i_rb_m", 588, 65, 610, 370);
  stretch("i_lb_b", 216, 371, 238, 391);
  stretch("i_m_b", 239, 371, 587, 391);
  stretch("i_rb_b", 588, 371, 610, 391);
  sb_item.paint(7);
  for (i32 i = 1; mi_buttons && i <= mi_count; ++i) {
    Button2D& b = mi_buttons[size_t(i - 1)];
    const i16 y1 = item_row_top(i);
    // Positions are worked out again at each draw, so scrolling needs no rebuild.
    b.set_rect(b.x1, y1, b.x2, i16(y1 + kItemRowH));
    if (!item_row_shown(i)) continue;
    b.paint(7);
    // The frame covers x + 8 to x + 71 and y + 6 to y + 53, the same rectangle as the picture,
    // which is put after it and so lies on top.
    put_item_frame(i16(b.x1 + 8), i16(y1 + 6), 64, 48);
    if (const MysteriousItemInfo* item = item_of_position(i32(b.tag)))
      view_2d.put_bitmap(i16(b.x1 + 8), i16(y1 + 6), item->code2, bmp_item_preview, kItemWhite, 0, 0, 0, -1, -1, -1, -1,
                         0, i16(b.x1 + 71), i16(y1 + 53));
  }
  panel_x2 = 610;
}

void ChefIn::draw_item_texts() {
  if (mysterious_item_array.size() < 1) return;
  const i16 t = item_title_width();
  put_text_centre(font_verdana_10_bold_outline, 239, 35, i16(239 + t - 1), 52, txt_chefin.get_text("CHEFIN", 91));
  for (i32 i = 1; mi_buttons && i <= mi_count; ++i) {
    if (!item_row_shown(i)) continue;
    const Button2D& b = mi_buttons[size_t(i - 1)];
    const MysteriousItemInfo* item = item_of_position(i32(b.tag));
    if (!item) continue;
    const i16 x1 = b.x1, y1 = item_row_top(i);
    put_text(font_verdana_10_bold, i16(x1 + 85), i16(y1 + 4), item->name, i16(x1 + 329), kItemBlack);
    put_text_centre(font_verdana_10_bold, i16(x1 + 80), i16(y1 + 20), i16(x1 + 329), i16(y1 + 39), item->description,
                    kItemBlack);
    // Scopes and kinds outside the table's values name nobody.
    const i32 whom = item->scope == 1        ? 100
                     : item->scope != 0      ? 0
                     : item->staff_kind <= 2 ? i32(97 + item->staff_kind)
                                             : 0;
    if (whom)
      put_text(font_verdana_10_bold, i16(x1 + 85), i16(y1 + 44),
               txt_chefin.get_text("CHEFIN", 95, txt_chefin.get_text("CHEFIN", whom)), i16(x1 + 249), kItemBlack);
    // The count is read without another check, as item_of_position has just found this position in
    // the array.
    put_text_centre(font_verdana_10_bold, i16(x1 + 255), i16(y1 + 40), i16(x1 + 329), i16(y1 + 59),
                    txt_chefin.get_text("CHEFIN", 96, mysterious_item_array[i32(b.tag)].count), kItemBlack);
  }
}

// Tells the caller whether the page used the input. The scroll bar is asked first, but its answer
// does not stop the rows from being asked too.
bool ChefIn::detect_item_buttons() {
  if (view != VIEW_ITEM) return false;
  bool taken = sb_item.detect() != 0;
  for (i32 i = 0; mi_buttons && i < mi_count; ++i) {
    Button2D& b = mi_buttons[size_t(i)];
    if (!b.detect()) continue;
    // Every row is released before the clicked one is pushed, so one row at most stays down.
    for (i32 j = 0; j < mi_count; ++j) mi_buttons[size_t(j)].pop();
    b.push();
    taken = true;
    if (mi_selected != i32(b.tag)) mi_selected = i32(b.tag);
  }
  return taken;
}
