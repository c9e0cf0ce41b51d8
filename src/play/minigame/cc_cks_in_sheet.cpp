// The chef sheets of the cooking stage: the round's requirement, the dish
// with its three ratings, the portrait and reputation, the skill table of
// cuisines against courses and the recipe skill list; a rival's shorter
// sheet.
#include <algorithm>
#include <cmath>

#include "app/interface_texts.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "game/help.h"
#include "game/tables/cook_cont_comp_name_res.h"
#include "game/tables/game_play_res.h"
#include "game/tables/model_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/supplier_res.h"
#include "play/minigame/cc_cks_in.h"
#include "play/minigame/cook_cont.h"
#include "play/minigame/cook_cont_def.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "world/food/inventory_array.h"
#include "world/food/recipe_array.h"
#include "world/staff/unit_player.h"
#include "world/staff/unit_staff.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"

namespace {

// Draws the side sheets of the contest panel and works out the figures they show. A sheet begins
// with the round's requirement; a chef's sheet then adds the dish ratings, the portrait, the skill
// table and the scrolling skill list, while a rival's shows estimates from its skill range. The
// skill table fixes list_top, from which the list and several buttons take their height, so it has
// to be drawn before the list. build_skill_list fills skill_rows ahead of drawing, and the rows
// hold numbers that are looked up again in the chef on each pass.
constexpr ColorRGBA kSheetWhite{255, 255, 255, 255};
constexpr ColorRGBA kSheetBlack{0, 0, 0, 255};
constexpr ColorRGBA kRoundColour{247, 172, 72, 255};

// with_type is the picture used beside a type icon and in the skill table, alone is used when the
// round asks for a class without a type, and row is the strip behind a table line.
struct SheetClassNames {
  const char* with_type;
  const char* alone;
  const char* row;
};
// The position in the table is the class number less one, so the order must match the recipe
// classes. A new class needs its entry at the matching place.
constexpr SheetClassNames kSheetClasses[] = {
    {"usa", "AM", "cskRowL"},    {"french", "FR", "cskRowD"}, {"italian", "IT", "cskRowL"},
    {"german", "GE", "cskRowD"}, {"coffee", "CF", "cskRowL"}, {"dessert", "DS", "cskRowD"},
};
struct SheetTypeNames {
  const char* icon;
  const char* header;
};
// Indexed by type number less one, in the same way: type 3 finds the soup pair at index 2.
constexpr SheetTypeNames kSheetTypes[] = {
    {"bre", "breBar"},     {"app", "appBar"},     {"soup", "soupBar"},   {"main", "mainBar"}, {"des", "desBar"},
    {"cHot", "cHotBar"},   {"cIced", "cIcedBar"}, {"cTea", "cTeaBar"},   {"cOth", "cOthBar"}, {"cFood", "cFoodBar"},
    {"dCake", "dCakeBar"}, {"dPast", "dPastBar"}, {"dSorb", "dSorbBar"}, {"dOth", "dOthBar"}, {"dBev", "dBevBar"},
};

// Numbers start at 1. 0, which a round uses for no class, and numbers past the table give null, so
// callers test the result before drawing.
const SheetClassNames* sheet_class(i32 c) {
  return c >= 1 && c <= i32(std::size(kSheetClasses)) ? &kSheetClasses[c - 1] : nullptr;
}
const SheetTypeNames* sheet_type(i32 t) {
  return t >= 1 && t <= i32(std::size(kSheetTypes)) ? &kSheetTypes[t - 1] : nullptr;
}

// The parameter order differs from put_bitmap: the source edges ox2 and oy2 come first, then the
// target edges x2 and y2, and oy1 last. A caller that wants only a stretched width must pass -1
// twice before it.
void sheet_put(i16 x, i16 y, const char* name, i16 ox2 = -1, i16 oy2 = -1, i16 x2 = -1, i16 y2 = -1, i16 oy1 = -1) {
  view_2d.put_bitmap(x, y, name, &cook_cont_cs_res, kSheetWhite, 0, 0, 0, -1, oy1, ox2, oy2, 0, x2, y2);
}

// EFFECT of MINIGAME, kept while the constants stay loaded.
double sheet_effect() {
  // Follows the same rule as the cached constant of the drawing code: a new generation or a stored
  // 0 leads to a fresh read.
  static u32 generation = 0;
  static double value = 0;
  if (generation == 0 || generation != game_play_res.generation()) {
    value = gameplay_real(game_play_res.value("MINIGAME", "EFFECT"));
    generation = game_play_res.generation();
  }
  return value;
}

const char* sheet_percent(i32 v) { return misc.format_int(-v, 3); }

// The portrait of a unit's unique model from the set; nothing without one.
void sheet_portrait(const Unit& u, const BmpRes* set, i16 x, i16 y) {
  if (!set || !u.has_unique_model()) return;
  if (const ModelUniqueInfo* unique = model_res.get_unique(u.f.look.unique_model))
    if (const ModelClassInfo* mc = model_res.get_model_class(unique->model_class))
      view_2d.put_bitmap(x, y, mc->name, set, kSheetWhite);
}

bool sheet_valid_recipe(i32 id) { return recipe_res.has_id(id); }

}  // namespace

