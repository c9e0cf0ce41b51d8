// Archives of named records with 8-character names (data-table packages).
#include "core/res_x.h"
#include "fuzz_target.h"
#include "lib/res_writer.h"

namespace {

void res_x_run(const u8* data, size_t size) {
  std::string name = kvfuzz::write_input("input.res", data, size);
  for (int preload = 0; preload <= 1; ++preload) {
    // The inner bound gives three combinations: neither option, shared alone and preload alone.
    // Preload and shared are not tried together.
    for (int shared = 0; shared <= 1 - preload; ++shared) {
      ResX res;
      res.open(name.c_str(), preload, shared);
      u8 buffer[32];
      for (i32 i = 1; i <= res.rec_count(); ++i) {
        res.read(i);
        if (const ResXEntry* e = res.index_entry(i)) res.read_into(e->name, buffer, sizeof buffer, 1);
      }
      // Looked up whether or not the archive has such a record; the empty seed has none.
      res.read_by_name("HEADER");
    }
  }
  kvfuzz::reached();
}

void res_x_seeds(kvfuzz::Seeds& out) {
  out.push_back({"empty.res", kvtools::make_res_x({})});
  // ITEMS has 40 bytes, more than the run's 32-byte buffer, and EMPTY has none.
  out.push_back(
      {"tables.res", kvtools::make_res_x({{"HEADER", {1, 2, 3}}, {"EMPTY", {}}, {"ITEMS", kvtools::Bytes(40, 7)}})});
}

const int res_x_registered = kvfuzz::add_target({"res_x", res_x_run, res_x_seeds, nullptr});

}  // namespace
