// Bitmap sets: building from the interface package, the cache files and
// their validity, damaged caches, lookups and the package switching.
#include <cctype>
#include <filesystem>
#include <string>

#include "core/err.h"
#include "core/file.h"
#include "core/game_set.h"
#include "core/mem.h"
#include "core/misc.h"
#include "lib/archive_folder.h"
#include "lib/dbf_writer.h"
#include "platform/path.h"
#include "scene/bmp_res.h"
#include "ui/ui_test_util.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using kvtools::BmpSetRow;
using uitest::bmp_table;
using uitest::write_interfac;

namespace {

class BmpResTest : public uitest::FolderTest {
 protected:
  void SetUp() override {
    uitest::FolderTest::SetUp();
    blocks_ = mem.block_count();
  }
  void TearDown() override {
    set.release();
    for (const char* flag : {"GENBIN.SYS", "REGENBIN.SYS"}) std::remove(flag);
    uitest::FolderTest::TearDown();
    EXPECT_EQ(mem.block_count(), blocks_);  // sets loaded over sets leave nothing behind
  }
  // The package with the tables, and the package list read.
  void package(const std::vector<kvtools::SetTable>& tables, bool with_std = false) {
    write_interfac(tables, with_std);
    game_set.deinit();
    game_set.init();
  }
  static std::vector<u8> cache_bytes(const BmpRes& from) {
    ByteWriter w;
    from.write_cache(w);
    return w.bytes();
  }
  // The cache file's time set `seconds` after the package's.
  static void cache_time(const char* cache, int seconds) {
    fs::last_write_time(cache, fs::last_write_time("RESOURCE/INTERFAC.SET") + std::chrono::seconds(seconds));
  }

  BmpRes set;
  u32 blocks_ = 0;
};

const std::vector<BmpSetRow> kTopBar = {
    {"Close", "TOPBAR", 0, 0, 15, 15, 0, 16, 16},
    {"Money", "TOPBAR", 16, 0, 79, 19, 1, 64, 20},
    {"CLOSE", "OTHER", 1, 1, 2, 2, 0, 2, 2},  // a second image of the name
};

}  // namespace

TEST_F(BmpResTest, BuildsFromThePackageAndFindsIgnoringCase) {
  package({bmp_table("TOPBAR", kTopBar)});
  set.load("TOPBAR");
  ASSERT_TRUE(set.is_loaded());
  ASSERT_EQ(set.count, 3);
  const BmpImage* money = set.find("money");
  ASSERT_NE(money, nullptr);
  EXPECT_STREQ(money->texture, "TOPBAR");
  EXPECT_EQ(money->left, 16);
  EXPECT_EQ(money->bottom, 19);
  EXPECT_EQ(money->rotation, 1);
  EXPECT_EQ(money->width, 64);
  EXPECT_EQ(money->height, 20);
  EXPECT_EQ(set.find("cLoSe"), set.record(1));  // the first of two wins
  EXPECT_EQ(set.find("Clos"), nullptr);
  EXPECT_EQ(set.find(nullptr), nullptr);
  EXPECT_EQ(set.record(3)->texture, std::string("OTHER"));
  for (i32 i : {0, 4, -1}) EXPECT_EQ(set.record(i), nullptr) << i;
  // Nothing asked for a cache.
  EXPECT_FALSE(Misc::file_exists("RESOURCE\\BMP_TOPBAR.BIN"));
  set.release();
  EXPECT_FALSE(set.is_loaded());
  EXPECT_EQ(set.images, nullptr);
  EXPECT_EQ(set.find("Close"), nullptr);
}

// Hand-made tables: numbers after blanks, blank fields, names filling their
// fields, records shorter than the fields.
TEST_F(BmpResTest, FieldsAsTheTableHoldsThem) {
  kvtools::DbfTable full;
  full.fields = {
      {"NAME", 'C', 8, 0}, {"TEXTURE", 'C', 32, 0}, {"RECT", 'C', 16, 0}, {"ROT", 'C', 1, 0}, {"SIZE", 'C', 8, 0}};
  full.records = {{{"ABCDEFGH", std::string(32, 'T'), "  -1   7        ", " ", "  12   9"}, false},
                  {{"short", "tex", "   3"}, false}};
  kvtools::DbfTable narrow;
  narrow.fields = {{"NAME", 'C', 8, 0}, {"TEXTURE", 'C', 10, 0}};
  narrow.records = {{{"tiny", "cut"}, false}};
  package({{"HANDMADE", kvtools::make_dbf(full)}, {"NARROW", kvtools::make_dbf(narrow)}});

  set.load("HANDMADE");
  ASSERT_EQ(set.count, 2);
  const BmpImage& a = set.images[0];
  EXPECT_STREQ(a.name, "ABCDEFGH");
  EXPECT_EQ(std::string(a.texture), std::string(32, 'T'));
  EXPECT_EQ(a.left, -1);
  EXPECT_EQ(a.top, 7);
  EXPECT_EQ(a.right, 0);
  EXPECT_EQ(a.bottom, 0);
  EXPECT_EQ(a.rotation, 0);
  EXPECT_EQ(a.width, 12);
  EXPECT_EQ(a.height, 9);
  EXPECT_EQ(set.images[1].left, 3);

  set.load("NARROW");
  ASSERT_EQ(set.count, 1);
  EXPECT_STREQ(set.images[0].texture, "cut");
  EXPECT_EQ(set.images[0].width, 0);
}

