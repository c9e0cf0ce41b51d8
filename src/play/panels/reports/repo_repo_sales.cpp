// The sales page: what the selection sold in the period per recipe type,
// beverage type and set menu, its rows collected from the food menus, laid
// out every frame with the unsold items hidden, and the sales table's
// figures over them.
#include <algorithm>

#include "app/interface_texts.h"
#include "core/misc.h"
#include "game/game.h"
#include "game/help.h"
#include "game/tables/beverage_res.h"
#include "game/tables/recipe_res.h"
#include "play/panels/manage/recipe_in.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/reports/repo_in.h"
#include "play/panels/reports/repo_repo.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "world/firm/firm.h"
#include "world/firm/franchise.h"
#include "world/firm/group.h"
#include "world/food/food_menu.h"
#include "world/food/recipe_array.h"

namespace {

using menus::kBlack;
using menus::kWhite;

constexpr i32 kSalesV = RepoRepo::kSalesLines;

// A section's kind: recipe types up to the type count, then the two
// beverage types, then the set menus.
bool recipe_section(i32 k) { return k >= 1 && k < RepoRepo::kColdDrinks; }
bool beverage_section(i32 k) { return k == RepoRepo::kColdDrinks || k == RepoRepo::kHotDrinks; }

// What a row reads of one menu's item.
struct SalesItem {
  // sold, price and rating point into the menu's own records and not at copies, so an item is read
  // at once and not kept past a change of the menu.
  const u16* sold = nullptr;
  const float* price = nullptr;
  const u8* rating = nullptr;  // none for beverages
  float cost = 0;
  const char* name = "";
};

FoodMenu* sales_menu_of(const Firm& f) {
  return food_menu_array.is_deleted(f.food_menu_recno) ? nullptr : food_menu_array[f.food_menu_recno];
}

// The item of a menu in section k, by its position on the menu or by its
// recipe record, beverage id or set-menu item; false when the item, its
// recipe or its beverage record is gone.
bool menu_item(FoodMenu& menu, i32 k, i32 key, bool by_id, SalesItem& out) {
  if (recipe_section(k)) {
    const FoodMenuDish* d = menu.get_dish(by_id ? menu.find_dish(u16(key)) : key);
    if (!d || recipe_array.is_deleted(d->recipe)) return false;
    const Recipe* r = recipe_array[d->recipe];
    if (!r || !recipe_res.has_id(r->catalogue_id)) return false;
    const RecipeInfo& info = recipe_res[r->catalogue_id];
    out = {d->sold, d->average_price, d->rating, r->ingredient_cost(),
           info.display_name[0] ? info.display_name : info.name};
    return true;
  }
  if (beverage_section(k)) {
    const FoodMenuBeverage* b = menu.get_beverage(by_id ? menu.find_beverage(u16(key)) : key);
    if (!b || !beverage_res.has_id(b->id)) return false;
    const BeverageInfo& info = beverage_res[b->id];
    // The null rating marks a beverage, and draw_sales_page tests it before drawing stars.
    out = {b->sold, b->average_price, nullptr, info.cost, info.name};
    return true;
  }
  // In a merged view every restaurant with a menu adds two rows, so three of them give items 1 to
  // 6. Items 3 to 6 are turned away here, which keeps them off the page and out of the totals;
  // items 1 and 2 already sum the whole selection.
  if (key != 1 && key != 2) return false;
  // Item 1 is the menu's second set menu, item 2 its first.
  const FoodMenuSection* s = menu.section(key == 1 ? FoodMenu::kDinner : FoodMenu::kLunch);
  out = {s->customers, s->amount, s->rating, s->ingredient_cost_total(),
         key == 1 ? txt_basic.text_report_178() : txt_basic.text_report_179()};
  return true;
}

// Whether a restaurant's menu counts in section k of an aggregate.
bool firm_in_section(const Firm& f, i32 k) {
  // A recipe section belongs to one group of cuisines, so restaurants of other groups are left
  // out. Beverages and set menus count for every cuisine.
  return !recipe_section(k) || RecipeRes::class_group(f.cuisine_class) == RecipeRes::type_group(k);
}

const char* section_name(i32 k) {
  if (k == RepoRepo::kMenuSections) return txt_basic.text_report_177();
  return k <= recipe_res.type_table_count() ? recipe_res.get_type(k).name : "";
}

// The edges are offsets from the panel's left side. write_sales_table uses the same pair for the
// help area and for centring the figures, so a change moves both.
struct SalesColumn {
  i16 x1, x2;
  const char* help;
};
constexpr SalesColumn kSalesColumns[6] = {{80, 248, "RSRName"},   {248, 336, "RSRQual"}, {336, 383, "RSRQuan"},
                                          {383, 457, "RSRPrice"}, {457, 519, "RSRPro"},  {519, 592, "RSRTPro"}};

}  // namespace

