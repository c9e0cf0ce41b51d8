// The food menu designer's drawing: the tool bar, the cover and pages with
// their headings and captions, the discount bar, the lines of dishes,
// beverages and set-menu entries with prices, stars and sales plates, and
// the set menus' price blocks.
#include <algorithm>
#include <string>

#include "app/interface_texts.h"
#include "app/seams/script_seam.h"
#include "core/misc.h"
#include "game/help.h"
#include "game/tables/beverage_res.h"
#include "game/tables/recipe_res.h"
#include "gfx/texture.h"
#include "play/panels/manage/fd_menu_in.h"
#include "play/panels/menus/menu_common.h"
#include "play/panels/menus/option_menu.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "view/city_view.h"
#include "world/firm/firm.h"
#include "world/food/food_menu.h"
#include "world/food/recipe_array.h"
#include "world/unit/unit_array.h"

namespace {

using menus::kBlack;
using menus::kWhite;

// Lines span column to column + 237: XC - 248 to XC - 11 on an odd page, XC + 5 to XC + 242 on an
// even one. Set-menu prices are centred in the same width.
constexpr i32 kLineWidth = 237;
constexpr i32 kBarHeight = 17;
// Rows between a group heading's top (Y0 + 75) and its first line (Y0 + 95).
constexpr i32 kFirstRowGap = 20;

// The plain price text, a new price field and the set-menu totals all go through this format, so a
// price keeps its two decimals when its line is marked.
std::string money(float value) { return misc.format_real(double(value), 2); }

// Shown or hidden without disarming a button already in that state.
void fm_show_if(Button2D& b, bool on) {
  if (on && !b.visible) b.show();
  if (!on && b.visible) b.hide();
}

// x2 and y2 give the far corner of a piece that has to be stretched, such as a one-pixel strip or
// the highlight band. Left at -1, that axis gets no far corner.
void fm_put(i32 x, i32 y, const char* name, const BmpRes* set, i32 x2 = -1, i32 y2 = -1) {
  view_2d.put_bitmap(i16(x), i16(y), name, set, kWhite, 0, 0, 0, -1, -1, -1, -1, 0, i16(x2), i16(y2));
}

// A unit number that no longer finds a unit counts as no chef, but stock alone is still enough. A
// null dish gives false, so callers may pass a lookup that failed.
bool dish_has_chef_or_stock(const FoodMenuDish* d) {
  return d && ((d->unit && unit_array[d->unit]) || d->stock_count() > 0);
}

// The price bars: left end, the stretched middle under the text, right end.
void price_bars(i32 x, i32 o, i32 w, i32 y) {
  // x is the line's left edge, o the text's offset in the line and w the text width. The caps
  // reach 22 to the left of the text and start one past the middle's inclusive end, which puts
  // them behind the down and up buttons placed from the same o and w.
  const BmpRes* set = &food_menu_res;
  fm_put(x + o - 22, y, "discBarL", set);
  fm_put(x + o, y, "price1px", set, x + o + w, y + kBarHeight - 1);
  fm_put(x + o + w + 1, y, "discBarR", set);
}

// A marked line's price field: made when missing, dropped when the line is
// no longer marked or the lettering changed. The typed price was taken by
// the input before.
TxtBox2D* line_field(FdMenuLine& line, bool marked, Font2D* font, ColorRGBA colour, i32 fx1, i32 fy1, i32 fx2,
                     float price) {
  if (line.price_field && (!marked || line.price_field->font != font)) {
    // The focus is given up while the box still exists, since the reset destroys it.
    line.price_field->kill_focus();
    line.price_field.reset();
  }
  // Without a font the text cannot be measured or drawn, so a marked line then has no field either
  // and callers must accept null.
  if (!marked || !font) return nullptr;
  if (!line.price_field) {
    line.price_field = std::make_unique<TxtBox2D>();
    // The price is written into the field only here, at creation. Later draws keep the field's own
    // text, so what the player is typing is not overwritten by the stored price.
    line.price_field->create_aligned(i16(fx1), i16(fy1), i16(fx2), i16(fy1 + 12), money(price).c_str(), 10, font,
                                     colour, 1, 2, 0, 0x22, 0);
  } else if (!line.price_field->visible) {
    line.price_field->show();
  }
  return line.price_field.get();
}

}  // namespace

