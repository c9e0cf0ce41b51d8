// The recipe book and the supplier panel on The Copper Pot of the title
// world: the lists and their order, the drawing read back from the
// offscreen frame, the input driven by clicks and keys through the city
// view, the editing commands and the supplier choice with the company's
// contracts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "api/panels_api.h"
#include "app/interface_texts.h"
#include "app/mouse.h"
#include "app/seams/panel_seam.h"
#include "app/sys.h"
#include "core/camera3d.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "game/ingredient.h"
#include "game/tables/ingred_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/supplier_res.h"
#include "gfx/texture.h"
#include "play/minigame/cook_cont.h"
#include "play/panels/bars/bot_bar_in.h"
#include "play/panels/manage/dish_preview.h"
#include "play/panels/manage/fd_menu_in.h"
#include "play/panels/manage/recipe_in.h"
#include "play/panels/manage/supp_in.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/panels_fixture.h"
#include "support/back_buffer_pixel.h"
#include "support/key_light_look.h"
#include "scene/view3d.h"
#include "scene/view_2d.h"
#include "ui/ui_test_util.h"
#include "ui/widget_test_util.h"
#include "view/city_view.h"
#include "world/firm/firm.h"
#include "world/firm/group.h"
#include "world/food/food_menu.h"
#include "world/food/ingredient_array.h"
#include "world/food/recipe_array.h"

namespace {

using panelstest::PanelsTest;
using RbPanel = CityScreenPanel;

constexpr u32 kKeyF3 = 0x3D;

// A reference to the one global panel, so whatever a test changes in it is seen by the next test
// unless TearDown resets it.
RecipeIn& book() { return recipe_menu_interface; }

// Runs each test against the program's global state: SetUp enters the restaurant and records its
// menu, the company's contracts and suppliers and the game mode, and TearDown puts them back. The
// helpers make recipes, advance frames with clicks and keys, and find rows and ingredients. The
// four test suite names below are aliases of this one fixture.
class RecipeBookTest : public PanelsTest {
 protected:
  void SetUp() override {
    PanelsTest::SetUp();
    // A skip inside the base SetUp returns from that function alone, so it has to be asked for
    // here before anything is touched.
    if (IsSkipped()) return;
    main_menu.hide();
    if (option_menu.is_visible()) option_menu.hide();
    // The tests run with all three at 0, and one test sets the campaign itself. The old values go
    // back in TearDown.
    saved_stage_ = game.stage, saved_campaign_ = game.campaign, saved_tutorial_ = game.tutorial_level;
    game.stage = 0, game.campaign = 0, game.tutorial_level = 0;
    present_hold = 0;
    clock_.now = 700000;
    // A result of 0 means that no such firm was found. The test is then skipped and firm_ stays
    // null.
    const u16 pot = u16(city_view.goto_firm_by_name("The Copper Pot", 1));
    if (!pot) GTEST_SKIP() << "The Copper Pot was sold by an earlier test";
    city_view.enter_firm_floor(pot, 1);
    firm_ = city_view.get_viewed_firm();
    ASSERT_NE(firm_, nullptr);
    city_view.record_viewed_firm();
    // The menu is saved as a spare record in the same array, filled from the firm's own. TearDown
    // copies it back and deletes the spare, in that order.
    saved_menu_ = food_menu_array.add(firm_->record_no, firm_->firm_kind);
    food_menu_array[saved_menu_]->copy_from(firm_->food_menu_recno);
    company_ = SuppIn::company();
    ASSERT_NE(company_, nullptr);
    // Contracts are numbered from 1. They are stored by value, since TearDown drops the company's
    // whole list before adding these again.
    for (i32 i = 1; i <= company_->supplier_contract_count(); ++i)
      saved_contracts_.push_back(company_->get_supplier_entry(i));
    saved_suppliers_ = company_->get_supplier_count();
    // Zero is also what the panel shows after letting its textures go, so no closing by an earlier
    // test is still being timed.
    book().close_time = 0;
  }
  void TearDown() override {
    if (!IsSkipped() && firm_) {
      // The supplier panel is closed before the book it is opened over. Both are closed before the
      // recipes they may show are deleted below.
      if (supplier_panel.is_visible()) supplier_panel.close();
      if (book().is_open()) book().close();
      if (option_menu.is_visible()) option_menu.hide();
      book().reset();
      // The selection is cleared before the loop below deletes the recipe it may name.
      book().clear_selection();
      for (i32 r : made_recipes_) recipe_array.del(r);
      menu().copy_from(saved_menu_);
      food_menu_array.del(saved_menu_);
      // Dropping everything and adding the saved copies undoes contracts a test added as well as
      // those it removed or changed.
      company_->remove_all_supplier_contracts();
      for (const SupplierContract& c : saved_contracts_)
        company_->add_supplier_contract(c.supplier, c.ingredient, c.amount);
      // Suppliers are taken off the end until the old count is reached, so the ones before them
      // keep their positions.
      while (company_->get_supplier_count() > saved_suppliers_)
        company_->supplier_list.remove(company_->get_supplier_count());
      city_view.set_view_mode(ViewMode(ViewMode::kCity));
      game.stage = saved_stage_, game.campaign = saved_campaign_, game.tutorial_level = saved_tutorial_;
      main_menu.show();
    }
    PanelsTest::TearDown();
  }

  FoodMenu& menu() const { return *food_menu_array[firm_->food_menu_recno]; }