// Orders by quantity in the period, largest first: 12 sold comes before 5, and equal quantities
// return 0. A comparator gets just two rows, so it reads the section from the panel's
// sorting_section, which must be set before the sort.
int compare_recipe_rows(const SalesRow* a, const SalesRow* b) {
  const RepoRepo& p = report_report_panel;
  const i32 qa = p.row_quantity(*a, p.sorting_section), qb = p.row_quantity(*b, p.sorting_section);
  return qa > qb ? -1 : qa < qb ? 1 : 0;
}

int compare_beverage_rows(const SalesRow* a, const SalesRow* b) { return compare_recipe_rows(a, b); }

// ---- the rows ------------------------------------------------------------------------

Firm* RepoRepo::row_firm(const SalesRow& row) const {
  // The report's kind decides how a row is read. A single restaurant ignores the row and uses the
  // window's position, a franchise uses both of the row's numbers, and otherwise the restaurant
  // number counts within the company. Rows fit only the kind they were built for, so a change of
  // kind needs build_sales_rows again.
  PlayerGroup* company = player_company();
  if (!company) return nullptr;
  const RepoIn& w = report_panel;
  if (w.kind == RepoIn::restaurant_kind) return company->get_firm(w.position);
  if (w.kind == RepoIn::franchise_kind)
    return franchise_array.is_deleted(row.franchise) ? nullptr
                                                     : franchise_array[row.franchise]->get_firm(row.restaurant);
  return company->get_firm(row.restaurant);
}

// A row's item is a position on one restaurant's menu and means nothing on another's. This turns
// it into the recipe or beverage number that can be matched across menus, or 0 when the
// restaurant, menu or item is gone. Set-menu items are numbered alike everywhere.
i32 RepoRepo::row_item_id(const SalesRow& row, i32 section) const {
  if (section == kMenuSections) return row.item;
  Firm* f = row_firm(row);
  FoodMenu* m = f ? sales_menu_of(*f) : nullptr;
  if (!m) return 0;
  if (recipe_section(section)) {
    const FoodMenuDish* d = m->get_dish(row.item);
    return d ? d->recipe : 0;
  }
  const FoodMenuBeverage* b = m->get_beverage(row.item);
  return b ? b->id : 0;
}

i32 RepoRepo::row_quantity(const SalesRow& row, i32 section) const {
  if (report_panel.kind != RepoIn::restaurant_kind) return total_quantity(row_item_id(row, section), section);
  Firm* f = row_firm(row);
  FoodMenu* m = f ? sales_menu_of(*f) : nullptr;
  SalesItem item;
  return m && menu_item(*m, section, row.item, false, item) ? period_sum(item.sold) : 0;
}

SalesRow* RepoRepo::sales_row(i32 section, i32 position) const {
  if (section < 1 || section > kSections) return nullptr;
  const auto& rows = sections[size_t(section - 1)].rows;
  return position >= 1 && position <= i32(rows.size()) ? rows[size_t(position - 1)].get() : nullptr;
}

void RepoRepo::clear_sales_rows() {
  for (SalesSection& s : sections) {
    while (!s.rows.empty()) {
      s.rows.back()->button.destroy();
      s.rows.pop_back();
    }
    s.first_line = 0;
  }
}

bool RepoRepo::section_holds(i32 section, i32 id) const {
  for (const auto& r : sections[size_t(section - 1)].rows)
    if (row_item_id(*r, section) == id) return true;
  return false;
}

