// The exterior upgrade items: columns, names resolved in the second pass,
// rating scale, per-kind totals, maintenance, and the UPITEM.BIN cache.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "game/table_fixture.h"
#include "game/tables/firm_res.h"
#include "game/tables/firm_upgrade_item_res.h"
#include "game/tables/game_play_res.h"
#include "platform/bytes.h"
#include "platform/file_io.h"

namespace {

using tabletest::TablesTest;

// Each row below must give its fields in this column order. An empty field still needs its comma,
// which is why the rows end in runs of them.
constexpr const char* kUpgradeHeader =
    "CODE:C:12,MODEL:C:20,SKIP1:C:96,DESC:C:48,FIRM:C:8,STOREY:C:2,DRAW:C:1,SKIP2:C:1,DEFAULT:N:1,BASE:N:8:2,"
    "STYLE1:N:1,STYLE2:N:1,RATING:N:3,REPLACED:C:20,REL1:C:20,REL2:C:20,REL3:C:20,REL4:C:20,REL5:C:20\n";

// The second row names a later one (pass 2 sees every record); the third
// has no description and takes the first of its code's.
const std::string kUpgradeRows =
    "AWNING,AWNING_A,,Striped awning,STEAK,gf,Y,,0,200.00,1,2,7,,SIGN_B,,,,\n"
    "SIGN,SIGN_A,,Small sign,FRENCH,FF,N,,1,100.00,3,4,0,SIGN_B,AWNING_A,,,,\n"
    "AWNING,AWNING_B,,,STEAK,rf,Y,,x,50.00,1,1,0,,,,,,\n"
    "SIGN,SIGN_B,,Large sign,NOSUCH,xx,N,,0,0.00,0,0,0,,,,,,\n";

// Holds four small items in memory until load(), so a test can put other rows in csv first. Record
// ids count from 1 in row order: AWNING_A is 1, SIGN_A 2, AWNING_B 3 and SIGN_B 4.
class UpgradeItemTest : public TablesTest {
 protected:
  // The base set-up comes first, and these rows then replace what csv holds under FUPGRADE.
  void SetUp() override {
    TablesTest::SetUp();
    csv["FUPGRADE"] = std::string(kUpgradeHeader) + kUpgradeRows;
  }
  // The tables are global objects, so they are emptied here before the base cleans up. Otherwise
  // one test's items and constants would still be loaded in the next.
  void TearDown() override {
    firm_upgrade_item_res.deinit();
    game_play_res.release();
    TablesTest::TearDown();
  }
  // The firm codes must be ready before the items, because the FIRM column is turned into a firm
  // number while the items load.
  void load() {
    write_set();
    firm_res.init_code();
    firm_upgrade_item_res.init();
  }
  // Returns the table's own record rather than a copy, so use it only while the table stays
  // loaded.
  const FirmUpgradeItem& item(const char* model) {
    return firm_upgrade_item_res[firm_upgrade_item_res.search_by_model_name(model)];
  }
};

TEST_F(UpgradeItemTest, ColumnsNamesAndRatings) {
  load();
  ASSERT_EQ(firm_upgrade_item_res.record_count(), 4);
  const FirmUpgradeItem& a = item("awning_a");  // names compare without regard to case
  EXPECT_EQ(a.id, 1);
  EXPECT_STREQ(a.code, "AWNING");
  EXPECT_STREQ(a.description, "Striped awning");
  EXPECT_EQ(a.firm_kind, firm_res.search("STEAK"));
  // The storey codes are read without regard to case: gf gives 1, FF 2 and rf 3.
  EXPECT_EQ(a.storey, 1);
  EXPECT_EQ(a.draw_flag, 1);
  EXPECT_EQ(a.default_digit, 0);
  EXPECT_EQ(a.style1, 1);
  EXPECT_EQ(a.style2, 2);
  // BASE is scaled so that the largest in the table becomes 100: 200 of 200 gives 100, 100 gives
  // 50 and 50 gives 25. The 7 in this row's RATING column is replaced.
  EXPECT_EQ(a.rating, 100);  // the largest base value
  EXPECT_EQ(a.related[0], firm_upgrade_item_res.search_by_model_name("SIGN_B"));
  // An empty name gives 0, which cannot be a record because ids start at 1.
  EXPECT_EQ(a.related[1], 0);

  const FirmUpgradeItem& s = item("SIGN_A");
  EXPECT_EQ(s.storey, 2);
  EXPECT_EQ(s.default_digit, 1);
  EXPECT_EQ(s.rating, 50);  // half of it
  // SIGN_B is the fourth row, so this name could only be resolved once the later rows were in.
  EXPECT_EQ(s.replaced, 4);
  EXPECT_EQ(s.related[0], 1);

  const FirmUpgradeItem& b = item("AWNING_B");
  EXPECT_STREQ(b.description, "Striped awning");  // the first AWNING's
  EXPECT_EQ(b.storey, 3);
  EXPECT_EQ(b.rating, 25);
  const FirmUpgradeItem& unknown = item("SIGN_B");
  // A firm code that is not found gives -1, whereas an item that is not found gives 0.
  EXPECT_EQ(unknown.firm_kind, -1);
  // The row's xx is none of the known storey codes.
  EXPECT_EQ(unknown.storey, 0);
  EXPECT_STREQ(unknown.description, "Large sign");

  // Totals per restaurant kind; the unknown kind counts nowhere.
  EXPECT_EQ(firm_upgrade_item_res.kind_total(firm_res.search("STEAK")), 125);
  // The totals add up ratings: STEAK has 100 + 25 = 125, and FRENCH has only SIGN_A's 50.
  EXPECT_EQ(firm_upgrade_item_res.kind_total(firm_res.search("FRENCH")), 50);
  // Two records share the code SIGN, and the search gives the first of them, id 2.
  EXPECT_EQ(firm_upgrade_item_res.search_by_code("sign"), 2);
  EXPECT_EQ(firm_upgrade_item_res.search_by_code("NOSUCH"), 0);

  // With a BASE of 200 and a MAINCON2 of 0.5 the cost is 100. Working from the rating of 100 would
  // give 50.
  const std::string constants = "{MAINTAIN}\n[MAINCON2]0.5\n~";
  game_play_res.parse(constants.data(), u32(constants.size()), "TEST");
  EXPECT_FLOAT_EQ(a.maintenance_cost(), 100.0f);

  firm_upgrade_item_res.process_models();
  EXPECT_EQ(firm_upgrade_item_res.model_cursor(), 1);  // four records: round and back
}

// The demo's items: an item that replaces another on installing replaces
// one of its own restaurant kind, which alone can carry both.
TEST_F(UpgradeItemTest, DemoItemsReplaceOnlyItemsOfTheirOwnKind) {
  // Replaces the whole map, including the four rows from SetUp, so it has to come before load().
  csv = tabletest::demo_csv();
  load();
  ASSERT_GT(firm_upgrade_item_res.record_count(), 10);
  i32 replacing = 0;
  for (i32 id = 1; id <= firm_upgrade_item_res.record_count(); ++id) {
    const FirmUpgradeItem& u = firm_upgrade_item_res[id];
    // 0 means that the item replaces nothing.
    if (!u.replaced) continue;
    ++replacing;
    EXPECT_EQ(u.firm_kind, firm_upgrade_item_res[u.replaced].firm_kind)
        << u.model_name << " replaces " << firm_upgrade_item_res[u.replaced].model_name;
  }
  // Without this the test would also pass on a table where no item replaces another.
  EXPECT_GT(replacing, 0);
}

TEST_F(UpgradeItemTest, AllZeroBaseValuesKeepTheTablesRatings) {
  // The largest BASE is 0, so there is nothing to scale by and the RATING column's 42 stands.
  csv["FUPGRADE"] = std::string(kUpgradeHeader) + "A,A,,,STEAK,gf,N,,0,0,1,1,42,,,,,,\n";
  load();
  EXPECT_EQ(firm_upgrade_item_res[1].rating, 42);
}

// Adds a cache image that can be told from the table, and control over whether the cache is newer
// or older than the package.
class UpgradeCacheTest : public UpgradeItemTest {
 protected:
  static constexpr const char* kPath = "RESOURCE/UPITEM.BIN";
  // The cache of the loaded table with item 1's rating changed, so that a
  // read of it shows.
  std::vector<u8> marked_image() {
    // The table gives item 1 a rating of 100, so a 77 after init() can only have come from the
    // cache. The totals are not updated to match, and the rating is put back once the image is
    // written.
    firm_upgrade_item_res[1].rating = 77;
    ByteWriter w;
    firm_upgrade_item_res.write_cache(w);
    firm_upgrade_item_res[1].rating = 100;
    return w.bytes();
  }
  // The cache's time is set from the package's own time, so the result does not depend on the
  // clock. The default age of 0 makes the cache 5 seconds newer, and an age of 10 makes it 5
  // seconds older.
  void put_cache(const std::vector<u8>& bytes, int age_seconds = 0) {
    kvtest::write_file(kPath, bytes);
    const auto set_time = std::filesystem::last_write_time("RESOURCE/STD.SET");
    std::filesystem::last_write_time(kPath, set_time + std::chrono::seconds(5 - age_seconds));
  }
};

TEST_F(UpgradeCacheTest, WrittenWithTheFlagAndReadWhileCurrent) {
  // An empty file is enough, as its presence is the flag that makes load() write the cache.
  kvtest::write_file("GENBIN.SYS", {});
  load();
  ASSERT_TRUE(std::filesystem::exists(kPath));
  EXPECT_TRUE(firm_upgrade_item_res.verify_cache(FirmUpgradeItemRes::kCacheFile));
  std::vector<u8> bytes;
  ASSERT_TRUE(plat::read_whole_file(FirmUpgradeItemRes::kCacheFile, bytes));
  // The file is the header, four fixed-size records, a 4-byte count of totals and then 4 bytes for
  // each firm kind.
  ASSERT_EQ(bytes.size(),
            FirmUpgradeItemRes::kHeaderSize + 4 * FirmUpgradeItem::kSize + 4 + 4 * size_t(firm_res.count()));
  // The header keeps the record count as 16 bits at offset 4 and the loaded flag at offset 10.
  EXPECT_EQ(le::i16_at(&bytes[4]), 4);
  EXPECT_EQ(bytes[10], 1);
  // The init() calls below run without the flag.
  std::filesystem::remove("GENBIN.SYS");

  put_cache(marked_image());
  firm_upgrade_item_res.init();
  EXPECT_EQ(firm_upgrade_item_res[1].rating, 77);
  EXPECT_STREQ(firm_upgrade_item_res[3].description, "Striped awning");
  // The stored totals are used as they are: adding up the marked ratings would give 77 + 25 = 102.
  EXPECT_EQ(firm_upgrade_item_res.kind_total(firm_res.search("STEAK")), 125);

  put_cache(marked_image(), 10);  // older than the package
  firm_upgrade_item_res.init();
  EXPECT_EQ(firm_upgrade_item_res[1].rating, 100);
}

TEST_F(UpgradeCacheTest, ADamagedOrStaleCacheLoadsTheTable) {
  load();
  const std::vector<u8> good = marked_image();
  const size_t totals = FirmUpgradeItemRes::kHeaderSize + 4 * FirmUpgradeItem::kSize;
  // Copies the good image and overwrites bytes from the given offset. The patch must fit inside
  // the image, as nothing here extends it.
  const auto with = [&](size_t at, std::vector<u8> bytes) {
    std::vector<u8> out = good;
    for (size_t i = 0; i < bytes.size(); ++i) out[at + i] = bytes[i];
    return out;
  };
  // Each case spoils one thing. The bytes 0xFE, 0xFF read as a 16-bit count of -2, and item 5 lies
  // just past the four records. The offsets after kHeaderSize fall in the first record.
  const struct {
    const char* what;
    std::vector<u8> bytes;
  } cases[] = {
      {"short", std::vector<u8>(good.begin(), good.end() - 1)},
      {"header only", std::vector<u8>(good.begin(), good.begin() + FirmUpgradeItemRes::kHeaderSize)},
      {"negative count", with(4, {0xFE, 0xFF})},
      {"count beyond the file", with(4, {9, 0})},
      {"loaded flag not 1", with(10, {0})},
      {"totals count differs from FIRM", with(totals, {u8(firm_res.count() + 1)})},
      {"restaurant kind beyond FIRM", with(FirmUpgradeItemRes::kHeaderSize + 85, {0x40, 0})},
      {"replaced item outside the table", with(FirmUpgradeItemRes::kHeaderSize + 102, {5, 0})},
      {"related item outside the table", with(FirmUpgradeItemRes::kHeaderSize + 104, {0xFF, 0xFF})},
      {"texture effect outside the effects", with(FirmUpgradeItemRes::kHeaderSize + 114, {1, 0, 0, 0})},
  };
  // put_cache makes each image newer than the package, so its age is no reason to refuse it. A
  // rating of 77 would mean that the damaged cache had been taken.
  for (const auto& c : cases) {
    put_cache(c.bytes);
    firm_upgrade_item_res.init();
    EXPECT_EQ(firm_upgrade_item_res.record_count(), 4) << c.what;
    EXPECT_EQ(firm_upgrade_item_res[1].rating, 100) << c.what;
  }
  // The same count with other totals does not verify.
  put_cache(with(totals + 4, {0x55}));
  // Only the low byte of the first total differs. The totals here are 125, 50 or 0, so 0x55 (85)
  // cannot match by chance.
  EXPECT_FALSE(firm_upgrade_item_res.verify_cache(FirmUpgradeItemRes::kCacheFile));
}

}  // namespace
