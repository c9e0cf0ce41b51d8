// RESOURCE\RECIPE.BIN: the cached recipe catalogue, read against the demo
// ingredient table (the entries' ingredient ids are checked against it).
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/game_set.h"
#include "fuzz_target.h"
#include "game/tables/ingred_res.h"
#include "game/tables/recipe_res.h"
#include "lib/content_build.h"

namespace {

void ensure_ingredients() {
  // The tables stay loaded between runs, so only the first call pays for opening the demo set; the
  // set is released again once the ingredient table is read.
  if (ingred_res.loaded()) return;
  kvfuzz::open_demo_set();
  ingred_res.init();
  game_set.deinit();
}

void recipe_cache_run(const u8* data, size_t size) {
  ensure_ingredients();
  ByteReader in(data, size);
  RecipeRes catalogue;
  if (!catalogue.read_cache(in)) {
    if (catalogue.count() != 0 || catalogue.loaded()) std::abort();  // a refused cache leaves it empty
    return;
  }
  // Recipe ids start at 1, and so do the ingredient positions below.
  for (i32 id = 1; id <= catalogue.count(); ++id) {
    RecipeInfo& r = catalogue[id];
    // A code that fills its whole array has no terminator, and the search below reads it as a
    // string.
    if (strnlen(r.code, sizeof r.code) == sizeof r.code) std::abort();
    catalogue.search(r.code);
    for (i32 i = 1; i <= r.ingredients.size(); ++i) {
      ingred_res[r.get_ingredient(i).ingredient];
      r.ingredient_importance(i);
    }
    for (i16 c : r.classes) catalogue.search_class(catalogue.get_class(c).code);
    for (i16 t : r.types) catalogue.search_type(catalogue.get_type(t).code);
    r.type_for_class(r.main_class());
    r.total_step_time();
  }
  catalogue.process_models();
  ByteWriter out;
  catalogue.write_cache(out);
  RecipeRes again;
  ByteReader back(out.bytes().data(), out.bytes().size());
  // What the writer produced must be accepted by the reader. Only the number of recipes is
  // compared, not their contents.
  if (!again.read_cache(back) || again.count() != catalogue.count()) std::abort();
  kvfuzz::reached();
}

void recipe_cache_seeds(kvfuzz::Seeds& out) {
  kvfuzz::open_demo_set();
  ingred_res.init();
  RecipeRes catalogue;
  catalogue.load_tables();
  game_set.deinit();
  ByteWriter demo;
  catalogue.write_cache(demo);
  out.push_back({"demo.bin", demo.take()});
  RecipeRes empty;
  ByteWriter none;
  empty.write_cache(none);
  out.push_back({"empty.bin", none.take()});
  // Half of the demo cache, taken from out[0], so the demo seed has to be the first one pushed.
  kvfuzz::Bytes cut = out[0].bytes;
  cut.resize(cut.size() / 2);
  out.push_back({"cut.bin", cut, true});
}

const int recipe_cache_registered = kvfuzz::add_target({"recipe_cache", recipe_cache_run, recipe_cache_seeds, nullptr});

}  // namespace
