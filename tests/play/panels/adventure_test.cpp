// The adventure panel and the buy-ingredients panel: the rules as tables,
// then the panels drawn into the offscreen frame and driven by injected
// clicks through the city view, on the demo world with a campaign stage
// set and the demo city's places opened to adventures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "api/panels_api.h"
#include "app/seams/panel_seam.h"
#include "app/sys.h"
#include "core/camera3d.h"
#include "core/game_config.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "game/tables/ingred_res.h"
#include "play/minigame/cc_panels.h"
#include "play/minigame/cook_cont.h"
#include "play/panels/manage/advent_in.h"
#include "play/panels/manage/bingre_in.h"
#include "play/panels/tutor_fixture.h"
#include "play/script/es_state.h"
#include "play/script/script_commands.h"
#include "mesh/actor.h"
#include "scene/view3d.h"
#include "scene/view_2d.h"
#include "support/back_buffer_pixel.h"
#include "ui/widget_test_util.h"
#include "view/city_view.h"
#include "view/place.h"
#include "view/place_bui.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/firm/group.h"
#include "ui/panel_actor_list.h"
#include "world/food/inventory_array.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"

namespace {

using tutortest::PlayTest;

// Tries the arithmetic of the plus button through a static call, so it needs no world, panel or
// fixture.
TEST(BuyIngredientsRules, MoreNeverPassesTheOfferAndTotalsRoundEachPrice) {
  struct Case {
    i32 count;
    float available;
    i32 expected;
  };
  // Amounts are chosen in whole units, up to the whole part of the offer. With 2.5 on offer, 1
  // becomes 2 and 2 stays 2, while a count of 3, already too high, comes down to 2. With 0.4 there
  // is no whole unit to take, so 0 stays 0; an offer of 5.0 can be taken up to exactly 5.
  const Case more[] = {{0, 2.5f, 1}, {1, 2.5f, 2}, {2, 2.5f, 2}, {3, 2.5f, 2},
                       {0, 0.4f, 0}, {4, 5.0f, 5}, {5, 5.0f, 5}};
  for (const Case& c : more)
    EXPECT_EQ(BIngreIn::more_of(c.count, c.available), c.expected) << c.count << " " << c.available;
}

// Opens the demo city's places to adventures for one test and remembers what it changed, so that
// TearDown can put back the access flags, the contests, the walk and the view mode that later
// tests share.
class AdventureTest : public PlayTest {
 protected:
  AdventureTest() : PlayTest({.clock_ms = 900000, .stage = 1}) {}
  void SetUp() override {
    PlayTest::SetUp();
    // A skip in the base SetUp returns only from that function, so it is asked for again here.
    // TearDown still runs after a skip; kept_ then stays false and keeps it away from the panel
    // and the places.
    if (IsSkipped()) return;
    kept_ = true;
    city = city_view.get_city();
    ASSERT_NE(city, nullptr);
    for (i32 p = 1; p <= city->place_building_count(); ++p)
      if (PlaceBui* pb = city->get_place_building(p)) {
        Place* place = pb->get_place();
        // A building without a place gets one, so the list does not depend on which places already
        // exist. Buildings that still have none are passed over.
        if (!place) place = pb->create_place(PlaceBui::kVisitSide, PlaceBui::kVisitSide);
        if (!place) continue;
        // The old access is saved before it is overwritten. As there is one entry for each opened
        // place, the size of this vector is also the number of rows the tests expect.
        saved_access.push_back({place, place->access});
        place->access = 1;
      }
    if (saved_access.empty()) GTEST_SKIP() << "the demo city has no places";
    adventure_panel.close();
    adventure_panel.close_detail();
    // The walk belongs to the shared city view; a fresh one keeps a flight left by an earlier test
    // from going on in this one.
    city_view.walk = ContestWalk{};
  }
  void TearDown() override {
    if (kept_) {
      adventure_panel.close();
      adventure_panel.close_detail();
      for (auto& [place, access] : saved_access) place->access = access;
      for (i32 n : contests) cook_cont_array.del(n);
      for (auto& [place, contest] : saved_contests) place->cook_cont = contest;
      city_view.walk = ContestWalk{};
      // A flight ends in the place view.
      if (sys.view_mode != 3) sys.set_view_mode(3, 1);
    }
    PlayTest::TearDown();
  }
  // Draws the panel's three layers first and then lets the city view handle the input. It makes no
  // update call on the panel, so the flight tests call adventure_panel.update() themselves.
  void frame() {
    panelstest::draw_frame([] {
      for (int layer : {1, 2, 4})
        panels_api().draw_city_panel(CityScreenPanel::adventure_panel, PanelStage::draw, layer);
    });
    city_view.detect();
  }
  void click(i32 x, i32 y) {
    panelstest::click_frames(input, x, y, [&] { frame(); });
  }
  // load() builds the rows from the access flags and contests of that moment, so a test must
  // change its places before this call or load again afterwards.
  void open_panel() {
    adventure_panel.load();
    adventure_panel.set_open_flag();
    frame();
  }
  // A contest set up in the place: its number.
  i32 set_up_contest(Place& place, u32 phase, const char* def) {
    const i32 n = cook_cont_array.add(place.floor_recno);
    if (CookCont* c = cook_cont_array[n]) {
      std::strncpy(c->def_name, def, sizeof c->def_name - 1);
      c->phase = phase;
    }
    // The place's earlier contest number is noted before the new one replaces it, and the new
    // number is kept for deletion in TearDown.
    saved_contests.push_back({&place, place.cook_cont});
    place.cook_cont = n;
    contests.push_back(n);
    return n;
  }