// ---- the requirement and the header ------------------------------------------------

std::string CCcksIn::requirement_text() const {
  // A named recipe wins over class and type and gives its display name. No round, or a round with
  // neither a usable class nor a usable type, gives the general text 13.
  const CookContRound* round = current_round();
  if (!round) return txt_ckcont.get_text("CCCKSIN", 13);
  if (sheet_valid_recipe(round->recipe)) return recipe_res[round->recipe].display_name;
  // Each number is also checked against the size of the loaded table, because get_class and
  // get_type are called with it further down.
  const bool has_class =
      RecipeRes::is_valid_class(round->recipe_class) && round->recipe_class <= recipe_res.class_table_count();
  const bool has_type =
      RecipeRes::is_valid_type(round->recipe_type) && round->recipe_type <= recipe_res.type_table_count();
  if (!has_class && !has_type) return txt_ckcont.get_text("CCCKSIN", 13);
  const i32 t = round->recipe_type;
  // Types 2, 3 and 5 take the second word form. The choice must be the same in the opening text,
  // the adjective and the type name: type 2 with a class joins text 12 with form 1, adjective_b
  // and short_name, each after a space.
  const i32 pl = t == 2 || t == 3 || t == 5 ? 1 : 0;
  std::string text = txt_ckcont.get_text("CCCKSIN", 12, pl);
  if (has_class) {
    const RecipeClassInfo& c = recipe_res.get_class(round->recipe_class);
    text += ' ';
    text += pl ? c.adjective_b : c.adjective_a;
  }
  if (has_type) {
    const RecipeTypeInfo& ty = recipe_res.get_type(t);
    text += ' ';
    text += pl ? ty.short_name : ty.name;
  } else {
    // Without a type the phrase would end on the adjective, so text 14 closes it.
    text += ' ';
    text += txt_ckcont.get_text("CCCKSIN", 14);
  }
  return text;
}

void CCcksIn::draw_sheet_header(u8 layer, bool with_box) {
  const CookCont* c = get_cook_cont();
  const CookContRound* round = current_round();
  const std::string req = requirement_text();
  // The banner is stretched to the text. A width of 100 takes the middle piece to x 144 and puts
  // the right end at 145, while the text itself runs from 36 to about 136.
  const i16 w = font_verdana_12_bold.text_width(req.c_str());
  if (layer & 1) {
    sheet_put(4, 4, "RoundBox");
    sheet_put(4, 28, "bigstrL");
    sheet_put(44, 28, "bigstr1p", -1, -1, i16(w + 44));
    sheet_put(i16(w + 45), 28, "bigstrR");
    if (with_box) sheet_put(8, 60, "bigbox");
    // A round with a valid recipe shows no icons, since its name says it all. With both class and
    // type the type icon is drawn first and the class picture after it, and a lone one gets its
    // own position.
    const SheetClassNames* cl =
        round && !sheet_valid_recipe(round->recipe) ? sheet_class(round->recipe_class) : nullptr;
    const SheetTypeNames* ty = round && !sheet_valid_recipe(round->recipe) ? sheet_type(round->recipe_type) : nullptr;
    if (cl && ty) {
      sheet_put(12, 39, ty->icon);
      sheet_put(3, 32, cl->with_type);
    } else if (cl) {
      sheet_put(9, 33, cl->alone);
    } else if (ty) {
      sheet_put(7, 36, ty->icon);
    }
  }
  const i32 round_no = c ? c->round : 0;
  if (layer & 4) {
    font_verdana_10_bold.put(10, 12, txt_ckcont.get_text("CCCKSIN", 1), kSheetWhite);
    // The number clear of its label's last letter.
    font_verdana_12_bold_outline.put(56, 7, misc.format_int(round_no, 1), kRoundColour);
    font_verdana_12_bold.put(36, 37, req.c_str(), kSheetBlack);
  }
  // The help areas are set outside the layer tests, so they are renewed on each pass, and their
  // width follows the text.
  help.set_help_text(36, 37, i16(w + 37), 52, txt_help2.get_text("CCCKSIN", 3),
                     txt_help2.get_text("CCCKSIN", 4, req.c_str()));
  help.set_help_text(10, 12, 55, 24, txt_help2.get_text("CCCKSIN", 1, round_no), txt_help2.get_text("CCCKSIN", 2));
}

