// The recipe book's drawing: the panel with its buttons and tabs, the
// captions, the shown recipe's picture and facts, the ingredient rows, the
// status and cuisine icons, the drop-down list, the pop-ups and the two
// dish views.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "api/script_api.h"
#include "app/seams/script_seam.h"
#include "app/interface_texts.h"
#include "app/mouse.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "game/help.h"
#include "game/ingredient.h"
#include "game/tables/game_play_res.h"
#include "game/tables/ingred_res.h"
#include "game/tables/item_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/supplier_res.h"
#include "gfx/texture.h"
#include "play/minigame/cook_cont.h"
#include "play/panels/manage/recipe_in.h"
#include "play/panels/manage/supp_in.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/reports/vscroll_bar.h"
#include "scene/bmp_res.h"
#include "scene/view3d.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "world/firm/firm.h"
#include "world/food/food_menu.h"
#include "world/food/ingredient_array.h"
#include "world/food/recipe_array.h"

namespace {

using menus::kBlack;
using menus::kWhite;

// Dark enough to read on the ingredient lists' paper.
constexpr ColorRGBA kRowText{150, 90, 0, 255};
constexpr ColorRGBA kRowHighlight{51, 51, 102, 255};

void rb_put(i32 x, i32 y, const char* name, const BmpRes* set = &recipe_menu_res, i32 x2 = -1, i32 y2 = -1) {
  view_2d.put_bitmap(i16(x), i16(y), name, set, kWhite, 0, 0, 0, -1, -1, -1, -1, 0, i16(x2), i16(y2));
}

// Both conditions are needed: a running tutorial alone leaves the book on screen, and so does the
// option menu without a tutorial.
bool rb_paused() { return script_seam().tutorial_running() && option_menu.is_visible(); }

bool texture_ready(const Texture* t) { return t && t->is_loaded(); }

// Class numbers count from 1, so 3 gives kIcons[2], "italian". Any other number outside 1 to 6
// gives null, and callers must test for it before drawing.
const char* cuisine_icon(i32 k) {
  static constexpr const char* kIcons[6] = {"american", "french", "italian", "german", "coffee", "dessert"};
  return k >= 1 && k <= 6 ? kIcons[k - 1] : nullptr;
}

// Ending of an equipment icon's name. draw_recipe_facts puts it after "ry" or "rn", so type 20
// becomes "ry_stov" when the firm has one. An unlisted type gets an empty ending and thus the
// plain "ry" or "rn".
const char* equipment_suffix(i32 type) {
  switch (type) {
    case 12:
      return "_coun";
    case 14:
      return "_proc";
    case 15:
      return "_frid";
    case 16:
      return "_gril";
    case 17:
      return "_micr";
    case 20:
      return "_stov";
    case 143:
      return "_icm";
    case 149:
      return "_blen";
    case 151:
      return "_cbrew";
    case 155:
      return "_tbrew";
    case 180:
      return "_whip";
    default:
      return "";
  }
}

// Step time that one clock icon stands for. The table is read on the first call and the value kept
// for the rest of the run; the lower bound of 1 keeps a zero or negative entry from becoming
// clock_count's divisor.
i32 clocks_minutes() {
  static const i32 n = std::max(1, gameplay_int(game_play_res.value("RECIPEIN", "NUMMIN")));
  return n;
}

// The menu rank text of a recipe for the viewed restaurant.
const char* rank_text(i32 recipe) {
  // Text 8 stands for no menu or a dish that is not on it, text 9 for a dish on the menu with rank
  // 0; otherwise the rank itself is shown. find_dish reports a missing dish as 0.
  const FoodMenu* m = RecipeIn::viewed_menu();
  const i32 d = m ? m->find_dish(u16(recipe)) : 0;
  const FoodMenuDish* dish = d ? m->get_dish(d) : nullptr;
  if (!dish) return txt_recipe.get_text("RECIPEIN", 8);
  if (!dish->rank) return txt_recipe.get_text("RECIPEIN", 9);
  return misc.format_int(dish->rank, 1);
}

bool on_menu(i32 recipe) {
  const FoodMenu* m = RecipeIn::viewed_menu();
  return m && m->find_dish(u16(recipe)) != 0;
}

bool mouse_on(const Button2D& b) { return b.visible && mouse.in_area(b.x1, b.y1, b.x2, b.y2); }

}  // namespace