// Adds rows for one restaurant's dishes, beverages and set menus. With merge set, a dish or
// beverage that an earlier restaurant already brought is skipped, so the row keeps that first
// restaurant's position and the aggregates add the others. A restaurant without a menu adds
// nothing.
void RepoRepo::add_firm_sales_rows(Firm& firm, u16 position, u16 franchise, bool merge) {
  FoodMenu* menu = sales_menu_of(firm);
  if (!menu) return;
  auto add = [&](i32 k, i32 item) {
    auto row = std::make_unique<SalesRow>();
    row->item = u16(item), row->franchise = franchise, row->restaurant = position;
    sections[size_t(k - 1)].rows.push_back(std::move(row));
  };
  const i32 types = RecipeRes::type_count();
  const i32 group = RecipeRes::class_group(firm.cuisine_class);
  for (i32 d = 1; d <= menu->dish_count(); ++d) {
    const FoodMenuDish* dish = menu->get_dish(d);
    if (!dish || recipe_array.is_deleted(dish->recipe)) continue;
    const Recipe* recipe = recipe_array[dish->recipe];
    if (!recipe || !recipe_res.has_id(recipe->catalogue_id)) continue;
    const RecipeInfo& info = recipe_res[recipe->catalogue_id];
    // A dish gets a row in each section whose type it has, so one dish can stand in several. The
    // limit below kColdDrinks keeps recipe types out of the beverage sections even if the type
    // count is larger.
    for (i32 k = 1; k <= types && k < kColdDrinks; ++k) {
      if (RecipeRes::type_group(k) != group || !info.find_type(k)) continue;
      if (merge && section_holds(k, dish->recipe)) continue;
      add(k, d);
    }
  }
  for (i32 k : {i32(kColdDrinks), i32(kHotDrinks)})
    for (i32 b = 1; b <= menu->beverage_count(); ++b) {
      const FoodMenuBeverage* bev = menu->get_beverage(b);
      if (!bev || !beverage_res.has_id(bev->id) || beverage_res[bev->id].recipe_type != k) continue;
      if (merge && section_holds(k, bev->id)) continue;
      add(k, b);
    }
  // The set menus: the position in the section is the item, so only the
  // first two rows are ever shown.
  SalesSection& menus = sections[kMenuSections - 1];
  for (int i = 0; i < 2; ++i) add(kMenuSections, i32(menus.rows.size()) + 1);
}

void RepoRepo::lay_out_sales_sections() {
  const i32 types = RecipeRes::type_count();
  i32 sections_before = 0, rows_before = 0;
  for (i32 k = 1; k <= kSections; ++k) {
    SalesSection& s = sections[size_t(k - 1)];
    if (s.rows.empty()) continue;
    // A first place for the head, one line for each earlier section and row: after a section of 3
    // rows the next starts at 1 + 3 = 4. draw_sales_page replaces it with the place counted from
    // sold rows and closing lines.
    s.first_line = i16(sections_before + rows_before);
    if (k < kMenuSections) {
      sorting_section = k;
      auto less = k <= types ? compare_recipe_rows : compare_beverage_rows;
      std::sort(s.rows.begin(), s.rows.end(),
                [less](const std::unique_ptr<SalesRow>& a, const std::unique_ptr<SalesRow>& b) {
                  return less(a.get(), b.get()) < 0;
                });
    }
    for (size_t i = 0; i < s.rows.size(); ++i) {
      const char* look = (i & 1) == 0 ? "srepoDa" : "srepoLi";
      Button2D& b = s.rows[i]->button;
      b.destroy();
      b.create(i16(x0() + 80), y0(), bitmaps, look, look, look, nullptr, 1, 0, 0, 1, 1, 0, 0, 0);
    }
    ++sections_before;
    rows_before += i32(s.rows.size());
  }
}

