// The supplier panel: its rows of the company's suppliers that sell one
// ingredient, the choice confirmed into the ingredient and the company's
// supply contracts, and its drawing.
#include "play/panels/manage/supp_in.h"

#include <algorithm>
#include <cstring>

#include "app/interface_texts.h"
#include "app/mouse.h"
#include "app/seams/script_seam.h"
#include "app/sys.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "game/help.h"
#include "game/ingredient.h"
#include "game/tables/supplier_res.h"
#include "gfx/texture_manager.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/reports/vscroll_bar.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "world/firm/group.h"
#include "world/food/ingredient_array.h"
#include "world/food/recipe_array.h"

SuppIn supplier_panel;
BmpRes supplier_panel_res;

namespace {

using menus::kBlack;
using menus::kWhite;

void sp_put(i32 x, i32 y, const char* name, i32 x2 = -1, i32 y2 = -1) {
  view_2d.put_bitmap(i16(x), i16(y), name, &supplier_panel_res, kWhite, 0, 0, 0, -1, -1, -1, -1, 0, i16(x2), i16(y2));
}

// Position means the 1-based place in the company's supplier list, not the supplier's id. Row
// tags, current_row and contracts use positions, while an ingredient stores the id, so the two
// must not be mixed. Gives null without a company, outside the list or for an id the table lacks.
const SupplierInfo* supplier_at(i32 position) {
  const Group* g = SuppIn::company();
  if (!g || position < 1 || position > g->get_supplier_count()) return nullptr;
  const u16 id = g->get_supplier(position);
  return supplier_res.has_id(id) ? &supplier_res[id] : nullptr;
}

// Accepts a null supplier, so callers can pass the result of supplier_at() straight in.
const SupplierIngredient* sold_entry(const SupplierInfo* s, i32 ingredient_id) {
  if (!s) return nullptr;
  const i32 at = s->find_ingredient(ingredient_id);
  return at > 0 ? &s->get_ingredient(at) : nullptr;
}

// Asked by both input and drawing, so the panel is neither shown nor clickable while the option
// menu is up during a tutorial.
bool tutorial_blocks() { return script_seam().tutorial_running() && option_menu.is_visible(); }

}  // namespace

Group* SuppIn::company() {
  Group* g = group_array.size() >= 1 ? group_array[1] : nullptr;
  return g && g->is_player() ? g : nullptr;
}

i32 SuppIn::contract_of(i32 position, i32 ingredient_id) {
  const Group* g = company();
  return g && position > 0 ? g->find_supplier_contract(u16(position), u16(ingredient_id)) : 0;
}

Ingredient* SuppIn::shown_ingredient() const {
  return ingredient > 0 && !ingredient_array.is_deleted(ingredient) ? ingredient_array[ingredient] : nullptr;
}

// Contracts are the company's, one per supplier and ingredient: one still
// bought through by another recipe's ingredient stays.
void SuppIn::drop_contract(i32 position, i32 ingredient_id) const {
  Group* g = company();
  const SupplierInfo* s = supplier_at(position);
  if (!g || !s) return;
  // The search leaves out the panel's own ingredient by its record, since that is the one giving
  // the supplier up, and it compares supplier ids, not positions. If ingredient records 7 and 12
  // both buy ingredient 30 from supplier 4, a drop on behalf of record 7 finds record 12 and keeps
  // the contract.
  for (i32 r = 1; r <= recipe_array.size(); ++r) {
    const Recipe* rec = recipe_array.is_deleted(r) ? nullptr : recipe_array[r];
    if (!rec) continue;
    for (i32 i = 1; i <= rec->ingredient_count(); ++i) {
      const Ingredient* in = rec->get_ingredient(i);
      if (in && i32(in->record) != ingredient && in->ingredient == ingredient_id && in->supplier == s->id) return;
    }
  }
  if (const i32 c = contract_of(position, ingredient_id)) g->remove_supplier_contract(c);
}

// ---- life cycle -----------------------------------------------------------------

