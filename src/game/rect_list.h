#pragma once
// Rectangles of whole cells (16-bit corners, both inclusive) and sets of
// cells kept as lists of non-overlapping rectangles: the areas of places,
// edited in the place editor and stored in saved games.
#include <memory>

#include "platform/types.h"

class File;

struct Rect {
  i16 x1 = 0, y1 = 0, x2 = -1, y2 = -1;

  bool empty() const { return x1 > x2 || y1 > y2; }
  i32 width() const { return i32(x2) - x1 + 1; }
  i32 height() const { return i32(y2) - y1 + 1; }
  i64 area() const { return empty() ? 0 : i64(width()) * height(); }
  static bool overlaps(const Rect& a, const Rect& b) {
    return a.x2 >= b.x1 && a.x1 <= b.x2 && a.y2 >= b.y1 && a.y1 <= b.y2;
  }
  // a lies within b.
  static bool inside(const Rect& a, const Rect& b) {
    return a.x1 >= b.x1 && a.x2 <= b.x2 && a.y1 >= b.y1 && a.y2 <= b.y2;
  }
  bool operator==(const Rect&) const = default;
};

class RectList {
 public:
  static constexpr i32 kGrowth = 256;
  static constexpr i32 kShrinkSpare = 512;

  RectList() = default;
  explicit RectList(const Rect& r);
  RectList(const RectList& other);
  RectList& operator=(const RectList& other);
  ~RectList() = default;

  void release();
  void clear();

  i32 count() const { return count_; }
  i32 capacity() const { return capacity_; }
  // 1-based.
  const Rect& operator[](i32 i) const { return rects_[i - 1]; }

  // Appends a non-empty rectangle without testing overlap.
  void append(i16 x1, i16 y1, i16 x2, i16 y2);
  void append(const Rect& r) { append(r.x1, r.y1, r.x2, r.y2); }
  // Outside 1..count nothing changes.
  void remove_at(i32 i);

  void subtract(const Rect& q);
  void add(const Rect& r);
  void add(const RectList& list);
  void subtract(const RectList& list);
  friend RectList operator+(const RectList& a, const RectList& b);
  friend RectList operator-(const RectList& a, const RectList& b);

  i64 area() const;
  friend bool operator==(const RectList& a, const RectList& b);
  friend bool operator!=(const RectList& a, const RectList& b) { return !(a == b); }

  // Joins neighbouring rectangles into fewer.
  void optimize();

  // Every rectangle lies inside r (true when empty).
  bool all_inside(const Rect& r) const;
  // r adds no cell to the list.
  static bool covers(const Rect& r, const RectList& list);

  // The saved form: i32 count, then count rectangles of four i16. A read
  // that fails (a negative count, more rectangles than the file holds, a
  // short file) leaves the list empty.
  bool write(File& file) const;
  bool read(File& file);

 private:
  void reserve_exact(i32 capacity);
  void merge(int direction);
  void expand_cells();

  std::unique_ptr<Rect[]> rects_;
  i32 count_ = 0;
  i32 capacity_ = 0;
};
