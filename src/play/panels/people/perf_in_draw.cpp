// The performance booking panel's drawing: the frame, the header, the
// visible rows and the buttons, and the painters of its rows and of its
// scroll bar.
#include <cstdio>

#include "app/interface_texts.h"
#include "app/mouse.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/people/chef_in.h"
#include "play/panels/people/pdetai_in.h"
#include "play/panels/people/perf_in.h"
#include "play/panels/reports/vscroll_bar.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"

namespace {

void pf_put(i32 x, i32 y, const char* base, const char* end, i32 x2, i32 y2) {
  char name[16];
  std::snprintf(name, sizeof name, "%s%s", base, end);
  view_2d.put_bitmap(i16(x), i16(y), name, &performance_panel_res, menus::kWhite, 0, 0, 0, -1, -1, -1, -1, 0, i16(x2),
                     i16(y2));
}

// The cells of a row's button: the header's or a list row's.
const PerfListCell* pf_cells_of(const Button2D* b) {
  const PerfIn& p = performance_panel;
  if (b == &p.header_row) return p.header_cells;
  for (const auto& r : p.rows)
    if (&r->button == b) return r->cells;
  return nullptr;
}

// Which of a row's parts its painter draws: all of them (a row painted
// alone), or one kind for every row in turn (the list).
enum class PfPart { all, frames, stars, texts };
PfPart pf_part = PfPart::all;

void pf_paint_row(const Button2D* b, const PerfListCell* cells) {
  const bool frames = pf_part == PfPart::all || pf_part == PfPart::frames;
  const bool stars = pf_part == PfPart::all || pf_part == PfPart::stars;
  const bool texts = pf_part == PfPart::all || pf_part == PfPart::texts;
  const char* base = !b->enabled                                 ? b->images[Button2D::kDisabled].name
                     : b->pushed                                 ? b->images[Button2D::kPushed].name
                     : mouse.in_area(b->x1, b->y1, b->x2, b->y2) ? b->images[Button2D::kHover].name
                                                                 : b->images[Button2D::kUp].name;
  Font2D* font = b->label_font ? b->label_font : &font_verdana_10_bold;
  const i32 y1 = b->y1, y2 = b->y2;
  const i32 top = y1 + (y2 - y1 + 1 - font->height(1.0f)) / 2;
  i32 x = b->x1;
  for (i32 i = 0; i < PerfListRow::kCells; ++i) {
    const PerfListCell& c = cells[i];
    const i32 w = c.width - (i == PerfListRow::kCells - 1 ? 10 : 5);
    if (frames) pf_put(x, y1, base, i == 0 ? "_l" : "_s", x + 4, y2);
    x += 5;
    if (frames) pf_put(x, y1, base, "_m", x + w - 1, y2);
    switch (texts ? c.kind : stars && c.kind == PerfListCell::kStars ? c.kind : PerfListCell::kEmpty) {
      case PerfListCell::kLeft:
        font->put(i16(x), i16(top), c.text, b->label_colour, i16(x + w - 1));
        break;
      case PerfListCell::kCentre:
        font->put_centre(i16(x), i16(top), i16(x + w - 1), i16(top + font->height(1.0f) - 1), c.text, b->label_colour);
        break;
      case PerfListCell::kRight:
        font->put_right(i16(x + w - 1), i16(top), c.text, b->label_colour);
        break;
      case PerfListCell::kStars:
        if (stars) draw_perf_stars(x + (w - 60) / 2, y1 + (y2 - y1 - 11) / 2, c.rating, 12);
        break;
      default:
        break;
    }
    x += w;
  }
  if (frames) pf_put(x, y1, base, "_r", x + 4, y2);
}

}  // namespace

bool PerfIn::paint_perf_list_row(Button2D* b, u8 layer) {
  if (!(layer & 1)) return true;
  if (const PerfListCell* cells = pf_cells_of(b)) pf_paint_row(b, cells);
  return true;
}

bool PerfIn::paint_perf_list_scroll_bar(ScrollBar2D* bar, u8 layer) {
  return draw_vscroll_bar(VScrollForm::performance, &performance_panel_res, *bar, layer);
}

bool PerfIn::Draw(u8 layer) {
  if (perf_panels_held_off()) return false;
  menus::take_texture(texture, "PERFIN");
  if (!(layer & 1)) return true;
  static constexpr const char* kFoot[3] = {"i_lb_b", "i_rb_b", "i_m_b"};
  const char* title = txt_pdetail.get_text("PERFIN", 1);
  if (!grouped_rows) {
    draw_perf_panel_frame(*this, title, 20, kFoot);
    header_row.paint(1);
    scroll_bar.paint(1);
    for (i32 i = first_visible(); i <= last_visible(); ++i) rows[size_t(i - 1)]->button.paint(1);
    ok_button.paint(layer);
    cancel_button.paint(layer);
    close_button.paint(layer);
    return true;
  }
  // Kind by kind: the frame, the rows' frames, their stars and the buttons
  // (all from the panels' own textures), then the title, then the rows'
  // texts. Each kind is one run of the batch where a row painted whole
  // made about ten (a draw each). No text reaches a piece drawn after it
  // row by row (another row, a later cell, the band beside the title), so
  // the picture stays the same.
  draw_perf_panel_frame(*this, title, 20, kFoot, false);
  pf_part = PfPart::frames;
  header_row.paint(1);
  scroll_bar.paint(1);
  for (i32 i = first_visible(); i <= last_visible(); ++i) rows[size_t(i - 1)]->button.paint(1);
  paint_row_part(int(PfPart::stars));
  ok_button.paint(layer);
  cancel_button.paint(layer);
  close_button.paint(layer);
  draw_perf_panel_title(*this, title);
  paint_row_part(int(PfPart::texts));
  pf_part = PfPart::all;
  return true;
}

void PerfIn::paint_row_part(int part) {
  pf_part = PfPart(part);
  if (header_row.created && header_row.visible) pf_paint_row(&header_row, header_cells);
  for (i32 i = first_visible(); i <= last_visible(); ++i) {
    const PerfListRow& r = *rows[size_t(i - 1)];
    if (r.button.created && r.button.visible) pf_paint_row(&r.button, r.cells);
  }
}
