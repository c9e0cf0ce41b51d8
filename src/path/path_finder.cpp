/*
 * Finds a path for a rectangular mover over a storey of two-byte cells, by best-first search with
 * steps in eight directions. find_path edits the storey for the search, runs it and puts the codes
 * back; set_mover must have given the size first. Nodes come from a pool, are found again by cell
 * through a stamp map, and wait in buckets by estimated total cost. The outcome stays in the
 * object until the next search, and get_result_cost and get_path read it. Without a reached goal
 * they fall back on the closest node, and get_path then stores that node as the result.
 */
#include "path/path_finder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app/sys.h"
#include "core/mem.h"
#include "core/misc.h"

PathFinder path_finder;

namespace {

// Direction codes: 0 up, then clockwise; y grows downwards.
constexpr int kDx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int kDy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
// Candidate turns from the preferred direction, tried from the last to the
// first so that the preferred one ends up newest in its bucket.
constexpr int kTurns[8] = {0, 1, -1, 2, -2, 3, -3, 4};
constexpr int kTurnsAfterStep = 5;  // never back by more than 90 degrees

int sign(int v) { return (v > 0) - (v < 0); }

// Direction of the run from a to b, by the signs of the differences.
int direction_between(int ax, int ay, int bx, int by) {
  // The index is 3 * (sign of dy + 1) + sign of dx + 1. From (2, 5) to (4, 5) that is 3 + 1 + 1 =
  // 5, which holds 2, right. The middle entry 8 means both points are the same. Only signs count,
  // so the answer is exact for straight or diagonal runs, which is what parent links form.
  static constexpr int kBySigns[9] = {7, 0, 1, 6, 8, 2, 5, 4, 3};
  return kBySigns[(sign(by - ay) + 1) * 3 + sign(bx - ax) + 1];
}

int chebyshev(int x1, int y1, int x2, int y2) {
  int dx = std::abs(x1 - x2), dy = std::abs(y1 - y2);
  return dx > dy ? dx : dy;
}

// Codes a mover may walk on: OPEN, DOOR_FRAME and UNIT_ON_FRAME.
constexpr u32 kWalkable = (1u << StoreyGrid::OPEN) | (1u << StoreyGrid::DOOR_FRAME) | (1u << StoreyGrid::UNIT_ON_FRAME);

template <int Mode>
inline bool cell_passable(const u8* cell) {
  u32 code = cell[0];
  // The test against 32 comes first because shifting a 32-bit value by 32 or more is undefined.
  if (code >= 32 || !((kWalkable >> code) & 1u)) return false;
  if constexpr (Mode == PASS_AVOID_ROOMS) return cell[1] != 1 && cell[1] != 4;
  return true;
}

// Codes that the mover's own presence may have turned into what they are;
// every other code under the mover belongs to the storey and is kept.
bool is_occupancy_code(u8 code) {
  switch (code) {
    case StoreyGrid::OPEN:
    case StoreyGrid::BLOCKED_UNIT:
    case StoreyGrid::DOOR_FRAME:
    case StoreyGrid::UNIT_ON_FRAME:
    case StoreyGrid::STAGE:
    case StoreyGrid::UNIT_ON_STAGE:
      return true;
    default:
      return false;
  }
}

// What a cell reads with the mover taken off it. Any code outside the frame and stage pairs
// becomes OPEN, even one that belongs to the storey; mark_mover_cells saves the old codes so that
// the put-back can restore those.
u8 lifted_code(u8 code) {
  switch (code) {
    case StoreyGrid::DOOR_FRAME:
    case StoreyGrid::UNIT_ON_FRAME:
      return StoreyGrid::DOOR_FRAME;
    case StoreyGrid::STAGE:
    case StoreyGrid::UNIT_ON_STAGE:
      return StoreyGrid::STAGE;
    default:
      return StoreyGrid::OPEN;
  }
}

u8 occupied_code(u8 code) {
  switch (code) {
    case StoreyGrid::DOOR_FRAME:
    case StoreyGrid::UNIT_ON_FRAME:
      return StoreyGrid::UNIT_ON_FRAME;
    case StoreyGrid::STAGE:
    case StoreyGrid::UNIT_ON_STAGE:
      return StoreyGrid::UNIT_ON_STAGE;
    default:
      return StoreyGrid::BLOCKED_UNIT;
  }
}

u8 code_at(const StoreyGrid& storey, int x, int y) { return storey.cells()[2 * (x + y * int(storey.width()))]; }

void set_cell(StoreyGrid& storey, int x, int y, u8 code) { storey.set_cells(i16(x), i16(y), i16(x), i16(y), code); }

// The rectangle cut to the storey; false when nothing of it is inside.
bool clip_to(const StoreyGrid& storey, int& x1, int& y1, int& x2, int& y2) {
  // The corners are inclusive and are cut in place, so they are changed even when the result is
  // false.
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, int(storey.width()) - 1);
  y2 = std::min(y2, int(storey.height()) - 1);
  return x1 <= x2 && y1 <= y2;
}

