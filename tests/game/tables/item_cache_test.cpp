// The item cache RESOURCE\ITEM.BIN: what it holds, when it stands in for
// the tables, and that a damaged one is rebuilt from them.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/misc.h"
#include "game/tables/item_fixture.h"
#include "lib/res_writer.h"
#include "platform/bytes.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Turns the loaded item tables into a cache image, reads it back, and then ages or damages it to
// see when the game falls back to the tables. The image is a header followed by the types,
// classes, dishes and items. These are the fixed record sizes in bytes; only an item record is
// followed by more, its lists and its mask. The tests add the sizes up to patch single fields, so
// a change of the format must be followed here.
constexpr size_t kCacheHeader = 83, kCacheType = 101, kCacheClass = 44, kCacheDish = 12, kCacheItem = 248;

class ItemCacheTest : public itemtest::ItemTablesTest {
 protected:
  void SetUp() override {
    ItemTablesTest::SetUp();
    // The script archive counts as a source of the cache, and a missing source makes the cache
    // stale. An empty archive is enough to have the file there.
    kvtest::write_file("RESOURCE/PSCRIPT.RES", kvtools::make_res_lx({}));
  }
  // The tables with a theme list, a supplier list and a mask to carry.
  void load_full() {
    item_res.init();
    counter_ = item_res.search_item("COUNTER1");
    // Masks are otherwise read on the first question about a cell, and the image would then carry
    // none.
    item_res[counter_].load_layout();
    item_res[counter_].add_supplier(3);
    item_res[counter_].add_supplier(5);
    // A failed assertion in a helper leaves only the helper; the calling test would still go on.
    ASSERT_TRUE(item_res[counter_].has_layout());
    ASSERT_GT(item_res[item_res.search_item("PLANT1")].theme_count(), 0);
  }
  // Where item `id`'s record starts in the image of the loaded tables.
  static size_t item_at(i32 id) {
    // Everything ahead of the items has a fixed size per record, so the counts alone give the
    // start of item 1.
    size_t at = kCacheHeader + kCacheType * item_res.type_count() + kCacheClass * item_res.class_count() +
                kCacheDish * item_res.dish_count();
    for (i32 n = 1; n < id; ++n) {
      const ItemInfo& r = item_res[n];
      // A list entry takes 2 bytes and a mask cell 1. COUNTER1 with two suppliers, no themes and a
      // mask of 3 by 2 cells takes 248 + 4 + 6 = 258 bytes.
      at += kCacheItem + 2 * (r.theme_count() + r.suppliers.size()) + (r.has_layout() ? r.layout.size() : 0);
    }
    return at;
  }
  static void age(const char* path, std::chrono::seconds ago) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - ago);
  }
  // The cache written by the game with sources older than it.
  void write_fresh_cache(const std::vector<u8>& image) {
    // The cache gets the present time and the sources lie 100 seconds back, a gap wide enough not
    // to hang on the resolution of file times.
    kvtest::write_file("RESOURCE/ITEM.BIN", image);
    for (const char* source : {"RESOURCE/STD.SET", "RESOURCE/ITEMLAYOUT.RES", "RESOURCE/PSCRIPT.RES"})
      age(source, 100s);
  }

  i16 counter_ = 0;
};

