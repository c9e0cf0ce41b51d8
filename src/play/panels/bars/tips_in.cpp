// The tips panel: the offered tips grouped by category, browsing them, the
// category option bar, the read marks and the drawing.
#include "play/panels/bars/tips_in.h"

#include <cstdio>

#include "app/interface_texts.h"
#include "app/mouse.h"
#include "app/sys.h"
#include "core/screen_mode.h"
#include "game/help.h"
#include "game/tables/tips_res.h"
#include "gfx/texture_manager.h"
#include "play/panels/menus/menu_common.h"
#include "play/script/tips_a.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"

// The panel object itself. Init leaves its category lists unbuilt, so the first open() after it
// fills them from tips_a.
TipsIn tips_panel;
BmpRes tips_panel_res;

namespace {

using menus::kBlack;
using menus::kWhite;

// x2 and y2 are the far edge for pieces that span a stretch of the panel, such as "panel_14" in
// Draw. The default -1 stands for no far edge.
void tips_put(i32 x, i32 y, const char* name, i32 x2 = -1, i32 y2 = -1) {
  view_2d.put_bitmap(i16(x), i16(y), name, &tips_panel_res, kWhite, 0, 0, 0, -1, -1, -1, -1, 0, i16(x2), i16(y2));
}

// Category numbers are 1-based and the table may hold fewer types than kCategories, so a number
// outside it gives an empty string instead of an index past the end.
const char* tips_category_name(i32 c) { return c >= 1 && c <= tips_res.type_count() ? tips_res.get_type(c).name : ""; }

}  // namespace

// Centres the 312 by 200 panel: on an 800 by 600 screen the corner is ((800 - 312) / 2, (600 -
// 200) / 2) = (244, 200). It is worked out on each call, while the buttons keep the place they
// were given when created.
i16 TipsIn::origin_x() const { return i16((screen_layout.width - 312) / 2); }
i16 TipsIn::origin_y() const { return i16((screen_layout.height - 200) / 2); }

// The entry, its tip id and the tip's type are checked in that order, because each is needed to
// look up the next. A result of 0 doubles as "leave this slot out" for build_lists() and open().
i32 TipsIn::category_of(i32 slot) {
  const TipEntry* e = tips_a[slot];
  if (!e || e->tip_id < 1 || e->tip_id > tips_res.count()) return 0;
  const i32 c = tips_res[e->tip_id].type_id;
  return c >= 1 && c <= kCategories ? c : 0;
}

// A category of -1, a position of 0 and a position past an empty list all end in null here, so
// callers need only the one null test.
TipEntry* TipsIn::shown_entry() const {
  if (category < 1 || category > kCategories) return nullptr;
  const Category& c = at(category);
  if (c.position < 1 || c.position > i32(c.tips.size())) return nullptr;
  return tips_a[c.tips[size_t(c.position - 1)]];
}

// Only the geometry and the five fixed buttons are made here. The texture waits for the first Draw
// and the lists for the first open(), and the far edges are inclusive, hence +311 and +199 for a
// size of 312 by 200.
bool TipsIn::Init() {
  const i16 X = origin_x(), Y = origin_y();
  x1 = X, y1 = Y, x2 = i16(X + 311), y2 = i16(Y + 199);
  w = 312, h = 200;
  bmp_res = &tips_panel_res;
  texture = nullptr;
  close_time = 0;
  category = -1;
  option_bar_open = 1;
  lists_built = 0;
  BmpRes* s = bmp_res;
  button_ok.create(i16(X + 267), i16(Y + 152), s, "okU", "okD", "okH", nullptr, 1, 0, 0, 1, 1, 0, 0, 0);
  button_next_tip.create(i16(X + 42), i16(Y + 118), s, "s_righ_u", "s_righ_d", "s_righ_h", nullptr, 1, 0, 0, 1, 1, 0, 0,
                         0);
  button_next_tip.set_tooltip("NTip");
  button_prev_tip.create(i16(X + 12), i16(Y + 118), s, "s_left_u", "s_left_d", "s_left_h", nullptr, 1, 0, 0, 1, 1, 0, 0,
                         0);
  button_prev_tip.set_tooltip("PTip");
  button_next_category.create(i16(X + 274), i16(Y + 19), s, "nextU", "nextD", "nextO", nullptr, 1, 0, 0, 1, 1, 0, 0, 0);
  button_next_category.set_tooltip("NTCat");
  button_prev_category.create(i16(X + 130), i16(Y + 19), s, "lastU", "lastD", "lastO", nullptr, 1, 0, 0, 1, 1, 0, 0, 0);
  button_prev_category.set_tooltip("PTCat");
  return true;
}

