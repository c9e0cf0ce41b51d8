// The special random customers: reading the definitions, the free-play
// refresh and the campaign stages, handing offers out and taking them back,
// and section 39.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/misc.h"
#include "game/game.h"
#include "game/script_res.h"
#include "game/tables/furni_supplier_res.h"
#include "game/tables/ingred_res.h"
#include "game/tables/perform_group_res.h"
#include "game/tables/recipe_res.h"
#include "game/tables/supplier_res.h"
#include "game/tables/unit_name_res.h"
#include "lib/content_build.h"
#include "lib/script_archive.h"
#include "support/test_support.h"
#include "world/firm/dining_fixture.h"
#include "world/staff/rand_cust.h"
#include "world/staff/staff_links.h"

namespace {

using namespace std::string_literals;

class RandCustTest : public firmtest::DiningTest {
 protected:
  void SetUp() override {
    DiningTest::SetUp();
    perform_group_res.init();
    std::string twenty = "[DISTRIBUTION]\n<Scenario>25\n<Scenario>25\n<Scenario>50\n";
    for (i32 i = 0; i < 20; ++i) twenty += "[SELL_INGRED]\n<Price>" + std::to_string(i + 1) + "\n";
    std::string ten = "[DISTRIBUTION]\n<Scenario>25\n<Scenario>500\n";
    for (i32 i = 0; i < 10; ++i) ten += "[TELL_SUPPLIER]\n";
    kvtest::write_file(
        "RESOURCE/RANDCUST.RES",
        kvtools::make_script_archive(
            {{"RANDCUST0.TXT", "[TELL_RECIPE]\n<TELL_RECIPE>2\n"}, {"RANDCUST1.TXT", twenty}, {"RANDCUST2.TXT", ten}}));
    for (const char* file : {"SSCRIPT.RES", "CCSCRIPT.RES", "CANIM.RES", "FSCRIPT.RES", "TILEGAME.RES"})
      kvtest::write_file(std::string("RESOURCE/") + file, kvtools::make_script_archive({}));
    script_res.init();
    misc.set_seed(11);
  }
  void TearDown() override {
    rand_cust.clear();
    game.stage = 0, game.campaign = 0;
    script_res.release();
    perform_group_res.deinit();
    DiningTest::TearDown();
  }