// Rounds t / n up and keeps the result between 1 and 5. With n = 15, t = 31 gives 45 / 15 = 3, t =
// 60 gives 4, and t = 61 passes 4 * n and gives 5. A t of 0 still gives one clock, and so does an
// n of 0 or below.
i32 RecipeIn::clock_count(i32 t, i32 n) {
  if (n <= 0) return 1;
  if (t > 4 * n) return 5;
  return std::max(1, (t + n - 1) / n);
}

// Mean of the ingredients' quality and the catalogue's base value, rounded to the nearest whole:
// 60 and 45 give 52.5, shown as 53. A recipe without a catalogue entry counts with a base of 0.
i32 RecipeIn::shown_quality(const Recipe& r) {
  const float base = recipe_res.has_id(r.catalogue_id) ? float(recipe_res[r.catalogue_id].base_value) : 0.0f;
  return i32(std::lround((r.ingredient_quality(0) + base) / 2.0f));
}

// ---- pass A ---------------------------------------------------------------------

void RecipeIn::draw(u8 layer) {
  // Nothing is drawn until both textures are loaded. A visible supplier panel replaces the whole
  // page; draw_overlay then paints that panel.
  if (!open_flag || supplier_panel.is_visible() || rb_paused()) return;
  if (!texture_ready(interface_texture) || !texture_ready(picture_texture)) return;
  const i32 X = x1, Y = y1;
  if (layer & 1) rb_put(X, Y, "panel");
  for (Button2D* b : {&duplicate, &close_button, &to_menu, &designer, &all_recipes}) b->paint(layer);
  const FoodMenu* m = viewed_menu();
  menu_recipes.enabled = m && !m->is_empty() ? 1 : 0;
  menu_recipes.paint(layer);
  const i32 phase = contest_phase();
  // Until cooking begins the contest button and its two arrows serve the choice of a recipe.
  // Afterwards contest_input uses the button just to close the book, hence the other tooltip.
  if (place_contest_shown() && phase != kContestCooking && phase != kContestJudged) {
    contest.set_tooltip("ccD");
    contest_prev.set_tooltip("ccScLeft");
    contest_next.set_tooltip("ccScRigh");
  } else {
    contest.set_tooltip("ccView");
  }
  if (offer_mode) contest.set_tooltip("ccOffer");
  for (Button2D* b : {&contest, &contest_prev, &contest_next, &group_left, &group_right}) b->paint(layer);
  const RecipeTypeSlot* s = current_slot();
  // A list with a single recipe has nothing to step to, so the arrows are hidden; input() and
  // offer_input() test their visibility before detecting a press.
  const bool arrows = s && s->rows.size() >= 2;
  for (Button2D* b : {&prev_recipe, &next_recipe}) {
    if (arrows && !b->visible) b->show();
    if (!arrows && b->visible) b->hide();
    b->paint(layer);
  }
  for (RecipeTypeSlot& slot : slots) {
    if (!script_mode && !offer_mode) slot.tab.enabled = slot.rows.empty() ? 0 : 1;
    slot.tab.paint(layer);
  }
  if (layer & 4) {
    auto text = [](i32 n) { return txt_recipe.get_text("RECIPEIN", n); };
    font_verdana_10_bold_outline.put_paragraph_vcentre(i16(X + 10), i16(Y + 5), i16(X + 90), i16(Y + 17), text(22),
                                                       kWhite, 2, 0, 1, 2, 0, 1.0f, 1.0f, 1);
    struct Caption {
      i32 n, x1, y1, x2, y2;
      bool white;
    };
    static constexpr Caption kCaptions[] = {{3, 16, 108, 66, 122, false},    {4, 16, 134, 116, 147, false},
                                            {20, 152, 108, 247, 121, false}, {21, 152, 142, 252, 155, false},
                                            {6, 16, 167, 116, 180, false},   {7, 8, 353, 108, 366, true},
                                            {23, 290, 9, 440, 21, true},     {24, 290, 201, 440, 213, true}};
    for (const Caption& c : kCaptions)
      font_verdana_10_bold.put_paragraph(i16(X + c.x1), i16(Y + c.y1), i16(X + c.x2), i16(Y + c.y2), text(c.n),
                                         c.white ? kWhite : kBlack);
    static constexpr i32 kHeads[3][3] = {{25, 448, 511}, {26, 512, 550}, {27, 551, 611}};
    for (const auto& h : kHeads)
      font_verdana_10_bold.put_centre(i16(X + h[1]), i16(Y + 16), i16(X + h[2]), i16(Y + 28), text(h[0]), kWhite);
  }
  const Recipe* R = shown();
  if (!R || !recipe_res.has_id(R->catalogue_id)) return;
  if (layer & 1) rb_put(X + 39, Y + 44, recipe_res[R->catalogue_id].code, picture_set);
  if (layer & 4)
    font_verdana_10_bold.put_paragraph(i16(X + 104), i16(Y + 44), i16(X + 244), i16(Y + 84), R->name, kBlack);
  draw_recipe_facts(layer);
  draw_ingredients(layer);
  set_help_areas();
}

