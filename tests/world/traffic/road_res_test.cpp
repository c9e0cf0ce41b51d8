/*
 * Builds the lane tables of a RoadRes and checks them for totals, geometry, direction, crossings
 * and lookups. Segments are flattened into plain Seg values, so a whole set can be compared with a
 * literal list, in order and direction. Where arcs are involved, the ends are recomputed from the
 * segment and rounded before they are matched with whole positions. The fixture calls init before
 * the body of each of its tests, so one test may empty the tables without touching the next. The
 * last test skips the fixture and fills an empty RoadRes by hand.
 */
#include "world/traffic/road_res.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

// A segment as the values it was built from (an arc's ends as angles).
struct Seg {
  bool arc;
  // A line keeps its start in a, b and its end in c, d, with e at 0. An arc keeps its centre in a,
  // b, its radius in c, and its start and end angles in d, e.
  float a, b, c, d, e;
  u8 crossing;
  // Exact float comparison, so a segment and its reverse differ, and an arc end given as 360 does
  // not equal one given as 0.
  bool operator==(const Seg&) const = default;
};

// Lines are stored as a start and a delta and arcs as a start and a sweep, so the far end is added
// up here. Whatever is not an arc is read as a line.
Seg seg_of(const LaneSegment& s) {
  if (const LaneArc* a = s.as_arc())
    return {true, a->cx, a->cy, a->radius, a->start_angle, a->start_angle + a->sweep, a->crossing};
  const LaneLine* l = s.as_line();
  return {false, l->x0, l->y0, l->x0 + l->dx, l->y0 + l->dy, 0, l->crossing};
}

Seg line(float x0, float y0, float x1, float y1, u8 crossing) { return {false, x0, y0, x1, y1, 0, crossing}; }
// Angles are in degrees, with 0 toward smaller y, 90 toward larger x and 180 toward larger y.
// Centre (0, 0), radius 128, 90 to 180 therefore runs from (128, 0) to (0, 128).
Seg arc(float cx, float cy, float r, float from, float to, u8 crossing) {
  return {true, cx, cy, r, from, to, crossing};
}

// The same path driven the other way: an arc swaps its two angles, a line its two end points. The
// crossing flag has to agree as well.
bool reverse_of(const Seg& s, const Seg& r) {
  if (s.arc != r.arc || s.crossing != r.crossing) return false;
  if (s.arc) return s.a == r.a && s.b == r.b && s.c == r.c && s.d == r.e && s.e == r.d;
  return s.a == r.c && s.b == r.d && s.c == r.a && s.d == r.b;
}

std::vector<Seg> segs_of(const LaneSet* set) {
  std::vector<Seg> out;
  for (const auto& s : set->segments) out.push_back(seg_of(*s));
  return out;
}

// Direction counts here, so a caller that accepts either way round has to ask twice.
bool holds(const LaneSet* set, const Seg& s) {
  for (const Seg& x : segs_of(set))
    if (x == s) return true;
  return false;
}

// The ends of a segment.
void ends(const LaneSegment& s, float& x0, float& y0, float& x1, float& y1) {
  // get_x and get_y take a distance along the segment, so 0 and length give the two ends for lines
  // and arcs alike.
  x0 = s.get_x(0);
  y0 = s.get_y(0);
  x1 = s.get_x(s.length);
  y1 = s.get_y(s.length);
}

class RoadResTest : public ::testing::Test {
 protected:
  void SetUp() override { res.init(); }
  RoadRes res;
};

}  // namespace

TEST_F(RoadResTest, BothListsHoldTheSameEightyFourCodesInOrder) {
  for (const LaneSetList* list : {&res.car_sets, &res.walker_sets}) {
    ASSERT_EQ(list->count(), 84);
    // 84 sets in room for 96, and a single set in room for 32 in the last test, both fit capacity
    // in steps of 32.
    EXPECT_EQ(list->capacity, 96);
    EXPECT_EQ(list->sets.front()->code, 0x23);
    EXPECT_EQ(list->sets.back()->code, 0xe10010);
    // Strictly rising, which also rules out a code listed twice.
    for (int i = 1; i < 84; ++i) EXPECT_LT(list->sets[size_t(i - 1)]->code, list->sets[size_t(i)]->code);
  }
  // Set numbers count from 1, unlike the positions in sets, so 0 and 85 lie just outside and give
  // null.
  for (int i = 1; i <= 84; ++i) {
    EXPECT_EQ(res.get_car_set(i)->code, res.get_walker_set(i)->code);
    EXPECT_EQ(res.find_car_set(res.get_car_set(i)->code), res.get_car_set(i));
    EXPECT_NE(RoadRes::get_texture_cell(res.get_car_set(i)->code), nullptr);
    for (const LaneSet* set : {res.get_car_set(i), res.get_walker_set(i)}) {
      EXPECT_EQ(set->count, i8(set->segments.size()));
      for (int k = 0; k < set->count; ++k) EXPECT_EQ(set->segments[size_t(k)]->index, k + 1);
    }
  }
  EXPECT_EQ(res.get_car_set(0), nullptr);
  EXPECT_EQ(res.get_walker_set(85), nullptr);
}

