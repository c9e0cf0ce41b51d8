// The lists page's two popularity rankings: the star chefs with portrait,
// popularity gauge and restaurant, and the popular food with its rating
// bar; a selected row shows its achievements beside the list.
#include <cstring>
#include <string>

#include "app/interface_texts.h"
#include "core/misc.h"
#include "game/help.h"
#include "game/tables/cook_cont_name_res.h"
#include "game/tables/model_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/staff_res.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/reports/repo_list.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "world/firm/firm.h"
#include "world/firm/pop_rank.h"
#include "world/food/recipe_array.h"
#include "world/staff/unit_staff.h"
#include "world/unit/unit.h"
#include "world/unit/unit_chef.h"
#include "world/unit/unit_array.h"

namespace {

using menus::kBlack;
using menus::kWhite;
// Both constants are fully opaque: white goes with bitmaps and frames as their colour argument,
// black draws the separator lines between achievements.
constexpr ColorRGBA kRankOpaque{255, 255, 255, 255};
constexpr ColorRGBA kRankLine{0, 0, 0, 255};

// The last two arguments are the last column and row to draw, counted from 0, so a gauge 39 pixels
// wide passes 38. Leaving them out passes -1, as for the portraits and flags.
void rank_put(i16 x, i16 y, const char* name, const BmpRes* set = &report_list_res, i16 ox2 = -1, i16 oy2 = -1) {
  view_2d.put_bitmap(x, y, name, set, kRankOpaque, 0, 0, 0, -1, -1, ox2, oy2, 0, -1, -1);
}

// The hired chef's staff unit; null while the chef is not employed.
UnitStaff* ranked_unit(u16 staff) {
  // Unit number 0 means that no unit exists, so it must not be used as an index. The array entry
  // can be null too, and both cases end as null for the callers.
  const u16 unit = pop_rank.get_unit(staff);
  Unit* u = unit ? unit_array[unit] : nullptr;
  return u ? u->as_staff() : nullptr;
}

// The model class whose portrait shows the chef: the unit's while
// employed, else the one the staff record's head (or unique model) names.
i32 portrait_class(u16 staff, const UnitStaff* unit) {
  // A head number of 0 in the staff record means the body number is looked up among the unique
  // models instead. A missing record gives class 0, and draw_chef_list draws no portrait when the
  // class lookup returns null.
  if (unit) return unit->f.look.model_class;
  const StaffInfo* s = staff_res[staff];
  if (!s) return 0;
  if (s->head) {
    const ModelHeadInfo* h = model_res.get_head(s->head);
    return h ? h->model_class : 0;
  }
  const ModelUniqueInfo* u = model_res.get_unique(s->body);
  return u ? u->model_class : 0;
}

// Classes 2 and 3 have their own flags and all other values share "usa". A null firm gives null,
// which the caller takes as no flag to draw.
const char* cuisine_flag(const Firm* f) {
  if (!f) return nullptr;
  return f->cuisine_class == 2 ? "french" : f->cuisine_class == 3 ? "italian" : "usa";
}

}  // namespace

// ---- the rankings' records -----------------------------------------------------------------------

u16 RepoList::chef_at(i32 rank) {
  // Ranks count from 1, as the row loops do. A rank without an entry returns 0, which the callers
  // treat as an empty row.
  const u16* s = pop_rank.get_chef(rank);
  return s ? *s : 0;
}

u16 RepoList::recipe_at(i32 rank) {
  const u16* r = pop_rank.get_recipe(rank);
  return r ? *r : 0;
}

// The count is read from the live chef unit, so a chef who is not employed has 0 achievements
// here. The cast is needed because as_chef is called through a non-const pointer; nothing is
// modified.
i32 RepoList::chef_achievements(u16 staff) {
  const u16 unit = pop_rank.get_unit(staff);
  const Unit* u = unit ? unit_array[unit] : nullptr;
  const UnitChef* c = u ? const_cast<Unit*>(u)->as_chef() : nullptr;
  return c ? i32(c->c.history_count) : 0;
}

