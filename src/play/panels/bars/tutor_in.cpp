// The tutorial help panel: its window and buttons, the step's text and
// voice, dragging, minimising, the pointing arrows and the calls into the
// running tutorial's own handlers.
#include "play/panels/bars/tutor_in.h"

#include <cstdio>

#include "app/interface_texts.h"
#include "app/mouse.h"
#include "app/sys.h"
#include "audio/sound_man.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/help.h"
#include "gfx/texture_manager.h"
#include "play/panels/manage/fd_menu_in.h"
#include "play/panels/menus/game_option_menu.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/menus/option_menu.h"
#include "play/script/tutorial.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"

// Runs one window over whichever tutorial is active, reading the current step from the tutorial
// object on each use. On each update it advances the arrow animation, lays the panel out again and
// lets the tutorial's own update decide whether to move on. Draw then starts the voice, runs the
// tutorial's guide, paints the frame and text, and ends with the overlay. HandleInput serves
// Escape, the panel's buttons and dragging first, and only then asks the tutorial's input handler
// whether to hold the input back. Init must come first, because it creates the buttons that the
// layout and painting work on.
TutorIn tutorial_panel;
BmpRes tutorial_panel_res;

u8 TutorIn::dragging = 0;
u32 TutorIn::next_arrow_tick = 0;

namespace {

using menus::kBlack;
using menus::kWhite;

// The values index the image and text tables in draw_button, so the order here and there must
// match.
enum ButtonTag : u32 { kTagMin = 0, kTagMax = 1, kTagNext = 2, kTagComplete = 3 };

void tutor_put(i32 x, i32 y, const char* name, i32 x2 = -1, i32 y2 = -1) {
  view_2d.put_bitmap(i16(x), i16(y), name, &tutorial_panel_res, kWhite, 0, 0, 0, -1, -1, -1, -1, 0, i16(x2), i16(y2));
}

bool tutor_cursor_in(const Button2D& b) { return mouse.in_area(b.x1, b.y1, b.x2, b.y2) != 0; }

}  // namespace

const char* TutorIn::label(i32 n) { return txt_basic.get_text("TUTOR", n); }

i16 TutorIn::label_width(i32 n) { return font_verdana_10_bold.text_width(label(n)); }

const TutorialStep* TutorIn::step() { return tutorial.cur_step_rec(); }

void TutorIn::minimised_rect(i16* r) const {
  // With an 800 pixel wide screen and a label 60 wide, the left edge is 800 - 140 = 660 and the
  // right edge 790.
  const i16 tw = label_width(1);
  const i16 th = font_verdana_10_bold.wrapped_height(2);
  r[0] = i16(screen_layout.width - (tw + 80));
  r[1] = 32;
  r[2] = i16(r[0] + 130);
  r[3] = i16(32 + th + 25);
}

bool TutorIn::Init() {
  x1 = kInitX, y1 = kInitY, x2 = i16(kInitX + kInitSize - 1), y2 = i16(kInitY + kInitSize - 1);
  w = kInitSize, h = kInitSize;
  bmp_res = &tutorial_panel_res;
  texture = nullptr;
  struct Made {
    Button2D* b;
    u32 tag;
    const char* tooltip;
    u8 pushed;
  };
  for (const Made& m :
       {Made{&button_min, kTagMin, "HELPMIN", 0}, Made{&button_max, kTagMax, "HELPMAX", 1},
        Made{&button_next, kTagNext, "HELPNEXT", 0}, Made{&button_complete, kTagComplete, "HELPCOMP", 0}}) {
    // The 1 by 1 rectangles are placeholders: set_rect below places three of the buttons, and
    // draw_frame places button_max once the panel is minimised.
    m.b->create_custom(0, 0, 1, 1, &TutorIn::draw_button, 0, m.pushed, 0, 1, 1);
    m.b->set_tag(m.tag);
    m.b->set_tooltip(m.tooltip);
  }
  minimized = 0;
  arrow_frame = 1;
  set_rect(x1, y1, w, h);
  return true;
}