TEST_F(RoadResTest, SegmentTotalsBySpan) {
  const auto totals = [](const LaneSetList& list) {
    // Indexed by tile span. The spans that occur are 1, 2 and 4, and the other slots stay at 0.
    std::vector<int> t(5, 0);
    for (const LaneSet* s : list.sets) t[RoadRes::get_tile_span(s->code)] += s->count;
    return t;
  };
  const std::vector<int> car = totals(res.car_sets), walker = totals(res.walker_sets);
  EXPECT_EQ(car[1], 108);
  EXPECT_EQ(car[2], 124);
  EXPECT_EQ(car[4], 176);
  EXPECT_EQ(walker[1], 304);
  EXPECT_EQ(walker[2], 304);
  EXPECT_EQ(walker[4], 552);
  // These counts add up to the span 4 walker total: 2 x 4 + 4 x 10 + 4 x 56 + 72 + 4 x 52 = 552.
  const std::pair<i32, int> four[] = {{0x4a, 4},  {0x45, 4},    {0x43, 10},   {0x46, 10},   {0x4c, 10},
                                      {0x49, 10}, {0x47, 56},   {0x4b, 56},   {0x4d, 56},   {0x4e, 56},
                                      {0x4f, 72}, {0x114a, 52}, {0x414a, 52}, {0x2145, 52}, {0x8145, 52}};
  for (const auto& [code, n] : four) EXPECT_EQ(res.find_walker_set(code)->count, n) << std::hex << code;
}

TEST_F(RoadResTest, EveryArcIsAQuarterArcThroughItsEnds) {
  float longest = 0;
  for (const LaneSetList* list : {&res.car_sets, &res.walker_sets})
    for (const LaneSet* set : list->sets)
      for (const auto& s : set->segments) {
        if (list == &res.car_sets && s->length > longest) longest = s->length;
        const LaneArc* a = s->as_arc();
        if (!a) continue;
        // The lower angle names the quarter whichever way the arc turns: 270 to 180 gives 180, and
        // 360 to 270 gives 270.
        const float lo = std::min(a->start_angle, a->start_angle + a->sweep);
        EXPECT_EQ(std::fabs(a->sweep), 90) << std::hex << set->code;
        EXPECT_TRUE(lo == 0 || lo == 90 || lo == 180 || lo == 270) << std::hex << set->code << " " << lo;
        float x0, y0, x1, y1;
        ends(*s, x0, y0, x1, y1);
        EXPECT_NEAR(std::hypot(x0 - a->cx, y0 - a->cy), a->radius, 1e-2);
        EXPECT_NEAR(std::hypot(x1 - a->cx, y1 - a->cy), a->radius, 1e-2);
      }
  // The longest car lane is a quarter arc of radius 752, as 752 x pi / 2 is about 1181.24, more
  // than a straight lane's 1024.
  EXPECT_NEAR(longest, 1181.24, 0.01);
}

TEST_F(RoadResTest, CarLanesRunOneWayAndWalkerPathsPairWithTheirReverse) {
  for (const LaneSet* set : res.car_sets.sets) {
    const std::vector<Seg> s = segs_of(set);
    // Comparing a segment with itself is deliberate enough to matter: a line of zero length is its
    // own reverse and fails here.
    for (size_t i = 0; i < s.size(); ++i)
      for (size_t k = 0; k < s.size(); ++k) EXPECT_FALSE(reverse_of(s[i], s[k])) << std::hex << set->code;
  }
  const std::set<i32> tees = {0x2b, 0x2e, 0x2d, 0x27};
  for (const LaneSet* set : res.walker_sets.sets) {
    const std::vector<Seg> s = segs_of(set);
    int one_way = 0;
    for (size_t i = 0; i < s.size(); ++i) {
      // A matching pair is stepped over as one, so this relies on a path and its reverse being
      // stored next to each other.
      if (i + 1 < s.size() && reverse_of(s[i], s[i + 1]))
        ++i;
      else
        ++one_way;
    }
    // The four tees in the set above keep twelve paths without a neighbouring reverse; in the
    // other sets everything pairs up.
    EXPECT_EQ(one_way, tees.count(set->code) ? 12 : 0) << std::hex << set->code;
  }
}