// ---- figures ------------------------------------------------------------------------

i32 CCcksIn::chef_skill(i16 position) const {
  const CookCont* c = get_cook_cont();
  UnitChef* chef = c ? c->get_chef(position) : nullptr;
  // No chef or no chosen recipe counts as skill 0. s also starts at 0, so a lookup that leaves it
  // untouched gives 0, and the clamp keeps the bars that use it within their length.
  if (!chef || !chosen_recipe()) return 0;
  i32 s = 0;
  chef->get_recipe_skill(c->recipe, false, s);
  return std::clamp(s, 0, 100);
}

i32 CCcksIn::food_rating(i16 position) const {
  const CookCont* c = get_cook_cont();
  const CookContDef* d = get_cook_cont_def();
  UnitChef* chef = c ? c->get_chef(position) : nullptr;
  const Recipe* r = chosen_recipe();
  if (!c || !r) return 0;
  // A final contest passes 0 instead of 1 as the last argument of the recipe's own rating and then
  // applies the limit below.
  const bool final_contest = d && d->is_final_contest();
  i32 v = std::clamp(r->food_rating(chef ? u16(chef->f.record_no) : 0, 1, final_contest ? 0 : 1), 0, 100);
  if (final_contest) {
    bool super = false;
    // One super ingredient among the contest's ingredients is enough, so the search ends at the
    // first. Record numbers out of range or deleted are skipped.
    for (i32 i = c->ingred_count(); i >= 1 && !super; --i) {
      const i32 rec = c->get_ingred(i);
      const InventoryRecord* in = rec >= 1 && rec <= inventory_array.size() && !inventory_array.is_deleted(rec)
                                      ? inventory_array[rec]
                                      : nullptr;
      super = in && supplier_res.find_super_ingredient(in->ingredient, float(in->quality)) != nullptr;
    }
    // In a final contest a dish without a super ingredient is held to 92 before the bonuses, which
    // can still lift it above that.
    if (!super) v = std::clamp(v, 0, 92);
  }
  // The bonuses are added after the limit, then the sum is cut to a whole number and clamped. With
  // v = 92, a bonus of 3, a mini game bonus of 2 and an EFFECT of 1.5 the result is 98.
  const double total = double(v) + double(c->bonus) + double(mini_game_bonus) * sheet_effect();
  return std::clamp(i32(std::trunc(total)), 0, 100);
}

i32 CCcksIn::star_text_x(float stars) {
  // Places the percentage one star's width after the last star drawn, counting a half as a whole
  // place. 3.5 stars take 4 places: 48 + 44 + 11 = 103. The count stops at 5, so x is never above
  // 114.
  const i32 whole = i32(stars);
  const bool half = stars - float(whole) >= 0.5f;
  return 48 + 11 * std::min(5, whole + (half ? 1 : 0)) + 11;
}

void CCcksIn::draw_star_row(u8 layer, i32 y, float stars, bool half) {
  if (!(layer & 1)) return;
  const i32 n = i32(stars);
  for (i32 k = 0; k < 5; ++k) {
    const i16 x = i16(48 + 11 * k);
    // Whole stars fill the first n places and a half star, cut at source column 8, takes the next.
    // At n = 5 the loop ends before a half could be drawn.
    if (k < n)
      sheet_put(x, i16(y), "star");
    else if (k == n && half)
      sheet_put(x, i16(y), "star", 8);
  }
}

// ---- the own sheet ----------------------------------------------------------------------

