/*
 * Shows a loading picture that the working code itself keeps up to date. begin() picks a kind and
 * takes its textures, step() is called as the work advances, and finish() fills the bar, clears
 * the kind and gives the textures back. The last_bar_width and last_dimming fields hold what was
 * last presented, so step() can tell whether a new frame is needed.
 */
#include "play/panels/menus/progress_in.h"

#include "play/panels/menus/menu_common.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "gfx/texture_manager.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"

ProgressIn progress_bar;
BmpRes progress_res;

namespace {

constexpr const char* kProgressTexture = "Progress";
using menus::kWhite;
constexpr ColorRGBA kDark{0, 0, 0, 128};

constexpr ProgressIn::Kind kKindTable[ProgressIn::kKinds] = {
    {"load", "LdKV", 318, true},   {"load", "LdGame", 79, true},   {"camp1", "LdGame", 79, true},
    {"camp2", "LdGame", 79, true}, {"exit", "LvKV", 200, false},   {"exit", "LvGame", 6, false},
    {"load", "NwGame", 201, true}, {"camp1", "NwGame", 201, true}, {"camp2", "NwGame", 201, true},
};

}  // namespace

const ProgressIn::Kind* ProgressIn::kind_of(u8 k) { return k >= 1 && k <= kKinds ? &kKindTable[k - 1] : nullptr; }

ProgressIn::Layout ProgressIn::layout(i16 w, i16 h, bool centred, i16 title_w, i16 title_h, i16 width) {
  Layout l{};
  // Beside a bar, the title is aligned by its right edge: with w = 1024 and a title 200 wide, x is
  // 581 and the last column 780, left of the bar at 791.
  l.title_x = centred ? i16((w - title_w) / 2) : i16(w - 244 - (title_w - 1));
  l.title_y = i16(h - 13 - (title_h - 1));
  l.bar_x = i16(w - 233);
  l.bar_y = i16(h - 30);
  l.fill_x = i16(w - 232);
  l.fill_y = i16(h - 29);
  // Inclusive: a width of 200 at w = 1024 fills columns 792 to 991.
  l.fill_right = i16(w - 233 + width);
  return l;
}

i16 ProgressIn::bar_width(u16 done, u16 total) {
  // A total of 0 counts as finished. 100 of 318 steps gives 62.89, cut to 62.
  double fraction = total ? double(done) / double(total) : 1.0;
  if (fraction > 1.0) fraction = 1.0;
  return i16(kBarWidth * fraction);
}

void ProgressIn::init() {
  bitmap_set = &progress_res;
  progress_texture = nullptr;
  background_texture = nullptr;
  kind = 0;
  dimming = 0;
  steps = 0;
  last_bar_width = -1;
  last_dimming = -1;
  begin(1);
}

void ProgressIn::deinit() { release_textures(); }

void ProgressIn::release_textures() {
  menus::give_back_texture(progress_texture);
  menus::give_back_texture(background_texture);
}

void ProgressIn::begin(u8 new_kind) {
  const Kind* k = kind_of(new_kind);
  // An unknown kind leaves the running operation untouched.
  if (!k) return;
  kind = new_kind;
  dimming = 0;
  steps = 0;
  last_bar_width = -1;
  // No dimming value equals -1, so the first step after this presents a frame even with an empty
  // bar.
  last_dimming = -1;
  menus::take_texture(progress_texture, kProgressTexture);
  menus::give_back_texture(background_texture);
  menus::take_texture(background_texture, k->background);
}

void ProgressIn::step(const char*) {
  const Kind* k = kind_of(kind);
  if (!k) return;
  bool changed = false;
  if (i16(dimming) != last_dimming) {
    changed = true;
    last_dimming = dimming;
  }
  const i16 width = bar_width(steps, k->total);
  // The second test lets the bar reach 200 from 199, a growth of one pixel that the first would
  // ignore.
  if (progress_texture && k->bar && (width - last_bar_width >= 2 || (width == kBarWidth && width != last_bar_width))) {
    changed = true;
    last_bar_width = width;
  }
  // Nothing is drawn for a frame that is not shown.
  if (changed) {
    draw(*k, width);
    game.present_frame();
  }
  ++steps;
}

void ProgressIn::draw(const Kind& k, i16 width) {
  const i16 w = i16(screen_layout.width), h = i16(screen_layout.height);
  if (background_texture) {
    view_2d.put_quad(0, 0, i16(w - 1), i16(h - 1), kWhite, background_texture, 0, 0, 0, 0, 0, 1023, 767);
    if (!k.bar && dimming > 0) view_2d.put_quad(0, 0, i16(w - 1), i16(h - 1), kDark);
  }
  if (!progress_texture || !bitmap_set) return;
  const BmpImage* title = bitmap_set->find(k.title);
  const Layout l = layout(w, h, !k.bar, title ? title->width : 0, title ? title->height : 0, width);
  if (title) view_2d.put_bitmap(l.title_x, l.title_y, k.title, bitmap_set, kWhite);
  if (!k.bar) return;
  view_2d.put_bitmap(l.bar_x, l.bar_y, "BarBk", bitmap_set, kWhite);
  // At width 0 the right edge would lie one pixel left of fill_x.
  if (width > 0) {
    const BmpImage* fill = bitmap_set->find("BarFt");
    const i16 bottom = fill ? i16(l.fill_y + fill->height - 1) : -1;
    view_2d.put_bitmap(l.fill_x, l.fill_y, "BarFt", bitmap_set, kWhite, 0, 0, 0, -1, -1, -1, -1, 0, l.fill_right,
                       bottom);
  }
}

void ProgressIn::finish() {
  const Kind* k = kind_of(kind);
  if (!k) return;
  steps = k->total;
  // The kind must still be set here, since step() ignores calls without one.
  step("final");
  step("final");
  kind = 0;
  release_textures();
}