TEST_F(RoadResTest, CrossingsAreWhereTheRoadIsCrossed) {
  for (const LaneSet* set : res.walker_sets.sets) {
    int crossings = 0;
    for (const auto& s : set->segments)
      if (s->crossing) {
        EXPECT_NE(s->as_line(), nullptr);
        ++crossings;
      }
    const bool big = RoadRes::get_tile_span(set->code) > 1;
    // The order of the cases matters: single tiles come first, then crossroads, then tees. A tee
    // with a side road has its six crossings at span 4 but none at span 2.
    const int expected = !big                                                                                 ? 0
                         : set->is_cross()                                                                    ? 8
                         : set->is_tee() && (!set->has_side_road() || RoadRes::get_tile_span(set->code) == 4) ? 6
                                                                                                              : 0;
    EXPECT_EQ(crossings, expected) << std::hex << set->code;
  }
  for (const LaneSet* set : res.car_sets.sets) {
    int crossings = 0;
    // Sums the flag itself, so the totals below hold only while a crossing is stored as 1.
    for (const auto& s : set->segments) crossings += s->crossing;
    const u8 span = RoadRes::get_tile_span(set->code);
    if (span == 1 || set->is_straight() || set->is_corner() || (span == 2 && set->has_side_road()))
      EXPECT_EQ(crossings, 0) << std::hex << set->code;
    else if (set->has_side_road())
      EXPECT_EQ(crossings, 12) << std::hex << set->code;  // six halves and the side road's six
    else
      EXPECT_EQ(crossings, set->count) << std::hex << set->code;
  }
}

TEST_F(RoadResTest, LanesMeetTheEdgesOnlyAtTheirPositions) {
  const auto check = [](const LaneSet* set, const std::set<float>& allowed) {
    const float size = tile_code::piece_size(set->code);
    for (const auto& s : set->segments) {
      float p[4];
      ends(*s, p[0], p[1], p[2], p[3]);
      for (int e = 0; e < 2; ++e) {
        // Arc ends come out of floating point maths and can miss a whole number slightly, which
        // would hide a contact with the edge.
        const float x = std::round(p[2 * e]), y = std::round(p[2 * e + 1]);
        // Ends inside the piece are not checked. On an edge, the coordinate along that edge has to
        // be an allowed one.
        if (y == 0 || y == size) {
          EXPECT_TRUE(allowed.count(x)) << std::hex << set->code << std::dec << " x " << x;
        }
        if (x == 0 || x == size) {
          EXPECT_TRUE(allowed.count(y)) << std::hex << set->code << std::dec << " y " << y;
        }
      }
    }
  };
  // Indexed by span, with empty sets for 0 and 3. Each list mirrors onto itself, so turned pieces
  // still fit: at span 4, 1024 - 624 = 400 and 1024 - 272 = 752.
  const std::set<float> car[] = {
      {}, {128}, {112, 208, 304, 400, 128, 384}, {}, {272, 368, 464, 560, 656, 752, 112, 208, 400, 624, 816, 912}};
  const std::set<float> walker[] = {{}, {32, 224}, {32, 480, 224, 288}, {}, {82, 942, 544, 992, 32, 480}};
  for (const LaneSet* set : res.car_sets.sets) check(set, car[RoadRes::get_tile_span(set->code)]);
  for (const LaneSet* set : res.walker_sets.sets) check(set, walker[RoadRes::get_tile_span(set->code)]);
}

