/*
 * Checks the two angle types and the directions between points. ByteAngle has 256 steps to a turn
 * and Angle counts a turn as 1.0; both wrap and take the shorter way round in distance and
 * turn_toward.
 */
#include <gtest/gtest.h>

#include "core/angle.h"

TEST(ByteAngle, DirectionsDistancesAndTurns) {
  struct Case {
    // Direction 0 reaches from 241 through 0 to 16, so a sector is centred on its direction.
    u8 value;
    int dir8;
  } dirs[] = {{16, 0}, {17, 1}, {240, 7}, {241, 0}};
  for (const Case& c : dirs) EXPECT_EQ(ByteAngle(c.value).dir8(), c.dir8) << int(c.value);
  ByteAngle a;
  a.set_dir8(7);
  EXPECT_EQ(a.value(), 224);
  EXPECT_EQ(ByteAngle(250).distance(ByteAngle(5)), 11);
  EXPECT_EQ(ByteAngle(200).abs(), 56);

  // From 250, steps of 4 give 254 and then 258, which wraps to 2. The last gap of 3 is closed
  // exactly, and only then is true returned.
  ByteAngle t(250);
  EXPECT_FALSE(t.turn_toward(ByteAngle(5), 4));
  EXPECT_EQ(t.value(), 254);
  EXPECT_FALSE(t.turn_toward(ByteAngle(5), 4));
  EXPECT_EQ(t.value(), 2);
  EXPECT_TRUE(t.turn_toward(ByteAngle(5), 4));
  EXPECT_EQ(t.value(), 5);
}

TEST(ByteAngle, ConversionsAndTables) {
  ByteAngle a;
  // This is about -0.41 steps and rounds to 0; -0.02 is about -0.81 and rounds to -1, stored as
  // 255.
  a.set_radians(-0.01f);
  EXPECT_EQ(a.value(), 0);
  a.set_radians(-0.02f);
  EXPECT_EQ(a.value(), 255);
  EXPECT_EQ(ByteAngle(64).sin(), 1.0f);
  EXPECT_EQ(ByteAngle(192).sin(), -1.0f);
  EXPECT_EQ(ByteAngle(0).cos(), 1.0f);
  EXPECT_NEAR(ByteAngle(32).sin(), 0.70710678f, 1e-6);
  EXPECT_NEAR(ByteAngle(160).cos(), -0.70710678f, 1e-6);
  a.set_degrees(90.0f);
  EXPECT_EQ(a.value(), 64);  // the single-precision factor lies just above 0.7111111
  a.set_fraction(0.5f);
  EXPECT_EQ(a.value(), 128);
}

TEST(Angle, WrapsIntoOneTurn) {
  Angle a(-0.25f);
  EXPECT_FLOAT_EQ(a.value(), 0.75f);
  a.set_degrees(450.0f);
  EXPECT_FLOAT_EQ(a.value(), 0.25f);
  EXPECT_EQ(Angle(0.95f).dir8(), 0);
  EXPECT_NEAR(Angle(0.9f).distance(Angle(0.1f)), 0.2f, 1e-6);
  Angle t(0.95f);
  EXPECT_FALSE(t.turn_toward(Angle(0.05f), 0.05f));
  EXPECT_NEAR(t.value(), 0.0f, 1e-6);
  EXPECT_TRUE(t.turn_toward(Angle(0.05f), 0.05f));
}

TEST(Angle, DirectionBetweenPoints) {
  EXPECT_EQ(dir8_between(0, 0, 10, -6), 1);
  EXPECT_EQ(dir8_between(0, 0, 10, -5), 2);
  EXPECT_EQ(dir8_between(0, 0, 5, -10), 0);
  EXPECT_EQ(dir8_between(0, 0, 0, 0), 0);
  EXPECT_EQ(dir8_between(0, 0, -10, 10), 5);
  EXPECT_EQ(dir16_between(0, 0, 10, 0), 2);
  EXPECT_EQ(dir16_between(0, 0, 10, -10), 1);
}