bool SuppIn::Init() {
  x0 = i16((screen_layout.width - kWidth) / 2);
  y0 = i16((screen_layout.height - kHeight) / 2);
  x1 = x0, y1 = y0, x2 = i16(x0 + kWidth - 1), y2 = i16(y0 + kHeight - 1);
  w = kWidth, h = kHeight;
  bitmap_set = &supplier_panel_res;
  auto make = [this](Button2D& b, i32 x, i32 y, const char* up, const char* down, const char* over, const char* tip) {
    b.create(i16(x), i16(y), bitmap_set, up, down, over, nullptr, 1, 0, 0, 1, 1, 0, 0, 0);
    b.set_tooltip(tip);
  };
  make(reset_button, x0 + 456, y0 + 18, "resetU", "resetD", "resetH", "SUPPREST");
  make(ok_button, x0 + 496, y0 + 18, "okU", "okD", "okH", "okD");
  make(cancel_button, x0 + 536, y0 + 18, "cancelU", "cancelD", "cancelH", "cancelD");
  make(close_button, x0 + 573, y0, "closeU", "closeD", "closeH", "CloseInt");
  scroll.create(i16(x0 + 570), i16(y0 + 67), i16(x0 + 580), i16(y0 + 307), kPageRows, &SuppIn::paint_scroll_bar, 0, 1,
                1);
  scroll.set_range(1, kPageRows, 1);
  rows.clear();
  return true;
}

bool SuppIn::Release() {
  if (texture) texture_manager.release_texture(texture);
  texture = nullptr;
  for (Button2D* b : {&reset_button, &ok_button, &cancel_button, &close_button}) b->destroy();
  scroll.destroy();
  clear_rows();
  return true;
}

void SuppIn::clear_rows() {
  for (auto& r : rows) r->destroy();
  rows.clear();
}

void SuppIn::open(i32 m, i32 r, i32 g) {
  mode = m;
  recipe = i16(r);
  ingredient = i16(g);
  // Must be cleared before build_rows(), which sets it again when a row is the ingredient's
  // present supplier; it stays 0 otherwise.
  current_row = 0;
  for (Button2D* b : {&reset_button, &ok_button, &cancel_button}) b->show();
  build_rows();
  show();
}

void SuppIn::close() {
  clear_rows();
  recipe = 0;
  ingredient = 0;
  // Starts the wait after which update() lets the texture go.
  close_time = Misc::get_time();
  hide();
}

void SuppIn::update() {
  // The texture outlives the panel by ten seconds, so reopening it soon needs no new fetch. A
  // close_time of 0 means nothing is waiting to be released, and Draw() fetches the texture again
  // once it is null.
  if (visible || !close_time || Misc::get_time() - close_time <= kTextureHoldMs) return;
  if (texture) texture_manager.release_texture(texture);
  texture = nullptr;
  close_time = 0;
}

void SuppIn::build_rows() {
  clear_rows();
  const Group* g = company();
  const Ingredient* in = shown_ingredient();
  if (!g || !in) return;
  for (i32 k = g->get_supplier_count(); k >= 1; --k) {
    const SupplierInfo* s = supplier_at(k);
    // A null supplier fails this test too, so the id below and the names in the sort can be read
    // without a check.
    if (!sold_entry(s, in->ingredient)) continue;
    auto b = std::make_unique<Button2D>();
    b->create_custom(0, 0, 0, 0, &SuppIn::paint_row, 0, 0, 0, 1, 1);
    b->set_click_sound(Button2D::kDefaultClick);
    b->set_tooltip("SuppBar");
    // The tag carries the supplier's position through the sort; a row's index says nothing about
    // its supplier.
    b->set_tag(u32(k));
    if (in->supplier == s->id) {
      current_row = i16(k);
      b->push();
    }
    rows.push_back(std::move(b));
  }
  // Compares names byte by byte, so capitals come before small letters. Being stable, the sort
  // leaves equal names in the order they were added, highest position first.
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    const SupplierInfo* sa = supplier_at(i32(a->tag));
    const SupplierInfo* sb = supplier_at(i32(b->tag));
    return std::strcmp(sa->name, sb->name) < 0;
  });
  // An empty list still gets the range 1 to 1.
  scroll.set_range(1, std::max<i32>(1, i32(rows.size())), 1);
}