TEST_F(RoadResTest, SetsAsTheTablesGiveThem) {
  // All three lanes enter at (128, 0): one goes straight through, and the arcs round the two upper
  // corners leave at (0, 128) and (256, 128).
  EXPECT_EQ(segs_of(res.find_car_set(0xe10010)),
            (std::vector<Seg>{line(128, 0, 128, 256, 0), arc(0, 0, 128, 90, 180, 0), arc(256, 0, 128, 270, 180, 0)}));
  EXPECT_EQ(segs_of(res.find_car_set(0x280010)), (std::vector<Seg>{line(0, 128, 256, 128, 0)}));
  EXPECT_EQ(res.find_car_set(0x280010)->segment(0)->get_heading(0), 90);
  for (const Seg& s : segs_of(res.find_car_set(0xa50010))) EXPECT_TRUE(s.arc);
  EXPECT_EQ(res.find_car_set(0xa50010)->count, 4);

  const LaneSet* t = res.find_car_set(0x2e);
  EXPECT_EQ(segs_of(t).front(), line(512, 304, 0, 304, 1));
  // Runs from (0, 208) to (304, 512), joining two of the edge positions allowed for span 2.
  EXPECT_TRUE(holds(t, arc(0, 512, 304, 0, 90, 1)));

  const LaneSet* in = res.find_car_set(0x1012a);
  // The arc ends at (496, 112), 16 short of the edge, and the line checked next carries it on to x
  // 512.
  EXPECT_EQ(segs_of(in).back(), arc(496, 0, 112, 270, 180, 0));
  EXPECT_TRUE(holds(in, line(496, 112, 512, 112, 0)));

  const std::vector<Seg> straight = segs_of(res.find_car_set(0x45));
  EXPECT_EQ(straight.front(), line(272, 1024, 272, 0, 0));
  EXPECT_EQ(straight.back(), line(752, 0, 752, 1024, 0));

  const LaneSet* side = res.find_car_set(0x114a);
  // A through lane is split at the middle, 512, and only its second half is marked as a crossing.
  EXPECT_EQ(segs_of(side)[0], line(0, 272, 512, 272, 0));
  EXPECT_EQ(segs_of(side)[1], line(512, 272, 1024, 272, 1));
  // Collects where lanes touch the y 0 edge, leaving out the through positions. Being a set, it
  // keeps one entry for a spot shared by several lanes.
  std::set<float> side_road;
  const std::set<float> through = {272, 368, 464, 560, 656, 752};
  for (const auto& seg : side->segments) {
    float p[4];
    ends(*seg, p[0], p[1], p[2], p[3]);
    for (int e = 0; e < 2; ++e)
      if (std::round(p[2 * e + 1]) == 0 && !through.count(std::round(p[2 * e]))) side_road.insert(std::round(p[2 * e]));
  }
  EXPECT_EQ(side_road, (std::set<float>{624, 816, 912}));

  const LaneSet* cross = res.find_walker_set(0x8145);
  const std::vector<Seg> c = segs_of(cross);
  const auto at = std::find(c.begin(), c.end(), line(824, 480, 200, 480, 1));
  // Has to stop the test here, since the check below dereferences at and its neighbours.
  ASSERT_NE(at, c.end());
  // Stored beside its reverse.
  EXPECT_TRUE((at + 1 != c.end() && reverse_of(*at, at[1])) || (at != c.begin() && reverse_of(at[-1], *at)));
}

TEST_F(RoadResTest, TurnedWalkerSetsMatchTheirFamily) {
  const std::vector<Seg> cross = segs_of(res.find_walker_set(0x5a0010));
  EXPECT_EQ(cross.size(), 8u);
  // Walker paths do not depend on the turns the road offers: 0xe10010 has three car lanes and
  // 0xa50010 four, yet their walker sets are equal, order included.
  for (i32 code : {0x4b0010, 0x1e0010, 0xc30010, 0xd20010, 0x870010, 0x960010, 0x2d0010, 0x3c0010, 0x690010, 0x780010,
                   0xa50010, 0xb40010, 0xe10010})
    EXPECT_EQ(segs_of(res.find_walker_set(code)), cross) << std::hex << code;
  EXPECT_EQ(segs_of(res.find_walker_set(0x1012a)), segs_of(res.find_walker_set(0x10012a)));
  EXPECT_EQ(res.find_walker_set(0x1012a)->count, 8);

  const LaneSet* t = res.find_walker_set(0x2e);
  EXPECT_TRUE(holds(t, arc(512, 512, 32, 360, 270, 0)));
  // 0x2e is one of the tees with one-way paths, so either direction is accepted.
  EXPECT_TRUE(holds(t, line(464, 480, 48, 480, 1)) || holds(t, line(48, 480, 464, 480, 1)));

  // The crossroads sets look the same after a quarter turn.
  for (i32 code : {0x2f, 0x4f}) {
    // Multisets ignore storage order but still count repeated paths. Only the ends are compared,
    // not the shape between them.
    std::multiset<std::vector<float>> a, b;
    const float size = tile_code::piece_size(code);
    for (const auto& s : res.find_walker_set(code)->segments) {
      float p[4];
      ends(*s, p[0], p[1], p[2], p[3]);
      a.insert({std::round(p[0]), std::round(p[1]), std::round(p[2]), std::round(p[3])});
      // A quarter turn takes (x, y) to (size - y, x); on a 512 piece (32, 0) becomes (512, 32).
      // The start stays first, so direction is compared too.
      b.insert({std::round(size - p[1]), std::round(p[0]), std::round(size - p[3]), std::round(p[2])});
    }
    EXPECT_EQ(a, b) << std::hex << code;
  }
}

