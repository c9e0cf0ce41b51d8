// The customer panel's drawing: the frame of both modes, the list with its
// gauges, the single guest's name bar and buttons, and the profile page.
#include <cmath>
#include <cstdio>
#include <string>

#include "app/interface_texts.h"
#include "core/misc.h"
#include "game/game.h"
#include "game/game_clock.h"
#include "game/help.h"
#include "game/tables/beverage_res.h"
#include "game/tables/game_play_const.h"
#include "game/tables/recipe_res.h"
#include "play/panels/people/custom_in.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "view/city_view.h"
#include "world/firm/firm.h"
#include "world/food/food_menu.h"
#include "world/food/food_order.h"
#include "world/food/recipe_array.h"
#include "world/traffic/visitor.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_customer.h"

namespace {

constexpr ColorRGBA kCustWhite{255, 255, 255, 255};
constexpr ColorRGBA kCustBlack{0, 0, 0, 255};
constexpr i16 kGaugeHeight = 10;
constexpr i32 kFullWaitMinutes = 120;
// Index 0 is a filler so that dish types 1 to 5 index the table directly.
constexpr const char* kDishTypeIcons[6] = {nullptr, "break", "app", "soup", "main", "dessert"};

void cust_put(i16 x, i16 y, const char* name, const BmpRes* set, i16 x2 = -1, i16 y2 = -1) {
  view_2d.put_bitmap(x, y, name, set, kCustWhite, 0, 0, 0, -1, -1, -1, -1, 0, x2, y2);
}

const char* custin_text(i32 n) { return txt_custin.get_text("CUSTIN", n); }

// A vertical gauge: v of 0..1 cuts trunc(10 (1 - v)) rows off its top.
void draw_gauge(i16 x, i16 y, const char* name, float v) {
  // v = 0.75 gives trunc(10 * 0.25) = 2, so the lower 8 rows are drawn from y + 2 and the gauge's
  // foot stays in place. At v = 0 the cut is 10 and nothing is drawn.
  const i16 cut = i16(std::trunc(float(kGaugeHeight) * (1.0f - v)));
  if (cut >= kGaugeHeight) return;
  view_2d.put_bitmap(x, i16(y + cut), name, &customer_panel_res, kCustWhite, 0, 0, 0, -1, cut, -1, -1);
}

}  // namespace

// ---- texts ----------------------------------------------------------------------

void CustomIn::put_text(Font2D& font, i16 x, i16 y, const char* text, bool white, i16 right) {
  // Null text is neither drawn nor logged, so a caller may pass a name it failed to find.
  if (!text) return;
  font.put(x, y, text, white ? kCustWhite : kCustBlack, right);
  if (text_log) text_log->push_back({x, y, text});
}

void CustomIn::put_text_centre(Font2D& font, i16 x1_, i16 y1_, i16 x2_, i16 y2_, const char* text) {
  if (!text) return;
  font.put_centre(x1_, y1_, x2_, y2_, text, kCustWhite);
  if (text_log) text_log->push_back({x1_, y1_, text});
}

void CustomIn::put_paragraph(i16 px1, i16 py1, i16 px2, i16 py2, const char* text, bool white) {
  if (!text) return;
  font_verdana_10.put_paragraph(px1, py1, px2, py2, text, white ? kCustWhite : kCustBlack);
  if (text_log) text_log->push_back({px1, py1, text});
}

// ---- the frame ----------------------------------------------------------------------

void CustomIn::draw(int layer) {
  if (!open || blocked()) return;
  // Layers are compared as whole values here, one per call. The list is rebuilt before any row is
  // drawn, and layer 4 works on the entries that layer 1 left.
  if (layer == 1) {
    build_list();
    cust_put(8, 32, "panelTp", bitmaps);
    cust_put(8, 104, "panelCt", bitmaps, 239, i16(bottom - 1));
    cust_put(8, bottom, "panelBt", bitmaps);
    close_button.paint(u8(layer));
    go_list_button.paint(u8(layer));
  }
  if (layer == 4) put_text(font_verdana_10_bold_outline, 24, 36, custin_text(25), true);
  if (mode == kListMode)
    draw_list(layer);
  else
    draw_single(layer);
}

