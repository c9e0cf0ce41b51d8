// Section 2 of a saved game: the speeds, the last-draw times and the two
// generators' seeds.
#include <gtest/gtest.h>

#include "app/sys.h"
#include "core/misc.h"
#include "platform/bytes.h"

namespace {

TEST(SysSection, SpeedsTimesAndTheSeedComeBack) {
  struct Case {
    i16 speed, saved_speed;
    u8 running;
    u32 last_draw, saved_last_draw;
  } cases[] = {
      {0, 3, 0, 0, 4000},  // saved while paused: the next resume takes speed 3
      {2, 0, 1, 0, 0},     // no last draw: stays 0
      {1, 0, 1, 5000, 0},  // a last draw becomes the saved frame time
  };
  for (const Case& c : cases) {
    Sys a;
    a.speed = c.speed;
    a.saved_speed = c.saved_speed;
    a.prev_speed = 2;
    a.running = c.running;
    a.last_draw_ms = c.last_draw;
    a.saved_last_draw_ms = c.saved_last_draw;
    a.game_ms = 123456;
    misc.set_seed(0xCAFEF00D);
    misc_effects.set_seed(0x5EED0002);
    ByteWriter w;
    a.write(w);
    EXPECT_EQ(w.size(), 45u);  // nine images
    misc.set_seed(1);
    misc_effects.set_seed(2);
    Sys b;
    b.last_draw_ms = 99;
    ByteReader r(w.data(), w.size());
    ASSERT_TRUE(b.read(r));
    EXPECT_EQ(r.remaining(), 0u);
    EXPECT_EQ(b.speed, c.speed);
    EXPECT_EQ(b.saved_speed, c.saved_speed);
    EXPECT_EQ(b.prev_speed, 2);
    EXPECT_EQ(b.running, c.running);
    EXPECT_EQ(b.game_ms, 123456u);
    EXPECT_EQ(b.last_draw_ms, c.last_draw ? 123456u : 0u);
    EXPECT_EQ(b.saved_last_draw_ms, c.saved_last_draw ? 123456u : 0u);
    EXPECT_EQ(misc.get_seed(), 0xCAFEF00Du);
    EXPECT_EQ(misc_effects.get_seed(), 0x5EED0002u);
    if (c.running == 0) {
      b.resume_game();
      EXPECT_EQ(b.speed, 3);
    }
  }
  // A cut section changes nothing.
  Sys a;
  a.speed = 4;
  ByteWriter w;
  a.write(w);
  Sys b;
  ByteReader cut(w.data(), w.size() - 1);
  EXPECT_FALSE(b.read(cut));
  EXPECT_EQ(b.speed, 0);
}

}  // namespace
