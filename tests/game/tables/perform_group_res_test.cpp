// The performance group tables: their columns, the lookups, the lists each
// group gathers from the performer and prop rows, and reloading.
#include <cstring>
#include <string>

#include "audio/sound_res.h"
#include "game/tables/city_res.h"
#include "game/tables/cust_anim_res.h"
#include "game/tables/item_fixture.h"
#include "game/tables/model_res.h"
#include "game/tables/perform_group_res.h"
#include "lib/cust_anim_writer.h"

namespace {

// The shared set-up loads everything a group row can name: items, cities, models, sounds and one
// animation. The group table itself is left to each test, which writes its rows first and then
// calls perform_group_res.init().
class PerformGroupResTest : public itemtest::ItemTablesTest {
 protected:
  void SetUp() override {
    ItemTablesTest::SetUp();
    item_res.init();
    city_res.init();
    model_res.init();
    sound_res.init();
    // PerformLoop is the script's single sequence, so another name in the ANIM column, such as
    // "nosuch", has nothing to match and must come out as 0.
    const std::string script = kvtools::make_cust_anim_script({{"PerformLoop", {}}});
    cust_anim_res.parse(script.c_str(), u32(script.size()), 1);
  }
  void TearDown() override {
    // The groups go before the animations and sounds, whose ids their records hold.
    perform_group_res.deinit();
    cust_anim_res.deinit();
    sound_res.deinit();
    ItemTablesTest::TearDown();
  }
  // Callers pass rows only and the column header is put in front, so each row must follow that
  // column order and end in a newline. The three tables are replaced whole, and the change shows
  // only after the next init().
  void put_tables(const std::string& groups, const std::string& units, const std::string& items) {
    csv["PERFG"] = "TYPE:C:8,CODE:C:8,NAME:C:32,FEE:N:8:2,ENV:N:3,STAGE:C:32,CITY:C:24,SOUND:C:10\n" + groups;
    csv["PERFGUNI"] = "GROUP:C:8,UNIQ:C:20,HEAD:C:20,BODY:C:20,X:N:2,Y:N:2,H:N:2,DIR:C:1,ANIM:C:20\n" + units;
    csv["PERFGITM"] = "GROUP:C:8,ITEM:C:20,X:N:2,Y:N:2,H:N:2,DIR:C:1,OUT:C:1,SHOW:C:1\n" + items;
    write_set();
  }
};

TEST_F(PerformGroupResTest, RowsGiveTheirFieldsAndUnknownNamesGiveZero) {
  // The first group and its first unit name things that exist. The second group and the later rows
  // mix in unknown names and blanks, which must give zeros without dropping the row.
  put_tables(
      "MUSIC,TRIO1,Harbour Trio,10.50,5,STAGE,Harbourton,BANDLOOP\n"
      "NOSUCH,SOLO,Solo \x84,2.00,1,NOSTAGE,Nowhere,NOSOUND\n",
      "TRIO1,UNIQ_CHEF_B,,,1,2,3,E,PerformLoop\n"
      "TRIO1,,HEAD_STAFF_M,BODY_VEST_M,-1,0,0,e,nosuch\n",
      "TRIO1,PLANT1,3,1,2,W,y,y\n"
      "TRIO1,NOSUCH,0,0,0,S, ,Y\n");
  perform_group_res.init();
  ASSERT_EQ(perform_group_res.count(), 2);
  // put_tables() does not write the type table, so both types and the name "Musicians" come from
  // the fixture's own set.
  ASSERT_EQ(perform_group_res.type_count(), 2);
  EXPECT_STREQ(perform_group_res.get_type(1)->code, "MUSIC");
  EXPECT_STREQ(perform_group_res.get_type(1)->name, "Musicians");

  const PerformGroupInfo& trio = perform_group_res[1];
  EXPECT_EQ(trio.id, 1);
  EXPECT_EQ(trio.type_id, 1);
  EXPECT_STREQ(trio.code, "TRIO1");
  EXPECT_STREQ(trio.name, "Harbour Trio");
  EXPECT_FLOAT_EQ(trio.fee, 10.5f);
  EXPECT_FLOAT_EQ(trio.environment, 5);
  EXPECT_EQ(trio.stage_type, item_res.search_item_type("STAGE"));
  // A failed search also gives 0, so the equality above would hold for two misses. This check
  // rules that out.
  EXPECT_NE(trio.stage_type, 0);
  EXPECT_EQ(trio.city_id, city_res.search("Harbourton"));
  EXPECT_NE(trio.city_id, 0);
  ASSERT_NE(sound_res.find("BANDLOOP"), nullptr);
  EXPECT_EQ(trio.sound_id, sound_res.find("BANDLOOP")->number);

  const PerformGroupInfo& solo = perform_group_res[2];
  EXPECT_EQ(solo.type_id, 0);
  EXPECT_EQ(solo.stage_type, 0);
  EXPECT_EQ(solo.city_id, 0);
  EXPECT_EQ(solo.sound_id, 0);
  // Byte 0x84 is a small a with diaeresis in DOS code page 437, and 0xE4 is the same letter in
  // Windows-1252.
  EXPECT_STREQ(solo.name, "Solo \xE4");  // converted from the DOS code page
  EXPECT_EQ(solo.unit_count(), 0);

  ASSERT_EQ(trio.unit_count(), 2);
  const PerformGroupUnit& star = *trio.get_unit(1);
  EXPECT_EQ(star.unique_model, model_res.search_unique("UNIQ_CHEF_B", 0));
  EXPECT_NE(star.unique_model, 0);
  EXPECT_EQ(star.x_offset, 1);
  EXPECT_EQ(star.y_offset, 2);
  EXPECT_EQ(star.height_offset, 3);
  EXPECT_EQ(star.direction, 2);  // "E"
  EXPECT_EQ(star.anim_sequence, cust_anim_res.search("PerformLoop"));
  EXPECT_NE(star.anim_sequence, 0);
  const PerformGroupUnit& pair = *trio.get_unit(2);
  EXPECT_EQ(pair.unique_model, 0);
  EXPECT_EQ(pair.head_model, model_res.search_head("HEAD_STAFF_M", 0));
  EXPECT_EQ(pair.body_model, model_res.search_body("BODY_VEST_M", 0));
  EXPECT_EQ(pair.x_offset, -1);
  EXPECT_EQ(pair.direction, 0);  // a lower-case letter is no direction
  EXPECT_EQ(pair.anim_sequence, 0);
  // Positions in a group's list count from 1, so 0 and count + 1 are the two nearest misses, and
  // both give null.
  EXPECT_EQ(trio.get_unit(0), nullptr);
  EXPECT_EQ(trio.get_unit(3), nullptr);

  ASSERT_EQ(trio.item_count(), 2);
  const PerformGroupItem& prop = *trio.get_item(1);
  EXPECT_EQ(prop.item, item_res.search_item("PLANT1"));
  // W gives 6 where E gave 2, so opposite directions lie 4 apart.
  EXPECT_EQ(prop.direction, 6);
  EXPECT_EQ(prop.shown_outside, 1);
  EXPECT_EQ(prop.shown_during, 1);
  const PerformGroupItem& other = *trio.get_item(2);
  // The unknown item gives 0, but the row keeps its place in the group's list and its flags are
  // still read.
  EXPECT_EQ(other.item, 0);
  EXPECT_EQ(other.shown_outside, 0);  // blank is no
  EXPECT_EQ(other.shown_during, 1);
  EXPECT_EQ(trio.get_item(3), nullptr);
  // This compares addresses: the group's list points at the table's own records and holds no
  // copies, so the pointers last only as long as that table.
  EXPECT_EQ(perform_group_res.get_item_record(2), &other);
  EXPECT_EQ(perform_group_res.get_item_record(3), nullptr);
  EXPECT_EQ(perform_group_res.get_unit_record(0), nullptr);
  EXPECT_EQ(perform_group_res.get_type(3), nullptr);
}

TEST_F(PerformGroupResTest, SharedCodesFeedEveryGroupAndSearchFindsTheFirst) {
  // Two groups share the code DUO and a third differs only in case. Unit row 2 belongs to no
  // group, so a correct list for DUO has to skip over it.
  put_tables(
      "MUSIC,DUO,First Duo,1,1,STAGE,Harbourton,\n"
      "MUSIC,DUO,Second Duo,1,1,STAGE,Harbourton,\n"
      "MUSIC,duo,Lower Duo,1,1,STAGE,Harbourton,\n",
      "DUO,UNIQ_CHEF_A,,,0,0,0,N,\nOTHER,UNIQ_CHEF_B,,,0,0,0,N,\nDUO,UNIQ_CHEF_B,,,0,0,0,S,\n",
      "DUO,PLANT1,0,0,0,N,N,N\n");
  perform_group_res.init();
  EXPECT_EQ(perform_group_res.search("DUO"), 1);
  EXPECT_EQ(perform_group_res.search("duo"), 3);  // case counts
  EXPECT_EQ(perform_group_res.search("NONE"), 0);
  EXPECT_EQ(perform_group_res.search_type("MUSIC"), 1);
  EXPECT_EQ(perform_group_res.search_type("music"), 0);
  // Both groups gather unit rows 1 and 3, so position 2 in the list is the record with id 3. The
  // rows are shared, not used up by the first group that matches.
  for (i32 id : {1, 2}) {
    const PerformGroupInfo& g = perform_group_res[id];
    ASSERT_EQ(g.unit_count(), 2) << id;
    EXPECT_EQ(g.get_unit(1)->id, 1);  // in table order
    EXPECT_EQ(g.get_unit(2)->id, 3);
    EXPECT_EQ(g.item_count(), 1);
  }
  // Gathering compares codes by case just as search() does, so "duo" gets none of the DUO rows.
  EXPECT_EQ(perform_group_res[3].unit_count(), 0);
  EXPECT_EQ(perform_group_res.unit_record_count(), 3);  // a row of no group is kept
}

TEST_F(PerformGroupResTest, InitTwiceKeepsOneCopyAndDeinitEmpties) {
  write_set();
  perform_group_res.init();
  const i32 groups = perform_group_res.count();
  // With no groups the comparisons below would hold trivially, and index 1 would name no record.
  ASSERT_GT(groups, 0);
  const i32 units = perform_group_res[1].unit_count();
  // There is no deinit() in between: a second init() must replace the rows and the gathered lists,
  // as appending would double both counts.
  perform_group_res.init();
  EXPECT_EQ(perform_group_res.count(), groups);
  EXPECT_EQ(perform_group_res[1].unit_count(), units);
  perform_group_res.deinit();
  EXPECT_FALSE(perform_group_res.loaded());
  EXPECT_EQ(perform_group_res.count(), 0);
  EXPECT_EQ(perform_group_res.type_count(), 0);
}

}  // namespace
