// The environment rating: comfort from seats and floor space, decoration
// from the kinds and numbers of decorations, music, the view from the
// building's upgrades, and the live shows of hired groups.
#include <algorithm>
#include <gtest/gtest.h>

#include "game/game.h"
#include "game/tables/firm_upgrade_item_res.h"
#include "game/tables/item_res.h"
#include "game/tables/perform_group_res.h"
#include "world/firm/firm_fixture.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/group.h"
#include "world/food/supplier_link_array.h"
#include "world/staff/perform_group.h"

using namespace firmtest;

namespace {

class FirmEnvironmentTest : public FirmTest {
 protected:
  void SetUp() override {
    FirmTest::SetUp();
    group_array.add_group(1, "Harbour Foods", "HF", ColorRGBA(0, 128, 255, 255));
    new_city(16, 16, &city);
    perform_group_res.init();
    for (const char* name : {"CHAIR1", "RUG1", "PLANT1", "SPEAKER1"}) {
      const i16 id = item_res.search_item(name);
      ASSERT_GT(id, 0) << name;
      ids[name] = id;
      const ItemInfo& info = item_res[id];
      saved.push_back({id, info.comfort, info.decoration, info.music});
    }
    firm_const.comfort = firm_const.decorate = firm_const.musicent = firm_const.view = firm_const.perform = 0;
  }
  void TearDown() override {
    for (const Saved& s : saved)
      item_res[s.id].comfort = s.comfort, item_res[s.id].decoration = s.decoration, item_res[s.id].music = s.music;
    perform_group_array.deinit();
    perform_group_res.deinit();
    game.campaign = game.stage = 0;
    occupier_array.deinit();
    group_array.deinit();
    FirmTest::TearDown();
  }
  std::string extra_constants() override {
    return "{GROUP}\n[DEFTC]1000\n[CLMULT]0.5\n{PERFGP}\n[PSTART]19\n[PDURAT]3\n";
  }

  // A restaurant whose storeys hold only their fittings, with `usable`
  // cells on storey 1 and none on storey 2.
  Firm& bare_firm(i32 usable) {
    Firm& f = add_firm(city, 1 + 2 * firms++, 1);
    for (i32 i = f.get_floor_count(); i >= 1; --i) floor_array.del(f.get_floor_recno(i));
    f.storey_list.clear(0);
    f.door_item = 0;
    for (i16 n = 1; n <= 2; ++n) {
      auto* floor = new Floor;
      floor->init_for_firm(f.record_no, n, nullptr, Floor::ImageKind::flc);
      floor_array.add(floor);
      f.storey_list.add(&floor->floor_recno);
    }
    f.get_floor(1)->usable_count = usable;
    f.get_floor(2)->usable_count = 0;
    return f;
  }
  void place(Firm& f, const char* name, i32 copies) {
    for (i32 i = 0; i < copies; ++i)
      f.get_floor(1)->create_item(ids[name], 0, i16(2 + i % 6), i16(2 + i / 6), false, true);
  }

