/*
 * Checks two kinds of archive with a name index, ResX and ResLx, through shared typed tests and a
 * few tests for one kind. Each test builds archive bytes with the matching writer, stores them in
 * a directory and opens them. Records are found by exact name, numbered from 1 in the order given
 * to the writer, and read into the archive's own memory, the shared scratch buffer or a caller's
 * buffer. Damaged bytes must make the open fatal.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/err.h"
#include "core/res_lx.h"
#include "core/res_x.h"
#include "core/scratch_buffer.h"
#include "lib/res_writer.h"
#include "support/test_support.h"

using kvtools::Bytes;
using kvtools::ResRecord;

namespace {

Bytes res_indexed_text(const std::string& s) { return Bytes(s.begin(), s.end()); }
std::string res_indexed_as_text(const u8* p, u32 n) {
  return p ? std::string(reinterpret_cast<const char*>(p), n) : "<null>";
}

std::string write_archive(const char* dir, const char* name, const Bytes& bytes) {
  std::string p = kvtest::fresh_dir(dir) + "/" + name;
  kvtest::write_file(p, bytes);
  return p;
}

// Picks the writer for the reader type at compile time, so a typed test builds the format its own
// reader expects. A type other than ResX gets the ResLx writer.
template <class Res>
Bytes make(const std::vector<ResRecord>& records) {
  if constexpr (std::is_same_v<Res, ResX>)
    return kvtools::make_res_x(records);
  else
    return kvtools::make_res_lx(records);
}

template <class Res>
class ResIndexedTest : public ::testing::Test {};
using ArchiveKinds = ::testing::Types<ResX, ResLx>;
TYPED_TEST_SUITE(ResIndexedTest, ArchiveKinds);

}  // namespace

TYPED_TEST(ResIndexedTest, RoundTripInEveryReadMode) {
  // Names out of order and differing only by case.
  std::vector<ResRecord> recs = {{"ZED", res_indexed_text("last name")},
                                 {"HEADER", res_indexed_text("upper")},
                                 {"header", res_indexed_text("lower")},
                                 {"EMPTY", {}},
                                 {"MID", res_indexed_text("m")}};
  std::string p = write_archive("res_round", "A.RES", make<TypeParam>(recs));
  for (int mode = 0; mode < 3; ++mode) {
    TypeParam res;
    res.open(p.c_str(), mode == 1, mode == 2);
    ASSERT_EQ(res.rec_count(), 5) << mode;
    for (size_t i = 0; i < recs.size(); ++i) {
      i32 n = res.find(recs[i].name.c_str());
      // The number is the record's place in recs plus 1, although the names are not sorted there.
      // This leaves 0 free to mean not found.
      ASSERT_EQ(n, i32(i + 1)) << recs[i].name;
      EXPECT_EQ(res.rec_size(n), recs[i].data.size());
      // In mode 2 another read would overwrite this data in the shared buffer, so it is compared
      // before the loop goes on.
      u8* data = res.read(n);
      ASSERT_NE(data, nullptr) << recs[i].name << " mode " << mode;
      EXPECT_EQ(res_indexed_as_text(data, res.rec_size(n)), std::string(recs[i].data.begin(), recs[i].data.end()));
    }
    // Both "HEADER" and "header" are stored, yet neither may match, as lookup respects case.
    EXPECT_EQ(res.find("Header"), 0);
    EXPECT_EQ(res.find("NOPE"), 0);
    // Five records make 1 to 5 the valid numbers, so 0 and 6 test both sides of the range.
    EXPECT_EQ(res.read(0), nullptr);
    EXPECT_EQ(res.read(6), nullptr);
    EXPECT_EQ(res.read_by_name("absent"), nullptr);
    EXPECT_EQ(res.size_by_name("ZED"), 9u);
    ASSERT_NE(res.index_entry(2), nullptr);
    EXPECT_STREQ(res.index_entry(2)->name, "HEADER");
    EXPECT_EQ(res.index_entry(6), nullptr);
    if (mode == 2) {
      EXPECT_EQ(res.read(1), scratch_buffer());
    }
    if (mode == 1) {
      EXPECT_FALSE(res.is_open());  // the file is closed, the data stays
      EXPECT_EQ(res_indexed_as_text(res.read_by_name("header"), 5), "lower");
    } else {
      u32 size = 0;
      // seek_name leaves the open file at the first byte of the record's data, so a plain read of
      // size bytes gets the whole record.
      File* f = res.seek_name("ZED", &size);
      ASSERT_NE(f, nullptr);
      EXPECT_EQ(size, 9u);
      char buf[9];
      ASSERT_TRUE(f->read(buf, 9));
      EXPECT_EQ(std::string(buf, 9), "last name");
      EXPECT_EQ(res.seek_name("zed", &size), nullptr);
    }
    char into[6] = {};
    // Skipping 5 of the 9 bytes in "last name" leaves 4, which just fit the stated room. The
    // terminator comes from the zeroed array, not from read_into.
    EXPECT_EQ(res.read_into("ZED", into, 4, 5), 1);
    EXPECT_EQ(std::string(into), "name");
    EXPECT_EQ(res.read_into("ZED", into, 3, 5), 0);  // too large for the buffer
    EXPECT_EQ(res.read_into("none", into, 6, 0), 0);
    res.close();
    EXPECT_FALSE(res.opened());
    // After close a lookup reports not found instead of searching the old index.
    EXPECT_EQ(res.find("ZED"), 0);
  }
}

TYPED_TEST(ResIndexedTest, EmptyArchive) {
  Bytes bytes = make<TypeParam>({});
  // Even with no records the index has one closing entry, so the sizes are a 2-byte count plus 13
  // bytes, or a 4-byte count plus 38.
  EXPECT_EQ(bytes.size(), (std::is_same_v<TypeParam, ResX> ? 2u + 13u : 4u + 38u));
  std::string p = write_archive("res_empty", "E.RES", bytes);
  for (int preload = 0; preload < 2; ++preload) {
    TypeParam res;
    res.open(p.c_str(), preload, 0);
    EXPECT_EQ(res.rec_count(), 0);
    EXPECT_EQ(res.find("HEADER"), 0);
    // The closing entry is not a record, so even an empty name must not find it.
    EXPECT_EQ(res.find(""), 0);
    EXPECT_EQ(res.read(1), nullptr);
  }
}

TYPED_TEST(ResIndexedTest, DamagedArchivesAreFatal) {
  Bytes good = make<TypeParam>({{"A", res_indexed_text("aaaa")}, {"B", res_indexed_text("bbbb")}});
  const size_t count = std::is_same_v<TypeParam, ResX> ? 2 : 4;
  const size_t entry = std::is_same_v<TypeParam, ResX> ? 13 : 38;
  // An entry is its name followed by a 4-byte offset, which puts the offset 9 bytes in for ResX
  // and 34 for ResLx.
  const size_t name = entry - 4;
  struct Case {
    const char* what;
    Bytes bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"no count", Bytes(good.begin(), good.begin() + 1)});
  // Two records need three index entries with the closing one, and this keeps only two.
  cases.push_back({"index cut short", Bytes(good.begin(), good.begin() + count + entry * 2)});
  cases.push_back({"records cut short", Bytes(good.begin(), good.end() - 1)});
  Bytes huge = good;
  // This is the count's top byte, so 2 becomes 0x7F02 in ResX and 0x7F000002 in ResLx: far too
  // large, but still positive.
  huge[count - 1] = 0x7F;  // a count far beyond the file
  cases.push_back({"count beyond the file", huge});
  Bytes backwards = good;
  // The low byte of the second offset becomes 255, beyond the whole file of 49 bytes for ResX or
  // 126 for ResLx.
  backwards[count + entry + name] = 0xFF;  // record 2 starts after record 3
  cases.push_back({"offsets out of order", backwards});
  Bytes inside = good;
  inside[count + name] = 1;  // record 1 inside the index
  cases.push_back({"record inside the index", inside});
  for (const Case& c : cases) {
    std::string p = write_archive("res_bad", "BAD.RES", c.bytes);
    TypeParam res;
    EXPECT_FATAL(res.open(p.c_str(), 0, 0), "BAD.RES");
    // A refused open must leave the object closed, not half filled with the bad index.
    EXPECT_FALSE(res.opened()) << c.what;
  }
  TypeParam res;
  EXPECT_FATAL(res.open("missing\\NOWHERE.RES", 0, 0), "Error opening file missing\\NOWHERE.RES");
}

TEST(ResX, NegativeCountIsFatal) {
  // The first two bytes read as -1 in a signed 16-bit count. Fifteen bytes are the size of an
  // empty archive, so the sign is at fault and not the length.
  std::string p = write_archive("resx_neg", "N.RES", Bytes{0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  ResX res;
  EXPECT_FATAL(res.open(p.c_str(), 0, 0), "damaged");
}

TEST(ResX, OwnBufferKeepsTheLastRecord) {
  // Both versions of the second record are four bytes long, so the index loaded from the first
  // file still fits the rewritten one.
  auto build = [](const char* second) {
    return kvtools::make_res_x(
        {{"ONE", res_indexed_text("1111")}, {"TWO", res_indexed_text(second)}, {"THREE", res_indexed_text("3333")}});
  };
  std::string p = write_archive("resx_cache", "C.RES", build("2222"));
  ResX res;
  res.open(p.c_str(), 0, 0);
  u8* first = res.read(2);
  EXPECT_EQ(res_indexed_as_text(first, 4), "2222");
  // The same file rewritten underneath: a cached record is not read again.
  kvtest::write_file(p, build("XXXX"));
  EXPECT_EQ(res.read(2), first);
  EXPECT_EQ(res_indexed_as_text(res.read(2), 4), "2222");
  // Reading another record replaces the one held, so the next read of record 2 goes back to the
  // file and sees the new text.
  res.read(3);
  EXPECT_EQ(res_indexed_as_text(res.read(2), 4), "XXXX");
}

TEST(ResX, SharedBufferLimitAndRedirect) {
  // One byte more than the shared buffer holds: the read must give null, not a shortened record.
  Bytes big(kScratchBufferSize + 1, 'b');
  std::string p =
      write_archive("resx_shared", "S.RES", kvtools::make_res_x({{"BIG", big}, {"SMALL", res_indexed_text("s")}}));
  ResX res;
  res.open(p.c_str(), 0, 1);
  EXPECT_EQ(res.read(1), nullptr);
  std::vector<u8> mine(kScratchBufferSize);
  set_scratch_buffer(mine.data());
  EXPECT_EQ(res.read(2), mine.data());
  EXPECT_EQ(mine[0], 's');
  // The redirect is global and mine ends with this test, so the default buffer has to be put back.
  set_scratch_buffer(nullptr);
  EXPECT_EQ(res.read(2), scratch_buffer());
}

TEST(ResLx, LongNamesAndWriterLimits) {
  // 33 characters and a terminator fill the 34-byte name field. One more must fail in lookup and
  // in the writer, rather than match a shortened name.
  std::string longest(33, 'n');
  std::string p =
      write_archive("reslx_long", "L.RES",
                    kvtools::make_res_lx({{longest, res_indexed_text("x")}, {"b.txt", res_indexed_text("y")}}));
  ResLx res;
  res.open(p.c_str(), 1, 0);
  EXPECT_EQ(res.find(longest.c_str()), 1);
  EXPECT_EQ(res.find((longest + "n").c_str()), 0);
  EXPECT_EQ(res.find("b.txt"), 2);

  EXPECT_THROW(kvtools::make_res_lx({{longest + "n", {}}}), std::runtime_error);
  // The 9-byte ResX name field holds eight characters and a terminator. The writer also refuses
  // repeated and empty names.
  EXPECT_THROW(kvtools::make_res_x({{"NINECHARS", {}}}), std::runtime_error);
  EXPECT_THROW(kvtools::make_res_x({{"A", {}}, {"A", {}}}), std::runtime_error);
  EXPECT_THROW(kvtools::make_res_x({{"", {}}}), std::runtime_error);
}

TEST(ResX, ManyRecordsFoundByBinarySearch) {
  std::vector<ResRecord> recs;
  for (int i = 0; i < 300; ++i) {
    char name[9];
    // 7919 shares no factor with 1000, so the 300 names are distinct but out of order: R000, R919,
    // R838 and so on.
    std::snprintf(name, sizeof name, "R%03d", (i * 7919) % 1000);
    recs.push_back({name, res_indexed_text(name)});
  }
  std::string p = write_archive("resx_many", "M.RES", kvtools::make_res_x(recs));
  ResX res;
  res.open(p.c_str(), 1, 0);
  for (size_t i = 0; i < recs.size(); ++i) {
    ASSERT_EQ(res.find(recs[i].name.c_str()), i32(i + 1)) << recs[i].name;
  }
  // "R" sorts before every stored name and "R9999" after them, so the search is tried past both
  // ends.
  EXPECT_EQ(res.find("R"), 0);
  EXPECT_EQ(res.find("R9999"), 0);
}