void RecipeIn::draw_recipe_facts(u8 layer) {
  const Recipe* R = shown();
  if (!R || !recipe_res.has_id(R->catalogue_id)) return;
  RecipeInfo& I = recipe_res[R->catalogue_id];
  const i32 X = x1, Y = y1;
  const i32 q = shown_quality(*R);
  std::string qtext = q ? std::string("(") + misc.format_int(q, 1) + "%)" : std::string("0%");
  const i32 w = font_verdana_10.text_width(qtext.c_str());
  if (layer & 4) {
    font_verdana_12_bold_outline.put_centre(i16(X + 16), i16(Y + 372), i16(X + 106), i16(Y + 388),
                                            misc.format_real(double(price), 2), kWhite);
    font_verdana_10_bold_outline.put_paragraph_vcentre(i16(X + 67), i16(Y + 104), i16(X + 127), i16(Y + 116),
                                                       misc.format_real(double(R->ingredient_cost()), 2), kBlack, 2, 0,
                                                       1, 2, 0, 1.0f, 1.0f, 1);
    font_verdana_10.put_right(i16(X + 127), i16(Y + 149), qtext.c_str(), kBlack);
    font_verdana_10_bold.put_right(i16(X + 127), i16(Y + 167), rank_text(recipe), kBlack);
  }
  if (!(layer & 1)) return;
  const float s = R->quality_stars(0, false, false);
  i32 n = i32(s);
  const bool half = s - float(n) >= 0.5f;
  // Full stars run from right to left, 12 pixels apart, with the half star at the right end. For s
  // = 3.5 the full ones stand at X + 106 - w, X + 94 - w and X + 82 - w, and the half at X + 118 -
  // w. Once n falls below 0 nothing more is drawn.
  i32 x = X + (half ? 106 : 110) - w;
  for (i32 k = 0; k < 5; ++k, x -= 12, --n) {
    if (n >= 1)
      rb_put(x, Y + 147, "starall");
    else if (n == 0 && half)
      rb_put(X + 118 - w, Y + 147, "starhalf");
  }
  const Firm* f = viewed_firm();
  for (i32 i = 0; i < std::min<i32>(I.main_steps.count, RecipeSteps::kSlots); ++i) {
    const i32 type = I.main_steps.steps[i].tool;
    bool repeated = false;
    // A tool used in several steps gets one icon, at its first step. The position depends on i, so
    // the place of a skipped step stays empty: steps with tools 20, 20, 12 give icons at X + 238
    // and X + 182.
    for (i32 j = 0; j < i && !repeated; ++j) repeated = I.main_steps.steps[j].tool == type;
    if (repeated) continue;
    // In the contest all equipment counts as present. Elsewhere the viewed firm must have at least
    // one item of the type, and without a firm the icon is the "rn" one.
    const bool has = place_contest_shown() || (f && f->count_items_of_type(4, i16(type)) > 0);
    char name[24];
    std::snprintf(name, sizeof name, "r%s%s", has ? "y" : "n", equipment_suffix(type));
    const i32 ex = X + 238 - 28 * i;
    rb_put(ex, Y + 157, name);
    const char* type_name = type >= 1 && type <= item_res.type_count() ? item_res.get_item_type(type).name : "";
    std::string title = txt_help2.get_text("RECIPEIN", 1, type_name);
    title += '\n';
    title += txt_help2.get_text("RECIPEIN", 2);
    help.set_help_text(i16(ex), i16(Y + 157), i16(ex + 24), i16(Y + 181), title.c_str(),
                       txt_new.get_text("RECIPEIN", 1, type_name));
  }
  const i32 m = clock_count(I.total_step_time(), clocks_minutes());
  for (i32 k = 0; k < m; ++k) rb_put(X + 249 - 12 * k, Y + 122, "time");
}

