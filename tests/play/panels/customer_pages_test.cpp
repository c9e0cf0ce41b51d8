// The customer panel's single guest: the profile page (the offer rule, the
// bill, waiting, budget and food quality icons, the meal period, the
// party), the order page (scrolling to the favourite line, the offered
// dish, hidden prices, served courses, the recipe book) and the complaint
// page, and the portrait.
#include <set>
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/interface_texts.h"
#include "core/misc.h"
#include "game/tables/opinion_res.h"
#include "game/tables/recipe_res.h"
#include "play/panels/customer_fixture.h"
#include "support/figure_look.h"
#include "play/panels/manage/recipe_in.h"
#include "scene/view_2d.h"
#include "ui/panel_actor_list.h"
#include "gfx/transform_node.h"
#include "mesh/actor.h"
#include "world/unit/unit_chef.h"

namespace {

using namespace customertest;

using CustomerProfile = CustomerPanelTest;
using CustomerOrder = CustomerPanelTest;
using CustomerPortrait = CustomerPanelTest;

// The icon tests tell the gauges apart by these colours: icons_in_row takes one as its last
// argument, so a changed icon colour makes its count fail.
constexpr u32 kWaitIcon = 0xF0F0F0, kBudgetIcon = 0x6BBC6B, kStarIcon = 0xFAD23C, kComplainIcon = 0xE64632;

// Expected texts are looked up by number in the loaded table, so the checks follow its wording.
const char* custin(i32 n) { return txt_custin.get_text("CUSTIN", n); }

// A catalogue recipe of the cuisine (or of none other than it) that the
// company does not hold; 0 when every one is held.
i32 unknown_recipe_of(i32 cuisine, bool of_cuisine) {
  // Catalogue ids start at 1, which leaves 0 free to mean that nothing was found. A caller must
  // test for 0 before using the result as a favourite.
  for (i32 id = 1; id <= recipe_res.count(); ++id)
    if ((recipe_res[id].find_class(cuisine) != 0) == of_cuisine && recipe_array.find_by_res_id(u16(id)) == 0) return id;
  return 0;
}

// Runs a table of favourites and offers through can_offer_food and compares the result with the
// offer button drawn for it. A result of 1 enables the button; 0 and the negative results disable
// it, with the reason in its help text.
TEST_F(CustomerProfile, TheOfferRuleInItsOrder) {
  CustomIn& p = customer_panel;
  UnitCustomer& c = add_guest();
  show_alone(c, CustomIn::kProfile);
  Visitor& v = *c.get_visitor();
  // A favourite is compared by catalogue id, while an offered dish is held as a record number of
  // recipe_array. The two must not be mixed, so the test takes both from the same dish.
  const u16 known = recipe_array[menu->get_dish(added_dish)->recipe]->catalogue_id;
  const i32 unknown = unknown_recipe_of(pot->cuisine_class, true);
  const i32 foreign = unknown_recipe_of(pot->cuisine_class, false);
  // Chefs step off the storey for the last case.
  std::vector<u16> chefs;
  // Chefs are remembered by record number, since they leave the storey and come back during the
  // chefless case.
  for (i32 i = 1; i <= pot->unit_count(); ++i)
    if (Unit* u = unit_array[pot->get_unit(i)]; u && u->as_chef()) chefs.push_back(u->f.record_no);
  // The known dish can give 1 only with a chef present, and the chefless case needs somebody to
  // remove, so a chef is created when the pot has none.
  if (chefs.empty()) {
    const u16 cook = storey->create_unit(kUnitChef, spot_x, spot_y, nullptr, 0, 0, 0);
    ASSERT_NE(cook, 0);
    guests.push_back(cook);
    chefs.push_back(cook);
  }
  struct Case {
    u16 favourite;
    u16 offered;
    bool chefless;
    i8 result;
    i32 reason;
  };
  // In order: the favourite is already offered, there is no favourite, the favourite's id lies one
  // past the catalogue's end, and a known favourite has no chef to cook it.
  std::vector<Case> cases = {{known, menu->get_dish(added_dish)->recipe, false, -1, 2},
                             {0, 0, false, 0, 5},
                             {u16(recipe_res.count() + 1), 0, false, 0, 5},
                             {known, 0, true, -3, 4}};
  // This follows the chefless case, so a result of 1 also shows that the chefs were really put
  // back. The next two cases join only if the search found such a recipe, because 0 would repeat
  // the case of no favourite.
  cases.push_back({known, 0, false, 1, 0});
  if (foreign) cases.push_back({u16(foreign), 0, false, 0, 5});
  if (unknown) cases.push_back({u16(unknown), 0, false, -2, 3});
  for (const Case& k : cases) {
    v.f.desired_recipe = k.favourite;
    c.tail.offered_recipe = k.offered;
    if (k.chefless)
      for (u16 ch : chefs) storey->remove_unit(storey->find_unit(ch), true);
    // can_offer_food is asked directly, but the button's state and help text are read as the frame
    // left them, so the frame must run after the guest's fields are set.
    frame();
    EXPECT_EQ(p.can_offer_food(), k.result) << k.favourite;
    EXPECT_EQ(p.offer_button.enabled != 0, k.result == 1) << k.favourite;
    if (k.result != 1) {
      // The help is text 1 with the reason's own text filled in, so both come from the same
      // OFFERFD group.
      const char* why = txt_help2.get_text("OFFERFD", k.reason);
      EXPECT_STREQ(p.offer_button.disabled_help_text, txt_help2.get_text("OFFERFD", 1, why)) << k.favourite;
    }
    if (k.chefless)
      for (u16 ch : chefs) storey->add_unit(ch, true);
  }
  // Away from the restaurant, and without the guest.
  c.tail.offered_recipe = 0;
  v.f.desired_recipe = known;
  // The building is cleared just for one direct call and put back before the next frame, so no
  // drawing happens without it.
  const auto building = city_view.building;
  city_view.building = 0;
  EXPECT_EQ(p.can_offer_food(), 0);
  city_view.building = building;
  p.unit_recno = 0;
  EXPECT_EQ(p.can_offer_food(), 0);
  // The offer button pushes and opens nothing while the panel is not built.
  p.unit_recno = i16(c.f.record_no);
  frame();
  ASSERT_TRUE(p.offer_button.enabled);
  click(p.offer_button);
  EXPECT_TRUE(p.offer_button.pushed);
  EXPECT_TRUE(p.is_open());
}

// Without set menu bits the bill is the sum of the course prices, 3.0 + 4.5 = 7.5. With them the
// course prices are passed over and the guest's own bill of 20 is returned.
TEST_F(CustomerProfile, TheBillWithAndWithoutHiddenPrices) {
  CustomIn& p = customer_panel;
  UnitCustomer& c = add_guest();
  p.unit_recno = i16(c.f.record_no);
  c.tail.course_count = 2;
  c.course(1).price = 3.0f, c.course(2).price = 4.5f;
  c.tail.bill = 20.0f;
  EXPECT_FLOAT_EQ(p.bill_total(), 7.5f);
  // The old bits are masked out first, so 1, 2 and 3 are tried singly and the other flags in the
  // byte keep their values.
  for (u8 bits : {1, 2, 3}) {
    c.tail.meal_flags1 = u8((c.tail.meal_flags1 & ~UnitCustomer::kSetMenuBits) | bits);
    EXPECT_FLOAT_EQ(p.bill_total(), 20.0f) << int(bits);
  }
  p.unit_recno = 0;
  EXPECT_FLOAT_EQ(p.bill_total(), 0.0f);
}

// Checks both gauges by counting icons on the drawn page, then the waiting scale itself without a
// guest.
TEST_F(CustomerProfile, WaitingAndBudgetIcons) {
  UnitCustomer& c = add_guest();
  if (!chair()) GTEST_SKIP() << "no dining chair in the pot";
  struct Wait {
    float ago;
    i32 icons;
  };
  // Even a wait of 0 minutes shows one icon, and five is the most, at 120 minutes as at 300. An
  // hour is level 2.5 on the scale checked at the end, and shows as three icons.
  for (const Wait w : {Wait{0, 1}, Wait{11, 1}, Wait{60, 3}, Wait{107, 5}, Wait{119, 5}, Wait{120, 5}, Wait{300, 5}}) {
    give_order(c, 1, w.ago);
    show_alone(c, CustomIn::kProfile);
    EXPECT_EQ(icons_in_row(145, 268, 10, kWaitIcon), w.icons) << w.ago;
  }
  struct Budget {
    i16 level;
    i32 icons;
  };
  // One icon stands for each started 20 of budget: 20 gives one, 21 already two, 80 four and 81
  // five. A level of 0 leaves the row empty.
  for (const Budget b :
       {Budget{0, 0}, Budget{1, 1}, Budget{20, 1}, Budget{21, 2}, Budget{80, 4}, Budget{81, 5}, Budget{100, 5}}) {
    c.get_visitor()->f.budget_level = b.level;
    frame();
    EXPECT_EQ(icons_in_row(132, 343, 12, kBudgetIcon), b.icons) << b.level;
  }
  EXPECT_FLOAT_EQ(CustomIn::waiting_level(0), 0.0f);
  EXPECT_FLOAT_EQ(CustomIn::waiting_level(18), 1.0f);
  EXPECT_FLOAT_EQ(CustomIn::waiting_level(60), 2.5f);
}

TEST_F(CustomerProfile, FoodQualityCountsServedDishesOnly) {
  UnitCustomer& c = add_guest();
  const u16 recipe = menu->get_dish(added_dish)->recipe;
  c.tail.course_count = 3;
  // The course is reset first so that nothing left in it can affect the rating. Courses 2 and 3
  // are then copied from it, and apart from the rating each differs in a single field, the state
  // or the type.
  c.course(1) = Course{};
  c.course(1).item = recipe, c.course(1).type = 4, c.course(1).state = 4, c.course(1).rating = 80;
  // Cancelled (6) and a drink: not counted, whatever their rating.
  c.course(2) = c.course(1);
  c.course(2).state = 6, c.course(2).rating = 0;
  c.course(3) = c.course(1);
  c.course(3).type = 16, c.course(3).rating = 0;
  show_alone(c, CustomIn::kProfile);
  // A rating of 80 gives four stars. Were one of the zero ratings averaged in, 80 would fall to 40
  // and the row would come out shorter.
  EXPECT_EQ(icons_in_row(135, 369, 12, kStarIcon), 4);
  panelstest::expect_texts_read("profile");
  // Nothing served: no stars.
  c.course(1).state = 1;
  frame();
  EXPECT_EQ(icons_in_row(135, 369, 12, kStarIcon), 0);
}

TEST_F(CustomerProfile, MealPeriodsAndAPartyOfOne) {
  UnitCustomer& c = add_guest();
  show_alone(c, CustomIn::kProfile);
  const auto& periods = clock_settings.periods;
  struct Case {
    float minute;
    i32 text;
  };
  // A period runs from its begin up to the minute before the next one's. The minute before the
  // first period gives text 12, the same as the last period, so the night carries on past
  // midnight.
  for (const Case k : {Case{periods[0].begin - 1, 12}, Case{periods[0].begin, 9}, Case{periods[1].begin - 1, 9},
                       Case{periods[1].begin, 10}, Case{periods[2].begin, 11}, Case{periods[3].begin - 1, 11},
                       Case{periods[3].begin, 12}}) {
    c.head.arrival_time = k.minute;
    frame();
    EXPECT_TRUE(wrote(custin(k.text))) << k.minute;
    // The other three period texts must be absent, or a page that wrote all four would pass.
    for (i32 other = 9; other <= 12; ++other)
      if (other != k.text) EXPECT_FALSE(wrote(custin(other))) << k.minute << " " << other;
  }
  EXPECT_TRUE(wrote("0"));
  EXPECT_TRUE(wrote(pot->get_name()));
  // The second party drawing starts with the guest's own sex.
  for (const auto [gender, colour] : {std::pair{1, 0x6EA0F0u}, std::pair{2, 0xF082AAu}}) {
    c.get_visitor()->f.gender = i8(gender);
    // The party is drawn by itself here, since the pixels read must come from this drawing. The
    // guest's colour stands at x 146 and must not be repeated 16 pixels further right, as the
    // party is one person.
    panelstest::draw_frame([&c] { customer_panel.draw_party_with_self(c); });
    EXPECT_EQ(kvtest::back_buffer_pixel(146, 303), colour) << gender;
    EXPECT_NE(kvtest::back_buffer_pixel(162, 303), colour) << gender;
  }
}

// The five courses and the favourite line make six rows for a window of five, so the favourite
// comes into view after scrolling by one.
TEST_F(CustomerOrder, FiveCoursesScrollToTheFavouriteLine) {
  CustomIn& p = customer_panel;
  UnitCustomer& c = add_guest();
  const u16 recipe = menu->get_dish(added_dish)->recipe;
  c.tail.course_count = 5;
  for (i32 i = 1; i <= 5; ++i) {
    c.course(i) = Course{};
    // The prices 1 to 5 differ, so a price found on the page tells which course's row was drawn.
    c.course(i).item = recipe, c.course(i).type = 4, c.course(i).state = 1, c.course(i).price = float(i);
  }
  show_alone(c, CustomIn::kOrder);
  EXPECT_EQ(p.order_scroll.last, 2);
  EXPECT_TRUE(wrote(custin(18)));
  EXPECT_FALSE(wrote(custin(7)));
  panelstest::expect_texts_read("order");
  p.order_scroll.set_pos(1);
  frame();
  bool favourite_row = false;
  // Text and height must match together: the fifth row of the window begins at 194 + 47 * 4 = 382.
  for (const CustomText& t : texts) favourite_row |= t.text == custin(7) && t.y == 194 + 47 * 4;
  EXPECT_TRUE(favourite_row);
  // The first course scrolled out, its price with it.
  EXPECT_FALSE(wrote(misc.format_real(1.0, 1)));
  EXPECT_TRUE(wrote(misc.format_real(5.0, 1)));
  // Hidden prices: the total in the header instead.
  c.tail.meal_flags1 |= 1;
  c.tail.bill = 33.0f;
  frame();
  EXPECT_TRUE(wrote(custin(17)));
  EXPECT_TRUE(wrote(misc.format_real(33.0, 1)));
  EXPECT_FALSE(wrote(misc.format_real(5.0, 1)));
}

// The offered dish replaces the course list while the guest is still starting and its recipe
// record exists. The later steps break one of these conditions at a time and expect the list's
// text 18 again.
TEST_F(CustomerOrder, TheOfferedDishShowsAloneBeforeTheFirstOrder) {
  UnitCustomer& c = add_guest();
  const u16 recipe = menu->get_dish(added_dish)->recipe;
  c.tail.course_count = 0;
  c.tail.offered_recipe = recipe;
  c.tail.offered_price = 7.0f;
  c.head.meal_status = UnitCustomer::kStarting;
  show_alone(c, CustomIn::kOrder);
  EXPECT_TRUE(wrote(recipe_array[recipe]->name));
  EXPECT_TRUE(wrote(misc.format_real(7.0, 1)));
  EXPECT_TRUE(wrote(custin(7)));
  EXPECT_FALSE(wrote(custin(18)));
  // Once waiting, the page lists the courses again.
  c.head.meal_status = UnitCustomer::kWaiting;
  frame();
  EXPECT_TRUE(wrote(custin(18)));
  // A recipe record since gone counts as none offered.
  c.head.meal_status = UnitCustomer::kStarting;
  // A record number past the array's end must be caught before it is used as an index.
  // can_offer_food must then not answer -1, its result for a dish already offered.
  c.tail.offered_recipe = u16(recipe_array.size() + 5);
  frame();
  EXPECT_TRUE(wrote(custin(18)));
  EXPECT_EQ(customer_panel.can_offer_food() == -1, false);
}

TEST_F(CustomerOrder, AServedCourseWithoutItsOrderShowsStarsOnlyWhenEaten) {
  UnitCustomer& c = add_guest();
  const u16 recipe = menu->get_dish(added_dish)->recipe;
  c.tail.course_count = 1;
  c.course(1) = Course{};
  c.course(1).item = recipe, c.course(1).type = 4, c.course(1).rating = 100;
  struct Case {
    u32 state;
    u8 meal;
    i32 stars;
  };
  // Stars need an eaten course, or an ordered one once the guest is leaving. A dropped course has
  // none even then. The rating of 100 makes five stars, and with no order given the waiting row
  // stays empty.
  for (const Case k :
       {Case{Course::kOrdered, UnitCustomer::kWaiting, 0}, Case{Course::kEaten, UnitCustomer::kWaiting, 5},
        Case{Course::kOrdered, UnitCustomer::kLeaving, 5}, Case{Course::kDropped, UnitCustomer::kLeaving, 0}}) {
    c.course(1).state = k.state;
    c.head.meal_status = k.meal;
    show_alone(c, CustomIn::kOrder);
    EXPECT_EQ(icons_in_row(119, 220, 6, kStarIcon), k.stars) << k.state << " " << int(k.meal);
    EXPECT_EQ(icons_in_row(145, 224, 10, kWaitIcon), 0) << k.state;
  }
}

// Severity is set in the loaded opinion table, which other tests share, so the old value is saved
// first and put back after the loop.
TEST_F(CustomerOrder, ComplaintBoxesShowTheirSeverity) {
  CustomIn& p = customer_panel;
  UnitCustomer& c = add_guest();
  show_alone(c, CustomIn::kComplaint);
  EXPECT_TRUE(wrote(custin(20)));
  ASSERT_GE(opinion_res.count, 1);
  SubOpinionInfo& sub = opinion_res[1].sub_opinion(1);
  const i8 saved = sub.seriousness;
  // The complaint is of opinion 1 and is given sub-opinion 1, the very table entry whose
  // seriousness the loop changes.
  const i32 o = opinion_array.add(1, c.f.record_no, pot->record_no);
  ASSERT_GT(o, 0);
  opinions.push_back(o);
  opinion_array[o]->sub_opinion = 1;
  for (const auto [severity, icons] : {std::pair{1, 1}, std::pair{4, 2}, std::pair{5, 3}}) {
    sub.seriousness = i8(severity);
    frame();
    // The boxes are counted leftwards from x 178, hence the negative step. Severity 1 shows one, 4
    // two and 5 three.
    EXPECT_EQ(icons_in_row(178, 275, -12, kComplainIcon), icons) << severity;
  }
  sub.seriousness = saved;
  EXPECT_TRUE(wrote(txt_custin.get_text("CUSTIN", 21, 1)));
  EXPECT_TRUE(wrote(opinion_array[o]->get_text()));
  panelstest::expect_texts_read("complaints");
  EXPECT_EQ(p.complaint_scroll.last, 0);
}

TEST_F(CustomerOrder, ADoubleClickOnADishOpensTheRecipeBook) {
  CustomIn& p = customer_panel;
  UnitCustomer& c = add_guest();
  c.tail.course_count = 1;
  c.course(1) = Course{};
  // Type 16 is a drink, and a double click on it leaves the panel as it is. The same spot is
  // clicked again after the course has become a dish, so the type alone makes the difference.
  c.course(1).item = 1, c.course(1).type = 16, c.course(1).state = 1;
  show_alone(c, CustomIn::kOrder);
  double_click(40, 210);
  EXPECT_TRUE(p.is_open());
  EXPECT_FALSE(recipe_menu_interface.is_open());
  c.course(1).item = menu->get_dish(added_dish)->recipe, c.course(1).type = 4;
  frame();
  double_click(40, 210);
  EXPECT_FALSE(p.is_open());
  EXPECT_TRUE(recipe_menu_interface.is_open());
  // The recipe book is shared by the tests, so it is closed and reset before the next one runs.
  recipe_menu_interface.close();
  recipe_menu_interface.reset();
}

// Stepping between guests must free the old figure before or as the new one is built, or the count
// of live actors would grow with each click.
TEST_F(CustomerPortrait, BackAndNextKeepTwoActorsAtMost) {
  CustomIn& p = customer_panel;
  add_guest(1);
  add_guest(2);
  add_guest(1);
  open_list();
  click(100, row_y(1) + 8);
  // Deleted slots still count in size(), so they are left out one by one. Slots are numbered from
  // 1.
  auto live = [&p] {
    i32 n = 0;
    for (i32 s = 1; s <= p.actors->size(); ++s) n += !p.actors->is_deleted(s);
    return n;
  };
  for (i32 step = 0; step < 4; ++step) {
    click(step % 2 ? p.back : p.next);
    EXPECT_LE(live(), 2) << step;
    EXPECT_NE(p.body_actor(), nullptr) << step;
    // A figure may have no separate head. Where there is one, it must hang from the head bone of
    // the body shown now, not of the previous guest's.
    if (Actor* h = p.head_actor()) {
      ASSERT_NE(h->get_node(), nullptr);
      EXPECT_EQ(h->get_node()->parent, CityView::head_bone(*p.body_actor()));
    }
  }
  click(p.go_list_button);
  EXPECT_EQ(live(), 0);
}

// The page is read once with the figure and once with the portrait cleared, and the pixels that
// differ are taken as the figure. This needs no knowledge of the background.
TEST_F(CustomerPortrait, TheRenderedFigureChangesThePortraitArea) {
  UnitCustomer& c = add_guest();
  show_alone(c, CustomIn::kProfile);
  ASSERT_NE(customer_panel.body_actor(), nullptr);
  std::vector<u32> with;
  for (i32 y = 106; y <= 158; ++y)
    for (i32 x = 26; x <= 94; ++x) with.push_back(kvtest::back_buffer_pixel(x, y));
  // The portrait is emptied and its scene set up again without a guest, then the same layers are
  // drawn, so the figure is the one thing missing from the second picture.
  customer_panel.clear_portrait();
  customer_panel.setup_portrait_scene();
  panelstest::draw_frame([] {
    for (int layer : {1, 2, 4}) customer_panel.draw(layer);
    view_2d.render();
    customer_panel.render_portrait();
  });
  // The running index i works because both passes go row by row over the same 69 by 53 rectangle,
  // 3657 pixels in all.
  i32 changed = 0, lit = 0, i = 0;
  std::set<u32> colours;
  for (i32 y = 106; y <= 158; ++y)
    for (i32 x = 26; x <= 94; ++x) {
      const u32 was = with[size_t(i++)];
      if (kvtest::back_buffer_pixel(x, y) == was) continue;
      ++changed;
      colours.insert(was & 0xFFFFFF);
      // Lit in its colours, not a black silhouette (the guest's look is
      // drawn at random: dark trousers and shoes may take half the figure).
      lit += ((was >> 16) & 0xFF) + ((was >> 8) & 0xFF) + (was & 0xFF) > 150;
    }
  EXPECT_GT(changed, 50);
  EXPECT_GT(lit, changed / 4);
  EXPECT_GT(colours.size(), 1u);  // not one flat shape
  // A head of skin above the shoulders.
  std::vector<u32> shown;
  for (i32 y = 106; y <= 158; ++y)
    for (i32 x = 26; x <= 94; ++x) shown.push_back(kvtest::back_buffer_pixel(x, y));
  // The width passed is 94 - 26 + 1 = 69, both edges included; a wrong width would shear the rows.
  const kvtest::FigureLook f = kvtest::figure_look(shown, with, 94 - 26 + 1);
  EXPECT_GT(f.skin_in_top, 3) << f.describe();
}

}  // namespace