// The whole part gives the full stars and a remainder of 0.5 or more a half: 3.7 gives three and a
// half, 4.4 gives four. From 5 upwards it stays at five without a half, and zero or negative
// ratings give none.
void FdMenuIn::stars_of(float quality, i32* full, bool* half) {
  const i32 n = quality > 0 ? i32(quality) : 0;
  *full = n > 5 ? 5 : n;
  *half = n < 5 && quality - float(n) >= 0.5f;
}

// Each full 100 sales is half a plate, capped at ten halves: 730 gives 7 halves, so three plates
// and a half; 99 gives nothing; 1000 and more give five plates.
void FdMenuIn::plates_of(i32 sales, i32* full, bool* half) {
  i32 s = sales / 100;
  s = s < 0 ? 0 : s > 10 ? 10 : s;
  *full = s / 2;
  *half = s % 2 == 1;
}

// current_page is the odd left page of a spread, so with 7 pages the last spread is at 7 and with
// 8 pages also at 7. With no pages this is false on the cover, which is why draw tests page_count
// == 0 by itself.
bool FdMenuIn::on_last_spread() const {
  return (page_count % 2 == 1 && page_count == current_page) || (page_count % 2 == 0 && page_count == current_page + 1);
}

void FdMenuIn::draw(u8 layer, bool with_tool_bar) {
  // Nothing is painted, and no button changes its visibility, until the book's texture has loaded.
  if (!open_flag || !book_texture || !book_texture->is_loaded()) return;
  if (script_seam().tutorial_running() && option_menu.is_visible()) return;
  const i32 X0 = x0(), Y0 = y0();
  if (with_tool_bar) {
    // In the layer mask, bit 1 selects the bitmaps and bit 4 the texts. Positions must come out
    // the same in both passes, so they are worked out outside the layer tests wherever both need
    // them.
    if (layer & 1) {
      const i32 y = Y0 + 360;
      fm_put(X0 + 3, y, "fmenuL", bitmap_set);
      // The strip fills 211 to 315 and 396 to 532 between the two ends and the centre piece. The
      // pieces just meet, so moving one means changing its neighbour's edge as well.
      fm_put(X0 + 211, y, "1px", bitmap_set, X0 + 315);
      fm_put(X0 + 316, y, "center", bitmap_set);
      fm_put(X0 + 396, y, "1px", bitmap_set, X0 + 532);
      fm_put(X0 + 533, y, "fmenuR", bitmap_set);
    }
    if (layer & 4)
      font_verdana_10_bold_outline.put_paragraph(i16(X0 + 18), i16(Y0 + 364), i16(X0 + 184), i16(Y0 + 378),
                                                 txt_recipe.get_text("FDMENUIN", 7), kWhite, 2);
    for (Button2D* b : {&title_left, &title_right, &text_left, &text_right, &bg_left, &bg_right, &title_tab, &bg_tab,
                        &text_tab, &open_button, &beverage_button, &add_button, &delete_button, &close_button})
      b->paint(layer);
  }
  draw_page_frames(layer);
  const i32 p = current_page;
  // A set menu's price buttons live only on the spread that holds its
  // price block; elsewhere they would answer clicks where nothing shows.
  for (i32 g : {kSection1Group, kSection2Group}) {
    const FdMenuLineGroup& group = groups[g];
    // The price block stands on the group's last page. A set menu on pages 3 to 5 therefore has it
    // on the spread 5 and 6, not on 3 and 4.
    const bool shown =
        turn_state == kNoTurn && p > 0 && !group.lines.empty() && (group.last_page == p || group.last_page == p + 1);
    // This step only hides. Showing is left to draw_section_price, which also needs a marked line
    // in the group.
    if (!shown) {
      fm_show_if(g == kSection1Group ? section1_up : section2_up, false);
      fm_show_if(g == kSection1Group ? section1_down : section2_down, false);
    }
  }
  switch (turn_state) {
    case kNoTurn:
      // An empty menu has no spread to go to, so the cover stays without either turn button.
      if (page_count == 0) {
        fm_show_if(prev_page, false);
        fm_show_if(next_page, false);
      } else if (p > 0) {
        draw_page(p, layer);
        // On an odd page count the last spread's right page lies past the end; draw_page then
        // draws nothing and only the frame shows.
        draw_page(p + 1, layer);
        // Every spread has a way back, since page 1 turns back to the cover.
        fm_show_if(prev_page, true);
        prev_page.paint(layer);
        fm_show_if(next_page, !on_last_spread());
        next_page.paint(layer);
      } else {
        fm_show_if(prev_page, false);
        fm_show_if(next_page, true);
        next_page.paint(layer);
      }
      return;
    // Only the two pages that lie still are drawn; the turning sheet carries the others. From the
    // spread 5 and 6, turning back draws 3 and 6 while 4 and 5 are on the sheet; turning forward
    // draws 5 and 8 while 6 and 7 are on it.
    case kBack:
      draw_page(p - 2, layer);
      draw_page(p + 1, layer);
      return;
    case kForward:
      draw_page(p, layer);
      draw_page(p + 3, layer);
      return;
    // Between the cover and the first spread only page 2 lies still: p is 1 on the way to the
    // cover, and page 1 is on the turning sheet.
    case kToCover:
      draw_page(p + 1, layer);
      return;
    case kFromCover:
      draw_page(2, layer);
      return;
    default:
      return;
  }
}

