// The staff panel's chef skill grid (cuisine by dish kind), the folding
// recipe-skill lists below it and the scroll-bar painter of the panel.
#include <cmath>
#include <vector>

#include "game/tables/recipe_res.h"
#include "game/tables/staff_res.h"
#include "play/panels/people/chef_in.h"
#include "play/panels/people/chef_in_util.h"
#include "play/panels/reports/vscroll_bar.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "world/firm/firm.h"
#include "world/unit/unit.h"
#include "world/unit/unit_chef.h"

using namespace chefin;

namespace {

// Shows how well a chef or a candidate cooks, first as a grid of bars and below it as recipe lists
// that fold by dish type. draw_skill_grid also decides the layout: the end of the grid sets
// skill_top and skill_rows, by which the lists are placed and scrolled. build_skill_lists gathers
// the recipes and gives each group a first line, and folding then only shifts these line numbers
// and leaves the rows alone. Images, texts and clicks all work from the same first_line, count and
// expanded values.
constexpr ColorRGBA kSkillWhite{255, 255, 255, 255};
constexpr i16 kLineH = 16;

// Indexed by dish type less one, in the same order as the bar images in the next table, so the two
// must be changed together.
constexpr const char* kTypeIcons[ChefIn::kSkillTypes] = {"bre",   "app",   "soup",  "main", "des",
                                                         "cHot",  "cIced", "cTea",  "cOth", "cFood",
                                                         "dCake", "dPast", "dSorb", "dOth", "dBev"};
constexpr const char* kTypeBars[ChefIn::kSkillTypes] = {"breBar",   "appBar",   "soupBar",  "mainBar", "desBar",
                                                        "cHotBar",  "cIcedBar", "cTeaBar",  "cOthBar", "cFoodBar",
                                                        "dCakeBar", "dPastBar", "dSorbBar", "dOthBar", "dBevBar"};
constexpr const char* kClassIcons[6] = {"usa", "french", "italian", "german", "coffee", "dessert"};

void put_skill_image(i16 x, i16 y, const char* name, const BmpRes* set) {
  view_2d.put_bitmap(x, y, name, set, kSkillWhite);
}

// A recipe's group: its default type, 0 for a recipe outside the catalogue
// or a type the tables do not offer.
i32 recipe_group(i32 recipe) {
  if (recipe <= 0 || !recipe_res.has_id(recipe)) return 0;
  const i32 t = recipe_res[recipe].default_type();
  // Callers take 0 as a sign to leave the recipe out, so types used as an index always start at 1.
  return RecipeRes::is_valid_type(t) ? t : 0;
}

// Destroys the old pair first, so it can be called again at each rebuild. Both buttons exist all
// the time, and draw_skill_lists enables the one that fits the group's state.
void make_fold_buttons(SkillList& l, BmpRes* set) {
  l.unfold_button.destroy();
  l.fold_button.destroy();
  l.unfold_button.create(0, 0, set, "listd_d", "listd_d", "listd_o", nullptr, 1, 0, 0, 1, 1, 0, 0, 0);
  l.fold_button.create(0, 0, set, "listu_d", "listu_d", "listu_o", nullptr, 1, 0, 0, 1, 1, 0, 0, 0);
}

// The range of the lists' scroll bar for that many lines.
void set_skill_range(ScrollBar2D& bar, i32 lines, i32 rows, bool keep) {
  if (lines > rows) {
    // With 14 lines and room for 10, the end is 14 - 9 = 5. If keep is false, a position of 8 is
    // brought down to 5.
    const i32 last = lines - (rows - 1);
    bar.set_range(0, last, keep ? bar.pos : (bar.pos > last ? last : bar.pos));
  } else {
    bar.set_range(0, 0, 0);
  }
}

}  // namespace

// ---- the skill grid ---------------------------------------------------------------

float ChefIn::grid_skill(i32 recipe_class, i32 type) {
  // Stays 0 when there is no such person or no skill is filled in. The result is held within 0 to
  // 100, so the bars cannot grow past their cells.
  float v = 0;
  if (view == VIEW_HIRE) {
    if (const StaffInfo* r = staff_res[cand_chef]) v = r->type_skill(recipe_class, type);
  } else if (UnitChef* ch = chef_at(sel_chef)) {
    ch->get_type_skill(recipe_class, type, v);
  }
  return v < 0 ? 0 : v > 100 ? 100 : v;
}

