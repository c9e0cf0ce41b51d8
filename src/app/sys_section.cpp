// Section 2 of a saved game: the game speed and timing state and the seeds
// of the two random-number generators.
#include "app/sys.h"
#include "core/misc.h"
#include "core/prefixed_field.h"

void Sys::write(ByteWriter& w) const {
  // The order and width of these fields are the saved format, and read takes them in the same
  // sequence; a change here needs the same change there. A speed of -1 is written as 0xFFFF and
  // comes back as -1 through the i16 cast.
  put_prefixed_field(w, u16(speed), true);
  put_prefixed_field(w, u16(saved_speed), true);
  put_prefixed_field(w, u16(prev_speed), true);
  put_prefixed_field(w, last_draw_ms, true);
  put_prefixed_field(w, saved_last_draw_ms, true);
  put_prefixed_field(w, running, true);
  put_prefixed_field(w, game_ms, true);
  put_prefixed_field(w, misc.get_seed(), true);
  put_prefixed_field(w, misc_effects.get_seed(), true);
}

bool Sys::read(ByteReader& r) {
  u16 new_speed = 0, new_saved_speed = 0, new_prev_speed = 0;
  u32 last_draw = 0, saved_last_draw = 0, frame_ms = 0, seed = 0, second_seed = 0;
  u8 new_running = 0;
  // The chain stops at the first field that fails. Everything lands in locals, so a failed read
  // leaves the speeds, times and both generators untouched.
  bool ok = take_prefixed_field(r, new_speed, true) && take_prefixed_field(r, new_saved_speed, true) &&
            take_prefixed_field(r, new_prev_speed, true) && take_prefixed_field(r, last_draw, true) &&
            take_prefixed_field(r, saved_last_draw, true) && take_prefixed_field(r, new_running, true) &&
            take_prefixed_field(r, frame_ms, true) && take_prefixed_field(r, seed, true) &&
            take_prefixed_field(r, second_seed, true);
  if (!ok) return false;
  speed = i16(new_speed);
  saved_speed = i16(new_saved_speed);
  prev_speed = i16(new_prev_speed);
  running = new_running;
  game_ms = frame_ms;
  // Of the two draw times only zero or non-zero survives loading: a stored 4000 with a game_ms of
  // 9000 becomes 9000, while 0 stays 0.
  saved_last_draw_ms = saved_last_draw != 0 ? frame_ms : 0;
  last_draw_ms = last_draw != 0 ? frame_ms : 0;
  misc.set_seed(seed);
  misc_effects.set_seed(second_seed);
  return true;
}