void FdMenuIn::paint_popup(u8 layer) {
  if (open_flag && popup.is_open()) popup.paint(layer);
}

void FdMenuIn::draw_page_frames(u8 layer) {
  const i32 p = current_page;
  // The frames follow the still pages chosen in draw. A left frame shows just the firm's name and
  // no number, so the frame of p can stand in for p - 2 when turning back; a right frame prints
  // its number and must get the real page.
  switch (turn_state) {
    case kNoTurn:
      draw_page_frame(p, layer);
      // The cover lies alone to the right of the spine, so it has no second frame.
      if (p != 0) draw_page_frame(p + 1, layer);
      return;
    case kBack:
    case kToCover:
      if (turn_state == kBack) draw_page_frame(p, layer);
      draw_page_frame(p + 1, layer);
      return;
    case kForward:
    case kFromCover:
      draw_page_frame(p + 2, layer);
      if (turn_state == kForward) draw_page_frame(p + 3, layer);
      return;
    default:
      return;
  }
}

void FdMenuIn::draw_page_frame(i32 page, u8 layer) {
  const i32 XC = xc(), Y0 = y0();
  Font2D* font = title_font(title_style);
  const ColorRGBA colour = background_colour(background);
  const BmpRes* set = background_bitmaps(background);
  FoodMenu* m = shown_menu();
  const Firm* viewed = city_view.get_viewed_firm();
  // The name is left out when the menu, its firm or the viewed firm is gone. The frame itself is
  // still drawn.
  const char* name = m && m->get_firm() && viewed ? viewed->get_name() : nullptr;
  if (page == 0) {
    if (layer & 1) fm_put(XC, Y0 - 5, "cover", set);
    if ((layer & 4) && font && name)
      font->put_paragraph_vcentre(i16(XC + 35), i16(Y0 + 45), i16(XC + 230), i16(Y0 + 125), name, colour, 2);
    discount_bar.paint(layer);
    const i32 discount = m ? i32(m->discount) : 0;
    // While the discount bar is pushed, the bare number appears between its two step buttons;
    // otherwise a caption with the discount takes its place.
    if (discount_bar.pushed) {
      if (layer & 1) fm_put(XC + 96, Y0 + 315, "discBar", &food_menu_res);
      if (layer & 4)
        font_verdana_10_bold.put_centre(i16(XC + 117), i16(Y0 + 319), i16(XC + 155), i16(Y0 + 331),
                                        misc.format_short(i16(discount), 3), kWhite);
      discount_up.paint(layer);
      discount_down.paint(layer);
    } else if (layer & 4) {
      font_verdana_10.put_centre(i16(XC + 35), i16(Y0 + 319), i16(XC + 230), i16(Y0 + 331),
                                 txt_recipe.get_text("FDMENUIN", 3, discount), kBlack);
    }
    return;
  }
  const bool odd = page % 2 == 1;
  if (layer & 1) fm_put(odd ? XC - 273 : XC - 1, Y0 - 5, odd ? "pageleft" : "pagerigh", set);
  if (!(layer & 4)) return;
  if (odd) {
    if (font && name) font->put_paragraph_vcentre(i16(XC - 248), i16(Y0 + 15), i16(XC), i16(Y0 + 75), name, colour, 2);
  } else {
    // Only right pages are numbered, so the total is rounded up to an even number: with 7 pages
    // the last spread reads page 8 of 8 instead of 8 of 7.
    const i32 n = page_count % 2 == 1 ? page_count + 1 : page_count;
    font_verdana_10.put_paragraph_vcentre(i16(XC + 185), i16(Y0 + 45), i16(XC + 232), i16(Y0 + 75),
                                          txt_recipe.get_text("FDMENUIN", 6, page, n), colour, 2);
  }
}