void CustomIn::draw_list(int layer) {
  const i32 p = list_scroll.pos;
  const i16 last_y = i16(kRowTop + (list_rows - 1) * kRowH);
  if (layer == 1) {
    help.set_help_code(134, 52, 149, 70, "SatIcon");
    help.set_help_code(149, 52, 165, 70, "TimeIcon");
    help.set_help_code(165, 52, 181, 70, "BillIcon");
    help.set_help_code(179, 52, 196, 70, "ComIcon");
    view_2d.put_frame(131, 48, 180, i16(bottom + 9), "LINES", bitmaps, kCustWhite);
    cust_put(134, 52, "ICONS", bitmaps);
    list_scroll.paint(u8(layer));
  }
  for (i32 n = 1; n <= list_count; ++n) {
    CustomInEntry& e = entries[n];
    UnitCustomer* c = customer_at(e.unit_recno);
    // p rows are scrolled off the top: entry 12 at p = 10 lands at 72 + (11 - 10) * 16 = 88, the
    // second row.
    const i16 ry = i16(kRowTop + ((n - 1) - p) * kRowH);
    const bool in_view = ry >= kRowTop && ry <= last_y;
    if (layer == 1) {
      e.row.set_rect(e.row.x1, ry, e.row.x2, i16(ry + kRowH));
      if (!in_view || !c) {
        e.row.disable();
        continue;
      }
      e.row.enable();
      e.row.paint(u8(layer));
      const i16 gx = e.row.x1, gy = i16(ry + 3);
      draw_gauge(i16(gx + 120), gy, "SBAR_P", c->calc_visit_score() / 100.0f);
      // Without a current order the waiting gauge is left out. In state 4 it is full whatever the
      // minutes; otherwise 60 minutes give 60 / 120 = 0.5, and from 120 on another bitmap is drawn
      // at full height.
      if (const FoodOrder* o = c->current_food_order()) {
        const i32 m = i32(std::trunc(game_clock.minutes_since(o->ordered_at)));
        if (o->state == 4)
          draw_gauge(i16(gx + 136), gy, "SBAR_P", 1.0f);
        else if (m >= kFullWaitMinutes)
          draw_gauge(i16(gx + 136), gy, "SBAR_M", 1.0f);
        else
          draw_gauge(i16(gx + 136), gy, "SBAR_P", float(m) / float(kFullWaitMinutes));
      }
      // Values are capped before the division so that the gauge cannot pass its top: a price of 30
      // gives 0.75, while 55 counts as 40 and gives 1.
      draw_gauge(i16(gx + 152), gy, "SBAR_P", std::min(c->current_order_price(), 40.0f) / 40.0f);
      draw_gauge(i16(gx + 168), gy, "SBAR_P", float(std::min(c->get_list_count(), 5)) / 5.0f);
    } else if (layer == 4 && in_view && c) {
      put_text(font_verdana_10_bold, 25, i16(ry + 3), c->get_name(), false, 120);
    }
  }
  if (layer == 4) {
    char count[16];
    std::snprintf(count, sizeof count, "%d", list_count);
    put_text(font_verdana_10_bold, 137, i16(bottom + 10), count, true);
    put_text(font_verdana_10_bold, 34, i16(bottom + 10), custin_text(24), true);
  }
}