bool TutorIn::Release() {
  for (Button2D* b : {&button_min, &button_max, &button_next, &button_complete})
    if (b->created) b->destroy();
  bmp_res = nullptr;
  if (texture) texture_manager.release_texture(texture);
  texture = nullptr;
  dragging = 0;
  return true;
}

void TutorIn::set_rect(i16 x, i16 y, i16 width, i16 height, u8) {
  i32 nx = x, ny = y;
  // The right and bottom limits come before the zero limits, so a panel larger than the screen
  // keeps its top left corner in view. At x 700 with width 200 on an 800 wide screen, x1 becomes
  // 600 and x2 799.
  if (nx + width > screen_layout.width) nx = screen_layout.width - width;
  if (ny + height > screen_layout.height) ny = screen_layout.height - height;
  if (nx < 0) nx = 0;
  if (ny < 0) ny = 0;
  x1 = i16(nx), y1 = i16(ny), w = width, h = height;
  x2 = i16(x1 + w - 1), y2 = i16(y1 + h - 1);
  button_min.set_rect(i16(x1 + 15), i16(y2 - 32), i16(x1 + label_width(2) + 35), i16(y2 - 17));
  // NEXT and COMPLETE share the same right end and height, so only one of them may be shown at a
  // time.
  button_next.set_rect(i16(x2 - 45 - label_width(3)), i16(y2 - 32), i16(x2 - 25), i16(y2 - 17));
  button_complete.set_rect(i16(x2 - 45 - label_width(4)), i16(y2 - 32), i16(x2 - 25), i16(y2 - 17));
}

void TutorIn::open() {
  // Going through both calls gives one result from either state: a full panel is saved and put
  // back, a minimised one is just expanded, and restore sets which buttons show.
  minimize();
  restore();
  contest_closed = 0;
  show();
}

void TutorIn::hide() {
  work.cleared = {};
  dragging = 0;
  Panel2D::hide();
}

void TutorIn::minimize() {
  // A second call would overwrite full_rect with the small rectangle and lose the size to restore.
  if (minimized) return;
  full_rect[0] = x1, full_rect[1] = y1, full_rect[2] = x2, full_rect[3] = y2;
  i16 r[4];
  minimised_rect(r);
  x1 = r[0], y1 = r[1], x2 = r[2], y2 = r[3];
  // These are the label's measures, not the frame's. The next update derives x2 and y2 from them,
  // which is why draw_frame asks minimised_rect again.
  w = label_width(1);
  h = font_verdana_10_bold.wrapped_height(2);
  minimized = 1;
  dragging = 0;
  button_next.hide();
  button_min.hide();
  button_complete.hide();
  button_max.show();
}

void TutorIn::restore() {
  if (!minimized) return;
  x1 = full_rect[0], y1 = full_rect[1], x2 = full_rect[2], y2 = full_rect[3];
  // Corners are inclusive: 8 to 207 gives a width of 200.
  w = i16(x2 - x1 + 1), h = i16(y2 - y1 + 1);
  minimized = 0;
  button_min.show();
  if (tutorial.is_finished())
    button_complete.show();
  else
    button_next.show();
  button_max.hide();
}

void TutorIn::update() {
  if (!is_visible()) return;
  const u32 now = sys.last_ms;
  // At most one frame is added per call, so a slow frame delays the animation instead of skipping
  // pictures. Ten frames of about 50 ms make a cycle of half a second.
  if (now > next_arrow_tick) {
    ++arrow_frame;
    next_arrow_tick = now + kArrowStepMs;
  }
  if (arrow_frame > kArrowFrames) arrow_frame = 1;
  // Repeating the layout keeps the panel inside the screen when its size changes and moves the
  // buttons along with it.
  set_rect(x1, y1, w, h);
  if (const Handlers* row = handlers(tutorial.tutorial_id()); row && row->update) row->update(*this);
}

void TutorIn::start_voice() {
  sound_man.stop_voice();
  const i32 n = tutorial.tutorial_id();
  char key[32], file[64];
  // Steps count from 0 but voice keys from 1: tutorial 3 at step 0 plays "TUT3-01".
  std::snprintf(key, sizeof key, "TUT%d-%02d", n, tutorial.cur_step() + 1);
  std::snprintf(file, sizeof file, "RESOURCE\\Wav_tut%d.res", n);
  if (Misc::file_exists(file)) sound_man.play_voice(file, key, true);
  // Set even when the file is missing, so Draw does not look for it again on each pass. It must be
  // 0 again before another step can speak.
  voice_started = 1;
}