void FdMenuIn::draw_page(i32 page, u8 layer) {
  // Callers pass neighbours such as p + 1, p + 3 or p - 2 without checking them, so pages outside
  // the menu are dropped here.
  if (page < 1 || page > page_count) return;
  const i32 XC = xc(), Y0 = y0();
  const bool even = page % 2 == 0;
  const i32 column = even ? XC + 5 : XC - 248;
  Font2D* font = title_font(title_style);
  const ColorRGBA colour = background_colour(background);
  // Groups are counted from 1, the same number that looks up the recipe type for the heading;
  // group 0 is not drawn.
  for (i32 g = 1; g < kGroups; ++g) {
    FdMenuLineGroup& group = groups[g];
    // A group left out of the layout has -1 for its pages, which is below any valid page, so it is
    // skipped here too.
    if (group.first_page > page || group.last_page < page) continue;
    // A group that runs over several pages has its heading on the first one only.
    if ((layer & 4) && page == group.first_page && font) {
      const char* heading = g == kSection1Group                  ? txt_recipe.get_text("FDMENUIN", 4)
                            : g == kSection2Group                ? txt_recipe.get_text("FDMENUIN", 5)
                            : g <= recipe_res.type_table_count() ? recipe_res.get_type(g).name
                                                                 : "";
      // A lettering whose ink runs deeper than the gap above the first line
      // is lifted, so a blank row keeps it off a marked line's band.
      const i32 y = Y0 + 75 - std::max(0, font->ink_height - (kFirstRowGap - 1));
      // Worked through, an ink height of 24 is 5 more than the 19 free rows, so the heading starts
      // at Y0 + 70. Up to 19 it stays at Y0 + 75.
      font->put_centre(i16(even ? XC : XC - 248), i16(y), i16(even ? XC + 272 : XC), i16(y + font->line_height),
                       heading, colour);
    }
    bool marked = false;
    i32 bottom = Y0 + 95;
    for (auto& line : group.lines) {
      // Marks are collected before the page test, so a marked entry on an earlier page of the set
      // menu still opens up the price block on its last page.
      if (line->marked()) marked = true;
      if (line->page != page) continue;
      // Only the horizontal place is set, by the side the page is on; the rows are kept as they
      // are. It has to come before painting, because the line drawing functions take their
      // positions from this rectangle.
      line->main.set_rect(i16(column), line->main.y1, i16(column + kLineWidth), line->main.y2);
      line->main.paint(layer);
      bottom = line->main.y2;
    }
    // This runs after the loop because the block hangs below the last line on the page, whose
    // lower edge is then in bottom. With no line on the page it hangs from Y0 + 95.
    if ((g == kSection1Group || g == kSection2Group) && !group.lines.empty() && page == group.last_page)
      draw_section_price(g, column, bottom, marked, layer);
  }
}

