// The upgrade panel on The Copper Pot of the title world with the demo's
// upgrade rows for its hall: the listing by fit, stars, installed,
// replaced and required upgrades; the total and the purchase for one
// restaurant and a franchise; both previews, their camera fit, drag turn,
// pulse and pointer lines read back from the offscreen frame; and the
// restaurant list. Every test starts from the pot's default links.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "api/panels_api.h"
#include "app/mouse.h"
#include "app/seams/panel_seam.h"
#include "app/sys.h"
#include "game/game.h"
#include "game/tables/firm_upgrade_item_res.h"
#include "mesh/actor.h"
#include "mesh/plane.h"
#include "play/panels/bars/bot_bar_in.h"
#include "play/panels/manage/ug_ext_in.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/panels_fixture.h"
#include "scene/view3d.h"
#include "scene/view_2d.h"
#include "support/back_buffer_pixel.h"
#include "support/key_light_look.h"
#include "ui/panel_actor_list.h"
#include "ui/ui_test_util.h"
#include "ui/widget_test_util.h"
#include "view/city_view.h"
#include "world/city/city.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/franchise.h"
#include "world/firm/group.h"
#include "world/food/supplier_link_array.h"

namespace {

using panelstest::PanelsTest;
using UgPanel = CityScreenPanel;

UgExtIn& ug() { return upgrade_exterior_panel; }

i32 upgrade_id(const char* model) { return firm_upgrade_item_res.search_by_model_name(model); }

class UpgradeTest : public PanelsTest {
 protected:
  void SetUp() override {
    PanelsTest::SetUp();
    if (IsSkipped()) return;
    main_menu.hide();
    if (option_menu.is_visible()) option_menu.hide();
    saved_stage_ = game.stage, saved_campaign_ = game.campaign;
    game.stage = 0, game.campaign = 0;
    present_hold = 0;
    clock_.now = 700000;
    // The camera goes back at the end: a camera left over the pot puts the
    // visitors' spawn points in view, and a later demo day sees no guests.
    if (city_view.view3d) city_view.view3d->get_camera(&saved_camera_);
    const i32 pot = city_view.goto_firm_by_name("The Copper Pot", 1);
    if (!pot) GTEST_SKIP() << "The Copper Pot was sold by an earlier test";
    city_view.set_view_mode(ViewMode(ViewMode::kCity));
    firm_ = UgExtIn::firm_of(pot);
    ASSERT_NE(firm_, nullptr);
    g_ = group_array[1];
    ASSERT_NE(g_, nullptr);
    keep(firm_);
    saved_cash_ = g_->get_cash();
    std::memcpy(saved_group_assets_, g_->asset_values, sizeof saved_group_assets_);
    saved_rating_ = firm_->rating_history[kThisMonth];
    saved_storeys_ = firm_->firm_storeys;
    saved_kind_ = firm_->firm_kind;
    saved_firm_count_ = g_->firm_count();
    set_stars(5);
    ug().unlock_all = 0;
    ug().page = 0;
    ug().close_time = 0;
  }
  void TearDown() override {
    if (!IsSkipped() && firm_) {
      if (ug().message.is_open()) ug().message.clear_open_flag();
      if (ug().is_visible()) ug().close();
      ug().close_time = 0;
      ug().unlock_all = 0;
      ug().set_firm(0);
      if (chain_) {
        for (Firm* f : members_) f->leave_franchise();
        firm_->leave_franchise();
      }
      while (g_->firm_count() > saved_firm_count_) g_->firm_list.remove(g_->firm_count());
      firm_->firm_storeys = saved_storeys_;
      firm_->firm_kind = saved_kind_;
      firm_->rating_history[kThisMonth] = saved_rating_;
      for (auto& [f, items] : kept_) {
        while (f->link_count()) supplier_link_array.del(f->get_supplier_link(f->link_count()));
        for (u16 item : items) supplier_link_array.add(item, f->record_no);
        std::memcpy(f->asset_values, kept_assets_[f].data(), sizeof f->asset_values);
      }
      g_->change_cash(saved_cash_ - g_->get_cash());
      std::memcpy(g_->asset_values, saved_group_assets_, sizeof saved_group_assets_);
      game.stage = saved_stage_, game.campaign = saved_campaign_;
      if (city_view.view3d) city_view.view3d->set_camera(&saved_camera_);
      if (city_view.cam_man) city_view.cam_man->current = saved_camera_;
      main_menu.show();
    }
    PanelsTest::TearDown();
  }