// The frame, tabs and buttons are drawn even without a guest. The pages are reached only past the
// null test further down, because the profile methods use shown() unchecked.
void CustomIn::draw_single(int layer) {
  UnitCustomer* c = shown();
  if (layer == 1) {
    profile_tab.paint(u8(layer));
    order_tab.paint(u8(layer));
    complaint_tab.paint(u8(layer));
    go_list_button.enable();
    cust_put(24, 80, "NAMEBAR", bitmaps);
    cust_put(24, 104, "CUSTDISP", bitmaps);
    cust_put(24, 176, "WHITLINE", bitmaps);
    help.set_help_code(24, 104, 96, 160, following ? "CustFlwN" : "CustFlw");
    const i8 offer = can_offer_food();
    if (offer == 1) {
      offer_button.enable();
    } else {
      offer_button.disable();
      // Maps the codes of can_offer_food to help texts: 0 to 5, -1 to 2, -2 to 3 and -3 to 4. The
      // reason is then passed as the argument of text 1.
      const i32 reason = offer == 0 ? 5 : offer == -1 ? 2 : offer == -2 ? 3 : 4;
      const char* why = txt_help2.get_text("OFFERFD", reason);
      const char* text = txt_help2.get_text("OFFERFD", 1, why);
      // A copy, so that the call is not handed the button's own title storage.
      const std::string title = offer_button.disabled_help_title;
      offer_button.set_disabled_help_text(title.c_str(), text);
    }
    const bool offers = game.stage == 0 || (game.campaign == 1 && game.stage >= offescid) || game.campaign == 2;
    if (offers)
      offer_button.show();
    else
      offer_button.hide();
    offer_button.paint(u8(layer));
    if (list_count >= 2) {
      back.enable(), next.enable();
      back.paint(u8(layer)), next.paint(u8(layer));
    } else {
      back.disable(), next.disable();
    }
  }
  if (layer == 2 && page == kProfile && c) view_2d.put_line(24, 334, 192, 334, kCustWhite, kCustWhite);
  if (layer == 4 && c) put_text_centre(font_verdana_10_bold, 42, 80, 182, 96, c->get_name());
  if (!c || (layer != 1 && layer != 4)) return;
  if (page == kProfile) {
    if (layer == 1)
      draw_profile_page();
    else
      draw_profile_texts();
  } else if (page == kOrder) {
    if (layer == 1)
      draw_order_page();
    else
      draw_order_texts();
  } else if (page == kComplaint) {
    if (layer == 1)
      draw_complaint_page();
    else
      draw_complaint_texts();
  }
}

// ---- what the pages share ---------------------------------------------------------

float CustomIn::waiting_level(i32 minutes) {
  // Ten half steps over 120 minutes: 40 minutes give 40 / 120 * 10 = 3.33, rounded to 3, so the
  // level is 1.5.
  return float(Misc::round_to_int(double(minutes) / 120.0 * 5.0 * 2.0)) / 2.0f;
}

void CustomIn::draw_stars(i16 x, i16 y, i16 spacing, float count, bool half, i32 kind) {
  // A count of 3.5 with half set puts three whole stars from x on and the half one at x + 3 *
  // spacing. The caller decides on half; the fraction of count is dropped here.
  const i32 whole = i32(std::trunc(count));
  const char* full = kind ? "SATISW" : "STARW";
  for (i32 i = 0; i < whole; ++i) cust_put(i16(x + i * spacing), y, full, bitmaps);
  if (half) cust_put(i16(x + whole * spacing), y, kind ? "SATISH" : "STARH", bitmaps);
}

void CustomIn::draw_waiting_icons(float order_minute, i16 y) {
  const i32 m = i32(std::trunc(game_clock.minutes_since(order_minute)));
  // A started step counts as an icon: 40 minutes give level 1.5 and two icons, at x 144 and 154,
  // and a new order already shows one. At level 5 nothing is added, so five is the limit.
  const float level = m < kFullWaitMinutes ? waiting_level(m) : 5.0f;
  const i32 n = i32(std::trunc(level)) + (level < 5.0f ? 1 : 0);
  for (i32 k = 0; k < n; ++k) cust_put(i16(144 + 10 * k), y, "waiting", bitmaps);
}

void CustomIn::draw_dish_type(u16 catalogue_id, i16 x, i16 y) {
  if (!recipe_res.has_id(catalogue_id)) return;
  const Firm* f = city_view.get_viewed_firm();
  const RecipeInfo& r = recipe_res[catalogue_id];
  // The type of a dish can depend on the cuisine; without a restaurant or a cuisine class the
  // default type is used. The range test below keeps the table index within 1 to 5.
  const i32 type = f && f->cuisine_class ? r.type_for_class(f->cuisine_class) : r.default_type();
  if (type >= 1 && type <= 5) cust_put(x, y, kDishTypeIcons[type], bitmaps);
}

