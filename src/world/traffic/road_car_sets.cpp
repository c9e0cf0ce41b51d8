// The car lane sets: lanes that run one way, in the direction of travel,
// between fixed points on the piece's edges so that neighbouring pieces
// join. One-tile pieces carry one-way single lanes; two- and four-tile
// pieces are families of a first set and its turned members.
#include <initializer_list>

#include "world/traffic/lane_rows.h"
#include "world/traffic/road_res.h"

namespace {

// One-tile codes in the order they are handed over, each with its lanes as
// pairs of digits (entering side, leaving side) apart by blanks.
struct OneTileLanes {
  i32 code;
  // The digits are side numbers: 0 is the edge y = 0, 1 is x = 256, 2 is y = 256 and 3 is x = 0.
  // "13 12" makes a lane from side 1 to side 3, then one from side 1 to side 2, in that segment
  // order.
  const char* lanes;
};

// No pair names the same side twice; car_lane_1 would make it an arc of length 0. Exactly one
// blank must part the pairs, as the reader steps over a fixed width.
constexpr OneTileLanes kCarOneTile[] = {
    {0x280010, "31"},          {0x820010, "13"},          {0x140010, "20"},          {0x410010, "02"},
    {0x240010, "21"},          {0x420010, "12"},          {0x210010, "01"},          {0x120010, "10"},
    {0x840010, "23"},          {0x480010, "32"},          {0x180010, "30"},          {0x810010, "03"},
    {0x520010, "12 10"},       {0x430010, "02 12"},       {0x160010, "20 10"},       {0x250010, "21 01"},
    {0x610010, "02 01"},       {0x340010, "20 21"},       {0x580010, "30 32"},       {0x490010, "02 32"},
    {0x1c0010, "20 30"},       {0x850010, "03 23"},       {0xc10010, "02 03"},       {0x940010, "20 23"},
    {0xa40010, "23 21"},       {0x860010, "13 23"},       {0x2c0010, "31 21"},       {0x4a0010, "32 12"},
    {0xc20010, "13 12"},       {0x680010, "31 32"},       {0xa10010, "03 01"},       {0x830010, "13 03"},
    {0x290010, "31 01"},       {0x1a0010, "30 10"},       {0x920010, "13 10"},       {0x380010, "31 30"},
    {0x5a0010, "30 10 32 12"}, {0x4b0010, "02 32 12"},    {0x1e0010, "20 30 10"},    {0xc30010, "13 02 03 12"},
    {0xd20010, "13 10 12"},    {0x870010, "13 03 23"},    {0x960010, "20 13 10 23"}, {0x2d0010, "31 01 21"},
    {0x3c0010, "20 31 30 21"}, {0x690010, "31 02 32 01"}, {0x780010, "31 30 32"},    {0xa50010, "03 01 23 21"},
    {0xb40010, "20 23 21"},    {0xe10010, "02 03 01"},
};

// The middle of side s and, around the corner two adjacent sides share,
// the angle of each side's middle.
constexpr float kMiddle[4][2] = {{128, 0}, {256, 128}, {128, 256}, {0, 128}};

// Opposite sides are joined by a line, adjacent ones by a quarter arc about the corner they share.
// From side 3 to side 0 that is corner 0 at (0, 0), and the arc runs from angle 180, the point (0,
// 128), to angle 90, the point (128, 0). A radius of half the tile puts both ends on the middles
// of the sides.
LaneSegment* car_lane_1(int from, int to) {
  if ((from + 2) % 4 == to) return new LaneLine(kMiddle[from][0], kMiddle[from][1], kMiddle[to][0], kMiddle[to][1], 0);
  // Corner k lies between sides k - 1 and k: (0, 0), (256, 0), (256, 256), (0, 256).
  constexpr float kCorner[4][2] = {{0, 0}, {256, 0}, {256, 256}, {0, 256}};
  // Angle of side k's middle seen from corner k (the corner it shares with
  // side k - 1) and from corner k + 1.
  constexpr float kAngleFromOwn[4] = {90, 180, 270, 0};
  // Side 1 has 360, not 0, because it pairs with the 270 of side 2 at corner 2: the sweep is then
  // 90 degrees, where 0 would send the arc 270 degrees the other way round.
  constexpr float kAngleFromNext[4] = {270, 360, 90, 180};
  // A lane to the next side turns about the corner numbered like `to`, a lane to the side before
  // about the one numbered like `from`: 3 to 0 and 0 to 3 both use corner 0.
  const int corner = (to == (from + 1) % 4) ? to : from;
  const auto angle = [&](int side) { return side == corner ? kAngleFromOwn[side] : kAngleFromNext[side]; };
  return new LaneArc(kCorner[corner][0], kCorner[corner][1], 128, angle(from), angle(to), 0);
}

// ---- two-tile families ----

const LaneRow kCar2Straight[] = {
    row_line(400, 0, 400, 512, 0),
    row_line(304, 0, 304, 512, 0),
    row_line(208, 512, 208, 0, 0),
    row_line(112, 512, 112, 0, 0),
};
// The radii are the straight road's offsets, so the lanes meet at the edges: radius 400 runs from
// (0, 112) to (400, 512). The offsets mirror each other in 512 (112 and 400, 208 and 304), which
// keeps them matching after a turn.
const LaneRow kCar2Corner[] = {
    row_arc(0, 512, 400, 0, 90, 0),
    row_arc(0, 512, 304, 0, 90, 0),
    row_arc(0, 512, 208, 90, 0, 0),
    row_arc(0, 512, 112, 90, 0, 0),
};
// Open at sides 0, 1 and 2. Cars keep to the left, so radius 112 and 208 are left turns and 304 is
// the wide right turn. No line runs at x = 400: a car entering there can only turn to side 1.
const LaneRow kCar2Tee[] = {
    row_line(112, 512, 112, 0, 1),       row_line(208, 512, 208, 0, 1),       row_line(304, 0, 304, 512, 1),
    row_arc(512, 0, 112, 270, 180, 1),   row_arc(512, 0, 208, 270, 180, 1),   row_arc(512, 0, 304, 180, 270, 1),
    row_arc(512, 512, 112, 360, 270, 1), row_arc(512, 512, 208, 360, 270, 1), row_arc(512, 512, 304, 270, 360, 1),
};
// Only the inner lanes, at 208 and 304, go straight across. From side 2 the lane at x = 112 just
// turns left, while the one at x = 208 goes straight, left to (0, 304) or right to (512, 208).
const LaneRow kCar2Cross[] = {
    row_line(304, 0, 304, 512, 1),       row_line(208, 512, 208, 0, 1),       row_line(512, 304, 0, 304, 1),
    row_line(0, 208, 512, 208, 1),       row_arc(0, 0, 112, 180, 90, 1),      row_arc(0, 0, 208, 180, 90, 1),
    row_arc(0, 0, 304, 90, 180, 1),      row_arc(512, 0, 112, 270, 180, 1),   row_arc(512, 0, 208, 270, 180, 1),
    row_arc(512, 0, 304, 180, 270, 1),   row_arc(0, 512, 112, 90, 0, 1),      row_arc(0, 512, 208, 90, 0, 1),
    row_arc(0, 512, 304, 0, 90, 1),      row_arc(512, 512, 112, 360, 270, 1), row_arc(512, 512, 208, 360, 270, 1),
    row_arc(512, 512, 304, 270, 360, 1),
};
// A one-way road entering at side 3 joins the outer lane towards side 0.
const LaneRow kCar2SideIn[] = {
    row_line(400, 0, 400, 512, 0),  row_line(304, 0, 304, 512, 0), row_line(208, 512, 208, 0, 0),
    row_line(112, 512, 112, 16, 0), row_line(112, 16, 112, 0, 0),  row_arc(0, 16, 112, 180, 90, 0),
};
// A one-way road leaving at side 3 turns off the outer lane towards side 0.
const LaneRow kCar2SideOut[] = {
    row_line(400, 0, 400, 512, 0), row_line(304, 0, 304, 512, 0),   row_line(208, 512, 208, 0, 0),
    row_line(112, 240, 112, 0, 0), row_line(112, 512, 112, 240, 0), row_arc(0, 240, 112, 90, 0, 0),
};

// ---- four-tile families ----

const LaneRow kCar4Straight[] = {
    row_line(0, 272, 1024, 272, 0), row_line(0, 368, 1024, 368, 0), row_line(0, 464, 1024, 464, 0),
    row_line(1024, 560, 0, 560, 0), row_line(1024, 656, 0, 656, 0), row_line(1024, 752, 0, 752, 0),
};
// Radii up to 464 lead from side 3 to side 0, the larger ones back. The offsets mirror in 1024
// (272 and 752, 368 and 656, 464 and 560), so turned pieces still join.
const LaneRow kCar4Corner[] = {
    row_arc(0, 0, 272, 180, 90, 0), row_arc(0, 0, 368, 180, 90, 0), row_arc(0, 0, 464, 180, 90, 0),
    row_arc(0, 0, 560, 90, 180, 0), row_arc(0, 0, 656, 90, 180, 0), row_arc(0, 0, 752, 90, 180, 0),
};
// Open at sides 1, 2 and 3. From side 2 the lane at x = 272 only turns left, 464 only turns right
// and 368 does either. The lanes entering at y = 464 and y = 752 have no line across, as they only
// turn into side 2.
const LaneRow kCar4Tee[] = {
    row_line(0, 272, 1024, 272, 1),        row_line(0, 368, 1024, 368, 1),        row_line(1024, 560, 0, 560, 1),
    row_line(1024, 656, 0, 656, 1),        row_arc(0, 1024, 272, 90, 0, 1),       row_arc(0, 1024, 368, 90, 0, 1),
    row_arc(0, 1024, 560, 0, 90, 1),       row_arc(0, 1024, 656, 0, 90, 1),       row_arc(1024, 1024, 272, 360, 270, 1),
    row_arc(1024, 1024, 368, 360, 270, 1), row_arc(1024, 1024, 560, 270, 360, 1), row_arc(1024, 1024, 656, 270, 360, 1),
};
// On each approach the outermost lane only turns left, the middle one goes straight or left and
// the innermost goes straight or right: from side 2 these are x = 272, 368 and 464.
const LaneRow kCar4Cross[] = {
    row_line(368, 1024, 368, 0, 1),        row_line(464, 1024, 464, 0, 1),        row_line(560, 0, 560, 1024, 1),
    row_line(656, 0, 656, 1024, 1),        row_line(0, 368, 1024, 368, 1),        row_line(0, 464, 1024, 464, 1),
    row_line(1024, 560, 0, 560, 1),        row_line(1024, 656, 0, 656, 1),        row_arc(0, 0, 272, 180, 90, 1),
    row_arc(0, 0, 368, 180, 90, 1),        row_arc(0, 0, 560, 90, 180, 1),        row_arc(1024, 0, 272, 270, 180, 1),
    row_arc(1024, 0, 368, 270, 180, 1),    row_arc(1024, 0, 560, 180, 270, 1),    row_arc(0, 1024, 272, 90, 0, 1),
    row_arc(0, 1024, 368, 90, 0, 1),       row_arc(0, 1024, 560, 0, 90, 1),       row_arc(1024, 1024, 272, 360, 270, 1),
    row_arc(1024, 1024, 368, 360, 270, 1), row_arc(1024, 1024, 560, 270, 360, 1),
};
// A two-tile road joins at side 3 between y = 0 and 512.
const LaneRow kCar4Side[] = {
    row_line(272, 1024, 272, 512, 0), row_line(272, 512, 272, 0, 1),    row_line(368, 1024, 368, 512, 0),
    row_line(368, 512, 368, 0, 1),    row_line(464, 1024, 464, 512, 0), row_line(464, 512, 464, 0, 1),
    row_line(560, 0, 560, 512, 1),    row_line(560, 512, 560, 1024, 0), row_line(656, 0, 656, 512, 1),
    row_line(656, 512, 656, 1024, 0), row_line(752, 0, 752, 512, 1),    row_line(752, 512, 752, 1024, 0),
    row_line(0, 112, 160, 112, 1),    row_line(0, 208, 160, 208, 1),    row_line(160, 400, 0, 400, 1),
    row_arc(160, 0, 112, 180, 90, 1), row_arc(160, 0, 208, 180, 90, 1), row_arc(160, 512, 112, 90, 0, 1),
};

struct CarFamilyMember {
  LaneMember member;
  std::span<const LaneRow> rows;
};

// `size` must be the side the rows were written for, since turning subtracts coordinates from it;
// a wrong value would shift the turned members only.
void add_car_members(RoadRes& res, std::initializer_list<CarFamilyMember> members, float size) {
  std::vector<LaneSet*> sets;
  for (const CarFamilyMember& m : members) sets.push_back(build_member_set(m.member, m.rows, size));
  res.add_car_sets(sets);
}

}  // namespace