void CCcksIn::draw_left_column(u8 layer, i16 position) {
  const CookCont* c = get_cook_cont();
  UnitChef* chef = c ? c->get_chef(position) : nullptr;
  const Recipe* r = chosen_recipe();
  // The ratings belong to the dish being cooked, so a chef at another position gets none of this
  // column.
  if (!c || !r || position != c->chef) return;
  const u16 cook = chef ? u16(chef->f.record_no) : 0;
  const i32 s = chef_skill(position);
  const float ingred_stars = r->quality_stars(cook, false, true);
  const i32 base = recipe_res.has_id(r->catalogue_id) ? recipe_res[r->catalogue_id].base_value : 0;
  // The mean of the recipe's base value and the quality of its ingredients, rounded to the nearest
  // whole number: 70 and 85 give 77.5, shown as 78. A recipe missing from the catalogue has a base
  // of 0.
  const i32 q = i32(std::lround((double(base) + double(r->place_ingredient_quality(cook))) / 2.0));
  const i32 v = food_rating(position);
  bool food_half = false;
  const float food_stars = Game::rating_to_stars(float(v), &food_half);
  if (layer & 1) {
    sheet_put(8, 192, "chefdetp");
    sheet_put(17, 194, "chefskil");
    sheet_put(49, 200, "csbarbg", -1, -1, 104);
    // The fill is at most 53 pixels long, in whole-number arithmetic: a skill of 50 gives 2650 /
    // 100 = 26 and a far edge at 76.
    sheet_put(50, 201, "progb1px", -1, -1, i16(50 + s * 53 / 100));
    sheet_put(12, 220, "ingrrati");
    sheet_put(16, 240, "experati");
  }
  // The half star of the ingredients is read from the fraction, whereas the half for the food
  // comes from rating_to_stars.
  const bool ingred_half = ingred_stars - std::floor(ingred_stars) >= 0.5f;
  draw_star_row(layer, 220, ingred_stars, ingred_half);
  draw_star_row(layer, 242, food_stars, food_half);
  if (layer & 4) {
    font_verdana_10.put(115, 202, sheet_percent(s), kSheetWhite);
    font_verdana_10.put(i16(star_text_x(ingred_stars)), 222, sheet_percent(q), kSheetWhite);
    font_verdana_10.put(i16(star_text_x(food_stars)), 244, sheet_percent(v), kSheetWhite);
    font_verdana_10.put_paragraph_vcentre(10, 155, 150, 186, r->name, kSheetBlack);
  }
  help.set_help_code(17, 194, 147, 221, "CCCHEFSR");
  help.set_help_code(12, 220, 142, 247, "CCINGREQ");
  help.set_help_code(16, 240, 146, 267, "CCFOODRA");
}

void CCcksIn::draw_right_column(u8 layer, i16 position) {
  const CookCont* c = get_cook_cont();
  UnitChef* chef = c ? c->get_chef(position) : nullptr;
  const i16 W = i16(screen_layout.width);
  const char* label = txt_ckcont.get_text("CCCKSIN", 18);
  // The label's width pushes the left parts outwards, so a longer translation still fits. At
  // screen width 1024 and a label of 50, the strip covers 914 to 963, the right piece starts at
  // 964 and the left one at 874.
  const i16 r = font_verdana_10_bold.text_width(label);
  const i32 s = chef_skill(position);
  if (layer & 1) {
    sheet_put(i16(W - 60), 28, "REP_BAR3");
    sheet_put(i16(W - 60 - r), 28, "REP_BAR2", -1, -1, i16(W - 61));
    sheet_put(i16(W - 60 - r - 40), 28, "REP_BAR1");
    if (chef) sheet_portrait(*chef, portrait_res, i16(W - 55), 20);
    sheet_put(i16(W - 90), 68, "barbase");
    // The skill goes in as the source edge, so the bar is cut off rather than squeezed. A skill of
    // 50 shows 38 of its 77 columns.
    sheet_put(i16(W - 89), 69, "bar", i16(77 * s / 100));
  }
  if (layer & 4) {
    if (chef)
      font_verdana_10_bold_outline.put_centre(i16(W - 60 - r - 41), 28, i16(W - 60 - r - 1), 52,
                                              misc.format_int(chef->get_staff_byte(), 1), kSheetWhite);
    font_verdana_10_bold.put_centre(i16(W - 60 - r - 1), 34, i16(W - 61), 47, label, kSheetBlack);
    if (chef) font_verdana_12_bold_outline.put_right(i16(W - 10), 54, chef->get_name(), kSheetWhite);
    font_verdana_10_bold_outline.put_right(i16(W - 10), 83, txt_ckcont.get_text("CCCKSIN", 7), kSheetWhite);
    font_verdana_10_bold_outline.put_paragraph(i16(W - 150), 95, i16(W - 10), 105, txt_ckcont.get_text("CCSTEP1", 43),
                                               kSheetWhite);
  }
  help.set_help_code(i16(W - 160), 28, i16(W - 60), 48, "CCReput");
}

