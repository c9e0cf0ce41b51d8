// The saved game's section of won awards, read against a table of three
// awards; what loads is written back, and must come out as the bytes it
// was read from.
#include <cstdlib>
#include <cstring>

#include <filesystem>

#include "core/game_set.h"
#include "fuzz_target.h"
#include "game/tables/award_res.h"
#include "game/game_clock.h"
#include "lib/dbf_writer.h"
#include "lib/set_writer.h"
#include "lib/table_csv.h"

namespace {

// AWARD of three awards, loaded once from a package of its own.
void load_awards() {
  if (award_res.count() == 3) return;
  const kvtools::Bytes set = kvtools::make_set(
      "STD", "Standard",
      {{"AWARD", kvtools::make_dbf(kvtools::parse_table_csv("NAME:C:64,SKIP1:C:128,SKIP2:C:128,DESC:C:128\n"
                                                            "Golden Ladle,,,The finest soup\n"
                                                            "Silver Spoon,,,A close second\n"
                                                            "Best New Restaurant,,,A city won over\n"))}});
  std::filesystem::create_directories("RESOURCE");
  kvfuzz::write_input("RESOURCE/STD.SET", set.data(), set.size());
  game_set.init();
  game_set.open_set(game_set.find_set("STD"));
  award_res.init();
  game_set.deinit();
}

void award_section_run(const u8* data, size_t size) {
  load_awards();
  award_array.clear();
  ByteReader r(data, size);
  if (!award_array.read(r)) {
    if (award_array.size() != 0) std::abort();  // a refused section adds nothing
    return;
  }
  kvfuzz::reached();
  award_array.has("Golden Ladle");
  ByteWriter w;
  award_array.write(w);
  if (w.bytes().size() != r.pos() || std::memcmp(w.bytes().data(), data, r.pos()) != 0) std::abort();
  award_array.clear();
}

void award_section_seeds(kvfuzz::Seeds& out) {
  award_array.clear();
  ByteWriter none;
  award_array.write(none);
  out.push_back({"no_awards.bin", none.take()});
  for (i16 id = 1; id <= 3; ++id) {
    game_clock.day = u32(2452276 + id);
    award_array.add(id);
  }
  ByteWriter three;
  award_array.write(three);
  out.push_back({"three_awards.bin", three.take()});
  award_array.clear();
  game_clock = GameClock{};
}

const int award_section_registered =
    kvfuzz::add_target({"award_section", award_section_run, award_section_seeds, nullptr});

}  // namespace