// Lays out one list of rows, 16 pixels apart from offset y, and paints it. The rectangles set here
// are the ones over_row and ingredient_input test, so input follows the layout of the last
// drawing.
void RecipeIn::place_ingredient_rows(std::vector<std::unique_ptr<RecipeIngredientRow>>& rows, i32 y, bool optional,
                                     u8 layer) {
  const i32 X = x1, Y = y1;
  const bool blocked = any_popup_open() || dropdown_open || supplier_panel.is_visible();
  for (auto& rp : rows) {
    RecipeIngredientRow& r = *rp;
    const i32 ry = Y + y;
    r.row.set_rect(i16(X + 280), i16(ry), i16(X + 607), i16(ry + 15));
    // The size is read from quality_down before its rectangle is overwritten, and serves both
    // arrows.
    const i16 qh = r.quality_down.y2 - r.quality_down.y1, qw = r.quality_down.x2 - r.quality_down.x1;
    r.quality_up.set_rect(i16(X + 608), i16(ry - 7), i16(X + 608 + qw), i16(ry - 7 + qh));
    r.quality_down.set_rect(i16(X + 608), i16(ry + 7), i16(X + 608 + qw), i16(ry + 7 + qh));
    r.supplier.set_rect(i16(X + 430), i16(ry), i16(X + 445), i16(ry + 15));
    r.enable.set_rect(i16(X + 414), i16(ry), i16(X + 429), i16(ry + 15));
    r.disable.set_rect(i16(X + 414), i16(ry), i16(X + 429), i16(ry + 15));
    const bool over = over_row(r);
    const bool can_q = can_change_quality(r.ingredient);
    // The up arrow starts 7 pixels above its row and so reaches into the neighbour's. Showing one
    // row's pair therefore first hides the pairs of the whole list, and when two rows count as
    // hovered the later one in the list decides.
    if (over && !blocked) {
      if (layer & 1) {
        rb_put(r.row.x1, r.row.y1, "PrevBar");
        if (can_q) rb_put(r.row.x1 + 271, r.row.y1 - 9, "ing_qual");
      }
      for (auto& o : rows)
        for (Button2D* b : {&o->quality_up, &o->quality_down}) b->hide();
      if (can_q)
        for (Button2D* b : {&r.quality_up, &r.quality_down}) b->show();
    }
    const Ingredient* g =
        r.ingredient && !ingredient_array.is_deleted(r.ingredient) ? ingredient_array[r.ingredient] : nullptr;
    if (optional && g) {
      (g->costed ? r.disable : r.enable).show();
      (g->costed ? r.enable : r.disable).hide();
    }
    // An open pop-up, list or supplier panel hides the arrows even if an earlier drawing had shown
    // them.
    if (blocked)
      for (Button2D* b : {&r.quality_up, &r.quality_down}) b->hide();
    r.row.paint(layer);
    if (can_choose_supplier(r.ingredient)) {
      r.supplier.paint(layer);
      if (g && g->supplier && (layer & 1))
        rb_put(r.supplier.x1, r.supplier.y1, "ss_Luse", &recipe_menu_res, r.supplier.x2, r.supplier.y2);
    }
    if (optional) {
      // Has to follow the show() calls above, which would bring the switch back: once cooking has
      // begun, ingredients can no longer be switched on or off.
      const i32 phase = contest_phase();
      if (phase == kContestCooking || phase == kContestJudged) {
        r.enable.hide();
        r.disable.hide();
      }
      r.enable.paint(layer);
      r.disable.paint(layer);
    }
    // Arrows can stay visible on the row the cursor left last, so they are painted just while it
    // is on the row.
    if (over && can_q) {
      r.quality_down.paint(layer);
      r.quality_up.paint(layer);
    }
    y += 16;
  }
}

