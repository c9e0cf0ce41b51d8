// The saved game's event keys (section 5): a section that loads holds only
// message keys and is written back and read again to the same bytes; a
// refused one leaves the list as it was.
#include <cstdlib>

#include "fuzz_target.h"
#include "play/script/game_event_sys.h"

namespace {

std::vector<u8> game_event_section_image() {
  ByteWriter w;
  if (!game_event_sys.write(w)) std::abort();
  return w.take();
}

void game_event_section_run(const u8* data, size_t size) {
  game_event_sys.init();
  game_event_sys.deinit();
  game_event_sys.init();
  // One known key makes the list non-empty, so a refused read that cleared or changed it shows up
  // against the image taken next.
  game_event_sys.add_event(3, GameEventSys::kMessage);
  const std::vector<u8> before = game_event_section_image();
  ByteReader r(data, size);
  if (!game_event_sys.read(r)) {
    if (game_event_section_image() != before) std::abort();
  } else {
    kvfuzz::reached();
    // Keys are numbered from 1, so size() itself is a valid index.
    for (i32 i = 1; i <= game_event_sys.size(); ++i) {
      const GameEvent* key = game_event_sys[i];
      if (!key || key->unit != 0 || key->message <= 0) std::abort();
      // Duplicates are allowed, but the lookup must give the last one: with the same message at 2
      // and 5, an answer of 2 passes for i = 2 and aborts for i = 5.
      if (game_event_sys.find_event(key->message, GameEventSys::kMessage) < i) std::abort();
    }
    const std::vector<u8> image = game_event_section_image();
    ByteReader again(image.data(), image.size());
    // Reads over the loaded list, so the read has to replace the keys: appending to them would
    // change the image.
    if (!game_event_sys.read(again) || again.remaining() != 0 || game_event_section_image() != image) std::abort();
  }
  game_event_sys.init();
  game_event_sys.deinit();
}

void game_event_section_seeds(kvfuzz::Seeds& out) {
  // A local list, so making seeds leaves the game's own list alone.
  GameEventSys list;
  auto add_seed = [&](const char* name) {
    ByteWriter w;
    list.write(w);
    out.push_back({name, w.take()});
  };
  // Written before init, to cover a list that was never set up.
  add_seed("never_started.bin");
  list.init();
  add_seed("empty.bin");
  list.add_event(4, GameEventSys::kUnit);
  list.add_event(2, GameEventSys::kMessage);
  list.add_event(9, GameEventSys::kMessage);
  list.add_event(7, GameEventSys::kUnit);
  add_seed("mixed_keys.bin");
  list.deinit();
}

const int game_event_section_registered =
    kvfuzz::add_target({"game_event_section", game_event_section_run, game_event_section_seeds, nullptr});

}  // namespace
