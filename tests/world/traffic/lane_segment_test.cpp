/*
 * Checks that a lane's line and arc segments turn a distance along them into a position and a
 * heading. The cases build a segment from its ends or its angles, then ask for points on it and
 * beyond it, since a distance outside counts as the nearest end. Headings are in degrees, with 0
 * towards smaller y and 90 towards larger x.
 */
#include "world/traffic/lane_segment.h"

#include <gtest/gtest.h>

namespace {

struct LineCase {
  float x0, y0, x1, y1, length, heading;
};

}  // namespace

TEST(LaneSegment, LinesHaveLengthAndHeadingFromTheirEnds) {
  const LineCase cases[] = {
      {128, 0, 128, 256, 256, 180},
      {128, 256, 128, 0, 256, 0},
      {0, 128, 256, 128, 256, 90},
      {256, 128, 0, 128, 256, 270},  // atan2 gives -90
  };
  for (const LineCase& c : cases) {
    const LaneLine line(c.x0, c.y0, c.x1, c.y1, 0);
    EXPECT_FLOAT_EQ(line.length, c.length);
    EXPECT_FLOAT_EQ(line.get_heading(10), c.heading) << c.x0 << "," << c.y0;
    EXPECT_FLOAT_EQ(line.get_x(c.length / 2), (c.x0 + c.x1) / 2);
    EXPECT_FLOAT_EQ(line.get_y(c.length / 2), (c.y0 + c.y1) / 2);
    // Distances outside the segment are held to its ends.
    EXPECT_FLOAT_EQ(line.get_x(-5), c.x0);
    EXPECT_FLOAT_EQ(line.get_y(-5), c.y0);
    EXPECT_FLOAT_EQ(line.get_x(c.length + 40), c.x1);
    EXPECT_FLOAT_EQ(line.get_y(c.length + 40), c.y1);
  }
}

TEST(LaneSegment, ArcsRunFromTheirStartAngleToTheirEndAngle) {
  struct Case {
    float cx, cy, from, to, x0, y0, h0, x1, y1, h1;
  };
  // Angle 90 lies one radius from the centre towards larger x, 180 one radius towards larger y.
  // The heading is the angle plus 90 where the angle grows and minus 90 where it falls, wrapped at
  // 360: 270 + 90 gives 0, 360 - 90 gives 270.
  const Case cases[] = {
      {0, 0, 90, 180, 128, 0, 180, 0, 128, 270},
      {256, 256, 270, 360, 128, 256, 0, 256, 128, 90},
      {256, 256, 360, 270, 256, 128, 270, 128, 256, 180},
  };
  for (const Case& c : cases) {
    const LaneArc a(c.cx, c.cy, 128, c.from, c.to, 1);
    // A quarter turn at radius 128: 128 * pi / 2 = 201.06, whichever way it runs.
    EXPECT_NEAR(a.length, 201.06, 0.01);
    EXPECT_EQ(a.crossing, 1);
    EXPECT_NEAR(a.get_x(0), c.x0, 1e-3);
    EXPECT_NEAR(a.get_y(0), c.y0, 1e-3);
    EXPECT_NEAR(a.get_heading(0), c.h0, 1e-3);
    EXPECT_NEAR(a.get_x(1e6f), c.x1, 1e-3);
    EXPECT_NEAR(a.get_y(1e6f), c.y1, 1e-3);
    EXPECT_NEAR(a.get_heading(a.length), c.h1, 1e-3);
    EXPECT_NEAR(a.get_x(-5), c.x0, 1e-3);
  }
  const LaneArc full(0, 0, 10, 0, 360, 0);
  EXPECT_FLOAT_EQ(full.length, 2 * 3.1415927f * 10);
  EXPECT_TRUE(full.is_clockwise());
  EXPECT_FALSE(LaneArc(0, 0, 10, 90, 0, 0).is_clockwise());
}

TEST(LaneSegment, KindQueriesAnswerTheirOwnKindOnly) {
  const LaneLine line(0, 0, 1, 0, 0);
  const LaneArc arc(0, 0, 1, 0, 90, 0);
  const LaneSegment& l = line;
  const LaneSegment& a = arc;
  EXPECT_EQ(l.as_line(), &line);
  EXPECT_EQ(l.as_arc(), nullptr);
  EXPECT_EQ(a.as_arc(), &arc);
  EXPECT_EQ(a.as_line(), nullptr);
}

TEST(LaneSegment, ZeroLengthAnswersItsStart) {
  // The distance 3 is held to the length of 0, so the start comes back and no NaN from a division
  // by the length.
  const LaneLine line(5, 7, 5, 7, 0);
  EXPECT_EQ(line.length, 0);
  EXPECT_EQ(line.get_x(3), 5);
  EXPECT_EQ(line.get_y(3), 7);
  const LaneArc arc(0, 0, 10, 90, 90, 0);
  EXPECT_NEAR(arc.get_x(1), 10, 1e-5);
  EXPECT_NEAR(arc.get_y(1), 0, 1e-5);
  EXPECT_FLOAT_EQ(arc.get_heading(1), 0);  // not clockwise: 90 - 90
}
