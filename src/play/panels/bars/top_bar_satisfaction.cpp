// The top bar's satisfaction box under the strip's right end and the
// centred notice of a new satisfaction level, which waits for OK.
#include "app/interface_texts.h"
#include "app/mouse.h"
#include "audio/sound_man.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "game/help.h"
#include "play/panels/bars/top_bar.h"
#include "play/panels/menus/menu_common.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "view/city_view.h"
#include "world/firm/firm.h"
#include "world/firm/firm_ratings.h"

namespace {

using menus::kBlack;
using menus::kWhite;

// Black paragraphs of the notice and the white percentage, each centred
// in its rectangle.
void tbs_paragraph(Font2D& font, i16 x1, i16 y1, i16 x2, i16 y2, const char* text) {
  // A missing or empty text is skipped, so its rectangle stays blank and the font is never handed
  // a null pointer.
  if (text && *text) font.put_paragraph_vcentre(x1, y1, x2, y2, text, kBlack, 2, 0, 1, 2, 0, 1.0f, 1.0f, 2);
}

}  // namespace

// The flag and the OK button change together: draw_satisfaction sets one and shows the other.
// Clearing the flag also makes modal_open() false, which lets the city view's input pass run on.
void TopBar::end_notice() {
  notice_shown = 0;
  ok_button.hide();
}

// Besides painting, this is where satisfaction levels rise. That part runs whatever the layer bits
// say, so it must stay ahead of the layer tests.
void TopBar::draw_satisfaction(u8 layer) {
  // Returning here in the early campaign stages skips the level raise as well as the box.
  if (game.campaign == 1 && game.stage < firm_late::offescid()) return;
  Firm* f = city_view.get_viewed_firm();
  if (!f) return;
  const i16 w = i16(screen_layout.width);
  if (f->can_raise_satisfaction_level()) {
    const i16 start = f->satisfaction_level;
    i16 before = start;
    // Several levels at once when the points allow; a level the
    // restaurant refuses to leave raises nothing and opens no notice.
    do {
      // Comparing with the level before each raise is what ends the loop when a raise is refused.
      // From level 2 with points for two levels it goes 2 to 3, then 3 to 4, and stops when no
      // further raise is possible.
      before = f->satisfaction_level;
      f->raise_satisfaction_level();
    } while (f->satisfaction_level != before && f->can_raise_satisfaction_level());
    // Compared with the starting level, so a rise from 2 to 4 opens one notice and plays one cue,
    // not two.
    if (f->satisfaction_level != start) {
      notice_shown = 1;
      ok_button.show();
      // Both figures are stored now, so the notice keeps showing the same numbers while it waits,
      // even if the restaurant's own change.
      notice_rating = f->get_appeal();
      // Demand is scaled by the share of the day the restaurant is open: a demand of 240 with 12
      // open hours gives 120.
      notice_customers = float(f->get_demand()) * f->get_open_hours() / 24.0f;
      sound_man.play_music(kCueLevelUp);
    }
  }
  if (layer & 1) view_2d.put_bitmap(i16(w - 120), 65, "CUSTSAT", bitmap_set, kWhite);
  const bool top = f->at_max_satisfaction_level();
  help.set_help_code(i16(w - 120), 65, i16(w - 16), 97, top ? "MaxCSat" : "CustSat");
  if (!(layer & 4)) return;
  const char* text = satisfaction_text(*f);
  if (text && *text) font_verdana_12_bold_outline.put_centre(i16(w - 78), 65, i16(w - 20), 92, text, kWhite);
}

// The top level is tested first, so its text wins even while the notice shows.
const char* TopBar::satisfaction_text(const Firm& f) const {
  if (f.at_max_satisfaction_level()) return txt_basic.get_text("TOPBAR", 5);
  // While the notice shows, the box reads full at the level just left.
  if (notice_shown) {
    // After a rise from 2 to 4 this is the target of level 3, printed as both the reached and the
    // needed figure.
    const i32 full = Firm::satisfaction_level_target(i16(f.satisfaction_level - 1));
    return txt_basic.get_text("TOPBAR", 1, full, full);
  }
  return txt_basic.get_text("TOPBAR", 1, f.get_satisfied_visits(), f.next_level_target());
}

