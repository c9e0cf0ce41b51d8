/*
 * Runs the dialogue box: it queues spoken entries with optional choices, sizes the box to fit
 * them, types the text out and reports clicks. Adding an entry or a choice runs layout, which sets
 * the positions that drawing and hit tests share. In each frame detect records in clicked whether
 * the player acted, and advanced and choice_clicked then read that flag, so they belong after it.
 * A click completes the typed count, but an entry becomes shown just in DlgEntry::draw, so input
 * and drawing depend on each other. The queue keeps its slot numbers when entries are removed,
 * leaving gaps that the loops skip.
 */
#include "ui/dlg_sys.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/mouse.h"
#include "app/sys.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "gfx/texture_manager.h"
#include "scene/bmp_res.h"
#include "ui/font_2d.h"
#include "ui/seams/ui_unit_seam.h"
#include "ui/seams/ui_view_seam.h"
#include "scene/view_2d.h"

BmpRes dialog_system_res;
DlgSys dialog_system;

namespace {

constexpr const char* kTexture = "DLGSYS";
constexpr ColorRGBA kWhite{255, 255, 255, 255};
constexpr ColorRGBA kBlack{0, 0, 0, 255};
constexpr ColorRGBA kRed{255, 0, 0, 255};
constexpr ColorRGBA kYellow{255, 255, 0, 255};
constexpr u32 kSpace = 32;
constexpr i16 kTextLeft = 15;
constexpr i16 kGrowStep = 20;
constexpr i16 kLineSpacing = 4;
constexpr i16 kLampReach = 20;  // the hover area reaches this far left of a choice

void copy_text(char (&out)[DlgEntry::kTextSize], const char* t) {
  // Text beyond kTextSize - 1 bytes is cut, and a null gives an empty string.
  const size_t n = t ? strnlen(t, DlgEntry::kTextSize - 1) : 0;
  std::memcpy(out, t ? t : "", n);
  out[n] = 0;
}

// The height of the text wrapped to the width.
i16 wrapped_height(const char* text, i16 width) {
  if (!font_verdana_12.loaded) return 0;
  // Called for its effect on the font, its result being dropped: it measures the text at this
  // width, and the height is asked for afterwards.
  font_verdana_12.text_width(text, -1, width);
  return font_verdana_12.wrapped_height(kLineSpacing);
}

struct Area {
  i16 x1, y1, x2, y2;
};

// Where the cursor lights a choice up and a click picks it: from the lamp,
// 20 pixels left of the text, down to 4 pixels below it.
Area hover_area(i16 box_x, i16 box_y, const DlgEntry& c) {
  // Corners are inclusive. With the box at 15 and a choice at x = 30 the text starts at 45 and the
  // area at 25.
  return {i16(box_x + c.x - kLampReach), i16(box_y + c.y), i16(box_x + c.x + c.w - 1), i16(box_y + c.y + c.h - 1 + 4)};
}

}  // namespace

// ---- entries ----------------------------------------------------------------

DlgEntry::~DlgEntry() {
  // An entry owns its choices, so deleting it frees them.
  for (DlgEntry* c : choices) delete c;
}

i32 DlgEntry::text_length() const { return i32(std::strlen(text)); }

void DlgEntry::draw(i16 box_x, i16 box_y, float speed_bps, i16 clip_bottom) {
  if (name[0]) {
    // The name holds up to kTextSize - 1 characters; the colon and the terminator need the two
    // bytes after them.
    char label[kTextSize + 1];
    std::snprintf(label, sizeof label, "%s:", name);
    font_verdana_10_bold.put(i16(box_x + 15), i16(box_y + 6), label, kYellow, -1, 0, 1, 2, 0, 1.0f, 1.0f);
  }
  const i32 n = i32(typed);
  if (n > 0) {
    // The clip keeps text that is taller than the box from running over its lower edge.
    const i16 top = i16(box_y + y), bottom = std::min<i16>(i16(top + h - 1), clip_bottom);
    font_verdana_12.put_paragraph(i16(box_x + x), top, i16(box_x + x + w - 1), bottom, text, normal ? kBlack : kRed,
                                  kLineSpacing, 1, 1, 1, 2, 0, 1.0f, 1.0f, 1, i16(std::min(n, 0x7FFF)));
  }
  if (!shown) {
    // The speed is in characters per second: 50 ms at a speed of 40 adds 2. The fraction is kept
    // in typed, so short frames still add up. Each call advances the text, so an entry should be
    // drawn once per frame while it types.
    typed += float(sys.elapsed_ms) * speed_bps / 1000.0f;
    // This is where shown is set, also when detect has already moved typed to the end. An empty
    // text counts as shown after its first draw.
    if (i32(typed) >= text_length()) {
      typed = float(text_length());
      shown = 1;
    }
  }
}

