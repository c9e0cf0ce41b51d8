// The staff records of the STAFF table and the staff tuning constants.
#include <cstring>
#include <string>

#include "game/game_fixture.h"
#include "game/table_fixture.h"
#include "game/tables/staff_attrib.h"
#include "game/tables/staff_res.h"

namespace {

// Unit kinds as the game numbers them: customer 1, chef 2.
constexpr const char* kUnits =
    "CODE:C:8,SKIP1:C:40,NAME:C:20,LIMIT1:N:3,LIMIT2:N:3,LIMIT3:N:3\n"
    "UCUSTOM,,Customer\nUCHEF,,Chef\nUCAPTAIN,,Captain\nUSERVER,,Waiter\n";

// The UNIT table is replaced so that roles have known numbers: a role is the position of its
// unit's row, which makes UCHEF 2, UCAPTAIN 3 and USERVER 4. Each test then calls load() with its
// own staff rows.
class StaffResTest : public tabletest::TablesTest {
 protected:
  void SetUp() override {
    TablesTest::SetUp();
    csv["UNIT"] = kUnits;
    write_set();
  }
  // The STAFF header and the given rows, then every table the records name.
  void load(const std::string& rows) {
    // Keeps the fixture's header line, including its newline, and swaps everything after it for
    // the given rows.
    put("STAFF", csv["STAFF"].substr(0, csv["STAFF"].find('\n') + 1) + rows);
    unit_res.init();
    model_res.init();
    unit_name_res.init();
    recipe_res.init();
    // Staff comes last because its rows are resolved against units, models, names and recipes
    // while they load. A table loaded later would leave zeros in the records.
    staff_res.init();
  }
  i16 name(const char* key) { return unit_name_res.search(key); }
};

TEST_F(StaffResTest, RecordsFromTheirRows) {
  // Between them the rows cover a unique model, a head with a body, an unknown first name and an
  // unknown head. Rows may stop early, and the columns they leave out read as blank.
  load(
      "UCHEF,,UNIQ_QUILLET,Valdor,Quillet,N,46,M,6000,95,1,90,85,STEAK1,96,SOUP1,82\n"
      "UCHEF,HEAD_CHEF_M,BODY_CHEF_M,Arno,Tollan,Y,33,M,2400,60,0,20,30,,,SOUP1,40\n"
      "USERVER,HEAD_STAFF_F,BODY_VEST_F,Fenna,Fairlie,y,22,F,1150,35,0,4,10\n"
      "USERVER,HEAD_STAFF_F,BODY_VEST_F,Nobody,Fairlie,n,22,F,1150,35,0,4,10,NOSUCH,50\n"
      "UCHEF,NOSUCH,BODY_CHEF_M,Arno,Tollan,,33,M,2400,60,0,20,30\n");
  ASSERT_EQ(staff_res.count(), 5);
  EXPECT_EQ(staff_res.table_count(), 5);
  // Indexing gives a pointer, null outside 1 to count(), so the count is asserted before anything
  // is dereferenced.
  const StaffInfo& rival = *staff_res[1];
  EXPECT_EQ(rival.id, 1);
  EXPECT_EQ(rival.role, 2);
  EXPECT_EQ(rival.head, 0);
  EXPECT_EQ(rival.body, model_res.search_unique("UNIQ_QUILLET", 0));  // a unique model
  EXPECT_STREQ(rival.full_name, "Valdor Quillet");
  EXPECT_EQ(rival.age, 46);
  EXPECT_EQ(rival.gender, 'M');
  EXPECT_EQ(rival.salary, 6000);
  EXPECT_EQ(rival.skill, 95);
  EXPECT_EQ(rival.staff_flag, 1);
  EXPECT_EQ(rival.reputation, 90);
  EXPECT_EQ(rival.panel_value, 85);
  EXPECT_EQ(rival.specialty_recipe[0], recipe_res.search("STEAK1"));
  EXPECT_FLOAT_EQ(rival.specialty_skill[0], 96);
  EXPECT_EQ(rival.specialty_recipe[1], recipe_res.search("SOUP1"));
  EXPECT_EQ(rival.specialty_recipe[2], 0);
  EXPECT_TRUE(rival.is_available());

  const StaffInfo& cook = *staff_res[2];
  EXPECT_EQ(cook.head, model_res.search_head("HEAD_CHEF_M", 0));
  EXPECT_EQ(cook.body, model_res.search_body("BODY_CHEF_M", 0));  // a body with the head
  // A blank specialty leaves its slot at 0 and the next one is not moved up, so slot numbers match
  // the column pairs of the row.
  EXPECT_EQ(cook.specialty_recipe[0], 0);
  EXPECT_EQ(cook.specialty_recipe[1], recipe_res.search("SOUP1"));
  EXPECT_EQ(staff_res[4]->first_name, 0);  // unknown texts are 0
  EXPECT_EQ(staff_res[4]->specialty_recipe[0], 0);
  // An unknown head counts the same as a blank one. The body is then searched among the unique
  // models, where BODY_CHEF_M is not found, and the record ends up with neither.
  EXPECT_EQ(staff_res[5]->head, 0);
  EXPECT_EQ(staff_res[5]->body, 0);  // no head: looked for among the uniques

  // Candidate letters: Y and y kept, others 0.
  const char want[] = {0, 'Y', 'y', 0, 0};
  for (i32 id = 1; id <= 5; ++id) EXPECT_EQ(staff_res[id]->candidate, want[id - 1]) << id;

  // Only chefs without a head are unique chefs.
  EXPECT_EQ(staff_res.unique_chef_count(), 2);
  // Only the names of unique chefs are taken. Fenna Fairlie below is on the staff as a server, yet
  // her name still counts as free.
  EXPECT_FALSE(staff_res.is_free_name(name("Valdor"), name("Quillet")));
  EXPECT_TRUE(staff_res.is_free_name(name("Fenna"), name("Fairlie")));
  EXPECT_EQ(staff_res[0], nullptr);
  EXPECT_EQ(staff_res[6], nullptr);
}

TEST_F(StaffResTest, LookupsAndTheEndOfAGame) {
  load(
      "USERVER,HEAD_STAFF_F,BODY_VEST_F,Fenna,Fairlie\n"
      "UCHEF,,UNIQ_ROSSA,Arno,Tollan\n"
      "UCHEF,,UNIQ_ROSSA,Arno,Tollan\n");
  EXPECT_EQ(staff_res.find_by_name(name("Arno"), name("Tollan")), 2);  // the lower of a shared pair
  // First and last name are matched in their own places, so the swapped pair finds nobody.
  EXPECT_EQ(staff_res.find_by_name(name("Tollan"), name("Arno")), 0);
  EXPECT_EQ(staff_res.first_of_role(StaffRes::role_of_code("UCHEF")), 2);
  // Unit 4 is USERVER, and the first record with that role is number 1.
  EXPECT_EQ(staff_res.get_staff_info_from_unit_id(4).id, 1);
  EXPECT_EQ(StaffRes::role_of_code("ucaptain"), 3);
  EXPECT_EQ(staff_res.first_of_role(3), 0);
  // first_of_role() can answer 0 for a role nobody has, but this lookup returns a record, so the
  // same case has to be fatal.
  EXPECT_FATAL(staff_res.get_staff_info_from_unit_id(3), "StaffRes::get_staff_info_from_unit_id");

  // Grows the list from the table's three records to five. The added ones must be usable at once,
  // with their own ids and not yet hired.
  staff_res.set_count(5);
  EXPECT_EQ(staff_res[5]->id, 5);
  EXPECT_TRUE(staff_res[5]->is_available());
  staff_res[2]->hired = 7;
  staff_res[5]->hired = 8;
  EXPECT_EQ(staff_res[2]->hired_unit(), 7);
  EXPECT_FALSE(staff_res[2]->is_available());
  // Ending a game drops the records added past the table and clears the hiring on those that stay,
  // so the next game starts with everyone available.
  staff_res.deinit_game();
  EXPECT_EQ(staff_res.count(), 3);
  EXPECT_EQ(staff_res[2]->hired_unit(), 0);
  staff_res.set_count(1);  // never below the table
  EXPECT_EQ(staff_res.count(), 3);
  // Unlike deinit_game(), this gives up the table's own records and the count of unique chefs too.
  staff_res.deinit();
  EXPECT_FALSE(staff_res.loaded());
  EXPECT_EQ(staff_res.count(), 0);
  EXPECT_EQ(staff_res.unique_chef_count(), 0);
}

TEST_F(StaffResTest, TheStoredRecordLayout) {
  StaffInfo r;
  r.clear();
  EXPECT_EQ(r.active, 1);
  EXPECT_EQ(r.id, 0);
  r.id = 3;
  // The values are picked to show up a wrong width or sign: -2 needs a signed field, and 70000
  // does not fit in 16 bits.
  r.hired = -2;
  std::strcpy(r.full_name, "Ann Bee");
  r.candidate = 'Y';
  r.salary = 70000;
  r.specialty_recipe[14] = 9;
  r.specialty_skill[14] = 1.5f;
  r.candidate_minute = 600.5f;
  r.recipe_class = 4;
  u8 image[StaffInfo::kSize];
  r.to_image(image);
  EXPECT_EQ(le::i16_at(image + 4), -2);
  // Eight bytes cover the seven letters and the closing zero.
  EXPECT_EQ(std::memcmp(image + 14, "Ann Bee", 8), 0);
  EXPECT_EQ(image[46], 'Y');
  EXPECT_EQ(le::i32_at(image + 49), 70000);
  // Specialties are stored as pairs of 6 bytes from offset 61, a 2-byte recipe and then a 4-byte
  // skill. Slot 14 starts at 61 + 84 = 145 and ends just before 151, where the candidate minute
  // follows.
  EXPECT_EQ(le::i16_at(image + 61 + 6 * 14), 9);
  EXPECT_FLOAT_EQ(le::f32_at(image + 63 + 6 * 14), 1.5f);
  EXPECT_FLOAT_EQ(le::f32_at(image + 151), 600.5f);
  EXPECT_EQ(image[155], 1);
  EXPECT_EQ(le::i16_at(image + 158), 4);
  StaffInfo back{};
  back.from_image(image);
  // Compares the whole array, so the slots that were never set must come back as zeros too.
  EXPECT_EQ(std::memcmp(&back.specialty_skill, &r.specialty_skill, sizeof r.specialty_skill), 0);
  EXPECT_STREQ(back.full_name, "Ann Bee");
  EXPECT_EQ(back.hired, -2);
}

using StaffAttribTest = gametest::GameTest;

TEST_F(StaffAttribTest, KeysConvertByTheirTypeAndSection) {
  // These values take the place of the demo's for the keys named here. Other keys keep what the
  // demo gives them, which the last three checks rely on.
  gametest::parse_demo_constants(
      "{STAFFATT}\n[TMORALE]70.9\n[TMORALEO]-5.7\n[TMCOOKT1]300\n[TMCOMPCC]-1234\n[MORALESP]0.25\n"
      "{UPORTER}\n[DDCP]0.75\n{USERVER}\n[DDCP]2.5\n{STAFFRES}\n[DECHEF]7\n{CHEFSKIL}\n[CATSASC]0.125\n~");
  staff_attrib.load();
  EXPECT_EQ(staff_attrib.tmorale, 70);  // a fraction, truncated
  // Conversion cuts toward zero: -5.7 becomes -5, where rounding down would give -6.
  EXPECT_EQ(staff_attrib.tmoraleo, -5);
  // 300 does not fit in 8 bits, so 300 - 256 = 44 is what remains.
  EXPECT_EQ(staff_attrib.tmcookt1, i8(300));  // kept in 8 bits
  EXPECT_EQ(staff_attrib.tmcompcc, -1234);
  EXPECT_FLOAT_EQ(staff_attrib.moralesp, 0.25f);
  EXPECT_FLOAT_EQ(staff_attrib.porter_ddcp, 0.75f);  // the same key, stored apart
  EXPECT_FLOAT_EQ(staff_attrib.server_ddcp, 2.5f);
  EXPECT_EQ(staff_attrib.dechef, 7);
  EXPECT_FLOAT_EQ(staff_attrib.catsasc, 0.125f);
  // The demo's own values.
  EXPECT_FLOAT_EQ(staff_attrib.stafrain, 240);
  EXPECT_FLOAT_EQ(staff_attrib.stafpoin, 60);
  EXPECT_FLOAT_EQ(staff_attrib.server_ddcf, 1);
}

TEST_F(StaffAttribTest, AMissingKeyIsFatalNamingItsSection) {
  for (const char* section : {"STAFFATT", "UPORTER", "USERVER", "STAFFRES", "CHEFSKIL"}) {
    // Clears the constants of the previous round, whose text still had the section that is now to
    // be missing.
    game_play_res.release();
    const std::vector<kvtools::GameplayRecord> records = kvtools::read_gameplay_folder(gametest::gameplay_folder());
    for (auto r = records.rbegin(); r != records.rend(); ++r) {
      // The demo text without the section's header: its keys go missing.
      std::string text = r->text;
      const std::string header = std::string("{") + section + "}";
      // The header is renamed, not removed, because its keys would otherwise fall into the section
      // before it. The loop ends because the new name does not contain the old one.
      for (size_t at; (at = text.find(header)) != std::string::npos;) text.replace(at, header.size(), "{GONE}");
      game_play_res.parse(text.data(), u32(text.size()), r->name.c_str());
    }
    // The message must name the section under test, which shows that load() got past the sections
    // it reads earlier and stopped at this one.
    EXPECT_FATAL(staff_attrib.load(), std::string("missing in section ") + section);
  }
}

}  // namespace