void RecipeIn::draw_ingredients(u8 layer) {
  place_ingredient_rows(required_rows, 28, false, layer);
  place_ingredient_rows(optional_rows, 220, true, layer);
}

bool RecipeIn::paint_ingredient_row(Button2D* b, u8 layer) {
  const RecipeIn& book = recipe_menu_interface;
  const i32 id = i32(b->tag);
  const Ingredient* g = id > 0 && !ingredient_array.is_deleted(id) ? ingredient_array[id] : nullptr;
  if (!g || !ingred_res.has_id(g->ingredient)) return true;
  const IngredInfo& F = ingred_res[g->ingredient];
  const bool secret = ingredient_secret(g->ingredient);
  const bool blocked = book.any_popup_open() || book.dropdown_open || supplier_panel.is_visible();
  bool over = mouse.in_area(b->x1, b->y1, b->x2, b->y2) != 0;
  // The cursor on a row's arrows or switches also counts as on the row, since the arrows lie to
  // the right of its rectangle. The search finds the row that owns b.
  for (const auto* list : {&book.required_rows, &book.optional_rows})
    for (const auto& r : *list)
      if (&r->row == b)
        over =
            over || mouse_on(r->quality_up) || mouse_on(r->quality_down) || mouse_on(r->enable) || mouse_on(r->disable);
  const ColorRGBA colour = (over || b->pushed) && !blocked ? kRowHighlight : kRowText;
  const SupplierIngredient* e = g->supplier_entry();
  const bool own_scale = !secret;
  const i32 bx = b->x1, by = b->y1, by2 = b->y2;
  if (layer & 4) {
    // A super ingredient's name for this ingredient and quality comes first, then the supplier's
    // name, then the basic ingredient's.
    const char* super = e ? supplier_res.find_super_ingredient(e->ingredient, float(e->quality))
                          : supplier_res.find_super_ingredient(g->ingredient, float(g->quality));
    const char* name = super ? super : e ? e->name : F.name;
    Font2D& nf = secret ? font_verdana_10_bold : font_verdana_10;
    nf.put_vcentre(i16(bx + 18), i16(by), i16(by + 16), name, kBlack, i16(bx + 170));
    float amount = g->price_factor;
    const char* unit = F.display_unit >= 1 && F.display_unit <= ingred_res.unit_count()
                           ? ingred_res.unit_info(F.display_unit).symbol
                           : "";
    std::string unit_text = unit;
    // Large amounts move to the bigger unit: 1500 G becomes 1.5 KG and 2000 ML becomes 2 L, while
    // 999 G stays. Other units keep their amount at any size.
    if (amount >= 1000.0f && (unit_text == "G" || unit_text == "ML")) {
      amount /= 1000.0f;
      unit_text = unit_text == "G" ? "KG" : "L";
    }
    const i16 ux = font_verdana_10.put_right(i16(bx + 228), i16(by + 2), unit_text.c_str(), colour);
    (void)ux;
    const i32 uw = font_verdana_10_bold.text_width(unit_text.c_str());
    const bool whole = std::floor(amount) == amount;
    font_verdana_10_bold.put_right(i16(bx + 228 - uw - 2), i16(by + 2),
                                   whole ? misc.format_int(i32(amount), 1) : misc.format_real(double(amount), 1),
                                   kBlack);
    if (!g->costed) {
      font_verdana_10_bold.put_centre(i16(bx + 234), i16(by + 2), i16(bx + 269), i16(by2), "---", kBlack);
    } else {
      const float cost = g->cost(2);
      const bool cents = std::floor(cost) != cost;
      font_verdana_10_bold.put_right(i16(bx + 269), i16(by + 2),
                                     cents ? misc.format_real(double(cost), 2) : misc.format_int(i32(cost), 2), kBlack);
    }
    // Dashes take the place of the stars for an ingredient that is not costed, and for a secret
    // one without a supplier.
    if (!g->costed || (!own_scale && !g->supplier))
      font_verdana_10_bold.put_centre(i16(bx + 274), i16(by + 2), i16(bx + 324), i16(by2), "---", kBlack);
  }
  if (layer & 1) {
    if (!secret && g->costed && (own_scale || g->supplier)) {
      bool half = false;
      // rating_to_stars returns the full stars and sets half. With 2 and half set, full stars go
      // to bx + 274 and bx + 284 and the half to bx + 294; n is 0 just once, so there is at most
      // one half.
      i32 n = i32(Game::rating_to_stars(float(g->quality_percent()), &half));
      for (i32 k = 0, x = bx + 274; k < 5; ++k, x += 10, --n) {
        if (n >= 1)
          rb_put(x, by, "starall");
        else if (n == 0 && half)
          rb_put(x, by, "starhalf");
      }
    } else if (secret) {
      rb_put(bx - 1, by - 1, "secret");
      rb_put(bx + 274, by, "qMark");
    }
  }
  return true;
}

