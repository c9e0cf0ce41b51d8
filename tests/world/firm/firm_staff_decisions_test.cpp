// The player's staff decisions a restaurant carries out: uniforms by
// staff type and cuisine, the daily training of the non-chefs, the alcohol
// licence.
#include <set>
#include <vector>

#include "core/misc.h"
#include "game/game.h"
#include "game/tables/recipe_res.h"
#include "game/tables/uniform_res.h"
#include "world/firm/firm_fixture.h"
#include "world/firm/franchise.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/group.h"
#include "world/staff/unit_staff.h"
#include "world/unit/unit_array.h"
#include "support/recording_game_seams.h"

using namespace firmtest;

namespace {

class FirmStaffDecisionsTest : public FirmTest {
 protected:
  void SetUp() override {
    FirmTest::SetUp();
    group_array.add_group(1, "Harbour Foods", "HF", ColorRGBA(0, 128, 255, 255));
    new_city(16, 16, &city);
    // The demo uniforms made for the restaurant's staff types.
    for (const auto& [name, type] : kDress) {
      const i16 id = uniform_res.search(name);
      ASSERT_GT(id, 0) << name;
      saved_kinds.push_back(uniform_res[id].unit_kind);
      uniform_res[id].unit_kind = type;
    }
  }
  void TearDown() override {
    for (size_t i = 0; i < std::size(kDress); ++i)
      uniform_res[uniform_res.search(kDress[i].first)].unit_kind = saved_kinds[i];
    occupier_array.deinit();
    franchise_array.deinit();
    group_array.deinit();
    game.stage = 0;
    FirmTest::TearDown();
  }
  static StaffEntry member(i16 type, float skill) {
    StaffEntry e;
    e.type = type, e.chef = type == kUnitChef, e.skill = skill;
    return e;
  }