// The option buttons belong to the categories, so clear_lists() destroys them. Resetting
// lists_built makes a later open() build everything again.
bool TipsIn::Release() {
  for (Button2D* b : {&button_ok, &button_next_tip, &button_prev_tip, &button_next_category, &button_prev_category})
    b->destroy();
  bmp_res = nullptr;
  if (texture) texture_manager.release_texture(texture);
  texture = nullptr;
  clear_lists();
  lists_built = 0;
  return true;
}

// The created test lets this run before any list was built. Positions are left as they are;
// build_lists() resets them.
void TipsIn::clear_lists() {
  for (Category& c : categories) {
    if (c.option_button.created) c.option_button.destroy();
    c.tips.clear();
  }
}

// Slots are walked upwards, so a category lists its tips in tips_a order. If slots 1, 2 and 3 have
// types 3, 1 and 3, category 1 gets {2}, category 3 gets {1, 3}, and the panel starts on category
// 1.
void TipsIn::build_lists() {
  clear_lists();
  for (i32 i = 1; i <= tips_a.size(); ++i)
    if (const i32 c = category_of(i)) at(c).tips.push_back(i16(i));
  const i16 X = origin_x(), Y = origin_y();
  for (Category& c : categories) {
    // Position 1 is set even for an empty category; shown_entry() compares it with the list size
    // and gives null. The option buttons all start on the same line and paint_option_bar() spreads
    // them out.
    c.position = 1;
    c.option_button.create(i16(X + 131), i16(Y + 41), bmp_res, "opBarU", "opBarD", "opBarO", nullptr, 1, 0, 0, 1, 1, 0,
                           0, 0);
  }
  for (i32 c = 1; c <= kCategories; ++c)
    if (has_tips(c)) {
      category = i16(c);
      break;
    }
  lists_built = 1;
}

void TipsIn::open() {
  const i32 newest = tips_a.latest_unread();
  // An unread tip may not be in the lists yet, so it forces a rebuild even when they exist. That
  // puts each position back to 1; without an unread tip the panel reopens where it was left.
  if (!lists_built || newest) build_lists();
  if (newest) {
    // Jumps to the unread tip: its category becomes current and the position is its index plus
    // one. When category_of() gives 0, the choice made by build_lists() stands.
    if (const i32 c = category_of(newest)) {
      category = i16(c);
      const std::vector<i16>& tips = at(c).tips;
      for (size_t k = 0; k < tips.size(); ++k)
        if (tips[k] == newest) {
          at(c).position = i16(k + 1);
          break;
        }
    }
  }
  changed_time = sys.last_ms;
  // Zero cancels a texture release still pending from the last close.
  close_time = 0;
  show();
}

// The texture is not given back here. The time stamp lets update() do it after kTextureHoldMs, so
// a quick reopening finds it still loaded.
void TipsIn::close() {
  close_time = sys.last_ms;
  option_bar_open = 0;
  hide();
}

void TipsIn::update() {
  if (!is_visible()) {
    // A close_time of 0 means nothing is pending. Closed at 50000 ms, the texture goes at the
    // first update after 60000 ms, unless open() has cleared the stamp.
    if (close_time && sys.last_ms - close_time > kTextureHoldMs) {
      if (texture) texture_manager.release_texture(texture);
      texture = nullptr;
      close_time = 0;
    }
    return;
  }
  // Starting at -1 leaves the current category out of the count: three categories with tips give
  // 2. HandleInput() uses the result for the option bar's height and to decide whether it may
  // open.
  other_categories = -1;
  for (i32 c = 1; c <= kCategories; ++c)
    if (has_tips(c)) ++other_categories;
  // Each step or choice restarts changed_time, so a tip browsed past within a second stays unread.
  // Setting it to 0 afterwards ends the check until the display changes again.
  if (category >= 1 && at(category).position != 0 && changed_time && sys.last_ms - changed_time > kReadAfterMs) {
    if (TipEntry* e = shown_entry()) e->read = 1;
    changed_time = 0;
  }
}