void TopBar::draw_level_up_notice(u8 layer) {
  if (!notice_shown) return;
  // The notice cannot outlive the interior view; ending it here also stops it from holding back
  // input once no restaurant is shown.
  if (!city_view.get_viewed_firm()) {
    end_notice();
    return;
  }
  const i16 bx = notice_x(i16(screen_layout.width)), by = notice_y(i16(screen_layout.height));
  BmpRes* set = bitmap_set;
  if (layer & 1) {
    auto put = [&](i16 px, i16 py, const char* name, i16 x2 = -1, i16 y2 = -1) {
      view_2d.put_bitmap(px, py, name, set, kWhite, 0, 0, 0, -1, -1, -1, -1, 0, x2, y2);
    };
    // The pieces meet without overlap: the frame ends at row 255, the middle strip covers 256 to
    // 281 and the bottom strip starts at 282. Across, the middle pieces run from 16 to 376 between
    // the two end pieces. A change to one edge needs its neighbour changed too.
    view_2d.put_frame(bx, by, i16(bx + 400), i16(by + 255), "top", set, kWhite);
    put(bx, i16(by + 256), "panel_10", -1, i16(by + 281));
    put(i16(bx + 16), i16(by + 256), "panel_11", i16(bx + 376), i16(by + 281));
    put(i16(bx + 377), i16(by + 256), "panel_12", -1, i16(by + 281));
    put(bx, i16(by + 282), "panel_13");
    put(i16(bx + 16), i16(by + 282), "panel_14", i16(bx + 376));
    put(i16(bx + 377), i16(by + 282), "panel_15");
    view_2d.put_frame(i16(bx + 20), i16(by + 30), i16(bx + 140), i16(by + 150), "bg", set, kWhite);
    // The same rectangle as the white percentage in the text layer below; move both together.
    view_2d.put_frame(i16(bx + 230), i16(by + 86), i16(bx + 295), i16(by + 111), "bg", set, kWhite);
    put(i16(bx + 15), i16(by + 30), "smilefac");
  }
  if (layer & 4) {
    tbs_paragraph(font_verdana_12_bold, i16(bx + 145), i16(by + 40), i16(bx + 380), i16(by + 60),
                  txt_basic.get_text("TOPBAR", 2));
    tbs_paragraph(font_verdana_12, i16(bx + 145), i16(by + 61), i16(bx + 380), i16(by + 81),
                  txt_basic.get_text("TOPBAR", 6));
    font_verdana_12_bold_outline.put_paragraph_vcentre(i16(bx + 230), i16(by + 86), i16(bx + 295), i16(by + 111),
                                                       misc.format_int(100, 3), kWhite, 0, 0, 0, 2, 0, 1.0f, 1.0f, 2);
    tbs_paragraph(font_verdana_12, i16(bx + 145), i16(by + 116), i16(bx + 380), i16(by + 136),
                  txt_basic.get_text("TOPBAR", 7));
    tbs_paragraph(font_verdana_12, i16(bx + 15), i16(by + 151), i16(bx + 380), i16(by + 201),
                  txt_basic.get_text("TOPBAR", 3, notice_rating));
    // The cast drops the fraction, so 120.9 customers read as 120.
    tbs_paragraph(font_verdana_12, i16(bx + 15), i16(by + 202), i16(bx + 380), i16(by + 252),
                  txt_basic.get_text("TOPBAR", 4, i32(notice_customers)));
  }
  ok_button.paint(layer);
}

// True means the notice used the input: OK was clicked, or the mouse was clicked or held inside
// the box, which keeps such clicks from what lies beneath.
bool TopBar::level_up_notice_input() {
  if (!visible || !notice_shown) return false;
  if (ok_button.detect()) {
    end_notice();
    return true;
  }
  // Worked out from the screen size just as in the drawing, so the guarded area matches the
  // painted box.
  const i16 bx = notice_x(i16(screen_layout.width)), by = notice_y(i16(screen_layout.height));
  const i32 x2 = bx + kNoticeWidth, y2 = by + kNoticeHeight;
  return mouse.click_count_in_area(bx, by, x2, y2, 0) != 0 || mouse.held_in_area(bx, by, x2, y2, 0) != 0;
}
