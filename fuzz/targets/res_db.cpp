// Files of records addressed by their offset (size-prefixed records).
#include "core/res_db.h"
#include "fuzz_target.h"
#include "lib/res_writer.h"

namespace {

void res_db_run(const u8* data, size_t size) {
  std::string name = kvfuzz::write_input("input.res", data, size);
  for (int mode = 0; mode < 3; ++mode) {
    ResDb res;
    res.open(name.c_str(), mode == 0, mode == 2);
    // Walks the records one after the other, as the cursor images are laid out.
    u64 offset = 0;
    for (int n = 0; n < 64 && offset < size; ++n) {
      if (!res.read(u32(offset)) || mode == 0) break;
      offset += 4 + u64(res.last_size());
    }
  }
  kvfuzz::reached();
}

void res_db_seeds(kvfuzz::Seeds& out) {
  kvtools::ResDbWriter w;
  w.add({4, 0, 3, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  w.add({});
  w.add(kvtools::Bytes(30, 0xFF));
  out.push_back({"three.res", w.bytes()});
}

const int res_db_registered = kvfuzz::add_target({"res_db", res_db_run, res_db_seeds, nullptr});

}  // namespace
