// The walker lane sets: paths along the pavements, round their corners and,
// on junctions, across the road. A path walked both ways is stored as the
// segment and then its reverse. A set depends only on the piece's size, its
// connected sides and the side-road bit, so many codes share a family's
// first set, turned.
#include <initializer_list>

#include "world/traffic/lane_rows.h"
#include "world/traffic/road_res.h"

namespace {

// ---- one-tile families: paths 32 from the edges ----

const LaneRow kWalk1Straight[] = {
    row_line(0, 32, 256, 32, 0, kBoth),
    row_line(0, 224, 256, 224, 0, kBoth),
};
// Angles start at 0 towards smaller y and reach 90 towards larger x, as the joined ends in the
// later tables show. Radius 32 thus links (256, 224) to (224, 256), the inner path, and radius 224
// links (256, 32) to (32, 256), the outer one.
const LaneRow kWalk1Corner[] = {
    row_arc(256, 256, 32, 360, 270, 0, kBoth),
    row_arc(256, 256, 224, 360, 270, 0, kBoth),
};
// The side at x = 0 is closed, so its path runs straight through and two arcs turn the corners of
// the opening at x = 256. No row links the three paths.
const LaneRow kWalk1Tee[] = {
    row_line(32, 0, 32, 256, 0, kBoth),
    row_arc(256, 256, 32, 360, 270, 0, kBoth),
    row_arc(256, 0, 32, 270, 180, 0, kBoth),
};
// Around (0, 0) the arc joins (0, 32) to (32, 0). The four arcs share no end, so nothing here
// leads over the road.
const LaneRow kWalk1Cross[] = {
    row_arc(0, 0, 32, 180, 90, 0, kBoth),
    row_arc(256, 0, 32, 270, 180, 0, kBoth),
    row_arc(0, 256, 32, 90, 0, 0, kBoth),
    row_arc(256, 256, 32, 360, 270, 0, kBoth),
};

// ---- two-tile families: crossings between 48 and 464 ----

const LaneRow kWalk2Straight[] = {
    row_line(0, 32, 512, 32, 0, kBoth),
    row_line(0, 480, 512, 480, 0, kBoth),
};
// Opens at x = 0 and y = 0, the opposite corner from the one-tile family. The outer path from (0,
// 480) to (480, 0) exists twice: as the arc of radius 480, and as two lines joined by the small
// arc from (448, 480) to (480, 448).
const LaneRow kWalk2Corner[] = {
    row_arc(0, 0, 32, 180, 90, 0, kBoth),     row_arc(0, 0, 480, 180, 90, 0, kBoth),
    row_arc(448, 448, 32, 180, 90, 0, kBoth), row_line(480, 0, 480, 448, 0, kBoth),
    row_line(0, 480, 448, 480, 0, kBoth),
};
// Side 2 closed; over the through road a crossing each way, with one-way
// arcs to and from the closed side's path.
const LaneRow kWalk2Tee[] = {
    row_arc(0, 0, 32, 180, 90, 0, kBoth),       row_line(0, 32, 48, 32, 0, kBoth),
    row_line(32, 0, 32, 48, 0, kBoth),          row_arc(512, 0, 32, 270, 180, 0, kBoth),
    row_line(464, 32, 512, 32, 0, kBoth),       row_line(480, 0, 480, 48, 0, kBoth),
    row_arc(0, 448, 32, 90, 180, 0, kOneWay),   row_arc(64, 448, 32, 270, 180, 0, kOneWay),
    row_arc(448, 448, 32, 90, 180, 0, kOneWay), row_arc(512, 448, 32, 270, 180, 0, kOneWay),
    row_arc(16, 464, 16, 180, 90, 0, kOneWay),  row_arc(48, 464, 16, 180, 270, 0, kOneWay),
    row_arc(464, 464, 16, 180, 90, 0, kOneWay), row_arc(496, 464, 16, 180, 270, 0, kOneWay),
    row_line(0, 480, 16, 480, 0, kBoth),        row_line(16, 480, 48, 480, 0, kBoth),
    row_line(48, 480, 64, 480, 0, kBoth),       row_line(64, 480, 448, 480, 0, kBoth),
    row_line(448, 480, 464, 480, 0, kBoth),     row_line(464, 480, 496, 480, 0, kBoth),
    row_line(496, 480, 512, 480, 0, kBoth),     row_line(48, 32, 464, 32, 1, kBoth),
    row_line(32, 48, 32, 448, 1, kOneWay),      row_line(32, 464, 32, 48, 1, kOneWay),
    row_line(480, 48, 480, 448, 1, kOneWay),    row_line(480, 464, 480, 48, 1, kOneWay),
};
// Paths are cut at 48 and 464 so that the part over the road is a row of its own, with 1 as fifth
// argument against 0 on the pavement. Along x = 32 that gives 0 to 48, 48 to 464 and 464 to 512.
// Two rows share each cut, so move both together.
const LaneRow kWalk2Cross[] = {
    row_arc(0, 0, 32, 180, 90, 0, kBoth),   row_line(0, 32, 48, 32, 0, kBoth),
    row_line(32, 0, 32, 48, 0, kBoth),      row_arc(512, 0, 32, 270, 180, 0, kBoth),
    row_line(512, 32, 464, 32, 0, kBoth),   row_line(480, 0, 480, 48, 0, kBoth),
    row_arc(0, 512, 32, 90, 0, 0, kBoth),   row_line(32, 464, 32, 512, 0, kBoth),
    row_line(0, 480, 48, 480, 0, kBoth),    row_arc(512, 512, 32, 360, 270, 0, kBoth),
    row_line(480, 464, 480, 512, 0, kBoth), row_line(464, 480, 512, 480, 0, kBoth),
    row_line(32, 48, 32, 464, 1, kBoth),    row_line(48, 32, 464, 32, 1, kBoth),
    row_line(480, 48, 480, 464, 1, kBoth),  row_line(48, 480, 464, 480, 1, kBoth),
};
// The side road opens at y = 0 between x = 256 and 512. The arcs end at x = 288 and 480, 32 inside
// that half, where a one-tile piece has its paths. No row crosses either road.
const LaneRow kWalk2Side[] = {
    row_line(0, 480, 512, 480, 0, kBoth),
    row_line(0, 32, 256, 32, 0, kBoth),
    row_arc(256, 0, 32, 180, 90, 0, kBoth),
    row_arc(512, 0, 32, 270, 180, 0, kBoth),
};

// ---- four-tile families: paths 82 from the edges, corner nodes ----

const LaneRow kWalk4Straight[] = {
    row_line(0, 82, 1024, 82, 0, kBoth),
    row_line(0, 942, 1024, 942, 0, kBoth),
};
// Opens at y = 0 and x = 1024, unlike either smaller corner. The outer path again has two forms
// from (82, 0) to (1024, 942): the arc of radius 942, and lines by way of the arc round (164,
// 860).
const LaneRow kWalk4Corner[] = {
    row_arc(1024, 0, 82, 270, 180, 0, kBoth),  row_arc(1024, 0, 942, 270, 180, 0, kBoth),
    row_arc(164, 860, 82, 270, 180, 0, kBoth), row_line(82, 0, 82, 860, 0, kBoth),
    row_line(1024, 942, 164, 942, 0, kBoth),
};
// The side at x = 0 is closed. At an open corner such as (942, 82) four arcs join (942, 0), (1024,
// 82), (942, 164) and (860, 82) in a ring, with two lines straight through it; corners on the
// closed side need just two arcs. Stubs then reach 200 and 824, where the crossings, fifth
// argument 1, begin.
const LaneRow kWalk4Tee[] = {
    row_arc(1024, 0, 82, 270, 180, 0, kBoth),    row_arc(1024, 164, 82, 360, 270, 0, kBoth),
    row_arc(860, 0, 82, 180, 90, 0, kBoth),      row_arc(860, 164, 82, 90, 0, 0, kBoth),
    row_line(942, 0, 942, 164, 0, kBoth),        row_line(1024, 82, 860, 82, 0, kBoth),
    row_line(942, 164, 942, 200, 0, kBoth),      row_line(860, 82, 824, 82, 0, kBoth),
    row_arc(1024, 1024, 82, 360, 270, 0, kBoth), row_arc(860, 1024, 82, 90, 0, 0, kBoth),
    row_arc(1024, 860, 82, 270, 180, 0, kBoth),  row_arc(860, 860, 82, 180, 90, 0, kBoth),
    row_line(942, 1024, 942, 860, 0, kBoth),     row_line(1024, 942, 860, 942, 0, kBoth),
    row_line(942, 860, 942, 824, 0, kBoth),      row_line(860, 942, 824, 942, 0, kBoth),
    row_arc(164, 0, 82, 270, 180, 0, kBoth),     row_arc(164, 164, 82, 360, 270, 0, kBoth),
    row_arc(164, 860, 82, 270, 180, 0, kBoth),   row_arc(164, 1024, 82, 360, 270, 0, kBoth),
    row_line(82, 0, 82, 164, 0, kBoth),          row_line(82, 164, 82, 860, 0, kBoth),
    row_line(82, 860, 82, 1024, 0, kBoth),       row_line(164, 82, 200, 82, 0, kBoth),
    row_line(164, 942, 200, 942, 0, kBoth),      row_line(942, 200, 942, 824, 1, kBoth),
    row_line(200, 82, 824, 82, 1, kBoth),        row_line(200, 942, 824, 942, 1, kBoth),
};
// The tee's open corner, repeated at 82 and 942 on both axes: four arcs, two through lines and two
// stubs each, 32 rows, plus the four crossings between 200 and 824.
const LaneRow kWalk4Cross[] = {
    row_arc(0, 0, 82, 180, 90, 0, kBoth),        row_arc(164, 0, 82, 270, 180, 0, kBoth),
    row_arc(0, 164, 82, 90, 0, 0, kBoth),        row_arc(164, 164, 82, 360, 270, 0, kBoth),
    row_line(0, 82, 164, 82, 0, kBoth),          row_line(82, 0, 82, 164, 0, kBoth),
    row_line(164, 82, 200, 82, 0, kBoth),        row_line(82, 164, 82, 200, 0, kBoth),
    row_arc(0, 1024, 82, 90, 0, 0, kBoth),       row_arc(164, 1024, 82, 360, 270, 0, kBoth),
    row_arc(0, 860, 82, 180, 90, 0, kBoth),      row_arc(164, 860, 82, 270, 180, 0, kBoth),
    row_line(0, 942, 164, 942, 0, kBoth),        row_line(82, 1024, 82, 860, 0, kBoth),
    row_line(164, 942, 200, 942, 0, kBoth),      row_line(82, 860, 82, 824, 0, kBoth),
    row_arc(1024, 0, 82, 270, 180, 0, kBoth),    row_arc(1024, 164, 82, 360, 270, 0, kBoth),
    row_arc(860, 0, 82, 180, 90, 0, kBoth),      row_arc(860, 164, 82, 90, 0, 0, kBoth),
    row_line(942, 0, 942, 164, 0, kBoth),        row_line(1024, 82, 860, 82, 0, kBoth),
    row_line(942, 164, 942, 200, 0, kBoth),      row_line(860, 82, 824, 82, 0, kBoth),
    row_arc(1024, 1024, 82, 360, 270, 0, kBoth), row_arc(860, 1024, 82, 90, 0, 0, kBoth),
    row_arc(1024, 860, 82, 270, 180, 0, kBoth),  row_arc(860, 860, 82, 180, 90, 0, kBoth),
    row_line(942, 1024, 942, 860, 0, kBoth),     row_line(1024, 942, 860, 942, 0, kBoth),
    row_line(942, 860, 942, 824, 0, kBoth),      row_line(860, 942, 824, 942, 0, kBoth),
    row_line(200, 942, 824, 942, 1, kBoth),      row_line(82, 200, 82, 824, 1, kBoth),
    row_line(942, 200, 942, 824, 1, kBoth),      row_line(200, 82, 824, 82, 1, kBoth),
};
// The side road opens at y = 0 between x = 512 and 1024. Its paths at 544 and 992 lie 32 inside
// that half, as on a two-tile piece, hence arcs of radius 32 here. Unlike the two-tile form it has
// crossings: one over the side road's mouth, from 976 to 560, and two over the through road.
const LaneRow kWalk4Side[] = {
    row_arc(1024, 50, 32, 270, 180, 0, kBoth), row_arc(1024, 114, 32, 360, 270, 0, kBoth),
    row_line(992, 0, 992, 50, 0, kBoth),       row_line(992, 50, 992, 114, 0, kBoth),
    row_line(992, 114, 992, 200, 0, kBoth),    row_line(1024, 82, 976, 82, 0, kBoth),
    row_arc(512, 50, 32, 180, 90, 0, kBoth),   row_arc(512, 114, 32, 90, 0, 0, kBoth),
    row_line(544, 0, 544, 50, 0, kBoth),       row_line(544, 50, 544, 114, 0, kBoth),
    row_line(544, 114, 544, 200, 0, kBoth),    row_line(560, 82, 512, 82, 0, kBoth),
    row_line(512, 82, 0, 82, 0, kBoth),        row_arc(1024, 910, 32, 270, 180, 0, kBoth),
    row_arc(960, 910, 32, 180, 90, 0, kBoth),  row_arc(576, 910, 32, 270, 180, 0, kBoth),
    row_arc(512, 910, 32, 180, 90, 0, kBoth),  row_line(1024, 942, 960, 942, 0, kBoth),
    row_line(960, 942, 576, 942, 0, kBoth),    row_line(576, 942, 512, 942, 0, kBoth),
    row_line(512, 942, 0, 942, 0, kBoth),      row_line(992, 910, 992, 824, 0, kBoth),
    row_line(544, 910, 544, 824, 0, kBoth),    row_line(976, 82, 560, 82, 1, kBoth),
    row_line(992, 200, 992, 824, 1, kBoth),    row_line(544, 200, 544, 824, 1, kBoth),
};

// A family's first set and its members' codes with their quarter turns.
struct WalkFamily {
  // Neither member owns its data. The rows are constants that last as long as the program, but the
  // code list is a temporary of the calling expression, so a family must not be kept after the
  // call.
  std::span<const LaneRow> rows;
  std::initializer_list<std::pair<i32, int>> members;
};

// Builds one set for each code and hands the sets of all families over in a single call. The size
// must be the side of the square the rows are drawn in: 256, 512 or 1024.
void add_walker_families(RoadRes& res, std::initializer_list<WalkFamily> families, float size) {
  std::vector<LaneSet*> sets;
  for (const WalkFamily& f : families)
    for (const auto& [code, turns] : f.members) sets.push_back(build_member_set({code, turns, {}}, f.rows, size));
  res.add_walker_sets(sets);
}

}  // namespace