i32 RepoList::recipe_achievements(u16 recipe) {
  const Recipe* r = pop_rank.get_recipe_object(recipe);
  return r ? r->history_count() : 0;
}

// The first table entry whose name occurs anywhere in the text decides, so table order matters
// when several names match. Blank names are skipped because strstr finds an empty string in every
// text. A match of some other kind ends the search with no icon.
const char* RepoList::award_icon(const char* text) {
  if (!text) return nullptr;
  for (i32 i = 1; i <= cook_cont_name_res.count(); ++i) {
    const CookContName& c = cook_cont_name_res[i];
    if (!c.name[0] || !std::strstr(text, c.name)) continue;
    switch (c.kind) {
      case 1:
        return "medal";
      case 2:
        return "plaque";
      case 3:
        return "trophy";
      default:
        return nullptr;
    }
  }
  return nullptr;
}

// A name of exactly kRecipeNameKeep bytes stays whole; one byte more and it is cut to that length
// with three dots added. The flag tells write_food_list to offer the full name as help text, and
// callers that don't need it can pass null.
std::string RepoList::shown_recipe_name(const char* name, bool* cut) {
  const std::string whole = name ? name : "";
  const bool too_long = whole.size() > kRecipeNameKeep;
  if (cut) *cut = too_long;
  return too_long ? whole.substr(0, kRecipeNameKeep) + "..." : whole;
}

// Three rows fit the list, so n - 2 is the number of rows that can stand at the top: 10 chefs give
// 8. Resetting the selection keeps an earlier choice from pointing into the new rows.
void RepoList::select_star_chefs() {
  const i32 n = std::min<i32>(pop_rank.chef_count(), kMaxChefRows);
  make_row_buttons(chef_rows, n, i16(x0() + 80), i16(y0() + 104), "chflstDa", "chflstLi", "chflstD", "chflstO");
  ranking_scroll.set_range(0, n < 3 ? 0 : n - 2, 0);
  selected_chef = 0;
}

// Fifteen rows of 16 pixels fit here, so n - 14 counts the possible top rows: 20 recipes give 6,
// and fewer than 15 give 0.
void RepoList::select_popular_food() {
  const i32 n = std::min<i32>(pop_rank.recipe_count(), kMaxFoodRows);
  make_row_buttons(food_rows, n, i16(x0() + 80), i16(y0() + 120), "fdlstDa", "fdlstLi", "fdlstD", "fdlstO");
  ranking_scroll.set_range(0, n < 15 ? 0 : n - 14, 0);
  selected_food = 0;
}

// ---- star chefs ----------------------------------------------------------------------------------

