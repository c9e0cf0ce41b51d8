/*
 * Runs drop-down boxes and the option pages that own them. A page makes its controls once with
 * create_controls(), passes clicks through box_input() and paints through draw_boxes(). Painting
 * puts open lists last and input asks them first, so the list seen on top is also the one that
 * gets the click. The selected index links the two: handle_input() sets it, draw() shows its text
 * and box_input() compares it to detect a change.
 */
#include "play/panels/menus/pop_box.h"

#include "app/mouse.h"
#include "play/panels/menus/game_option_ex.h"
#include "play/panels/menus/game_option_menu.h"
#include "play/panels/menus/menu_common.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"

namespace {

constexpr ColorRGBA kPbDimWhite{255, 255, 255, 128};
constexpr ColorRGBA kPbHoverYellow{255, 255, 0, 255};
constexpr i16 kPbSliderW = 150, kPbSliderH = 20, kPbThumb = 40;

// Any mouse button's click in the inclusive rectangle.
bool pb_clicked_in(i32 x1, i32 y1, i32 x2, i32 y2) { return mouse.single_click_in_area(x1, y1, x2, y2, 2) != 0; }

}  // namespace

// ---- PopBox ------------------------------------------------------------------------

void PopBox::create(i32 n) {
  // The old selection and open state carry over; selected_item() rejects an index the new count
  // does not cover.
  items.reset();
  count = 0;
  if (n >= 1) {
    items = std::make_unique<PopBoxItem[]>(size_t(n));
    count = n;
  }
  enabled = 1;
}

void PopBox::clear() {
  items.reset();
  count = 0;
  selected = -1;
}

i32 PopBox::find_id(i16 id) const {
  for (i32 i = 0; i < count; ++i)
    if (items[i].id == id) return i;
  return -1;
}

const PopBoxItem* PopBox::selected_item() const {
  if (selected < 0 || selected >= count) return nullptr;
  return &items[selected];
}

void PopBox::list_area(i16* r) const {
  const i16 top = list_top();
  r[0] = x1, r[1] = top, r[2] = i16(x1 + list_width - 1), r[3] = i16(top + count * row_height - 1);
}

int PopBox::handle_input(u8 flags, i32* out) {
  if (!enabled) return 0;
  *out = -1;
  if (!open) {
    if ((flags & kBoxPass) && pb_clicked_in(x1, y1, x2, y2)) {
      open = 1;
      return 1;
    }
    return 0;
  }
  if (flags & kListPass) {
    hover = -1;
    i16 a[4];
    list_area(a);
    // The area test keeps the index within 0 to count - 1. With y1 = 100 and three rows of 16, the
    // list covers y 122 to 169, and mouse y 150 gives 28 / 16 = 1, the second entry.
    if (count > 0 && row_height > 0 && mouse.in_area(a[0], a[1], a[2], a[3])) {
      hover = i16((mouse.y - a[1]) / row_height);
      if (pb_clicked_in(a[0], a[1], a[2], a[3])) {
        *out = hover;
        selected = hover;
        open = 0;
        return 1;
      }
    }
  }
  // A click on the box itself closes the list and keeps the selection, with *out still -1.
  if ((flags & kBoxPass) && pb_clicked_in(x1, y1, x2, y2)) {
    open = 0;
    return 1;
  }
  return 0;
}

int PopBox::draw(u8 flags) {
  const BmpRes* set = game_option_ex.container_set;
  const bool images = (flags & kImages) && set;
  const i16 cx1 = i16(x1 + 3), cy1 = i16(y1 + 2), cx2 = i16(x1 + list_width + 3), cy2 = i16(y1 + row_height + 2);
  Font2D& font = font_verdana_10_bold_outline;
  const PopBoxItem* chosen = selected_item();
  if (flags & kClosedLayer) {
    if (images) {
      const char* face = open ? "popbox_D" : enabled && mouse.in_area(x1, y1, x2, y2) ? "popbox_O" : "popbox_N";
      view_2d.put_bitmap(x1, y1, face, set, menus::kWhite);
    }
    if ((flags & kTexts) && chosen && chosen->text) font.put_centre(cx1, cy1, cx2, cy2, chosen->text, menus::kWhite);
    // Painted after the text, so the entry of a disabled box is dimmed too.
    if ((flags & kImages) && !open && !enabled) view_2d.put_quad(x1, y1, x2, y2, kPbDimWhite);
  }
  if ((flags & kListLayer) && open) {
    const i16 top = list_top();
    if (images)
      view_2d.put_bitmap(i16(x1 + 3), top, "popb_out", set, menus::kWhite, 0, 0, 0, -1, -1, -1, -1, 0, -1,
                         i16(top + count * row_height));
    if (flags & kTexts)
      for (i32 i = 0; i < count; ++i) {
        if (!items[i].text) continue;
        const i16 ry = i16(top + i * row_height);
        font.put_centre(cx1, ry, cx2, i16(ry + row_height), items[i].text, i == hover ? kPbHoverYellow : menus::kWhite);
      }
  }
  return 1;
}

