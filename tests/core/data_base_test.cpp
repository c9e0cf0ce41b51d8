/*
 * Checks reading and rewriting of DBF tables, from whole files, one record at a time and from
 * memory images. Tables are built by make_dbf from a small description, sometimes damaged byte by
 * byte, written to a fresh directory and opened through DataBase. Records count from 1, and read()
 * returns a pointer just behind the deletion flag, so field offsets count from the first data
 * byte. The save functions need the whole table and its field descriptors in memory; what they
 * write is opened again and compared with the source.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/data_base.h"
#include "core/err.h"
#include "lib/dbf_writer.h"
#include "support/test_support.h"

using kvtools::Bytes;
using kvtools::DbfTable;

namespace {

// The widths add up to 6 + 7 + 300 = 313 data bytes, or 314 per record with the deletion flag.
// Many numbers in the tests below follow from this, so a changed field width means changing them
// too. Mixed-case names are there for the lookups that ignore case.
DbfTable sample() {
  DbfTable t;
  t.fields = {{"NAME", 'C', 6, 0}, {"price", 'N', 7, 2}, {"Notes", 'C', 300, 0}};
  t.records = {{{"apple", "1.25", "red"}, false},
               {{"pear", "20.00"}, true},  // flagged deleted
               {{"plum", "3", "dark blue"}, false}};
  return t;
}

std::string write_table(const char* dir, const Bytes& bytes) {
  std::string p = kvtest::fresh_dir(dir) + "/T.DBF";
  kvtest::write_file(p, bytes);
  return p;
}

// The width is explicit because fields are padded with blanks and have no terminator of their own.
// A null record becomes "<null>", so a failed read shows as a mismatch instead of a crash.
std::string field(const u8* rec, int offset, int width) {
  return rec ? std::string(reinterpret_cast<const char*>(rec) + offset, size_t(width)) : "<null>";
}

}  // namespace

TEST(DataBase, ReadsWriterTablesInEveryMode) {
  Bytes bytes = kvtools::make_dbf(sample());
  std::string p = write_table("db_modes", bytes);
  // 0: whole table from the file, 1: one record at a time, 2: memory image.
  for (int mode = 0; mode < 3; ++mode) {
    DataBase db;
    // bytes must outlive db in this mode if the image is used in place, which it does here.
    if (mode == 2)
      ASSERT_TRUE(db.open_mem(bytes.data(), u32(bytes.size()), 1));
    else
      db.open(p.c_str(), mode == 0, 1);
    ASSERT_EQ(db.rec_count(), 3) << mode;
    EXPECT_EQ(db.rec_data_size(), 6 + 7 + 300);
    EXPECT_EQ(field(db.read(0), 0, 6), "apple ");  // the current record is 1
    EXPECT_EQ(field(db.read(1), 6, 7), "   1.25");
    EXPECT_EQ(field(db.read(2), 0, 6), "pear  ");  // deleted rows are returned
    EXPECT_EQ(field(db.read(3), 13, 10), "dark blue ");
    EXPECT_EQ(db.read(4), nullptr);
    // Past the last record read() gives null, but a negative number gives the same pointer as
    // record 1.
    EXPECT_EQ(db.read(-5), db.read(1));

    EXPECT_EQ(db.field_count(), 3);
    EXPECT_EQ(db.field_type("PRICE"), 'N');
    EXPECT_EQ(db.field_type("notes"), 'C');
    EXPECT_EQ(db.field_type("none"), 0);
    EXPECT_EQ(db.field_offset("Price"), 6);
    EXPECT_EQ(db.field_offset("none"), -1);
    EXPECT_EQ(db.field_length("price"), 7);
    // 300 does not fit the single length byte of a plain DBF descriptor, whose limit is 255.
    EXPECT_EQ(db.field_length("NOTES"), 300);  // longer than a byte
    EXPECT_EQ(db.field_decimals("PRICE"), 2);
    EXPECT_EQ(db.field_decimals("NAME"), -1);
    // Descriptors count from 0, unlike records, so 3 is the first index past the end.
    EXPECT_EQ(db.descriptor(3), nullptr);
  }
  DataBase bare;
  // The last argument 0 leaves the descriptors out. Field queries then answer -1, which differs
  // from the 0 that field_type gives for an unknown name.
  bare.open(p.c_str(), 1, 0);
  EXPECT_EQ(bare.field_count(), -1);
  EXPECT_EQ(bare.field_type("NAME"), -1);
}

TEST(DataBase, EmptyTableAndMissingEndMark) {
  DbfTable t = sample();
  t.records.clear();
  std::string p = write_table("db_empty", kvtools::make_dbf(t));
  DataBase db(p.c_str(), 1, 1);
  EXPECT_EQ(db.rec_count(), 0);
  EXPECT_EQ(db.read(1), nullptr);
  // Number 0 means the current record, and an empty table has none.
  EXPECT_EQ(db.read(0), nullptr);

  // Without the closing 0x1A the last record is still whole.
  Bytes bytes = kvtools::make_dbf(sample());
  bytes.pop_back();
  p = write_table("db_noend", bytes);
  for (int whole = 0; whole < 2; ++whole) {
    DataBase d(p.c_str(), whole, 0);
    EXPECT_EQ(field(d.read(3), 0, 6), "plum  ");
    // Data bytes are 0 to 312, so index 313 is the byte right behind the record; it must be zero
    // even though the file ends there.
    EXPECT_EQ(d.read(3)[313], 0);
  }
}

TEST(DataBase, OneRecordModeReadsEachRecordOnce) {
  std::string p = write_table("db_once", kvtools::make_dbf(sample()));
  DataBase db(p.c_str(), 0, 0);
  u8* first = db.read(2);
  EXPECT_EQ(field(first, 0, 4), "pear");
  DbfTable changed = sample();
  // "quince" fills the 6-byte field exactly, and the file keeps its size and layout, so only the
  // content of record 2 differs.
  changed.records[1].values[0] = "quince";
  kvtest::write_file(p, kvtools::make_dbf(changed));
  EXPECT_EQ(field(db.read(2), 0, 6), "pear  ");  // still buffered
  // Reading another record replaces the buffered one, so the next read of record 2 has to go to
  // the file.
  db.read(1);
  EXPECT_EQ(field(db.read(2), 0, 6), "quince");
}

TEST(DataBase, DamagedTables) {
  Bytes good = kvtools::make_dbf(sample());
  struct Case {
    const char* what;
    size_t keep;
    size_t at;
    u8 value;
  };
  // The first two cases only shorten the file; writing good[0] back at offset 0 changes nothing.
  // The others keep the full size and alter one header number: the count at offset 4, the header
  // length at 8 or the record length at 10.
  const Case cases[] = {
      {"header cut short", 20, 0, good[0]},          {"records cut short", good.size() - 10, 0, good[0]},
      {"record count too large", good.size(), 4, 9}, {"header length below 32", good.size(), 8, 4},
      {"record length 0", good.size(), 10, 0},
  };
  for (const Case& c : cases) {
    Bytes bytes = good;
    bytes[c.at] = c.value;
    // The record length takes two bytes: 314 is 0x013A, so clearing just the low one would leave
    // 256 instead of 0.
    if (c.at == 10) bytes[11] = 0;
    bytes.resize(c.keep);
    std::string p = write_table("db_bad", bytes);
    DataBase db;
    // The same damage is fatal when it comes from a file but only a return of 0 from a memory
    // image. Either way db must be left empty.
    EXPECT_FATAL(db.open(p.c_str(), 1, 1), "T.DBF");
    EXPECT_EQ(db.rec_count(), 0) << c.what;
    EXPECT_EQ(db.open_mem(bytes.data(), u32(bytes.size()), 1), 0) << c.what;
    EXPECT_EQ(db.read(1), nullptr) << c.what;
  }
  DataBase db;
  EXPECT_FATAL(db.open("NO_SUCH.DBF", 1, 0), "Error opening file NO_SUCH.DBF");
}

TEST(DataBase, WritersProduceReadableTables) {
  std::string dir = kvtest::fresh_dir("db_write");
  std::string src = dir + "/SRC.DBF";
  kvtest::write_file(src, kvtools::make_dbf(sample()));
  DataBase db(src.c_str(), 1, 1);
  auto out = [&](const char* name) { return dir + "/" + name; };

  ASSERT_TRUE(db.save(out("SAVE.DBF").c_str()));
  // The row holds just the 313 data bytes, without a deletion flag.
  std::string row(313, 'x');
  ASSERT_TRUE(db.save_append(row.data(), out("APPEND.DBF").c_str()));
  ASSERT_TRUE(db.save_without(1, out("WITHOUT.DBF").c_str()));
  // Only records 1 to 3 exist, so there is nothing to leave out and the call returns 0.
  EXPECT_EQ(db.save_without(4, out("NONE.DBF").c_str()), 0);
  ASSERT_TRUE(db.add_field("EXTRA", 'C', 4, out("ADDED.DBF").c_str()));
  ASSERT_TRUE(db.save_without_field("price", out("NOPRICE.DBF").c_str()));
  EXPECT_EQ(db.save_without_field("nothing", out("NONE.DBF").c_str()), 0);

  DataBase saved(out("SAVE.DBF").c_str(), 1, 1);
  EXPECT_EQ(saved.rec_count(), 3);
  EXPECT_EQ(saved.header_length(), 32u * 3 + 33);
  EXPECT_EQ(field(saved.read(2), 0, 4), "pear");
  auto bytes = kvtest::read_file(out("SAVE.DBF"));
  EXPECT_EQ(bytes.back(), 0x1A);
  // Index 129 + 314 = 443 is the flag of record 2, which was marked deleted in the source.
  EXPECT_EQ(bytes[saved.header_length() + 314], ' ');  // deletion flags come back blank

  DataBase appended(out("APPEND.DBF").c_str(), 1, 0);
  EXPECT_EQ(appended.rec_count(), 4);
  EXPECT_EQ(field(appended.read(4), 0, 3), "xxx");

  DataBase without(out("WITHOUT.DBF").c_str(), 0, 0);
  EXPECT_EQ(without.rec_count(), 2);
  EXPECT_EQ(field(without.read(1), 0, 4), "pear");

  DataBase added(out("ADDED.DBF").c_str(), 1, 1);
  EXPECT_EQ(added.field_count(), 4);
  // A new field goes behind the old 313 bytes, and existing records get blanks in it.
  EXPECT_EQ(added.field_offset("EXTRA"), 313);
  EXPECT_EQ(added.field_length("EXTRA"), 4);
  EXPECT_EQ(field(added.read(3), 0, 4), "plum");
  EXPECT_EQ(field(added.read(3), 313, 4), "    ");

  DataBase no_price(out("NOPRICE.DBF").c_str(), 1, 1);
  EXPECT_EQ(no_price.field_count(), 2);
  // Without the 7 bytes of price, 313 becomes 306 and NOTES moves from offset 13 to 6.
  EXPECT_EQ(no_price.rec_data_size(), 306);
  EXPECT_EQ(no_price.field_offset("NOTES"), 6);
  EXPECT_EQ(field(no_price.read(1), 6, 3), "red");

  DataBase one_record(src.c_str(), 0, 1);
  // One record at a time is not enough to write from, and neither is a table opened without
  // descriptors, as below.
  EXPECT_FATAL(one_record.save(out("X.DBF").c_str()), "Cannot write DataBase");
  DataBase no_descriptors(src.c_str(), 1, 0);
  EXPECT_FATAL(no_descriptors.save(out("X.DBF").c_str()), "Cannot write DataBase");
}

TEST(DataBase, CorpusTables) {
  std::string corpus = kvtest::corpus_dir();
  if (corpus.empty()) GTEST_SKIP() << "no corpus";
  struct Case {
    const char* file;
    i32 records;
    i32 fields;
  };
  const Case cases[] = {{"dbf/dbfread/people.dbf", 3, 2},
                        {"dbf/infused-dbf/dbase_03.dbf", 14, 31},
                        {"dbf/infused-dbf/dbase_83.dbf", 67, 15}};
  for (const Case& c : cases) {
    std::string p = corpus + "/" + c.file;
    // A corpus that lacks this table is no failure; the case is passed over.
    if (!std::filesystem::exists(p)) continue;
    for (int whole = 0; whole < 2; ++whole) {
      DataBase db(p.c_str(), whole, 1);
      EXPECT_EQ(db.rec_count(), c.records) << c.file;
      EXPECT_EQ(db.field_count(), c.fields) << c.file;
      EXPECT_NE(db.read(c.records), nullptr) << c.file;
      EXPECT_EQ(db.read(c.records + 1), nullptr) << c.file;
    }
  }
  // people.dbf: the last record is flagged deleted and still returned.
  std::string people = corpus + "/dbf/dbfread/people.dbf";
  if (std::filesystem::exists(people)) {
    DataBase db(people.c_str(), 1, 1);
    EXPECT_EQ(db.field_type("name"), 'C');
    EXPECT_EQ(db.field_length("NAME"), 16);
    auto bytes = kvtest::read_file(people);
    // Two whole records precede the third, so this index is its deletion flag.
    EXPECT_EQ(bytes[db.header_length() + 2 * db.record_length()], '*');
    EXPECT_EQ(field(db.read(3), 0, 11), "Deleted Guy");
    EXPECT_EQ(db.field_offset("BIRTHDATE"), 16);
  }
}

TEST(DataBase, StrangeButReadableTablesAreRewrittenInBounds) {
  std::string dir = kvtest::fresh_dir("db_strange");
  // Records without field bytes: every row is its deletion flag alone.
  DbfTable t;
  t.fields = {{"A", 'C', 1, 0}};
  t.records = {{{"x"}, false}, {{"y"}, false}, {{"z"}, false}};
  Bytes bytes = kvtools::make_dbf(t);
  // The descriptor still claims a 1-byte field, so a save that trusted it would go past the 1-byte
  // rows.
  bytes[10] = 1, bytes[11] = 0;  // record length 1
  std::string src = dir + "/FLAGS.DBF";
  kvtest::write_file(src, bytes);
  DataBase flags(src.c_str(), 1, 1);
  ASSERT_TRUE(flags.save((dir + "/FLAGS2.DBF").c_str()));
  DataBase saved((dir + "/FLAGS2.DBF").c_str(), 1, 1);
  EXPECT_EQ(saved.rec_count(), 3);
  EXPECT_EQ(saved.record_length(), 1u);

  // A field offset of 2^31 is no negative offset.
  bytes = kvtools::make_dbf(t);
  // The descriptor starts at 32 and its bytes 12 to 15 hold the offset, low byte first, giving
  // 0x80000000. As a signed number that would be negative and could be taken for "not found", so
  // the largest positive value is expected.
  bytes[32 + 12] = 0, bytes[32 + 13] = 0, bytes[32 + 14] = 0, bytes[32 + 15] = 0x80;
  src = dir + "/FAR.DBF";
  kvtest::write_file(src, bytes);
  DataBase far(src.c_str(), 1, 1);
  EXPECT_EQ(far.field_offset("A"), 0x7FFFFFFF);

  // The only field of an empty table taken away.
  t.records.clear();
  src = dir + "/EMPTY.DBF";
  kvtest::write_file(src, kvtools::make_dbf(t));
  DataBase empty(src.c_str(), 1, 1);
  ASSERT_TRUE(empty.save_without_field("A", (dir + "/NONE.DBF").c_str()));
  // There is no record 1 to leave out. The refused call must also leave NONE.DBF from the step
  // before alone, since that file is read back next with 0 fields.
  EXPECT_EQ(empty.save_without(1, (dir + "/NONE.DBF").c_str()), 0);
  DataBase none((dir + "/NONE.DBF").c_str(), 1, 1);
  EXPECT_EQ(none.rec_count(), 0);
  EXPECT_EQ(none.field_count(), 0);
}