void SuppIn::confirm() {
  // Stays 0 when no row is pushed, which below means the ingredient is left without a supplier.
  i32 chosen = 0;
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    const bool pushed = (*it)->pushed != 0;
    (*it)->pop();
    if (pushed) {
      chosen = i32((*it)->tag);
      break;
    }
  }
  Ingredient* in = shown_ingredient();
  Group* g = company();
  if (in && chosen != current_row) {
    // This can run while the ingredient still names the old supplier, because drop_contract()
    // ignores the panel's own ingredient. Going from position 3 to 5 drops the contract with 3
    // unless another ingredient needs it, then stores the id found at 5.
    if (current_row) drop_contract(current_row, in->ingredient);
    if (!chosen) {
      in->supplier = 0;
    } else if (const SupplierInfo* s = supplier_at(chosen); s && g) {
      in->supplier = u16(s->id);
      // The ingredient took the supplier's id, but the contract is made out to the list position.
      // One that already exists, perhaps through another recipe, is used as it is, so no second
      // one is added for the pair.
      if (!contract_of(chosen, in->ingredient)) g->add_supplier_contract(u16(chosen), in->ingredient, 1);
    }
  }
  close();
}

void SuppIn::reset_choice() {
  Ingredient* in = shown_ingredient();
  if (!in) return;
  // Writes to the ingredient at once instead of waiting for confirm().
  in->supplier = 0;
  for (auto& r : rows) {
    if (r->pushed) drop_contract(i32(r->tag), in->ingredient);
    r->pop();
  }
}

// ---- input ------------------------------------------------------------------------

bool SuppIn::HandleInput(u8 already_handled) {
  if (tutorial_blocks() || already_handled) return false;
  if (reset_button.detect()) {
    reset_choice();
    return true;
  }
  if (ok_button.detect()) {
    confirm();
    return true;
  }
  if (cancel_button.detect() || close_button.detect(27)) {
    close();
    return true;
  }
  if (scroll.detect()) return true;
  bool consumed = false;
  // Escape counts as handled even if no row takes the input, so it goes no further than this
  // panel.
  if (mouse.key_char == 27) consumed = true;
  const i32 first = scroll.pos;
  // Rows count from 1 here: with scroll.pos 4 and ten rows, last is 10 and rows[3] to rows[9] are
  // tried. Rows scrolled out of view must be left out, because Draw() gives a rectangle just to
  // those it shows and the others keep an old one.
  const i32 last = std::min<i32>(first + kPageRows - 1, i32(rows.size()));
  for (i32 i = first; i <= last; ++i) {
    Button2D& b = *rows[size_t(i - 1)];
    if (!b.detect()) continue;
    // Makes the rows exclusive; confirm() stops at the first pushed row it meets and relies on
    // there being no other.
    for (auto& other : rows)
      if (other.get() != &b) other->pop();
    return true;
  }
  return consumed;
}

// ---- drawing ----------------------------------------------------------------------

bool SuppIn::Draw(u8 layer) {
  if (tutorial_blocks()) return false;
  // Fetched on the first drawing and again after update() has released it.
  if (!texture) texture = texture_manager.get_texture(kTexture, TextureManager::kKind2D, 0, 0);
  const i32 X = x0, Y = y0;
  if (layer & 1) {
    sp_put(X, Y, "fulltop");
    sp_put(X, Y + 48, "frame1px", -1, Y + 303);
    sp_put(X, Y + 304, "fullbot");
    sp_put(X + 16, Y + 51, "header");
  }
  for (Button2D* b : {&reset_button, &ok_button, &cancel_button, &close_button}) b->paint(layer);
  if (layer & 4) {
    font_verdana_10_bold_outline.put_paragraph_vcentre(i16(X + 10), i16(Y + 5), i16(X + 160), i16(Y + 19),
                                                       txt_recipe.get_text("SUPPLIN", 1), kWhite);
    const i32 heads[5][2] = {{26, 183}, {185, 311}, {313, 391}, {393, 471}, {473, 567}};
    for (i32 i = 0; i < 5; ++i)
      font_verdana_10_bold.put_centre(i16(X + heads[i][0]), i16(Y + 51), i16(X + heads[i][1]), i16(Y + 67),
                                      txt_recipe.get_text("SUPPLIN", i + 2), kBlack);
  }
  const i32 pos = scroll.pos;
  // Adding pos to the slot number ties the stripe to the row, so it moves along when the list
  // scrolls: row 4 is slot 4 at pos 1 and slot 3 at pos 2, and both sums are 5. All fifteen slots
  // are striped, with or without a row.
  if (layer & 1)
    for (i32 i = 1; i <= kPageRows; ++i) sp_put(X + 16, Y + 67 + 16 * (i - 1), (i + pos) % 2 == 0 ? "slot1" : "slot2");
  const i32 last = std::min<i32>(pos + kPageRows - 1, i32(rows.size()));
  for (i32 i = pos, n = 0; i <= last; ++i, ++n) {
    Button2D& b = *rows[size_t(i - 1)];
    // Places the row for HandleInput() as well as for painting. Slots are 16 pixels high: the
    // third, with n at 2, spans Y + 99 to Y + 114.
    b.set_rect(i16(X + 16), i16(Y + 67 + 16 * n), i16(X + 568), i16(Y + 82 + 16 * n));
    b.paint(layer);
  }
  const char* codes[5] = {"SuppSupp", "SuppInve", "SuppQual", "SuppPric", "SuppPurc"};
  const i32 cols[5][2] = {{16, 183}, {184, 311}, {312, 391}, {392, 471}, {472, 567}};
  for (i32 i = 0; i < 5; ++i)
    help.set_help_code(i16(X + cols[i][0]), i16(Y + 51), i16(X + cols[i][1]), i16(Y + 65), codes[i]);
  scroll.paint(layer);
  return true;
}