void ChefIn::draw_skill_grid() {
  Firm* f = viewed_firm();
  // On the hire page a pending candidate counts as nobody. Without a person the grid takes no
  // height, and the lists below move up.
  bool drawn = false;
  if (view == VIEW_HIRE)
    drawn = !cand_chef_pending && f && staff_res[cand_chef];
  else
    drawn = f && f->unit_count() >= 1 && chef_at(sel_chef);
  i16 y = 249;
  if (drawn) {
    const i32 types = RecipeRes::type_count(), classes = RecipeRes::class_count();
    for (i32 g = 1; g <= RecipeRes::class_group_count(); ++g) {
      put_skill_image(24, y, "cskRowT", bmp_chef);
      i16 x = 44;
      // Only the types of this group take a column, so the icons stand close together. The bars
      // below skip types by the same test, which keeps each one under its icon.
      for (i32 t = 1; t <= types && t <= kSkillTypes; ++t)
        if (RecipeRes::type_group(t) == g) put_skill_image(x, y, kTypeIcons[t - 1], bmp_chef), x = i16(x + 24);
      y = i16(y + kLineH);
      for (i32 k = 1; k <= classes && k <= 6; ++k) {
        if (RecipeRes::class_group(k) != g) continue;
        put_skill_image(24, y, k % 2 == 0 ? "cskRowD" : "cskRowL", bmp_chef);
        put_skill_image(24, y, kClassIcons[k - 1], bmp_chef);
        x = 44;
        for (i32 t = 1; t <= types && t <= kSkillTypes; ++t) {
          if (RecipeRes::type_group(t) != g) continue;
          const float fr = grid_skill(k, t) / 100.0f;
          // Full skill is 17 pixels; a width of 0 draws nothing.
          const i16 w = i16(std::trunc(17.0f * fr));
          if (w > 0)
            view_2d.put_bitmap(i16(x + 4), i16(y + 5), "CSKBARFU", bmp_chef, kSkillWhite, 0, 0, 0, 0, 0, i16(w - 1), 6,
                               0, i16(x + 4 + w - 1), i16(y + 11));
          x = i16(x + 24);
        }
        y = i16(y + kLineH);
      }
    }
  }
  put_skill_image(24, i16(y + 8), "LINE", bmp_chef);
  y = i16(y + kLineH);
  // The buttons and the scroll bar below need moving only when the grid's height has changed. With
  // no grid, y is 249 + 16 = 265.
  if (skill_top == y) return;
  skill_top = y;
  for (Button2D* b : {&btn_all_skills, &btn_menu_skills})
    b->set_rect(126, i16(y - 5), i16(126 + (b->x2 - b->x1)), i16(y - 5 + (b->y2 - b->y1)));
  sb_skills.set_rect(155, i16(y + 24), sb_skills.x2, lists_bottom);
  // Only whole lines count; a remainder under 16 pixels stays empty.
  skill_rows = i16((lists_bottom - (y + 24)) / kLineH);
}

// ---- the recipe-skill lists -------------------------------------------------------

void ChefIn::free_skill_lists() {
  // The row buttons are destroyed before their array is released, and the count is cleared so that
  // nothing indexes the missing rows.
  for (SkillList& l : skill_lists) {
    for (i32 i = 0; l.rows && i < l.count; ++i) l.rows[size_t(i)].button.destroy();
    l.rows.reset();
    l.count = 0;
  }
}