// Wraps to the other end; -1 when no category has tips.
void TipsIn::step_category(int direction) {
  i32 found = 0;
  for (i32 c = category + direction; c >= 1 && c <= kCategories && !found; c += direction)
    if (has_tips(c)) found = c;
  // The second pass starts at the far end and may come back to the current category, which is how
  // a lone category stays selected. With tips in 2 and 5, a step forward from 5 tries 6 to 9, then
  // 1, and lands on 2.
  for (i32 c = direction > 0 ? 1 : kCategories; c >= 1 && c <= kCategories && !found; c += direction)
    if (has_tips(c)) found = c;
  category = found ? i16(found) : i16(-1);
  changed_time = sys.last_ms;
}

// The next live entry in the category, wrapping; 0 when there is none.
void TipsIn::step_tip(int direction) {
  changed_time = sys.last_ms;
  if (category < 1) return;
  Category& c = at(category);
  const i32 n = i32(c.tips.size());
  auto live = [&](i32 p) { return !tips_a.is_deleted(c.tips[size_t(p - 1)]); };
  i32 found = 0;
  // Lists are not rebuilt when a tip is deleted, so dead slots are stepped over here. With three
  // tips and the second deleted, forward from 1 gives 3, and forward again wraps to 1.
  for (i32 p = c.position + direction; p >= 1 && p <= n && !found; p += direction)
    if (live(p)) found = p;
  for (i32 p = direction > 0 ? 1 : n; p >= 1 && p <= n && !found; p += direction)
    if (live(p)) found = p;
  // With no live tip the position becomes 0 and shown_entry() gives null. A later step still works
  // from 0, since the wrapping pass covers the whole list.
  c.position = i16(found);
}

bool TipsIn::HandleInput(u8 already_handled) {
  if (already_handled) return false;
  const i16 X = origin_x(), Y = origin_y();
  if (button_ok.detect()) {
    close();
    return true;
  }
  if (button_next_category.detect(0, 0, -1, 0, 0, 1)) {
    step_category(1);
    return true;
  }
  if (button_prev_category.detect(0, 0, -1, 0, 0, 1)) {
    step_category(-1);
    return true;
  }
  if (button_next_tip.detect(0, 0, -1, 0, 0, 1)) {
    step_tip(1);
    return true;
  }
  if (button_prev_tip.detect(0, 0, -1, 0, 0, 1)) {
    step_tip(-1);
    return true;
  }
  if (!option_bar_open && mouse.single_click_in_area(X + 147, Y + 20, X + 270, Y + 36, 0)) {
    if (other_categories < 1) return false;
    option_bar_open = 1;
    return true;
  }
  // Only a press outside the rows closes the bar. With three other categories the rows cover Y +
  // 41 to Y + 89, so a press on the selector box above them closes it too.
  if (option_bar_open && mouse.click_count(0) &&
      !(mouse.press_x(0) >= X + 131 && mouse.press_x(0) <= X + 286 && mouse.press_y(0) >= Y + 41 &&
        mouse.press_y(0) <= Y + 41 + kOptionLine * other_categories)) {
    option_bar_open = 0;
    return true;
  }
  return detect_option_bar();
}

bool TipsIn::detect_option_bar() {
  if (!option_bar_open) return false;
  for (i32 c = 1; c <= kCategories; ++c) {
    if (c == category || !has_tips(c) || !at(c).option_button.detect()) continue;
    // Each category keeps its own position, so choosing one returns to the tip last shown there.
    category = i16(c);
    option_bar_open = 0;
    changed_time = sys.last_ms;
    break;
  }
  return false;
}

