// The customer panel's order page (the courses with pictures, prices and
// waiting icons or stars, the favourite line, the offered dish before the
// first order) and complaint page (one framed box per opinion).
#include <cmath>

#include "app/interface_texts.h"
#include "app/mouse.h"
#include "core/misc.h"
#include "game/game.h"
#include "game/help.h"
#include "game/tables/beverage_res.h"
#include "game/tables/opinion_res.h"
#include "game/tables/recipe_res.h"
#include "play/panels/manage/recipe_in.h"
#include "play/panels/people/custom_in.h"
#include "scene/bmp_res.h"
#include "scene/view_2d.h"
#include "ui/font_2d.h"
#include "view/city_view.h"
#include "world/food/food_order.h"
#include "world/food/recipe_array.h"
#include "world/staff/opinion_array.h"
#include "world/unit/unit_customer.h"

namespace {

constexpr ColorRGBA kOrderPageWhite{255, 255, 255, 255};
constexpr i16 kOrderRowH = 47, kComplaintBoxH = 98;

void page_put(i16 x, i16 y, const char* name, const BmpRes* set, i16 x2 = -1, i16 y2 = -1) {
  view_2d.put_bitmap(x, y, name, set, kOrderPageWhite, 0, 0, 0, -1, -1, -1, -1, 0, x2, y2);
}

const char* order_page_text(i32 n) { return txt_custin.get_text("CUSTIN", n); }

// The visitor class serves as the recipe id of the favourite dish. The result is null when
// recipe_res has no such id.
const char* favourite_name(const UnitCustomer& c) {
  const i32 fav = c.get_visitor_class();
  return recipe_res.has_id(fav) ? recipe_res[fav].name : nullptr;
}

// Stars of a served dish: its rating, else the recipe's quality for the
// chef, a half star showing the fraction.
void served_stars(float& stars, bool& half, i32 rating, const Recipe& r, u16 chef) {
  // A rating of -1 means there is none. Quality stars of 3.5 truncate to 3, which is less than
  // 3.5, so half becomes true; exactly 3 leaves it false.
  if (rating != -1) {
    stars = Game::rating_to_stars(float(rating), &half);
  } else {
    stars = r.quality_stars(chef, false, false);
    half = std::trunc(stars) < stars;
  }
}

}  // namespace

// ---- the order page -----------------------------------------------------------------