  // One frame as the game runs it: the updates, the book's two passes
  // with its dish views, then the city view's input.
  void frame(u32 ms = 20) {
    // The clock and the elapsed time move by the same amount. A frame of 0 ms draws again without
    // time passing, which the tests that compare pixels rely on to keep the dish from turning.
    clock_.now += ms;
    sys.elapsed_ms = ms;
    panel_seam().update(panel_step::recipe_menu_interface);
    panel_seam().update(panel_step::supplier_panel);
    city_view.record_viewed_firm();
    // The calls go from back to front: panel, dish preview, overlay, second preview. view_2d is
    // rendered before each preview, after the 2D stage that belongs under it.
    panelstest::draw_frame([] {
      PanelsApi& p = panels_api();
      for (int layer : {1, 2, 4}) {
        p.draw_city_panel(RbPanel::bot_menu_bar, PanelStage::draw, layer);
        p.draw_city_panel(RbPanel::recipe_menu_interface, PanelStage::draw, layer);
      }
      view_2d.render();
      p.draw_city_panel(RbPanel::recipe_menu_interface, PanelStage::preview, 7);
      for (int layer : {1, 2, 4}) p.draw_city_panel(RbPanel::recipe_menu_interface, PanelStage::overlay, layer);
      view_2d.render();
      p.draw_city_panel(RbPanel::recipe_menu_interface, PanelStage::preview2, 7);
    });
    // Input is read after the drawing, so what a click changes is in the picture one frame later.
    city_view.detect();
  }
  void click(i32 x, i32 y, int b = 0) {
    // A click takes three frames: one with the button down, one with it up, and one with the input
    // quiet so that the next action starts from rest. At 20 ms each the clock moves by 60 ms.
    input_.press(x, y, b);
    frame();
    input_.release(x, y, b);
    frame();
    input_.quiet();
    frame();
  }
  // Aims 3 pixels inside the upper left corner: a button at (100, 50) is clicked at (103, 53). The
  // position is read at the time of the call, so the button must already be laid out.
  void click(const Button2D& b) { click(b.x1 + 3, b.y1 + 3); }
  void key(u32 k) {
    // The key is down for one frame and up for the next, so a test that needs the key's effect
    // drawn may have to run another frame.
    input_.key(k);
    frame();
    input_.key_up(k);
    frame();
  }
  u16 make_recipe(const char* code) {
    // An expectation and not an assertion, because gtest's ASSERT macros return without a value
    // and this function returns one.
    const i16 id = recipe_res.search(code);
    EXPECT_GT(id, 0) << code;
    // Every call adds a new record, so the same code asked for twice gives two versions of one
    // dish. The record is noted for deletion in TearDown.
    const i32 r = recipe_array.add(u16(id), true, 0);
    made_recipes_.push_back(r);
    // Every catalogue ingredient, known to the company or not.
    const RecipeInfo& info = recipe_res[id];
    for (i32 i = 1; i <= i32(info.ingredients.size()); ++i) {
      const RecipeIngredEntry& e = info.get_ingredient(i);
      // find_ingredient() gives 0 for an ingredient the recipe lacks. Those the new recipe already
      // holds are left as they are, so none is added twice.
      if (!recipe_array[r]->find_ingredient(e.ingredient))
        recipe_array[r]->add_ingredient(e.ingredient, Recipe::kStartQuality, e.amount, 1, 0);
    }
    return u16(r);
  }
  // The book opened as F3 opens it, on a recipe.
  void open_on(i32 recipe) {
    book().open_for_selected_firm();
    book().set_open_flag();
    book().select_recipe(recipe);
    // Input is read at the end of a frame, so the second frame updates and draws whatever the
    // first one's input step changed.
    frame();
    frame();
  }
  i32 slot_of(i32 recipe) const {
    // Types count from 1 and the book's slots from 0: type 1 is slot 0. Tests that need the type
    // back add 1 again.
    return recipe_type_for_firm(recipe_res[recipe_array[recipe]->catalogue_id], firm_) - 1;
  }
  std::vector<i32> rows_of(i32 slot) const {
    std::vector<i32> out;
    // A row's tag holds its recipe's record number, so the result is the list in the order the
    // book shows it.
    for (auto& r : book().slots[slot].rows) out.push_back(i32(r->tag));
    return out;
  }
  Ingredient* ingredient_of(i32 recipe, const char* code) const {
    Recipe* R = recipe_array[recipe];
    // Positions count from 1 and 0 means absent, which comes back as a null pointer. Callers that
    // use the result at once depend on the catalogue recipe holding that ingredient.
    const i32 at = R->find_ingredient(u16(ingred_res.search(code)));
    return at ? R->get_ingredient(at) : nullptr;
  }
  RecipeIngredientRow* row_of(const Ingredient* g) const {
    // Looks through both lists by the ingredient's record number. The row still belongs to its
    // list, so the pointer is good only as long as the list keeps that row.
    for (auto* list : {&book().required_rows, &book().optional_rows})
      for (auto& r : *list)
        if (r->ingredient == g->record) return r.get();
    return nullptr;
  }
  // Gives the supplier's place in the company's list, from 1, or 0 if it is not there. This is not
  // the catalogue number: the panel's row tags and contract_of() take the position, while an
  // ingredient's supplier field holds the catalogue number.
  i32 supplier_position(const char* code) {
    const i16 id = supplier_res.search(code);
    company_->add_supplier(u16(id));
    for (i32 k = 1; k <= company_->get_supplier_count(); ++k)
      if (company_->get_supplier(k) == u16(id)) return k;
    return 0;
  }