void CCcksIn::draw_skill_table(u8 layer, i16 position) {
  const CookCont* c = get_cook_cont();
  UnitChef* chef = c ? c->get_chef(position) : nullptr;
  const i16 W = i16(screen_layout.width);
  i32 y = 110;
  // Each group is a small table of its own: a heading line with the group's types, then one line
  // for each class in the group. Heading and lines skip the same types and step 24 pixels, which
  // keeps icons and bars in one column.
  for (i32 g = 1; g <= RecipeRes::class_group_count(); ++g) {
    if (layer & 1) {
      sheet_put(i16(W - 150), i16(y), "cskRowT");
      i32 x = W - 130;
      for (i32 t = 1; t <= RecipeRes::type_count(); ++t)
        if (RecipeRes::type_group(t) == g) {
          if (const SheetTypeNames* ty = sheet_type(t)) sheet_put(i16(x), i16(y), ty->icon);
          x += 24;
        }
    }
    // y moves on outside the layer tests, here and after each class, so that text passes reach the
    // same list_top as picture passes. A group with four classes takes 16 + 4 * 16 = 80 pixels.
    y += 16;
    for (i32 cl = 1; cl <= RecipeRes::class_count(); ++cl) {
      if (RecipeRes::class_group(cl) != g) continue;
      if (layer & 1) {
        if (const SheetClassNames* names = sheet_class(cl)) {
          sheet_put(i16(W - 150), i16(y), names->row);
          sheet_put(i16(W - 150), i16(y), names->with_type);
        }
        i32 x = W - 130;
        for (i32 t = 1; t <= RecipeRes::type_count(); ++t) {
          if (RecipeRes::type_group(t) != g) continue;
          float k = 0;
          if (chef) chef->get_type_skill(cl, t, k);
          // A full skill is 17 pixels long and fractions are dropped: 50 gives 8, and 5 gives 0,
          // for which no bar is drawn. k stays 0 when there is no chef.
          const i16 len = i16(std::trunc(17.0f * std::clamp(k, 0.0f, 100.0f) / 100.0f));
          if (len > 0) sheet_put(i16(x + 4), i16(y + 5), "CSKBARFU", len, 6, i16(x + 4 + len), i16(y + 11));
          x += 24;
        }
      }
      y += 16;
    }
  }
  // The controls below the table are moved only when its height has changed.
  if (y != list_top) {
    list_top = i16(y);
    // The height is taken before y1 and y2 are overwritten, so the scroll bar moves without
    // changing its length.
    const i16 h = i16(skill_scroll.y2 - skill_scroll.y1);
    skill_scroll.x1 = i16(W - 20), skill_scroll.y1 = i16(list_top + 14);
    skill_scroll.x2 = i16(W - 10), skill_scroll.y2 = i16(list_top + 14 + h);
    mini_game_button.set_rect(i16(W - 45), i16(list_top + 198), -1, -1);
    if (chef_buttons) {
      const i32 n = i32(chef_buttons->size());
      for (i32 k = 1; k <= n; ++k) {
        Button2D& b = *(*chef_buttons)[size_t(k - 1)];
        // Button k of n lies 40 pixels a place left of the last.
        const i16 x = i16(W - 40 - 40 * (n - k));
        b.set_rect(x, i16(list_top + 198), i16(x + 32), i16(list_top + 230));
      }
    }
  }
}

