// Archives of named records with 33-character names (texture archives,
// fragment archives, script archives).
#include "core/res_indexed.h"
#include "core/res_lx.h"
#include "fuzz_target.h"
#include "lib/res_writer.h"

namespace {

void res_lx_run(const u8* data, size_t size) {
  std::string name = kvfuzz::write_input("input.res", data, size);
  // Every input is opened twice, without and with preloading, so both ways of reaching a record
  // see the same bytes.
  for (int preload = 0; preload <= 1; ++preload) {
    ResLx res;
    res.open(name.c_str(), preload, 0);
    u8 buffer[64];
    for (i32 i = 1; i <= res.rec_count(); ++i) {
      res.read(i);
      // The name comes from the file's own index, and the buffer size bounds the copy when the
      // record is longer than 64 bytes.
      if (const ResLxEntry* e = res.index_entry(i)) res.read_into(e->name, buffer, sizeof buffer, 2);
    }
  }
  kvfuzz::reached();
}

void res_lx_seeds(kvfuzz::Seeds& out) {
  out.push_back({"empty.res", kvtools::make_res_lx({})});
  // The last entry tests two limits: its name uses all 33 characters, and its 70 bytes exceed the
  // run's 64-byte buffer.
  out.push_back({"three.res", kvtools::make_res_lx({{"WALL.DDS", {1, 2, 3, 4}},
                                                    {"EMPTY.TGA", {}},
                                                    {"A_LONG_RECORD_NAME_OF_33_CHARS_XX", kvtools::Bytes(70, 9)}})});
}

const int res_lx_registered = kvfuzz::add_target({"res_lx", res_lx_run, res_lx_seeds, nullptr});

}  // namespace