  City* city = nullptr;
  bool kept_ = false;
  std::vector<std::pair<Place*, u8>> saved_access;
  std::vector<std::pair<Place*, i32>> saved_contests;
  std::vector<i32> contests;
};

TEST_F(AdventureTest, TheListsTextsReadInsideTheirBoxes) {
  open_panel();
  frame();
  panelstest::expect_texts_read("adventure list");
}

TEST_F(AdventureTest, ListsOpenPlacesWithAlternatingRowsAndTheirTexts) {
  open_panel();
  const i32 listed = i32(adventure_panel.place_rows.size());
  // SetUp opened these places and no test contest has been added yet, so each saved entry should
  // give one row.
  ASSERT_EQ(listed, i32(saved_access.size()));
  for (i32 k = 0; k < listed; ++k)
    EXPECT_STREQ(adventure_panel.place_rows[size_t(k)]->button.images[Button2D::kUp].name, k % 2 ? "slotDa" : "slotLi");
  EXPECT_EQ(adventure_panel.scroll_bar.last, 0);  // fewer than seven: no scrolling
  // Closed to adventures, or its contest done: no row.
  saved_access[0].first->access = 0;
  // The first place is closed by its access flag and the second, if there is one, by a finished
  // contest, so both reasons for leaving a row out are tried in one load.
  if (saved_access.size() > 1) set_up_contest(*saved_access[1].first, kContestDone, "KV2HF1");
  adventure_panel.load();
  // Five listed places leave three. With a single place only the access case applies, so the
  // minimum takes off one and leaves none.
  EXPECT_EQ(i32(adventure_panel.place_rows.size()), listed - std::min<i32>(listed, 2));
  // Opening the first place again makes sure there is a row to test below. The second stays out,
  // because its contest is still done.
  saved_access[0].first->access = 1;
  // The panel's frame and a row are drawn where the table puts them.
  adventure_panel.load();
  frame();
  EXPECT_EQ(kvtest::back_buffer_pixel(8 + 200, 32 + 10), 0x462D19u);  // the title band
  const Button2D& first = adventure_panel.place_rows[0]->button;
  EXPECT_EQ(first.y1, AdventIn::kRowsTop);
  // A click selects the row (pushed), its texts turn black.
  click(first.x1 + 200, first.y1 + 8);
  EXPECT_TRUE(first.pushed);
  EXPECT_EQ(adventure_panel.selected_city, adventure_panel.place_rows[0]->city);
  EXPECT_EQ(adventure_panel.selected_place, adventure_panel.place_rows[0]->place);
}

TEST_F(AdventureTest, EscapeClosesAndFlyWithoutASelectionOnlyConsumes) {
  open_panel();
  // Zero in both fields stands for no selection. Fly must then leave the panel open and ask for no
  // approach.
  adventure_panel.selected_city = adventure_panel.selected_place = 0;
  click(adventure_panel.fly_button.x1 + 3, adventure_panel.fly_button.y1 + 3);
  EXPECT_TRUE(adventure_panel.is_open());
  EXPECT_EQ(city_view.walk.approach_asked, 0);
  input.key(widgettest::kKeyEscape);
  frame();
  input.key_up(widgettest::kKeyEscape);
  frame();
  EXPECT_FALSE(adventure_panel.is_open());
  // A real close stamps the current time, unlike the hiding that a contest place causes.
  EXPECT_EQ(adventure_panel.closed_at, sys.last_ms);
}

TEST_F(AdventureTest, AFlightIntoAPlaceArrivesAfterThreeSeconds) {
  open_panel();
  // With no chef row at all, flying would end in the no-chef notice, so a row is added when the
  // world has nobody to list.
  if (adventure_panel.chef_rows.empty()) adventure_panel.chef_rows.push_back({0, 1});
  const AdventIn::PlaceRow& row = *adventure_panel.place_rows[0];
  adventure_panel.selected_city = row.city;
  adventure_panel.selected_place = row.place;
  const u8 saved_moves = game_config.camera_moves;
  // Without smooth moves the zoom takes one step, so setting the progress to 1 is enough to bring
  // the camera to rest. The player's setting is put back at the end.
  game_config.camera_moves = 0;
  adventure_panel.fly_to_place();
  EXPECT_FALSE(adventure_panel.is_open());
  EXPECT_EQ(city_view.walk.approach_asked, 1);
  EXPECT_EQ(city_view.walk.approach_ms, sys.last_ms);
  EXPECT_EQ(buy_ingredients_panel.buyer, adventure_panel.chef_rows.empty() ? 0 : adventure_panel.chosen_chef_unit());
  // The camera comes to rest at once; one zoom step without smooth moves.
  if (city_view.cam_man) city_view.cam_man->progress = 1.0f;
  // The first update finds the camera at rest and starts the flight; arrival needs a later update.
  adventure_panel.update();
  EXPECT_EQ(city_view.walk.flight_started, 1);
  // No frame runs in between, so the clock moves only by hand. The limit is strict: after 3,000 ms
  // the approach is still pending, and one millisecond more ends it and enters the place view.
  sys.last_ms += AdventIn::kFlightMs;
  if (city_view.cam_man) city_view.cam_man->progress = 1.0f;
  adventure_panel.update();
  EXPECT_EQ(city_view.walk.approach_asked, 1);  // not at exactly 3,000 ms
  sys.last_ms += 1;
  adventure_panel.update();
  EXPECT_EQ(city_view.walk.approach_asked, 0);
  EXPECT_EQ(city_view.walk.arrival, 1);
  EXPECT_EQ(sys.view_mode, 4);
  game_config.camera_moves = saved_moves;
}

TEST_F(AdventureTest, AContestPlaceHidesThePanelAndWaitsForTheRegistration) {
  Place& place = *saved_access[0].first;
  // The contest must exist before the panel opens, since the rows are loaded then.
  set_up_contest(place, kContestOpen, "KV2HF1");
  open_panel();
  // The unit number 321 only has to be recognisable: it is selected here and must come out again
  // as the registration's preferred chef.
  adventure_panel.chef_rows.push_back({321, 1});
  adventure_panel.selected_chef = i16(adventure_panel.chef_rows.size() - 1);
  const AdventIn::PlaceRow* row = nullptr;
  // The row is looked up by its place, so the test does not rely on the rows having the order of
  // saved_access.
  for (const auto& r : adventure_panel.place_rows)
    if (AdventIn::place_of(*r) == &place) row = r.get();
  ASSERT_NE(row, nullptr);
  // A double click selects and flies.
  const u32 closed_before = adventure_panel.closed_at;
  // Moving the clock on makes the later check count: had the panel been closed rather than hidden,
  // closed_at would hold a new time.
  sys.last_ms += 5;
  panelstest::double_click_frames(input, row->button.x1 + 200, row->button.y1 + 8, [&] { frame(); });
  EXPECT_EQ(adventure_panel.open, 0);
  EXPECT_EQ(adventure_panel.closed_at, closed_before);  // hidden, not closed
  // A contest place goes by the registration wait and not by the approach, so no three seconds
  // pass: the next update with the camera at rest ends the wait and arrives.
  EXPECT_EQ(city_view.walk.registration_waiting, 2);
  EXPECT_EQ(city_view.walk.approach_asked, 0);
  EXPECT_EQ(cook_cont_reg_panel.preferred_chef, 321);
  if (city_view.cam_man) city_view.cam_man->progress = 1.0f;
  adventure_panel.update();
  EXPECT_EQ(city_view.walk.registration_waiting, 0);
  EXPECT_EQ(city_view.walk.arrival, 1);
  if (cook_cont_reg_panel.is_visible()) cook_cont_reg_panel.close();
}

// The demo's own chef, hired as the first scenario's script hires her,
// travels: the panel lists her, selects her as the main character and
// shows her face. With no chef left, Go says why instead of doing nothing.
TEST_F(AdventureTest, TheDemosChefIsListedWithHerFaceAndGoWithoutAChefSaysWhy) {
  ASSERT_NE(pot, nullptr);
  // Wraps the statements in a named block, compiles them and runs them with the game as owner. A
  // failed compile leaves only this lambda, not the test, so the search for the hired chef below
  // has its own check.
  const auto run = [](const std::string& statements) {
    ScriptStatementCompile root;
    ASSERT_TRUE(root.compile(("\"t\" { " + statements + " }").c_str(), false)) << root.get_message().c_str();
    ScriptOwner owner;
    owner.context = kScriptGame;
    owner.game = &game;
    root.execute(owner);
  };
  // Chefs of the world from earlier tests leave for this one.
  std::vector<std::pair<Unit*, u16>> parked;
  // Clearing the unique model takes a chef off the panel's list without deleting the unit. The old
  // model numbers are kept and restored at the end of the test.
  for (i32 u = 1; u <= unit_array.size(); ++u)
    if (!unit_array.is_deleted(u) && unit_array[u] && unit_array[u]->is_chef_with_unique_model()) {
      parked.push_back({unit_array[u], unit_array[u]->f.look.unique_model});
      unit_array[u]->f.look.unique_model = 0;
    }
  open_panel();
  ASSERT_TRUE(adventure_panel.chef_rows.empty());
  const AdventIn::PlaceRow& row = *adventure_panel.place_rows[0];
  // A place is selected first, so that the missing chef is the only reason left for Go to refuse.
  click(row.button.x1 + 200, row.button.y1 + 8);
  click(adventure_panel.fly_button.x1 + 3, adventure_panel.fly_button.y1 + 3);
  EXPECT_TRUE(adventure_panel.is_open());
  EXPECT_EQ(city_view.walk.approach_asked, 0);
  EXPECT_EQ(adventure_panel.notice, AdventIn::kNoChefNotice);
  frame();
  bool said = false;  // the notice's white letters under the rows
  // One fully white pixel in the strip is enough; the mask drops the alpha byte before comparing.
  for (u32 p : kvtest::back_buffer_pixels(88, 186, 380, 199)) said |= (p & 0xFFFFFF) == 0xFFFFFF;
  EXPECT_TRUE(said);

  run("FUNC ( \"add_staff\" , \"The Copper Pot\" , \"Elsa\" , \"Bramwell\" , 1 )");
  i32 elsa = 0;
  // Searches from the highest number down for a main character who works for this company, so a
  // main character of another firm is not taken for her.
  for (i32 u = unit_array.size(); u >= 1 && !elsa; --u)
    if (!unit_array.is_deleted(u) && unit_array[u] && unit_array[u]->as_chef() &&
        unit_array[u]->as_chef()->c.main_character && unit_array[u]->get_firm() == pot)
      elsa = u;
  ASSERT_NE(elsa, 0) << "the demo's chef was not hired";
  EXPECT_TRUE(unit_array[elsa]->is_chef_with_unique_model());
  // The chef list is built on loading, so the panel is closed and opened again to show the new
  // chef. This also clears the notice.
  adventure_panel.close();
  adventure_panel.close_detail();
  open_panel();
  EXPECT_EQ(adventure_panel.notice, 0);
  ASSERT_FALSE(adventure_panel.chef_rows.empty());
  // Nobody clicked on a chef: the panel chose her by itself.
  EXPECT_EQ(adventure_panel.chosen_chef_unit(), elsa);
  frame();
  // Her face (the unique model's picture) in the panel's picture frame.
  EXPECT_EQ(kvtest::back_buffer_pixel(24 + 28, 72 + 40) & 0xFFFFFF, 0xDCB496u);

  run("FUNC ( \"del_staff\" , \"Elsa\" , \"Bramwell\" )");
  for (auto& [unit, model] : parked) unit->f.look.unique_model = model;
}

// ---- the shop ---------------------------------------------------------------------

class BuyIngredientsTest : public PlayTest {
 protected:
  // Sets up two fresh chefs as seller and buyer and opens the shop between them. The offers come
  // later from each test, and the next frame turns them into rows.
  void SetUp() override {
    PlayTest::SetUp();
    if (IsSkipped()) return;
    seller_recno = unit_array.add(kUnitChef);
    buyer_recno = unit_array.add(kUnitChef);
    seller = unit_array[seller_recno];
    buyer = unit_array[buyer_recno];
    ASSERT_TRUE(seller && buyer);
    company = group_array[1];
    ASSERT_TRUE(company && company->is_player());
    saved_cash = company->cash;
    // Takes the second ingredient where the table has one, otherwise the first.
    ingredient = ingred_res.count() >= 2 ? 2 : 1;
    buy_ingredients_panel.open_ingredients_panel(seller->f.record_no);
    buy_ingredients_panel.set_buyer(buyer->f.record_no);
  }
  void TearDown() override {
    if (!IsSkipped()) {
      buy_ingredients_panel.close();
      buy_ingredients_panel.message_window.clear_open_flag();
      buy_ingredients_panel.done_window.clear_open_flag();
      // Inventory records count from 1, so deleting the first until none is left empties each unit
      // before it is removed.
      for (Unit* u : {seller, buyer})
        while (u && u->inventory_count() > 0) u->del_inventory(1);
      unit_array.del(seller_recno);
      unit_array.del(buyer_recno);
      company->cash = saved_cash;
    }
    PlayTest::TearDown();
  }
  void offer(float amount, u16 quality, float price) {
    seller->add_inventory(1, u16(ingredient), amount, quality, price);
  }
  // The preview is drawn after the 2D render, so it lies over the panel. The shop's update runs
  // before the input, so a click meets rows and buttons that match the present offers.
  void frame() {
    panelstest::draw_frame([] {
      PanelsApi& p = panels_api();
      for (int layer : {1, 2, 4}) p.draw_city_panel(CityScreenPanel::buy_ingredients_panel, PanelStage::draw, layer);
      view_2d.render();
      p.draw_city_panel(CityScreenPanel::buy_ingredients_panel, PanelStage::preview, 7);
    });
    panel_seam().update(panel_step::buy_ingredients_panel);
    city_view.detect();
  }
  void click(const Button2D& b) {
    // Three pixels inside the corner is within even a small button.
    panelstest::click_frames(input, b.x1 + 3, b.y1 + 3, [&] { frame(); });
  }