void shell_input_poll() { sys.poll_input(); }

}  // namespace

PathFinder::PathFinder() : poll_(shell_input_poll) {}

PathFinder::~PathFinder() { deinit(); }

void PathFinder::init() {
  deinit();
  saved_ = static_cast<u32*>(mem.add(kSavedCells * u32(sizeof(u32)), kSource, __LINE__));
  saved_capacity_ = kSavedCells;
  ensure_map(kMapColumns, kMapRows);
  stack_.reserve(kStackEntries);
  storey_ = nullptr;
}

void PathFinder::deinit() {
  if (saved_) mem.del(saved_, kSource, __LINE__);
  saved_ = nullptr;
  saved_capacity_ = 0;
  // Runs while the pool still exists, so that no bucket, closed list or result keeps a pointer
  // into it.
  reset_search();
  // Swapping with an empty vector gives the memory back, which clear() would not do. The map size
  // must drop to 0 along with it, or ensure_map would take the emptied vectors for large enough.
  std::vector<PathFinderNode>().swap(pool_);
  std::vector<u32>().swap(stamps_);
  std::vector<PathFinderNode*>().swap(stack_);
  map_w_ = map_h_ = 0;
  stamp_base_ = 0;
  node_count_ = 0;
  storey_ = nullptr;
  cells_ = nullptr;
  lifted_valid_ = false;
}

void PathFinder::set_mover(u16 width, u16 height, i32 mode, i32 randomise) {
  mover_w_ = i16(width);
  mover_h_ = i16(height);
  // An unknown mode leaves the previous one in force.
  if (mode == PASS_AVOID_ROOMS || mode == PASS_OPEN) mode_ = mode;
  randomise_ = randomise != 0;
}

PathFinder::InputPoll PathFinder::set_input_poll(InputPoll poll) {
  InputPoll previous = poll_;
  // Null brings back the default poll, so poll_ can be called without a test.
  poll_ = poll ? poll : shell_input_poll;
  return previous;
}

// ---------------------------------------------------------------- storey entry

