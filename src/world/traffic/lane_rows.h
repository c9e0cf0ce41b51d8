#pragma once
// The lane-set builders' tables: each family's first set as rows, and its
// members as a code with quarter turns and, where it differs, the order of
// the rows. Members are made by turning the first set at build time.
#include <span>
#include <vector>

#include "platform/types.h"

class LaneSegment;
class LaneSet;

struct LaneRow {
  u8 is_arc;
  // A line: x0, y0, x1, y1; an arc: cx, cy, radius, start and end angle.
  float a, b, c, d, e;
  u8 crossing;
  u8 both;  // walker rows: the segment and then its reverse
};

constexpr u8 kOneWay = 0;
constexpr u8 kBoth = 1;

constexpr LaneRow row_line(float x0, float y0, float x1, float y1, u8 crossing, u8 both = kOneWay) {
  return {0, x0, y0, x1, y1, 0, crossing, both};
}
constexpr LaneRow row_arc(float cx, float cy, float r, float from, float to, u8 crossing, u8 both = kOneWay) {
  return {1, cx, cy, r, from, to, crossing, both};
}

struct LaneMember {
  i32 code;
  int turns;
  std::vector<u8> order;  // 1-based rows of the first set; empty: as listed
};

// The row turned a quarter `turns` times inside a piece of side `size`,
// reversed when asked.
LaneRow turn_row(const LaneRow& row, float size, int turns);
LaneRow reverse_row(const LaneRow& row);
LaneSegment* make_segment(const LaneRow& row);

// One member's set: its rows (each "both" row followed by its reverse)
// turned and in the member's order.
LaneSet* build_member_set(const LaneMember& member, std::span<const LaneRow> rows, float size);
