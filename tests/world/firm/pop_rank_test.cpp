// The popularity ranking: the chef order by popularity and name, sorting
// before reads, the recipe list, and the saved section with its refusals.
#include <cstring>

#include "game/tables/staff_res.h"
#include "world/firm/firm_fixture.h"
#include "world/firm/pop_rank.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"

using namespace firmtest;

namespace {

class PopRankTest : public FirmTest {
 protected:
  void SetUp() override {
    FirmTest::SetUp();
    base_ = staff_res.table_count();
    staff_res.set_count(base_ + 3);
  }
  void TearDown() override {
    pop_rank.deinit();
    staff_res.truncate_to_table();
    FirmTest::TearDown();
  }
  // A chef record among the generated ones: 1..3.
  u16 chef(i32 n, const char* name, i16 popularity) {
    StaffInfo& s = *staff_res[base_ + n];
    s.role = PopRank::kChefRole;
    std::snprintf(s.full_name, sizeof s.full_name, "%s", name);
    s.reputation = popularity;
    return u16(base_ + n);
  }
  i32 base_ = 0;
};

TEST_F(PopRankTest, PopRankOrdersChefsByPopularityThenName) {
  const u16 bob = chef(1, "Bob", 40), alice = chef(2, "alice", 40), low = chef(3, "Aaron", -5);
  pop_rank.add_chef(low);
  pop_rank.add_chef(bob);
  EXPECT_EQ(pop_rank.add_chef(alice), 3);
  EXPECT_TRUE(pop_rank.chefs_unsorted());
  EXPECT_EQ(*pop_rank.get_chef(1), alice);
  EXPECT_FALSE(pop_rank.chefs_unsorted());
  EXPECT_EQ(*pop_rank.get_chef(2), bob);
  EXPECT_EQ(*pop_rank.get_chef(3), low);  // -5 ranks below 40
  EXPECT_EQ(pop_rank.get_chef(4), nullptr);
  EXPECT_EQ(pop_rank.chef_popularity(low), -5);
  // No unit is a hired chef, so no unit is ranked.
  EXPECT_EQ(pop_rank.find_unit(u16(bob)), 0);

  // A popularity change re-sorts at the next read once marked.
  staff_res[bob]->reputation = 60;
  EXPECT_EQ(*pop_rank.get_chef(1), alice);
  pop_rank.mark_chefs_unsorted();
  EXPECT_EQ(*pop_rank.get_chef(1), bob);
  pop_rank.remove_chef(1);
  EXPECT_EQ(pop_rank.chef_count(), 2);
}

TEST_F(PopRankTest, PopRankHiredChefsAnswerThroughTheirUnits) {
  register_chef_class();
  register_unit_class(kUnitServer, [] { return new Unit; });
  const u16 bob = chef(1, "Bob", 40), alice = chef(2, "alice", 30);
  pop_rank.add_chef(bob);
  pop_rank.add_chef(alice);
  const u16 cook = u16(unit_array.add(kUnitChef)), waiter = u16(unit_array.add(kUnitServer));
  UnitChef& c = *unit_array[cook]->as_chef();
  c.staff.reputation = 90;
  c.add_history_text("Won the spring contest");
  // Not hired yet: no unit, the record's popularity, no figures.
  EXPECT_EQ(pop_rank.get_unit(alice), 0);
  EXPECT_EQ(pop_rank.find_unit(cook), 0);
  EXPECT_EQ(pop_rank.chef_figure(alice, 1), nullptr);
  EXPECT_EQ(*pop_rank.get_chef(1), bob);
  // Hired: the unit's popularity ranks alice first; her texts are her figures.
  staff_res[alice]->hired = i16(cook);
  pop_rank.mark_chefs_unsorted();
  EXPECT_EQ(pop_rank.get_unit(alice), cook);
  EXPECT_EQ(pop_rank.chef_popularity(alice), 90);
  EXPECT_EQ(pop_rank.find_unit(cook), 1);
  EXPECT_STREQ(pop_rank.chef_figure(alice, 1), "Won the spring contest");
  EXPECT_EQ(pop_rank.chef_figure(alice, 2), nullptr);
  // A record naming a unit that is no chef counts as not hired; a waiter
  // is never ranked.
  staff_res[bob]->hired = i16(waiter);
  EXPECT_EQ(pop_rank.get_unit(bob), 0);
  EXPECT_EQ(pop_rank.find_unit(waiter), 0);
  staff_res[alice]->hired = staff_res[bob]->hired = 0;
  unit_array.clear();
  register_unit_class(kUnitChef, nullptr);
  register_unit_class(kUnitServer, nullptr);
}

TEST_F(PopRankTest, PopRankInitTakesChefsWithoutAUniqueModel) {
  pop_rank.init();
  i32 expected = 0;
  for (i32 id = 1; id <= staff_res.table_count(); ++id)
    if (staff_res[id]->role == PopRank::kChefRole && staff_res[id]->head == 0) ++expected;
  EXPECT_EQ(pop_rank.chef_count(), expected);
  EXPECT_FALSE(pop_rank.chefs_unsorted());
}

TEST_F(PopRankTest, PopRankRecipeList) {
  EXPECT_EQ(pop_rank.find(12), 0);
  pop_rank.add(12);
  EXPECT_EQ(pop_rank.add(7), 2);
  EXPECT_TRUE(pop_rank.recipes_unsorted());
  EXPECT_NE(pop_rank.find(12), 0);
  EXPECT_FALSE(pop_rank.recipes_unsorted());
  EXPECT_EQ(pop_rank.find(13), 0);
  pop_rank.remove_recipe(pop_rank.find(12));
  EXPECT_EQ(pop_rank.find(12), 0);
  EXPECT_EQ(*pop_rank.get_recipe(1), 7);
}

TEST_F(PopRankTest, PopRankSavedSection) {
  const u16 bob = chef(1, "Bob", 40);
  pop_rank.add_chef(bob);
  pop_rank.add(12);
  pop_rank.add(7);
  ByteWriter w;
  pop_rank.write(w);
  const std::vector<u8> saved = w.bytes();
  ASSERT_EQ(saved.size(), 15u + 4 + 2 + 4 + 4);

  pop_rank.deinit();
  ByteReader r(saved.data(), saved.size());
  ASSERT_TRUE(pop_rank.read(r));
  EXPECT_EQ(pop_rank.chef_count(), 1);
  EXPECT_EQ(pop_rank.recipe_count(), 2);
  EXPECT_TRUE(pop_rank.chefs_unsorted());  // the marks come from the file

  struct Case {
    const char* what;
    size_t at;
    u8 value;
  };
  const Case damaged[] = {
      {"a byte count not twice the chef count", 15, 4},
      {"a negative recipe count", 4, 0xff},
      {"a chef count without its list", 7, 0},
  };
  for (const Case& c : damaged) {
    std::vector<u8> bytes = saved;
    bytes[c.at] = c.value;
    ByteReader bad(bytes.data(), bytes.size());
    EXPECT_FALSE(pop_rank.read(bad)) << c.what;
    EXPECT_EQ(pop_rank.recipe_count(), 2) << c.what;
  }
  ByteReader short_read(saved.data(), saved.size() - 1);
  EXPECT_FALSE(pop_rank.read(short_read));
}

}  // namespace