bool PathFinder::find_path(StoreyGrid& storey, i16 start_x, i16 start_y, i16 goal_x, i16 goal_y, i16 x1, i16 y1, i16 x2,
                           i16 y2, bool lift_own, bool free_area, i32 node_limit, i32 arrival) {
  storey_ = &storey;
  cells_ = nullptr;
  grid_w_ = storey.width();
  grid_h_ = storey.height();
  start_x_ = start_x;
  start_y_ = start_y;
  goal_x_ = goal_x;
  goal_y_ = goal_y;
  // Comes before the size checks, so a refused search leaves no nodes and no result from the one
  // before.
  reset_search();

  // The start footprint must lie wholly inside the storey: nothing outside
  // it is ever read or written.
  if (grid_w_ <= 0 || grid_h_ <= 0 || mover_w_ < 1 || mover_h_ < 1 || start_x < 0 || start_y < 0 ||
      start_x + mover_w_ > grid_w_ || start_y + mover_h_ > grid_h_)
    return false;
  // Must precede the first node, as growing reallocates the pool and would strand pointers into
  // it.
  ensure_map(grid_w_, grid_h_);

  // The far corner is inclusive: a start at 10 with width 3 ends at 12.
  const i16 fx2 = i16(start_x + mover_w_ - 1), fy2 = i16(start_y + mover_h_ - 1);
  if (lift_own) mark_mover_cells(storey, start_x, start_y, fx2, fy2, 1);
  if (free_area) free_cells(storey, x1, y1, x2, y2, false);

  if (node_limit <= 0) node_limit = kDefaultNodeLimit;
  if (node_limit > kMaxNodeLimit) node_limit = kMaxNodeLimit;
  cells_ = storey.cells();
  const bool found =
      mode_ == PASS_OPEN ? search<PASS_OPEN>(node_limit, arrival) : search<PASS_AVOID_ROOMS>(node_limit, arrival);

  // Both put-backs run whether or not a path was found, and with the same rectangles as before,
  // since the saved codes are matched by rectangle and by position. free_cells skips the start
  // footprint in both passes, so the two never write the same cell.
  if (lift_own) mark_mover_cells(storey, start_x, start_y, fx2, fy2, 2);
  if (free_area) free_cells(storey, x1, y1, x2, y2, true);
  return found;
}

bool PathFinder::in_start_footprint(int x, int y) const {
  return x >= start_x_ && x < start_x_ + mover_w_ && y >= start_y_ && y < start_y_ + mover_h_;
}

// Frees the area (every cell reads OPEN) or restores the codes it held. The
// start footprint is left to the lift and put-back.
void PathFinder::free_cells(StoreyGrid& storey, int x1, int y1, int x2, int y2, bool restore) {
  if (!clip_to(storey, x1, y1, x2, y2)) return;
  const u32 cells = u32(x2 - x1 + 1) * u32(y2 - y1 + 1);
  if (!restore && cells > saved_capacity_) {
    saved_ = static_cast<u32*>(mem.resize(saved_, cells * u32(sizeof(u32)), kSource, __LINE__));
    saved_capacity_ = cells;
  }
  // The slot number advances for skipped footprint cells as well, so the restoring pass finds each
  // code at the index where the first pass put it. The skipped slots are neither written nor read.
  u32 i = 0;
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x, ++i) {
      if (in_start_footprint(x, y)) continue;
      const u8 code = code_at(storey, x, y);
      if (!restore) {
        saved_[i] = code;
        if (code != StoreyGrid::OPEN) set_cell(storey, x, y, StoreyGrid::OPEN);
      } else if (code != u8(saved_[i])) {
        set_cell(storey, x, y, u8(saved_[i]));
      }
    }
  }
}

// Mode 1 lifts the mover off its cells and saves their codes; mode 2 puts it back. The save is
// used only if the rectangle is the same and the count of saved codes fits; otherwise the put-back
// judges by the codes now in the cells.
void PathFinder::mark_mover_cells(StoreyGrid& storey, i16 x1, i16 y1, i16 x2, i16 y2, int mode) {
  if (mode != 1 && mode != 2) return;
  int cx1 = x1, cy1 = y1, cx2 = x2, cy2 = y2;
  const bool any = clip_to(storey, cx1, cy1, cx2, cy2);
  if (mode == 1) {
    lifted_.clear();
    lift_x1_ = x1, lift_y1_ = y1, lift_x2_ = x2, lift_y2_ = y2;
    lifted_valid_ = true;
  }
  if (!any) return;

  // The put-back restores the storey's own codes (stairs, doors, walls) and
  // marks the mover only where its presence is what the code tells.
  const bool have_saved = mode == 2 && lifted_valid_ && lift_x1_ == x1 && lift_y1_ == y1 && lift_x2_ == x2 &&
                          lift_y2_ == y2 && lifted_.size() == size_t(cx2 - cx1 + 1) * size_t(cy2 - cy1 + 1);
  size_t i = 0;
  for (int y = cy1; y <= cy2; ++y) {
    for (int x = cx1; x <= cx2; ++x, ++i) {
      const u8 code = code_at(storey, x, y);
      u8 now;
      if (mode == 1) {
        lifted_.push_back(code);
        now = lifted_code(code);
      } else {
        // The saved code decides whether the cell gets the mover's mark, the present code which
        // mark. A saved DOOR_FRAME becomes UNIT_ON_FRAME, while a code outside the occupancy set
        // was lifted to OPEN and now returns unchanged.
        const u8 before = have_saved ? lifted_[i] : code;
        now = is_occupancy_code(before) ? occupied_code(code) : before;
      }
      if (now != code) set_cell(storey, x, y, now);
    }
  }
  // One lift serves one put-back; a later one must not restore stale codes.
  if (mode == 2) lifted_valid_ = false;
}

