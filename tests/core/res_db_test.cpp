/*
 * Checks reading of counted records from one file, by byte offset in three open modes and by
 * record number through a table of offsets. The writer's add returns the offsets that the reads
 * then use as keys.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/data_base.h"
#include "core/err.h"
#include "core/res_db.h"
#include "core/scratch_buffer.h"
#include "lib/dbf_writer.h"
#include "lib/res_writer.h"
#include "support/test_support.h"

using kvtools::Bytes;

namespace {
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }
// A null pointer becomes "<null>", so a failed read shows as a mismatch instead of a crash.
std::string as_text(const u8* p, u32 n) { return p ? std::string(reinterpret_cast<const char*>(p), n) : "<null>"; }
// Gives the offset as four raw bytes, low byte first. The list form keeps zero bytes, at which a C
// string would end.
std::string binary_offset(u32 v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
}  // namespace

TEST(ResDb, RecordsByOffsetInEveryMode) {
  kvtools::ResDbWriter w;
  u32 a = w.add(text("first"));
  u32 b = w.add(text("the second"));
  u32 c = w.add({});
  EXPECT_EQ(b, 4u + 5u);  // each record is its u32 count and its bytes
  std::string p = kvtest::fresh_dir("resdb_modes") + "/I_CUR.RES";
  kvtest::write_file(p, w.bytes());
  for (int mode = 0; mode < 3; ++mode) {
    ResDb db;
    // Mode 1 loads the whole file and closes it, mode 2 reads into the shared scratch buffer, and
    // mode 0 does neither.
    db.open(p.c_str(), mode == 1, mode == 2);
    EXPECT_EQ(as_text(db.read(b), 10), "the second") << mode;
    EXPECT_EQ(as_text(db.read(a), 5), "first") << mode;
    // An empty record is still a record, so its pointer must differ from the null of a failed
    // read.
    EXPECT_NE(db.read(c), nullptr);
    if (mode == 1) {
      EXPECT_EQ(db.last_size(), w.bytes().size());
      EXPECT_FALSE(db.is_open());
    } else {
      EXPECT_EQ(db.last_size(), 0u);
    }
    if (mode == 2) {
      EXPECT_EQ(db.read(a), scratch_buffer());
    }
    // An offset or a count that runs past the file is damage, not data.
    EXPECT_FATAL(db.read(u32(w.bytes().size()) - 2), "I_CUR.RES");
    // Starting one byte late takes the 'f' of "first" into the count, which then runs far past the
    // file.
    EXPECT_FATAL(db.read(a + 1), "I_CUR.RES");
  }
}

TEST(ResDb, IndexedThroughATable) {
  kvtools::ResDbWriter w;
  w.add(text("zero"));
  u32 one = w.add(text("one!"));
  std::string dir = kvtest::fresh_dir("resdb_index");
  kvtest::write_file(dir + "/DATA.RES", w.bytes());
  kvtools::DbfTable t;
  t.fields = {{"NAME", 'C', 2, 0}, {"OFFSET", 'C', 8, 0}};
  // The offset fills the first four of the field's eight characters, and the x's show that the
  // rest is ignored.
  t.records = {{{"a", binary_offset(one) + "xxxx"}, false}, {{"b", ""}, false}};
  kvtest::write_file(dir + "/INDEX.DBF", kvtools::make_dbf(t));

  DataBase index((dir + "/INDEX.DBF").c_str(), 1, 0);
  ResDb db;
  db.open_indexed((dir + "/DATA.RES").c_str(), &index, 2, 0);
  EXPECT_EQ(as_text(db.read_rec(1), 4), "one!");
  EXPECT_EQ(db.read_rec(2), nullptr);  // blank offset: no record
  EXPECT_EQ(db.read_rec(3), nullptr);
  ASSERT_EQ(db.seek_current(), 1);  // the current record is 1
  char buf[4];
  // ResDb::read takes an offset and hides the base read, so File:: is needed. The seek has already
  // passed the count.
  ASSERT_TRUE(db.File::read(buf, 4));
  EXPECT_EQ(std::string(buf, 4), "one!");
}