  // Keeps a restaurant's links and books for TearDown, then leaves only the
  // ones new buildings get by themselves.
  void keep(Firm* f) {
    std::vector<u16>& items = kept_[f];
    for (i32 i = 1; i <= f->link_count(); ++i)
      items.push_back(u16(supplier_link_array.item_of(f->get_supplier_link(i))));
    kept_assets_[f].assign(std::begin(f->asset_values), std::end(f->asset_values));
    // The title world dresses its restaurants with every priced upgrade
    // (a link twice is left out all the same).
    for (i32 i = f->link_count(); i >= 1; --i) {
      const i32 item = supplier_link_array.item_of(f->get_supplier_link(i));
      bool twice = false;
      for (i32 j = 1; j < i; ++j) twice = twice || supplier_link_array.item_of(f->get_supplier_link(j)) == item;
      if (twice || (firm_upgrade_item_res.has_id(item) && firm_upgrade_item_res[item].default_digit != 0))
        supplier_link_array.del(f->get_supplier_link(i));
    }
  }
  // A link's change rates the restaurant again, so the stars are set anew
  // after each.
  void set_stars(i32 stars) { firm_->rating_history[kThisMonth] = i8((stars_ = stars) * 20); }
  bool installed(const Firm& f, const char* model) const {
    for (i32 i = 1; i <= f.link_count(); ++i)
      if (supplier_link_array.item_of(f.get_supplier_link(i)) == upgrade_id(model)) return true;
    return false;
  }
  void install(const char* model) {
    ASSERT_NE(supplier_link_array.add(upgrade_id(model), firm_->record_no), 0);
    set_stars(stars_);
  }

  void open_on_pot() {
    ug().set_firm(firm_->record_no);
    ug().page = 0;
    ug().open();
    frame();
  }
  // One frame as the city view runs it: the update, the first pass, the
  // previews after the 2D batch, the second pass, then the input.
  void frame(u32 ms = 20) {
    clock_.now += ms;
    panel_seam().update(panel_step::upgrade_exterior_panel);
    city_view.record_viewed_firm();
    panelstest::draw_frame([this] {
      PanelsApi& p = panels_api();
      for (int layer : {1, 2, 4}) {
        if (with_bar_) p.draw_city_panel(UgPanel::bot_menu_bar, PanelStage::draw, layer);
        p.draw_city_panel(UgPanel::upgrade_exterior_panel, PanelStage::draw, layer);
      }
      view_2d.render();
      p.draw_city_panel(UgPanel::upgrade_exterior_panel, PanelStage::preview, 7);
      for (int layer : {1, 2, 4}) p.draw_city_panel(UgPanel::upgrade_exterior_panel, PanelStage::overlay, layer);
    });
    city_view.detect();
  }
  void click(i32 x, i32 y) {
    panelstest::click_frames(input_, x, y, [this] { frame(); });
  }
  void click(const Button2D& b) { click(b.x1 + 3, b.y1 + 3); }
  // The row of an upgrade, scrolled into view; null when it is not listed.
  UgExtIn::UpgradeRow* row_of(const char* model) {
    for (i32 i = 1; i <= ug().row_count(); ++i)
      if (ug().upgrade_rows[size_t(i - 1)]->upgrade == upgrade_id(model)) {
        ug().upgrade_scroll.set_pos(i);
        frame();
        return ug().upgrade_rows[size_t(i - 1)].get();
      }
    return nullptr;
  }
  void tick(const char* model) {
    UgExtIn::UpgradeRow* r = row_of(model);
    ASSERT_NE(r, nullptr) << model;
    click(r->button);
  }
  std::vector<std::string> building_models() const {
    std::vector<std::string> out;
    for (i32 slot : ug().building_indices)
      if (Actor* a = (*ug().building_actors)[slot])
        for (i32 id = 1; id <= firm_upgrade_item_res.record_count(); ++id)
          if (firm_upgrade_item_res[id].model == a->def) out.emplace_back(firm_upgrade_item_res[id].model_name);
    return out;
  }
  // The pot and the city's 2 x 3 grill as one franchise; null without one.
  Firm* franchise_with_grill() {
    Firm* grill = nullptr;
    for (u16 o : city_view.get_city()->firms)
      if (Firm* f = UgExtIn::firm_of(o); f && f != firm_ && f->width() == 2 && f->height() == 3 && f->firm_kind == 0)
        grill = f;
    if (!grill) return nullptr;
    keep(grill);
    chain_ = franchise_array.add(firm_->record_no, firm_->group_recno);
    grill->set_franchise(u16(chain_));
    members_.push_back(grill);
    set_stars(stars_);
    return grill;
  }
  Actor* building_actor(const char* model) const {
    for (i32 slot : ug().building_indices)
      if (Actor* a = (*ug().building_actors)[slot]; a && a->def == firm_upgrade_item_res[upgrade_id(model)].model)
        return a;
    return nullptr;
  }
  static i32 lit_pixels(const i16* r) {
    i32 n = 0;
    for (u32 p : kvtest::back_buffer_pixels(r[0], r[1], r[2], r[3])) n += p != 0;
    return n;
  }