  static void parse(const std::string& text) {
    rand_cust.parse(reinterpret_cast<const u8*>(text.data()), u32(text.size()));
  }
  static const RandCustInfo& record(i32 i) {
    static const RandCustInfo none;
    const RandCustInfo* r = rand_cust.get_customer(i);
    EXPECT_NE(r, nullptr) << i;
    return r ? *r : none;
  }
  // The elements of a list of 2-byte entries.
  template <class T = u16>
  static std::vector<T> entries(const DynArray& list) {
    std::vector<T> out;
    for (i32 i = 1; i <= list.size(); ++i) {
      T v = 0;
      std::memcpy(&v, list.element_ptr(i), sizeof v);
      out.push_back(v);
    }
    return out;
  }
  static std::vector<i16> ingredients(const RandCustInfo& r) { return entries<i16>(r.ingredients); }
  // n records of the action, every one free.
  static void records_of(i32 n, const char* section = "SELL_INGRED") {
    std::string text;
    for (i32 i = 0; i < n; ++i) text += std::string("[") + section + "]\n";
    parse(text);
  }
};

TEST_F(RandCustTest, RandCustReadsEveryKeyOfARecord) {
  parse(
      "// an offer of everything\r\n"
      "<Price>5\r\n"  // before any record: nothing to fill
      "  [TELL_RECIPE] the recipe tip\r\n"
      "<Script>2\r\n<SignificanceValue>7\r\n<RecipeCode>OMELET1\r\n<RecipeClass>ST\r\n<RecipeType>SOUP\r\n"
      "<RecipeGrade>2\r\n<Price>12.5 // and a comment\r\n<IngredCode>BEEF,TOMATO,NOSUCH\r\n"
      "<IngredRecord>BEEF,3,40,1.5\r\n<IngredRecord>TOMATO,1,2\r\n<IngredRecord>CREAM,4,5,0.25\r\n"
      "<IngredCount>3\r\n<Supplier>VALEFARM\r\n<ChefName>Valdor,Quillet\r\n<Salary>2400\r\n<Skill>-4\r\n"
      "<PerformGroup>TRIO1\r\n<FurniSupplier>oakworks\r\n"
      "[tell_ingredient]\n<recipecode> OMELET1\n<Supplier>NOSUCH\n<ChefName>Arno\n<Price\n[NOSUCH]\n<Nosuch>4\n"
      "[SELL_MYSTERIOUS_ITEM]\0<Price>9\r<Skill>3"s);
  ASSERT_EQ(rand_cust.records.size(), 3);
  const RandCustInfo& a = record(1);
  EXPECT_EQ(a.record_no, 1);
  EXPECT_EQ(a.action, RandCustInfo::kTellRecipe);
  EXPECT_EQ(a.script, 2);
  EXPECT_EQ(a.significance, 7);
  EXPECT_EQ(a.recipe, recipe_res.search("OMELET1"));
  EXPECT_GT(a.recipe, 0);
  EXPECT_EQ(a.recipe_class, recipe_res.search_class("ST"));
  EXPECT_EQ(a.recipe_type, recipe_res.search_type("SOUP"));
  EXPECT_EQ(a.recipe_grade, 2);
  EXPECT_FLOAT_EQ(a.price, 12.5f);
  const std::vector<i16> listed{ingred_res.search("BEEF"), ingred_res.search("TOMATO"), 0};
  EXPECT_EQ(ingredients(a), listed);
  // The entry of three parts is none; the others keep their order.
  ASSERT_EQ(a.stock.size(), 2u);
  EXPECT_EQ(a.stock[0].ingredient, ingred_res.search("BEEF"));
  EXPECT_EQ(a.stock[0].first, 3);
  EXPECT_EQ(a.stock[0].second, 40);
  EXPECT_FLOAT_EQ(a.stock[0].third, 1.5f);
  EXPECT_EQ(a.stock[1].ingredient, ingred_res.search("CREAM"));
  EXPECT_EQ(a.ingredient_count, 3);
  EXPECT_EQ(a.supplier, supplier_res.search("VALEFARM"));
  EXPECT_GT(a.supplier, 0);
  EXPECT_EQ(a.first_name, unit_name_res.search("Valdor"));
  EXPECT_EQ(a.last_name, unit_name_res.search("Quillet"));
  EXPECT_GT(a.last_name, 0);
  EXPECT_EQ(a.salary, 2400);
  EXPECT_EQ(a.skill, -4);
  EXPECT_EQ(a.perform_group, perform_group_res.search("TRIO1"));
  EXPECT_EQ(a.furni_supplier, furni_supplier_res.search("OAKWORKS"));
  EXPECT_GT(a.furni_supplier, 0);

  // Names without regard to case and over their own length; a code with a
  // blank in front is unknown; a chef name without a comma is a first
  // name; a key without ">" and unknown names change nothing.
  const RandCustInfo& b = record(2);
  EXPECT_EQ(b.action, RandCustInfo::kTellIngredient);
  EXPECT_EQ(b.recipe, 0);
  EXPECT_EQ(b.supplier, -1);
  EXPECT_EQ(b.first_name, unit_name_res.search("Arno"));
  EXPECT_EQ(b.last_name, 0);
  EXPECT_EQ(b.price, 0);
  // A zero byte and a lone CR end lines; the last line needs no end.
  const RandCustInfo& c = record(3);
  EXPECT_EQ(c.action, RandCustInfo::kSellMysteriousItem);
  EXPECT_FLOAT_EQ(c.price, 9);
  EXPECT_EQ(c.skill, 3);
}

TEST_F(RandCustTest, RandCustLongLinesAreCutAndTotalsFollowThePlayMode) {
  // A line is read up to 1,023 characters.
  const std::string pad(1023 - std::strlen("<Price>12"), ' ');
  parse("[BUY_RECIPE]\n<Price>12" + pad + "34\n<Skill>" + std::string(2000, '9') + "\n");
  EXPECT_FLOAT_EQ(record(1).price, 12);
  EXPECT_EQ(record(1).action, RandCustInfo::kBuyRecipe);

  struct Case {
    i16 stage;
    i32 total, shares;
  } cases[] = {{0, 3, 0}, {1, 2, 2}};
  for (const Case& c : cases) {
    rand_cust.clear();
    game.stage = c.stage;
    parse(
        "[TOTAL_DIALOG_SCRIPT]\n<TELL_RECIPE>3\n<TELL_RECIPE>2\n<CHEF_JOIN>4\n[DISTRIBUTION]\n<Scenario>40\n"
        "<Scenario>60.5\n");
    EXPECT_EQ(rand_cust.script_count(RandCustInfo::kTellRecipe), c.total) << c.stage;
    EXPECT_EQ(rand_cust.script_count(RandCustInfo::kChefJoin), 4) << c.stage;
    EXPECT_EQ(rand_cust.distribution.size(), c.shares) << c.stage;
    EXPECT_EQ(rand_cust.records.size(), 0) << c.stage;
  }
  EXPECT_EQ(rand_cust.script_count(0), 0);
  EXPECT_EQ(rand_cust.script_count(11), 0);
}

TEST_F(RandCustTest, RandCustFreePlayRefresh) {
  Floor& floor = firm_floor();
  ASSERT_NE(floor.get_firm(), nullptr);
  ASSERT_EQ(group_array[1]->firm_count(), 1);
  // Reset: file 0 read afresh; one restaurant gives five places.
  records_of(4);
  rand_cust.load(true);
  ASSERT_EQ(rand_cust.records.size(), 1);
  EXPECT_EQ(record(1).action, RandCustInfo::kTellRecipe);
  EXPECT_EQ(rand_cust.script_count(RandCustInfo::kTellRecipe), 2);
  EXPECT_EQ(entries(rand_cust.offers), std::vector<u16>{1});  // the scan came back to it at once

  rand_cust.clear();
  records_of(10);
  rand_cust.load(false);
  EXPECT_EQ(rand_cust.offers.size(), 5);
  // Of two records one is used: only the other is offered, perhaps often.
  rand_cust.clear();
  records_of(1, "TELL_SUPPLIER");
  records_of(1, "CHEF_JOIN");
  rand_cust.get_customer(1)->state = RandCustInfo::kUsed;
  for (i32 round = 0; round < 20; ++round) {
    rand_cust.load(false);
    ASSERT_GE(rand_cust.offers.size(), 1);
    ASSERT_LE(rand_cust.offers.size(), 5);
    for (u16 e : entries(rand_cust.offers)) EXPECT_EQ(e, 2);
  }
  // Every record used, none repeatable: nothing offered, nothing picked.
  rand_cust.get_customer(2)->state = RandCustInfo::kUsed;
  rand_cust.load(false);
  EXPECT_EQ(rand_cust.offers.size(), 0);
  EXPECT_EQ(rand_cust.pick(), 0);
  // A used offer of a repeatable action comes back free.
  records_of(1, "INCREASE_SKILL");
  rand_cust.get_customer(3)->state = RandCustInfo::kUsed;
  rand_cust.load(false);
  EXPECT_EQ(record(3).state, RandCustInfo::kFree);
  ASSERT_GE(rand_cust.offers.size(), 1);
  EXPECT_EQ(entries(rand_cust.offers)[0], 3);
}

TEST_F(RandCustTest, RandCustCampaignStagesShareTheRecords) {
  game.campaign = 1;
  struct Case {
    i16 stage;
    std::vector<u16> offers, fallback;
  } cases[] = {
      {1, {1, 2, 3, 4, 5}, {}},
      {2, {6, 7, 8, 9, 10}, {1, 3, 4, 5}},
      {3, {11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, {1, 3, 4, 5, 6, 8, 9, 10}},
  };
  for (const Case& c : cases) {
    game.stage = c.stage;
    rand_cust.setup_stage();
    ASSERT_EQ(rand_cust.records.size(), 20) << "read at stage 1 only";
    EXPECT_EQ(entries(rand_cust.offers), c.offers) << c.stage;
    EXPECT_EQ(entries(rand_cust.fallback), c.fallback) << c.stage;
    // Some offers are used on the way.
    rand_cust.get_customer(c.stage == 1 ? 2 : 7)->state = RandCustInfo::kUsed;
  }
  // Ten records with 25 % for stage 1: records 1 to 3. A share past 100 %
  // takes every record; a stage without a share offers none.
  game.campaign = 2;
  struct Stage {
    i16 stage;
    i32 offers, fallback;
  } stages[] = {{1, 3, 0}, {2, 7, 3}, {3, 0, 10}};
  for (const Stage& s : stages) {
    game.stage = s.stage;
    rand_cust.setup_stage();
    ASSERT_EQ(rand_cust.records.size(), 10);
    EXPECT_EQ(rand_cust.offers.size(), s.offers) << s.stage;
    EXPECT_EQ(rand_cust.fallback.size(), s.fallback) << s.stage;
  }
}

TEST_F(RandCustTest, RandCustPickAndRelease) {
  records_of(4);
  // Offers 1 and 2, fallback 3; record 4 on no list.
  for (u16 e : {u16(1), u16(2), u16(2)}) rand_cust.offers.add(&e);
  const u16 back = 3;
  rand_cust.fallback.add(&back);
  const u16 first = rand_cust.pick(), second = rand_cust.pick();
  EXPECT_EQ(std::vector<u16>({std::min(first, second), std::max(first, second)}), std::vector<u16>({1, 2}));
  EXPECT_EQ(record(first).state, RandCustInfo::kHandedOut);
  // The offers are all out: the fallback is taken, then nothing.
  EXPECT_EQ(rand_cust.pick(), 3);
  EXPECT_EQ(rand_cust.pick(), 0);
  EXPECT_EQ(record(4).state, RandCustInfo::kFree);
  // Only a record handed out comes back.
  rand_cust.get_customer(2)->state = RandCustInfo::kUsed;
  for (u16 r : {u16(1), u16(2), u16(4), u16(0), u16(99)}) rand_cust.release(r);
  EXPECT_EQ(record(1).state, RandCustInfo::kFree);
  EXPECT_EQ(record(2).state, RandCustInfo::kUsed);
  EXPECT_EQ(record(4).state, RandCustInfo::kFree);
  EXPECT_EQ(rand_cust.pick(), 1);

  struct Name {
    i32 action;
    const char* name;
  } names[] = {{0, "NONE"}, {2, "TELL_INGREDIENT"}, {10, "SELL_MYSTERIOUS_ITEM"}, {11, "NONE"}, {-1, "NONE"}};
  for (const Name& n : names) EXPECT_STREQ(RandCust::action_name(n.action), n.name) << n.action;
  EXPECT_EQ(RandCust::action_of_name("tell_ingredient"), 2);
  EXPECT_EQ(RandCust::action_of_name("None"), 0);
  EXPECT_EQ(RandCust::action_of_name("TELL_INGRED"), -1);
  EXPECT_EQ(RandCust::action_of_name(nullptr), -1);
}

TEST_F(RandCustTest, RandCustAMissingFileIsReportedAndReadsNothing) {
  kvtest::BoxRecorder boxes;
  rand_cust.read_file("RandCust7.txt");
  ASSERT_EQ(boxes.calls.size(), 1u);
  EXPECT_EQ(boxes.calls[0].text, "Script file not found - RANDCUST.RES : RandCust7.txt ");
  EXPECT_EQ(rand_cust.records.size(), 0);
  // A campaign without its file starts with an empty catalogue.
  game.campaign = 3, game.stage = 1;
  records_of(3);
  rand_cust.setup_stage();
  EXPECT_EQ(rand_cust.records.size(), 0);
  EXPECT_EQ(rand_cust.pick(), 0);
}

TEST_F(RandCustTest, RandCustSectionRoundTripsAndRefusesDamage) {
  game.stage = 1;
  parse(
      "[TOTAL_DIALOG_SCRIPT]\n<BUY_RECIPE>6\n[DISTRIBUTION]\n<Scenario>30\n<Scenario>70\n"
      "[SELL_INGRED]\n<IngredCode>BEEF,TOMATO\n<IngredRecord>BEEF,1,2,0.5\n<IngredRecord>TOMATO,3,4,1.5\n"
      "<IngredRecord>CREAM,5,6,2.5\n[CHEF_JOIN]\n<Salary>3000\n");
  rand_cust.get_customer(2)->state = RandCustInfo::kHandedOut;
  for (u16 e : {u16(2), u16(1), u16(2)}) rand_cust.offers.add(&e);
  const u16 back = 1;
  rand_cust.fallback.add(&back);
  ByteWriter w;
  rand_cust.write(w);
  const std::vector<u8> good = w.bytes();

  rand_cust.clear();
  ByteReader r(good.data(), good.size());
  ASSERT_TRUE(rand_cust.read(r));
  EXPECT_EQ(r.remaining(), 0u);
  EXPECT_EQ(rand_cust.script_count(RandCustInfo::kBuyRecipe), 6);
  ASSERT_EQ(rand_cust.distribution.size(), 2);
  EXPECT_EQ(entries(rand_cust.offers), std::vector<u16>({2, 1, 2}));
  EXPECT_EQ(entries(rand_cust.fallback), std::vector<u16>({1}));
  ASSERT_EQ(rand_cust.records.size(), 2);
  const RandCustInfo& a = record(1);
  EXPECT_EQ(ingredients(a), std::vector<i16>({ingred_res.search("BEEF"), ingred_res.search("TOMATO")}));
  ASSERT_EQ(a.stock.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(a.stock[i].third, 0.5f + float(i)) << i;  // in their order
  EXPECT_EQ(record(2).salary, 3000);
  EXPECT_EQ(record(2).state, RandCustInfo::kHandedOut);

  // Offsets: totals 40, three list images (the distribution's two floats,
  // three and one entries), the count, then the first record's head.
  constexpr size_t kHead = 40 + (32 + 8) + (32 + 6) + (32 + 2) + 2;
  const auto damaged = [&](size_t at, auto value) {
    std::vector<u8> bytes = good;
    std::memcpy(bytes.data() + at, &value, sizeof value);
    return bytes;
  };
  const std::vector<std::vector<u8>> refused = {
      damaged(kHead + 2, u8(0)),             // no action
      damaged(kHead + 2, u8(11)),            // beyond the ten
      damaged(kHead + 36, u8(3)),            // no such state
      damaged(kHead, u16(2)),                // record number of another position
      damaged(kHead - 2, u16(3)),            // more records than the data holds
      damaged(40 + 16, u32(2)),              // distribution of 2-byte entries
      damaged(kHead + 37 + 32 + 4, u16(4)),  // more stock entries than there are
      std::vector<u8>(good.begin(), good.end() - 1),
  };
  for (size_t k = 0; k < refused.size(); ++k) {
    ByteReader bad(refused[k].data(), refused[k].size());
    EXPECT_FALSE(rand_cust.read(bad)) << k;
    EXPECT_EQ(rand_cust.records.size(), 2) << k;  // as it was
    EXPECT_EQ(rand_cust.offers.size(), 3) << k;
    EXPECT_EQ(record(1).stock.size(), 3u) << k;
  }
}

TEST_F(RandCustTest, RandCustGameStepsReachTheCatalogue) {
  firm_floor();
  StaffGameLink link;
  // Free play reads file 0 afresh and chooses the offers, and again each
  // month without reading.
  link.load_rand_cust();
  ASSERT_EQ(rand_cust.records.size(), 1);
  EXPECT_EQ(rand_cust.offers.size(), 1);
  rand_cust.offers.clear(1);
  link.rand_cust_next_month();
  EXPECT_EQ(rand_cust.records.size(), 1);
  EXPECT_EQ(rand_cust.offers.size(), 1);
  // A campaign stage takes its share of the campaign's file.
  game.campaign = 1, game.stage = 1;
  link.load_rand_cust();
  EXPECT_EQ(rand_cust.records.size(), 20);
  EXPECT_EQ(entries(rand_cust.offers), std::vector<u16>({1, 2, 3, 4, 5}));
  link.init_ingame(IngameStep::rand_cust);
  EXPECT_EQ(rand_cust.records.size(), 20);
  link.deinit_ingame(IngameStep::rand_cust);
  EXPECT_EQ(rand_cust.records.size(), 0);
  EXPECT_EQ(rand_cust.offers.size(), 0);
  EXPECT_EQ(rand_cust.distribution.size(), 0);
}

TEST_F(RandCustTest, RandCustTheDemoFreePlayOffersNameTheirRows) {
  const std::string text = kvtools::read_text_file(std::filesystem::path(kvtest::source_dir()) /
                                                   "content/RESOURCE/RANDCUST.RES.scripts/RANDCUST0.TXT");
  parse(text);
  std::vector<i32> seen(RandCust::kActions + 1, 0);
  for (i32 i = 1; i <= rand_cust.records.size(); ++i) {
    const RandCustInfo& r = record(i);
    ++seen[r.action];
    EXPECT_GE(rand_cust.script_count(r.action), 1) << i;
    for (i16 id : ingredients(r)) EXPECT_GT(id, 0) << i;
    for (const RandCustIngred& e : r.stock) EXPECT_GT(e.ingredient, 0) << i;
    EXPECT_NE(r.supplier, -1) << i;
    EXPECT_EQ(r.first_name == 0, r.last_name == 0) << i;
  }
  for (i32 a = 1; a <= RandCust::kActions; ++a) EXPECT_GE(seen[a], 1) << RandCust::action_name(a);
  const auto first_of = [](i32 action) -> const RandCustInfo& {
    for (i32 i = 1; i <= rand_cust.records.size(); ++i)
      if (rand_cust.get_customer(i)->action == action) return *rand_cust.get_customer(i);
    return *rand_cust.get_customer(1);
  };
  EXPECT_GT(first_of(RandCustInfo::kTellRecipe).recipe, 0);
  EXPECT_GT(first_of(RandCustInfo::kTellSupplier).supplier, 0);
  EXPECT_GT(first_of(RandCustInfo::kBuyRecipe).recipe, 0);
  EXPECT_GT(first_of(RandCustInfo::kChefJoin).first_name, 0);
  EXPECT_GT(first_of(RandCustInfo::kIncreaseSkill).recipe_type, 0);
  EXPECT_GT(first_of(RandCustInfo::kTellPerformGroup).perform_group, 0);
  EXPECT_GT(first_of(RandCustInfo::kTellFurniSupplier).furni_supplier, 0);
}

}  // namespace
