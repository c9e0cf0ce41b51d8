// The saved game's section of won awards, read against a table of three
// awards and written back.
#include "fuzz_target.h"
#include "game/award_res.h"

namespace {

void run(const u8* data, size_t size) {
  ByteReader r(data, size);
  if (!award_array.read(r)) return;
  award_array.has("Golden Ladle");
  ByteWriter w;
  award_array.write(w);
  award_array.clear();
  kvfuzz::reached();
}

void seeds(kvfuzz::Seeds& out) {
  ByteWriter w;
  w.put_u16(2);
  for (u16 i = 1; i <= 2; ++i) {
    AwardWon won{i, i, 2452276u + i};
    won.write(w);
  }
  out.push_back({"two_awards.bin", w.take()});
}

const int registered = kvfuzz::add_target({"award_section", run, seeds, nullptr});

}  // namespace