void RepoList::draw_chef_list() {
  const i16 ox = x0(), oy = y0();
  ranking_scroll.paint(1);
  detail_scroll.paint(1);
  view_2d.put_frame(i16(ox + 336), i16(oy + 104), i16(ox + 592), i16(oy + 368), "achieve", bitmaps, kRankOpaque);
  const i32 s = ranking_scroll.pos;
  for (i32 i = 1; i <= i32(chef_rows.size()); ++i) {
    Button2D& b = *chef_rows[size_t(i - 1)];
    // Rows are 88 pixels apart and shift up by the scroll position. With s = 2, row 3 lands at 104
    // and row 5 at 280, while row 6 reaches 368 and is hidden.
    const i16 y = i16(104 + 88 * (i - 1 - s));
    if (y < 104 || y >= 368) {
      // ranking_input skips disabled buttons, so this keeps a scrolled-out row from taking clicks
      // at its old place. Drawing therefore decides which rows can be picked.
      b.disable();
      continue;
    }
    // Moves the button to its row's place while keeping its width and height.
    b.set_rect(i16(ox + 80), i16(oy + y), i16(ox + 80 + (b.x2 - b.x1)), i16(oy + y + (b.y2 - b.y1)));
    b.enable();
    b.paint(1);
    const u16 staff = chef_at(i);
    if (!staff) continue;
    const UnitStaff* unit = ranked_unit(staff);
    if (const ModelClassInfo* c = model_res.get_model_class(portrait_class(staff, unit)))
      rank_put(i16(ox + 88), i16(oy + y + 8), c->name, faces);
    const i32 fame = std::clamp<i32>(pop_rank.chef_popularity(staff), 0, 100);
    // The gauge is 79 pixels wide at full popularity, and 50 gives 39 by integer division.
    // Popularity 1 gives width 0, which must be skipped: width - 1 would then be -1, the value
    // rank_put uses when no limit is given.
    const i32 width = 79 * fame / 100;
    if (width > 0) rank_put(i16(ox + 224), i16(oy + y + 33), "guage", bitmaps, i16(width - 1), 7);
    if (unit)
      if (const char* flag = cuisine_flag(unit->get_firm())) rank_put(i16(ox + 277), i16(oy + y + 57), flag);
  }
  if (!selected_chef) return;
  const u16 staff = chef_at(selected_chef);
  // Achievements come from the chef's unit, so the detail box stays empty for a chef who is not
  // employed.
  if (!staff || !ranked_unit(staff)) return;
  const i32 t = detail_scroll.pos;
  for (i32 k = 1; k <= chef_achievements(staff); ++k) {
    // d is the slot in the detail box, counted from 0 after scrolling. Three slots of 88 pixels
    // fit: with t = 1, achievements 2 to 4 take slots 0 to 2.
    const i32 d = k - 1 - t;
    const char* text = pop_rank.chef_figure(staff, k);
    if (d < 0 || d > 2 || !text) continue;
    rank_put(i16(ox + 341), i16(oy + 109 + 88 * d), "preview");
    // The icon goes to the same place as the "preview" background, so it has to be drawn after it.
    if (const char* icon = award_icon(text)) rank_put(i16(ox + 341), i16(oy + 109 + 88 * d), icon);
    view_2d.put_line(i16(ox + 341), i16(oy + 184 + 88 * d), i16(ox + 589), i16(oy + 184 + 88 * d), kRankLine,
                     kRankLine);
  }
}

// Writes the text over what draw_chef_list paints, using the same row and slot arithmetic; a
// change of spacing must be made in both. It also sets the range of the detail scroller, because
// the achievement count is known here.
void RepoList::write_chef_list() {
  const i16 ox = x0(), oy = y0();
  font_verdana_12_bold.put(i16(ox + 72), i16(oy + 74), txt_basic.text_report_22(), kBlack);
  font_verdana_10_bold.put(i16(ox + 414), i16(oy + 86), txt_new2.text_report_2(), kWhite);
  const i32 s = ranking_scroll.pos;
  for (i32 i = 1; i <= i32(chef_rows.size()); ++i) {
    const i16 y = i16(oy + 104 + 88 * (i - 1 - s));
    if (y < oy + 104 || y >= oy + 368) continue;
    const u16 staff = chef_at(i);
    if (!staff) continue;
    const ColorRGBA colour = i == selected_chef ? kBlack : kWhite;
    const UnitStaff* unit = ranked_unit(staff);
    const StaffInfo* record = staff_res[staff];
    font_verdana_10_bold.put_centre(i16(ox + 152), i16(y + 10), i16(ox + 175), i16(y + 22), misc.format_int(i, 1),
                                    kBlack);
    // An employed chef's name and age come from the unit, otherwise from the staff record. If
    // neither exists, the name is blank and the age is 0.
    const char* name = unit ? unit->get_name() : record ? record->full_name : "";
    font_verdana_10_bold.put_centre(i16(ox + 185), i16(y + 10), i16(ox + 305), i16(y + 22), name, kBlack);
    font_verdana_10_bold.put(i16(ox + 154), i16(y + 30), txt_basic.text_report_24(), colour);
    font_verdana_10_bold.put(i16(ox + 154), i16(y + 62), txt_basic.text_report_26(), colour);
    const i16 age = unit ? unit->get_age(true) : record ? i16(record->age) : 0;
    font_verdana_10_bold.put(i16(ox + 184), i16(y + 62), misc.format_short(age, 1), colour);
    if (unit) {
      font_verdana_10_bold.put(i16(ox + 154), i16(y + 46), txt_basic.text_report_176(), colour);
      if (const Firm* f = unit->get_firm())
        font_verdana_10_bold.put(i16(ox + 231), i16(y + 46), f->get_name(), colour, i16(ox + 301));
    }
  }
  const u16 staff = selected_chef ? chef_at(selected_chef) : 0;
  if (!staff || !ranked_unit(staff)) {
    detail_scroll.set_last(0);
    return;
  }
  const i32 count = chef_achievements(staff);
  // Three achievements fit, so scrolling starts at four. The value count - 2 is the number of
  // possible top entries: five achievements give 3.
  detail_scroll.set_last(count >= 4 ? count - 2 : 0);
  const i32 t = detail_scroll.pos;
  for (i32 k = 1; k <= count; ++k) {
    const i32 d = k - 1 - t;
    const char* text = pop_rank.chef_figure(staff, k);
    if (d < 0 || d > 2 || !text) continue;
    font_verdana_10.put_paragraph(i16(ox + 414), i16(oy + 114 + 88 * d), i16(ox + 584), i16(oy + 172 + 88 * d), text,
                                  kBlack, 0);
  }
}

