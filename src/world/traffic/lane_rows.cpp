/*
 * Turns table rows into lane segments: a member's rows are turned in its order, made into lines or
 * arcs, followed by their reverse where asked, and gathered in a new set.
 */
#include "world/traffic/lane_rows.h"

#include "world/traffic/lane_segment.h"
#include "world/traffic/road_res.h"

LaneRow turn_row(const LaneRow& row, float size, int turns) {
  LaneRow r = row;
  for (int t = 0; t < turns; ++t) {
    if (r.is_arc) {
      const float cx = r.a;
      r.a = size - r.b;
      r.b = cx;
      r.d += 90;
      r.e += 90;
      // Both angles drop together, so the sweep is kept, and 360 itself stays: 270 to 360 turns
      // into 360 to 450, then 0 to 90.
      if ((r.d > r.e ? r.d : r.e) > 360) {
        r.d -= 360;
        r.e -= 360;
      }
    } else {
      const float x0 = r.a, x1 = r.c;
      r.a = size - r.b;
      r.b = x0;
      r.c = size - r.d;
      r.d = x1;
    }
  }
  return r;
}

LaneRow reverse_row(const LaneRow& row) {
  LaneRow r = row;
  if (r.is_arc) {
    r.d = row.e;
    r.e = row.d;
  } else {
    r.a = row.c;
    r.b = row.d;
    r.c = row.a;
    r.d = row.b;
  }
  return r;
}

LaneSegment* make_segment(const LaneRow& row) {
  if (row.is_arc) return new LaneArc(row.a, row.b, row.c, row.d, row.e, row.crossing);
  return new LaneLine(row.a, row.b, row.c, row.d, row.crossing);
}

LaneSet* build_member_set(const LaneMember& member, std::span<const LaneRow> rows, float size) {
  std::vector<LaneSegment*> segments;
  const auto add = [&](const LaneRow& row) {
    const LaneRow turned = turn_row(row, size, member.turns);
    segments.push_back(make_segment(turned));
    if (row.both) segments.push_back(make_segment(reverse_row(turned)));
  };
  if (member.order.empty()) {
    for (const LaneRow& row : rows) add(row);
  } else {
    // The order must name existing rows from 1 up; a row it leaves out is missing from the set.
    for (u8 n : member.order) add(rows[n - 1u]);
  }
  return new LaneSet(member.code, segments);
}