// Codes whose first two hex digits combine to the same bits share a turn: 0x52, 0x43, 0x16, 0x25,
// 0x61 and 0x34 all give 7. Three bits split into two non-empty groups in 6 ways and four bits in
// 14, hence 6 tee codes for each turn and 14 for the cross. A further turn moves each bit up one
// place, 8 going round to 1: 7 becomes 0xe, 0xd, then 0xb.
void RoadRes::make_walker_sets_1() {
  add_walker_families(
      *this,
      {
          {kWalk1Straight, {{0x280010, 0}, {0x820010, 0}, {0x140010, 1}, {0x410010, 1}}},
          {kWalk1Corner,
           {{0x240010, 0},
            {0x420010, 0},
            {0x210010, 3},
            {0x120010, 3},
            {0x840010, 1},
            {0x480010, 1},
            {0x180010, 2},
            {0x810010, 2}}},
          {kWalk1Tee, {{0x520010, 0}, {0x430010, 0}, {0x160010, 0}, {0x250010, 0}, {0x610010, 0}, {0x340010, 0},
                       {0x580010, 2}, {0x490010, 2}, {0x1c0010, 2}, {0x850010, 2}, {0xc10010, 2}, {0x940010, 2},
                       {0xa40010, 1}, {0x860010, 1}, {0x2c0010, 1}, {0x4a0010, 1}, {0xc20010, 1}, {0x680010, 1},
                       {0xa10010, 3}, {0x830010, 3}, {0x290010, 3}, {0x1a0010, 3}, {0x920010, 3}, {0x380010, 3}}},
          {kWalk1Cross,
           {{0x5a0010, 0},
            {0x4b0010, 0},
            {0x1e0010, 0},
            {0xc30010, 0},
            {0xd20010, 0},
            {0x870010, 0},
            {0x960010, 0},
            {0x2d0010, 0},
            {0x3c0010, 0},
            {0x690010, 0},
            {0x780010, 0},
            {0xa50010, 0},
            {0xb40010, 0},
            {0xe10010, 0}}},
      },
      256);
}

