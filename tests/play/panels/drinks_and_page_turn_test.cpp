// The food menu designer's two additions on The Copper Pot of the title
// world. The beverage panel: its layout drawn into the offscreen frame and
// read back, the check boxes, OK, Cancel and the two pop-ups driven by
// clicks through the city view's input, and what OK writes into the menu
// and its set menus. The book's animated page turn with the demo page
// models: its clip and time, the pages it leaves, the camera and the
// back side's coordinates, the frames during a turn, and a turn that
// cannot animate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "api/panels_api.h"
#include "app/seams/panel_seam.h"
#include "core/camera3d.h"
#include "core/game_config.h"
#include "core/screen_mode.h"
#include "app/sys.h"
#include "core/misc.h"
#include "game/game.h"
#include "game/tables/beverage_res.h"
#include "game/tables/recipe_res.h"
#include "gfx/dynamic_texture.h"
#include "lib/model_source.h"
#include "mesh/actor.h"
#include "mesh/actor_def.h"
#include "mesh/plane.h"
#include "mesh/plane_vertex.h"
#include "play/panels/manage/bever_in.h"
#include "play/panels/manage/fd_menu_in.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/panels_fixture.h"
#include "scene/view3d.h"
#include "scene/view_2d.h"
#include "support/back_buffer_pixel.h"
#include "support/test_support.h"
#include "ui/ui_test_util.h"
#include "ui/widget_test_util.h"
#include "view/city_view.h"
#include "world/city/city.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/franchise.h"
#include "world/food/food_menu.h"

namespace {

using BvPanel = CityScreenPanel;
// The colours of a check box and its mark, by which the layout test reads from the picture whether
// a row is checked.
constexpr u32 kCheckBoxWhite = 0xFAFAF5, kCheckGreen = 0x1E8228;

// The panel is one shared object, so its state outlasts a test. TearDown closes it and clears its
// close time.
BeverIn& bp() { return beverage_panel; }

// Puts the tests on the pot's floor with an empty menu and no alcohol licence. Whatever SetUp
// changes in the shared world is saved first and restored in TearDown, so a test that alters more
// has to register it, as the franchise test does with member_menus_.
class BeverageTest : public panelstest::PanelsTest {
 protected:
  void SetUp() override {
    PanelsTest::SetUp();
    // A skip in the base SetUp returns from that function alone, so it has to be asked for here
    // before going on.
    if (IsSkipped()) return;
    main_menu.hide();
    if (option_menu.is_visible()) option_menu.hide();
    saved_stage_ = game.stage, saved_campaign_ = game.campaign, saved_tutorial_ = game.tutorial_level;
    game.stage = 0, game.campaign = 0, game.tutorial_level = 0;
    clock_.now = 700000;
    const u16 pot = u16(city_view.goto_firm_by_name("The Copper Pot", 1));
    // Skipping here leaves firm_ null, and TearDown then restores nothing but still runs the base
    // part.
    if (!pot) GTEST_SKIP() << "The Copper Pot was sold by an earlier test";
    city_view.enter_firm_floor(pot, 1);
    firm_ = city_view.get_viewed_firm();
    ASSERT_NE(firm_, nullptr);
    city_view.record_viewed_firm();
    // The menu is kept as a spare record of the menu array, filled by copy_from. TearDown copies
    // it back and deletes the record.
    saved_menu_ = food_menu_array.add(firm_->record_no, firm_->firm_kind);
    food_menu_array[saved_menu_]->copy_from(firm_->food_menu_recno);
    saved_licence_ = firm_->alcohol_licence;
    saved_setting_ = game_config.food_menu_setting;
    // Without a licence the alcoholic drinks bring up the licence pop-up, so a test that doesn't
    // want it must grant the licence itself.
    firm_->alcohol_licence = 0;
    for (i32 t : {16, 17}) saved_limits_[t - 16] = recipe_res.get_type(t).menu_max;
    empty_menu();
    // A close time left by an earlier test would let the panel release its texture in the middle
    // of this one.
    bp().close_time = 0;
  }
  void TearDown() override {
    if (!IsSkipped() && firm_) {
      bp().close();
      bp().close_time = 0;
      if (food_menu_interface.is_open()) food_menu_interface.close_and_stamp();
      food_menu_interface.stamp();
      food_menu_interface.close_time = 0;
      // The firms leave their franchise before the menus are put back, so that the saved copies
      // are written with no restaurant tied to another.
      firm_->leave_franchise();
      for (auto& [f, record] : member_menus_) {
        f->leave_franchise();
        food_menu_array[f->food_menu_recno]->copy_from(record);
        food_menu_array.del(record);
      }
      // The copy must come before the delete, since it reads from the spare record.
      menu().copy_from(saved_menu_);
      food_menu_array.del(saved_menu_);
      firm_->alcohol_licence = saved_licence_;
      game_config.food_menu_setting = saved_setting_;
      for (i32 t : {16, 17}) set_limit(t, saved_limits_[t - 16]);
      city_view.set_view_mode(ViewMode(ViewMode::kCity));
      game.stage = saved_stage_, game.campaign = saved_campaign_, game.tutorial_level = saved_tutorial_;
      main_menu.show();
    }
    PanelsTest::TearDown();
  }