void CCcksIn::draw_skill_list(u8 layer, i16 position) {
  const CookCont* c = get_cook_cont();
  UnitChef* chef = c ? c->get_chef(position) : nullptr;
  const i16 W = i16(screen_layout.width);
  // Positions count from 1. An empty list gives last = 0 and the loop does not run; otherwise at
  // most kSkillPage rows are drawn.
  const i32 p = std::max<i32>(1, skill_scroll.pos);
  const i32 last = std::min<i32>(p + kSkillPage - 1, i32(skill_rows.size()));
  for (i32 j = p; j <= last; ++j) {
    const ContestSkillRow& row = *skill_rows[size_t(j - 1)];
    const i16 y = i16(list_top + 14 + kRowStep * (j - p));
    // Kind 0 is a type heading whose value is the type number. In other rows value is the index of
    // a skill entry, which is why the rows must have been built for the chef shown here.
    if (row.kind == 0) {
      const SheetTypeNames* ty = sheet_type(row.value);
      if (layer & 1) {
        sheet_put(i16(W - 150), y, "rskBar");
        if (ty) sheet_put(i16(W - 150), y, ty->header);
      }
      if ((layer & 4) && row.value >= 1 && row.value <= recipe_res.type_table_count())
        font_verdana_10_bold.put_centre(i16(W - 135), i16(y + 2), i16(W - 25), i16(y + 13),
                                        recipe_res.get_type(row.value).name, kSheetWhite);
      continue;
    }
    const ChefSpecialty* entry = chef ? chef->get_skill_entry(row.value) : nullptr;
    if (!entry) continue;
    // The small upright bar empties from the top: the gap moves its top down and skips as many
    // source rows. A skill of 25 gives a gap of 7.5, so the bar starts at y + 10 from source row
    // 7.
    const float gap = 10.0f * (1.0f - std::clamp(entry->skill, 0.0f, 100.0f) / 100.0f);
    if (layer & 1) {
      // The stripe follows the row's place in the whole list, not on the page, so a row keeps its
      // shade while scrolling.
      sheet_put(i16(W - 150), y, j % 2 == 0 ? "rsk1" : "rsk2");
      sheet_put(i16(W - 147), i16(std::trunc(float(y) + 3.0f + gap)), "sbar_p", -1, -1, -1, -1, i16(std::trunc(gap)));
    }
    const char* name = sheet_valid_recipe(entry->recipe_id) ? recipe_res[entry->recipe_id].display_name : "";
    // One row: a long name ends in dots rather than losing its second line.
    if (layer & 4) font_verdana_10.put(i16(W - 135), i16(y + 2), name, kSheetWhite, i16(W - 25));
    help.set_help_text(i16(W - 135), i16(y + 2), i16(W - 25), i16(y + 13), txt_help2.get_text("CCSTEP1", 1), name);
  }
}

void CCcksIn::draw_chef_sheet(u8 layer, i16 position) {
  const CookCont* c = get_cook_cont();
  // A chef dismissed during the contest has no sheet.
  if (!c || !c->get_chef(position)) return;
  const bool cooking_chef = position == c->chef;
  draw_sheet_header(layer, cooking_chef);
  draw_left_column(layer, position);
  draw_right_column(layer, position);
  // The table must come before the list, which places its rows from the list_top found there.
  draw_skill_table(layer, position);
  draw_skill_list(layer, position);
  if (layer & 4)
    font_verdana_10_bold_outline.put_paragraph(i16(screen_layout.width - 150), list_top, i16(screen_layout.width - 20),
                                               i16(list_top + 13), txt_ckcont.get_text("CCSTEP1", 42), kSheetWhite);
  // The scroll bar shows only when the rows do not fit on one page.
  i32(skill_rows.size()) <= kSkillPage ? skill_scroll.hide() : skill_scroll.show();
  skill_scroll.paint(layer);
}

// ---- the rival's sheet ----------------------------------------------------------------