bool CustomIn::offered_dish_shows(const UnitCustomer& c) const {
  const i32 offered = c.tail.offered_recipe;
  if (!offered || c.course_count() != 0 || c.head.meal_status != UnitCustomer::kStarting) return false;
  if (offered > recipe_array.size() || recipe_array.is_deleted(offered)) return false;
  const Firm* f = city_view.get_viewed_firm();
  const FoodMenu* menu = f ? food_menu_array[f->food_menu_recno] : nullptr;
  return menu && menu->find_dish(u16(offered)) != 0;
}

bool CustomIn::prices_hidden(const UnitCustomer& c) const { return c.set_menu_choice() != 0; }

// ---- the profile page -------------------------------------------------------------

i8 CustomIn::can_offer_food() {
  // 1 means an offer can be made. The first obstacle found decides the code: -1 an earlier offer
  // still stands, -2 the favourite dish is not among the recipes, -3 the restaurant has no chef, 0
  // for the other cases.
  const UnitCustomer* c = shown();
  if (!c) return 0;
  const i32 offered = c->tail.offered_recipe;
  if (offered > 0 && offered <= recipe_array.size() && !recipe_array.is_deleted(offered)) return -1;
  const Firm* f = city_view.get_viewed_firm();
  if (!f) return 0;
  // Serves as an index into recipe_res, so its range is checked first. A dish that has no entry
  // for the restaurant's cuisine class gives 0.
  const i32 fav = c->get_visitor_class();
  if (fav < 1 || fav > recipe_res.count()) return 0;
  if (recipe_res[fav].find_class(i8(f->cuisine_class)) == 0) return 0;
  if (recipe_array.find_by_res_id(u16(fav)) == 0) return -2;
  for (i32 i = f->unit_count(); i >= 1; --i) {
    Unit* u = customer_unit_at(f->get_unit(i));
    if (u && u->as_chef()) return 1;
  }
  return -3;
}

float CustomIn::bill_total() {
  const UnitCustomer* c = shown();
  if (!c) return 0.0f;
  if (prices_hidden(*c)) return c->tail.bill;
  float sum = 0.0f;
  for (i32 i = 1; i <= c->course_count(); ++i) sum += c->course(i).price;
  return sum;
}