// Clears, collects and only then lays out, because the sort needs all the merged rows in place.
// Without a company the page stays empty.
void RepoRepo::build_sales_rows() {
  clear_sales_rows();
  take_company();
  RepoIn& w = report_panel;
  if (company) {
    const i16 count = company->firm_count();
    if (w.kind == RepoIn::restaurant_kind) {
      if (count > 0) {
        // A position past the end falls back to the last restaurant: 5 with 3 left becomes 3.
        if (w.position > count) w.position = count;
        if (Firm* f = company->get_firm(w.position)) add_firm_sales_rows(*f, u16(w.position), 0, false);
      }
    } else if (w.kind == RepoIn::franchise_kind) {
      if (!franchise_array.is_deleted(w.selected_franchise)) {
        const Franchise& fr = *franchise_array[w.selected_franchise];
        for (i32 p = 1; p <= fr.firm_count(); ++p)
          if (Firm* f = fr.get_firm(p)) add_firm_sales_rows(*f, u16(p), u16(w.selected_franchise), true);
      }
    } else {
      for (i32 p = 1; p <= count; ++p)
        if (Firm* f = company->get_firm(p)) add_firm_sales_rows(*f, u16(p), 0, true);
    }
    lay_out_sales_sections();
  }
  // No real line count is negative, so write_sales_table is sure to set the scroll range when it
  // next counts the lines.
  sales_line_count = -1;
}

// ---- the aggregates over the selection --------------------------------------------------

namespace {

// Each item of the selection's restaurants that matches (item, section).
template <class Fn>
void for_each_sales_match(const RepoRepo& p, i32 item, i32 k, Fn&& fn) {
  // A single restaurant needs no sum. The aggregates give 0 there, and callers read the row's own
  // item instead.
  if (report_panel.kind == RepoIn::restaurant_kind) return;
  for (Firm* f : p.selection_firms()) {
    FoodMenu* m = sales_menu_of(*f);
    SalesItem it;
    // Matches by id, because the same dish can stand at different positions on different menus.
    if (m && firm_in_section(*f, k) && menu_item(*m, k, item, true, it)) fn(it);
  }
}

}  // namespace

i32 RepoRepo::total_quantity(i32 item, i32 section) const {
  i32 total = 0;
  for_each_sales_match(*this, item, section, [&](const SalesItem& it) { total += period_sum(it.sold); });
  return total;
}

// Each selling restaurant weighs the same however much it sold: period values of 4 and 6 from two
// of them give 5. The divisor counts restaurants with sales in the period, and with none the
// result is 0 and no division takes place.
float RepoRepo::average_price(i32 item, i32 section) const {
  float sum = 0;
  i32 sold = 0;
  for_each_sales_match(*this, item, section, [&](const SalesItem& it) {
    sum += period_value(it.price, true, true);
    if (period_sum(it.sold) != 0) ++sold;
  });
  return sold > 0 ? sum / float(sold) : 0.0f;
}

float RepoRepo::average_rating(i32 item, i32 section) const {
  // Beverage items carry no rating pointer, so this return must come before the loop hands one to
  // period_rating.
  if (beverage_section(section)) return 0;
  float sum = 0;
  i32 sold = 0;
  for_each_sales_match(*this, item, section, [&](const SalesItem& it) {
    sum += period_rating(it.rating, true, false);
    if (period_sum(it.sold) != 0) ++sold;
  });
  return sold > 0 ? sum / float(sold) : 0.0f;
}

// Returns false and leaves out untouched when the restaurant, its menu or the item is gone. Name
// and cost come from the row's own restaurant even in a merged view, while quantity and price then
// cover the whole selection.
bool RepoRepo::sales_figures(const SalesRow& row, i32 section, SalesFigures& out) const {
  Firm* firm = row_firm(row);
  FoodMenu* menu = firm ? sales_menu_of(*firm) : nullptr;
  SalesItem item;
  if (!menu || !menu_item(*menu, section, row.item, false, item)) return false;
  const bool one = report_panel.kind == RepoIn::restaurant_kind;
  const i32 id = one ? 0 : row_item_id(row, section);
  out.name = item.name;
  out.quantity = one ? period_sum(item.sold) : total_quantity(id, section);
  out.price = one ? period_value(item.price, true, true) : average_price(id, section);
  out.cost = item.cost;
  // With 10 sold at a price of 5 and a cost of 2, the unit profit is 3 and the profit 30. A merged
  // row uses the total quantity and the average price here and does not add up each restaurant's
  // profit.
  out.unit_profit = out.price - out.cost;
  out.profit = float(out.quantity) * out.unit_profit;
  return true;
}