TEST_F(RoadResTest, LookUpsAndPredicates) {
  EXPECT_EQ(res.find_car_set(0x24), nullptr);  // no dead ends
  EXPECT_EQ(res.prev_code(0x23), 0xe10010);
  EXPECT_EQ(res.next_code(0xe10010), 0x23);
  // A code that is not in the list gives the first set going forward and the last going back, not
  // its nearest neighbour.
  EXPECT_EQ(res.next_code(0x24), 0x23);
  EXPECT_EQ(res.prev_code(0x24), 0xe10010);
  EXPECT_EQ(res.next_code(0x23), 0x25);
  EXPECT_EQ(res.prev_code(0x25), 0x23);
  EXPECT_EQ(RoadRes::get_tile_span(0x2f), 2);
  EXPECT_EQ(RoadRes::get_tile_span(0x114a), 4);
  // 0x0f is below the lowest code in the lists, so the span does not depend on a set being found.
  EXPECT_EQ(RoadRes::get_tile_span(0x0f), 4);
  EXPECT_EQ(RoadRes::get_tile_span(0x120010), 1);
  EXPECT_TRUE(res.find_car_set(0x80125)->is_tee());
  EXPECT_FALSE(res.find_car_set(0x80125)->is_straight());
  EXPECT_TRUE(res.find_car_set(0x80125)->has_side_road());
  EXPECT_TRUE(res.find_car_set(0x80125)->has_entry_side());
  EXPECT_FALSE(res.find_car_set(0x80125)->has_exit_side());
  EXPECT_TRUE(res.find_car_set(0xa50010)->is_cross());
  EXPECT_TRUE(res.find_car_set(0x2c)->is_corner());
  EXPECT_TRUE(res.find_car_set(0x25)->is_straight());

  const RoadTextureCell* cell = RoadRes::get_texture_cell(0x2f);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->left, 384);
  // The bounds are inclusive: 384 to 511 is 128 wide.
  EXPECT_EQ(cell->right, 511);
  EXPECT_EQ(cell->top, 128);
  EXPECT_EQ(cell->bottom, 255);
  EXPECT_EQ(cell->turns, 0u);
  EXPECT_EQ(RoadRes::get_texture_cell(0x4c)->turns, 2u);
  EXPECT_EQ(RoadRes::get_texture_cell(0x24), nullptr);

  res.deinit();
  // A second call meets lists that are already empty and has to leave them so.
  res.deinit();
  EXPECT_EQ(res.car_sets.count(), 0);
  EXPECT_EQ(res.walker_sets.capacity, 0);
  // With no sets left there is nothing to wrap round to, and the answer is 0.
  EXPECT_EQ(res.prev_code(0x23), 0);
  EXPECT_EQ(res.next_code(0x23), 0);
}

TEST(RoadRes, AListEndsAtItsFirstNull) {
  RoadRes res;
  // The first null ends the segments too, so the count is 1 although the array has three places.
  LaneSegment* segs[] = {new LaneLine(0, 0, 1, 0, 0), nullptr, nullptr};
  LaneSet* kept = new LaneSet(0x25, segs);
  EXPECT_EQ(kept->count, 1);
  LaneSet* dropped = new LaneSet(0x2a, {});
  res.add_car_sets({kept, nullptr, dropped});
  EXPECT_EQ(res.car_sets.count(), 1);
  EXPECT_EQ(res.car_sets.capacity, 32);
  // The list stopped at the null before this set and never took it, so it is freed here, while
  // kept stays with res.
  delete dropped;
}
