// A saved game as the load checks it before the running game is touched:
// an LZW-packed file expanded in memory, the header, the end marker, then
// the markers and the first three sections (clock, system, economy).
#include <cstring>

#include "app/sys.h"
#include "core/lzw.h"
#include "fuzz_target.h"
#include "game/economy.h"
#include "game/game_clock.h"
#include "play/save/game_file.h"
#include "play/save/game_file_array.h"
#include "play/save/save_sections.h"
#include "support/silent_seams.h"

namespace {

// What a fuzz input may expand to.
constexpr size_t kSavedGameHeaderExpandLimit = size_t(1) << 20;

const SaveSection kSavedGameHeaderSections[] = {
    {1, "game clock", [](ByteWriter& w) { return (game_clock.write(w), true); },
     [](ByteReader& r) { return game_clock.read(r); }},
    {2, "game speed, frame times and random seeds", [](ByteWriter& w) { return (sys.write(w), true); },
     [](ByteReader& r) { return sys.read(r); }},
    {3, "economy index", [](ByteWriter& w) { return (economy.write(w), true); },
     [](ByteReader& r) { return economy.read(r); }},
};

// The globals the three sections read into, as a fresh game has them.
void saved_game_header_reset() {
  game_clock = GameClock();
  economy = Economy();
  sys.speed = sys.saved_speed = sys.prev_speed = 0;
  sys.running = 0;
  sys.last_draw_ms = sys.saved_last_draw_ms = sys.game_ms = 0;
}

void saved_game_header_run(const u8* data, size_t size) {
  // The load steps the loading bar before each section.
  static SilentPanelSeam panels;
  install_panel_seam(panels);
  saved_game_header_reset();
  set_save_sections(kSavedGameHeaderSections);
  std::vector<u8> image(data, data + size);
  if (size < 6 || std::memcmp(data + 2, "ZSav", 4) != 0) GameFile::expand(image, kSavedGameHeaderExpandLimit);
  game_file_array.report_error("");
  GameFile f;
  ByteReader r(image.data(), image.size());
  const bool ok = f.read_header(r) && GameFile::read_all(r);
  set_save_sections({});
  if (!ok) return;
  ByteWriter w;
  f.write_header(w);
  GameFile::write_all(w);
  kvfuzz::reached();
}

void saved_game_header_seeds(kvfuzz::Seeds& out) {
  game_clock.day = game_clock.start_day = 2452276;
  game_clock.year = game_clock.start_year = 2002;
  game_clock.month = game_clock.day_of_month = 1;
  game_clock.minute = 480;
  sys.speed = 2;
  sys.running = 1;
  economy.index = 5.0f;
  set_save_sections(kSavedGameHeaderSections);
  GameFile f;
  std::strcpy(f.description, "Lunch rush");
  std::strcpy(f.company_name, "Copper Pot Ltd");
  ByteWriter w;
  f.write_header(w);
  GameFile::write_all(w);
  set_save_sections({});
  out.push_back({"three_sections.sav", w.bytes()});
  std::vector<u8> packed(w.size() * 2 + 64);
  Lzw lzw;
  const i64 bits = lzw.compress(w.data(), u32(w.size()), packed.data(), u32(packed.size()));
  packed.resize(size_t((bits + 7) / 8));
  out.push_back({"three_sections_packed.sav", packed});
  std::vector<u8> cut(w.data(), w.data() + w.size() - 7);
  out.push_back({"cut.sav", cut, true});
}

const int saved_game_header_registered =
    kvfuzz::add_target({"saved_game_header", saved_game_header_run, saved_game_header_seeds, nullptr});

}  // namespace