// ---- the image layer ---------------------------------------------------------------------

void RepoRepo::draw_sales_page() {
  // Places the table by counting lines, of which the first s are scrolled off the top. It also
  // stores each section's first_line for write_sales_table, so the images must be drawn before the
  // text.
  const i16 ox = x0(), oy = y0();
  view_2d.put_bitmap(i16(ox + 80), i16(oy + 112), "srepoTi", bitmaps, kWhite);
  view_2d.put_frame(i16(ox + 80), i16(oy + 344), i16(ox + 600), i16(oy + 368), "srepoTo", bitmaps, kWhite);
  sales_scroll.enable();
  sales_scroll.paint(7);
  const bool one = report_panel.kind == RepoIn::restaurant_kind;
  const i32 s = sales_scroll.pos;
  const i16 last_y = kFirstLineY + kLineHeight * (kSalesV - 1);
  i32 shown_sections = 0, lines = 0;
  for (i32 k = 1; k <= kSections; ++k) {
    SalesSection& sec = sections[size_t(k - 1)];
    const i32 f = shown_sections + lines;
    sec.first_line = i16(f);
    i32 n = 1;
    for (auto& row : sec.rows) {
      Firm* firm = row_firm(*row);
      FoodMenu* menu = firm ? sales_menu_of(*firm) : nullptr;
      if (!menu) return;  // its restaurant is gone: the next rebuild drops it
      SalesItem item;
      if (!menu_item(*menu, k, row->item, false, item)) continue;
      const i32 q = one ? period_sum(item.sold) : total_quantity(row_item_id(*row, k), k);
      // An unsold item takes no line: n stays as it is, and the next sold row closes the gap.
      if (q == 0) continue;
      Button2D& b = row->button;
      const i16 y = i16(kFirstLineY + kLineHeight * (f + n - s));
      b.set_rect(b.x1, i16(oy + y), -1, -1);
      // The shade follows the shown line and not the row's index, so the stripes still alternate
      // when unsold rows drop out.
      const char* look = (n & 1) ? "srepoDa" : "srepoLi";
      for (int slot : {Button2D::kUp, Button2D::kPushed, Button2D::kHover}) b.set_image(slot, look, kWhite);
      if (y >= kFirstLineY && y <= last_y) {
        b.enable();
        b.paint(7);
        if (item.rating) {
          const float rating =
              one ? period_rating(item.rating, true, k != kMenuSections) : average_rating(row_item_id(*row, k), k);
          bool half = false;
          const float stars = Game::rating_to_stars(rating, &half);
          draw_icons(y, star, stars, half, 253);
        }
      } else {
        b.disable();
      }
      ++n;
    }
    // Nothing sold here, so the section gets no head, no closing line and no space.
    if (n == 1) continue;
    const i16 y = i16(kFirstLineY + kLineHeight * (f + n - s));
    if (y >= kFirstLineY && y <= last_y)
      view_2d.put_bitmap(i16(ox + 80), i16(oy + y), (n & 1) ? "srepoDa" : "srepoLi", bitmaps, kWhite);
    if (f - s >= 0 && f - s < kSalesV) {
      const i16 top = i16(oy + kFirstLineY + kLineHeight * (f - s));
      view_2d.put_frame(i16(ox + 80), top, i16(ox + 592), i16(top + 15), "srepoHe", bitmaps, kWhite);
    }
    ++shown_sections;
    // With 3 rows sold n ends at 4: the head is on line f, the rows on f + 1 to f + 3 and the
    // closing line on f + 4. The next section starts 5 lines on, 4 from here and 1 from
    // shown_sections.
    lines += n;  // the rows shown and the closing line
  }
}

// ---- the text layer ----------------------------------------------------------------------