TEST_F(BmpResTest, EmptyTableGivesALoadedSetAndAHeaderOnlyCache) {
  package({bmp_table("DEMO", {})});
  kvtest::write_file("GENBIN.SYS", {});
  set.load("DEMO");
  EXPECT_TRUE(set.is_loaded());
  EXPECT_EQ(set.count, 0);
  EXPECT_EQ(set.images, nullptr);
  const std::vector<u8> cache = kvtest::read_file("RESOURCE/BMP_DEMO.BIN");
  EXPECT_EQ(cache, (std::vector<u8>{1, 0, 0, 0, 0, 0, 0, 0, 0}));

  BmpRes back;
  FileMem f;
  f.open_mem(cache.data(), u32(cache.size()));
  EXPECT_EQ(back.read_cache(f), 1);
  EXPECT_TRUE(back.is_loaded());
  EXPECT_EQ(back.count, 0);
  EXPECT_EQ(back.images, nullptr);
}

// A cache as new as the package is read instead of the table; one a second
// older is rebuilt, and so is every cache while REGENBIN.SYS exists.
TEST_F(BmpResTest, CacheTimesDecide) {
  package({bmp_table("TOPBAR", kTopBar)});
  BmpRes other;
  other.loaded = 1;
  other.count = 1;
  other.images = static_cast<BmpImage*>(mem.add_clear(BmpImage::kSize, "test", __LINE__));
  std::strcpy(other.images[0].name, "CACHED");
  kvtest::write_file("RESOURCE/BMP_TOPBAR.BIN", cache_bytes(other));

  cache_time("RESOURCE/BMP_TOPBAR.BIN", 0);
  EXPECT_TRUE(BmpRes::cache_is_valid("TOPBAR"));
  set.load("TOPBAR");
  ASSERT_EQ(set.count, 1);
  EXPECT_STREQ(set.images[0].name, "CACHED");

  cache_time("RESOURCE/BMP_TOPBAR.BIN", -1);
  EXPECT_FALSE(BmpRes::cache_is_valid("TOPBAR"));
  set.load("TOPBAR");
  EXPECT_EQ(set.count, 3);
  // Without GENBIN.SYS the old cache stays as it was.
  EXPECT_EQ(kvtest::read_file("RESOURCE/BMP_TOPBAR.BIN"), cache_bytes(other));

  cache_time("RESOURCE/BMP_TOPBAR.BIN", 5);
  kvtest::write_file("REGENBIN.SYS", {});
  kvtest::write_file("GENBIN.SYS", {});
  EXPECT_FALSE(BmpRes::cache_is_valid("TOPBAR"));
  set.load("TOPBAR");
  EXPECT_EQ(set.count, 3);
  const std::vector<u8> rewritten = kvtest::read_file("RESOURCE/BMP_TOPBAR.BIN");
  EXPECT_EQ(rewritten, cache_bytes(set));
  ASSERT_EQ(rewritten.size(), BmpRes::kHeaderSize + 3 * BmpImage::kSize);
  EXPECT_EQ(rewritten[0], 1);
  EXPECT_EQ(rewritten[1], 3);
  FileMem f;
  f.open_mem(rewritten.data(), u32(rewritten.size()));
  EXPECT_TRUE(set.cache_matches(f));
  EXPECT_FALSE(other.cache_matches(f));

  EXPECT_FALSE(BmpRes::cache_is_valid("NOSUCH"));
}