void FdMenuIn::draw_section_price(i32 g, i32 column, i32 bottom, bool marked, u8 layer) {
  const bool first = g == kSection1Group;
  Button2D& up = first ? section1_up : section2_up;
  Button2D& down = first ? section1_down : section2_down;
  fm_show_if(first ? section2_up : section1_up, false);
  fm_show_if(first ? section2_down : section1_down, false);
  FoodMenu* m = shown_menu();
  const FoodMenuSection* s = m ? m->section(first ? FoodMenu::kLunch : FoodMenu::kDinner) : nullptr;
  if (!s) return;
  Font2D* font = text_font(text_style);
  const ColorRGBA colour = background_colour(background);
  const std::string t = money(s->total);
  const i32 w = font ? font->text_width(t.c_str()) : 0;
  // Centres the price in the line: a text 37 wide gives o = 100 and fills 100 to 137. The bars and
  // both buttons are placed from this o and w, so they move with the price's width.
  const i32 o = (kLineWidth - w) / 2;
  i32 y = bottom + 5;
  // A marked entry puts two rows, the ingredient cost and the sum of the single prices, above the
  // set price.
  if (marked) {
    const i16 gap = i16(font_verdana_12.line_height + 2);
    if (layer & 4)
      font_verdana_12.put(i16(column + 10), i16(y), txt_recipe.get_text("RECIPEIN", 12, s->ingredient_cost_total()),
                          colour);
    // y advances in every layer, not just the text one, so the bars and buttons land on the same
    // row as the price drawn in another pass.
    y += gap;
    if (layer & 4)
      font_verdana_12.put(i16(column + 10), i16(y), txt_recipe.get_text("RECIPEIN", 13, s->price_sum()), colour);
    y += gap;
  }
  if ((layer & 4) && font)
    font->put_centre(i16(column + o), i16(y), i16(column + o + w), i16(y + kBarHeight), t.c_str(), colour);
  if ((layer & 1) && marked) price_bars(column, o, w, y);
  fm_show_if(up, marked);
  fm_show_if(down, marked);
  up.set_rect(i16(column + o + w + 4), i16(y + 2), i16(column + o + w + 19), i16(y + 17));
  down.set_rect(i16(column + o - 20), i16(y + 2), i16(column + o - 4), i16(y + 17));
  up.paint(layer);
  down.paint(layer);
}

// t, o and w must be the ones the caller used for price_bars, or the buttons come off their bars.
// The caller runs line_field first, because a marked line's price is painted by its field.
void FdMenuIn::draw_line_price(FdMenuLine& line, const char* t, i32 o, i32 w, u8 layer) {
  const i32 x1 = line.main.x1, y1 = line.main.y1;
  FoodMenu* m = shown_menu();
  Font2D* font = m ? text_font(m->setting2) : nullptr;
  const ColorRGBA colour = m ? background_colour(m->background) : kBlack;
  if (layer & 4) {
    if (!line.marked() && font)
      font->put_centre(i16(x1 + o), i16(y1 + 35), i16(x1 + o + w), i16(y1 + 47), t, colour);
    else if (line.price_field)
      line.price_field->paint(1, 1, layer);
  }
  line.price_up.set_rect(i16(x1 + o + w + 4), i16(y1 + 35), i16(x1 + o + w + 19), i16(y1 + 50));
  line.price_down.set_rect(i16(x1 + o - 20), i16(y1 + 35), i16(x1 + o - 4), i16(y1 + 50));
  line.price_up.paint(layer);
  line.price_down.paint(layer);
}