TEST_F(ItemCacheTest, WrittenAndReadBackTheTablesAreTheSame) {
  load_full();
  const std::vector<u8> image = item_res.write_cache();
  // One past the last item is the end of the image. This equality also proves the sizes on which
  // every patched offset below rests.
  EXPECT_EQ(image.size(), item_at(item_res.count() + 1));
  EXPECT_EQ(le::i32_at(image.data()), item_res.count());
  EXPECT_EQ(le::i32_at(image.data() + 4), item_res.type_count());
  EXPECT_EQ(le::i32_at(image.data() + 8), 22);
  EXPECT_EQ(le::i32_at(image.data() + 12), item_res.count());  // capacity = count
  for (size_t ref : {16u, 20u, 24u, 32u}) EXPECT_EQ(le::u32_at(image.data() + ref), 1u) << ref;
  EXPECT_EQ(le::u32_at(image.data() + 28), 0u);  // the archive
  EXPECT_EQ(le::i32_at(image.data() + 36), item_res.dish_count());
  EXPECT_EQ(image[78], 1);
  const size_t counter = item_at(counter_);
  EXPECT_STREQ(reinterpret_cast<const char*>(image.data() + counter + 6), "COUNTER1");
  EXPECT_EQ(le::i16_at(image.data() + counter + 220), 2);   // suppliers
  EXPECT_EQ(le::u32_at(image.data() + counter + 243), 1u);  // the mask follows
  // 248 bytes of record, 4 of supplier ids, then cell 2. The mask is stored from column 0 up, so
  // its first row reads "XXO".
  EXPECT_EQ(image[counter + kCacheItem + 4 + 2], 'O');      // (2, 0), after the supplier list

  kvtest::write_file("ITEM.BIN", image);
  EXPECT_TRUE(item_res.cache_matches("ITEM.BIN"));
  // A table of its own, so that the answers come from the image and not from the global tables.
  ItemRes copy;
  ASSERT_TRUE(copy.read_cache(image.data(), image.size()));
  EXPECT_EQ(copy.count(), item_res.count());
  const ItemInfo& c = copy[counter_];
  ASSERT_TRUE(c.has_layout());
  EXPECT_EQ(c.layout_looked_up, 1);
  EXPECT_EQ(std::string(c.layout.begin(), c.layout.end()), "XXOXXX");
  EXPECT_TRUE(c.has_supplier(5));
  EXPECT_EQ(copy.get_dish_item(1, 2), item_res.get_dish_item(1, 2));
  EXPECT_EQ(copy.untyped_count(), item_res.untyped_count());

  std::vector<u8> changed = image;
  // One differing field is enough for the comparison to fail.
  le::put(changed.data() + counter + 121, 1.5f);  // the price
  kvtest::write_file("ITEM.BIN", changed);
  EXPECT_FALSE(item_res.cache_matches("ITEM.BIN"));
  EXPECT_FALSE(item_res.cache_matches("NOSUCH.BIN"));
}

TEST_F(ItemCacheTest, AFreshCacheStandsInForTheTables) {
  kvtest::write_file("GENBIN.SYS", std::vector<u8>{});
  item_res.init();  // writes the cache
  ASSERT_TRUE(Misc::file_exists("RESOURCE/ITEM.BIN"));
  EXPECT_TRUE(item_res.cache_matches("RESOURCE/ITEM.BIN"));
  std::vector<u8> image = kvtools::read_binary_file("RESOURCE/ITEM.BIN");
  // Without the switch file, the next init() is not asked to write a cache over the patched one.
  fs::remove("GENBIN.SYS");
  // This price stands only in the cache, so it tells afterwards which source the load used.
  le::put(image.data() + item_at(1) + 121, 999.0f);
  write_fresh_cache(image);
  ASSERT_TRUE(ItemRes::is_cache_fresh());
  item_res.init();
  EXPECT_FLOAT_EQ(item_res[1].price, 999.0f);
  EXPECT_TRUE(item_res.layout_archive().opened());

  // Each source newer than the cache, or gone, makes it stale; so does the
  // rebuild switch.
  for (const char* source : {"RESOURCE/STD.SET", "RESOURCE/ITEMLAYOUT.RES", "RESOURCE/PSCRIPT.RES"}) {
    age(source, 0s);
    // The cache is now 50 seconds older than this one source, while the other two stay behind it.
    // Writing it anew at the end of the turn lets each source be tried alone.
    age("RESOURCE/ITEM.BIN", 50s);
    EXPECT_FALSE(ItemRes::is_cache_fresh()) << source;
    write_fresh_cache(image);
    ASSERT_TRUE(ItemRes::is_cache_fresh());
  }
  fs::rename("RESOURCE/PSCRIPT.RES", "RESOURCE/PSCRIPT.OLD");
  EXPECT_FALSE(ItemRes::is_cache_fresh());
  fs::rename("RESOURCE/PSCRIPT.OLD", "RESOURCE/PSCRIPT.RES");
  // Made fresh again so that the switch file is the only reason left for a rebuild.
  write_fresh_cache(image);
  kvtest::write_file("REGENBIN.SYS", std::vector<u8>{});
  EXPECT_FALSE(ItemRes::is_cache_fresh());
  item_res.init();
  EXPECT_FLOAT_EQ(item_res[1].price, 10.0f);  // DOOR1 from the table
}