bool TutorIn::Draw(u8 layer) {
  const TutorialStep* s = step();
  if (!s) return false;
  // Held before the guide runs, so that its arrows show on the first frame.
  if (!texture) texture = texture_manager.get_texture(kTexture, TextureManager::kKind2D, 0, 0);
  if (!voice_started) start_voice();
  help.set_help_code(x1, y1, x2, y2, "");
  // This default comes before the guide, which may hide NEXT again on steps that need an action
  // instead.
  if (!minimized) {
    if (tutorial.is_finished()) {
      button_next.hide();
      button_complete.show();
    } else {
      button_complete.hide();
      button_next.show();
    }
  }
  const Handlers* row = handlers(tutorial.tutorial_id());
  if (row && row->guide) row->guide(*this, layer);
  draw_frame(layer);
  if (minimized) {
    button_max.show();
    // A guide may have shown NEXT even though the panel is minimised, so it is hidden again here.
    button_next.hide();
    button_complete.hide();
    button_max.paint(layer);
  } else {
    // Bit 4 of layer selects text and bit 1 bitmaps. The 36 pixels kept free at the bottom hold
    // the button row.
    if (layer & 4)
      font_verdana_12.put_paragraph(i16(x1 + 16), i16(y1 + 16), i16(x2 - 24), i16(y2 - 36), s->text, kBlack);
    button_max.hide();
    for (Button2D* b : {&button_min, &button_next, &button_complete}) b->paint(layer);
  }
  if (row && row->overlay) row->overlay(*this, layer);
  return true;
}

void TutorIn::draw_frame(u8 layer) {
  if (!texture) texture = texture_manager.get_texture(kTexture, TextureManager::kKind2D, 0, 0);
  if (!step()) return;
  i16 r[4] = {x1, y1, x2, y2};
  if (minimized) {
    minimised_rect(r);
    // Done before the layer test, so the button's rectangle is right on passes that draw no
    // bitmaps too.
    button_max.set_rect(i16(r[0] + 10), i16(r[1] + 5), i16(r[0] + label_width(1) + 30), i16(r[1] + 20));
  }
  if (!(layer & 1)) return;
  const i32 X1 = r[0], Y1 = r[1], X2 = r[2], Y2 = r[3];
  // Four corners, four stretches between them and a filling. For x 8 to 207 the right corners
  // start at 183 and the top piece runs from 24 to 182.
  tutor_put(X1, Y1, "TL");
  tutor_put(X2 - 24, Y1, "TR");
  tutor_put(X1, Y2 - 32, "BL");
  tutor_put(X2 - 24, Y2 - 32, "BR");
  tutor_put(X1 + 16, Y1, "T", X2 - 25);
  tutor_put(X1 + 16, Y2 - 32, "B", X2 - 25);
  tutor_put(X1, Y1 + 16, "L", -1, Y2 - 32);
  tutor_put(X2 - 24, Y1 + 16, "R", -1, Y2 - 32);
  tutor_put(X1 + 16, Y1 + 16, "1PX", X2 - 25, Y2 - 32);
}

bool TutorIn::draw_button(Button2D* b, u8 layer) {
  static constexpr const char* kImage[4] = {"min", "max", "next", "next"};
  const u32 tag = b->tag < 4 ? b->tag : kTagMin;
  if (layer & 1) {
    char name[16];
    // Pushed wins over hovered, giving names such as "nextd", "nexth" and "nexto".
    const char state = b->pushed ? 'd' : tutor_cursor_in(*b) ? 'h' : 'o';
    std::snprintf(name, sizeof name, "%s%c", kImage[tag], state);
    // NEXT and COMPLETE have their picture after the label: a 40 pixel label puts it at offset 45.
    // The other two draw it first and shift the label by 20.
    const i32 dx = tag == kTagNext ? label_width(3) + 5 : tag == kTagComplete ? label_width(4) + 5 : 0;
    tutor_put(b->x1 + dx, b->y1, name);
  }
  if (layer & 4) {
    static constexpr i32 kText[4] = {2, 1, 3, 4};
    const i32 dx = tag == kTagMin || tag == kTagMax ? 20 : 0;
    font_verdana_10_bold.put(i16(b->x1 + dx), i16(b->y1 + 2), label(kText[tag]), kWhite);
  }
  return true;
}