void CustomIn::draw_order_page() {
  // Needs a shown guest, as the pointer is used untested. The pictures here and the words in
  // draw_order_texts() share the same row arithmetic, so a change of layout must be made in both,
  // and in order_page_input() for the clickable boxes.
  const UnitCustomer& c = *shown();
  const bool hidden = prices_hidden(c);
  // Before the first order the offered dish takes the whole page, and the return skips the course
  // rows and the scroll bar.
  if (offered_dish_shows(c)) {
    const Recipe* r = recipe_at(c.tail.offered_recipe);
    page_put(24, 194, "orBox", bitmaps);
    help.set_help_code(24, 194, 64, 234, "CuFood");
    view_2d.put_line(64, 234, 198, 234, kOrderPageWhite, kOrderPageWhite);
    if (!hidden) page_put(64, 223, "dSignS", bitmaps);
    draw_dish_type(r->catalogue_id, 22, 184);
    if (recipe_res.has_id(r->catalogue_id))
      page_put(21, 199, recipe_res[r->catalogue_id].code, recipe_bitmaps, 67, 231);
    page_put(124, 241, "satisW", bitmaps);
    return;
  }
  const i32 rows = order_rows();
  order_scroll.paint(1);
  const i32 count = c.course_count();
  // The favourite line takes one row after the courses, hence count + 1. With 5 courses and 4
  // visible rows, 6 > 4 gives 5 - 3 + 1 = 3, which is the number of tops (0, 1, 2) that still fill
  // all four rows. When everything fits the value is 0.
  order_scroll.set_last(count + 1 > rows ? count - (rows - 1) + 1 : 0);
  if (hidden) page_put(84, 184, "dSignS", bitmaps);
  const i32 p = order_scroll.pos;
  for (i32 i = 0; i < count; ++i) {
    // i counts courses from 0 and r is the row on screen, while course() and get_food_order()
    // count from 1. With p = 2 the third course (i = 2) lands in row 0.
    const i32 r = i - p;
    if (r < 0 || r >= rows) continue;
    const i16 dy = i16(kOrderRowH * r);
    const Course& course = c.course(i + 1);
    page_put(24, i16(194 + dy), "orBox", bitmaps);
    view_2d.put_line(64, i16(234 + dy), 198, i16(234 + dy), kOrderPageWhite, kOrderPageWhite);
    if (!hidden) page_put(64, i16(223 + dy), "dSignS", bitmaps);
    const FoodOrder* o = c.get_food_order(i + 1);
    if (course.is_active()) {
      help.set_help_code(24, i16(194 + dy), 64, i16(234 + dy), "CuFood");
      const Recipe* rec = recipe_at(course.item);
      // An id without a recipe leaves just the empty box, line and price sign in the row.
      if (!rec) continue;
      draw_dish_type(rec->catalogue_id, 22, i16(184 + dy));
      if (recipe_res.has_id(rec->catalogue_id))
        page_put(21, i16(199 + dy), recipe_res[rec->catalogue_id].code, recipe_bitmaps, 67, i16(231 + dy));
      // A course can outlive its order object. Without one it still counts as served when it was
      // eaten or the guest is leaving, unless it was dropped.
      const bool served_alone = !o &&
                                (course.state == Course::kEaten || c.head.meal_status == UnitCustomer::kLeaving) &&
                                course.state != Course::kDropped;
      // Stars appear from order state 4 on, except state 6, which gets neither stars nor waiting
      // icons. States below 4 show how long the guest has waited since ordered_at.
      if ((o && o->state >= 4 && o->state != 6) || served_alone) {
        float stars = 0;
        bool half = false;
        served_stars(stars, half, course.rating, *rec, 0);
        draw_stars(114, i16(219 + dy), 6, stars, half, 0);
      } else if (o && o->state < 4) {
        draw_waiting_icons(o->ordered_at, i16(219 + dy));
      }
    } else if (const BeverageInfo* b = beverage_at(course.item)) {
      page_put(22, i16(184 + dy), b->recipe_type == 17 ? "hotbev" : "coldbev", bitmaps);
      page_put(21, i16(199 + dy), b->code, beverage_bitmaps, 67, i16(231 + dy));
      // Drinks share the waiting icons but get no stars, whatever the state of their order.
      if (o && o->state < 4) draw_waiting_icons(o->ordered_at, i16(219 + dy));
    }
  }
  // The favourite line sits right after the last course and scrolls with it: 3 courses and p = 1
  // put it in row 2, at y = 194 + 94 = 288. The picture is drawn only once the favourite has been
  // ordered.
  const i32 fav_row = count - p;
  if (fav_row >= 0 && fav_row < rows && c.has_ordered_favourite())
    page_put(124, i16(194 + kOrderRowH * fav_row), "satisW", bitmaps);
}

// Prints the words and amounts that go with draw_order_page() and makes the same choice between
// the offered dish and the course rows. It also needs a shown guest.
void CustomIn::draw_order_texts() {
  const UnitCustomer& c = *shown();
  const bool hidden = prices_hidden(c);
  if (offered_dish_shows(c)) {
    const Recipe* r = recipe_at(c.tail.offered_recipe);
    put_paragraph(68, 196, 198, 224, r->name, false);
    if (!hidden) put_text(font_verdana_10, 80, 222, misc.format_real(c.tail.offered_price, 1), false);
    put_text(font_verdana_10, 24, 241, order_page_text(7), true);
    put_paragraph(24, 256, 198, 286, favourite_name(c), false);
    return;
  }
  // With prices hidden the heading carries the whole bill as one amount and the rows below leave
  // out theirs. Otherwise each visible row prints its own price.
  if (hidden) {
    put_text(font_verdana_10_bold, 24, 182, order_page_text(17), false);
    put_text(font_verdana_10_bold, 99, 182, misc.format_real(c.tail.bill, 1), false);
  } else {
    put_text(font_verdana_10_bold, 24, 182, order_page_text(18), false);
  }
  const i32 rows = order_rows(), p = order_scroll.pos, count = c.course_count();
  for (i32 i = 0; i < count; ++i) {
    const i32 r = i - p;
    if (r < 0 || r >= rows) continue;
    const i16 dy = i16(kOrderRowH * r);
    const Course& course = c.course(i + 1);
    const char* name = nullptr;
    // is_active() decides which table course.item belongs to: recipes when true, beverages when
    // false. The same number looked up in the other table would name the wrong item.
    if (course.is_active()) {
      if (const Recipe* rec = recipe_at(course.item)) name = rec->name;
    } else if (const BeverageInfo* b = beverage_at(course.item)) {
      name = b->name;
    }
    put_paragraph(68, i16(196 + dy), 198, i16(224 + dy), name, false);
    if (!hidden) put_text(font_verdana_10, 80, i16(222 + dy), misc.format_real(course.price, 1), false);
  }
  const i32 fav_row = count - p;
  // Unlike the picture in draw_order_page(), the favourite's name is printed whether or not the
  // guest has ordered it.
  if (fav_row >= 0 && fav_row < rows) {
    const i16 dy = i16(kOrderRowH * fav_row);
    put_text(font_verdana_10, 24, i16(194 + dy), order_page_text(7), true);
    put_paragraph(24, i16(209 + dy), 198, i16(239 + dy), favourite_name(c), false);
  }
}