i32 DlgList::add(DlgEntry* e) {
  // The list stores the pointer itself, hence the address of e; from here on the list owns the
  // entry.
  slots_.add(&e);
  return slots_.get_position();
}

void DlgList::remove(i32 slot) {
  // Out-of-range and already empty slots both read as null and are ignored.
  DlgEntry* e = (*this)[slot];
  // Freeing an empty slot twice would hand it out twice.
  if (!e) return;
  delete e;
  slots_.remove(slot);
}

void DlgList::clear() {
  for (i32 slot = slots_.size(); slot >= 1; --slot) remove(slot);
  slots_.clear(0);
}

DlgEntry* DlgList::operator[](i32 slot) const {
  // Slots count from 1. A null also stands for a gap left by remove, so size() is an upper bound
  // for loops and live() gives the number of entries.
  if (slot < 1 || slot > slots_.size()) return nullptr;
  return static_cast<DlgEntry*>(slots_.get_ptr(slot));
}

i32 DlgList::live() const {
  i32 n = 0;
  for (i32 slot = 1; slot <= slots_.size(); ++slot) n += (*this)[slot] != nullptr;
  return n;
}

// ---- life -------------------------------------------------------------------

i16 DlgSys::home_y() { return i16(screen_layout.height - (sys.view_mode == 3 ? 200 : 160)); }

void DlgSys::init() {
  if (initialised) return;
  bitmap_set = &dialog_system_res;
  texture = nullptr;
  x = kTextLeft;
  y = home_y();
  debug = 0;
  debug_button.create(0, 0, bitmap_set, "arrdn_up", "arrdn_up", "arrdn_hl", nullptr, 1, 0, 0, 1, 1, 0, 0, 0);
  // Has to follow create, because the button ignores help texts until it is created. It also
  // switches help from the code that create took from the pushed image to this text.
  debug_button.set_help_text("Debug Mode Off", "");
  w = kWidth;
  h = kHeight;
  speed = kSpeed;
  initialised = 1;
}

void DlgSys::deinit() {
  if (texture) texture_manager.release_texture(texture);
  texture = nullptr;
  last_draw_time = 0;
  debug_button.destroy();
  delete queue;
  // The null makes add_dialog build a new queue after a later init.
  queue = nullptr;
  initialised = 0;
}

// ---- entries ----------------------------------------------------------------

i32 DlgSys::add_dialog(i32 speaker_unit, const Str& text, i16 x1, i16 y1, i16 x2, i16 y2) {
  if (!queue) queue = new DlgList;
  // Held here until the queue takes it: the speaker's name may end in a
  // fatal report.
  auto e = std::make_unique<DlgEntry>();
  copy_text(e->name, ui_unit_seam().speaker_name(speaker_unit));
  copy_text(e->text, text.c_str());
  // An x1 of -1 selects the default rectangle inside the box; otherwise the corners are inclusive,
  // so 10 to 19 is a width of 10.
  if (x1 != -1) {
    e->x = x1, e->y = y1;
    e->w = i16(x2 - x1 + 1), e->h = i16(y2 - y1 + 1);
  } else {
    e->x = kTextLeft, e->y = kTextTop;
    e->w = i16(w - 44), e->h = i16(h - 69);
  }
  // The entry passes to the queue here; the unique_ptr no longer frees it.
  const i32 index = queue->add(e.release());
  ui_view_seam().close_city_interfaces(1, 1, 0);
  layout();
  return index;
}