void TutorIn::point_at(i32 px1, i32 py1, i32 px2, i32 py2) {
  if (option_menu.is_visible() || game_option_menu.is_open()) return;
  // The offset runs from 0 to 9 and moves each arrow towards the target. For a target whose corner
  // is (100, 100), "rightd" goes from (76, 76) to (85, 85).
  const i32 d = arrow_frame - 1;
  const i32 vx1 = 0, vy1 = 0, vx2 = screen_layout.width - 1, vy2 = screen_layout.height - 1;
  struct Arrow {
    const char* name;
    i32 ax, ay, x, y;
  };
  constexpr i32 k = kArrowSize;
  const Arrow arrows[4] = {
      {"rightd", px1 - k, py1 - k, px1 - k + d, py1 - k + d},
      {"downl", px2, py1 - k, px2 - d, py1 - k + d},
      {"upr", px1 - k, py2, px1 - k + d, py2 - d},
      {"leftu", px2, py2, px2 - d, py2 - d},
  };
  for (const Arrow& a : arrows)
    if (a.ax > vx1 && a.ay > vy1 && a.ax < vx2 - kArrowMargin && a.ay < vy2 - kArrowMargin) tutor_put(a.x, a.y, a.name);
}

bool TutorIn::handle_drag() {
  if (!mouse.button_held(0)) dragging = 0;
  if (minimized) return false;
  if (dragging) {
    const i32 mx = mouse.x, my = mouse.y;
    if (mx != drag_x || my != drag_y) {
      set_rect(i16(x1 + mx - drag_x), i16(y1 + my - drag_y), w, h);
      // The reference follows the mouse even when set_rect stopped the panel at an edge, so the
      // panel moves back as soon as the mouse turns.
      drag_x = i16(mx), drag_y = i16(my);
    }
    return false;
  }
  if (mouse.single_click_in_area(x1, y1, x2, y2, 0) && !tutor_cursor_in(button_min) && !tutor_cursor_in(button_next)) {
    drag_x = i16(mouse.x), drag_y = i16(mouse.y);
    dragging = 1;
    // Only the grabbing frame reports the input as used; later drag frames return false and still
    // reach the tutorial's handler.
    return true;
  }
  return false;
}

bool TutorIn::HandleInput(u8 already_handled) {
  if (already_handled) return false;
  bool consumed = false;
  // Over one of the food menu designer's sub-pages Escape is the sub-page's.
  const bool designer_sub_page =
      food_menu_interface.is_open() && food_menu_interface.page_mode() != FdMenuIn::kBookPages;
  if ((mouse.key_pressed() == kEscapeKey || mouse.key_char == kEscapeKey) && sys.view_mode == 3 && !designer_sub_page) {
    if (option_menu.is_visible()) {
      option_menu.hide();
    } else {
      option_menu.load_bitmaps();
      option_menu.show();
    }
    consumed = true;
  }
  if (button_complete.detect(kEnterKey)) {
    // COMPLETE is handled here for every tutorial, while NEXT is left to their update handlers.
    hide();
    tutorial.set_finished();
    tutorial.cleanup();
    tutorial.stop();
    option_menu.hide();
    sys.resume_game();
    return true;
  }
  if (button_min.detect()) {
    minimize();
    return true;
  }
  if (button_max.detect()) {
    restore();
    return true;
  }
  if (handle_drag()) consumed = true;
  if (consumed) return true;
  // Input over the open option menu is passed on without asking the tutorial, which could
  // otherwise hold it back.
  if (option_menu.is_visible() && mouse.in_area(option_menu.x1, option_menu.y1, option_menu.x2, option_menu.y2))
    return false;
  if (const Handlers* row = handlers(tutorial.tutorial_id()); row && row->input) return row->input(*this);
  return false;
}