// ---------------------------------------------------------------- search

void PathFinder::reset_search() {
  // Moving the base past the numbers just used makes every old stamp invalid without touching the
  // map. After a search with 3 nodes from base 0 the stamps are 1 to 3 and the base becomes 3; the
  // next first node is stamped 4, which reads as number 1. The map is cleared only when the base
  // reaches its limit.
  stamp_base_ += u32(node_count_);
  if (stamp_base_ >= kStampBaseLimit) {
    std::fill(stamps_.begin(), stamps_.end(), 0u);
    stamp_base_ = 0;
  }
  node_count_ = 0;
  std::memset(buckets_, 0, sizeof buckets_);
  lowest_ = highest_ = 0;
  closed_ = nullptr;
  stack_.clear();
  result_ = nullptr;
  expansions_ = 0;
}

// A wider or taller storey than the map gets a new, cleared map; the pool
// keeps one node for each of its cells.
void PathFinder::ensure_map(int width, int height) {
  if (width <= map_w_ && height <= map_h_) return;
  // Neither side shrinks when the other grows. Stamps are indexed with map_w_ while storey cells
  // use grid_w_, so a new map width moves every index and the old stamps must go.
  map_w_ = std::max({map_w_, width, int(kMapColumns)});
  map_h_ = std::max({map_h_, height, int(kMapRows)});
  const size_t cells = size_t(map_w_) * size_t(map_h_);
  stamps_.assign(cells, 0u);
  pool_.assign(cells, PathFinderNode{});
  stamp_base_ = 0;
}

// The cell must not have a node in this search yet. With one node per cell at most, the pool,
// which has one for each map cell, cannot run out.
PathFinderNode* PathFinder::new_node(int x, int y, PathFinderNode* parent, int g) {
  PathFinderNode* n = &pool_[size_t(node_count_++)];
  n->h = chebyshev(x, y, goal_x_, goal_y_);
  n->g = i16(g);
  n->f = g + n->h;
  n->x = i16(x);
  n->y = i16(y);
  n->closed = 0;
  n->child_count = 0;
  n->parent = parent;
  n->next = nullptr;
  // node_count_ has already been raised, so numbers start at 1 and pool index 0 is number 1.
  stamps_[size_t(y) * size_t(map_w_) + size_t(x)] = stamp_base_ + u32(node_count_);
  return n;
}

void PathFinder::open_insert(PathFinderNode* node) {
  int b = node->f;
  if (b < kSortedBucket) {
    // Below kSortedBucket a bucket is filled by one total only, so the newest simply goes in
    // front.
    node->next = buckets_[b];
    buckets_[b] = node;
  } else {
    b = kSortedBucket;
    // The last bucket takes all larger totals and is kept in rising order. Among equal totals the
    // newest again goes first, because the walk stops at the first entry that is not smaller.
    PathFinderNode** link = &buckets_[b];
    while (*link && (*link)->f < node->f) link = &(*link)->next;
    node->next = *link;
    *link = node;
  }
  if (b < lowest_) lowest_ = b;
  if (b > highest_) highest_ = b;
}