  FoodMenu& menu() const { return *food_menu_array[firm_->food_menu_recno]; }
  // Entries are removed from the last to the first, so the number passed is valid at every step
  // and no later entry has to move down.
  void empty_menu() {
    FoodMenu& m = menu();
    while (m.dish_count()) m.remove_dish(m.dish_count(), true);
    while (m.beverage_count()) m.remove_beverage(m.beverage_count(), true);
    m.section(FoodMenu::kLunch)->clear();
    m.section(FoodMenu::kDinner)->clear();
  }
  // The loaded type table's menu limit, lowered for a test and put back.
  static void set_limit(i32 type, u16 limit) {
    // The type table is read-only to its users, hence the cast. The change holds for the whole
    // program until TearDown writes the saved limit back.
    const_cast<RecipeTypeInfo&>(recipe_res.get_type(type)).menu_max = limit;
  }

  // One frame as the city view runs it: the frame steps, the designer and
  // the panel with its pop-ups drawn, then the city view's input.
  void frame(u32 ms = 20) {
    // Clock and elapsed time move by the same amount, so code that compares times and code that
    // adds up steps agree.
    clock_.now += ms;
    sys.elapsed_ms = ms;
    panel_seam().update(panel_step::food_menu_interface);
    panel_seam().update(panel_step::beverage_panel);
    city_view.record_viewed_firm();
    panelstest::draw_frame([] {
      PanelsApi& p = panels_api();
      for (int layer : {1, 2, 4}) p.draw_city_panel(BvPanel::food_menu_interface, PanelStage::draw, layer);
      for (int layer : {1, 2, 4}) p.draw_city_panel(BvPanel::beverage_panel, PanelStage::draw, layer);
      // The pop-ups are drawn after the panel, so they end up on top of it.
      for (PanelStage s : {PanelStage::popup, PanelStage::popup2})
        for (int layer : {1, 2, 4}) p.draw_city_panel(BvPanel::beverage_panel, s, layer);
      view_2d.render();
      // The preview stage follows the 2D rendering because the turning page has to appear over the
      // still pages.
      p.draw_city_panel(BvPanel::food_menu_interface, PanelStage::preview, 7);
    });
    // Input is taken last, so a click acts on what was just drawn, and its result reaches the
    // screen with the next frame.
    city_view.detect();
  }
  void click(i32 x, i32 y) {
    panelstest::click_frames(input_, x, y, [this] { frame(); });
  }
  // Four pixels in from the top left corner is inside the button and clear of its edge.
  void click(const Button2D& b) { click(b.x1 + 4, b.y1 + 4); }
  // The designer opened on the pot, then the panel for a target list as
  // the designer's beverage calls open it.
  void open_panel(u8 target) {
    // Target 0 is the whole menu, 1 the lunch and 2 the dinner set menu. The target must be set
    // before open_for_menu, which checks the rows of that list. The ASSERT at the end leaves this
    // helper but not the test that called it.
    panels_api().city_panel_op(CityPanelOp::food_menu_open, 0, 0);
    food_menu_interface.set_open_flag();
    frame();
    bp().target_list = target;
    bp().open_for_menu();
    frame();
    ASSERT_TRUE(bp().is_visible());
  }
  // Rows are found by the name of the drink whose id is in their tag, because sorting decides
  // their place. An unknown name is reported as a failure and the OK button returned, just so the
  // reference has something to refer to.
  Button2D& row(const char* name) {
    for (auto* rows : {&bp().type16_buttons, &bp().type17_buttons})
      for (Button2D* b : *rows)
        if (std::strcmp(beverage_res[i32(b->tag)].name, name) == 0) return *b;
    ADD_FAILURE() << "no row for " << name;
    return bp().ok_button;
  }
  // The left page of the spread that holds the group's first page.
  static i32 first_odd_page(i32 group) {
    // Page 0 is the cover and a spread begins on an odd page: a first page of 4 gives 3, and 3
    // gives 3. A group without pages has a negative first page and gives 0, the cover.
    const i32 first = food_menu_interface.groups[group].first_page;
    return first % 2 == 0 ? std::max(first - 1, 0) : std::max(first, 0);
  }
  // Codes such as COLA are for the table search, while row() takes the displayed name, such as
  // Cola.
  static u16 id_of(const char* code) { return u16(beverage_res.search(code)); }
  bool on_menu(const char* code) const { return menu().find_beverage(id_of(code)) != 0; }
  std::vector<std::string> names(const std::vector<Button2D*>& rows) const {
    std::vector<std::string> out;
    for (Button2D* b : rows) out.emplace_back(beverage_res[i32(b->tag)].name);
    return out;
  }

