// The performance detail panel's drawing: the frame shared with the
// booking panel, the preview's background with the stage's name, the
// details with the booked group's figures and window, the booking button.
#include <cstdio>

#include "app/interface_texts.h"
#include "app/mouse.h"
#include "app/seams/script_seam.h"
#include "core/misc.h"
#include "game/game.h"
#include "game/tables/item_res.h"
#include "game/tables/perform_group_res.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/people/chef_in.h"
#include "play/panels/people/pdetai_in.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "world/firm/item_stage.h"
#include "world/staff/perform_group.h"

namespace {

using menus::kBlack;
using menus::kWhite;

// Draws one piece of performance_panel_res. A far corner left at -1 is handed on as -1, as the
// stars do for both values and the right foot piece for y.
void pd_put(i32 x, i32 y, const char* name, i32 x2 = -1, i32 y2 = -1) {
  view_2d.put_bitmap(i16(x), i16(y), name, &performance_panel_res, kWhite, 0, 0, 0, -1, -1, -1, -1, 0, i16(x2),
                     i16(y2));
}

void pd_frame(i32 x1, i32 y1, i32 x2, i32 y2, const char* base) {
  view_2d.put_frame(i16(x1), i16(y1), i16(x2), i16(y2), base, &performance_panel_res, kWhite);
}

// Entry 1 is the title, 7 the unit after the length, 8 the text shown without a group; 9 and 10
// label the wide button with and without one.
const char* pd_text(i32 n) { return txt_pdetail.get_text("PDSTAGE", n); }

}  // namespace

bool perf_panels_held_off() { return script_seam().tutorial_running() && option_menu.is_visible(); }

void draw_perf_panel_title(const Panel2D& p, const char* title) {
  const i32 x1 = p.x1, y1 = p.y1;
  const i32 t = font_verdana_10_bold_outline.text_width(title);
  font_verdana_10_bold_outline.put_centre(i16(x1 + 23), i16(y1 + 3), i16(x1 + 23 + t - 1), i16(y1 + 20), title, kWhite);
}

// The title's width t sets where the pieces of the top band meet, so it is measured even when the
// text itself is left out. With x1 = 8, x2 = 247 and t = 100 the title piece covers 31..130, the
// end piece 131..158, the filler 159..224 and the right corner 225..247. At that panel width the
// filler has room only while t is at most 165.
void draw_perf_panel_frame(const Panel2D& p, const char* title, i32 foot, const char* const foot_pieces[3],
                           bool with_title) {
  const i32 x1 = p.x1, y1 = p.y1, x2 = p.x2, y2 = p.y2;
  const i32 t = font_verdana_10_bold_outline.text_width(title);
  pd_put(x1, y1, "i_ub_l", x1 + 22, y1 + 32);
  pd_put(x1 + 23, y1, "i_ub_m", x1 + 23 + t - 1, y1 + 32);
  if (with_title) draw_perf_panel_title(p, title);
  pd_put(x1 + 23 + t, y1, "i_ub_end", x1 + 23 + t + 27, y1 + 32);
  pd_put(x2 - 22, y1, "i_ub_r", x2, y1 + 32);
  pd_put(x1 + 23 + t + 28, y1, "i_ub_m2", x2 - 23, y1 + 32);
  // The body stops one row above the foot: with y1 = 32, y2 = 367 and foot = 50 it runs 65..316
  // and the foot 317..367.
  pd_put(x1, y1 + 33, "i_lb_m", x1 + 22, y2 - foot - 1);
  pd_put(x2 - 22, y1 + 33, "i_rb_m", x2, y2 - foot - 1);
  pd_put(x1 + 23, y1 + 33, "i_m_m", x2 - 23, y2 - foot - 1);
  pd_put(x1, y2 - foot, foot_pieces[0], x1 + 22, y2);
  pd_put(x2 - 22, y2 - foot, foot_pieces[1], x2);
  pd_put(x1 + 23, y2 - foot, foot_pieces[2], x2 - 23, y2);
}

void draw_perf_stars(i32 x, i32 y, float rating, i32 step) {
  bool half = false;
  const i32 full = i32(Game::rating_to_stars(rating, &half));
  // One turn more than the full stars leaves a place for the half: three and a half at step 12
  // draw full stars at x, x + 12 and x + 24 and the half at x + 36. Without a half the last turn
  // draws nothing.
  for (i32 k = 1; k <= full + 1; ++k, x += step) {
    if (k <= full)
      pd_put(x, y, "starall");
    else if (half)
      pd_put(x, y, "starhalf");
  }
}

const char* perf_group_type_name(i32 group_id) {
  if (!perform_group_res.has_id(group_id)) return "";
  const PerformGroupType* type = perform_group_res.get_type(perform_group_res[group_id].type_id);
  return type ? type->name : "";
}

std::string PDetaiIn::start_label() const {
  const PerformGroup* g = group();
  if (!g) return {};
  const i32 start = i32(g->start_minute);
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d", start / 60, start % 60);
  return text;
}

std::string PDetaiIn::length_label() const {
  const PerformGroup* g = group();
  if (!g) return {};
  char text[64];
  // The cast comes before the division, so this divides whole numbers and drops a partial hour:
  // 150 minutes read as 2.
  std::snprintf(text, sizeof text, "%d %s", i32(g->end_minute - g->start_minute) / 60, pd_text(7));
  return text;
}