void RecipeIn::set_help_areas() {
  const i32 X = x1, Y = y1;
  help.set_help_code(i16(X + 104), i16(Y + 44), i16(X + 244), i16(Y + 84), "RecipNam");
  // The open list covers the price and the dish picture, so their help areas are left out until it
  // closes.
  if (dropdown_open) return;
  help.set_help_code(i16(X + 16), i16(Y + 372), i16(X + 106), i16(Y + 388), "RECIPRIC");
  help.set_help_code(i16(X + 15), i16(Y + 205), i16(X + 265), i16(Y + 345), "RecipZoo");
}

// ---- pass B ---------------------------------------------------------------------

void RecipeIn::draw_overlay(u8 layer) {
  if (!open_flag || rb_paused()) return;
  const i32 X = x1, Y = y1;
  const Recipe* R = shown();
  if ((layer & 1) && R) {
    if (R->tag == 1 || R->tag == 2) {
      const char* code = R->tag == 1 ? "exc_res" : "exc_grp";
      rb_put(X + 245, Y + 205, code);
      help.set_help_code(i16(X + 245), i16(Y + 205), i16(X + 265), i16(Y + 225), code);
    }
    // The contest award icon has no award list to read: its place is
    // left out of the row.
    i32 x = X + 10;
    // Each icon drawn moves the next one 25 pixels right, so "icNew" takes the first place when
    // the recipe is not on the menu. The viewed flag is set by mark_seen when the player leaves
    // the recipe, which keeps the icon up during the first look.
    for (const char* icon : {on_menu(recipe) ? "icInMenu" : nullptr, R->viewed ? nullptr : "icNew"}) {
      if (!icon) continue;
      rb_put(x, Y + 202, icon);
      help.set_help_code(i16(x + 4), i16(Y + 205), i16(x + 20), i16(Y + 230), icon);
      x += 25;
    }
    i32 left = 0, top = 0;
    draw_class_icons(layer, X + 265, Y + 345, recipe, &left, &top);
  }
  // The open list, and after it the supplier panel, ends the drawing here, so the pop-ups are
  // painted just when neither is up.
  if (dropdown_open) {
    draw_dropdown(layer);
    return;
  }
  if (supplier_panel.is_visible()) {
    supplier_panel.dispatch_draw(layer);
    return;
  }
  confirm.paint(layer);
  view_popup.paint(layer);
  if (view_popup.is_open() && R) {
    const i32 H = screen_layout.height, W = screen_layout.width;
    const i32 vx1 = (W - 300) / 2, vx2 = vx1 + 299;
    // Both layers call draw_class_icons, because the name's right edge depends on left; passing
    // layer 0 computes it without drawing an icon.
    i32 left = vx2 - 25, top = 0;
    if (layer & 1)
      draw_class_icons(layer, vx2 - 25, (H - 340) / 2 + 284, recipe, &left, &top);
    else
      draw_class_icons(0, vx2 - 25, (H - 340) / 2 + 284, recipe, &left, &top);
    if (layer & 4)
      font_verdana_12.put_paragraph_vcentre(i16(vx1 + 15), i16((H - 340) / 2 + 250), i16(left - 1),
                                            i16((H - 340) / 2 + 290), R->name, kBlack, 2, 0, 1, 2, 0, 1.0f, 1.0f, 1);
  }
  message.paint(layer);
}