void CustomIn::draw_profile_page() {
  UnitCustomer& c = *shown();
  const i32 fav = c.get_visitor_class();
  if (c.has_ordered_favourite() || offered_dish_shows(c)) draw_dish_type(u16(fav), 24, 393);

  // Orders past state 4 get no box; draw_profile_texts uses the same limit, so the picture and its
  // texts disappear together.
  if (const FoodOrder* o = c.current_food_order(); o && o->state <= 4) {
    cust_put(24, 238, "orBox", bitmaps);
    view_2d.put_line(64, 278, 198, 278, kCustWhite, kCustWhite);
    cust_put(64, 267, "dSignS", bitmaps);
    if (o->has_dish()) {
      const Recipe* r = recipe_at(o->recipe);
      if (r) {
        draw_dish_type(r->catalogue_id, 22, 228);
        help.set_help_code(24, 238, 64, 278, "CuFood");
        if (recipe_res.has_id(r->catalogue_id))
          cust_put(21, 243, recipe_res[r->catalogue_id].code, recipe_bitmaps, 67, 275);
      }
      // Below state 4 the icons show the waiting time; in state 4 stars take their place. The
      // icons need no recipe, so they appear even when recipe_at gave null.
      if (o->state < 4) {
        draw_waiting_icons(o->ordered_at, 263);
      } else if (r) {
        bool half = false;
        float stars = 0;
        // -1 means that no rating is stored; the stars then come from the recipe and the chef, and
        // any fraction, 3.2 as well as 3.7, shows as a half star.
        if (o->quality == -1) {
          stars = r->quality_stars(o->chef, false, false);
          half = std::trunc(stars) < stars;
        } else {
          stars = Game::rating_to_stars(float(o->quality), &half);
        }
        draw_stars(114, 263, 6, stars, half, 0);
      }
    } else if (const BeverageInfo* b = beverage_at(o->beverage_id)) {
      cust_put(22, 228, b->recipe_type == 17 ? "hotbev" : "coldbev", bitmaps);
      cust_put(21, 243, b->code, beverage_bitmaps, 67, 275);
      if (o->state < 4) draw_waiting_icons(o->ordered_at, 263);
    }
  }

  const i16 budget = c.get_spending_level();
  // Each threshold reached adds one sign: level 45 reaches 1, 21 and 41 and draws three, level 0
  // draws none.
  const i16 thresholds[5] = {1, 21, 41, 61, 81};
  for (i32 k = 0; k < 5; ++k)
    if (thresholds[k] <= budget) cust_put(i16(130 + 12 * k), 338, "BUDGETW", bitmaps);
  help.set_help_text(130, 338, 178, 348, custin_text(2), misc.format_real(c.get_budget(), 2));

  i32 expect = c.get_min_quality();
  // A scripted guest without a minimum gets one by story character: 100 for 4, 80 for 1 and 60 for
  // the rest. For other guests 0 stays 0.
  if (expect == 0 && c.is_scripted()) {
    const i32 kind = c.get_story_character();
    expect = kind == 4 ? 100 : kind == 1 ? 80 : 60;
  }
  bool half = false;
  float stars = Game::rating_to_stars(float(expect), &half);
  draw_stars(130, 353, 12, stars, half, 0);
  help.set_help_text(130, 353, 178, 363, custin_text(3), misc.format_int(expect, 3));

  float star_sum = 0, rating_sum = 0;
  i32 counted = 0;
  for (i32 i = 1; i <= c.course_count(); ++i) {
    if (!c.course_is_active(i)) continue;
    const FoodOrder* o = c.get_food_order(i);
    // The order record is preferred when it is there and holds a dish; otherwise the course's own
    // state, rating and item are used, with chef 0.
    const bool by_order = o && o->has_dish();
    const u32 state = by_order ? o->state : c.course(i).state;
    if (state < 4 || state == 6) continue;
    const i32 rating = by_order ? o->quality : c.course(i).rating;
    const u16 chef = by_order ? o->chef : 0;
    const Recipe* r = recipe_at(by_order ? o->recipe : c.course(i).item);
    if (rating != -1) {
      star_sum += Game::rating_to_stars(float(rating), nullptr);
      rating_sum += float(rating);
    } else if (r) {
      star_sum += r->quality_stars(chef, false, false);
      const float base = recipe_res.has_id(r->catalogue_id) ? recipe_res[r->catalogue_id].base_value : 0;
      // Takes the place of the missing rating: a base of 60 and ingredients of 80 give 70.
      rating_sum += (base + r->ingredient_quality(chef)) / 2.0f;
    } else {
      // With neither a rating nor a recipe the course is left out of the count, so it cannot pull
      // the averages down.
      continue;
    }
    ++counted;
  }
  float rating_avg = 0;
  // Keeps the division from a zero count: with no course counted no stars are drawn and the help
  // text gets 0.
  if (counted > 0) {
    const float star_avg = star_sum / float(counted);
    rating_avg = rating_sum / float(counted);
    draw_stars(130, 368, 12, star_avg, std::trunc(star_avg) < star_avg, 0);
  }
  help.set_help_text(130, 368, 178, 378, custin_text(22), misc.format_int(i32(std::trunc(rating_avg)), 3));

  const float score = c.calc_visit_score();
  help.set_help_text(130, 383, 178, 393, custin_text(5), misc.format_real(score, 1));
  stars = Game::rating_to_stars(score, &half);
  draw_stars(130, 383, 12, stars, half, 1);

  c.collect_party();
  if (c.party.size() <= 1) return;
  // Counts the others only, the guest itself left out. A member without a visitor record counts as
  // female.
  i32 females = 0, males = 0;
  for (const UnitCustomer* m : c.party) {
    if (m == &c || !m) continue;
    const Visitor* v = m->get_visitor();
    if (v && v->f.gender == 1)
      ++males;
    else
      ++females;
  }
  i16 x = 143;
  for (i32 k = 0; k < females; ++k, x = i16(x + 8)) cust_put(x, 295, "FEMALE", bitmaps);
  for (i32 k = 0; k < males; ++k, x = i16(x + 8)) cust_put(x, 295, "MALE", bitmaps);
}

