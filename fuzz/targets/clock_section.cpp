// Sections 1 and 3 of a saved game: the game clock and the economy index.
#include "fuzz_target.h"
#include "game/economy.h"
#include "game/game_clock.h"

namespace {

void clock_section_run(const u8* data, size_t size) {
  ByteReader r(data, size);
  GameClock clock;
  Economy index;
  if (!clock.read(r) || !index.read(r)) return;
  // What a loaded clock is asked first: its day step and its periods.
  clock.days_to_next_stop();
  clock.minutes_since(0);
  clock.in_period(MealPeriod::lunch);
  ByteWriter w;
  clock.write(w);
  index.write(w);
  kvfuzz::reached();
}

void clock_section_seeds(kvfuzz::Seeds& out) {
  GameClock clock;
  clock.day = 2452276;  // 1 January 2002
  clock.start_day = clock.day;
  clock.year = clock.start_year = 2002;
  clock.month = clock.day_of_month = 1;
  clock.minute = 480;
  clock.skipping_allowed = 1;
  Economy index;
  index.index = 5.5f;
  ByteWriter w;
  clock.write(w);
  index.write(w);
  out.push_back({"new_game.bin", w.take()});
}

const int clock_section_registered =
    kvfuzz::add_target({"clock_section", clock_section_run, clock_section_seeds, nullptr});

}  // namespace