// Damaged caches count as out of date: the set comes from the package and
// GENBIN.SYS puts a good cache in their place. No read goes past the end.
TEST_F(BmpResTest, DamagedCachesAreRebuilt) {
  package({bmp_table("TOPBAR", kTopBar)});
  BmpRes good;
  good.load("TOPBAR");
  const std::vector<u8> whole = cache_bytes(good);
  auto with = [&](size_t size, u8 loaded, i32 count) {
    std::vector<u8> b(whole.begin(), whole.begin() + std::min(size, whole.size()));
    b.resize(size, 0);
    if (size >= 1) b[0] = loaded;
    if (size >= 5) le::put(&b[1], count);
    return b;
  };
  struct Case {
    const char* what;
    std::vector<u8> bytes;
  };
  const Case cases[] = {
      {"one and a half records", with(BmpRes::kHeaderSize + BmpImage::kSize * 3 / 2, 1, 3)},
      {"shorter than its header", with(4, 1, 0)},
      {"empty", {}},
      {"negative count", with(BmpRes::kHeaderSize, 1, -1)},
      {"huge count", with(whole.size(), 1, 0x7FFFFFFF)},
      {"loaded byte 0", with(whole.size(), 0, 3)},
      {"loaded byte 2", with(whole.size(), 2, 3)},
  };
  kvtest::write_file("GENBIN.SYS", {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kvtest::write_file("RESOURCE/BMP_TOPBAR.BIN", c.bytes);
    cache_time("RESOURCE/BMP_TOPBAR.BIN", 0);
    ASSERT_TRUE(BmpRes::cache_is_valid("TOPBAR"));
    BmpRes read;
    FileMem f;
    f.open_mem(c.bytes.data(), u32(c.bytes.size()));
    EXPECT_EQ(read.read_cache(f), 0);
    EXPECT_FALSE(read.is_loaded());
    set.load("TOPBAR");
    EXPECT_EQ(set.count, 3);
    EXPECT_STREQ(set.images[1].name, "Money");
    EXPECT_EQ(kvtest::read_file("RESOURCE/BMP_TOPBAR.BIN"), whole);
  }
}

TEST_F(BmpResTest, CacheNamesEndWithTheirFields) {
  std::vector<u8> bytes(BmpRes::kHeaderSize + BmpImage::kSize, 'X');
  bytes[0] = 1;
  le::put(&bytes[1], i32(1));
  BmpRes read;
  FileMem f;
  f.open_mem(bytes.data(), u32(bytes.size()));
  ASSERT_EQ(read.read_cache(f), 1);
  EXPECT_EQ(std::string(read.images[0].name), std::string(8, 'X'));
  EXPECT_EQ(std::string(read.images[0].texture), std::string(32, 'X'));
  EXPECT_EQ(read.find("XXXXXXXX"), &read.images[0]);
}

TEST_F(BmpResTest, WriteCacheToAnOpenFile) {
  package({bmp_table("TOPBAR", kTopBar)});
  set.load("TOPBAR");
  {
    File out;
    out.create("RESOURCE\\BMP_TOPBAR.BIN");
    EXPECT_EQ(set.write_cache(out), 1);
  }
  EXPECT_EQ(kvtest::read_file("RESOURCE/BMP_TOPBAR.BIN"), cache_bytes(set));
}

// A cache that cannot be written leaves the set loaded from the package.
TEST_F(BmpResTest, UnwritableCacheIsNotFatal) {
  package({bmp_table("TOPBAR", kTopBar)});
  fs::create_directories("RESOURCE/BMP_TOPBAR.BIN");
  kvtest::write_file("GENBIN.SYS", {});
  set.load("TOPBAR");
  EXPECT_TRUE(set.is_loaded());
  EXPECT_EQ(set.count, 3);
  EXPECT_TRUE(fs::is_directory("RESOURCE/BMP_TOPBAR.BIN"));
}

// Building switches to INTERFAC and back to the package that was open, or
// closes INTERFAC again when none was.
TEST_F(BmpResTest, PackageSwitching) {
  package({bmp_table("TOPBAR", kTopBar)}, true);
  const i16 std_set = game_set.find_set("STD");
  const i16 interfac = game_set.find_set("INTERFAC");
  ASSERT_NE(std_set, 0);
  ASSERT_NE(interfac, 0);

  game_set.open_set(std_set);
  set.load("TOPBAR");
  EXPECT_EQ(set.count, 3);
  EXPECT_TRUE(game_set.set_open());
  EXPECT_EQ(game_set.active_set(), std_set);
  EXPECT_EQ(game_set.open_db("ONE")->rec_count(), 1);

  game_set.close_set();
  set.load("TOPBAR");
  EXPECT_FALSE(game_set.set_open());

  game_set.open_set(interfac);
  set.load("TOPBAR");
  EXPECT_TRUE(game_set.set_open());
  EXPECT_EQ(game_set.active_set(), interfac);

  // A new package list moves INTERFAC; the index found before is not used.
  kvtools::DbfTable t{{{"V", 'C', 1, 0}}, {}};
  kvtest::write_file("RESOURCE/ABC.SET", kvtools::make_set("ABC", "First", {{"ONE", kvtools::make_dbf(t)}}));
  game_set.deinit();
  game_set.init();
  ASSERT_EQ(game_set.find_set("INTERFAC"), interfac + 1);
  set.load("TOPBAR");
  EXPECT_EQ(set.count, 3);
}

TEST_F(BmpResTest, MissingPackageOrTableIsFatal) {
  kvtools::DbfTable t{{{"V", 'C', 1, 0}}, {}};
  kvtest::write_file("RESOURCE/STD.SET", kvtools::make_set("STD", "Standard", {{"ONE", kvtools::make_dbf(t)}}));
  game_set.init();
  EXPECT_FATAL(set.load("TOPBAR"), "RESOURCE\\INTERFAC.SET");
  EXPECT_FALSE(set.is_loaded());

  package({bmp_table("TOPBAR", kTopBar)});
  EXPECT_FATAL(set.load("MISSING"), "Error Loading MISSING");
}

// The demo data holds every set the game loads, so loading never stops on
// a missing table.
TEST_F(BmpResTest, DemoPackageHoldsEveryGameSet) {
  const std::string source = kvtest::source_dir();
  const fs::path folder = fs::path(source) / "content" / "RESOURCE" / "INTERFAC.SET.d";
  if (!fs::is_directory(folder)) GTEST_SKIP() << "no content folder";
  std::vector<kvtools::OutputFile> atlases;
  kvtest::write_file("RESOURCE/INTERFAC.SET", kvtools::pack_set_folder(folder, "INTERFAC", &atlases));
  game_set.init();
  const char* const sets[] = {
      "PROGRESS", "LFLARE",   "RECIPGEN", "RECIPREV", "INGRPREV", "POPUPWIN", "FOODMENU", "GAMEOPTI", "BEVERIN",
      "CHEFASS",  "SUPPLIST", "MAINMENU", "SELCMP",   "TOPBAR",   "BOTBAR",   "CHEF",     "CHEFHLST", "CUSTOM",
      "RESTPANE", "MINIMAP",  "ADVENT",   "CFACE",    "CFACES",   "CHEFPORT", "ENDMONTH", "OPMENU",   "REPORT",
      "REPOMANA", "REPOLIST", "REPOREPO", "REPOGOAL", "INTERIN",  "WINLOSIN", "BEVEPREV", "CLOSEIN",  "TIPSIN",
      "BINGREIN", "BUILBDIN", "BUILFCIN", "BUILIPIN", "BUILRRIN", "UGEXTIN",  "MESSAGIN", "TUTORIN",  "IDETAIIN",
      "PERFIN",   "GAMEOPEX", "DLGSYS",   "PLACEV",   "CCSTEP1",  "CCCOOKS",  "CCSCORE",  "CCWINLOS", "CCWLCHEF",
      "CCMGAME1", "CCMGAME2", "CCMGAME3", "CCMGAME4", "CCMGAME5", "SANDBOXP", "OFFERFD",  "CUST4DLG", "CUST4SEL",
      "CREDITS0", "DEMO",     "TILEGAME", "ITEMPREV"};
  static_assert(sizeof sets / sizeof sets[0] == 67);
  for (const char* name : sets) {
    set.load(name);
    EXPECT_TRUE(set.is_loaded()) << name;
    // The images on the set's own texture have their atlas.
    bool atlas = false;
    for (const kvtools::OutputFile& a : atlases) atlas = atlas || a.name == std::string(name) + ".TGA";
    for (i32 i = 1; i <= set.count; ++i) {
      if (std::string(set.record(i)->texture) == name) {
        EXPECT_TRUE(atlas) << name << " " << set.record(i)->name;
      }
    }
    // The lookup answers as the plain walk over every record does, for each
    // name in other cases, cut short and run on.
    const auto plain = [&](const std::string& wanted) -> const BmpImage* {
      for (i32 i = 1; i <= set.count; ++i)
        if (plat::names_equal_nocase(set.record(i)->name, wanted)) return set.record(i);
      return nullptr;
    };
    for (i32 i = 1; i <= set.count; ++i) {
      std::string n = set.record(i)->name, upper = n, lower = n;
      for (char& c : upper) c = char(std::toupper(u8(c)));
      for (char& c : lower) c = char(std::tolower(u8(c)));
      for (const std::string& w : {n, upper, lower, n.substr(0, n.size() / 2), n + "x", std::string()})
        EXPECT_EQ(set.find(w.c_str()), plain(w)) << name << " " << w;
    }
  }
}