PathFinderNode* PathFinder::take_best() {
  int b = lowest_;
  while (b <= highest_ && !buckets_[b]) ++b;
  if (b > highest_) return nullptr;

  PathFinderNode** link = &buckets_[b];
  // Now and then the second or third entry is taken in place of the first, which varies the paths.
  // The choice stays within the bucket, and the second draw happens only if the first one missed
  // and a third entry exists.
  if (randomise_) {
    PathFinderNode* head = buckets_[b];
    if (head->next && misc.random(200) == 0)
      link = &head->next;
    else if (head->next && head->next->next && misc.random(300) == 0)
      link = &head->next->next;
  }
  PathFinderNode* node = *link;
  *link = node->next;
  // lowest_ may pass highest_ here; the next insertion pulls it back, and without one the next
  // call returns null.
  lowest_ = buckets_[b] ? b : b + 1;
  node->closed = 1;
  node->next = closed_;
  closed_ = node;
  return node;
}

template <int Mode>
bool PathFinder::search(i32 limit, i32 arrival) {
  PathFinderNode* start = new_node(start_x_, start_y_, nullptr, 0);
  open_insert(start);
  // reset_search left lowest_ at 0, so the insertion could not raise it. With a single open node
  // both bounds are its bucket.
  lowest_ = highest_;
  if (start->h <= arrival) {
    result_ = start;
    return true;
  }
  i32 next_poll = kFirstPoll;
  // The limit counts nodes taken from the open list. With a limit of 1 the start is expanded, but
  // none of its successors is ever tested against the goal.
  for (i32 i = 0; i < limit; ++i) {
    PathFinderNode* node = take_best();
    if (!node) return false;
    // Arrival is tested when a node is taken, not when it is created, so open nodes in lower
    // buckets get their turn first.
    if (node->h <= arrival) {
      result_ = node;
      return true;
    }
    expand<Mode>(node);
    if (++expansions_ == next_poll) {
      next_poll += kPollEvery;
      poll_();
    }
  }
  return false;
}

template <int Mode>
void PathFinder::expand(PathFinderNode* node) {
  const int x = node->x, y = node->y;
  const int w = mover_w_, h = mover_h_;
  int preferred, candidates;
  // A node with a parent prefers to go straight on and looks at five directions; the start prefers
  // the goal's direction and looks at all eight.
  if (node->parent) {
    preferred = direction_between(node->parent->x, node->parent->y, x, y);
    candidates = kTurnsAfterStep;
  } else {
    preferred = octant(x, y, goal_x_, goal_y_);
    candidates = 8;
  }
  // The footprint covers x to x + w - 1, so a step right needs column x + w to exist. In a grid 10
  // wide, a mover of width 3 may step right from x = 6 but not from x = 7.
  const bool up = y >= 1, left = x >= 1, right = x + w < grid_w_, down = y + h < grid_h_;
  const bool inside[8] = {up, up && right, right, down && right, down, down && left, left, up && left};

  for (int k = candidates - 1; k >= 0; --k) {
    const int dir = (preferred + kTurns[k]) & 7;
    if (!inside[dir]) continue;
    const int tx = x + kDx[dir], ty = y + kDy[dir];
    // Stale or empty stamps give 0 or wrap to a huge value; after the further - 1u both lie beyond
    // node_count_, so one comparison rejects them.
    const u32 number = stamps_[size_t(ty) * size_t(map_w_) + size_t(tx)] - stamp_base_;
    PathFinderNode* existing = number - 1u < u32(node_count_) ? &pool_[number - 1u] : nullptr;
    // A position that has a node skips the cell test: it passed when the node was created, or it
    // is the start.
    if (existing || footprint_passable<Mode>(x, y, dir)) add_successor(node, tx, ty, existing);
  }
}