bool FdMenuIn::draw_dish_line(Button2D* button, u8 layer) {
  FdMenuIn& d = food_menu_interface;
  FdMenuLine* line = d.line_of(button);
  FoodMenu* m = d.shown_menu();
  // The tag is the 1-based index in the menu's dish list. A line whose menu, dish or recipe is
  // gone draws nothing, and its small buttons keep their last state.
  FoodMenuDish* dish = line && m ? m->get_dish(i32(button->tag)) : nullptr;
  const Recipe* r = dish ? recipe_array[dish->recipe] : nullptr;
  if (!r) return true;
  Font2D* font = text_font(m->setting2);
  const ColorRGBA colour = background_colour(m->background);
  const i32 x1 = button->x1, y1 = button->y1, x2 = button->x2, y2 = button->y2;
  const bool marked = line->marked();
  fm_show_if(line->price_up, marked);
  fm_show_if(line->price_down, marked);
  if (!marked) {
    fm_show_if(line->assign_chef, false);
    fm_show_if(line->second, false);
  }
  const bool chef_or_stock = dish_has_chef_or_stock(dish);
  if (chef_or_stock) fm_show_if(line->assign_chef, true);
  TxtBox2D* field = line_field(*line, marked, font, colour, x1, y1 + 35, x1 + 215, dish->base_price);
  // The text in the field is measured while it is being edited, so the bars, stars, plates and
  // buttons shift as the player types.
  const std::string t = field && field->text ? std::string(field->text) : money(dish->base_price);
  const i32 w = font ? font->text_width(t.c_str()) : 0;
  // Dishes centre the price in 216 instead of the whole line, because the strip from x1 + 217 on
  // belongs to the small buttons.
  const i32 o = (216 - w) / 2;
  i32 sales_full = 0, stars_full = 0;
  bool sales_half = false, stars_half = false;
  plates_of(dish->sold[kThisMenuMonth], &sales_full, &sales_half);
  stars_of(r->quality_stars(dish->unit, true, false), &stars_full, &stars_half);
  if (layer & 1) {
    const BmpRes* set = &food_menu_res;
    if (marked) {
      fm_put(x1, y1, "recipehl", set, x2, y2);
      price_bars(x1, o, w, y1 + 33);
    }
    // Stars run to the right from 26 past the price, 9 apart, with the half one after the full
    // ones.
    const i32 sx = x1 + o + w + 26;
    for (i32 k = 0; k < stars_full; ++k) fm_put(sx + 9 * k, y1 + 36, "starall", set);
    if (stars_half) fm_put(sx + 9 * stars_full, y1 + 36, "starhalf", set);
    // Plates run to the left, with the half one next to the price. Three and a half put the half
    // at b - 9 and the full ones at b - 20, b - 31 and b - 42; without a half they start at b -
    // 16.
    const i32 b = x1 + o - 25;
    if (sales_half) fm_put(b - 9, y1 + 36, "plate_ha", set);
    for (i32 k = 0; k < sales_full; ++k) fm_put((sales_half ? b - 20 : b - 16) - 11 * k, y1 + 36, "plate_fu", set);
  }
  if (layer & 1) {
    help.set_help_code(i16(x1 + o + w + 26), i16(y1 + 36), i16(x1 + o + w + 78), i16(y1 + 51), "FdFoodRa");
    // Below 100 sales plates_of gives no plate, so the help area is left out as well.
    if (dish->sold[kThisMenuMonth] / 100 != 0)
      help.set_help_code(i16(x1 + 18), i16(y1 + 36), i16(x1 + 78), i16(y1 + 51), "FdReSale");
  }
  if ((layer & 4) && font)
    font->put_paragraph_vcentre(i16(x1 + 2), i16(y1), i16(x1 + 217), i16(y1 + 32), r->name, colour, 2);
  line->assign_chef.set_rect(i16(x1 + 217), i16(y1 + 6), i16(x1 + 232), i16(y1 + 21));
  line->assign_chef.paint(layer);
  // Painted after the button so that the mark lies on top of it.
  if ((layer & 1) && chef_or_stock) fm_put(x1 + 217, y1 + 6, "cs_D", &food_menu_res);
  line->second.set_rect(i16(x1 + 235), i16(y1 + 20), i16(x1 + 250), i16(y1 + 35));
  line->second.paint(layer);
  d.draw_line_price(*line, t.c_str(), o, w, layer);
  return true;
}