// Opens the recipe menu on a double clicked dish picture. Drinks and rows scrolled out of view are
// passed over, and false lets input() go on to its other controls.
bool CustomIn::order_page_input() {
  if (page != kOrder) return false;
  const UnitCustomer* c = shown();
  if (!c) return false;
  const i32 rows = order_rows(), p = order_scroll.pos;
  for (i32 i = 0; i < c->course_count(); ++i) {
    const i32 r = i - p;
    const Course& course = c->course(i + 1);
    if (r < 0 || r >= rows || !course.is_active()) continue;
    const i16 dy = i16(kOrderRowH * r);
    // The area is the box drawn by draw_order_page(). With p = 1 the third course has r = 1 and dy
    // = 47, so its box spans y 241 to 281.
    if (!mouse.double_click_in_area(24, 194 + dy, 64, 234 + dy, 0)) continue;
    // Taken out of the course before the interfaces close, as the menu needs the id after that.
    const i32 recipe = course.item;
    city_view.close_interfaces(true, true, false);
    recipe_menu_interface.set_open_flag();
    recipe_menu_interface.open_for_selected_firm();
    recipe_menu_interface.select_recipe(recipe);
    return true;
  }
  return false;
}

// ---- the complaint page -------------------------------------------------------------

void CustomIn::draw_complaint_page() {
  const UnitCustomer& c = *shown();
  complaint_scroll.paint(1);
  const i32 p = complaint_scroll.pos, n = c.opinion_count();
  // Opinions count from 1 while the scroll position counts from 0. With p = 2 and three lines,
  // opinions 3, 4 and 5 are drawn, the first of them at dy = 0.
  for (i32 i = p + 1; i <= n && i <= p + complaint_lines; ++i) {
    const i16 dy = i16(kComplaintBoxH * (i - 1 - p));
    // The frame style alternates with the opinion's number, not its place on screen, so a box
    // keeps its look while the list scrolls.
    view_2d.put_frame(24, i16(200 + dy), 192, i16(286 + dy), i % 2 ? "COMBOXD" : "COMBOXL", bitmaps, kOrderPageWhite);
    const Opinion* o = c.get_opinion(i);
    const SubOpinionInfo* sub = o ? o->get_sub_opinion() : nullptr;
    const i32 s = sub ? sub->seriousness : 0;
    // One icon for every two points of seriousness, rounded up and laid from right to left: 5
    // gives k = 0, 2, 4 and icons at x = 176, 164 and 152. A missing sub-opinion counts as 0 and
    // draws none.
    for (i32 k = 0; k < s; k += 2) page_put(i16(176 - 12 * (k / 2)), i16(270 + dy), "complain", bitmaps);
  }
}

void CustomIn::draw_complaint_texts() {
  const UnitCustomer& c = *shown();
  const i32 n = c.opinion_count();
  if (n == 0)
    put_text(font_verdana_10_bold, 24, 182, order_page_text(20), false);
  else
    put_text(font_verdana_10_bold, 24, 182, txt_custin.get_text("CUSTIN", 21, n), false);
  const i32 p = complaint_scroll.pos;
  for (i32 i = p + 1; i <= n && i <= p + complaint_lines; ++i) {
    const Opinion* o = c.get_opinion(i);
    // An opinion without a sub-opinion keeps its empty frame from draw_complaint_page() and gets
    // no text.
    if (!o || !o->get_sub_opinion()) continue;
    const i16 dy = i16(kComplaintBoxH * (i - 1 - p));
    put_paragraph(29, i16(202 + dy), 189, i16(276 + dy), o->get_text(), true);
  }
}

bool CustomIn::complaint_page_input() { return page == kComplaint && complaint_scroll.detect() != 0; }

// input() calls this when a guest is picked from the list, to fit the scroll range to that guest's
// opinions.
void CustomIn::update_complaint_scroll() {
  const UnitCustomer* c = shown();
  if (!c) return;
  i32 n = c->opinion_count();
  if (n < complaint_scroll.first) n = complaint_scroll.first;
  // Five opinions on three lines give 5 - 2 = 3, one for each top that fills the lines (0, 1, 2).
  // When all of them fit the value is 0.
  complaint_scroll.set_last(n > complaint_lines ? n - (complaint_lines - 1) : 0);
}