void CustomIn::draw_party_with_self(UnitCustomer& c) {
  c.collect_party();
  const Visitor* own = c.get_visitor();
  cust_put(143, 295, own && own->f.gender == 1 ? "MALE" : "FEMALE", bitmaps);
  i16 x = 159;
  // The first pass draws the women and the second the men: with female_pass true a man has male ==
  // female_pass and is skipped.
  for (bool female_pass : {true, false})
    for (const UnitCustomer* m : c.party) {
      if (m == &c || !m) continue;
      const Visitor* v = m->get_visitor();
      const bool male = v && v->f.gender == 1;
      if (male == female_pass) continue;
      cust_put(x, 295, male ? "MALE" : "FEMALE", bitmaps);
      x = i16(x + 8);
    }
}

void CustomIn::draw_profile_texts() {
  UnitCustomer& c = *shown();
  put_text(font_verdana_10_bold, 24, 66, custin_text(23), false);
  // Pairs of text number and y. The y values from 338 on are those at which draw_profile_page puts
  // its signs and stars, so both must change together.
  const i16 labels[7][2] = {{1, 280}, {4, 295}, {6, 315}, {2, 338}, {3, 353}, {22, 368}, {5, 383}};
  for (const auto& l : labels) put_text(font_verdana_10, 24, l[1], custin_text(l[0]), true);
  if (c.has_ordered_favourite() || offered_dish_shows(c)) put_text(font_verdana_10, 52, 400, custin_text(26), false);
  const i32 spent = i32(std::trunc(game_clock.minutes_since(c.head.arrival_time)));
  put_text(font_verdana_10_bold, 143, 280, txt_basic.get_text("CUSTIN", 1, spent), true);
  if (const Firm* f = c.get_firm(); f && f->get_name() && f->get_name()[0]) {
    put_text(font_verdana_10, 24, 195, custin_text(8), true);
    put_text(font_verdana_10_bold, 43, 195, f->get_name(), true, 192);
  }
  if (c.course_count() >= 1) put_text(font_verdana_10_bold, 143, 315, misc.format_real(bill_total(), 2), true);

  c.collect_party();
  if (c.party.size() <= 1) put_text(font_verdana_10_bold, 143, 295, "0", true);

  // Before breakfast the small hours still belong to the evening.
  const float t = c.head.arrival_time;
  const auto& periods = clock_settings.periods;
  // Evening is what the tests leave over: from periods[3].begin through midnight to
  // periods[0].begin. A start belongs to its own period, so an arrival exactly at periods[1].begin
  // gives 10.
  i32 period = 12;
  if (t >= periods[0].begin && t < periods[1].begin)
    period = 9;
  else if (t >= periods[1].begin && t < periods[2].begin)
    period = 10;
  else if (t >= periods[2].begin && t < periods[3].begin)
    period = 11;
  put_text(font_verdana_10, 24, 209, custin_text(13), true);
  put_text(font_verdana_10_bold, 64, 209, custin_text(period), true);

  const FoodOrder* o = c.current_food_order();
  if (!o || o->state > 4) return;
  put_text(font_verdana_10, 24, 223, custin_text(o->state < 4 ? 14 : o->has_dish() ? 15 : 16), true);
  // Stays null when the recipe or beverage cannot be found; put_paragraph then writes nothing,
  // while the price is still drawn.
  const char* name = nullptr;
  if (o->has_dish()) {
    if (const Recipe* r = recipe_at(o->recipe)) name = r->name;
  } else if (const BeverageInfo* b = beverage_at(o->beverage_id)) {
    name = b->name;
  }
  put_paragraph(68, 240, 198, 268, name, false);
  put_text(font_verdana_10, 80, 266, misc.format_real(o->price, 1), false);
}