  static constexpr std::pair<const char*, i16> kDress[] = {
      {"Captain coat", kUnitCaptain},  // class FR
      {"Waiter vest", kUnitServer},    // classes IT and FR
      {"Chef whites", kUnitCaptain},   // classes ST and FR
      {"Porter apron", kUnitPorter},   // class FR
  };
  std::vector<i16> saved_kinds;
  u16 city = 0;
};

TEST_F(FirmStaffDecisionsTest, FirmStaffDecisionsUniforms) {
  Firm& f = add_firm(city, 2, 2);
  const i16 coat = uniform_res.search("Captain coat"), whites = uniform_res.search("Chef whites");
  const i16 vest = uniform_res.search("Waiter vest");
  // A French restaurant: each kind's uniform drawn from those that suit
  // it, the captain's from the coat, the whites and the tails.
  const i16 tails = uniform_res.search("Captain tails");
  f.cuisine_class = u8(recipe_res.search_class("FR"));
  std::set<u16> drawn;
  for (u32 seed = 1; seed <= 20; ++seed) {
    std::fill(std::begin(f.uniforms), std::end(f.uniforms), 0);
    misc.set_seed(seed * 2654435761u);
    f.init_uniforms();
    drawn.insert(f.get_uniform(kUnitCaptain));
    for (i16 type : {kUnitServer, kUnitPorter, kUnitReceptionist}) {
      const i16 u = i16(f.get_uniform(type));
      ASSERT_TRUE(uniform_res.has_id(u)) << type;
      EXPECT_EQ(uniform_res[u].unit_kind, type);
      EXPECT_GT(uniform_res[u].has_class(f.cuisine_class), 0);
    }
  }
  EXPECT_EQ(drawn, (std::set<u16>{u16(coat), u16(whites), u16(tails)}));
  f.cuisine_class = u8(recipe_res.search_class("IT"));
  std::fill(std::begin(f.uniforms), std::end(f.uniforms), 0);
  f.init_uniforms();
  EXPECT_EQ(f.get_uniform(kUnitServer), vest);
  EXPECT_EQ(f.get_uniform(kUnitCaptain), 0);

  // Four types fill the slots; a fifth is refused, a held one replaced.
  std::fill(std::begin(f.uniforms), std::end(f.uniforms), 0);
  for (i16 type : {kUnitReceptionist, kUnitCaptain, kUnitServer, kUnitPorter})
    EXPECT_TRUE(f.set_uniform(type, u16(type + 100)));
  EXPECT_FALSE(f.set_uniform(kUnitChef, 1));
  EXPECT_EQ(f.get_uniform(kUnitChef), 0);
  f.change_uniform(kUnitServer, u16(vest));
  EXPECT_EQ(f.get_uniform(kUnitServer), vest);
  EXPECT_EQ(f.get_uniform(kUnitPorter), kUnitPorter + 100);
  EXPECT_EQ(f.get_uniform(0), 0);
}

TEST_F(FirmStaffDecisionsTest, FirmStaffDecisionsChangedUniformDressesTheTypeAndRebuildsShownOnes) {
  Firm& f = add_firm(city, 2, 2);
  const u16 storey_no = floor_array.add_new();
  floor_array[storey_no]->owner_recno = u16(f.record_no);
  f.storey_list.add(&storey_no);
  Floor& storey = *floor_array[storey_no];
  const i16 vest = uniform_res.search("Waiter vest"), whites = uniform_res.search("Chef whites");
  const i16 man = uniform_res[whites].find_model_for_gender(1), vest_man = uniform_res[vest].find_model_for_gender(1);
  ASSERT_TRUE(man && vest_man && man != vest_man);
  RecordingViewApi views;
  SeamSwap<ViewApi> swap{view_api, install_view_api, views};
  std::vector<u32> released;
  std::vector<u16> prepared;
  views.on_actor_listed = [](u32 a) { return a == 7; };
  views.on_release_city_actor = [&](u32 a) { released.push_back(a); };
  views.on_prepare_unit_actor = [&](u16 u, bool) { prepared.push_back(u); };
  for (i32 type : {kUnitServer, kUnitPorter})
    register_unit_class(type, [] { return static_cast<Unit*>(new UnitStaff); });
  // Two waiters, one of them shown, and a porter, all in a man's body.
  u16 units[3] = {};
  const i32 types[3] = {kUnitServer, kUnitServer, kUnitPorter};
  for (i32 i = 0; i < 3; ++i) {
    units[i] = u16(unit_array.add(types[i]));
    Unit& u = *unit_array[units[i]];
    u.f.unit_type = i16(types[i]), u.f.floor = storey.floor_recno, u.f.look.model = u16(man);
    storey.add_unit(units[i], true);
  }
  unit_array[units[1]]->f.actor = 7;
  f.change_uniform(kUnitServer, u16(vest));
  EXPECT_EQ(f.get_uniform(kUnitServer), vest);
  EXPECT_EQ(unit_array[units[0]]->f.look.model, vest_man);
  EXPECT_EQ(unit_array[units[1]]->f.look.model, vest_man);
  EXPECT_EQ(unit_array[units[2]]->f.look.model, man);
  // Only the shown waiter's actor is let go and made again.
  EXPECT_EQ(released, (std::vector<u32>{7}));
  EXPECT_EQ(prepared, (std::vector<u16>{units[1]}));
  for (i32 i = 2; i >= 0; --i) storey.del_unit(storey.find_unit(units[i]));
  for (i32 type : {kUnitServer, kUnitPorter}) register_unit_class(type, nullptr);
}

TEST_F(FirmStaffDecisionsTest, FirmStaffDecisionsTraining) {
  Firm& f = add_firm(city, 2, 2);
  Group& company = *f.player_group();
  const float full = firm_const.maxtrspn, step = firm_const.skilincc;
  ASSERT_GT(full, 0);
  // A full spend on one non-chef raises it by the full step; the chef is
  // never trained; 100 is the top.
  StaffRoster staff{member(kUnitChef, 30), member(kUnitServer, 50)};
  f.spend_on_training(full, staff);
  EXPECT_FLOAT_EQ(staff[0].skill, 30);
  EXPECT_FLOAT_EQ(staff[1].skill, 50 + step);
  EXPECT_FLOAT_EQ(f.month_totals[FIN_TRAINING], full);
  EXPECT_FLOAT_EQ(company.month_totals[FIN_TRAINING], full);
  // In a campaign stage the company's multiplier scales the gain.
  game.stage = 1;
  static_cast<PlayerGroup&>(company).training_multiplier = 2;
  staff[1].skill = 50;
  f.spend_on_training(full, staff);
  EXPECT_FLOAT_EQ(staff[1].skill, 50 + 2 * step);
  staff[1].skill = 99;
  f.spend_on_training(full, staff);
  EXPECT_FLOAT_EQ(staff[1].skill, 100);
  // Two non-chefs share the gain.
  StaffRoster two{member(kUnitServer, 10), member(kUnitPorter, 10)};
  game.stage = 0;
  f.spend_on_training(full, two);
  EXPECT_FLOAT_EQ(two[0].skill, 10 + step / 2);

  // Only chefs, a spend of 0 or a rival's restaurant: no gain, no expense.
  const float booked = f.month_totals[FIN_TRAINING];
  StaffRoster chefs{member(kUnitChef, 10)};
  f.spend_on_training(full, chefs);
  f.spend_on_training(0, two);
  EXPECT_FLOAT_EQ(f.month_totals[FIN_TRAINING], booked);
  EXPECT_FLOAT_EQ(two[0].skill, 10 + step / 2);
}

TEST_F(FirmStaffDecisionsTest, FirmStaffDecisionsLicenceIsPaidOnce) {
  Firm& f = add_firm(city, 2, 2);
  Firm& partner = add_firm(city, 6, 2, "Partner");
  Franchise& chain = *franchise_array[franchise_array.add(u16(f.record_no), 1)];
  partner.set_franchise(chain.recno);
  const float price = float(gameplay_real(game_play_res.value("BEERWINE", "ALCLICEN")));
  ASSERT_GT(price, 0);
  const float cash = f.player_group()->get_cash();
  f.buy_alcohol_licence();
  f.buy_alcohol_licence();
  EXPECT_EQ(f.alcohol_licence, 1);
  EXPECT_FLOAT_EQ(f.month_totals[FIN_FEES_INTEREST], price);
  EXPECT_FLOAT_EQ(chain.month_totals[FIN_FEES_INTEREST], price);
  EXPECT_FLOAT_EQ(f.player_group()->get_cash(), cash - price);
}

}  // namespace