i32 DlgSys::add_choice(i32 entry_index, const Str& text, u8 normal, i16 x1, i16 y1, i16 x2, i16 y2) {
  DlgEntry* parent = entry(entry_index);
  if (!parent) return 0;
  auto* c = new DlgEntry;
  copy_text(c->text, text.c_str());
  c->normal = normal;
  if (x1 != -1) {
    c->x = x1, c->y = y1;
    c->w = i16(x2 - x1 + 1), c->h = i16(y2 - y1 + 1);
  } else {
    c->x = 30;
    c->w = i16(w - 50);
  }
  // Choices appear at once, and the question stops typing.
  c->typed = float(c->text_length());
  parent->choices.push_back(c);
  // Setting typed to the full length is not enough to show the question: its next draw sets shown,
  // and after that the choices are drawn.
  parent->typed = float(parent->text_length());
  layout();
  // The count after adding is also the 1-based number of the new choice, the same numbering as
  // selected; 0 means there was no such entry.
  return parent->choices.size();
}

void DlgSys::remove_dialog(i32 index) {
  if (queue) queue->remove(index);
}

void DlgSys::del_all_dialogs() {
  if (queue) queue->clear();
}

void DlgSys::layout() {
  // Each run starts again from the default size, so the box shrinks back once long entries are
  // gone.
  w = kWidth;
  h = kHeight;
  y = home_y();
  const i32 n = queue ? queue->size() : 0;
  for (i32 i = 1; i <= n; ++i) {
    DlgEntry* e = entry(i);
    if (!e) continue;
    // For an entry at x = 15 this is w - 30 - 15 + 1 = w - 44, the same default width as in
    // add_dialog.
    e->w = i16(w - 30 - e->x + 1);
    e->x = kTextLeft;
    e->y = kTextTop;
    for (DlgEntry* c : e->choices) c->w = i16(w - 50);
  }
  for (;;) {
    // The total runs on over the entries and their choices, since they share one box. The loop
    // measures, enlarges the box and measures again, because a wider line wraps to fewer rows.
    i32 total = 0;
    for (i32 i = 1; i <= n; ++i) {
      DlgEntry* e = entry(i);
      if (!e) continue;
      if (e->text[0]) {
        e->h = wrapped_height(e->text, e->w);
        total += e->h + 4;
      }
      for (DlgEntry* c : e->choices) {
        if (!visible(*c)) continue;
        // Placed below what has been counted so far: a question 30 pixels high makes the total 34,
        // so the first choice starts 34 below the entry's top.
        c->y = i16(e->y + total);
        c->h = wrapped_height(c->text, c->w);
        total += c->h + 4;
      }
    }
    if (total <= h - kBelowText) return;
    // Widening comes first, in steps of 20. When the width is used up the box grows upward, and
    // when y reaches 0 the loop ends, so it always finishes.
    if (w < screen_layout.width - 100) {
      w = i16(w + kGrowStep);
      for (i32 i = 1; i <= n; ++i)
        if (DlgEntry* e = entry(i)) {
          e->w = i16(e->w + kGrowStep);
          for (DlgEntry* c : e->choices) c->w = i16(c->w + kGrowStep);
        }
    } else if (y > 0) {
      // Upward, but never past the top of the screen: what still does not
      // fit is cut when drawn.
      const i16 step = std::min(kGrowStep, y);
      y = i16(y - step);
      h = i16(h + step);
    } else {
      return;
    }
  }
}

// ---- input ------------------------------------------------------------------

i32 DlgSys::detect(u8 already_handled) {
  // Reset before the early return, so input that something else has handled cannot advance the
  // dialogue on an old flag.
  clicked = 0;
  if (already_handled) return 0;
  speed = kSpeed;
  i32 result = 0;
  if (debug_button.detect()) {
    debug = !debug;
    debug_button.set_help_text(debug ? "Debug Mode On" : "Debug Mode Off", "");
    layout();
    result = 1;
  }
  const bool click = mouse.click_count(0) != 0;
  // Space counts once however long it is held.
  const bool space = mouse.key_pressed() && mouse.key_char == kSpace && mouse.key_repeat_count() == 1;
  for (i32 i = queue ? queue->size() : 0; i >= 1; --i) {
    DlgEntry* e = entry(i);
    // An entry that is not normal takes no clicks unless debug is on.
    if (!e || (!e->normal && !debug)) continue;
    if (!click && !space) continue;
    clicked = 1;
    // The first click completes the typing while shown is still 0, so advanced answers false. The
    // next draw sets shown, and a second click then moves on.
    e->typed = float(e->text_length());
    for (DlgEntry* c : e->choices) c->typed = float(c->text_length());
    result = 1;
  }
  return result;
}

