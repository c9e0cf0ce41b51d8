#pragma once
// The grid path finder of storeys: one global `path_finder` gives every
// person inside a restaurant its walking path. A* over the storey's cells
// with eight neighbours, unit step costs and the Chebyshev estimate; the
// mover covers a rectangle of cells and every step must find the cells it
// newly covers passable. The open list is a row of buckets by total cost,
// directions are tried in a fixed preference order relative to the step of
// arrival, a randomised mover now and then takes the second or third node of
// the cheapest bucket, and a failed search falls back to the reachable node
// closest to the goal. Paths come out as corner points.
//
// All working storage is owned by the finder and sized before a search; a
// search allocates only in the rare case that its propagation stack outgrows
// its first 10,000 entries.
#include <vector>

#include "path/storey_grid.h"
#include "platform/types.h"

struct PathFinderNode {
  i32 f;     // g + h as of the node's last cost change
  i32 h;     // Chebyshev distance to the goal
  i16 g;     // steps from the start node
  i16 x, y;  // top-left cell of the footprint
  u8 closed;
  u8 child_count;
  PathFinderNode* parent;
  PathFinderNode* children[8];  // in recording order
  PathFinderNode* next;         // open bucket or closed list
};

// One corner of a path, as the caller's point buffer holds it.
struct PathPoint {
  i16 x, y;
};

enum PassMode : i32 {
  PASS_AVOID_ROOMS = 0,  // open cells outside rooms of kind 1 and 4
  PASS_OPEN = 1,         // open cells anywhere
};

class PathFinder {
 public:
  static constexpr int kSortedBucket = 456;  // holds every f of 456 and more, sorted
  static constexpr int kBuckets = kSortedBucket + 1;
  static constexpr i32 kDefaultNodeLimit = 8000;
  // A chain never has more nodes than expansions plus one, so every path
  // fits the 16-bit capacity of a point buffer.
  static constexpr i32 kMaxNodeLimit = 32766;
  static constexpr u32 kStampBaseLimit = 2147468392u;
  static constexpr i16 kMapColumns = 256;
  static constexpr i16 kMapRows = 200;
  static constexpr u32 kSavedCells = 900;
  static constexpr u32 kStackEntries = 10000;
  static constexpr i32 kFirstPoll = 400;
  static constexpr i32 kPollEvery = 500;
  static constexpr const char* kSource = "pfind";

  using InputPoll = void (*)();

  PathFinder();
  ~PathFinder();
  PathFinder(const PathFinder&) = delete;
  PathFinder& operator=(const PathFinder&) = delete;

  void init();
  void deinit();

  // Mode 0 or 1 selects the passability test; any other mode keeps the
  // previous one.
  void set_mover(u16 width, u16 height, i32 mode, i32 randomise);

  // One search on the storey from the start cell to the goal cell. With
  // lift_own the mover's own marks under the start footprint are lifted for
  // the search; with free_area the cells of the area (x1, y1)-(x2, y2) read
  // OPEN for the search. Both are put back before returning. True when a
  // node within `arrival` of the goal was reached. A node limit of 0 or less
  // means 8,000 expansions.
  bool find_path(StoreyGrid& storey, i16 start_x, i16 start_y, i16 goal_x, i16 goal_y, i16 x1, i16 y1, i16 x2, i16 y2,
                 bool lift_own, bool free_area, i32 node_limit, i32 arrival);

  // Steps of the result (remaining 0), or of the node closest to the goal
  // after a failed search (remaining: its distance to the goal).
  i32 get_result_cost(i32* remaining);

  // Writes the corner points of the last path into the caller's buffer, the
  // end of the path first and the start last; the buffer (from the debug
  // heap) grows to fit and never shrinks. count is the number of points
  // minus one, length the number of steps plus one. None (count 0, length 0,
  // buffer untouched) when there is no step to take.
  PathPoint* get_path(u32& count, u32& length, PathPoint*& buffer, i16& capacity);

  bool has_result() const { return result_ != nullptr; }
  const PathFinderNode* get_result() const { return result_; }
  static const PathFinderNode* find_in_list(i16 x, i16 y, const PathFinderNode* head);

  // Direction code (0 up, then clockwise in steps of 45 degrees; y grows
  // downwards) of the eighth of the plane in which (x1, y1) lies from (x0, y0).
  static int octant(int x0, int y0, int x1, int y1);

  // Passability of one cell of the storey of the last search.
  bool passable_avoid_rooms(int x, int y) const;
  bool passable_open(int x, int y) const;

  // Mode 1 lifts the mover's marks in the rectangle, mode 2 puts them back;
  // cells outside the storey are skipped.
  void mark_mover_cells(StoreyGrid& storey, i16 x1, i16 y1, i16 x2, i16 y2, int mode);

  // The input poll of long searches; returns the previous one.
  InputPoll set_input_poll(InputPoll poll);

  // Inspection of the last search.
  const PathFinderNode* closed_list() const { return closed_; }
  i32 node_count() const { return node_count_; }
  i32 expansions() const { return expansions_; }
  u32 stamp_base() const { return stamp_base_; }
  void set_stamp_base(u32 base) { stamp_base_ = base; }

 private:
  template <int Mode>
  bool search(i32 limit, i32 arrival);
  template <int Mode>
  void expand(PathFinderNode* node);
  template <int Mode>
  bool footprint_passable(int x, int y, int dir) const;
  void reset_search();
  void ensure_map(int width, int height);
  PathFinderNode* new_node(int x, int y, PathFinderNode* parent, int g);
  void open_insert(PathFinderNode* node);
  PathFinderNode* take_best();
  void add_successor(PathFinderNode* node, int x, int y, PathFinderNode* existing);
  void propagate(PathFinderNode* node);
  PathFinderNode* closest_node() const;
  void free_cells(StoreyGrid& storey, int x1, int y1, int x2, int y2, bool restore);
  bool in_start_footprint(int x, int y) const;

  // Mover.
  i16 mover_w_ = 0;
  i16 mover_h_ = 0;
  i32 mode_ = PASS_AVOID_ROOMS;
  bool randomise_ = false;

  // Current search.
  StoreyGrid* storey_ = nullptr;
  const u8* cells_ = nullptr;
  int grid_w_ = 0;
  int grid_h_ = 0;
  int start_x_ = 0, start_y_ = 0;
  int goal_x_ = 0, goal_y_ = 0;
  PathFinderNode* result_ = nullptr;

  // Nodes: one per cell of the stamp map, so the pool cannot run out.
  std::vector<PathFinderNode> pool_;
  i32 node_count_ = 0;
  std::vector<u32> stamps_;
  int map_w_ = 0;
  int map_h_ = 0;
  u32 stamp_base_ = 0;

  PathFinderNode* buckets_[kBuckets] = {};
  int lowest_ = 0;
  int highest_ = 0;
  PathFinderNode* closed_ = nullptr;
  std::vector<PathFinderNode*> stack_;

  // Codes of the freed area, row by row over its part inside the storey.
  u32* saved_ = nullptr;
  u32 saved_capacity_ = 0;
  // Codes under the rectangle of the last lift, for the put-back.
  std::vector<u8> lifted_;
  int lift_x1_ = 0, lift_y1_ = 0, lift_x2_ = -1, lift_y2_ = -1;
  bool lifted_valid_ = false;

  InputPoll poll_;
  i32 expansions_ = 0;
};

extern PathFinder path_finder;
