#pragma once
// Hard-coded lane geometry of every kind of road tile: a car lane set and a
// walker lane set per tile code, built at load and freed at release. The
// lanes that cars and walkers follow in the game come from the road lane
// file instead (road_res_2); this table also feeds the content tool, whose
// road kit takes its lanes from these sets.
//
// A tile code holds, per side s (0 the edge y = 0, 1 x = S, 2 y = S, 3
// x = 0): 0x1 << s a two-way road of the piece's width, 0x1000 << s a
// two-tile side road, 0x10000 << s a one-way lane entering, 0x100000 << s a
// one-way lane leaving; 0x10, 0x20, 0x40 the span in tiles; 0x100 the
// side-road bit.
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

#include "platform/types.h"
#include "world/traffic/lane_segment.h"

namespace tile_code {
constexpr u32 kOneTile = 0x10;
constexpr u32 kTwoTiles = 0x20;
constexpr u32 kFourTiles = 0x40;
constexpr u32 kSideRoad = 0x100;
constexpr u32 kSideBits = 0x111001;  // the four bits of side 0

constexpr bool side_connected(i32 code, int side) { return (u32(code) & (kSideBits << side)) != 0; }
constexpr int connected_sides(i32 code) {
  return side_connected(code, 0) + side_connected(code, 1) + side_connected(code, 2) + side_connected(code, 3);
}
constexpr bool is_straight(i32 code) {
  const int d = side_connected(code, 0) - side_connected(code, 1) + side_connected(code, 2) - side_connected(code, 3);
  return d == 2 || d == -2;
}
constexpr bool is_corner(i32 code) { return connected_sides(code) == 2 && !is_straight(code); }
constexpr bool is_cross(i32 code) { return connected_sides(code) == 4; }
constexpr bool is_tee(i32 code) { return connected_sides(code) == 3; }
constexpr bool has_side_road(i32 code) { return (u32(code) & kSideRoad) != 0; }
constexpr bool has_entry_side(i32 code) { return (u32(code) & 0xf0000) != 0; }
constexpr bool has_exit_side(i32 code) { return (u32(code) & 0xf00000) != 0; }
// The piece's side length in world units: 256, 512 or 1024.
constexpr float piece_size(i32 code) {
  return (u32(code) & kOneTile) ? 256.0f : (u32(code) & kTwoTiles) ? 512.0f : 1024.0f;
}
}  // namespace tile_code

// The lane positions of the walker paths of four-tile pieces.
constexpr float WALK4_DIM_A = 216 - 2 * 82 - 16;
constexpr float WALK4_DIM_B = 216 - 82 - 32 - 16;

class LaneSet {
 public:
  // Takes the segments up to the first null (or the end) and numbers them.
  LaneSet(i32 code_, std::span<LaneSegment* const> segments_);
  ~LaneSet() { release(); }
  LaneSet(const LaneSet&) = delete;
  LaneSet& operator=(const LaneSet&) = delete;

  void release();
  const LaneSegment* segment(int i) const { return segments[size_t(i)].get(); }

  bool is_straight() const { return tile_code::is_straight(code); }
  bool is_corner() const { return tile_code::is_corner(code); }
  bool is_cross() const { return tile_code::is_cross(code); }
  bool is_tee() const { return tile_code::is_tee(code); }
  bool has_side_road() const { return tile_code::has_side_road(code); }
  bool has_entry_side() const { return tile_code::has_entry_side(code); }
  bool has_exit_side() const { return tile_code::has_exit_side(code); }

  i32 code;
  std::vector<std::unique_ptr<LaneSegment>> segments;
  i8 count = 0;
};

struct RoadTextureCell {
  u16 left, right, top, bottom;  // pixel columns and rows, inclusive
  u32 turns;                     // quarter turns of the cell's picture
  u32 reserved;
};

// One list of lane sets, which it owns: sorted by code once built, grown 32
// entries at a time.
struct LaneSetList {
  std::vector<LaneSet*> sets;
  i32 capacity = 0;
  i32 count() const { return i32(sets.size()); }
};

class RoadRes {
 public:
  RoadRes() = default;
  ~RoadRes() { deinit(); }
  RoadRes(const RoadRes&) = delete;
  RoadRes& operator=(const RoadRes&) = delete;

  void init();
  void deinit();
  void build();
  void sort();

  // The six builders, in the order build runs them.
  void make_car_sets_1();
  void make_car_sets_2();
  void make_car_sets_4();
  void make_walker_sets_1();
  void make_walker_sets_2();
  void make_walker_sets_4();

  // Appends the sets up to the first null; the list owns them from then on.
  void add_car_sets(std::initializer_list<LaneSet*> list) { add_sets(car_sets, {list.begin(), list.size()}); }
  void add_walker_sets(std::initializer_list<LaneSet*> list) { add_sets(walker_sets, {list.begin(), list.size()}); }
  void add_car_sets(std::span<LaneSet* const> list) { add_sets(car_sets, list); }
  void add_walker_sets(std::span<LaneSet* const> list) { add_sets(walker_sets, list); }

  const LaneSet* find_car_set(i32 code) const { return find(car_sets, code); }
  const LaneSet* find_walker_set(i32 code) const { return find(walker_sets, code); }
  // 1-based; null outside 1..count.
  const LaneSet* get_car_set(i32 i) const { return get(car_sets, i); }
  const LaneSet* get_walker_set(i32 i) const { return get(walker_sets, i); }
  // The car code before or after the given one, wrapping round; an absent
  // code gives the last (prev) or the first (next); 0 on an empty list.
  i32 prev_code(i32 code) const;
  i32 next_code(i32 code) const;

  static u8 get_tile_span(i32 code);
  static const RoadTextureCell* get_texture_cell(i32 code);
  // Two list entries (LaneSet pointers), by code as signed integers.
  static int compare_codes(const void* a, const void* b);

  LaneSetList car_sets;
  LaneSetList walker_sets;

 private:
  static void add_sets(LaneSetList& list, std::span<LaneSet* const> sets);
  static int position(const LaneSetList& list, i32 code);
  static const LaneSet* find(const LaneSetList& list, i32 code);
  static const LaneSet* get(const LaneSetList& list, i32 i);
};

extern RoadRes road_res;