  Firm* firm_ = nullptr;
  Group* g_ = nullptr;
  float saved_cash_ = 0;
  float saved_group_assets_[kGroupAssetKinds] = {};
  i8 saved_rating_ = 0;
  u16 saved_storeys_ = 0;
  u8 saved_kind_ = 0;
  i16 saved_firm_count_ = 0;
  i16 saved_stage_ = 0, saved_campaign_ = 0;
  i32 chain_ = 0;
  bool with_bar_ = false;
  i32 stars_ = 5;
  std::vector<Firm*> members_;
  std::map<Firm*, std::vector<u16>> kept_;
  std::map<Firm*, std::vector<float>> kept_assets_;
  uitest::TestClock clock_;
  widgettest::InputFrames input_;
  Camera3D saved_camera_;
};

using UpgradePanelListing = UpgradeTest;
using UpgradePurchase = UpgradeTest;
using UpgradePreviews = UpgradeTest;
using UpgradePanelPages = UpgradeTest;

// ---- the listing ---------------------------------------------------------------------

// The title world dresses its restaurants with the priced upgrades that fit
// them, none twice: an item the building carries of its own (The Copper
// Pot's roof sign) is not linked a second time, to be rated and maintained
// twice.
class TitleWorldUpgrades : public PanelsTest {};

TEST_F(TitleWorldUpgrades, EachUpgradeIsLinkedOnce) {
  game.deinit_ingame_data();
  game.init_ingame_data();
  game.new_game();
  sys.set_view_mode(3, 1);
  City* c = city_view.get_city();
  ASSERT_NE(c, nullptr);
  i32 dressed = 0;
  for (i32 i = 1; i <= c->firm_count(); ++i) {
    const Firm* f = c->get_firm(i);
    if (!f) continue;
    std::vector<i32> items;
    for (i32 l = 1; l <= f->link_count(); ++l) items.push_back(supplier_link_array.item_of(f->get_supplier_link(l)));
    std::sort(items.begin(), items.end());
    EXPECT_EQ(std::adjacent_find(items.begin(), items.end()), items.end()) << f->get_name();
    dressed += items.empty() ? 0 : 1;
  }
  EXPECT_GT(dressed, 0);
}

TEST_F(UpgradePanelListing, TheListsTextsReadInsideTheirBoxes) {
  open_on_pot();
  frame();
  panelstest::expect_texts_read("upgrade list");
}

TEST_F(UpgradePanelListing, AKindWithoutUpgradesShowsNoRowsAndYesClosesWithoutBooking) {
  firm_->firm_kind = 15;  // no record of that kind fits the hall
  open_on_pot();
  EXPECT_EQ(ug().row_count(), 0);
  // No header icon where "iupgrade" stands over the rows, no scroll bar.
  EXPECT_NE(kvtest::back_buffer_pixel(40, 268), 0x462E18u);
  EXPECT_NE(kvtest::back_buffer_pixel(610, 330), 0x3C2818u);
  click(ug().yes_button);
  EXPECT_FALSE(ug().is_visible());
  EXPECT_FLOAT_EQ(g_->get_cash(), saved_cash_);
  EXPECT_FALSE(ug().message.is_open());
}

TEST_F(UpgradePanelListing, StarsAboveTheRatingDisableTheRowUnlessUnlocked) {
  struct Case {
    i32 stars;
    i8 unlock_all;
    u8 company_flag;
    i16 stage;
    bool enabled;
  };
  auto* player = g_->as_player_group();
  ASSERT_NE(player, nullptr);
  const u8 saved_flag = player->enable_all_upgrades;
  for (const Case& c : {Case{5, 0, 0, 0, true}, Case{4, 0, 0, 0, false}, Case{4, 1, 0, 0, true},
                        Case{4, 0, 1, 0, false}, Case{4, 0, 1, 3, true}}) {
    set_stars(c.stars);
    ug().unlock_all = c.unlock_all;
    player->enable_all_upgrades = c.company_flag;
    game.stage = c.stage;
    open_on_pot();
    UgExtIn::UpgradeRow* flag = row_of("CPFLAG");  // five stars
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(flag->button.enabled != 0, c.enabled) << c.stars << " " << int(c.unlock_all) << " " << c.stage;
    // A disabled row cannot be ticked and shows "unavil".
    click(flag->button);
    EXPECT_EQ(flag->state, c.enabled ? UgExtIn::kTicked : UgExtIn::kFree);
    ug().close();
  }
  player->enable_all_upgrades = saved_flag;
}

TEST_F(UpgradePanelListing, InstalledReplacedAndRequiredUpgradesByTheLinks) {
  open_on_pot();
  // Fresh: the garden waits for the flower boxes; both awnings are offered.
  EXPECT_EQ(row_of("CPGARDEN"), nullptr);
  EXPECT_NE(row_of("CPAWNING1"), nullptr);
  ug().close();
  install("CPAWNING2");
  install("CPBALCONY");
  open_on_pot();
  EXPECT_EQ(row_of("CPAWNING1"), nullptr);  // its replacement stands
  EXPECT_NE(row_of("CPGARDEN"), nullptr);
  UgExtIn::UpgradeRow* awning = row_of("CPAWNING2");
  ASSERT_NE(awning, nullptr);
  EXPECT_EQ(awning->state, UgExtIn::kInstalled);
  click(awning->button);
  EXPECT_EQ(awning->state, UgExtIn::kInstalled);  // cannot be unticked
  EXPECT_EQ(ug().total_cost, 0);
}

TEST_F(UpgradePanelListing, OneStoreyAboveGroundListsNoFirstFloorUpgrade) {
  firm_->firm_storeys = 1;
  open_on_pot();
  EXPECT_EQ(row_of("CPBALCONY"), nullptr);
  EXPECT_NE(row_of("CPFLAG"), nullptr);
}

TEST_F(UpgradePanelListing, ScrollBarsFromTheSixthUpgradeAndTheTwelfthRestaurant) {
  // The track ("sbvcen") or the idle thumb ("sbvcen_u").
  auto bar_at = [](i32 x, i32 y) {
    const u32 p = kvtest::back_buffer_pixel(x, y);
    return p == 0x3C2818u || p == 0xAA8C5Au;
  };
  open_on_pot();
  ASSERT_EQ(ug().row_count(), 5);
  EXPECT_FALSE(bar_at(610, 350));
  ug().close();
  install("CPBALCONY");  // the garden joins
  open_on_pot();
  ASSERT_EQ(ug().row_count(), 6);
  EXPECT_TRUE(bar_at(610, 350));
  // The wheel over the rows scrolls them; beside them it does not.
  input_.move(100, 300);
  input_.wheel(-120);
  frame();
  EXPECT_EQ(ug().upgrade_scroll.pos, 2);
  input_.move(100, 200);
  input_.wheel(120);
  frame();
  EXPECT_EQ(ug().upgrade_scroll.pos, 2);
  input_.quiet();
  // The restaurant list: the pot listed 11 and 12 times.
  ug().page = 1;
  while (g_->firm_count() < 11) g_->firm_list.add(&firm_->record_no);
  frame();
  ASSERT_EQ(ug().firm_row_count, 11);
  EXPECT_FALSE(bar_at(610, 300));
  g_->firm_list.add(&firm_->record_no);
  frame();
  ASSERT_EQ(ug().firm_row_count, 12);
  EXPECT_TRUE(bar_at(610, 300));
}

TEST_F(UpgradePanelListing, AChangeOfStarsRebuildsTheRowsAndDropsTheTicks) {
  open_on_pot();
  tick("CPLAMP1");
  EXPECT_EQ(row_of("CPLAMP1")->state, UgExtIn::kTicked);
  EXPECT_EQ(ug().total_cost, 120);
  ASSERT_NE(building_actor("CPLAMP1"), nullptr);
  set_stars(4);
  frame();
  EXPECT_EQ(row_of("CPLAMP1")->state, UgExtIn::kFree);
  EXPECT_EQ(ug().total_cost, 0);
  // The building drops the lamps it showed ticked.
  EXPECT_EQ(building_actor("CPLAMP1"), nullptr);
  EXPECT_EQ(ug().predicted_view, firm_->calc_view());
  EXPECT_FALSE(row_of("CPFLAG")->button.enabled);
}

TEST_F(UpgradePanelListing, LinksOutsideTheTableAndKindsWithoutAnIconAreSkipped) {
  const i32 stray = supplier_link_array.create(firm_upgrade_item_res.record_count() + 50, firm_->record_no);
  firm_->add_link(u16(stray));
  install("CPBALCONY");
  open_on_pot();
  EXPECT_EQ(ug().row_count(), 6);
  EXPECT_NE(building_actor("CPBALCONY"), nullptr);
  EXPECT_EQ(ug().building_indices.size(), size_t(5));  // body, upper storey, roof, sign, boxes
  // Page 1 of a restaurant of no known kind: its row without an icon.
  firm_->firm_kind = 200;
  ug().page = 1;
  frame();
  EXPECT_NE(kvtest::back_buffer_pixel(437, 119), 0x5A3C23u);  // "_STEA" and the others' ground
  firm_->firm_kind = saved_kind_;
  frame();
  EXPECT_EQ(kvtest::back_buffer_pixel(437, 119), 0x5A3C23u);
}

// ---- totals and buying ------------------------------------------------------------------

TEST_F(UpgradePurchase, ATickedReplacementLeavesItsTickedOriginalUnpaidAndUnbought) {
  open_on_pot();
  tick("CPAWNING1");
  tick("CPAWNING2");
  EXPECT_EQ(ug().total_cost, 450);
  click(ug().yes_button);
  EXPECT_FALSE(ug().is_visible());
  EXPECT_TRUE(installed(*firm_, "CPAWNING2"));
  EXPECT_FALSE(installed(*firm_, "CPAWNING1"));
  EXPECT_FLOAT_EQ(g_->get_cash(), saved_cash_ - 450);
}

TEST_F(UpgradePurchase, APurchaseLinksBooksRatesAndCloses) {
  open_on_pot();
  const float furnishings = firm_->asset_values[ASSET_FURNISHINGS], cash = firm_->asset_values[ASSET_CASH];
  const float group_furnishings = g_->asset_values[ASSET_FURNISHINGS];
  const i8 view_before = firm_->view_rating;
  tick("CPLAMP1");
  tick("CPAWNING2");
  const i8 predicted = ug().predicted_view;
  EXPECT_EQ(ug().total_cost, 570);
  click(ug().yes_button);
  EXPECT_FALSE(ug().is_visible());
  for (const char* m : {"CPLAMP1", "CPAWNING2"}) {
    ASSERT_TRUE(installed(*firm_, m)) << m;
    const i32 link = firm_->get_supplier_link(firm_->link_count());
    EXPECT_EQ(supplier_link_array[link]->occupier, firm_->record_no);
  }
  EXPECT_FLOAT_EQ(firm_->asset_values[ASSET_FURNISHINGS], furnishings + 570);
  EXPECT_FLOAT_EQ(firm_->asset_values[ASSET_CASH], cash - 570);
  EXPECT_FLOAT_EQ(g_->asset_values[ASSET_FURNISHINGS], group_furnishings + 570);
  EXPECT_FLOAT_EQ(g_->get_cash(), saved_cash_ - 570);
  // The view rating is the restaurant's own, as the panel predicted it.
  EXPECT_GT(firm_->view_rating, view_before);
  EXPECT_EQ(firm_->view_rating, predicted);
  // Bought rows show as installed.
  open_on_pot();
  EXPECT_EQ(row_of("CPLAMP1")->state, UgExtIn::kInstalled);
}

TEST_F(UpgradePurchase, CashOneShortBuysNothingAndTheExactSumBuys) {
  open_on_pot();
  tick("CPLAMP1");
  g_->change_cash(119.0f - g_->get_cash());
  click(ug().yes_button);
  EXPECT_TRUE(ug().is_visible());
  EXPECT_TRUE(ug().message.is_open());
  EXPECT_FALSE(installed(*firm_, "CPLAMP1"));
  EXPECT_FLOAT_EQ(g_->get_cash(), 119.0f);
  click(ug().message.ok_button);
  EXPECT_FALSE(ug().message.is_open());
  g_->change_cash(1.0f);
  click(ug().yes_button);
  EXPECT_TRUE(installed(*firm_, "CPLAMP1"));
  EXPECT_FLOAT_EQ(g_->get_cash(), 0.0f);
}

TEST_F(UpgradePurchase, ARestaurantThatIsGoneBuysNothing) {
  open_on_pot();
  tick("CPLAMP1");
  ug().set_firm(4000);
  EXPECT_EQ(ug().buy_upgrades(), -1);
  EXPECT_FALSE(ug().Draw(7));
  ug().build_building_preview();
  EXPECT_TRUE(ug().building_indices.empty());
}

TEST_F(UpgradePurchase, AFranchiseBuysEachMembersVariantAtTheTotalItShows) {
  Firm* grill = franchise_with_grill();
  if (!grill) GTEST_SKIP() << "no grill in the city";
  Franchise& fr = *franchise_array[chain_];
  const float chain_furnishings = fr.asset_values[ASSET_FURNISHINGS];
  open_on_pot();
  tick("CPLAMP1");
  tick("CPBALCONY");  // the grill's building has no variant: it gets the hall's
  click(ug().franchise_button);
  ASSERT_TRUE(ug().franchise_button.pushed);
  kvtest::dump_back_buffer_if_asked("KV_UPGRADE_FRANCHISE_PICTURE", 1024, 768);
  EXPECT_EQ(ug().total_cost, 120 + 7 + 350 + 350);
  click(ug().yes_button);
  EXPECT_TRUE(installed(*firm_, "CPLAMP1"));
  EXPECT_TRUE(installed(*grill, "GRILLLAMP"));
  EXPECT_FALSE(installed(*grill, "CPLAMP1"));
  EXPECT_FLOAT_EQ(g_->get_cash(), saved_cash_ - 827);
  EXPECT_FLOAT_EQ(fr.asset_values[ASSET_FURNISHINGS], chain_furnishings + 827);
  // Again: what stands is neither offered nor charged.
  open_on_pot();
  click(ug().franchise_button);
  EXPECT_EQ(row_of("CPLAMP1")->state, UgExtIn::kInstalled);
  tick("CPLAMP1");
  EXPECT_EQ(ug().total_cost, 0);
  click(ug().yes_button);
  EXPECT_FLOAT_EQ(g_->get_cash(), saved_cash_ - 827);
}

TEST_F(UpgradePurchase, TheFranchiseTotalIsTestedWholeBeforeAnythingIsBought) {
  Firm* grill = franchise_with_grill();
  if (!grill) GTEST_SKIP() << "no grill in the city";
  open_on_pot();
  tick("CPLAMP1");
  click(ug().franchise_button);
  g_->change_cash(126.0f - g_->get_cash());  // the pot's lamps, not the grill's too
  click(ug().yes_button);
  EXPECT_TRUE(ug().message.is_open());
  EXPECT_FALSE(installed(*firm_, "CPLAMP1"));
  EXPECT_FALSE(installed(*grill, "GRILLLAMP"));
  EXPECT_FLOAT_EQ(g_->get_cash(), 126.0f);
}

// ---- the previews -------------------------------------------------------------------------

TEST_F(UpgradePreviews, OnlyTheTickedReplacementStandsOverItsInstalledOriginal) {
  install("CPAWNING1");
  open_on_pot();
  std::vector<std::string> shown = building_models();
  EXPECT_NE(std::find(shown.begin(), shown.end(), "CPAWNING1"), shown.end());
  tick("CPAWNING2");
  shown = building_models();
  EXPECT_EQ(std::find(shown.begin(), shown.end(), "CPAWNING1"), shown.end());
  EXPECT_NE(std::find(shown.begin(), shown.end(), "CPAWNING2"), shown.end());
}

TEST_F(UpgradePreviews, StoreysStackByLevelAndOneStoreyPutsTheRoofAt160) {
  for (u16 storeys : {u16(2), u16(1)}) {
    firm_->firm_storeys = storeys;
    open_on_pot();
    tick("CPFLAG");
    Actor* body = building_actor("BODYHALL1");
    Actor* flag = building_actor("CPFLAG");
    ASSERT_TRUE(body && flag);
    Vector3 b, f;
    body->get_position(b);
    flag->get_position(f);
    EXPECT_FLOAT_EQ(f.z - b.z, storeys == 1 ? 160.0f : 320.0f);
    EXPECT_EQ(building_actor("BODYHALL2") != nullptr, storeys == 2);
    ug().close();
  }
}

TEST_F(UpgradePreviews, ThePredictedViewRatingIsTheOneThePurchaseGives) {
  open_on_pot();
  EXPECT_EQ(ug().predicted_view, firm_->calc_view());  // nothing ticked
  tick("CPAWNING2");
  tick("CPFLAG");
  const i8 predicted = ug().predicted_view;
  EXPECT_GT(predicted, firm_->view_rating);
  click(ug().yes_button);
  EXPECT_EQ(firm_->view_rating, predicted);
}

TEST_F(UpgradePreviews, TheCameraFitStopsAtItsNearestDistance) {
  open_on_pot();
  View3D& v = *ug().upgrade_view;
  EXPECT_FLOAT_EQ(UgExtIn::fit_camera(v, 1750, 0.001f, 164, 0.8f, 5), 5.0f);
  EXPECT_FLOAT_EQ(UgExtIn::fit_camera(*ug().building_view, 3500, 0.001f, 170, 0.95f, 20), 20.0f);
  // A start no step of 5 reaches still ends at the nearest step.
  EXPECT_LE(UgExtIn::fit_camera(v, 1752, 0.001f, 164, 0.8f, 5), 5.0f);
  // A model of a fair size stops well before.
  EXPECT_GT(UgExtIn::fit_camera(v, 1750, 100, 164, 0.8f, 5), 100.0f);
}

TEST_F(UpgradePreviews, BothViewsDrawTheirModelsOnBlackWithThePointerLines) {
  open_on_pot();
  tick("CPAWNING2");
  ASSERT_NE(ug().upgrade_actor, 0);
  frame();
  kvtest::dump_back_buffer_if_asked("KV_UPGRADE_PICTURE", 1024, 768);
  // Models inside, black at the corners.
  EXPECT_GT(lit_pixels(UgExtIn::kUpgradeView), 100);
  EXPECT_GT(lit_pixels(UgExtIn::kBuildingView), 100);
  EXPECT_EQ(kvtest::back_buffer_pixel(UgExtIn::kBuildingView[0] + 1, UgExtIn::kBuildingView[1] + 1), 0u);
  EXPECT_EQ(kvtest::back_buffer_pixel(UgExtIn::kUpgradeView[2] - 1, UgExtIn::kUpgradeView[3] - 1), 0u);
  // Each view's key light lights the side its camera sees, no ambient light
  // on (turned away it lit about a seventh of the upgrade's view and an eighth
  // of the building's).
  struct View {
    Scene* scene;
    const i16* r;
    i32 part;
  };
  for (const View& v :
       {View{&ug().upgrade_scene, UgExtIn::kUpgradeView, 8}, View{&ug().building_scene, UgExtIn::kBuildingView, 5}}) {
    const kvtest::KeyLightLook k = kvtest::key_light_look(
        *v.scene, [&] { frame(); }, v.r[0], v.r[1], v.r[2], v.r[3]);
    EXPECT_GT(k.lit, k.area / v.part) << "the key light lit " << k.lit << " of " << k.area;
  }
  // The upgrade turns a hundredth of a radian a frame at a fixed tilt.
  Camera3D turning;
  ug().upgrade_view->get_camera(&turning);
  ug().update();
  Camera3D turned;
  ug().upgrade_view->get_camera(&turned);
  EXPECT_NEAR(turning.h_dir - turned.h_dir, 0.01f, 1e-5);
  EXPECT_FLOAT_EQ(turned.v_dir, 0.5236f);
  // The pointer lines leave the upgrade view's left corners.
  EXPECT_EQ(kvtest::back_buffer_pixel(452, 89), 0xFFFFFFu);
  EXPECT_EQ(kvtest::back_buffer_pixel(452, 247), 0xFFFFFFu);
  // Turned away, the upgrade projects off the view: no lines.
  Camera3D cam;
  ug().building_view->get_camera(&cam);
  cam.x += 100000;
  ug().building_view->set_camera(&cam);
  frame();
  EXPECT_NE(kvtest::back_buffer_pixel(452, 89), 0xFFFFFFu);
  EXPECT_NE(kvtest::back_buffer_pixel(452, 247), 0xFFFFFFu);
  cam.x -= 100000;
  ug().building_view->set_camera(&cam);
}

TEST_F(UpgradePreviews, TheDragTurnsTheBuildingAtMost170DegreesACall) {
  open_on_pot();
  Camera3D before;
  ug().building_view->get_camera(&before);
  // Pressed inside the building view, then far to the left.
  input_.press(300, 150);
  frame();
  input_.move(-2000, 150);
  frame();
  Camera3D after;
  ug().building_view->get_camera(&after);
  EXPECT_NEAR(before.h_dir - after.h_dir, 2.9671f, 1e-4);
  input_.release(-2000, 150);
  frame();
  input_.quiet();
  frame();
  // A press outside the view turns nothing.
  ug().building_view->get_camera(&before);
  input_.press(100, 150);
  frame();
  input_.move(200, 150);
  frame();
  ug().building_view->get_camera(&after);
  EXPECT_FLOAT_EQ(before.h_dir, after.h_dir);
  input_.release(200, 150);
  frame();
}

TEST_F(UpgradePreviews, ThePulseRewritesTheTickedMaterialsOnlyWhenItsColourChanges) {
  open_on_pot();
  tick("CPLAMP1");
  clock_.now = 628;
  ug().update();
  const ColorRGBA c = g_->colour;
  const double pulse = std::sin(628 * 0.005) * 0.375 + 0.625;
  auto mix = [pulse](u8 v) { return u8(double(v) + (255.0 - v) * pulse); };
  Actor* lamp = building_actor("CPLAMP1");
  Actor* body = building_actor("BODYHALL1");
  ASSERT_TRUE(lamp && lamp->plane && body && body->plane);
  const ColorRGBA got = lamp->plane->materials[0].diffuse;
  EXPECT_EQ(got.r, mix(c.r));
  EXPECT_EQ(got.g, mix(c.g));
  EXPECT_EQ(got.b, mix(c.b));
  EXPECT_EQ(lamp->plane->materials[0].ambient.value(), got.value());
  EXPECT_EQ(body->plane->materials[0].diffuse.value(), ColorRGBA(0xF0, 0xF0, 0xF0, 0xFF).value());
  // The same colour again: the materials are left alone.
  const u32 writes = ug().material_writes;
  lamp->plane->materials[0].diffuse = ColorRGBA(1, 2, 3, 4);
  ug().update();
  EXPECT_EQ(ug().material_writes, writes);
  EXPECT_EQ(lamp->plane->materials[0].diffuse.value(), ColorRGBA(1, 2, 3, 4).value());
}

// ---- pages and the way in -----------------------------------------------------------------

TEST_F(UpgradePanelPages, ARestaurantRowShowsItsUpgradesAndItsBuilding) {
  ug().set_firm(0);
  ug().page = 1;
  ug().open();
  frame();
  ASSERT_EQ(ug().firm_row_count, saved_firm_count_);
  kvtest::dump_back_buffer_if_asked("KV_UPGRADE_LIST_PICTURE", 1024, 768);
  EXPECT_TRUE(ug().building_indices.empty());
  click(ug().firm_rows[0]->button);
  EXPECT_EQ(ug().page, 0);
  EXPECT_EQ(ug().requested_firm, i16(firm_->record_no));
  EXPECT_EQ(u16(city_view.city), firm_->city_no);
  EXPECT_GT(ug().row_count(), 0);
  EXPECT_NE(building_actor("BODYHALL1"), nullptr);
  // The list button and back by Yes.
  click(ug().list_button);
  EXPECT_EQ(ug().page, 1);
  click(ug().yes_button);
  EXPECT_EQ(ug().page, 0);
  EXPECT_TRUE(ug().is_visible());
}

TEST_F(UpgradePanelPages, TheBottomBarOpensTheViewedRestaurantAndEnteringItCloses) {
  with_bar_ = true;
  // Inside the pot: its upgrades.
  city_view.enter_firm_floor(firm_->record_no, 1);
  ASSERT_EQ(city_view.get_viewed_firm(), firm_);
  frame();
  click(bot_menu_bar.buttons[BotBarIn::upgrade]);
  ASSERT_TRUE(ug().is_visible());
  EXPECT_TRUE(bot_menu_bar.buttons[BotBarIn::upgrade].pushed);
  EXPECT_EQ(ug().page, 0);
  EXPECT_EQ(ug().requested_firm, i16(firm_->record_no));
  // The wheel over the upgrade rows only.
  input_.move(100, 300);
  EXPECT_TRUE(panels_api().takes_wheel(WheelPanel::exterior_upgrades));
  input_.move(100, 200);
  EXPECT_FALSE(panels_api().takes_wheel(WheelPanel::exterior_upgrades));
  // Entering the restaurant's storey closes it.
  city_view.enter_firm_floor(firm_->record_no, 1);
  EXPECT_FALSE(ug().is_visible());
  // The texture goes 10 s after the close.
  EXPECT_EQ(ug().close_time, clock_.now);
  ug().Draw(1);
  ASSERT_NE(ug().texture, nullptr);
  clock_.now += 10000;
  ug().update();
  EXPECT_NE(ug().texture, nullptr);
  clock_.now += 1;
  ug().update();
  EXPECT_EQ(ug().texture, nullptr);
  EXPECT_EQ(ug().close_time, 0u);
  // Back on the city map (the button as the interior left it): the list.
  city_view.set_view_mode(ViewMode(ViewMode::kCity));
  city_view.building = 0;
  frame();
  click(bot_menu_bar.buttons[BotBarIn::upgrade]);
  ASSERT_TRUE(ug().is_visible());
  EXPECT_EQ(ug().page, 1);
  click(bot_menu_bar.buttons[BotBarIn::upgrade]);  // a second click closes
  EXPECT_FALSE(ug().is_visible());
}

}  // namespace