bool DlgSys::advanced() const {
  if (!clicked) return false;
  for (i32 i = queue ? queue->size() : 0; i >= 1; --i)
    if (const DlgEntry* e = entry(i); e && !e->shown) return false;
  return true;
}

bool DlgSys::choice_clicked(i32 entry_index) {
  if (!clicked) return false;
  DlgEntry* e = entry(entry_index);
  if (!e) return false;
  // Without choices a click anywhere is enough; whether the text is fully shown is not asked here.
  if (!e->has_choices()) return true;
  for (const DlgEntry* c : e->choices)
    if (visible(*c) && !c->shown) return false;
  // Numbers include hidden choices, so selected stays the position in the list and not the row on
  // the screen.
  for (i32 i = 1; i <= e->choices.size(); ++i) {
    const DlgEntry& c = *e->choice(i);
    if (!visible(c)) continue;
    const Area a = hover_area(x, y, c);
    // Tests the same area that draw_choices lights up. Space sets clicked as well but has no
    // position, so it does not pick a choice by itself.
    if (mouse.click_count_in_area(a.x1, a.y1, a.x2, a.y2, 0)) {
      e->selected = i;
      return true;
    }
  }
  return false;
}

i32 DlgSys::selected_choice(i32 entry_index) const {
  const DlgEntry* e = entry(entry_index);
  return e ? e->selected : 0;
}

i32 DlgSys::next_same_row(i32 from) const {
  const i32 n = queue ? queue->size() : 0;
  const DlgEntry* first = nullptr;
  for (i32 i = 1; i <= n && !first; ++i) first = entry(i);
  if (!first) return 0;
  // A row means the same y as the first live entry. The max lets a search start from 0 or below,
  // and entries in gaps are skipped.
  for (i32 i = std::max(from + 1, 1); i <= n; ++i)
    if (const DlgEntry* e = entry(i); e && e->y == first->y) return i;
  return 0;
}

i32 DlgSys::prev_same_row(i32 from) const {
  const i32 n = queue ? queue->size() : 0;
  const DlgEntry* first = nullptr;
  for (i32 i = 1; i <= n && !first; ++i) first = entry(i);
  if (!first) return 0;
  // Mirrors next_same_row: a start beyond the end is pulled back to the last slot, and 0 means
  // that none was found.
  for (i32 i = std::min(from - 1, n); i >= 1; --i)
    if (const DlgEntry* e = entry(i); e && e->y == first->y) return i;
  return 0;
}

// ---- drawing ----------------------------------------------------------------

void DlgSys::draw_frame(const DlgEntry& e) const {
  const i16 right = i16(x + w - 1), bottom = i16(y + h - 1);
  // The name's width stretches the first top piece so that the title fits over it; without a name
  // it is 0.
  const i16 nw = e.name[0] ? font_verdana_10_bold.text_width(e.name) : i16(0);
  struct Piece {
    const char* name;
    i16 x, y, right, bottom;
  };
  // With x = 15 and a name 60 wide, top1 runs from 31 to 91, top2 starts at 91 and top3 at 123.
  // Right and bottom corners start 23 before the inclusive edge, so they cover 24 pixels.
  const Piece pieces[] = {
      {"topL", x, y, -1, -1},
      {"top1", i16(x + 16), y, i16(x + nw + 16), -1},
      {"top2", i16(x + nw + 16), y, -1, -1},
      {"top3", i16(x + nw + 48), y, i16(right - 24), -1},
      {"topR", i16(right - 23), y, -1, -1},
      {"L", x, i16(y + 32), -1, i16(bottom - 24)},
      {"middle1", i16(x + 16), i16(y + 32), i16(right - 24), i16(bottom - 24)},
      {"R", i16(right - 23), i16(y + 32), -1, i16(bottom - 24)},
      {"botL", x, i16(bottom - 23), -1, -1},
      {"bot", i16(x + 16), i16(bottom - 23), i16(right - 24), -1},
      {"botR", i16(right - 23), i16(bottom - 23), -1, -1},
  };
  for (const Piece& p : pieces)
    view_2d.put_bitmap(p.x, p.y, p.name, bitmap_set, kWhite, 0, 0, 0, -1, -1, -1, -1, 0, p.right, p.bottom);
}