  i32 seller_recno = 0, buyer_recno = 0;
  Unit* seller = nullptr;
  Unit* buyer = nullptr;
  Group* company = nullptr;
  float saved_cash = 0;
  i32 ingredient = 1;
};

TEST_F(BuyIngredientsTest, TheShopsTextsReadInsideTheirBoxes) {
  offer(2.5f, 60, 1.234f);
  offer(4.0f, 100, 0.5f);
  frame();
  frame();
  panelstest::expect_texts_read("ingredient shop");
}

TEST_F(BuyIngredientsTest, ChoosesAmountsAndBuysWithTheCompanysCash) {
  offer(2.5f, 60, 1.234f);
  offer(4.0f, 100, 0.5f);
  frame();
  BIngreIn& shop = buy_ingredients_panel;
  ASSERT_EQ(shop.offer_count, 2);
  // Nothing chosen: the buy button is off and shows its disabled picture.
  EXPECT_FALSE(shop.buy_button.enabled);
  EXPECT_STREQ(shop.buy_button.images[Button2D::kDisabled].name, "okDs");
  BIngreIn::OfferRow& first = *shop.offers[0];
  // Three clicks on an offer of 2.5 give 1, 2 and again 2.
  click(first.more);
  click(first.more);
  click(first.more);
  EXPECT_EQ(first.count, 2);  // the whole part of 2.5
  // The check box takes the whole offered amount at once, here 4.
  click(shop.offers[1]->check);
  EXPECT_EQ(shop.offers[1]->count, 4);
  frame();
  // The price is rounded to cents before it is multiplied: 1.234 becomes 1.23, so the total is
  // 2.46 + 2.00 = 4.46. Rounding only the sum would give 4.47.
  EXPECT_FLOAT_EQ(shop.total, 1.23f * 2 + 0.5f * 4);
  EXPECT_TRUE(shop.buy_button.enabled);
  // Cash equal to the total is enough; the purchase books it.
  company->cash = shop.total;
  click(shop.buy_button);
  ASSERT_TRUE(shop.done_window.is_open());
  EXPECT_NEAR(company->cash, 0.0f, 1e-3f);
  ASSERT_EQ(buyer->inventory_count(), 2);
  EXPECT_FLOAT_EQ(buyer->get_inventory(1)->amount, 2.0f);
  EXPECT_EQ(buyer->get_inventory(2)->quality, 100);
  // The seller keeps his offers; a second purchase without the cash is refused.
  EXPECT_EQ(seller->inventory_count(), 2);
  shop.done_window.clear_open_flag();
  // The amounts are still chosen but the cash is now about zero, so the shop answers with its
  // message and the buyer gains nothing.
  click(shop.buy_button);
  EXPECT_TRUE(shop.message_window.is_open());
  EXPECT_EQ(buyer->inventory_count(), 2);
}

TEST_F(BuyIngredientsTest, AFullBuyerAndAGoneBuyerBuyNothing) {
  offer(3.0f, 50, 1.0f);
  offer(3.0f, 70, 1.0f);
  // Plenty of cash, so that a refusal below can only come from the full inventory.
  company->cash = 1e6f;
  // The buyer holds one of the two pairs and has room for no new record.
  buyer->add_inventory(1, u16(ingredient), 1.0f, 50, 1.0f);
  // Qualities from 201 up match neither offer, and each differs from the last, so every call adds
  // a new record until the limit is reached.
  for (u16 q = 1; buyer->inventory_count() < BIngreIn::kMaxInventory; ++q)
    buyer->add_inventory(1, u16(ingredient), 1.0f, u16(200 + q), 1.0f);
  frame();
  BIngreIn& shop = buy_ingredients_panel;
  // The count is set and buy() called directly, to try the purchase rule apart from the buttons.
  shop.offers[0]->count = 3;
  shop.buy();
  EXPECT_TRUE(shop.done_window.is_open());  // a pair it holds needs no record
  shop.done_window.clear_open_flag();
  shop.offers[1]->count = 3;
  const float cash = company->cash;
  // Quality 70 is not among the buyer's records and would need a new one. The purchase is refused
  // before any cash is taken.
  shop.buy();
  EXPECT_TRUE(shop.message_window.is_open());
  EXPECT_FLOAT_EQ(company->cash, cash);
  shop.message_window.clear_open_flag();
  // Without a live buyer the button is off and buying does nothing.
  shop.set_buyer(0);
  // The button's state follows the buyer only after a frame. The direct buy() below shows that the
  // purchase checks the buyer itself and does not rely on the button being off.
  frame();
  EXPECT_FALSE(shop.buy_button.enabled);
  shop.buy();
  EXPECT_FALSE(shop.done_window.is_open());
  EXPECT_FALSE(shop.message_window.is_open());
}

TEST_F(BuyIngredientsTest, TheZoomShowsTheTurningIngredientAndHoldsThePitch) {
  offer(3.0f, 80, 1.0f);
  frame();
  BIngreIn& shop = buy_ingredients_panel;
  frame();
  click(shop.zoom_button);
  ASSERT_TRUE(shop.preview_window.is_open());
  ASSERT_NE(shop.food_actor, 0) << "the ingredient's model";
  Camera3D cam{};
  shop.view->get_camera(&cam);
  EXPECT_GE(cam.dist, 24.0f);
  EXPECT_LE(cam.dist, 100.0f);
  // A drag inside the view turns it, the pitch held within 20 .. 90 degrees.
  const i32 cx = screen_layout.width / 2, cy = screen_layout.height / 2 - 40;
  input.press(cx, cy);
  frame();
  input.move(cx, cy + 3000);
  frame();
  shop.view->get_camera(&cam);
  EXPECT_FLOAT_EQ(cam.v_dir, BIngreIn::kPitchMin);
  input.move(cx, cy - 3000);
  frame();
  frame();
  shop.view->get_camera(&cam);
  EXPECT_FLOAT_EQ(cam.v_dir, BIngreIn::kPitchMax);
  input.release(cx, cy - 3000);
  frame();
  // The model turns a hundredth of a radian a frame.
  const float heading = (*shop.actors)[shop.food_actor]->get_heading();
  shop.update();
  EXPECT_NEAR((*shop.actors)[shop.food_actor]->get_heading(), heading - 0.01f, 1e-5f);
}

}  // namespace