// A turn moves each bit of the last digit up one place, 8 going round to 1: corner 9 becomes 3, 6,
// then 0xc. Side codes carry another digit that steps through 1, 2, 4, 8 in one of two places,
// hence two codes for each turn.
void RoadRes::make_walker_sets_2() {
  add_walker_families(*this,
                      {
                          {kWalk2Straight, {{0x2a, 0}, {0x25, 1}}},
                          {kWalk2Corner, {{0x29, 0}, {0x23, 1}, {0x2c, 3}, {0x26, 2}}},
                          {kWalk2Tee, {{0x2b, 0}, {0x2e, 2}, {0x2d, 3}, {0x27, 1}}},
                          {kWalk2Cross, {{0x2f, 0}}},
                          {kWalk2Side,
                           {{0x1012a, 0},
                            {0x10012a, 0},
                            {0x4012a, 2},
                            {0x40012a, 2},
                            {0x20125, 1},
                            {0x200125, 1},
                            {0x80125, 3},
                            {0x800125, 3}}},
                      },
                      512);
}

// The same shift holds from other bases: the corner starts at 3, not 9, and the tee at 7, not 0xb,
// because their rows are drawn with other sides open. Turn counts can't be copied from the
// two-tile table.
void RoadRes::make_walker_sets_4() {
  add_walker_families(*this,
                      {
                          {kWalk4Straight, {{0x4a, 0}, {0x45, 1}}},
                          {kWalk4Corner, {{0x43, 0}, {0x46, 1}, {0x4c, 2}, {0x49, 3}}},
                          {kWalk4Tee, {{0x47, 0}, {0x4b, 3}, {0x4d, 2}, {0x4e, 1}}},
                          {kWalk4Cross, {{0x4f, 0}}},
                          {kWalk4Side, {{0x114a, 0}, {0x414a, 2}, {0x2145, 1}, {0x8145, 3}}},
                      },
                      1024);
}