// Gathers the recipes of the chef on the main page or of the candidate on the hire page; in other
// views the lists end up empty. A missing chef, or one without a restaurant, returns early and
// leaves the old lists as they are.
void ChefIn::build_skill_lists() {
  UnitChef* ch = nullptr;
  const StaffInfo* cand = nullptr;
  if (view == VIEW_MAIN) {
    ch = chef_at(sel_chef);
    if (!ch || !ch->get_firm()) return;
  } else if (view == VIEW_HIRE && cand_chef != 0) {
    cand = staff_res[cand_chef];
  }
  // Reset before the lists are filled; the end is corrected below as the groups are added.
  sb_skills.set_range(0, 1, 0);
  skill_line_count = 0;
  free_skill_lists();
  for (SkillList& l : skill_lists) {
    make_fold_buttons(l, bmp_chef);
    l.expanded = 0;
  }

  // The entries of the source, as (recipe, skill) of a known group.
  Firm* menu_of = ch && skill_filter == 2 ? viewed_firm() : nullptr;
  struct Entry {
    i32 recipe, type;
    float skill;
  };
  std::vector<Entry> entries;
  if (ch) {
    for (i32 p = 1; p <= ch->skill_entry_count(); ++p) {
      const ChefSpecialty* e = ch->get_skill_entry(p);
      if (!e || !ch->is_skill_entry_listed(p)) continue;
      const i32 type = recipe_group(e->recipe_id);
      if (!type || (menu_of && !skill_entry_type(*ch, p, menu_of))) continue;
      entries.push_back({e->recipe_id, type, e->skill});
    }
  } else if (cand) {
    // A candidate's recipes end at the first 0, even if the table has room for more.
    for (i32 i = 0; i < StaffInfo::kSpecialties && cand->specialty_recipe[i] != 0; ++i)
      if (const i32 type = recipe_group(cand->specialty_recipe[i]))
        entries.push_back({cand->specialty_recipe[i], type, cand->specialty_skill[i]});
  }
  // A first pass only counts, so that each group's rows can be allocated in one piece before they
  // are filled.
  for (const Entry& e : entries) ++skill_lists[e.type - 1].count;
  for (i32 t = 1; t <= kSkillTypes; ++t) {
    SkillList& l = skill_lists[t - 1];
    if (l.count > 0) l.rows = std::make_unique<SkillRow[]>(size_t(l.count));
    i32 n = 0;
    for (const Entry& e : entries) {
      if (e.type != t) continue;
      SkillRow& row = l.rows[size_t(n)];
      row.button.create(0, 0, bmp_chef, n % 2 == 0 ? "rskdark" : "rsklight", "libox_d", "libox_o", nullptr, 0, 0, 0, 1,
                        1, 0, 0, 0);
      row.recipe = i16(e.recipe);
      // The skill is held within 0 to 100 and its fraction dropped, which draw_skill_lists relies
      // on for the height of the bar.
      row.skill = i16(std::trunc(e.skill < 0 ? 0 : e.skill > 100 ? 100 : e.skill));
      ++n;
    }
    // Headers: the first non-empty group on line 0, each next one line on.
    const i16 before = t > 1 ? skill_lists[t - 2].first_line : i16(-1);
    if (t == 1)
      l.first_line = i16(l.count ? 0 : -1);
    else
      l.first_line = i16(l.count ? before + 1 : before);
    if (l.count) ++skill_line_count;
  }
  // Every group unfolded.
  for (i32 t = 1; t <= kSkillTypes; ++t) {
    SkillList& l = skill_lists[t - 1];
    skill_line_count = i16(skill_line_count + l.count);
    for (i32 later = t + 1; later <= kSkillTypes; ++later)
      skill_lists[later - 1].first_line = i16(skill_lists[later - 1].first_line + l.count);
    l.expanded = 1;
    sb_skills.set_last(skill_line_count > skill_rows ? skill_line_count - (skill_rows - 1) : 0);
  }
}