void RoadRes::make_car_sets_1() {
  std::vector<LaneSet*> sets;
  for (const OneTileLanes& t : kCarOneTile) {
    std::vector<LaneSegment*> segments;
    // The step is three characters to pass a blank, or two at the end of the string: in "12 10"
    // the second pair finds the terminator at p[2] and moves onto it, which ends the loop. Three
    // there would run past the end.
    for (const char* p = t.lanes; p[0] && p[1]; p += p[2] ? 3 : 2)
      segments.push_back(car_lane_1(p[0] - '0', p[1] - '0'));
    sets.push_back(new LaneSet(t.code, segments));
  }
  add_car_sets(sets);
}

void RoadRes::make_car_sets_2() {
  // An order changes a segment's place in the set, and so its index, not its shape. tee_1 lists
  // the lines backwards and puts the arcs about (512, 512) before those about (512, 0); tee_2 only
  // swaps the arcs.
  const std::vector<u8> tee_1 = {3, 2, 1, 7, 8, 9, 4, 5, 6}, tee_2 = {1, 2, 3, 7, 8, 9, 4, 5, 6};
  // side_back reverses the five lines and leaves the arc last. side_out_1 swaps rows 4 and 5, so
  // the outer lane's part before the turn-off precedes the part after it.
  const std::vector<u8> side_back = {5, 4, 3, 2, 1, 6}, side_out_1 = {1, 2, 3, 5, 4, 6};
  // The turns decide where the side road joins: (0, 128) lands on (384, 0) after one, (512, 384)
  // after two and (128, 512) after three.
  add_car_members(*this,
                  {
                      {{0x2a, 1, {}}, kCar2Straight},
                      {{0x25, 0, {}}, kCar2Straight},
                      {{0x29, 1, {}}, kCar2Corner},
                      {{0x23, 2, {}}, kCar2Corner},
                      {{0x26, 3, {}}, kCar2Corner},
                      {{0x2c, 0, {}}, kCar2Corner},
                      {{0x2e, 1, tee_1}, kCar2Tee},
                      {{0x2d, 2, tee_2}, kCar2Tee},
                      {{0x2b, 3, {}}, kCar2Tee},
                      {{0x27, 0, {}}, kCar2Tee},
                      {{0x2f, 0, {}}, kCar2Cross},
                      {{0x1012a, 1, {}}, kCar2SideIn},
                      {{0x10012a, 1, side_out_1}, kCar2SideOut},
                      {{0x4012a, 3, side_back}, kCar2SideIn},
                      {{0x40012a, 3, side_back}, kCar2SideOut},
                      {{0x20125, 2, side_back}, kCar2SideIn},
                      {{0x200125, 2, side_back}, kCar2SideOut},
                      {{0x80125, 0, {}}, kCar2SideIn},
                      {{0x800125, 0, {}}, kCar2SideOut},
                  },
                  512);
}