// ---- popular food ------------------------------------------------------------------------------------

void RepoList::draw_food_list() {
  const i16 ox = x0(), oy = y0();
  ranking_scroll.paint(1);
  detail_scroll.paint(1);
  view_2d.put_frame(i16(ox + 336), i16(oy + 104), i16(ox + 592), i16(oy + 368), "achieve", bitmaps, kRankOpaque);
  rank_put(i16(ox + 80), i16(oy + 104), "fdLstHe");
  const i32 s = ranking_scroll.pos;
  for (i32 i = 1; i <= i32(food_rows.size()); ++i) {
    Button2D& b = *food_rows[size_t(i - 1)];
    // Row 1 starts at 120, below the table header, and fifteen rows fit before 360. With s = 5,
    // row 6 is the first visible row and row 20 the last, at 344.
    const i16 y = i16(120 + 16 * (i - 1 - s));
    if (y < 120 || y >= 360) {
      b.disable();
      continue;
    }
    b.set_rect(i16(ox + 80), i16(oy + y), i16(ox + 80 + (b.x2 - b.x1)), i16(oy + y + (b.y2 - b.y1)));
    b.enable();
    b.paint(1);
  }
  if (!selected_food) return;
  const u16 recipe = recipe_at(selected_food);
  const Recipe* r = recipe ? pop_rank.get_recipe_object(recipe) : nullptr;
  // The picture and the rating bar are drawn only for a recipe that still resolves and has at
  // least one history entry.
  if (!r || r->history_count() < 1) return;
  rank_put(i16(ox + 341), i16(oy + 109), "preview");
  // The id is checked first because it indexes the recipe table for the picture's name.
  if (recipe_res.has_id(r->catalogue_id))
    rank_put(i16(ox + 345), i16(oy + 120), recipe_res[r->catalogue_id].code, pictures);
  view_2d.put_line(i16(ox + 341), i16(oy + 184), i16(ox + 589), i16(oy + 184), kRankLine, kRankLine);
  rank_put(i16(ox + 414), i16(oy + 158), "popBarBg");
  // The full bar is 111 pixels, so a rating of 80 fills 88. The clamp keeps the bar inside its
  // background, and a width of 0 draws nothing. The help text over the bar gives the clamped
  // number.
  const i32 rating = std::clamp<i32>(pop_rank.recipe_rating(recipe), 0, 100);
  if (const i32 width = 111 * rating / 100; width > 0)
    rank_put(i16(ox + 415), i16(oy + 159), "popBar", bitmaps, i16(width - 1), 7);
  help.set_help_text(i16(ox + 414), i16(oy + 158), i16(ox + 527), i16(oy + 168), misc.format_int(rating, 3), "");
}