bool TipsIn::Draw(u8 layer) {
  // Loaded on demand, as update() may have released it while the panel was hidden.
  if (!texture) texture = texture_manager.get_texture(kTexture, TextureManager::kKind2D, 0, 0);
  const i16 X = origin_x(), Y = origin_y();
  if (layer & 2) {
    view_2d.put_line(i16(X + 12), i16(Y + 40), i16(X + 292), i16(Y + 40), kWhite, kWhite);
    view_2d.put_line(i16(X + 12), i16(Y + 116), i16(X + 292), i16(Y + 116), kWhite, kWhite);
  }
  const TipEntry* shown = shown_entry();
  if (layer & 1) {
    // The layer bits split the drawing: 1 for bitmaps, 2 for the lines, 4 for text. The frame
    // stops at y2 - 50 because the six pieces below fill the rest.
    view_2d.put_frame(x1, y1, x2, i16(y2 - 50), "top", bmp_res, kWhite);
    tips_put(x1, y2 - 49, "panel_10", -1, y2 - 24);
    tips_put(x1 + 16, y2 - 49, "panel_11", x2 - 24, y2 - 24);
    tips_put(x2 - 23, y2 - 49, "panel_12", -1, y2 - 24);
    tips_put(x1, y2 - 24, "panel_13");
    tips_put(x1 + 16, y2 - 24, "panel_14", x2 - 24);
    tips_put(x2 - 23, y2 - 24, "panel_15");
    tips_put(X + 131, Y + 20, "opBox");
    help.set_help_code(i16(X + 147), i16(Y + 20), i16(X + 270), i16(Y + 36), "TipBar");
    if (shown) {
      if (!shown->read)
        tips_put(X + 273, Y + 119, "lit");
      else
        tips_put(X + 272, Y + 127, "unlit");
    }
  }
  if ((layer & 4) && category >= 1) {
    const Category& c = at(category);
    font_verdana_10_outline.put(i16(X + 13), i16(Y + 20), txt_tipsin.get_text("TIPSIN", 12, c.position), kWhite,
                                i16(X + 130));
    font_verdana_10.put_centre(i16(X + 147), i16(Y + 20), i16(X + 270), i16(Y + 36), tips_category_name(category),
                               kBlack);
    // The id is checked before it indexes tips_res. If it fails, the category name and position
    // above are still drawn.
    if (shown && shown->tip_id >= 1 && shown->tip_id <= tips_res.count()) {
      font_verdana_10.put_paragraph(i16(X + 20), i16(Y + 45), i16(X + 291), i16(Y + 110), tips_res[shown->tip_id].text,
                                    kBlack);
      char line[160];
      std::snprintf(line, sizeof line, "%s %s", txt_tipsin.get_text("TIPSIN", category),
                    txt_tipsin.get_text("TIPSIN", 11, c.position, i32(c.tips.size())));
      font_verdana_12.put(i16(X + 14), i16(Y + 158), line, kWhite);
    }
  }
  for (Button2D* b : {&button_next_category, &button_prev_category, &button_next_tip, &button_prev_tip, &button_ok})
    b->paint(layer);
  return true;
}

void TipsIn::draw_option_bar(u8 layer) {
  if (!option_bar_open || !is_visible()) return;
  if (layer & 4) label_option_bar();
  paint_option_bar(layer);
}

void TipsIn::paint_option_bar(u8 layer) {
  const i16 X = origin_x(), Y = origin_y();
  // With no other category to offer the bar is an empty box over the
  // selector: nothing is drawn.
  bool offered = false;
  for (i32 c = 1; c <= kCategories; ++c)
    offered = offered || (at(c).option_button.created && c != category && has_tips(c));
  if (!offered) return;
  if (layer & 1) tips_put(X + 131, Y + 29, "opTop");
  i32 k = 0;
  for (i32 c = 1; c <= kCategories; ++c) {
    Button2D& b = at(c).option_button;
    if (!b.created) continue;
    // Skipped categories take no line, so the rows stay packed and match the height HandleInput()
    // tests. With 2 current and tips in 1, 3 and 4 the rows lie at Y + 41, Y + 57 and Y + 73, and
    // "opBot" at Y + 89.
    if (c == category || !has_tips(c)) {
      b.disable();
      continue;
    }
    b.set_rect(i16(X + 131), i16(Y + 41 + kOptionLine * k), -1, -1);
    b.enable();
    b.paint(layer);
    ++k;
  }
  if (layer & 1) tips_put(X + 131, Y + 41 + kOptionLine * k, "opBot");
}

// The labels use the rectangles set by paint_option_bar(), which draw_option_bar() calls after
// this, so an earlier pass must already have placed the rows.
void TipsIn::label_option_bar() {
  for (i32 c = 1; c <= kCategories; ++c) {
    const Button2D& b = at(c).option_button;
    if (!b.created || c == category || !has_tips(c)) continue;
    font_verdana_10.put_centre(b.x1, b.y1, b.x2, b.y2, tips_category_name(c), kBlack);
  }
}