void CCcksIn::draw_rival_sheet(u8 layer, i16 unit) {
  CookCont* c = get_cook_cont();
  // The unit number is checked for range and deletion, and the unit must be a player unit with a
  // competitor entry; otherwise no sheet is drawn.
  Unit* u = unit >= 1 && unit <= unit_array.size() && !unit_array.is_deleted(unit) ? unit_array[unit] : nullptr;
  UnitPlayer* avatar = u ? u->as_player() : nullptr;
  const CookContCompetitor* rival = avatar ? rival_of(*avatar) : nullptr;
  if (!c || !rival) return;
  // A rival has only a skill range, so its middle stands for the skill. A range of 40 to 65 gives
  // 52.5, and the bar shows 40 of its 77 columns.
  const float a = float(rival->skill_min + rival->skill_max) / 2.0f;
  const i32 dish = rival_dish(*rival);
  const i16 W = i16(screen_layout.width);
  draw_sheet_header(layer, dish != 0);
  if (layer & 1) {
    sheet_portrait(*avatar, portrait_res, i16(W - 55), 20);
    sheet_put(i16(W - 90), 68, "barbase");
    sheet_put(i16(W - 89), 69, "bar", i16(std::trunc(77.0f * a / 100.0f)));
  }
  if (layer & 4) {
    if (dish) font_verdana_10.put_paragraph_vcentre(10, 155, 150, 186, recipe_res[dish].display_name, kSheetBlack);
    if (cook_cont_comp_name_res.has_id(rival->name_id))
      font_verdana_12_bold_outline.put_right(i16(W - 10), 54, cook_cont_comp_name_res[rival->name_id].name,
                                             kSheetWhite);
  }
  if (c->phase == kContestEntered) cook_button.paint(layer);
  // The ratings appear only during cooking and only for the member who is cooking for the team at
  // the moment. Skill, ingredients and food all show the same middle value, because no separate
  // figures are used for a rival.
  if (c->phase == kContestCooking && c->get_team_cook(avatar->p.contest_kitchen) == avatar->p.contest_slot) {
    bool half = false;
    const float stars = Game::rating_to_stars(a, &half);
    if (layer & 1) {
      sheet_put(8, 192, "chefdetp");
      sheet_put(17, 194, "chefskil");
      sheet_put(49, 200, "csbarbg", -1, -1, 104);
      sheet_put(50, 201, "progb1px", -1, -1, i16(50 + i32(std::trunc(54.0f * a / 100.0f))));
      sheet_put(12, 220, "ingrrati");
      sheet_put(16, 240, "experati");
    }
    draw_star_row(layer, 220, stars, half);
    draw_star_row(layer, 242, stars, half);
    if (layer & 4) {
      const i32 shown = i32(a);
      font_verdana_10.put(115, 202, sheet_percent(shown), kSheetWhite);
      // The fixed x of 103 is what star_text_x gives for four star places.
      font_verdana_10.put(103, 222, sheet_percent(shown), kSheetWhite);
      font_verdana_10.put(103, 244, sheet_percent(shown), kSheetWhite);
    }
    help.set_help_code(17, 194, 147, 221, "CCCHEFSR");
    help.set_help_code(12, 220, 142, 247, "CCINGREQ");
    help.set_help_code(16, 240, 146, 267, "CCFOODRA");
  }
}

// ---- the recipe skill list --------------------------------------------------------------

void CCcksIn::build_skill_list(i16 unit) {
  skill_rows.clear();
  UnitChef* chef = CookCont::chef_of(u16(unit));
  const CookContRound* round = current_round();
  // The heading is added before its entries are known and taken off again if none follows. In a
  // round that asks for type 3 without naming a recipe, the other types therefore leave nothing
  // behind. Without a chef the list stays empty.
  for (i32 t = 1; t <= RecipeRes::type_count() && chef; ++t) {
    skill_rows.push_back(std::make_unique<ContestSkillRow>(ContestSkillRow{0, i16(t)}));
    bool any = false;
    for (i32 i = 1; i <= chef->skill_entry_count(); ++i) {
      const ChefSpecialty* e = chef->get_skill_entry(i);
      if (!e || !recipe_res.has_id(e->recipe_id)) continue;
      const RecipeInfo& info = recipe_res[e->recipe_id];
      // An entry is listed under its recipe's default type alone, so it appears once even if the
      // recipe has further types.
      if (info.default_type() != t) continue;
      if (round) {
        if (recipe_res.has_id(round->recipe)) {
          if (e->recipe_id != round->recipe) continue;
        } else {
          if (round->recipe_class && !info.find_class(round->recipe_class)) continue;
          if (round->recipe_type && info.default_type() != round->recipe_type) continue;
        }
      }
      skill_rows.push_back(std::make_unique<ContestSkillRow>(ContestSkillRow{1, i16(i)}));
      any = true;
    }
    if (!any) skill_rows.pop_back();
  }
  // The upper end is kept at 1 or more, so an empty list still gives the scroll bar a valid range.
  skill_scroll.set_range(1, std::max<i32>(1, i32(skill_rows.size())), 1);
}

ContestSkillRow* CCcksIn::get_skill_row(i16 position) const {
  // Positions count from 1 and others give null. The list keeps ownership, so the pointer is good
  // only until build_skill_list runs again.
  return position >= 1 && position <= i32(skill_rows.size()) ? skill_rows[size_t(position - 1)].get() : nullptr;
}