bool PDetaiIn::paint_perf_frame_button(Button2D* b, u8 layer) {
  if (!(layer & 1)) return true;
  // Disabled wins over pushed, and pushed over hover. Only the disabled picture's name is read
  // from the button; the others are fixed here, so changing them in Init alone leaves this
  // painting as it was.
  const char* image = !b->enabled                                 ? b->images[Button2D::kDisabled].name
                      : b->pushed                                 ? "ballD"
                      : mouse.in_area(b->x1, b->y1, b->x2, b->y2) ? "ballO"
                                                                  : "ballU";
  if (image[0]) pd_frame(b->x1, b->y1, b->x2, b->y2, image);
  if (b->label_font && b->label[0]) b->label_font->put_centre(b->x1, b->y1, b->x2, b->y2, b->label, b->label_colour);
  return true;
}

bool PDetaiIn::Draw(u8 layer) {
  if (perf_panels_held_off()) return false;
  menus::take_texture(texture, "PERFIN");
  if (!(layer & 1)) return true;
  draw_frame();
  // The stage can go while the panel is open. The helpers below use stage() without a test and
  // rely on this one; the frame and both closing buttons are drawn regardless, so the panel can
  // still be closed.
  if (stage()) {
    draw_stage_name();
    draw_details();
    draw_change_button();
  }
  tick_button.paint(layer);
  close_button.paint(layer);
  return true;
}

void PDetaiIn::draw_frame() {
  static constexpr const char* kFoot[3] = {"i_lb_bl", "i_rb_bl", "i_m_bl"};
  draw_perf_panel_frame(*this, pd_text(1), 50, kFoot);
}

void PDetaiIn::draw_stage_name() {
  const ItemStage* s = stage();
  pd_frame(x1 + 20, y1 + 40, x1 + 219, y1 + 151, "pv_bk");
  if (item_res.has_id(s->item_id))
    font_verdana_10_bold_outline.put_paragraph(i16(x1 + 24), i16(y1 + 44), i16(x1 + 215), i16(y1 + 147),
                                               item_res[s->item_id].description, kWhite);
}

void PDetaiIn::draw_details() {
  const ItemStage* s = stage();
  const i32 a = x1 + 28, b = x1 + 208;
  // Exactly details_height rows: y 192..291 bare, 192..427 booked.
  pd_frame(x1 + 20, y1 + 160, x1 + 219, y1 + details_height + 159, "dt_bk");
  font_verdana_10_bold.put(i16(a), i16(y1 + 164), txt_idetail.get_text("IDCOMMON", 2), kWhite);
  const float price = item_res.has_id(s->item_id) ? item_res[s->item_id].price : 0;
  font_verdana_12_bold_outline.put_right(i16(b), i16(y1 + 178), misc.format_real(price, 2), kWhite);
  const PerformGroup* g = group();
  // Returning here leaves the schedule buttons unpainted, and schedule_input ignores them too
  // without a group.
  if (!g) {
    font_verdana_10.put_paragraph(i16(a), i16(y1 + 202), i16(b), i16(y1 + details_height + 159), pd_text(8), kBlack);
    return;
  }
  // Only type and name come from the table; fee, stars and window are the group's own, so they
  // show even when its record is missing.
  const PerformGroupInfo* info = perform_group_res.has_id(g->group_id) ? &perform_group_res[g->group_id] : nullptr;
  const i32 label_step = font_verdana_10_bold.height(1.0f);
  i32 y = y1 + 202;
  auto label = [&](i32 n) {
    font_verdana_10_bold.put(i16(a), i16(y), pd_text(n), kWhite);
    y += label_step;
  };
  auto value = [&](const char* text) {
    font_verdana_10.put(i16(a), i16(y), text, kBlack);
    y += 15;
  };
  label(2);
  value(perf_group_type_name(g->group_id));
  label(3);
  value(info ? info->name : "");
  label(4);
  value(misc.format_int(i32(g->fee), 2));
  label(5);
  draw_perf_stars(a, y, g->environment, 12);
  y += 15;
  label(6);
  y += 15;
  pd_frame(a, y, b - 30, y + 16, "bar_w");
  font_verdana_10.put_centre(i16(a), i16(y), i16(b - 30), i16(y + 16), start_label().c_str(), kBlack);
  // Placed while drawing because y depends on the font's height; input then works on these places.
  // The length row below repeats the layout 31 rows lower.
  start_up_button.set_rect(i16(b - 15), i16(y - 7), -1, -1);
  start_down_button.set_rect(i16(b - 15), i16(y + 8), -1, -1);
  start_up_button.paint(1);
  start_down_button.paint(1);
  pd_frame(a, y + 31, b - 30, y + 47, "bar_w");
  font_verdana_10.put_centre(i16(a), i16(y + 31), i16(b - 30), i16(y + 47), length_label().c_str(), kBlack);
  length_up_button.set_rect(i16(b - 15), i16(y + 24), -1, -1);
  length_down_button.set_rect(i16(b - 15), i16(y + 39), -1, -1);
  length_up_button.paint(1);
  length_down_button.paint(1);
}

void PDetaiIn::draw_change_button() {
  change_button.set_label(pd_text(group() ? 9 : 10), &font_verdana_10_bold, kBlack);
  change_button.paint(1);
}
