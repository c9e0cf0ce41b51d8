/*
 * Checks the package list behind the global game_set against small packages that each test writes
 * into its own RESOURCE folder. The calls build on each other: init lists the .SET files, open_set
 * picks one by its number, open_db loads a table from it, and read gives a pointer to a record.
 * Since game_set and the working folder are shared by the whole process, the fixture resets both
 * after each test. The last test covers the names that the package writer refuses.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "core/err.h"
#include "core/game_set.h"
#include "lib/dbf_writer.h"
#include "lib/res_writer.h"
#include "lib/set_writer.h"
#include "support/test_support.h"

using kvtools::Bytes;

namespace {

// Builds a table with one text field of width 10 and two records, the second with a 2 appended.
// Shorter values come back padded with blanks, so "std unit" is read as "std unit" and two blanks.
Bytes table(const std::string& value) {
  kvtools::DbfTable t;
  t.fields = {{"VALUE", 'C', 10, 0}};
  t.records = {{{value}, false}, {{value + "2"}, false}};
  return kvtools::make_dbf(t);
}

// Each test runs in a folder of its own that holds RESOURCE\.
class GameSetTest : public ::testing::Test {
 protected:
  // game_set looks for RESOURCE relative to the working folder, so the test has to move into its
  // own folder before init.
  void SetUp() override {
    dir_ = kvtest::fresh_dir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  // Without deinit the packages of one test would still be listed in the next.
  void TearDown() override {
    game_set.deinit();
    ASSERT_EQ(chdir(kvtest::work_dir().c_str()), 0);
  }
  void put(const std::string& file, const Bytes& bytes) { kvtest::write_file(dir_ + "/RESOURCE/" + file, bytes); }
  // Both packages hold a UNIT table with different contents, which shows which package a read came
  // from. STD is written first, yet INTERFAC gets number 1 and STD number 2. The lower-case file
  // name must be found too.
  void put_standard_pair() {
    put("STD.SET", kvtools::make_set("STD", "Standard tables", {{"UNIT", table("std unit")}}));
    put("interfac.set",
        kvtools::make_set("INTERFAC", "Interface", {{"UNIT", table("if unit")}, {"BUTTON", table("b")}}));
  }
  std::string dir_;
};

// Records count from 1. The length is given explicitly so that the padding blanks are part of the
// comparison.
std::string first_value(DataBase* db) { return std::string(reinterpret_cast<const char*>(db->read(1)), 10); }

}  // namespace

TEST_F(GameSetTest, ListsPackagesAndOpensTables) {
  put_standard_pair();
  put("NOTES.TXT", {'x'});
  game_set.init();
  ASSERT_TRUE(game_set.initialised());
  EXPECT_EQ(game_set.set_count(), 2);
  EXPECT_EQ(game_set.find_set("INTERFAC"), 1);
  EXPECT_EQ(game_set.find_set("STD"), 2);
  // The code is matched with its case, and 0 means not found; valid numbers start at 1.
  EXPECT_EQ(game_set.find_set("std"), 0);
  EXPECT_EQ(game_set.find_set("NONE"), 0);
  EXPECT_STREQ(game_set.entry(1)->description, "Interface");
  EXPECT_STREQ(game_set.entry(2)->code, "STD");
  EXPECT_FALSE(game_set.set_open());

  game_set.open_set(game_set.find_set("STD"));
  EXPECT_EQ(game_set.active_set(), 2);
  DataBase* db = game_set.open_db("UNIT");
  EXPECT_EQ(db->rec_count(), 2);
  EXPECT_EQ(first_value(db), "std unit  ");

  // Switching packages, as the interface loaders do.
  game_set.close_set();
  game_set.open_set(1);
  EXPECT_EQ(first_value(game_set.open_db("UNIT")), "if unit   ");
  u8* button = game_set.open_db("BUTTON")->read(1);
  EXPECT_EQ(game_set.open_db("BUTTON")->read(1), button);  // the same view and record
  // The pointer taken from STD's UNIT is still the current one after the switch: the same DataBase
  // object serves each table opened here.
  EXPECT_EQ(game_set.current_db(), db);
}

TEST_F(GameSetTest, OpeningATableReplacesThePreviousOne) {
  put_standard_pair();
  game_set.init();
  game_set.open_set(1);
  u8* unit = game_set.open_db("UNIT")->read(1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(unit), 10), "if unit   ");
  // Opening is enough to overwrite the buffer; no read follows. Both tables have the same layout,
  // so record 1 of BUTTON lies exactly where the old pointer looks.
  game_set.open_db("BUTTON");
  // The package's one read buffer now holds BUTTON: callers copy first.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(unit), 10), "b         ");
}

TEST_F(GameSetTest, MissingTablesAndPackages) {
  put_standard_pair();
  game_set.init();
  game_set.open_set(2);
  EXPECT_FATAL(game_set.open_db("BUTTON"), "Error Loading BUTTON");
  EXPECT_FATAL(game_set.open_db("RELEASE"), "Open Beta Version Resource Incompatible !");
  // A failed find_set returns 0, so passing its result on unchecked ends here. With two packages
  // listed, 3 is the first number past the end.
  EXPECT_FATAL(game_set.open_set(0), "Error Loading data set 0");
  EXPECT_FATAL(game_set.open_set(3), "Error Loading data set 3");
}

TEST_F(GameSetTest, NoPackagesAtAll) {
  game_set.init();
  EXPECT_TRUE(game_set.initialised());
  EXPECT_EQ(game_set.set_count(), 0);
  EXPECT_EQ(game_set.find_set("STD"), 0);
}

TEST_F(GameSetTest, BrokenPackagesAreFatal) {
  // make_res_x writes just the given tables, so this package has no HEADER. Each step below
  // overwrites the same STD.SET, so init meets one kind of damage at a time.
  put("STD.SET", kvtools::make_res_x({{"UNIT", table("u")}}));
  EXPECT_FATAL(game_set.init(), "Error Loading HEADER of RESOURCE\\STD.SET");

  Bytes header = table("x");
  header.resize(40);  // the HEADER table cut short
  put("STD.SET", kvtools::make_res_x({{"HEADER", header}}));
  EXPECT_FATAL(game_set.init(), "damaged");

  Bytes set = kvtools::make_set("STD", "ok", {});
  set.resize(set.size() - 5);
  put("STD.SET", set);
  EXPECT_FATAL(game_set.init(), "STD.SET");
}

TEST(SetWriter, RefusesBadNames) {
  EXPECT_THROW(kvtools::make_set("TOOLONGCODE", "", {}), std::runtime_error);
  EXPECT_THROW(kvtools::make_set("STD", std::string(61, 'd'), {}), std::runtime_error);
  // HEADER is the table that init reads from each package, so a caller may not supply one of that
  // name.
  EXPECT_THROW(kvtools::make_set("STD", "", {{"HEADER", {}}}), std::runtime_error);
}