  struct Saved {
    i16 id, comfort, decoration, music;
  };
  std::vector<Saved> saved;
  std::map<std::string, i16> ids;
  u16 city = 0;
  i32 firms = 0;
};

TEST_F(FirmEnvironmentTest, FirmEnvironmentComfortFromSeatsAndSpace) {
  firm_const.bestfs = 10;
  firm_const.spaces = 1, firm_const.items = 0, firm_const.sharepen = 0;
  item_res[ids["CHAIR1"]].comfort = 40;
  item_res[ids["RUG1"]].comfort = 20;
  struct Case {
    i32 usable, chairs, rugs;
    i8 space;
  };
  // Two seats: 20 cells give BESTFS each, 10 cells half of it; comfort
  // without a seat gives no space score.
  for (const Case& c : {Case{20, 2, 0, 100}, Case{40, 2, 0, 100}, Case{10, 2, 0, 50}, Case{50, 0, 1, 0}}) {
    Firm& f = bare_firm(c.usable);
    place(f, "CHAIR1", c.chairs);
    place(f, "RUG1", c.rugs);
    EXPECT_EQ(f.calc_comfort(), c.space) << c.usable << " " << c.chairs;
  }
  // The items' mean comfort, less the penalty for shared tables.
  Firm& f = bare_firm(20);
  place(f, "CHAIR1", 1);
  place(f, "RUG1", 1);
  firm_const.spaces = 0, firm_const.items = 1;
  EXPECT_EQ(f.calc_comfort(), 30);
  f.share_tables = 1;
  firm_const.sharepen = 5;
  EXPECT_EQ(f.calc_comfort(), 25);
}

TEST_F(FirmEnvironmentTest, FirmEnvironmentDecorationKindsAndCounts) {
  item_res[ids["RUG1"]].decoration = 6;
  ASSERT_TRUE(item_res[ids["RUG1"]].is_unthemed());
  const i32 unthemed = item_res.untyped_count();
  ASSERT_GT(unthemed, 0);
  firm_const.decratca = 30, firm_const.decratcb = 0, firm_const.decratcc = 1, firm_const.decratce = 50;
  firm_const.decratcd = 1;
  Firm& f = bare_firm(20);
  place(f, "RUG1", 10);
  // Ten copies of one type: once toward the kinds, ten times toward the
  // number, and their mean value.
  EXPECT_EQ(f.calc_decoration(), i8(10 + 30.0 / unthemed + 6));
  // The number term stops at DECRATCE.
  firm_const.decratce = 4;
  EXPECT_EQ(f.calc_decoration(), i8(4 + 30.0 / unthemed + 6));
  // A decoration of the restaurant's kind counts toward the themed term.
  const ItemInfo& plant = item_res[ids["PLANT1"]];
  ASSERT_TRUE(plant.has_theme(f.firm_kind));
  firm_const.decratca = 0, firm_const.decratcb = 20, firm_const.decratcc = 0, firm_const.decratcd = 0;
  place(f, "PLANT1", 2);
  EXPECT_EQ(f.calc_decoration(), i8(20.0 / item_res.theme_item_count(f.firm_kind)));
}

TEST_F(FirmEnvironmentTest, FirmEnvironmentMusicAndView) {
  Firm& f = bare_firm(20);
  EXPECT_EQ(f.calc_music(), 0);
  item_res[ids["SPEAKER1"]].music = 8;
  place(f, "SPEAKER1", 2);
  EXPECT_EQ(f.calc_music(), 8);

  // Only the upgrades of the building count: a third of the kind's total
  // is the full view.
  while (f.link_count()) supplier_link_array.del(f.get_supplier_link(f.link_count()));
  firm_const.viewattr = 0, firm_const.upgradei = 1;
  EXPECT_EQ(f.calc_view(), 0);
  const double third = firm_upgrade_item_res.kind_total(f.firm_kind) / 3.0;
  ASSERT_GT(third, 0);
  const i16 small = firm_upgrade_item_res.search_by_model_name("SIGN1");
  const i16 awning = firm_upgrade_item_res.search_by_model_name("AWNING2");
  const i16 sign = firm_upgrade_item_res.search_by_model_name("sign_blink");
  ASSERT_TRUE(small > 0 && awning > 0 && sign > 0);
  ASSERT_LT(firm_upgrade_item_res[small].rating, third);
  // The blinking sign replaces the small one: the two large items alone.
  ASSERT_GE(firm_upgrade_item_res[awning].rating + firm_upgrade_item_res[sign].rating, third);
  supplier_link_array.add(small, f.record_no);
  EXPECT_EQ(f.calc_view(), i8(firm_upgrade_item_res[small].rating * 100 / third));
  supplier_link_array.add(awning, f.record_no);
  supplier_link_array.add(sign, f.record_no);
  EXPECT_EQ(f.calc_view(), 100);
  // The site's view weighs in too.
  firm_const.viewattr = 0.5f, firm_const.upgradei = 0.5f;
  f.view = 40;
  EXPECT_EQ(f.calc_view(), 70);
}

TEST_F(FirmEnvironmentTest, FirmEnvironmentUpgradesBoughtAndRemovedRateTheViewAtOnce) {
  Firm& f = bare_firm(20);
  ASSERT_GT(f.get_floor_count(), 0);
  while (f.link_count()) supplier_link_array.del(f.get_supplier_link(f.link_count()));
  firm_const.viewattr = 0, firm_const.upgradei = 1;
  f.calc_environment_rating();
  const i8 before = f.view_rating;
  const i8 environment = f.environment_rating;
  EXPECT_EQ(before, 0);
  const i16 large = firm_upgrade_item_res.search_by_model_name("sign_blink");
  ASSERT_GT(large, 0);
  const double third = firm_upgrade_item_res.kind_total(f.firm_kind) / 3.0;
  // Bought: the view and environment ratings are the restaurant's own at once.
  const i32 link = supplier_link_array.add(large, f.record_no);
  EXPECT_EQ(f.view_rating, i8(std::min(100.0, firm_upgrade_item_res[large].rating * 100 / third)));
  EXPECT_GT(f.view_rating, before);
  const i8 with_upgrade = f.environment_rating;
  EXPECT_EQ(f.calc_environment_rating(), with_upgrade);  // already current
  // Removed: back as they were.
  supplier_link_array.del(link);
  EXPECT_EQ(f.view_rating, before);
  EXPECT_EQ(f.environment_rating, environment);
}

TEST_F(FirmEnvironmentTest, FirmEnvironmentShowsAndTheirCap) {
  Firm& f = bare_firm(20);
  perform_group_res[1].environment = 50, perform_group_res[2].environment = 100;
  firm_const.perfinc = 1;
  f.hire_perform_group(1);
  f.hire_perform_group(1);
  EXPECT_DOUBLE_EQ(f.cap_performance(), 75);
  EXPECT_EQ(f.add_performance(1), 50);
  EXPECT_EQ(f.add_performance(1), 75);  // capped
  EXPECT_EQ(f.add_performance(0), 75);  // only read
  f.hire_perform_group(2);
  EXPECT_DOUBLE_EQ(f.cap_performance(), 100);
  // Releasing lowers the cap; the last one takes the rating to 0.
  f.del_perform_group(3);
  f.del_perform_group(2);
  EXPECT_EQ(f.performance_rating, 50);
  f.del_perform_group(1);
  EXPECT_EQ(f.performance_rating, 0);
}

TEST_F(FirmEnvironmentTest, FirmEnvironmentWeighsThePartsAndLeavesShowsOutOfCampaignOne) {
  Firm& f = bare_firm(20);
  item_res[ids["SPEAKER1"]].music = 60;
  place(f, "SPEAKER1", 1);
  perform_group_res[1].environment = 100;
  f.hire_perform_group(1);
  f.performance_rating = 100;
  firm_const.musicent = 1, firm_const.perform = 1;
  EXPECT_EQ(f.calc_environment_rating(), 80);
  EXPECT_EQ(f.environment_rating_history[kThisMonth], 80);
  EXPECT_EQ(f.player_group()->environment_rating_history[kThisMonth], 80 / f.player_group()->firm_count());
  game.campaign = 1;
  EXPECT_EQ(f.calc_environment_rating(), 60);
  // Campaign 2 allows shows from stage 5.
  game.campaign = 2, game.stage = 4;
  EXPECT_EQ(f.calc_environment_rating(), 60);
  game.stage = 5;
  EXPECT_EQ(f.calc_environment_rating(), 80);
}

}  // namespace
