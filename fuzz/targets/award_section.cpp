// The saved game's section of won awards, read against the demo award
// table (a won award names a row of it) and written back.
#include <cstdlib>
#include <filesystem>

#include "core/game_set.h"
#include "fuzz_target.h"
#include "game/award_res.h"
#include "lib/content_build.h"
#include "lib/dbf_writer.h"
#include "lib/set_writer.h"
#include "lib/table_csv.h"

namespace {

// The table the awards are checked against, loaded once from a package of
// the demo table alone.
void load_award_table() {
  static const bool loaded = [] {
    std::filesystem::create_directories("RESOURCE");
    const std::string csv = kvtools::read_text_file(kvfuzz::source_path("content/RESOURCE/STD.SET.d/AWARD.csv"));
    const kvtools::Bytes set =
        kvtools::make_set("STD", "Standard", {{"AWARD", kvtools::make_dbf(kvtools::parse_table_csv(csv))}});
    kvfuzz::write_input("RESOURCE/STD.SET", set.data(), set.size());
    game_set.init();
    game_set.open_set(game_set.find_set("STD"));
    award_res.init();
    game_set.deinit();
    return award_res.count() > 2;
  }();
  if (!loaded) std::abort();
}

void award_section_run(const u8* data, size_t size) {
  load_award_table();
  ByteReader r(data, size);
  if (!award_array.read(r)) return;
  award_array.has("Harbourton Cooking Contest 11");
  ByteWriter w;
  award_array.write(w);
  award_array.clear();
  kvfuzz::reached();
}

void award_section_seeds(kvfuzz::Seeds& out) {
  ByteWriter w;
  w.put_u16(3);
  for (u16 i = 1; i <= 3; ++i) {
    AwardWon won{i, i, 2452276u + i};
    won.write(w);
  }
  out.push_back({"three_awards.bin", w.take()});
}

const int award_section_registered =
    kvfuzz::add_target({"award_section", award_section_run, award_section_seeds, nullptr});

}  // namespace
