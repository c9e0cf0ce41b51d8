// The gameplay constants (RESOURCE\GAMEPLAY.RES).
#include "core/res_x.h"
#include "fuzz_target.h"
#include "game/tables/game_play_const.h"
#include "game/tables/game_play_res.h"
#include "lib/gameplay_source.h"

namespace {

void gameplay_res_run(const u8* data, size_t size) {
  const std::string name = kvfuzz::write_input("GAMEPLAY.RES", data, size);
  GamePlayRes res;
  res.load(name.c_str(), false);
  // Every section and key by number and by name, as the callers look them up.
  for (i32 s = 1; s <= res.section_count; ++s) {
    const GamePlaySection* section = res.section(s);
    res.find_section(section->name);
    for (i32 k = 1; k <= section->key_count; ++k) {
      const GamePlayKey* key = section->key(k);
      res.find_value(section->name, key->name);
      gameplay_real(key->value);
      gameplay_int(key->value);
    }
  }
  res.release();
  kvfuzz::reached();
  // The copied constants, from the store the game uses (a fatal report
  // leaves it loaded: start from an empty one).
  game_play_res.release();
  game_play_res.load(name.c_str(), false);
  GamePlayConst::load();
  game_play_res.release();
  kvfuzz::reached();
}

void gameplay_res_seeds(kvfuzz::Seeds& out) {
  out.push_back({"demo.res", kvtools::make_gameplay_res(kvtools::read_gameplay_folder(
                                 kvfuzz::source_path("content/RESOURCE/GAMEPLAY.RES.gameplay")))});
  out.push_back({"small.res", kvtools::make_gameplay_res(
                                  {{"A", "/ c\n{S}\n[K]1\n[Q]\n{T}\n[K]x]\n~\n"}, {"B", "{S}\n[L] 2.5\n~\n"}})});
  // What the writer refuses, packed as it stands.
  const std::string odd = "{A}B}\r\n[K]" + std::string(300, 'v') + "\r\n#stop\r\n[Z]1";
  out.push_back({"odd.res", kvtools::make_res_x({{"ODD", kvtools::Bytes(odd.begin(), odd.end())}})});
}

const int gameplay_res_registered = kvfuzz::add_target({"gameplay_res", gameplay_res_run, gameplay_res_seeds, nullptr});

}  // namespace
