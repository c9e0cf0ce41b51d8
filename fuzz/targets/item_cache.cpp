// The item cache RESOURCE\ITEM.BIN: the item tables as one image.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/game_set.h"
#include "fuzz_target.h"
#include "game/tables/item_res.h"
#include "lib/content_build.h"
#include "lib/dbf_writer.h"
#include "lib/set_writer.h"
#include "lib/table_csv.h"
#include "support/data_tables.h"

namespace {

// Reads the input as an item cache, calls the lookups on whatever was accepted, then writes the
// tables out and demands that a second read gives equal items. A refused cache ends the run early
// and is no failure. The seeds come from the global item tables, which are filled from the demo
// set and released again afterwards.
void item_cache_run(const u8* data, size_t size) {
  ItemRes cache;
  if (!cache.read_cache(data, size)) return;
  kvfuzz::reached();
  // Dishes take the last ids. With 10 items of which 3 are dishes this is 7, so the type and class
  // check below covers ids 1 to 7 only.
  const i32 dishes_from = cache.count() - cache.dish_count();
  for (i32 id = 1; id <= cache.count(); ++id) {
    ItemInfo& r = cache[id];
    if (id <= dishes_from && (!cache.get_type_of_item(id).id || r.item_class > cache.class_count())) std::abort();
    cache.search_item(r.name);
    r.has_theme(id % 17);
    r.has_supplier(id);
    cache.get_dish_recipe(id);
    if (r.has_layout()) {
      // The mask holds one element per cell, and the loops below rely on that while also asking
      // for a ring one cell outside it.
      if (r.layout.size() != r.width * r.depth) std::abort();
      for (i32 d = 0; d < 8; d += 2)
        for (i32 y = -1; y <= r.depth; ++y)
          for (i32 x = -1; x <= r.width; ++x) r.cell_support(d, x, y, 2);
    }
  }
  for (i32 t = 1; t <= cache.type_count(); ++t) cache.search_item_type(cache.get_item_type(t).code);
  // Dish entries count from 0, unlike items and types, which count from 1.
  for (i32 e = 0; e < cache.dish_count(); ++e) cache.get_dish_item(cache.dish_entry(e).recipe, -1);
  // What was read writes and reads back the same.
  const std::vector<u8> image = cache.write_cache();
  ItemRes again;
  if (!again.read_cache(image.data(), image.size()) || again.count() != cache.count()) std::abort();
  for (i32 id = 1; id <= cache.count(); ++id)
    if (!again[id].equals(cache[id])) std::abort();
}

// The demo tables as the game caches them: with a supplier list and the
// masks of the layout archive too.
void item_cache_seeds(kvfuzz::Seeds& out) {
  kvfuzz::open_demo_set();
  kvtest::write_demo_models(kvfuzz::source_path(""));
  kvtest::load_data_tables(false);
  // Written before the loop below changes item_res, so this seed lacks the masks and suppliers
  // added there.
  out.push_back({"demo.bin", item_res.write_cache()});
  for (i32 id = 1; id <= item_res.count(); ++id) {
    item_res[id].load_layout();
    // Ids 3, 6, 9 and so on get a supplier; the others stay as loaded, so the image mixes both
    // cases.
    if (id % 3 == 0) item_res[id].add_supplier(id);
  }
  const std::vector<u8> full = item_res.write_cache();
  out.push_back({"masks_and_suppliers.bin", full});
  out.push_back({"cut.bin", std::vector<u8>(full.begin(), full.end() - 3), true});
  kvtest::release_data_tables();
  game_set.deinit();
  out.push_back({"empty.bin", ItemRes().write_cache()});
}

const int item_cache_registered = kvfuzz::add_target({"item_cache", item_cache_run, item_cache_seeds, nullptr});

}  // namespace