void RepoList::write_food_list() {
  const i16 ox = x0(), oy = y0();
  font_verdana_12_bold.put(i16(ox + 72), i16(oy + 74), txt_basic.text_report_148(), kBlack);
  font_verdana_10_bold.put(i16(ox + 414), i16(oy + 86), txt_basic.text_report_149(), kWhite);
  font_verdana_10_bold.put_centre(i16(ox + 80), i16(oy + 103), i16(ox + 119), i16(oy + 119),
                                  txt_basic.text_report_150(), kWhite);
  font_verdana_10_bold.put_centre(i16(ox + 119), i16(oy + 103), i16(ox + 312), i16(oy + 119),
                                  txt_basic.text_report_151(), kWhite);
  const i32 s = ranking_scroll.pos;
  for (i32 i = 1; i <= i32(food_rows.size()); ++i) {
    const i16 y = i16(oy + 120 + 16 * (i - 1 - s));
    if (y < oy + 120 || y >= oy + 360) continue;
    const ColorRGBA colour = i == selected_food ? kBlack : kWhite;
    // The rank is written before the recipe is looked up, so a row whose recipe is missing still
    // shows its number.
    font_verdana_10.put_centre(i16(ox + 80), y, i16(ox + 119), i16(y + 16), misc.format_int(i, 1), colour);
    const u16 recipe = recipe_at(i);
    const Recipe* r = recipe ? pop_rank.get_recipe_object(recipe) : nullptr;
    if (!r) continue;
    bool cut = false;
    const std::string shown = shown_recipe_name(r->name, &cut);
    font_verdana_10.put(i16(ox + 124), i16(y + 2), shown.c_str(), colour, i16(ox + 309));
    // Only a shortened name gets help text, which carries the full name over that row.
    if (cut) help.set_help_text(i16(ox + 119), y, i16(ox + 222), i16(y + 16), txt_help.text_chefin_3(), r->name);
  }
  if (!selected_food) {
    detail_scroll.set_last(0);
    return;
  }
  font_verdana_10_bold.put(i16(ox + 414), i16(oy + 142), txt_basic.text_report_152(), kBlack);
  const u16 recipe = recipe_at(selected_food);
  const Recipe* r = recipe ? pop_rank.get_recipe_object(recipe) : nullptr;
  if (!r) {
    detail_scroll.set_last(0);
    return;
  }
  const i32 count = r->history_count();
  // Four history entries fit here, against three on the chefs' page, so scrolling starts at five:
  // six entries give 3 possible top entries.
  detail_scroll.set_last(count >= 5 ? count - 3 : 0);
  const i32 t = detail_scroll.pos;
  for (i32 k = 1; k <= count; ++k) {
    const i32 d = k - 1 - t;
    const char* text = r->get_history(k);
    if (d < 0 || d > 3 || !text) continue;
    font_verdana_10.put_paragraph(i16(ox + 356), i16(oy + 202 + 40 * d), i16(ox + 566), i16(oy + 227 + 40 * d), text,
                                  kBlack, 0);
  }
}

// ---- input ----------------------------------------------------------------------------------------------

bool RepoList::ranking_input(bool food) {
  // Rows are tested before the two scrollers, and the first one hit takes the click. The pop loop
  // releases all rows, the clicked one included, so the push has to come after it. The stored
  // selection counts from 1, since 0 means none.
  auto& list = food ? food_rows : chef_rows;
  for (i32 i = 1; i <= i32(list.size()); ++i) {
    Button2D& b = *list[size_t(i - 1)];
    if (!b.enabled || b.detect() == 0) continue;
    for (auto& other : list) other->pop();
    b.push();
    (food ? selected_food : selected_chef) = i16(i);
    return true;
  }
  if (ranking_scroll.detect() != 0) return true;
  return detail_scroll.detect() != 0;
}
