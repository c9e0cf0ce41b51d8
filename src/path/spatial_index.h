#pragma once
// A uniform grid over a rectangular integer area holding keyed rectangles.
// Each rectangle is linked into every cell it covers (a doubly linked list
// per cell, running through the entries' per-cell links), so rectangle and
// nearest queries visit only nearby cells. Rectangles outside the area land
// in the border cells.
//
// Entries live in a DynArrayB whose body moves when it grows: links are
// always reached through entry numbers, never kept as addresses.
#include "core/dyn_array_b.h"
#include "platform/types.h"

class DynArray;

struct SpatialKey {
  u32 a, b;
  bool operator==(const SpatialKey& o) const { return a == o.a && b == o.b; }
};

// Inclusive rectangles overlap on both axes (touching counts).
bool rect_overlap(i32 ax1, i32 ay1, i32 ax2, i32 ay2, i32 bx1, i32 by1, i32 bx2, i32 by2);

struct SpatialEntry {
  static constexpr i32 kInlineLinks = 4;

  SpatialKey key;
  u32 slot;  // the entry's own number; 0 once removed
  i32 x1, y1, x2, y2;
  i32 cx1, cy1, cx2, cy2;
  u32* next_array;
  u32 next_inline[kInlineLinks];
  u32* prev_array;
  u32 prev_inline[kInlineLinks];
  i32 link_capacity;

  u32* next_links() { return next_array ? next_array : next_inline; }
  u32* prev_links() { return prev_array ? prev_array : prev_inline; }
  i32 link_index(i32 cx, i32 cy) const { return (cy - cy1) * (cx2 - cx1 + 1) + (cx - cx1); }
  i32 cell_count() const { return (cx2 - cx1 + 1) * (cy2 - cy1 + 1); }

  void init(u32 number, SpatialKey k, const i32 rect[4], const i32 range[4]);
  void set_area(const i32 rect[4], const i32 range[4]);
  void release();
  bool has_key(SpatialKey k) const { return key == k; }
  bool lacks_key(SpatialKey k) const { return !(key == k); }
};

class SpatialIndex {
 public:
  struct Cell {
    u32 head, tail;
  };

  SpatialIndex();
  ~SpatialIndex();
  SpatialIndex(const SpatialIndex&) = delete;
  SpatialIndex& operator=(const SpatialIndex&) = delete;

  // A cell size of 0 is taken as 1; a width or height of 0 gives one column
  // or row.
  void init(u32 width, u32 height, u32 cell_size);
  void clear();

  // 0 for a malformed rectangle (x1 > x2 or y1 > y2).
  u32 add(SpatialKey key, i32 x1, i32 y1, i32 x2, i32 y2);
  void remove(SpatialKey key, i32 x1, i32 y1, i32 x2, i32 y2);
  void remove_key(SpatialKey key);
  void remove_entry(u32 n);
  void move(SpatialKey key, i32 ox1, i32 oy1, i32 ox2, i32 oy2, i32 x1, i32 y1, i32 x2, i32 y2);
  void move_key(SpatialKey key, i32 x1, i32 y1, i32 x2, i32 y2);
  void update_entry(u32 n, i32 x1, i32 y1, i32 x2, i32 y2);

  // A missing or removed entry is a fatal error.
  SpatialEntry& operator[](u32 n);
  bool is_deleted(u32 n) const;
  u32 entry_limit() const { return u32(entries_.size()); }

  // Appends each overlapping entry once (its leading bytes, as many as the
  // output's element size); returns how many.
  i32 query_rect(DynArray& out, i32 x1, i32 y1, i32 x2, i32 y2);
  // Up to k keys nearest to the point by rectangle gap, nearest first, equal
  // gaps in the order found; a limit of 0 means width + height.
  i32 find_nearest(SpatialKey* out, i32 x, i32 y, i32 k, i32 limit);

  bool cell_range(i32 x1, i32 y1, i32 x2, i32 y2, i32& cx1, i32& cy1, i32& cx2, i32& cy2) const;
  Cell& cell_at(i32 column, i32 row) { return cells_[row * columns_ + column]; }
  u32 find_in_cell(i32 column, i32 row, SpatialKey key);
  static int accept_all(u32, u32) { return 1; }
  static int compare_distance(const void* key, const void* element);

  i32 cell_size() const { return cell_size_; }
  i32 width() const { return width_; }
  i32 height() const { return height_; }
  i32 columns() const { return columns_; }
  i32 rows() const { return rows_; }

 private:
  SpatialEntry* entry(u32 n) const { return static_cast<SpatialEntry*>(entries_.element_ptr(i32(n))); }
  void link_entry(u32 n);
  void unlink_entry(u32 n);
  void release_entries();

  i32 cell_size_ = 1;
  i32 width_ = 0, height_ = 0;
  i32 columns_ = 0, rows_ = 0;
  Cell* cells_ = nullptr;
  DynArrayB entries_;
};
