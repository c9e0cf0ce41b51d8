/*
 * Packs tables and archives with the tools and reads them back with the game's own classes, so
 * that writer and reader are held to the same layout. CSV text becomes a DbfTable, then a DBF
 * image that DataBase opens from memory; a folder becomes an archive file that ResLx, ResX or
 * ResDb opens. The archive tests change one folder step by step, so their order matters: a file
 * left over from one step would decide the outcome of the next. Bad input has to end in a
 * std::runtime_error, in the table tests with a text that points to the fault.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/data_base.h"
#include "core/res_db.h"
#include "core/res_lx.h"
#include "core/res_x.h"
#include "lib/archive_folder.h"
#include "lib/table_csv.h"
#include "support/test_support.h"

using kvtools::Bytes;
using kvtools::DbfTable;

namespace {
// Record cells have a fixed width and no terminator, so the text is cut by offset and length. A
// null record becomes "<null>", which makes a failed read show up as a plain mismatch.
std::string field(const u8* rec, int offset, int width) {
  return rec ? std::string(reinterpret_cast<const char*>(rec) + offset, size_t(width)) : "<null>";
}
}  // namespace

TEST(TableCsv, FieldsQuotingAndLineEnds) {
  // Covers both line ends, a blank line that gives no record, a quoted comma, doubled quotes and a
  // line feed inside quotes. Four records remain.
  DbfTable t = kvtools::parse_table_csv(
      "NAME:C:12,PRICE:N:6:2,FLAG:L:1\r\n"
      "plain,1.50,T\r\n"
      "\r\n"
      "\"with, comma\",2,F\n"
      "\"say \"\"hi\"\"\"\n"
      "\"two\nlines\",,\n");
  ASSERT_EQ(t.fields.size(), 3u);
  EXPECT_EQ(t.fields[1].name, "PRICE");
  EXPECT_EQ(t.fields[1].type, 'N');
  EXPECT_EQ(t.fields[1].length, 6);
  EXPECT_EQ(t.fields[1].decimals, 2);
  ASSERT_EQ(t.records.size(), 4u);
  EXPECT_EQ(t.records[1].values[0], "with, comma");
  // The short row keeps its single cell after parsing; the blanks for the other fields come from
  // make_dbf.
  EXPECT_EQ(t.records[2].values, (std::vector<std::string>{"say \"hi\""}));
  EXPECT_EQ(t.records[3].values[0], "two\nlines");

  Bytes image = kvtools::make_dbf(t);
  DataBase db;
  ASSERT_TRUE(db.open_mem(image.data(), u32(image.size()), 1));
  // NAME fills 12 places from the left and PRICE 6 from the right: "plain" and 7 blanks, 2 blanks
  // and "1.50", then T, which makes 19.
  EXPECT_EQ(field(db.read(1), 0, 19), "plain         1.50T");
  EXPECT_EQ(field(db.read(3), 12, 7), "       ");  // missing cells are blank
}

TEST(TableCsv, FaultsNameTheirLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"", "no field definition"},
      {"NAME:C\n", "line 1"},
      {"NAME:C:x\n", "not a number"},
      {"NAME:C:3:1\n", "only N fields"},
      {"NAME:C:3\nabc\nabcd\n", "line 3"},
      {"NAME:C:3\na,b\n", "more cells than fields"},
      {"NAME:C:3\n\"open\n", "quote not closed"},
      {"LONGFIELDNAME:C:3\n", "must have 1 to 10"},
  };
  for (const Case& c : cases) {
    try {
      kvtools::parse_table_csv(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST(ArchiveFolder, PacksEveryKind) {
  std::string dir = kvtest::fresh_dir("pack_kinds") + "/SRC";
  kvtest::write_text(dir + "/b.txt", "bee");
  kvtest::write_text(dir + "/A_LONGER_NAME.txt", "aaaa");
  kvtest::write_text(dir + "/.hidden", "skipped");
  std::string out = kvtest::work_dir() + "/pack_kinds/OUT.RES";

  kvtest::write_file(out, kvtools::pack_archive_folder(dir, kvtools::ArchiveKind::res_lx));
  ResLx lx;
  lx.open(out.c_str(), 1, 0);
  EXPECT_EQ(lx.rec_count(), 2);
  // Records are numbered from 1 here, and A_LONGER_NAME.txt comes first although b.txt was written
  // before it. The hidden file is not counted.
  EXPECT_EQ(lx.find("A_LONGER_NAME.txt"), 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(lx.read(2)), 3), "bee");

  EXPECT_THROW(kvtools::pack_archive_folder(dir, kvtools::ArchiveKind::res_x), std::runtime_error);  // name too long
  std::filesystem::remove(dir + "/A_LONGER_NAME.txt");
  kvtest::write_file(out, kvtools::pack_archive_folder(dir, kvtools::ArchiveKind::res_x));
  ResX x;
  x.open(out.c_str(), 0, 0);
  EXPECT_EQ(x.rec_count(), 1);
  EXPECT_EQ(x.rec_size(x.find("b.txt")), 3u);

  kvtest::write_file(out, kvtools::pack_archive_folder(dir, kvtools::ArchiveKind::res_db));
  ResDb db;
  db.open(out.c_str(), 0, 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(db.read(0)), 3), "bee");

  // The folder is empty, so its mere presence must make the packing fail.
  std::filesystem::create_directories(dir + "/sub");
  EXPECT_THROW(kvtools::pack_archive_folder(dir, kvtools::ArchiveKind::res_x), std::runtime_error);
}

TEST(ArchiveFolder, PacksADataTablePackage) {
  std::string dir = kvtest::fresh_dir("pack_set") + "/STD.SET.d";
  kvtest::write_text(dir + "/description.txt", "Standard tables\r\nignored\r\n");
  kvtest::write_text(dir + "/UNIT.csv", "NAME:C:8,COST:N:5\nchef,120\nwaiter,80\n");
  kvtest::write_file(dir + "/RAW.dbf", kvtools::make_dbf({{{"X", 'C', 1, 0}}, {{{"y"}, false}}}));
  std::string out = kvtest::work_dir() + "/pack_set/STD.SET";
  kvtest::write_file(out, kvtools::pack_set_folder(dir, "STD"));

  ResX set;
  set.open(out.c_str(), 0, 0);
  // HEADER, UNIT and RAW. The description feeds HEADER and is not a record of its own.
  ASSERT_EQ(set.rec_count(), 3);
  DataBase header;
  ASSERT_TRUE(header.open_mem(set.read_by_name("HEADER"), set.size_by_name("HEADER"), 0));
  // The code fills 8 places, then comes the first line of description.txt without its line end: 8
  // + 15 = 23 characters.
  EXPECT_EQ(field(header.read(1), 0, 23), "STD     Standard tables");
  DataBase unit;
  ASSERT_TRUE(unit.open_mem(set.read_by_name("UNIT"), set.size_by_name("UNIT"), 1));
  EXPECT_EQ(unit.rec_count(), 2);
  EXPECT_EQ(field(unit.read(2), 0, 13), "waiter     80");
  EXPECT_NE(set.find("RAW"), 0);

  // The cell has 8 characters for a width of 2. The parser sees just text, so the packer has to
  // put the file's name before the line number.
  kvtest::write_text(dir + "/BAD.csv", "N:C:2\ntoo long\n");
  try {
    kvtools::pack_set_folder(dir, "STD");
    ADD_FAILURE() << "accepted a bad table";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("BAD.csv: line 2"), std::string::npos) << e.what();
  }
  // BAD.csv has to go first, or the last expectation would be met by its error and show nothing
  // about stray.txt.
  std::filesystem::remove(dir + "/BAD.csv");
  kvtest::write_text(dir + "/stray.txt", "?");
  EXPECT_THROW(kvtools::pack_set_folder(dir, "STD"), std::runtime_error);
}