  Firm* firm_ = nullptr;
  i32 saved_menu_ = 0;
  u8 saved_licence_ = 0, saved_setting_ = 0;
  // Indexed by type - 16, for the drink types 16 and 17.
  u16 saved_limits_[2] = {};
  i16 saved_stage_ = 0, saved_campaign_ = 0;
  decltype(game.tutorial_level) saved_tutorial_ = 0;
  // Other restaurants whose menus a test changes, with the record number of the saved copy.
  // TearDown takes them out of the franchise, copies the menu back and deletes the copy.
  std::vector<std::pair<Firm*, i32>> member_menus_;
  uitest::TestClock clock_;
  widgettest::InputFrames input_;
};

using BeveragePanelLayout = BeverageTest;
using BeveragePanelChoosing = BeverageTest;
using BeveragePanelApplying = BeverageTest;

// The book with every drink and both set menus: a cover and three spreads.
class FoodMenuPageTurn : public BeverageTest {
 protected:
  void SetUp() override {
    BeverageTest::SetUp();
    // An ASSERT that failed in the base SetUp has returned from there alone. Going on would use a
    // firm that may be null.
    if (IsSkipped() || HasFatalFailure()) return;
    for (const char* code : {"BEER", "COLA", "REDWINE", "WWINE", "TEA", "COFFEE"})
      menu().add_beverage(id_of(code), 3.0f);
    menu().add_to_section(FoodMenu::kLunch, id_of("TEA"), false);
    menu().add_to_section(FoodMenu::kDinner, id_of("COLA"), false);
    game_config.food_menu_setting = 1;
    panels_api().city_panel_op(CityPanelOp::food_menu_open, 0, 0);
    fm().set_open_flag();
    frame();
    // Most of the tests turn from page 1 to page 3, so pages 0 to 4, the cover and two full
    // spreads, have to exist.
    ASSERT_GE(fm().page_count, 5);
  }
  static FdMenuIn& fm() { return food_menu_interface; }
  // The spread p shown still, then a click on an arrow.
  void show_spread(i32 p) {
    // Setting the page directly jumps to the spread without starting a turn, unlike a click on an
    // arrow.
    fm().current_page = i16(p);
    frame();
    frame();
  }
  // Boils the right page down to one number from 38 by 50 samples, taken every 7 pixels.
  // Multiplying by 31 makes the order count, so the same colours in other places give another sum;
  // the u32 wraps round without harm.
  u32 right_page_sum() {
    u32 sum = 0;
    const i32 XC = FdMenuIn::xc(), Y0 = FdMenuIn::y0();
    for (i32 y = Y0; y < Y0 + 350; y += 7)
      for (i32 x = XC + 4; x < XC + 268; x += 7) sum = sum * 31 + kvtest::back_buffer_pixel(x, y);
    return sum;
  }
};

// ---- layout and drawing ----------------------------------------------------------------

TEST_F(BeveragePanelLayout, TheListsTextsReadInsideTheirBoxes) {
  open_panel(0);
  frame();
  panelstest::expect_texts_read("beverages");
}

// The two lists are sorted by name separately. Their order is checked before the panel is opened,
// and the positions and pixels afterwards.
TEST_F(BeveragePanelLayout, CentredRowsSortedByNameAndTheHotDrinksAfterTheSeparator) {
  EXPECT_EQ(bp().x1, 380);
  EXPECT_EQ(bp().y1, 254);
  EXPECT_EQ(names(bp().type16_buttons), (std::vector<std::string>{"Beer", "Cola", "Red wine", "White wine"}));
  EXPECT_EQ(names(bp().type17_buttons), (std::vector<std::string>{"Coffee", "Tea"}));
  menu().add_beverage(id_of("COLA"), 4.0f);
  open_panel(0);
  // This is the first row's corner, (396, 308). With rows 14 high, Cola as the second is at 322,
  // Coffee at 308 + 56 + 26 = 390 and Tea at 404.
  const i32 x = 380 + 16, y = 254 + 54;
  for (size_t i = 0; i < bp().type16_buttons.size(); ++i) EXPECT_EQ(bp().type16_buttons[i]->y1, y + 14 * i32(i));
  // Four rows, the separator's 13, the heading's 13.
  EXPECT_EQ(bp().type17_buttons[0]->y1, y + 4 * 14 + 26);
  EXPECT_EQ(bp().type17_buttons[1]->y1, y + 5 * 14 + 26);
  // Box and mark as drawn: Cola checked, Beer not.
  EXPECT_EQ(kvtest::back_buffer_pixel(x + 1, y + 3), kCheckBoxWhite);
  // The same point of the box is read in both rows: green on Cola, white on Beer.
  EXPECT_EQ(kvtest::back_buffer_pixel(x + 4, y + 14 + 6), kCheckGreen);
  EXPECT_EQ(kvtest::back_buffer_pixel(x + 4, y + 6), kCheckBoxWhite);
  EXPECT_EQ(kvtest::back_buffer_pixel(x + 16 + 1, y + 4 * 14 + 5), 0xFFFFFFu) << "the separator";
}

TEST_F(BeveragePanelLayout, TheTextureOutlivesTheCloseByTenSeconds) {
  open_panel(0);
  ASSERT_NE(bp().texture, nullptr);
  click(bp().cancel_button);
  EXPECT_FALSE(bp().is_visible());
  // Nine seconds and the few frames of the click stay below the limit. After the second close,
  // 10001 ms is past it however short the click was.
  frame(9000);
  EXPECT_NE(bp().texture, nullptr);
  open_panel(0);  // within the ten seconds: kept
  click(bp().close_button);
  frame(10001);
  EXPECT_EQ(bp().texture, nullptr);
  // Releasing the texture also clears the close time, so later frames have nothing left to
  // release.
  EXPECT_EQ(bp().close_time, 0u);
  open_panel(0);
  EXPECT_NE(bp().texture, nullptr);
  // Esc is the close button's.
  input_.key(widgettest::kKeyEscape);
  frame();
  input_.key_up(widgettest::kKeyEscape);
  frame();
  EXPECT_FALSE(bp().is_visible());
}

TEST_F(BeveragePanelLayout, TheDesignersDrinksButtonOpensItAndTheBookWaits) {
  // Opening and closing the panel leaves the designer open beneath, so the next click can go to
  // its own drinks button.
  open_panel(0);
  bp().close();
  frame();
  click(food_menu_interface.beverage_button);
  ASSERT_TRUE(bp().is_visible());
  EXPECT_EQ(bp().target_list, 0);
  EXPECT_FALSE(food_menu_interface.detect()) << "the book takes no input under the panel";
  EXPECT_TRUE(food_menu_interface.is_open());
}

// ---- checking ------------------------------------------------------------------------------

TEST_F(BeveragePanelChoosing, OpeningChecksTheTargetListAndClosingClearsEverything) {
  menu().add_beverage(id_of("COLA"), 4.0f);
  menu().add_beverage(id_of("TEA"), 1.0f);
  // Coffee is put just into the dinner, yet the first case expects it checked in the whole menu
  // too, because a drink added to a set menu joins the menu.
  ASSERT_EQ(menu().add_to_section(FoodMenu::kDinner, id_of("COFFEE"), false), 1);
  struct Case {
    u8 target;
    std::vector<const char*> checked;
  };
  for (const Case& c : {Case{0, {"Cola", "Tea", "Coffee"}}, Case{1, {}}, Case{2, {"Coffee"}}}) {
    open_panel(c.target);
    // Counting all pushed rows catches a check too many; looking up the expected names would find
    // just the missing ones.
    i32 count = 0;
    for (auto* rows : {&bp().type16_buttons, &bp().type17_buttons})
      for (Button2D* b : *rows) count += b->pushed;
    EXPECT_EQ(count, i32(c.checked.size())) << int(c.target);
    for (const char* n : c.checked) EXPECT_TRUE(row(n).pushed) << n << " target " << int(c.target);
    bp().close();
    for (auto* rows : {&bp().type16_buttons, &bp().type17_buttons})
      for (Button2D* b : *rows) EXPECT_FALSE(b->pushed);
  }
}

// In a set menu the rows work as a single choice that can also be empty: Tea takes the check from
// Cola, and a second click on Tea clears it.
TEST_F(BeveragePanelChoosing, ASetMenuTakesOneCheckThatMovesAndClears) {
  ASSERT_EQ(menu().add_to_section(FoodMenu::kLunch, id_of("COLA"), false), 1);
  open_panel(1);
  ASSERT_TRUE(row("Cola").pushed);
  click(row("Tea"));
  EXPECT_TRUE(row("Tea").pushed);
  EXPECT_FALSE(row("Cola").pushed);
  click(row("Tea"));
  EXPECT_FALSE(row("Tea").pushed);
  click(bp().ok_button);  // nothing checked: the set menu stays
  EXPECT_FALSE(bp().is_visible());
  // The reference is held through the next opening and OK, so the later checks read the same
  // section after it was changed.
  const FoodMenuSection& lunch = *menu().section(FoodMenu::kLunch);
  ASSERT_EQ(lunch.entry_count(), 1);
  EXPECT_EQ(lunch.get(1)->id, id_of("COLA"));
  // A check replaces the set menu's drink.
  open_panel(1);
  click(row("Tea"));
  click(bp().ok_button);
  ASSERT_EQ(lunch.entry_count(), 1);
  EXPECT_EQ(lunch.get(1)->id, id_of("TEA"));
  EXPECT_TRUE(on_menu("TEA")) << "the set menu's drink joins the menu";
  EXPECT_EQ(food_menu_interface.current_page, first_odd_page(FdMenuIn::kSection1Group));
}

// Three cold drinks are checked against a limit of two. OK must then write nothing and keep the
// checks, so that the player can take one off and try again.
TEST_F(BeveragePanelChoosing, MoreThanTheLimitOpensThePopUpAndChangesNothing) {
  set_limit(16, 2);
  open_panel(0);
  for (const char* n : {"Cola", "Beer", "Red wine"}) click(row(n));
  // With the licence held, Beer and Red wine can't raise the licence pop-up, so the limit alone
  // stops this OK.
  firm_->alcohol_licence = 1;
  click(bp().ok_button);
  EXPECT_TRUE(bp().limit_popup.is_open());
  EXPECT_EQ(menu().beverage_count(), 0);
  click(bp().limit_popup.ok_button);
  EXPECT_FALSE(bp().limit_popup.is_open());
  EXPECT_TRUE(bp().is_visible());
  EXPECT_TRUE(row("Red wine").pushed) << "the checks stay";
  // Exactly the limit passes.
  click(row("Red wine"));
  click(bp().ok_button);
  EXPECT_FALSE(bp().is_visible());
  EXPECT_TRUE(on_menu("COLA"));
  EXPECT_TRUE(on_menu("BEER"));
  EXPECT_FALSE(on_menu("REDWINE"));
}

// ---- applying --------------------------------------------------------------------------------

TEST_F(BeveragePanelApplying, TheLicenceOfferCancelAddsTheSoftDrinksAndOkBuysAndAddsAll) {
  open_panel(0);
  click(row("Beer"));
  click(row("Cola"));
  click(bp().ok_button);
  ASSERT_TRUE(bp().licence_popup.is_open());
  const std::string cost = misc.format_real(5000.0, 2);  // the demo's licence
  EXPECT_NE(std::strstr(bp().licence_popup.text, cost.c_str()), nullptr) << bp().licence_popup.text;
  EXPECT_NE(std::strstr(bp().licence_popup.text, firm_->get_name()), nullptr) << bp().licence_popup.text;
  click(bp().licence_popup.cancel_button);
  EXPECT_FALSE(bp().is_visible());
  EXPECT_TRUE(on_menu("COLA"));
  EXPECT_FALSE(on_menu("BEER"));
  EXPECT_EQ(firm_->alcohol_licence, 0);
  // Again, bought this time.
  open_panel(0);
  click(row("Beer"));
  click(bp().ok_button);
  click(bp().licence_popup.ok_button);
  EXPECT_EQ(firm_->alcohol_licence, 1);
  EXPECT_TRUE(on_menu("BEER"));
  EXPECT_NEAR(menu().get_beverage(menu().find_beverage(id_of("BEER")))->base_price, beverage_res[id_of("BEER")].price,
              1e-4);
  // The book shows the spread of the cold drinks' first page.
  EXPECT_EQ(food_menu_interface.current_page, first_odd_page(FdMenuIn::kColdDrinks));
  // The comparison before this would also hold with 0 on both sides, if the group had no page.
  // Being above 0 shows that the book really left the cover.
  EXPECT_GT(food_menu_interface.current_page, 0);
}

TEST_F(BeveragePanelApplying, HotDrinksAloneShowTheirSpreadNotTheCover) {
  open_panel(0);
  click(row("Tea"));
  click(bp().ok_button);
  ASSERT_TRUE(on_menu("TEA"));
  // The cold drinks have no page here. Turning to their group regardless would give page 0, the
  // cover.
  ASSERT_LT(food_menu_interface.groups[FdMenuIn::kColdDrinks].first_page, 0);
  EXPECT_EQ(food_menu_interface.current_page, first_odd_page(FdMenuIn::kHotDrinks));
  EXPECT_GT(food_menu_interface.current_page, 0);
}

// Taking a drink off the menu must also take it out of the dinner and off the menus of the chain's
// other members, while the drink left checked stays.
TEST_F(BeveragePanelApplying, AnUncheckedDrinkLeavesTheSetMenusAndTheFranchise) {
  Firm* member = nullptr;
  for (u16 o : city_view.get_city()->firms)
    if (Occupier* occ = occupier_array[o]; occ && occ->as_firm() && occ->as_firm() != firm_ && !member)
      member = occ->as_firm();
  if (!member) GTEST_SKIP() << "the city has no other restaurant";
  const i32 saved = food_menu_array.add(member->record_no, member->firm_kind);
  food_menu_array[saved]->copy_from(member->food_menu_recno);
  // The copy is registered before anything is changed, so TearDown restores this restaurant even
  // when an ASSERT ends the test early.
  member_menus_.emplace_back(member, saved);
  FoodMenu& other = *food_menu_array[member->food_menu_recno];
  menu().add_beverage(id_of("COLA"), 4.0f);
  menu().add_beverage(id_of("TEA"), 1.0f);
  other.add_beverage(id_of("COLA"), 4.0f);
  ASSERT_EQ(menu().add_to_section(FoodMenu::kDinner, id_of("COLA"), false), 1);
  // The chain is founded after both menus have their Cola, so the drink was put on each by hand
  // and its removal from the other menu can come just from OK.
  const i32 chain = franchise_array.add(firm_->record_no, firm_->group_recno);
  member->set_franchise(u16(chain));
  open_panel(0);
  click(row("Cola"));
  click(bp().ok_button);
  EXPECT_FALSE(on_menu("COLA"));
  EXPECT_TRUE(on_menu("TEA"));
  EXPECT_EQ(menu().section(FoodMenu::kDinner)->entry_count(), 0);
  EXPECT_EQ(other.find_beverage(id_of("COLA")), 0);
}

// apply() is called directly, as the two situations are made behind the panel's back. With no
// restaurant in view the panel stays open; with the menu record gone it closes. Neither may write
// to the menu.
TEST_F(BeveragePanelApplying, NoRestaurantViewedKeepsThePanelAndAVanishedMenuChangesNothing) {
  open_panel(0);
  click(row("Cola"));
  city_view.set_city(city_view.city);  // out of the interior
  ASSERT_EQ(city_view.get_viewed_firm(), nullptr);
  bp().apply();
  EXPECT_TRUE(bp().is_visible());
  EXPECT_FALSE(on_menu("COLA"));
  // Back inside with the designer's menu gone: OK closes, writes nothing.
  city_view.enter_firm_floor(u16(firm_->record_no), 1);
  const u16 kept = food_menu_interface.menu;
  // The number lies past the end of the menu array, so it has to be checked before it is used. It
  // is put back right after the call, before the checks and TearDown.
  food_menu_interface.menu = u16(food_menu_array.size() + 5);
  bp().apply();
  food_menu_interface.menu = kept;
  EXPECT_FALSE(bp().is_visible());
  EXPECT_FALSE(on_menu("COLA"));
}

// ---- the page turn -------------------------------------------------------------------

TEST_F(FoodMenuPageTurn, ClipsPagesAndTheEndOfATurn) {
  struct Case {
    u32 state;
    i32 clip, from, to;
  };
  // States 1 and 2 move by a spread of two pages, 3 to 1 and 1 to 3; states 3 and 4 move between
  // page 1 and the cover. Going back uses clip 2 and going forward clip 1. States 0 and 5 have no
  // clip and leave the page alone.
  for (const Case& c :
       {Case{0, 0, 3, 3}, Case{1, 2, 3, 1}, Case{2, 1, 1, 3}, Case{3, 2, 1, 0}, Case{4, 1, 0, 1}, Case{5, 0, 3, 3}}) {
    EXPECT_EQ(FdMenuIn::page_turn_clip(c.state), c.clip) << c.state;
    fm().current_page = i16(c.from);
    fm().end_page_turn(c.state);
    EXPECT_EQ(fm().current_page, c.to) << c.state;
  }
  EXPECT_EQ(fm().page_turn_duration(2), 0.0f) << "no page model between turns";
  // Forward from (1, 2) by the arrow: the clip's time, then (3, 4).
  show_spread(1);
  click(fm().next_page);
  ASSERT_EQ(fm().turn_state, u32(FdMenuIn::kForward));
  ASSERT_NE(fm().page_actor, nullptr);
  const float duration = fm().page_turn_duration(FdMenuIn::kForward);
  EXPECT_FLOAT_EQ(duration, 600.0f);
  EXPECT_FLOAT_EQ(fm().page_turn_duration(FdMenuIn::kBack), 600.0f);
  // The start is moved back by 599 ms, one short of the 600 the clip lasts, and then by the full
  // 600, to find the exact moment at which the turn is done.
  fm().turn_start = clock_.now - u32(duration) + 1;
  EXPECT_FALSE(fm().page_turn_done());
  // No input while the page turns: a click on the previous arrow is lost.
  EXPECT_FALSE(fm().detect());
  fm().turn_start = clock_.now - u32(duration);
  EXPECT_TRUE(fm().page_turn_done());
  // The start is set to now for a real run: one frame of 560 ms leaves the page turning, and 40
  // more reach exactly 600 and finish it.
  fm().turn_start = clock_.now;
  frame(u32(duration) - 40);
  EXPECT_EQ(fm().turn_state, u32(FdMenuIn::kForward));
  frame(40);
  EXPECT_EQ(fm().turn_state, u32(FdMenuIn::kNoTurn));
  EXPECT_EQ(fm().current_page, 3);
  EXPECT_EQ(fm().page_actor, nullptr);
  // Ending the turn lets go of the model as well as the actor, so the next turn has to load it
  // again.
  EXPECT_FALSE(fm().page_model->model);
}

TEST_F(FoodMenuPageTurn, CameraByScreenHeightAndTheBackRaisedOncePerVertex) {
  const i32 saved_h = screen_layout.height;
  // The distance grows with the screen height by a factor of 1.207, so 480 gives 579.36 and 1200
  // gives 1448.4. The camera's height and direction stay the same.
  for (auto [h, dist] : {std::pair{480, 579.36f}, std::pair{1200, 1448.4f}, std::pair{768, 926.976f}}) {
    screen_layout.height = h;
    show_spread(0);
    fm().set_page_turn(FdMenuIn::kFromCover);
    fm().start_page_turn();
    Camera3D c;
    fm().book_view->get_camera(&c);
    EXPECT_NEAR(c.dist, dist, 0.01f) << h;
    EXPECT_FLOAT_EQ(c.z, -215.5f);
    EXPECT_FLOAT_EQ(c.h_dir, 1.56998f);
    // The height is put back before the clean-up. The actor is released and the state reset, so
    // the next round starts a fresh turn.
    screen_layout.height = saved_h;
    fm().release_page_actor();
    fm().set_page_turn(FdMenuIn::kNoTurn);
  }
  // The back of an opening page: every vertex of its triangles raised by
  // one from -1 .. 0, shared ones too, once.
  fm().set_page_turn(FdMenuIn::kFromCover);
  fm().start_page_turn();
  ASSERT_NE(fm().page_actor, nullptr);
  Plane* p = fm().page_actor->first_plane();
  ASSERT_NE(p, nullptr);
  // The vertices are read below as PlaneVertex4 records, which is right for format 4 alone.
  ASSERT_EQ(p->vertex_format, 4);
  const auto* v = p->vertex_records<PlaneVertex4>();
  // The back side is found by its texture and not by a fixed place. The front is then 1 - back,
  // which counts on the page having two materials.
  i32 back = -1;
  for (i32 m = 0; m < p->material_count; ++m)
    if (p->materials[m].textures[0] == static_cast<Texture*>(fm().back_texture.get())) back = m;
  ASSERT_GE(back, 0);
  EXPECT_EQ(p->materials[back].shade_mode, 14u);
  EXPECT_EQ(p->materials[1 - back].textures[0], fm().front_texture);
  i32 corners = 0;
  for (i32 t = 0; t < p->triangle_count; ++t)
    if (p->triangle_materials[t] == back)
      for (i32 c = 0; c < 3; ++c, ++corners) {
        // An untouched value would lie between -1 and 0, and a shared corner raised twice could
        // reach 2. Staying within 0 to 1 shows that each was raised once.
        const float vv = v[p->triangles[t * 3 + c]].v;
        EXPECT_TRUE(vv >= -0.001f && vv <= 1.001f) << vv;
      }
  // Two triangles of three corners make the back side. Without this count the loop would pass even
  // if it found no triangle of the back.
  EXPECT_EQ(corners, 6);
}

TEST_F(FoodMenuPageTurn, TheTurningPageShowsOverTheStillPagesAndTheNextSpreadFollows) {
  show_spread(3);
  const u32 next_spread = right_page_sum();
  show_spread(1);
  const u32 still = right_page_sum();
  // If both spreads gave the same sum, the comparisons that follow would prove nothing.
  ASSERT_NE(still, next_spread);
  click(fm().next_page);
  ASSERT_EQ(fm().turn_state, u32(FdMenuIn::kForward));
  // After 100 of the 600 ms the page is well on its way. The loop further down steps on by 100 ms
  // and gives up at 2000, so a turn that never ends fails the test and does not hang it.
  frame(100);
  const u32 early = right_page_sum();
  EXPECT_NE(early, still) << "the page lifts from the right";
  while (fm().turn_state != FdMenuIn::kNoTurn && clock_.now - fm().turn_start < 2000) frame(100);
  EXPECT_EQ(fm().current_page, 3);
  frame();
  EXPECT_EQ(right_page_sum(), next_spread);
}

// The model file is renamed for the one click that needs it, and put back before the first check
// so that the other tests find it.
TEST_F(FoodMenuPageTurn, WithoutThePageModelTheTurnEndsAtOnce) {
  namespace fs = std::filesystem;
  const fs::path model = "MODEL/PAGERL.AM1", away = "MODEL/PAGERL.AM1.away";
  ASSERT_TRUE(fs::exists(model));
  fs::rename(model, away);
  show_spread(1);
  click(fm().next_page);
  fs::rename(away, model);
  EXPECT_EQ(fm().turn_state, u32(FdMenuIn::kNoTurn));
  EXPECT_EQ(fm().current_page, 3);
  EXPECT_EQ(fm().page_actor, nullptr);
  // The book answers at once again.
  click(fm().prev_page);
  // The previous arrow is clicked to show that the book is taking input and hasn't been left in
  // the forward turn.
  EXPECT_NE(fm().turn_state, u32(FdMenuIn::kForward));
}

TEST_F(FoodMenuPageTurn, APageModelWithoutThePageMaterialsStillTurnsAndEnds) {
  namespace fs = std::filesystem;
  const fs::path model = "MODEL/PAGERL.AM1", kept = "MODEL/PAGERL.AM1.kept", source = "PAGERL.AM1.model";
  // A flat page of 272 by 360 on one bone, with a single plain material. It loads as a page model
  // but has neither of the page's sides to put a texture on.
  kvtest::write_text(source.string(),
                     "kind skinned\nbone Spine - 0 0 0\nbone Page Spine 0 0 0\nmaterial plain\nflat 1 1 1\n"
                     "bind Page\nquad 0 -360 0  272 -360 0  272 0 0  0 0 0\n");
  fs::rename(model, kept);
  kvtest::write_file(model.string(), kvtools::build_model_source(source));
  show_spread(1);
  click(fm().next_page);
  // What is to be checked is noted while the turn runs, and the real model is put back before the
  // first EXPECT.
  const bool turning = fm().page_actor != nullptr;
  Texture* first =
      turning && fm().page_actor->first_plane() ? fm().page_actor->first_plane()->materials[0].textures[0] : nullptr;
  // Ten frames of 100 ms are the most this waits, so a turn that does not end shows up as a failed
  // check on turn_state.
  for (i32 i = 0; i < 10 && fm().turn_state != FdMenuIn::kNoTurn; ++i) frame(100);
  // The substitute is removed first to free the name for the real model.
  fs::remove(model);
  fs::rename(kept, model);
  fs::remove(source);
  EXPECT_TRUE(turning);
  EXPECT_NE(first, fm().front_texture) << "no side is textured";
  EXPECT_EQ(fm().turn_state, u32(FdMenuIn::kNoTurn));
  EXPECT_EQ(fm().current_page, 3);
}

}  // namespace