TEST_F(ItemCacheTest, ADamagedCacheIsRefusedAndRebuilt) {
  load_full();
  const std::vector<u8> good = item_res.write_cache();
  const size_t counter = item_at(counter_), plant = item_at(item_res.search_item("PLANT1"));
  const i32 types = item_res.type_count();
  // The dishes follow the types and the 22 classes. Within a dish record the variant lies at 4 and
  // the item at 8.
  const size_t dish = kCacheHeader + kCacheType * size_t(types) + kCacheClass * 22;
  // Many values lie just past a limit: class 23 of 22, dish variant 4 of 3, and one type more than
  // there are.
  const struct {
    const char* what;
    size_t at;
    i32 value;
    int bytes;
  } damages[] = {
      {"item count", 0, 1000000000, 4},
      {"type count", 4, -1, 4},
      {"class count", 8, 100000, 4},
      {"dish count beyond the items", 36, 0x7FFF, 4},
      {"a dish of no item", dish + 8, 100000, 4},
      {"a dish variant", dish + 4, 4, 4},
      {"a mask on no rows", counter + 127, 0, 2},
      {"a mask wider than allowed", counter + 125, 65, 2},
      {"a theme list beyond the file", plant + 214, 30000, 2},
      {"a supplier count below 0", counter + 220, -1, 2},
      {"an item of no class", counter, 23, 2},
      {"an item of no type", counter + 2, types + 1, 2},
      {"an id out of its place", counter + 4, 1, 2},
      {"a type of no class", kCacheHeader, 23, 2},
      {"a type id out of its place", kCacheHeader + 2, 0, 2},
      {"a class id out of its place", kCacheHeader + kCacheType * size_t(types), 2, 2},
  };
  for (const auto& d : damages) {
    // A new copy for each turn keeps the damages from adding up.
    std::vector<u8> image = good;
    // The width written follows the argument's type. Four bytes put into a 2-byte field, such as
    // the mask width at 125, would also change the row count at 127.
    if (d.bytes == 4)
      le::put(image.data() + d.at, d.value);
    else
      le::put(image.data() + d.at, i16(d.value));
    ItemRes scratch;
    EXPECT_FALSE(scratch.read_cache(image.data(), image.size())) << d.what;
    // A refused image must leave the table empty, not filled up to the fault.
    EXPECT_EQ(scratch.count(), 0) << d.what;
    EXPECT_EQ(scratch.type_count(), 0) << d.what;
  }
  // The cuts fall before the header, inside it, inside the first type record and one byte before
  // the end.
  for (size_t cut : {size_t(0), size_t(50), kCacheHeader + 10, good.size() - 1}) {
    ItemRes scratch;
    EXPECT_FALSE(scratch.read_cache(good.data(), cut)) << cut;
  }

  // Through the load: rebuilt from the tables without a word.
  std::vector<u8> image = good;
  le::put(image.data() + plant + 214, i16(30000));
  write_fresh_cache(image);
  // Freshness looks at the files and their times, not at the contents, so it is the reading in
  // init() that has to notice the damage.
  ASSERT_TRUE(ItemRes::is_cache_fresh());
  item_res.init();
  EXPECT_EQ(item_res.count(), le::i32_at(good.data()));
  EXPECT_EQ(item_res[item_res.search_item("PLANT1")].theme_count(), 2);
}

}  // namespace