bool FdMenuIn::draw_beverage_line(Button2D* button, u8 layer) {
  FdMenuIn& d = food_menu_interface;
  FdMenuLine* line = d.line_of(button);
  FoodMenu* m = d.shown_menu();
  FoodMenuBeverage* b = line && m ? m->get_beverage(i32(button->tag)) : nullptr;
  // The id is checked before the table is indexed for the name below.
  if (!b || !beverage_res.has_id(b->id)) return true;
  Font2D* font = text_font(m->setting2);
  const ColorRGBA colour = background_colour(m->background);
  const i32 x1 = button->x1, y1 = button->y1, x2 = button->x2, y2 = button->y2;
  const bool marked = line->marked();
  fm_show_if(line->price_up, marked);
  fm_show_if(line->price_down, marked);
  TxtBox2D* field = line_field(*line, marked, font, colour, x1, y1 + 35, x2, b->base_price);
  const std::string t = field && field->text ? std::string(field->text) : money(b->base_price);
  const i32 w = font ? font->text_width(t.c_str()) : 0;
  // A beverage has no small buttons on its right, so the price is centred over the whole line:
  // with the width of 238 counted here, a text 38 wide gives o = 100.
  const i32 o = ((x2 - x1 + 1) - w) / 2;
  if ((layer & 1) && marked) {
    fm_put(x1, y1, "recipehl", &food_menu_res, x2, y2);
    price_bars(x1, o, w, y1 + 33);
  }
  if ((layer & 4) && font)
    font->put_paragraph_vcentre(i16(x1), i16(y1), i16(x2), i16(y1 + 32), beverage_res[b->id].name, colour, 2);
  d.draw_line_price(*line, t.c_str(), o, w, layer);
  return true;
}

bool FdMenuIn::draw_section_line(Button2D* button, u8 layer) {
  FdMenuIn& d = food_menu_interface;
  FdMenuLine* line = d.line_of(button);
  FoodMenu* m = d.shown_menu();
  // A missing line also falls to the dinner number here, but the next line then gives no section
  // and the function ends early.
  const i32 number = line && line->kind == FdMenuLine::kSection1 ? FoodMenu::kLunch : FoodMenu::kDinner;
  const FoodMenuSection* s = line && m ? m->section(number) : nullptr;
  const FoodMenuEntry* e = s ? s->get(i32(button->tag)) : nullptr;
  if (!e) return true;
  Font2D* font = text_font(m->setting2);
  const ColorRGBA colour = background_colour(m->background);
  const i32 x1 = button->x1, y1 = button->y1, x2 = button->x2, y2 = button->y2;
  const bool marked = line->marked();
  // Entries of a set menu have no price of their own to change; the steps for the whole set are in
  // draw_section_price.
  fm_show_if(line->price_up, false);
  fm_show_if(line->price_down, false);
  if (!marked) {
    fm_show_if(line->assign_chef, false);
    fm_show_if(line->second, false);
  }
  if ((layer & 1) && marked) fm_put(x1, y1, "recipehl", &food_menu_res, x2, y2);
  const Recipe* r = e->is_beverage() ? nullptr : recipe_array[e->id];
  // The id counts in the beverage or the recipe table depending on the entry's kind. If it is not
  // found there, the name stays empty and the line is still drawn.
  const char* name = e->is_beverage() ? (beverage_res.has_id(e->id) ? beverage_res[e->id].name : "") : r ? r->name : "";
  if ((layer & 4) && font) font->put_paragraph_vcentre(i16(x1 + 2), i16(y1), i16(x1 + 217), i16(y2), name, colour, 2);
  if (e->is_beverage()) return true;
  line->assign_chef.set_rect(i16(x1 + 217), i16(y1 + 6), i16(x1 + 232), i16(y1 + 21));
  line->assign_chef.paint(layer);
  // The entry holds just a recipe id, so chef and stock are looked up through the dish with that
  // recipe in the menu's dish list.
  if ((layer & 1) && dish_has_chef_or_stock(m->get_dish(m->find_dish(e->id))))
    fm_put(x1 + 217, y1 + 6, "cs_D", &food_menu_res);
  line->second.set_rect(i16(x1 + 235), i16(y1 + 20), i16(x1 + 250), i16(y1 + 35));
  line->second.paint(layer);
  return true;
}