// Lays the class icons from right to left, the first against the corner cx2, cy2, each further one
// 12 pixels left and alternately 5 pixels higher. Two classes at cx2 = 300, cy2 = 200 go to (276,
// 176) and (264, 171), so left becomes 264 and top 171. Without a recipe, left and top are just
// cx2 and cy2.
void RecipeIn::draw_class_icons(u8 layer, i32 cx2, i32 cy2, i32 r, i32* left, i32* top) {
  const Recipe* R = r > 0 && !recipe_array.is_deleted(r) ? recipe_array[r] : nullptr;
  *left = cx2, *top = cy2;
  if (!R || !recipe_res.has_id(R->catalogue_id)) return;
  const RecipeInfo& I = recipe_res[R->catalogue_id];
  const i32 n = i32(I.classes.size());
  i32 x = cx2 - 24, y = cy2 - 24, valid = n;
  std::string names;
  for (i32 i = n; i >= 1; --i) {
    const i32 k = I.get_class(i);
    // A class number past the table takes no place in the row and does not count when top is
    // chosen.
    if (k > RecipeRes::class_count()) {
      --valid;
      continue;
    }
    if ((layer & 1) && cuisine_icon(k)) rb_put(x, y, cuisine_icon(k));
    y = y == cy2 - 24 ? y - 5 : cy2 - 24;
    x -= 12;
  }
  // The names run forwards while the icons were placed from the last class back, so the text reads
  // in the order of the icons from left to right.
  for (i32 i = 1; i <= n; ++i) {
    const i32 k = I.get_class(i);
    if (k < 1 || k > RecipeRes::class_count()) continue;
    if (!names.empty()) names += ", ";
    names += recipe_res.get_class(k).name;
  }
  *top = valid == 1 ? cy2 - 24 : cy2 - 29;
  *left = x + 12;
  help.set_help_text(i16(*left), i16(*top), i16(cx2), i16(cy2), txt_recipe.get_text("RECIPEIN", 17), names.c_str());
}

