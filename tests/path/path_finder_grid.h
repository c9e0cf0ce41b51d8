/*
 * Holds a storey as two bytes a cell, code then room kind, row after row, which is the layout
 * cells() hands out. Writes through set_cells are logged in calls, while the tests draw with set,
 * set_kind and fill, which leave no trace there. After a search, fetch copies the corner points
 * out of a PointBuffer and cells_of spreads them into single cells.
 */
#pragma once
// A plain storey for the finder's tests, drawn as ASCII pictures: one
// character a cell code, and optionally a second picture of room kinds
// (digits). It records every set_cells call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/mem.h"
#include "path/path_finder.h"

namespace pftest {

// Index = cell code.
constexpr const char* kCodeChars = "_.uiw#arldfsFgG";

// The index of the character is its code: 'i' stands at index 3 and gives 3. strchr also finds the
// closing zero byte, hence the separate test of c.
inline u8 code_of(char c) {
  const char* p = std::strchr(kCodeChars, c);
  if (!p || c == 0) ADD_FAILURE() << "unknown cell character " << c;
  return p ? u8(p - kCodeChars) : 0;
}

struct SetCall {
  int x1, y1, x2, y2;
  u8 code;
};

class TestGrid final : public StoreyGrid {
 public:
  // A width or height of zero or less gives no cells, which keeps a negative product from turning
  // into a huge size.
  TestGrid(int w, int h, u8 code = OPEN) : w_(w), h_(h), data_(size_t(w > 0 && h > 0 ? w * h * 2 : 0), 0) {
    for (size_t i = 0; i < data_.size(); i += 2) data_[i] = code;
  }
  TestGrid(std::initializer_list<const char*> rows, std::initializer_list<const char*> kinds = {})
      : TestGrid(int(std::strlen(*rows.begin())), int(rows.size())) {
    int y = 0;
    for (const char* row : rows) {
      EXPECT_EQ(int(std::strlen(row)), w_);
      for (int x = 0; x < w_ && row[x]; ++x) set(x, y, code_of(row[x]));
      ++y;
    }
    y = 0;
    for (const char* row : kinds) {
      for (int x = 0; x < w_ && row[x]; ++x) set_kind(x, y, u8(row[x] - '0'));
      ++y;
    }
  }

  i16 width() const override { return i16(w_); }
  i16 height() const override { return i16(h_); }
  const u8* cells() const override { return data_.data(); }
  void set_cells(i16 x1, i16 y1, i16 x2, i16 y2, u8 code) override {
    calls.push_back({x1, y1, x2, y2, code});
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) {
        EXPECT_TRUE(x >= 0 && y >= 0 && x < w_ && y < h_) << "write outside the storey at " << x << "," << y;
        if (x >= 0 && y >= 0 && x < w_ && y < h_) set(x, y, code);
      }
  }

  // In a storey 8 wide, cell (3, 2) has its code at byte 2 * (3 + 2 * 8) = 38 and its kind at byte
  // 39. These accessors check no range.
  u8 code(int x, int y) const { return data_[size_t(2 * (x + y * w_))]; }
  u8 kind(int x, int y) const { return data_[size_t(2 * (x + y * w_) + 1)]; }
  void set(int x, int y, u8 code) { data_[size_t(2 * (x + y * w_))] = code; }
  void set_kind(int x, int y, u8 kind) { data_[size_t(2 * (x + y * w_) + 1)] = kind; }
  void fill(int x1, int y1, int x2, int y2, u8 code) {
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) set(x, y, code);
  }
  const std::vector<u8>& bytes() const { return data_; }

  std::vector<SetCall> calls;

 private:
  int w_, h_;
  std::vector<u8> data_;
};

// A caller's point buffer from the debug heap.
struct PointBuffer {
  PathPoint* points = nullptr;
  i16 capacity = 0;
  PointBuffer() = default;
  // The destructor frees the block, so a copy would free it a second time.
  PointBuffer(const PointBuffer&) = delete;
  PointBuffer& operator=(const PointBuffer&) = delete;
  ~PointBuffer() {
    if (points) mem.del(points, __FILE__, __LINE__);
  }
};

// What a caller fetches after a search.
struct Fetched {
  bool returned = false;  // get_path gave the buffer
  u32 count = 0, length = 0;
  std::vector<std::pair<int, int>> points;  // end first
};

inline Fetched fetch(PathFinder& finder, PointBuffer& buffer) {
  Fetched r;
  r.count = 99, r.length = 99;
  PathPoint* p = finder.get_path(r.count, r.length, buffer.points, buffer.capacity);
  r.returned = p != nullptr;
  if (p) {
    EXPECT_EQ(p, buffer.points);
    // count is the number of runs between corners, so there is one point more.
    for (u32 i = 0; i <= r.count; ++i) r.points.emplace_back(p[i].x, p[i].y);
  }
  return r;
}

using Points = std::vector<std::pair<int, int>>;

// Every cell of a walk along straight runs between corner points (end
// first), start first.
inline Points cells_of(const Points& corners) {
  Points cells;
  for (size_t i = corners.size() - 1; i > 0; --i) {
    auto [x, y] = corners[i];
    auto [x1, y1] = corners[i - 1];
    const int dx = (x1 > x) - (x1 < x), dy = (y1 > y) - (y1 < y);
    const int steps = std::max(std::abs(x1 - x), std::abs(y1 - y));
    // Each run leaves out its end corner, because the next run starts there; the last one is added
    // below. Corners (6,3), (4,1), (1,1) give 3 + 2 + 1 = 6 cells.
    for (int i = 0; i < steps; ++i, x += dx, y += dy) cells.emplace_back(x, y);
  }
  if (!corners.empty()) cells.push_back(corners.front());
  return cells;
}

}  // namespace pftest
