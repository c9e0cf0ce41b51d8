// Data-table packages: the package list, its HEADER tables and every table
// opened from the active package. The input is the standard package, the
// file the list's first package opens when its code is STD.
#include <filesystem>

#include "core/game_set.h"
#include "fuzz_target.h"
#include "lib/dbf_writer.h"
#include "lib/set_writer.h"

namespace {

void game_set_run(const u8* data, size_t size) {
  std::filesystem::create_directories("RESOURCE");
  kvfuzz::write_input("RESOURCE/STD.SET", data, size);
  GameSet set;
  set.init();
  if (set.set_count() < 1) return;
  set.open_set(1);
  // Every table the package lists, by its record name.
  ResX archive;
  archive.open("RESOURCE/STD.SET", 0, 0);
  for (i32 i = 1; i <= archive.rec_count() && i <= 64; ++i) {
    const ResXEntry* e = archive.index_entry(i);
    DataBase* db = set.open_db(e->name);
    for (i32 n = 1; n <= db->rec_count() && n <= 64; ++n) db->read(n);
  }
  kvfuzz::reached();
}

void game_set_seeds(kvfuzz::Seeds& out) {
  kvtools::DbfTable t;
  t.fields = {{"VALUE", 'C', 10}, {"COUNT", 'N', 4}};
  t.records = {{{"first", "1"}}, {{"second", "22"}}};
  out.push_back({"std.set", kvtools::make_set("STD", "Standard tables",
                                              {{"UNIT", kvtools::make_dbf(t)}, {"ITEM", kvtools::make_dbf(t)}})});
}

const int game_set_registered = kvfuzz::add_target({"game_set", game_set_run, game_set_seeds, nullptr});

}  // namespace