void RoadRes::make_car_sets_4() {
  const std::vector<u8> straight_1 = {6, 5, 4, 3, 2, 1};
  // tee_1 reverses the four lines, tee_3 swaps the two groups of four arcs and tee_2 does both.
  const std::vector<u8> tee_1 = {4, 3, 2, 1, 5, 6, 7, 8, 9, 10, 11, 12};
  const std::vector<u8> tee_2 = {4, 3, 2, 1, 9, 10, 11, 12, 5, 6, 7, 8};
  const std::vector<u8> tee_3 = {1, 2, 3, 4, 9, 10, 11, 12, 5, 6, 7, 8};
  // The first twelve rows are six lanes cut in two at 512. The lanes are taken from last to first,
  // but each keeps its halves in travel order; the joining road's six rows stay last.
  const std::vector<u8> side_back = {11, 12, 9, 10, 7, 8, 5, 6, 3, 4, 1, 2, 13, 14, 15, 16, 17, 18};
  add_car_members(*this,
                  {
                      {{0x43, 1, {}}, kCar4Corner},
                      {{0x46, 2, {}}, kCar4Corner},
                      {{0x4c, 3, {}}, kCar4Corner},
                      {{0x49, 0, {}}, kCar4Corner},
                      {{0x45, 1, straight_1}, kCar4Straight},
                      {{0x4a, 0, {}}, kCar4Straight},
                      {{0x47, 3, tee_3}, kCar4Tee},
                      {{0x4b, 2, tee_2}, kCar4Tee},
                      {{0x4d, 1, tee_1}, kCar4Tee},
                      {{0x4e, 0, {}}, kCar4Tee},
                      {{0x4f, 0, {}}, kCar4Cross},
                      {{0x114a, 1, {}}, kCar4Side},
                      {{0x414a, 3, side_back}, kCar4Side},
                      {{0x2145, 2, side_back}, kCar4Side},
                      {{0x8145, 0, {}}, kCar4Side},
                  },
                  1024);
}