// Places the buttons as well as drawing them, so clicks match what was last painted. Rows and
// headers outside the visible lines are disabled.
void ChefIn::draw_skill_lists() {
  if (view == VIEW_MAIN && !chef_at(sel_chef)) return;
  sb_skills.paint(7);
  const i32 p = sb_skills.pos;
  // bottom is the top edge of the last visible line, not the lower end of the list.
  const i16 top = i16(skill_top + 24), bottom = i16(skill_top + 24 + (skill_rows - 1) * kLineH);
  for (SkillList& l : skill_lists) {
    for (i32 j = 0; l.expanded && j < l.count; ++j) {
      SkillRow& row = l.rows[size_t(j)];
      // The extra 1 leaves room for the group's own header, which stands on first_line.
      const i16 y1 = i16(top + (l.first_line + 1 + j - p) * kLineH);
      row.button.set_rect(24, y1, 151, i16(y1 + kLineH));
      if (y1 < top || y1 > bottom) {
        row.button.disable();
        continue;
      }
      row.button.enable();
      row.button.paint(7);
      const float f = 1.0f - float(row.skill) / 100.0f;
      // The bar is put lower as the skill falls: 100 gives 0 pixels, 50 gives 5 and 0 gives 10.
      const i16 k = i16(std::trunc(10.0f * f));
      view_2d.put_bitmap(i16(row.button.x1 + 3), i16(y1 + 3 + k), "SBAR_P", bmp_chef, kSkillWhite, 0, 0, 0, -1, k);
    }
    const i32 h = l.first_line - p;
    const i16 hy = i16(skill_top + 24 + h * kLineH);
    // Both buttons get the same place, because either may be the one shown after the next click.
    for (Button2D* b : {&l.fold_button, &l.unfold_button})
      b->set_rect(141, i16(skill_top + 28 + h * kLineH), 148, i16(skill_top + 35 + h * kLineH));
    if (h < 0 || h > skill_rows - 1 || l.count == 0) {
      l.fold_button.disable(), l.unfold_button.disable();
      continue;
    }
    put_skill_image(24, hy, "rskBar", bmp_chef);
    // The group's number comes from its place in the array, as the loop itself carries no index.
    const i32 t = i32(&l - skill_lists) + 1;
    put_skill_image(24, hy, kTypeBars[t - 1], bmp_chef);
    Button2D& shown = l.expanded ? l.fold_button : l.unfold_button;
    (l.expanded ? l.unfold_button : l.fold_button).disable();
    shown.enable();
    shown.paint(7);
  }
}

// Repeats the visibility tests of draw_skill_lists by line number, so a name appears only where
// its row or header was drawn.
void ChefIn::draw_skill_texts() {
  if (view == VIEW_MAIN && !chef_at(sel_chef)) return;
  const i32 p = sb_skills.pos;
  for (i32 t = 1; t <= kSkillTypes; ++t) {
    const SkillList& l = skill_lists[t - 1];
    if (l.count == 0) continue;
    const i32 h = l.first_line - p;
    // A type outside the table gets no name, though its header image is still drawn.
    if (h >= 0 && h <= skill_rows - 1 && t <= recipe_res.type_table_count())
      put_text(font_verdana_10_bold, 39, i16(skill_top + 25 + h * kLineH), recipe_res.get_type(t).name, 139);
    for (i32 j = 0; l.expanded && j < l.count; ++j) {
      const i32 line = l.first_line + 1 + j - p;
      const i32 recipe = l.rows[size_t(j)].recipe;
      if (line < 0 || line > skill_rows - 1 || !recipe_res.has_id(recipe)) continue;
      put_text(font_verdana_10_bold, 39, i16(skill_top + 26 + line * kLineH), recipe_res[recipe].name, 149);
    }
  }
}

// Folds or unfolds a group when its button is hit. No row is created or destroyed; only the line
// numbers and the scroll range change.
bool ChefIn::detect_skill_lists() {
  if (sb_skills.detect()) return true;
  bool consumed = false;
  for (i32 t = 1; t <= kSkillTypes; ++t) {
    SkillList& l = skill_lists[t - 1];
    const bool fold = l.expanded != 0;
    if (!(fold ? l.fold_button : l.unfold_button).detect()) continue;
    // The header stays on show, so only the rows count. Folding a group of 3 in a list of 7 lines
    // leaves 4.
    skill_line_count = i16(skill_line_count + (fold ? -l.count : l.count));
    // Folding may lower the position to the new end; unfolding keeps it.
    set_skill_range(sb_skills, skill_line_count, skill_rows, !fold);
    l.expanded = fold ? 0 : 1;
    // Groups above the clicked one keep their lines; those below close the gap or make room.
    for (i32 later = t + 1; later <= kSkillTypes; ++later)
      skill_lists[later - 1].first_line = i16(skill_lists[later - 1].first_line + (fold ? -l.count : l.count));
    consumed = true;
  }
  return consumed;
}

// Hands the bar to the shared painter with this panel's form and images. A null bar counts as
// painted.
bool ChefIn::paint_scroll_bar(ScrollBar2D* bar, u8 layer) {
  if (!bar) return true;
  return draw_vscroll_bar(VScrollForm::chef, &chef_panel_res, *bar, layer);
}