// ---- GameOptionPage ----------------------------------------------------------------

void GameOptionPage::create_controls(i32 nbuttons, i32 nboxes, i32 nsliders) {
  // Repeated calls change nothing until destroy_controls() has run, so the counts keep matching
  // the live arrays.
  if (created) return;
  button_count = nbuttons < 1 ? 0 : nbuttons;
  box_count = nboxes < 1 ? 0 : nboxes;
  slider_count = nsliders < 1 ? 0 : nsliders;
  if (button_count) buttons = std::make_unique<Button2D[]>(size_t(button_count));
  if (box_count) boxes = std::make_unique<PopBox[]>(size_t(box_count));
  if (slider_count) sliders = std::make_unique<Slider2D[]>(size_t(slider_count));
  created = 1;
}

// Works in reverse order and destroys the buttons and sliders before freeing their arrays. The
// destructor calls this again after a Release(); created = 0 makes that call return at once.
void GameOptionPage::destroy_controls() {
  if (!created) return;
  for (i32 i = button_count - 1; i >= 0; --i) buttons[i].destroy();
  buttons.reset();
  for (i32 i = box_count - 1; i >= 0; --i) boxes[i].clear();
  boxes.reset();
  for (i32 i = slider_count - 1; i >= 0; --i) sliders[i].destroy();
  sliders.reset();
  button_count = box_count = slider_count = 0;
  created = 0;
}

i32 GameOptionPage::box_input(i32* changed) {
  *changed = -1;
  const i32 n = box_count;
  // With n = 3, k = 5, 4, 3 are the list passes of boxes 2, 1, 0 and k = 2, 1, 0 their box passes.
  // With n = 0 the loop starts at -1, so k % n is never computed.
  for (i32 k = 2 * n - 1; k >= 0; --k) {
    PopBox& b = boxes[k % n];
    // Read before handle_input() overwrites it; choosing the current entry again closes the list
    // but reports no change.
    const i16 before = b.selected;
    i32 out = -1;
    if (!b.handle_input(k / n == 1 ? PopBox::kListPass : PopBox::kBoxPass, &out)) continue;
    // A taken click closes the other boxes, so at most one list stays open.
    for (i32 j = 0; j < n; ++j)
      if (j != k % n) boxes[j].set_open(0);
    if (out != -1 && out != before) *changed = out;
    return k % n;
  }
  return -1;
}

void GameOptionPage::draw_boxes(u8 layer) {
  if (!(layer & 4)) return;
  for (i32 i = 0; i < box_count; ++i) boxes[i].draw(PopBox::kImages | PopBox::kTexts | PopBox::kClosedLayer);
  for (i32 i = 0; i < box_count; ++i) boxes[i].draw(PopBox::kImages | PopBox::kTexts | PopBox::kListLayer);
}

void GameOptionPage::create_slider(Slider2D& s, i32 last) {
  s.create_with_thumb(0, 0, kPbSliderW, kPbSliderH, kPbThumb, draw_option_slider, 0, 1, 1);
  s.set_range(0, last, 0);
}

bool draw_option_slider(Slider2D* s, u8 layer) {
  if (!(layer & 1)) return false;
  if (const BmpRes* track = game_option_ex.container_set)
    view_2d.put_bitmap(i16(s->x1 - 5), s->y1, "slidebar", track, menus::kWhite, 0, 0, 0, -1, -1, -1, -1, 0,
                       i16(s->x2 - 5), -1);
  if (const BmpRes* thumbs = game_option_ex.controls_set) {
    // Dragging is tested first, so the thumb keeps its pressed image when the mouse strays off the
    // slider.
    const char* name = s->dragging ? "sliderpD" : mouse.in_area(s->x1, s->y1, s->x2, s->y2) ? "sliderpH" : "sliderpU";
    view_2d.put_bitmap(i16(s->thumb_left() + 6), i16(s->y1 - 4), name, thumbs, menus::kWhite);
  }
  return true;
}