// The cells that a step in `dir` from the footprint at (x, y) newly covers.
template <int Mode>
bool PathFinder::footprint_passable(int x, int y, int dir) const {
  // The target must lie inside the grid, which expand checks beforehand; nothing here tests
  // bounds.
  const int w = mover_w_, h = mover_h_, stride = 2 * grid_w_;
  auto row = [&](int ry, int x1, int x2) {
    const u8* c = cells_ + 2 * (x1 + ry * grid_w_);
    for (int i = x1; i <= x2; ++i, c += 2)
      if (!cell_passable<Mode>(c)) return false;
    return true;
  };
  auto column = [&](int cx, int y1, int y2) {
    const u8* c = cells_ + 2 * (cx + y1 * grid_w_);
    for (int i = y1; i <= y2; ++i, c += stride)
      if (!cell_passable<Mode>(c)) return false;
    return true;
  };
  // Diagonal steps: the new row, then the new column without the corner
  // that the row already holds.
  switch (dir) {
    case 0:
      return row(y - 1, x, x + w - 1);
    case 1:
      // A 2 x 2 mover at (4, 4) newly covers (5, 3) and (6, 3) by the row and (6, 4) by the
      // column. For a 1 x 1 mover the column is empty and only the target cell is tested.
      return row(y - 1, x + 1, x + w) && column(x + w, y, y + h - 2);
    case 2:
      return column(x + w, y, y + h - 1);
    case 3:
      return row(y + h, x + 1, x + w) && column(x + w, y + 1, y + h - 1);
    case 4:
      return row(y + h, x, x + w - 1);
    case 5:
      return row(y + h, x - 1, x + w - 2) && column(x - 1, y + 1, y + h - 1);
    case 6:
      return column(x - 1, y, y + h - 1);
    default:
      return row(y - 1, x - 1, x + w - 2) && column(x - 1, y, y + h - 2);
  }
}

void PathFinder::add_successor(PathFinderNode* node, int x, int y, PathFinderNode* existing) {
  if (node->parent && node->parent->x == x && node->parent->y == y) return;
  // A diagonal step costs 1 like a straight one, which matches the Chebyshev distance used for h.
  const int g = node->g + 1;
  if (existing) {
    // Recorded even when this route is no cheaper, so that a later drop in this node's cost can
    // reach the neighbour through propagate. Closed nodes are never reopened, so a node is
    // expanded once and gets at most eight children.
    node->children[node->child_count++] = existing;
    if (g < existing->g) {
      existing->parent = node;
      existing->g = i16(g);
      existing->f = g + existing->h;
      // An open node has no children to update. It stays in its old bucket: if g falls from 9 to 7
      // with h = 5, its total becomes 12 but it still waits in the place it got for 14.
      if (existing->closed) propagate(existing);
    }
    return;
  }
  PathFinderNode* child = new_node(x, y, node, g);
  open_insert(child);
  node->children[node->child_count++] = child;
}

// Pushes a fallen cost down the recorded children; nodes keep their list
// places and closed nodes stay closed.
void PathFinder::propagate(PathFinderNode* node) {
  PathFinderNode* p = node;
  for (;;) {
    const int g = p->g + 1;
    for (int i = 0; i < p->child_count; ++i) {
      PathFinderNode* q = p->children[i];
      // The strict comparison ends the loop even though nodes can be each other's children: a node
      // is pushed only when its cost really falls, and costs cannot fall for ever.
      if (g < q->g) {
        q->g = i16(g);
        q->f = g + q->h;
        q->parent = p;
        stack_.push_back(q);
      }
    }
    if (stack_.empty()) return;
    p = stack_.back();
    stack_.pop_back();
  }
}

// Smallest distance to the goal wins, then smallest cost. Open nodes count as well as closed ones,
// so a node that was reached but never expanded can be the answer.
PathFinderNode* PathFinder::closest_node() const {
  if (node_count_ == 0) return nullptr;
  PathFinderNode* best = const_cast<PathFinderNode*>(&pool_[0]);
  auto consider = [&](PathFinderNode* n) {
    if (n->h < best->h || (n->h == best->h && n->g < best->g)) best = n;
  };
  for (int b = lowest_; b <= highest_; ++b)
    for (PathFinderNode* n = buckets_[b]; n; n = n->next) consider(n);
  for (PathFinderNode* n = closed_; n; n = n->next) consider(n);
  return best;
}

const PathFinderNode* PathFinder::find_in_list(i16 x, i16 y, const PathFinderNode* head) {
  for (const PathFinderNode* n = head; n; n = n->next)
    if (n->x == x && n->y == y) return n;
  return nullptr;
}