void DlgSys::draw_dots() {
  const i16 right = i16(x + w - 1), bottom = i16(y + h - 1);
  const u32 now = Misc::get_time();
  // The unsigned difference stays right when the clock wraps around. Frames run 1, 2, 3 and back
  // to 1, matching the digit in the image name.
  if (now - dots_time > kDotsFrameMs) {
    dots_frame = i8(dots_frame >= 3 ? 1 : dots_frame + 1);
    dots_time = now;
  }
  const bool hover = mouse.in_area(right - 60, bottom - 35, right - 24, bottom - 19) != 0;
  char name[16];
  std::snprintf(name, sizeof name, "dot%d_%s", int(dots_frame), hover ? "hl" : "up");
  view_2d.put_bitmap(i16(right - 60), i16(bottom - 35), name, bitmap_set, kWhite);
}

bool DlgSys::draw_choices(DlgEntry& e, u8 layer) {
  const i16 clip = text_bottom();
  for (DlgEntry* c : e.choices) {
    if (!visible(*c)) continue;
    if (layer & 4) c->draw(x, y, speed, clip);
    // A choice not yet shown stops the pass, so lamps and highlight wait. Choices are added fully
    // typed, so one pass with bit 4 shows them all.
    if (!c->shown) return false;
  }
  for (DlgEntry* c : e.choices) {
    if (!visible(*c)) continue;
    const Area a = hover_area(x, y, *c);
    const i16 lamp_x = i16(x + c->x - 15), lamp_y = i16(y + c->y + 2);
    if (mouse.in_area(a.x1, a.y1, a.x2, a.y2)) {
      if (layer & 1) {
        view_2d.put_bitmap(i16(x + c->x - 2), a.y1, "selecbar", bitmap_set, kWhite, 0, 0, 0, -1, -1, -1, -1, 0, a.x2,
                           a.y2);
        view_2d.put_bitmap(lamp_x, lamp_y, "light_r", bitmap_set, kWhite);
      }
      // The bar covers the text drawn in the first loop, so the text of the lit choice is drawn
      // again on top.
      if (layer & 4) c->draw(x, y, speed, clip);
    } else if (layer & 1) {
      view_2d.put_bitmap(lamp_x, lamp_y, "light_y", bitmap_set, kWhite);
    }
  }
  return true;
}

void DlgSys::draw(u8 layer) {
  if (count() == 0) {
    // An empty box keeps its texture for a while, so that a quick next dialogue need not fetch it
    // again. A last_draw_time of 0 means there is nothing left to release.
    if (last_draw_time && sys.last_ms - last_draw_time > kTextureKeepMs) {
      if (texture) texture_manager.release_texture(texture);
      texture = nullptr;
      last_draw_time = 0;
    }
    return;
  }
  last_draw_time = sys.last_ms;
  if (!texture) texture = texture_manager.get_texture(kTexture, TextureManager::kKind2D, 0, 0);
  // The queue is used without a null test, which relies on count() being 0 when there is no queue.
  for (i32 i = 1; i <= queue->size(); ++i) {
    DlgEntry* e = entry(i);
    if (!e) continue;
    if (layer & 1) draw_frame(*e);
    // The debug switch is never shown, so it never fires.
    debug_button.hide();
    if (layer & 4) e->draw(x, y, speed, text_bottom());
    // The dots stand for waiting on a click, so they appear when the text is complete and there is
    // nothing to choose.
    if (e->shown && !e->has_choices() && (layer & 1)) draw_dots();
    // Entries after this one are not drawn in this call while its choices are still incomplete.
    if (e->shown && e->has_choices() && !draw_choices(*e, layer)) return;
  }
}