  // Null until SetUp has entered the restaurant. TearDown restores nothing without it.
  Firm* firm_ = nullptr;
  Group* company_ = nullptr;
  i32 saved_menu_ = 0;
  i16 saved_stage_ = 0, saved_campaign_ = 0;
  decltype(game.tutorial_level) saved_tutorial_ = 0;
  std::vector<SupplierContract> saved_contracts_;
  i32 saved_suppliers_ = 0;
  // Also takes recipes the book itself makes, as when a test duplicates one, so that TearDown
  // deletes them too.
  std::vector<i32> made_recipes_;
  uitest::TestClock clock_;
  widgettest::InputFrames input_;
};

using RecipeBook = RecipeBookTest;
using RecipeBookDrawing = RecipeBookTest;
using RecipeBookInput = RecipeBookTest;
using SupplierPanel = RecipeBookTest;

// ---- lists -------------------------------------------------------------------------

TEST_F(RecipeBook, VersionsListInByteOrderAndTheFiltersNarrowTheLists) {
  // Both come from one catalogue entry, so they fall into the same slot and differ in name by
  // their version.
  const u16 a = make_recipe("STEAK1"), b = make_recipe("STEAK1");
  ASSERT_NE(std::strcmp(recipe_array[a]->name, recipe_array[b]->name), 0);
  const i32 slot = slot_of(a);
  book().open(0, 0, 0, 0, 0, 0, nullptr);
  std::vector<i32> rows = rows_of(slot);
  // Strictly less, so two rows of equal name fail as well as two in the wrong order. A recipe
  // listed twice would be caught here.
  for (size_t i = 1; i < rows.size(); ++i)
    EXPECT_LT(std::strcmp(recipe_array[rows[i - 1]]->name, recipe_array[rows[i]]->name), 0) << i;
  // The index of a recipe in the list. A recipe that is not listed gives rows.size(), which the
  // two assertions rule out before the positions are compared.
  auto pos = [&](i32 r) { return std::find(rows.begin(), rows.end(), r) - rows.begin(); };
  ASSERT_NE(pos(a), i64(rows.size()));
  ASSERT_NE(pos(b), i64(rows.size()));
  EXPECT_LT(pos(a), pos(b)) << recipe_array[a]->name << " before " << recipe_array[b]->name;
  // All arguments 0: the group arrows with the three class groups.
  EXPECT_TRUE(book().group_left.visible && book().group_right.visible);

  // A recipe argument lists that recipe alone, and hides the arrows.
  book().open(0, 0, 0, b, 0, 0, nullptr);
  // Counted over all slots, since a filter that only emptied the other rows of this type would
  // leave recipes elsewhere.
  i32 total = 0;
  for (auto& s : book().slots) total += i32(s.rows.size());
  EXPECT_EQ(total, 1);
  EXPECT_EQ(rows_of(slot), std::vector<i32>{b});
  EXPECT_FALSE(book().group_left.visible);

  // Minimum match 2 over three ids: STEAK1 holds beef and tomato, SOUP1
  // only tomato.
  const u16 soup = make_recipe("SOUP1");
  const i16 ids[3] = {ingred_res.search("BEEF"), ingred_res.search("TOMATO"), ingred_res.search("SALMON")};
  // The 2 is the minimum match and the 3 the number of ids behind the pointer. STEAK1 matches two
  // of the three and stays, SOUP1 matches one and drops out.
  book().open(0, 0, 0, 0, 2, 3, ids);
  bool steak_listed = false, soup_listed = false;
  for (auto& s : book().slots)
    for (auto& r : s.rows) {
      steak_listed |= i32(r->tag) == a;
      soup_listed |= i32(r->tag) == soup;
    }
  EXPECT_TRUE(steak_listed);
  EXPECT_FALSE(soup_listed);
}

TEST_F(RecipeBook, OneClassGroupHidesTheArrowsAndTypesBeyondTheCountGetNoRow) {
  game.campaign = 1;  // 3 classes, 1 group, 5 types
  book().open(0, 0, 0, 0, 0, 0, nullptr);
  EXPECT_FALSE(book().group_left.visible);
  // type_count() is the first slot past the valid types, as slots count from 0: with 5 types the
  // loop begins at slot 5.
  for (i32 t = RecipeRes::type_count(); t < RecipeIn::kTypes; ++t) EXPECT_TRUE(book().slots[t].rows.empty()) << t;
}

TEST_F(RecipeBook, TheOpenBooksTextsReadInsideTheirBoxes) {
  frame();
  // The key goes through the city view's input, so the book is opened the way the player opens it
  // and not by a direct call.
  key(kKeyF3);
  ASSERT_TRUE(book().is_open());
  frame();
  panelstest::expect_texts_read("recipe book");
  // The ingredient columns' headings stand wholly on the band above the
  // list: beside each, its rows show the band's one colour.
  for (const char* head : {"Amount", "Cost", "Quality"}) {
    const DrawnLine* l = panelstest::drawn_text(head);
    ASSERT_NE(l, nullptr) << head;
    // The column of pixels one to the left of the heading, over the text's full height. A heading
    // that reached past the band's edge would have a second colour in this column.
    const std::vector<u32> side = kvtest::back_buffer_pixels(l->x1 - 1, l->y1, l->x1 - 1, l->y2);
    ASSERT_FALSE(side.empty());
    for (u32 c : side) EXPECT_EQ(c, side.front()) << head << std::hex << " " << c;
  }
  key(kKeyF3);
}

TEST_F(RecipeBook, F3OpensAndClosesAndTheTexturesStayTenSeconds) {
  frame();
  key(kKeyF3);
  ASSERT_TRUE(book().is_open());
  EXPECT_NE(book().shown(), nullptr);
  Texture* held = book().interface_texture;
  ASSERT_NE(held, nullptr);
  key(kKeyF3);
  EXPECT_FALSE(book().is_open());
  const u32 closed = book().close_time;
  // frame() adds 20 ms before it updates, so the book sees exactly 9999 ms since closing and must
  // still hold the texture. The same sum below gives 10000, the first moment at which it is let
  // go.
  clock_.now = closed + 9999 - 20;
  frame();
  EXPECT_EQ(book().interface_texture, held);
  clock_.now = closed + 10000 - 20;
  frame();
  EXPECT_EQ(book().interface_texture, nullptr);
  EXPECT_EQ(book().close_time, 0u);
  key(kKeyF3);
  // The texture was released above, so opening has to bring one back.
  EXPECT_NE(book().interface_texture, nullptr);
  // The bottom bar's recipe button closes and opens it too.
  click(bot_menu_bar.buttons[BotBarIn::recipe]);
  EXPECT_FALSE(book().is_open());
  click(bot_menu_bar.buttons[BotBarIn::recipe]);
  EXPECT_TRUE(book().is_open());
}

TEST_F(RecipeBook, TheMenuFilterWithTheRestaurantGoneReopensUnfiltered) {
  // Only the soup goes on the menu. The steak is the recipe whose return to the lists shows that
  // the filter is off.
  const u16 steak = make_recipe("STEAK1"), soup = make_recipe("SOUP1");
  menu().add_dish(soup, 5.0f, 1, 0, 0);
  open_on(steak);
  click(book().menu_recipes);
  ASSERT_EQ(book().menu_only, 1);
  const auto viewed = city_view.building;
  // With no building there is no viewed firm, and so no menu to filter by. One frame has to be
  // enough for the book to notice, and the building is put back before the results are checked.
  city_view.building = 0;
  ASSERT_EQ(city_view.get_viewed_firm(), nullptr);
  frame();
  city_view.building = viewed;
  EXPECT_EQ(book().menu_only, 0);
  bool listed = false;
  for (auto& s : book().slots)
    for (auto& r : s.rows) listed |= i32(r->tag) == steak;
  EXPECT_TRUE(listed) << "the unfiltered lists hold a recipe that is not on the menu";
}

// ---- drawing -----------------------------------------------------------------------

TEST_F(RecipeBookDrawing, ClocksStarsAndTheClassIconGroup) {
  struct Case {
    i32 t, clocks;
  };
  // Each further 20 adds a clock, the upper end included: 20 gives 1, 21 and 40 give 2, 80 gives
  // 4. From 81 on it stays at 5, as the 500 shows.
  for (Case c : {Case{20, 1}, Case{21, 2}, Case{40, 2}, Case{41, 3}, Case{80, 4}, Case{81, 5}, Case{500, 5}})
    EXPECT_EQ(RecipeIn::clock_count(c.t, 20), c.clocks) << c.t;

  // OMELET1 has four classes, of which only the first three are shown
  // outside the first campaign; two valid classes put the top 29 above.
  const u16 omelet = make_recipe("OMELET1");
  open_on(omelet);
  i32 left = 0, top = 0;
  book().draw_class_icons(0, 300, 300, omelet, &left, &top);
  // The smaller of the classes in use and the classes the recipe has: with 3 in use and 4 in the
  // recipe, 3 are valid.
  const i32 valid =
      std::min<i32>(RecipeRes::class_count(), i32(recipe_res[recipe_array[omelet]->catalogue_id].classes.size()));
  // A single class puts the top 24 above the given 300, several put it 29 above.
  EXPECT_EQ(top, valid == 1 ? 276 : 271);
  // The left edge is at most 276, at least one icon's 24 pixels to the left of the given point.
  EXPECT_LT(left, 300 - 24 + 1);
}

TEST_F(RecipeBookDrawing, ThePanelAndTheDishViewAreDrawn) {
  const u16 steak = make_recipe("STEAK1");
  open_on(steak);
  frame();
  const i32 X = book().x1, Y = book().y1;
  // The panel's bevel and the dish view's backdrop inside (15, 205)-(265, 345).
  EXPECT_EQ(kvtest::back_buffer_pixel(X + 1, Y + 1), 0xC8A064u);
  // (140, 275) is the middle of the dish view: half of 15 + 265 and half of 205 + 345. The tests
  // that click or drag the dish use the same point.
  EXPECT_NE(kvtest::back_buffer_pixel(X + 140, Y + 275), 0u);
  // With a pop-up open no ingredient row shows its quality buttons.
  RecipeIngredientRow* r = row_of(ingredient_of(steak, "BEEF"));
  ASSERT_NE(r, nullptr);
  // The quality buttons show while the pointer is over their row, so it is moved there before they
  // are looked at or clicked.
  input_.move(r->row.x1 + 40, r->row.y1 + 4);
  frame();
  EXPECT_TRUE(r->quality_up.visible);
  book().message.open();
  frame();
  EXPECT_FALSE(r->quality_up.visible);
}

// The dish's own pixels are those its removal changes; their hues, in
// 30-degree steps, leaving out greys and near-black. A model of one colour
// (the brown square the demo had) fills one or two steps.
TEST_F(RecipeBookDrawing, TheDishIsDrawnFromItsModelInTheColoursOfItsParts) {
  for (const char* code : {"STEAK1", "OMELET1", "TART3"}) {
    const u16 recipe = make_recipe(code);
    open_on(recipe);
    ASSERT_NE(book().dish_actor, 0) << code;
    const i32 X = book().x1, Y = book().y1;
    const auto view = [&] { return kvtest::back_buffer_pixels(X + 15, Y + 205, X + 265, Y + 345); };
    const std::vector<u32> with = view();
    // Its key light lights the dish, no ambient light on.
    const kvtest::KeyLightLook k = kvtest::key_light_look(
        book().scene, [&] { frame(0); }, X + 15, Y + 205, X + 265, Y + 345);
    EXPECT_GT(k.lit, 300) << code << ": the key light lit " << k.lit << " of " << k.area;
    // Only the model is taken out and no time passes, so the pixels that differ between the two
    // pictures are the dish's own.
    dish_preview::remove(book().actors.get(), book().scene, book().dish_actor);
    frame(0);
    const std::vector<u32> without = view();
    ASSERT_EQ(with.size(), without.size());
    i32 dish = 0, steps[12] = {};
    for (size_t i = 0; i < with.size(); ++i) {
      if (with[i] == without[i]) continue;
      ++dish;
      const float r = float((with[i] >> 16) & 255) / 255, g = float((with[i] >> 8) & 255) / 255,
                  b = float(with[i] & 255) / 255;
      const float hi = std::max({r, g, b}), lo = std::min({r, g, b}), c = hi - lo;
      // Near-black is a brightest channel under 0.15, grey a spread under a quarter of the
      // brightest. What passes has a spread above 0, so the divisions by c below are sound.
      if (hi < 0.15f || c < 0.25f * hi) continue;
      // The usual hue on a scale of 0 to 6, starting from whichever channel is brightest. Reds
      // that lean to blue come out negative and are moved up by 6.
      float hue = hi == r ? (g - b) / c : hi == g ? 2 + (b - r) / c : 4 + (r - g) / c;
      if (hue < 0) hue += 6;
      // Doubling gives twelve steps: red 1, green 0.5, blue 0 has hue 0.5 and falls in step 1. The
      // limit of 11 catches a hue that rounds to exactly 6, which would index past the array.
      ++steps[std::min(11, i32(hue * 2))];
    }
    EXPECT_GT(dish, 300) << code << ": the dish covers part of its view";
    // A step counts when it holds at least a fiftieth of the dish, so a dish of 5000 pixels needs
    // 100 in a step. Stray edge pixels do not make a colour.
    const i32 coloured = i32(std::count_if(std::begin(steps), std::end(steps), [&](i32 n) { return n >= dish / 50; }));
    EXPECT_GE(coloured, 3) << code << ": " << dish << " pixels of the dish in " << coloured << " hue steps";
    book().close();
  }
}

// A preview switches its key light on when it is set up, and it stays on
// until that preview's own view draws (the upgrade panel's from the game's
// start). Such a light of another scene lights nothing here: the dish, its
// white fill out (which would hide it), looks the same with a light along
// the book's own key light left on by another scene as without it.
TEST_F(RecipeBookDrawing, ALightAnotherSceneLeftOnDoesNotLightTheDish) {
  const u16 steak = make_recipe("STEAK1");
  open_on(steak);
  ASSERT_NE(book().dish_actor, 0);
  kvtest::face_start_angle(*book().dish_view);
  Scene& scene = book().scene;
  std::vector<Light3D*> left;  // what earlier screens left on, out of the way
  // Collects the lights on the device that are not the book's own, so that the first picture has
  // no foreign light in it.
  for (Light3D* l : Light3D::slot_lights)
    if (l && std::find(scene.lights.begin(), scene.lights.end(), l) == scene.lights.end()) left.push_back(l);
  for (Light3D* l : left) l->switch_off();
  std::vector<std::pair<Light3D*, bool>> fills;  // with whether it was on the device
  // A local object that gets switched on, so it has to be switched off again before the test
  // returns.
  Light3D other;
  other.set_type(Light3D::kDirectional);
  for (i32 i = 0; i < scene.get_light_count(); ++i) {
    Light3D* l = scene.get_light(i);
    if (l->type == Light3D::kAmbient && l->is_enabled()) fills.push_back({l, l->on_device != 0});
    // Pointed the same way as the book's key light, it would fall on the same faces of the dish
    // and change their brightness if it reached them.
    if (l->type == Light3D::kDirectional) other.yaw = l->yaw, other.pitch = l->pitch;
  }
  // Switched off in the scene as well as on the device. Whether each had been on the device was
  // noted, so that only those are switched on again.
  for (auto [l, on] : fills) l->set_enabled(0), l->switch_off();
  const i32 X = book().x1, Y = book().y1;
  const auto view = [&] { return kvtest::back_buffer_pixels(X + 15, Y + 205, X + 265, Y + 345); };
  frame(0);
  const std::vector<u32> alone = view();
  other.switch_on();
  ASSERT_TRUE(other.on_device);
  frame(0);
  const std::vector<u32> beside = view();
  EXPECT_TRUE(other.on_device) << "back on after the book's draw";
  other.switch_off();
  // The lights are restored before the assertion below, which would otherwise leave the function
  // with them off.
  for (Light3D* l : left) l->switch_on();
  for (auto [l, on] : fills) {
    l->set_enabled(1);
    if (on) l->switch_on();
  }
  ASSERT_EQ(beside.size(), alone.size());
  i32 changed = 0;
  for (size_t i = 0; i < alone.size(); ++i) changed += alone[i] != beside[i];
  EXPECT_EQ(changed, 0) << "pixels of the dish the other scene's light changed";
}

TEST_F(RecipeBookDrawing, TheDishTurnsWithTimeAndAQuickPressEnlargesIt) {
  const u16 steak = make_recipe("STEAK1");
  open_on(steak);
  ASSERT_NE(book().dish_actor, 0) << "the catalogue's model of the dish";
  Camera3D before{}, after{};
  book().dish_view->get_camera(&before);
  EXPECT_FLOAT_EQ(before.dist, 21.0f);
  // The view keeps its camera from opening to opening: start from the
  // created pitch and give the camera back afterwards.
  const Camera3D kept = before;
  // A quarter of pi, 45 degrees, which leaves the drag further down room to raise the pitch to its
  // limit.
  before.v_dir = 0.7853982f;
  book().dish_view->set_camera(&before);
  // One long frame: 700 ms at a radian in 7 seconds is the 0.1 expected below.
  frame(700);
  book().dish_view->get_camera(&after);
  // The frame's 700 ms turn a tenth of a radian (the input's frames add none).
  EXPECT_NEAR(after.h_dir - before.h_dir, 0.1f, 1e-4f);
  const i32 X = book().x1, Y = book().y1;
  clock_.now += 1000;  // well after the drop-down last closed
  click(X + 140, Y + 275);
  EXPECT_TRUE(book().view_popup.is_open());
  // A drag inside the view turns it, the pitch kept at 90 degrees at most.
  book().view_popup.clear_open_flag();
  frame();
  input_.press(X + 140, Y + 275, 0, 1000);
  frame();
  // A drag of 1000 pixels down is meant to go far past the limit, so the pitch has to stop at
  // exactly kMaxPitch.
  input_.move(X + 240, Y + 275 + 1000);
  frame();
  book().dish_view->get_camera(&after);
  EXPECT_FLOAT_EQ(after.v_dir, RecipeIn::kMaxPitch);
  input_.release(X + 240, Y + 275 + 1000);
  frame();
  book().dish_view->set_camera(&kept);
}

TEST_F(RecipeBookDrawing, TheDropDownShowsItsRowsOverAlternatingBackgrounds) {
  // With the one below this makes at least four versions in the slot, so the list has several rows
  // to lay out.
  for (i32 i = 0; i < 3; ++i) make_recipe("STEAK1");
  const u16 steak = make_recipe("STEAK1");
  open_on(steak);
  const i32 X = book().x1, Y = book().y1;
  click(X + 100, Y + 88);
  ASSERT_EQ(book().dropdown_open, 1);
  frame();
  const auto& rows = book().slots[book().type_index].rows;
  const i32 p = book().scroll.pos;
  // At most six rows show at once. The scroll position counts from 1, so 4 rows at position 1 show
  // 4, and 10 rows at position 6 show 5.
  const i32 shown = std::min<i32>(6, i32(rows.size()) - p + 1);
  // Rows stand 48 pixels apart from Y + 96 on, the first shown being the row at the scroll
  // position and not the list's first.
  for (i32 i = 0; i < shown; ++i) EXPECT_EQ(rows[size_t(p - 1 + i)]->y1, Y + 96 + 48 * i) << i;
  // The thumb stays on its track, and nothing of the bar shows below the
  // book: its column there is what the column beside it is.
  const ScrollBar2D& bar = book().scroll;
  EXPECT_GE(bar.thumb_top(), bar.y1);
  EXPECT_LE(bar.thumb_bottom(), bar.y2);
  const i32 below = book().y2 + 1, bottom = screen_layout.height - 1;
  // Compares a column under the scroll bar with one 18 pixels to its left, from just below the
  // book to the bottom of the screen.
  EXPECT_EQ(kvtest::back_buffer_pixels(X + 258, below, X + 258, bottom),
            kvtest::back_buffer_pixels(X + 240, below, X + 240, bottom));
  // A row's pick closes the list.
  click(X + 60, Y + 96 + 10);
  EXPECT_EQ(book().dropdown_open, 0);
  // The shown recipe and the row number have to agree after a pick, since the row number is what
  // the arrows step from.
  EXPECT_EQ(book().recipe, book().recipe_of_row(book().row));
}

// ---- input -------------------------------------------------------------------------

TEST_F(RecipeBookInput, QualityButtonsStopAtTheirEndsAndTheBarSetsSteps) {
  struct Bar {
    i32 d, level;
  };
  // Offsets 0, 1 and 5 give the lowest level, 10, and 6 begins the next. 26 gives 60, and the
  // level stays there up to 50.
  for (Bar b : {Bar{0, 10}, Bar{1, 10}, Bar{5, 10}, Bar{6, 20}, Bar{26, 60}, Bar{50, 60}})
    EXPECT_EQ(RecipeIn::quality_of_bar_click(b.d), b.level) << b.d;

  const u16 steak = make_recipe("STEAK1");
  open_on(steak);
  Ingredient* beef = ingredient_of(steak, "BEEF");
  RecipeIngredientRow* r = row_of(beef);
  ASSERT_NE(r, nullptr);
  // The starting quality has to be the upper end, or the click on the up button below would change
  // it.
  ASSERT_EQ(beef->quality, 60);
  input_.move(r->row.x1 + 40, r->row.y1 + 4);
  frame();
  click(r->quality_up);
  EXPECT_EQ(beef->quality, 60);
  beef->quality = 10;
  // The last click left the pointer on the up button, so it goes back over the row before the down
  // button is used.
  input_.move(r->row.x1 + 40, r->row.y1 + 4);
  frame();
  click(r->quality_down);
  EXPECT_EQ(beef->quality, 10);
  // The bar begins 274 pixels into the row, so these two clicks fall at offsets 6 and 26, the
  // cases worked above: 20 and 60.
  click(r->row.x1 + 274 + 6, r->row.y1 + 4);
  EXPECT_EQ(beef->quality, 20);
  click(r->row.x1 + 274 + 26, r->row.y1 + 4);
  EXPECT_EQ(beef->quality, 60);
}

TEST_F(RecipeBookInput, PreviousWrapsAndATabRemembersItsRecipe) {
  make_recipe("STEAK1");
  const u16 steak = make_recipe("STEAK1");
  const u16 soup = make_recipe("SOUP1");
  ASSERT_NE(slot_of(steak), slot_of(soup));
  open_on(steak);
  const i32 slot = book().type_index;
  const i32 n = i32(book().slots[slot].rows.size());
  // With a single row, wrapping would land on the same recipe and show nothing.
  ASSERT_GE(n, 2);
  // Rows count from 1 in the book but from 0 in the list, so the recipe of rows[0] is row 1, from
  // where Previous must wrap to row n.
  book().select_recipe(book().slots[slot].rows[0]->tag);
  frame();
  ASSERT_EQ(book().row, 1);
  click(book().prev_recipe);
  EXPECT_EQ(book().row, n);
  EXPECT_EQ(book().recipe, book().recipe_of_row(n));
  // The last row's recipe. Returning to the tab has to bring it back and not the first row.
  const i32 remembered = book().recipe;
  click(book().slots[slot_of(soup)].tab);
  EXPECT_EQ(book().type_index, slot_of(soup));
  click(book().slots[slot].tab);
  EXPECT_EQ(book().recipe, remembered);
}

TEST_F(RecipeBookInput, TheContestPreviousGoesToThePreviousTypeWithRecipes) {
  const u16 steak = make_recipe("STEAK1");
  const u16 soup = make_recipe("SOUP1");
  ASSERT_NE(slot_of(steak), slot_of(soup));
  open_on(steak);
  CookCont contest;
  contest.phase = kContestEntered;
  book().contest_prev.show();
  const i32 slot = book().type_index;
  book().select_recipe(book().slots[slot].rows[0]->tag);
  frame();
  // The previous slot with rows, searched downwards and wrapping.
  i32 expect = slot;
  // Adding kTypes - 1 before the remainder steps down by one without going negative, so slot 0
  // goes to the last slot. It ends because the soup's slot has rows.
  do expect = (expect + RecipeIn::kTypes - 1) % RecipeIn::kTypes;
  while (book().slots[expect].rows.empty());
  const Button2D& b = book().contest_prev;
  input_.press(b.x1 + 3, b.y1 + 3);
  // The contest's input is called directly, without frame(): the first call sees the button go
  // down, the second sees it released and acts.
  book().contest_input(contest, false);
  input_.release(b.x1 + 3, b.y1 + 3);
  EXPECT_TRUE(book().contest_input(contest, false));
  EXPECT_EQ(book().type_index, expect);
  // Going back into another type lands on its last row, as if the types were one long list.
  EXPECT_EQ(book().row, i32(book().slots[expect].rows.size()));
  EXPECT_EQ(book().recipe, book().recipe_of_row(book().row));
  // The contest button takes the shown recipe as the round's choice.
  input_.quiet();
  frame();
  const i32 chosen = book().recipe;
  const Button2D& c = book().contest;
  book().contest.show();
  frame();
  input_.press(c.x1 + 3, c.y1 + 3);
  book().contest_input(contest, false);
  input_.release(c.x1 + 3, c.y1 + 3);
  book().contest_input(contest, false);
  EXPECT_EQ(contest.recipe, chosen);
  EXPECT_FALSE(book().is_open());
}

TEST_F(RecipeBookInput, DuplicateCopiesTheRecipeWithItsIngredients) {
  const u16 steak = make_recipe("STEAK1");
  Ingredient* tomato = ingredient_of(steak, "TOMATO");
  // Not the 60 a new recipe starts with, so a duplicate built afresh from the catalogue would
  // show.
  tomato->quality = 30;
  tomato->costed = 0;
  open_on(steak);
  std::vector<bool> live_before;
  // Notes which numbers are in use, recipe r at index r - 1. The copy may take over a deleted
  // number or a new one past the end, and the search below covers both.
  for (i32 r = 1; r <= recipe_array.size(); ++r) live_before.push_back(!recipe_array.is_deleted(r));
  click(book().duplicate);
  ASSERT_TRUE(book().confirm.is_open());
  input_.key(widgettest::kKeyEnter);
  frame();
  input_.key_up(widgettest::kKeyEnter);
  frame();
  frame();
  i32 copy = 0;
  for (i32 r = 1; r <= recipe_array.size() && !copy; ++r)
    if (!recipe_array.is_deleted(r) && (size_t(r) > live_before.size() || !live_before[size_t(r - 1)])) copy = r;
  ASSERT_NE(copy, 0);
  // The book made this one, so it is added by hand to the recipes TearDown deletes.
  made_recipes_.push_back(copy);
  const Recipe& c = *recipe_array[copy];
  EXPECT_EQ(c.catalogue_id, recipe_array[steak]->catalogue_id);
  EXPECT_EQ(std::string(c.name), std::string(recipe_res[c.catalogue_id].name) + " " + std::to_string(c.version));
  EXPECT_EQ(slot_of(copy), slot_of(steak));
  const Ingredient* t2 = ingredient_of(copy, "TOMATO");
  ASSERT_NE(t2, nullptr);
  EXPECT_EQ(t2->quality, 30);
  EXPECT_EQ(t2->costed, 0);
  EXPECT_TRUE(book().message.is_open());
}

TEST_F(RecipeBookInput, ToMenuAddsUpdatesAndRefusesAFullType) {
  const u16 steak = make_recipe("STEAK1");
  open_on(steak);
  const i32 t = slot_of(steak) + 1;
  FoodMenu& m = menu();
  while (m.dish_count()) m.remove_dish(m.dish_count(), true);
  // The price is set and the command called directly, so the messages and the menu are tested
  // apart from the buttons.
  book().price = 12.0f;
  book().add_to_menu();
  EXPECT_STREQ(book().message.text, txt_recipe.get_text("RECIPEIN", 18, recipe_array[steak]->name));
  ASSERT_NE(m.find_dish(steak), 0);
  // The first message is closed so that the next text checked comes from the second call.
  book().message.clear_open_flag();
  book().price = 14.0f;
  book().add_to_menu();
  EXPECT_STREQ(book().message.text, txt_recipe.get_text("RECIPEIN", 19, recipe_array[steak]->name));
  EXPECT_FLOAT_EQ(m.get_dish(m.find_dish(steak))->base_price, 14.0f);
  // Fill the type to its limit with other versions: a new price is refused.
  const i32 limit = recipe_res.get_type(t).menu_max;
  while (m.count_dishes_of_type(t) < limit) m.add_dish(make_recipe("STEAK1"), 9.0f, 1, 0, 0);
  book().message.clear_open_flag();
  book().price = 20.0f;
  book().add_to_menu();
  EXPECT_STREQ(book().message.text, txt_recipe.get_text("RECIPEIN", 11, recipe_res.get_type(t).name));
  // The 14 of the second call stands and the 20 was not taken, although the dish was already on
  // the menu.
  EXPECT_FLOAT_EQ(m.get_dish(m.find_dish(steak))->base_price, 14.0f);
}

TEST_F(RecipeBookInput, ASetMenuRefusesWhatItCannotTake) {
  const u16 soup = make_recipe("SOUP1");
  open_on(soup);
  FoodMenu& m = menu();
  m.section(FoodMenu::kLunch)->clear();
  book().menu_section = FoodMenu::kLunch;
  book().add_to_menu();
  ASSERT_STREQ(book().message.text, txt_recipe.get_text("RECIPEIN", 28, recipe_array[soup]->name, 1));
  book().message.clear_open_flag();
  // The same recipe a second time in the same section: the first call added it, this one has to be
  // refused.
  book().add_to_menu();
  EXPECT_STREQ(book().message.text, txt_recipe.get_text("RECIPEIN", 15, 1));
}

TEST_F(RecipeBookInput, TheDesignerButtonHandsTheRecipeOver) {
  const u16 soup = make_recipe("SOUP1");
  // The designer can turn to the recipe only if it has a page, so it is put on the menu first.
  menu().add_dish(soup, 5.0f, 1, 0, 0);
  open_on(soup);
  click(book().designer);
  EXPECT_FALSE(book().is_open());
  ASSERT_TRUE(food_menu_interface.is_open());
  const i32 p = food_menu_interface.page_of_recipe(soup);
  ASSERT_GT(p, 0);
  // The designer shows pages in pairs and names the pair by its odd page: a recipe on page 4 gives
  // 3, one on page 3 gives 3.
  EXPECT_EQ(food_menu_interface.current_page, p % 2 ? p : p - 1);
  // TearDown does not close this panel, so the test does it.
  food_menu_interface.close_and_stamp();
}

TEST_F(RecipeBookInput, RightClicksAreSwallowedLeftClicksOutsideAreNot) {
  const u16 steak = make_recipe("STEAK1");
  open_on(steak);
  input_.press(5, 5, 1);
  // input() is called directly because its result is what matters here: true means the click was
  // taken and goes no further.
  EXPECT_TRUE(book().input());
  input_.release(5, 5, 1);
  frame();
  input_.quiet();
  frame();
  input_.press(5, 5, 0);
  EXPECT_FALSE(book().input());
  input_.release(5, 5, 0);
  frame();
  input_.quiet();
  frame();
  key(widgettest::kKeyEscape);
  EXPECT_FALSE(book().is_open());
}

TEST_F(RecipeBookInput, TheScriptModeShowsOneRecipeAndIgnoresEscape) {
  const u16 steak = make_recipe("STEAK1");
  make_recipe("SOUP1");
  // Takes the catalogue number and not the recipe's record number, unlike select_recipe().
  book().open_recipe_menu(recipe_array[steak]->catalogue_id);
  frame();
  ASSERT_TRUE(book().is_open());
  EXPECT_EQ(book().script_mode, 1);
  for (i32 t = 0; t < RecipeIn::kTypes; ++t) EXPECT_EQ(book().slots[t].tab.enabled, t == slot_of(steak)) << t;
  key(widgettest::kKeyEscape);
  EXPECT_TRUE(book().is_open());
  // With Escape ignored, the contest button is the way out of this mode.
  click(book().contest);
  EXPECT_FALSE(book().is_open());
}

// ---- the supplier panel ---------------------------------------------------------------

TEST_F(SupplierPanel, ChoosingReplacingAndDroppingASupplier) {
  const i32 vale = supplier_position("VALEFARM"), super = supplier_position("ZZSUPER");
  ASSERT_GT(vale, 0);
  ASSERT_GT(super, 0);
  const u16 steak = make_recipe("STEAK1");
  const u16 other = make_recipe("STEAK1");
  Ingredient* beef = ingredient_of(steak, "BEEF");
  open_on(steak);
  RecipeIngredientRow* r = row_of(beef);
  ASSERT_NE(r, nullptr);
  input_.move(r->row.x1 + 40, r->row.y1 + 4);
  frame();
  click(r->supplier);
  ASSERT_TRUE(supplier_panel.is_visible());
  ASSERT_EQ(supplier_panel.rows.size(), 2u);
  frame();
  // Rows by supplier name; a quality of 100 shows the super name.
  auto row_at = [](i32 position) -> Button2D* {
    // Matches the supplier's position in the company's list. A supplier without a row gives null,
    // and the callers use the result without asking.
    for (auto& b : supplier_panel.rows)
      if (i32(b->tag) == position) return b.get();
    return nullptr;
  };
  click(*row_at(vale));
  click(supplier_panel.ok_button);
  EXPECT_FALSE(supplier_panel.is_visible());
  // The ingredient holds the catalogue number, while the contract below is looked up by the list
  // position.
  EXPECT_EQ(beef->supplier, u16(supplier_res.search("VALEFARM")));
  ASSERT_NE(SuppIn::contract_of(vale, beef->ingredient), 0);

  // The other version buys through the same contract: replacing the
  // supplier here leaves it.
  ingredient_of(other, "BEEF")->supplier = beef->supplier;
  supplier_panel.open(1, steak, i32(beef->record));
  frame();
  EXPECT_EQ(row_at(vale)->pushed, 1);
  click(*row_at(super));
  click(supplier_panel.ok_button);
  EXPECT_EQ(beef->supplier, u16(supplier_res.search("ZZSUPER")));
  // Another recipe still buys its beef under this contract, so it outlives the change of supplier
  // here.
  EXPECT_NE(SuppIn::contract_of(vale, beef->ingredient), 0);
  const i32 c = SuppIn::contract_of(super, beef->ingredient);
  ASSERT_NE(c, 0);
  EXPECT_EQ(company_->get_supplier_entry(c).amount, 1);

  // OK with the current row still pushed changes nothing; with none
  // pushed the supplier and its contract go.
  supplier_panel.open(1, steak, i32(beef->record));
  frame();
  click(supplier_panel.ok_button);
  EXPECT_EQ(beef->supplier, u16(supplier_res.search("ZZSUPER")));
  supplier_panel.open(1, steak, i32(beef->record));
  frame();
  // A second click on a pushed row lets it go, which leaves no supplier chosen when OK is pressed.
  click(*row_at(super));
  EXPECT_EQ(row_at(super)->pushed, 0);
  click(supplier_panel.ok_button);
  EXPECT_EQ(beef->supplier, 0);
  // No other recipe in the test buys beef from this supplier, so here the contract goes along with
  // the choice.
  EXPECT_EQ(SuppIn::contract_of(super, beef->ingredient), 0);
}

TEST_F(SupplierPanel, TheIngredientsModeOffersNoSupplier) {
  supplier_position("VALEFARM");
  const u16 steak = make_recipe("STEAK1");
  const Ingredient* beef = ingredient_of(steak, "BEEF");
  open_on(steak);
  // Allowed in the normal mode first, so the refusal below comes from the mode and not from the
  // ingredient.
  EXPECT_TRUE(book().can_choose_supplier(i32(beef->record)));
  book().close();
  book().open_for_ingredients();
  book().select_recipe(steak);
  frame();
  EXPECT_FALSE(book().can_choose_supplier(i32(beef->record)));
  EXPECT_FALSE(book().can_change_quality(i32(beef->record)));
}

TEST_F(SupplierPanel, AnIngredientNobodySellsListsNothingAndEscapeCloses) {
  supplier_position("VALEFARM");
  const u16 soup = make_recipe("SOUP1");
  Ingredient* basil = ingredient_of(soup, "BASIL");
  ASSERT_NE(basil, nullptr);
  const i32 contracts = company_->supplier_contract_count();
  open_on(soup);
  supplier_panel.open(1, soup, i32(basil->record));
  frame();
  EXPECT_TRUE(supplier_panel.rows.empty());
  // OK with an empty list must leave both the ingredient and the company's contracts as they were.
  click(supplier_panel.ok_button);
  EXPECT_FALSE(supplier_panel.is_visible());
  EXPECT_EQ(basil->supplier, 0);
  EXPECT_EQ(company_->supplier_contract_count(), contracts);
  supplier_panel.open(1, soup, i32(basil->record));
  frame();
  key(widgettest::kKeyEscape);
  EXPECT_FALSE(supplier_panel.is_visible());
  // Escape is taken by the panel in front, so one press closes the supplier panel and leaves the
  // book open.
  EXPECT_TRUE(book().is_open());
}

}  // namespace