void RepoRepo::write_sales_table() {
  // Passes over missing and unsold items just as draw_sales_page does, so that n leads to the same
  // lines as the images. The head positions are the first_line values which that method stored.
  const i16 ox = x0(), oy = y0();
  Font2D& big = font_verdana_12_bold;
  Font2D& small = font_verdana_10_bold;
  big.put(i16(ox + 72), i16(oy + 74), txt_basic.text_report_76(), kBlack);
  big.put(i16(ox + 88), i16(oy + 347), txt_basic.text_report_84(), kBlack);
  for (const SalesColumn& c : kSalesColumns)
    help.set_help_code(i16(ox + c.x1), i16(oy + 112), i16(ox + c.x2), i16(oy + 136), c.help);
  const RepoIn& w = report_panel;
  if (!company || (w.kind == RepoIn::restaurant_kind && !company->get_firm(w.position))) return;
  const i32 s = sales_scroll.pos;
  auto column = [&](int c, i16 top, const char* text) {
    small.put_centre(i16(ox + kSalesColumns[c].x1), top, i16(ox + kSalesColumns[c].x2), i16(top + kLineHeight), text,
                     kWhite);
  };
  float grand_total = 0;
  i32 lines = 0;
  for (i32 k = 1; k <= kSections; ++k) {
    const SalesSection& sec = sections[size_t(k - 1)];
    const i32 f = sec.first_line;
    i32 n = 1, quantity_total = 0;
    float profit_total = 0;
    for (const auto& row : sec.rows) {
      SalesFigures fig;
      if (!sales_figures(*row, k, fig) || fig.quantity == 0) continue;
      // Added before the visibility test, so that rows scrolled out of sight still count in the
      // totals.
      quantity_total += fig.quantity;
      profit_total += fig.profit;
      grand_total += fig.profit;
      const i32 line = f + n - s;
      if (line >= 0 && line < kSalesV) {
        const i16 top = i16(oy + kFirstLineY + kLineHeight * line);
        small.put(i16(ox + 88), i16(top + 2), fig.name, kWhite, i16(ox + 238));
        if (beverage_section(k)) column(1, top, "N/A");
        column(2, top, misc.format_int(fig.quantity, 1));
        column(3, top, misc.format_real(fig.price, 2));
        column(4, top, misc.format_real(fig.unit_profit, 2));
        column(5, top, misc.format_real(fig.profit, 2));
      }
      ++n;
    }
    if (n == 1) continue;
    lines += n + 1;  // the rows, the head and the closing line
    const i32 closing = f + n - s;
    if (closing >= 0 && closing < kSalesV) {
      const i16 top = i16(oy + kFirstLineY + kLineHeight * closing);
      small.put(i16(ox + 88), i16(top + 2), txt_basic.text_report_140(), kWhite);
      column(2, top, misc.format_int(quantity_total, 1));
      column(5, top, misc.format_real(profit_total, 2));
    }
    if (f - s >= 0 && f - s < kSalesV)
      small.put(i16(ox + 88), i16(oy + kFirstLineY + kLineHeight * (f - s) + 2), section_name(k), kBlack);
  }
  big.put_right(i16(ox + 590), i16(oy + 347), misc.format_real(grand_total, 2), kBlack);
  // Setting the range also puts the scroll position back to 0, so it is done only when the line
  // count changes; otherwise the table would jump to the top at each drawing.
  if (lines == sales_line_count) return;
  if (lines <= kSalesV)
    sales_scroll.set_range(0, 0, 0);
  else
    sales_scroll.set_range(0, lines - (kSalesV - 1), 0);
  sales_line_count = i16(lines);
}

// ---- input ----------------------------------------------------------------------------------

bool RepoRepo::sales_page_input() {
  // Returns true when the page used the input. Only the recipe sections answer a double click, as
  // beverages and set menus have no recipe to open.
  if (page != sales) return false;
  if (sales_scroll.detect()) return true;
  const i32 types = std::min(RecipeRes::type_count(), kColdDrinks - 1);
  for (i32 k = 1; k <= types; ++k)
    for (auto& row : sections[size_t(k - 1)].rows) {
      if (!row_firm(*row)) return false;
      if (!row->button.detect_double_click()) continue;
      // The window gives way to the recipe book on the dish's recipe.
      const i32 recipe = row_item_id(*row, k);
      report_panel.close();
      recipe_menu_interface.open_for_selected_firm();
      recipe_menu_interface.set_open_flag();
      recipe_menu_interface.select_recipe(recipe);
      return true;
    }
  return false;
}
