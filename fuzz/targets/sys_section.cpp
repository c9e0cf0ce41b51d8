// Section 2 of a saved game: the speeds, the last-draw times, the frame
// time and the two seeds.
#include "app/sys.h"
#include "core/misc.h"
#include "fuzz_target.h"
#include "platform/bytes.h"

namespace {

void sys_section_run(const u8* data, size_t size) {
  ByteReader r(data, size);
  Sys loaded;
  if (!loaded.read(r)) return;
  // What the main loop asks of a loaded system first.
  loaded.is_game_running();
  loaded.resume_game();
  ByteWriter w;
  loaded.write(w);
  kvfuzz::reached();
}

void sys_section_seeds(kvfuzz::Seeds& out) {
  Sys running;
  running.speed = 2;
  running.prev_speed = 1;
  running.running = 1;
  running.last_draw_ms = 5000;
  running.game_ms = 5200;
  misc_effects.set_seed(0x0BADF00D);
  ByteWriter w;
  running.write(w);
  misc_effects.set_seed(0);
  out.push_back({"running.bin", w.take()});
  Sys paused;
  paused.saved_speed = 3;
  paused.saved_last_draw_ms = 4000;
  ByteWriter p;
  paused.write(p);
  out.push_back({"paused.bin", p.take()});
}

const int sys_section_registered = kvfuzz::add_target({"sys_section", sys_section_run, sys_section_seeds, nullptr});

}  // namespace