bool SuppIn::paint_row(Button2D* b, u8 layer) {
  // Being a static callback, this has no panel of its own and goes through the global one; the
  // row's tag leads back to its supplier.
  const SuppIn& p = supplier_panel;
  const Ingredient* in = p.shown_ingredient();
  const SupplierInfo* s = supplier_at(i32(b->tag));
  const SupplierIngredient* e = in ? sold_entry(s, in->ingredient) : nullptr;
  if (!e) return true;
  const i32 bx = b->x1, by = b->y1, by2 = b->y2;
  const bool over = mouse.in_area(b->x1, b->y1, b->x2, b->y2) != 0;
  if (layer & 1) {
    if (b->pushed)
      sp_put(bx, by, "slotdown");
    else if (over)
      sp_put(bx, by, "slotover");
    bool half = false;
    const float stars = Game::rating_to_stars(float(e->quality), &half);
    i32 n = i32(stars);
    // n counts down the whole stars; the place where it reaches 0 may take the half star, and
    // below 0 nothing is drawn. With n at 3 and half set, full stars stand at bx + 299, 314 and
    // 329 and the half star at 344.
    for (i32 k = 0, x = bx + 299; k < 5 && x <= bx + 360; ++k) {
      if (n > 0) {
        sp_put(x, by, "starall");
      } else if (n == 0 && half) {
        sp_put(x, by, "starhalf");
      }
      x += stars > 5.0f ? 7 : 15;
      --n;
    }
    if (const i32 c = contract_of(i32(b->tag), in->ingredient)) {
      const Group* g = company();
      const SupplierContract& mine = g->get_supplier_entry(c);
      // The gauge shows this contract's share of all the company's contract amounts with the same
      // supplier, on a scale of 79 pixels. Amounts of 1 and 3 give the first a share of 0.25, so
      // 19.75 is cut to 19 and bitmap columns 0 to 18 are drawn. The company needs no null check,
      // as contract_of() gives 0 without one.
      i32 sum = 0;
      for (i32 i = 1; i <= g->supplier_contract_count(); ++i)
        if (g->get_supplier_entry(i).supplier == mine.supplier) sum += g->get_supplier_entry(i).amount;
      const i32 cut = sum > 0 ? i32(float(mine.amount) / float(sum) * 79.0f) : 0;
      if (cut > 0)
        view_2d.put_bitmap(i16(bx + 464), i16(by + 4), "guage", &supplier_panel_res, kWhite, 0, 0, 0, 0, 0,
                           i16(cut - 1), -1, 0, i16(bx + 464 + cut - 1), -1);
    }
  }
  if (layer & 4) {
    const ColorRGBA colour = b->pushed ? kBlack : kWhite;
    Font2D& f = font_verdana_10_bold;
    f.put(i16(bx + 10), i16(by + (16 - f.height(1.0f)) / 2), s->name, colour, i16(bx + 167));
    // A name found for this ingredient at this quality takes the place of the one the supplier
    // sells it under.
    const char* super = supplier_res.find_super_ingredient(e->ingredient, float(e->quality));
    f.put_centre(i16(bx + 169), i16(by), i16(bx + 295), i16(by2), super ? super : e->name, colour);
    f.put_centre(i16(bx + 377), i16(by), i16(bx + 455), i16(by2), misc.format_real(double(e->price), 2), colour);
  }
  return true;
}

bool SuppIn::paint_scroll_bar(ScrollBar2D* bar, u8 layer) {
  return draw_vscroll_bar(VScrollForm::supplier, &supplier_panel_res, *bar, layer);
}