void RecipeIn::draw_dropdown(u8 layer) {
  const i32 X = x1, Y = y1;
  const RecipeTypeSlot* s = current_slot();
  const i32 p = scroll.pos;
  // The list lies over the book's page.
  const DrawingOwner owner(&scroll);
  if (layer & 1) {
    // close_dropdown_outside and the help area below use this same box; the three have to change
    // together.
    keep_drawn_box(X + 12, Y + 80, X + 268, Y + 393);
    rb_put(X + 12, Y + 80, "dropdtop");
    rb_put(X + 12, Y + 96, "dropd1px", &recipe_menu_res, -1, Y + 384);
    rb_put(X + 12, Y + 385, "dropdbot");
    // Adding p ties the shade to the entry and not to its place on screen: entry 2 gives the sum 3
    // at p = 1, i = 2 and at p = 2, i = 1, so the stripes move with the scrolling.
    for (i32 i = 1; i <= kDropRows; ++i)
      rb_put(X + 16, Y + 96 + 48 * (i - 1), (i + p) % 2 == 0 ? "dropdbo1" : "dropdbo2");
  }
  if (s) {
    // The last page can have fewer than kDropRows entries. The entries in view get their
    // rectangles here, and dropdown_input detects the same range.
    const i32 last = std::min<i32>(p + kDropRows - 1, i32(s->rows.size()));
    for (i32 i = p, y = Y + 96; i <= last; ++i, y += 48) {
      Button2D& b = *s->rows[size_t(i - 1)];
      b.set_rect(i16(X + 16), i16(y), i16(X + 250), i16(y + 47));
      b.paint(layer);
    }
  }
  scroll.paint(layer);
  help.set_help_code(i16(X + 12), i16(Y + 80), i16(X + 268), i16(Y + 393), "");
}

bool RecipeIn::paint_recipe_row(Button2D* b, u8 layer) {
  const i32 r = i32(b->tag);
  const Recipe* R = r > 0 && !recipe_array.is_deleted(r) ? recipe_array[r] : nullptr;
  if (!R || !recipe_res.has_id(R->catalogue_id)) return true;
  const RecipeInfo& I = recipe_res[R->catalogue_id];
  const i32 bx = b->x1, by = b->y1;
  if (layer & 1) {
    if (b->pushed)
      rb_put(bx, by, "dropdbod");
    else if (mouse.in_area(b->x1, b->y1, b->x2, b->y2))
      rb_put(bx, by, "dropdboh");
    rb_put(bx + 4, by + 4, I.code, &recipe_preview_res, bx + 52, by + 44);
    const float s = R->quality_stars(0, false, false);
    const i32 full = i32(s);
    for (i32 k = 0; k < full; ++k) rb_put(bx + 128 + 9 * k, by + 33, "starall");
    if (s > float(full)) rb_put(bx + 128 + 9 * full, by + 33, "starhalf");
    // At most the first three classes are looked at. j counts the icons drawn, so a class without
    // an icon leaves no gap.
    for (i32 i = 1, j = 0; i <= std::min<i32>(3, i32(I.classes.size())); ++i) {
      const i32 k = I.get_class(i);
      if (k > RecipeRes::class_count() || !cuisine_icon(k)) continue;
      rb_put(bx + 57 + 20 * j, by + 28, cuisine_icon(k));
      ++j;
    }
  }
  if (layer & 4) {
    font_verdana_10_bold.put_paragraph(i16(bx + 60), i16(by + 4), i16(bx + 228), i16(by + 32), R->name, kBlack);
    font_verdana_10_bold.put_right(i16(bx + 230), i16(by + 33), rank_text(r), kBlack);
  }
  return true;
}

bool RecipeIn::paint_scroll_bar(ScrollBar2D* bar, u8 layer) {
  return draw_vscroll_bar(VScrollForm::recipe_book, &recipe_menu_res, *bar, layer);
}

// ---- the dish views -------------------------------------------------------------

void RecipeIn::render_view() {
  // The dish is held back while the supplier panel is up, as draw leaves out the page then. A view
  // that is not ready yet is skipped for the frame.
  if (!open_flag || supplier_panel.is_visible() || rb_paused() || !dish_view) return;
  if (dish_view->is_ready()) dish_view->render(1);
}

void RecipeIn::render_popup_view() {
  if (!open_flag || !view_popup.is_open() || rb_paused() || !popup_view) return;
  if (popup_view->is_ready()) popup_view->render(1);
}