int PathFinder::octant(int x0, int y0, int x1, int y1) {
  const int ax = std::abs(x1 - x0), ay = std::abs(y1 - y0), m = std::max(ax, ay);
  // A direction is straight when the smaller offset is at most half the larger, otherwise
  // diagonal. An offset of (3, 8) gives 6 <= 8, so down; (5, 8) gives 10 and 16, both above 8, so
  // down-right. Equal points give 0.
  if (x1 == x0 || 2 * ax <= m) return y1 > y0 ? 4 : 0;
  if (2 * ay <= m) return x1 > x0 ? 2 : 6;
  if (x1 > x0) return y1 > y0 ? 3 : 1;
  return y1 > y0 ? 5 : 7;
}

// Tests one cell, not the mover's footprint, in the storey of the last find_path. That storey is
// held by pointer, so it must still exist when this is called.
bool PathFinder::passable_avoid_rooms(int x, int y) const {
  if (!storey_ || x < 0 || y < 0 || x >= grid_w_ || y >= grid_h_) return false;
  return cell_passable<PASS_AVOID_ROOMS>(storey_->cells() + 2 * (x + y * grid_w_));
}

bool PathFinder::passable_open(int x, int y) const {
  if (!storey_ || x < 0 || y < 0 || x >= grid_w_ || y >= grid_h_) return false;
  return cell_passable<PASS_OPEN>(storey_->cells() + 2 * (x + y * grid_w_));
}

// ---------------------------------------------------------------- results

i32 PathFinder::get_result_cost(i32* remaining) {
  // A reached goal reports 0 remaining, even if it was only reached within the arrival distance.
  // Ask before get_path when no goal was reached, since get_path makes the closest node the result
  // and the remaining distance then reads 0.
  const PathFinderNode* node = result_;
  i32 left = 0;
  if (!node) {
    node = closest_node();
    left = node ? node->h : chebyshev(start_x_, start_y_, goal_x_, goal_y_);
  }
  if (remaining) *remaining = left;
  return node ? node->g : 0;
}

PathPoint* PathFinder::get_path(u32& count, u32& length, PathPoint*& buffer, i16& capacity) {
  if (!result_) result_ = closest_node();
  // A result without a parent is the start itself, so there is no move to report and the buffer is
  // left alone.
  if (!result_ || !result_->parent) {
    count = 0;
    length = 0;
    return nullptr;
  }

  // Keep the ends and every node where the run changes direction; the kept
  // nodes are relinked through their parents.
  i32 kept = 1;
  PathFinderNode* last_kept = result_;
  PathFinderNode* after = result_;
  PathFinderNode* n = result_->parent;
  while (n->parent) {
    if (direction_between(n->parent->x, n->parent->y, n->x, n->y) !=
        direction_between(n->x, n->y, after->x, after->y)) {
      // Only links on the goal side of n are rewritten, so the walk towards the start still
      // follows the original parents.
      last_kept->parent = n;
      last_kept = n;
      ++kept;
    }
    after = n;
    n = n->parent;
  }
  last_kept->parent = n;

  // kept counts the end and the bends; the extra point is the start.
  const i32 points = kept + 1;
  if (!buffer || points > capacity) {
    buffer = static_cast<PathPoint*>(mem.resize(buffer, u32(points) * u32(sizeof(PathPoint)), kSource, __LINE__));
    capacity = i16(points);
  }
  u32 steps = 0;
  i32 i = 0;
  // Points are written from the end back to the start. For (0, 0), (1, 0), (2, 0), (3, 1) the
  // buffer holds (3, 1), (2, 0), (0, 0); count is 2, the number of legs, and length is 3 steps + 1
  // = 4 positions.
  for (PathFinderNode* p = result_; p; p = p->parent, ++i) {
    buffer[i] = PathPoint{p->x, p->y};
    if (p->parent) steps += u32(chebyshev(p->x, p->y, p->parent->x, p->parent->y));
  }
  count = u32(kept);
  length = steps + 1;
  return buffer;
}
