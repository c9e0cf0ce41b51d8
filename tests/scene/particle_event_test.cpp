// Timed events: what they set, the fades toward later events, and the
// event clock's jumps.
#include "particle_fixture.h"
#include "scene/particle_event.h"

using namespace particletest;

namespace {

// Event indexes start at 1, so next_event must be 1 for the walk to begin at the first event.
Particle fresh() {
  Particle p{};
  p.initialise();
  p.next_event = 1;
  return p;
}

}  // namespace

TEST(ParticleEvents, FadedSizeReachesTheLaterValueAtItsTime) {
  auto e = compiled(one_sequence("At 1 Size = 2\nFade So At 3 Size = 6"));
  ParticleSequence& s = *e->sequence(1);
  Particle p = fresh();
  p.event_clock = 1;
  s.run_events(p);
  EXPECT_EQ(p.size, 2);
  EXPECT_FLOAT_EQ(p.size_rate, 2);  // (6 - 2) over 2 seconds
  EXPECT_EQ(p.next_event, 2);
  // A value short of the target 6 shows whether the second event snaps the size; it must stay at
  // 5.5.
  p.size = 5.5f;
  p.event_clock = 3;
  s.run_events(p);
  EXPECT_EQ(p.size, 5.5f);  // the faded event only sets its own rate
  EXPECT_EQ(p.size_rate, 0);
}

// Equal times leave a gap of zero, which cannot divide the difference, so one second is used: (5 -
// 1) / 1 = 4.
TEST(ParticleEvents, FadeTargetAtTheSameTimeSpansOneSecond) {
  auto e = compiled(one_sequence("At 2 Size = 1\nFade So At 2 Size = 5"));
  ParticleSequence& s = *e->sequence(1);
  ASSERT_EQ(s.event(1)->fade, 0);  // equal times: the written order holds here
  Particle p = fresh();
  p.event_clock = 2;
  // Applied directly, because run_events at clock 2 would also reach the second event, which sets
  // its own rate.
  s.event(1)->apply(p);
  EXPECT_FLOAT_EQ(p.size_rate, 4);
}

TEST(ParticleEvents, FadeTargetsNameTheNextFadedEventOfTheSameClass) {
  auto e =
      compiled(one_sequence("At 1 Size = 1\nAt 2 ColorRed = 1\nFade So At 3 ColorRed = 2\nFade So At 4 Size = 3\n"
                            "Fade So At 5 Size = 4"));
  const ParticleSequence& s = *e->sequence(1);
  // Zero means no later faded event of that class. Event 1 skips both ColorRed events and finds
  // Size at 4.
  const i16 expected[] = {4, 3, 0, 5, 0};
  for (i32 i = 1; i <= 5; ++i) EXPECT_EQ(s.event(i)->fade_target, expected[i - 1]) << i;
}

TEST(ParticleEvents, ColourSharesOneWeightAndDrawsAlphaApart) {
  auto e = compiled(one_sequence("Initial Color = RGBA(Random(255, 0), 0, Random(0, 255), Random(0, 255))"));
  auto* c = static_cast<ColorEvent*>(e->sequence(1)->event(1));
  int low_alpha = 0, high_alpha = 0;
  for (int i = 0; i < 400; ++i) {
    Particle p = fresh();
    c->apply(p);
    const int sum = p.colour.r + p.colour.b;
    // Red falls from 255 as blue rises from 0 by the same weight, so they add up to 255 before
    // fractions are dropped, and 254 when both lose one.
    EXPECT_TRUE(sum == 254 || sum == 255) << sum;
    EXPECT_EQ(p.colour.g, 0);
    low_alpha += p.colour.a < 64;
    high_alpha += p.colour.a > 192;
  }
  EXPECT_GT(low_alpha, 0);
  EXPECT_GT(high_alpha, 0);
}

TEST(ParticleEvents, ChannelValuesKeepTheirLowByte) {
  auto e = compiled(one_sequence("Initial ColorRed = 300\nInitial ColorBlue = 255.9"));
  Particle p = fresh();
  e->sequence(1)->run_events(p);
  EXPECT_EQ(p.colour.r, 44);
  EXPECT_EQ(p.colour.b, 255);
}

TEST(ParticleEvents, RandomTimeIsChosenOncePerCompile) {
  auto e = compiled(one_sequence("At Random(1, 5) Size = 3"));
  const float t = e->sequence(1)->event(1)->chosen_time;
  EXPECT_GE(t, 1);
  EXPECT_LE(t, 5);
  // An event is due once the clock equals its time; just before it, the size is still the initial
  // 1.
  for (float clock : {t - 0.01f, t}) {
    Particle p = fresh();
    p.event_clock = clock;
    e->sequence(1)->run_events(p);
    EXPECT_EQ(p.size, clock < t ? 1.0f : 3.0f);
  }
}

TEST(ParticleEvents, TimerBackToZeroReplaysFromTheFirstEvent) {
  auto e = compiled(one_sequence("At 0.5 Size = 7\nAt 1 EventTimer = 0"));
  ParticleSequence& s = *e->sequence(1);
  Particle p = fresh();
  p.event_clock = 1;
  s.run_events(p);
  EXPECT_EQ(p.event_clock, 0);
  EXPECT_EQ(p.next_event, 1);
  p.size = 1;
  // 0.6 is past the Size event but short of the timer at 1, so the clock is not rewound again.
  p.event_clock = 0.6f;
  s.run_events(p);
  EXPECT_EQ(p.size, 7);
}

// From 1.5 the first timer jumps to 2, where the second sends the clock back to 1, so the walk
// needs a bound of its own to return. Either stopping point is accepted.
TEST(ParticleEvents, TimersSendingTheClockBackAndForthStillEndTheWalk) {
  auto e = compiled(one_sequence("At 1 EventTimer = 2\nAt 2 EventTimer = 1"));
  Particle p = fresh();
  p.event_clock = 1.5f;
  e->sequence(1)->run_events(p);  // returns
  EXPECT_TRUE(p.event_clock == 1 || p.event_clock == 2);
}

TEST(ParticleEvents, VelocityFadesComponentwise) {
  auto e =
      compiled(one_sequence("Initial Velocity = XYZ(0, 2, 4)\nFade So At 2 Velocity = XYZ(4, 2, 0)\n"
                            "At 1 VelocityZ = 9"));
  Particle p = fresh();
  e->sequence(1)->run_events(p);
  EXPECT_EQ(p.velocity.y, 2);
  // Each rate is the difference over 2 seconds: 4 / 2, 0 / 2 and -4 / 2. VelocityZ at 1 is another
  // class, so it does not shorten the fade.
  EXPECT_FLOAT_EQ(p.velocity_rate.x, 2);
  EXPECT_FLOAT_EQ(p.velocity_rate.y, 0);
  EXPECT_FLOAT_EQ(p.velocity_rate.z, -2);
  p.event_clock = 1;
  e->sequence(1)->run_events(p);
  EXPECT_EQ(p.velocity.z, 9);
}
