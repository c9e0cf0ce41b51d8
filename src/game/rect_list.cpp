/*
 * Holds a region of the pixel grid as rectangles with inclusive corners. add first cuts the new
 * rectangle out of those present and then appends it, so they stay disjoint, and area and covers
 * can simply sum without counting a cell twice. append itself makes no such check. Cutting leaves
 * many small pieces in no fixed order; optimize joins them again through merge. The block is
 * replaced whenever it grows or shrinks, so references to rectangles do not outlast a change.
 */
#include "game/rect_list.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/file.h"
#include "platform/bytes.h"

namespace {

constexpr u32 kRectBytes = 8;

bool within(i32 v, i32 lo, i32 hi) { return v >= lo && v <= hi; }

}  // namespace

RectList::RectList(const Rect& r) {
  reserve_exact(kGrowth);
  rects_[0] = r;
  count_ = 1;
}

RectList::RectList(const RectList& other) {
  if (other.capacity_ == 0) return;
  reserve_exact(other.capacity_);
  std::copy_n(other.rects_.get(), other.count_, rects_.get());
  count_ = other.count_;
}

RectList& RectList::operator=(const RectList& other) {
  if (this == &other) return *this;
  if (other.count_ == 0) {
    clear();
    return *this;
  }
  // A block that is already large enough is reused; otherwise the new one takes the other list's
  // capacity.
  if (capacity_ < other.count_) reserve_exact(other.capacity_);
  std::copy_n(other.rects_.get(), other.count_, rects_.get());
  count_ = other.count_;
  return *this;
}

// Without its block the list holds nothing, so the count goes too.
void RectList::release() { clear(); }

void RectList::clear() {
  rects_.reset();
  count_ = capacity_ = 0;
}

// Moves the list into a block of exactly this capacity; a smaller one drops the rectangles past
// its end, and 0 leaves no block.
void RectList::reserve_exact(i32 capacity) {
  std::unique_ptr<Rect[]> block(capacity > 0 ? new Rect[size_t(capacity)] : nullptr);
  if (count_ > 0) std::copy_n(rects_.get(), std::min(count_, capacity), block.get());
  rects_ = std::move(block);
  capacity_ = capacity;
  count_ = std::min(count_, capacity);
}

void RectList::append(i16 x1, i16 y1, i16 x2, i16 y2) {
  Rect r{x1, y1, x2, y2};
  if (r.empty()) return;
  if (count_ >= capacity_) reserve_exact(capacity_ + kGrowth);
  rects_[count_++] = r;
}

void RectList::remove_at(i32 i) {
  if (i < 1 || i > count_) return;
  if (count_ == 1) {
    clear();
    return;
  }
  // The last rectangle fills the gap, so removal is quick but changes the order. Loops that remove
  // while walking must go from the end down.
  rects_[i - 1] = rects_[count_ - 1];
  --count_;
  if (capacity_ - count_ >= kShrinkSpare) reserve_exact(count_);
}

void RectList::subtract(const Rect& q) {
  // Pieces are appended behind the part still to be visited, and remove_at moves the last
  // rectangle into slot i. That is either a piece, which cannot meet q, or one already visited, so
  // walking down misses nothing.
  for (i32 i = count_; i >= 1; --i) {
    // Taken as a copy, because appending pieces may replace the block.
    Rect r = rects_[i - 1];
    if (!Rect::overlaps(r, q)) continue;
    // Bits 1 and 2 say that r's left or right edge lies within q's span, bits 4 and 8 the same of
    // its top and bottom.
    int bits = (within(r.x1, q.x1, q.x2) ? 1 : 0) | (within(r.x2, q.x1, q.x2) ? 2 : 0) |
               (within(r.y1, q.y1, q.y2) ? 4 : 0) | (within(r.y2, q.y1, q.y2) ? 8 : 0);
    // Corners in int: a strip next to a corner at the 16-bit limit is empty.
    auto piece = [this](i32 x1, i32 y1, i32 x2, i32 y2) {
      if (x1 <= x2 && y1 <= y2) append(i16(x1), i16(y1), i16(x2), i16(y2));
    };
    i32 cx1 = std::max(r.x1, q.x1), cx2 = std::min(r.x2, q.x2);
    i32 cy1 = std::max(r.y1, q.y1), cy2 = std::min(r.y2, q.y2);
    // q lies strictly between r's top and bottom, so full-height strips are left at the sides and
    // the middle is split above and below. For r 0,0..9,9 and q 3,3..5,5 the pieces have 30, 40, 9
    // and 12 cells, which is 100 less 9.
    if ((bits & 12) == 0) {
      piece(r.x1, r.y1, q.x1 - 1, r.y2);
      piece(q.x2 + 1, r.y1, r.x2, r.y2);
      piece(cx1, r.y1, cx2, q.y1 - 1);
      piece(cx1, q.y2 + 1, cx2, r.y2);
    } else {
      // q reaches r's top or bottom, so full-width strips come first and the sides cover just the
      // shared rows. With r 0,0..9,9 and q 3,0..5,4 the strip above is empty and the others have
      // 50, 15 and 20 cells, 85 in all.
      piece(r.x1, r.y1, r.x2, q.y1 - 1);
      piece(r.x1, q.y2 + 1, r.x2, r.y2);
      piece(r.x1, cy1, q.x1 - 1, cy2);
      piece(q.x2 + 1, cy1, r.x2, cy2);
    }
    remove_at(i);
    // q lies strictly inside r: no other rectangle can reach it.
    if (bits == 0) break;
  }
}

void RectList::add(const Rect& r) {
  if (r.empty()) return;
  // `r` must not refer into this list's own block, which subtract may replace before r is
  // appended.
  subtract(r);
  append(r);
}

void RectList::add(const RectList& list) {
  if (&list == this) return;  // a list added to itself is already there
  for (i32 i = list.count_; i >= 1; --i) add(list[i]);
}

void RectList::subtract(const RectList& list) {
  if (&list == this) {
    // Cutting a list by itself leaves nothing, and the loop below could not walk a list that it is
    // changing.
    clear();
    return;
  }
  for (i32 i = list.count_; i >= 1; --i) subtract(list[i]);
}

RectList operator+(const RectList& a, const RectList& b) {
  RectList out(a);
  out.add(b);
  return out;
}

RectList operator-(const RectList& a, const RectList& b) {
  RectList out(a);
  out.subtract(b);
  return out;
}

i64 RectList::area() const {
  i64 sum = 0;
  for (i32 i = 0; i < count_; ++i) sum += rects_[i].area();
  return sum;
}

void RectList::expand_cells() {
  i64 cells = area();
  // A rectangle that is not empty has at least one cell, so as many cells as rectangles means that
  // all are single cells already.
  if (cells == count_ || cells <= 1) return;
  RectList out;
  // Room for every cell is made at once, since the loop writes without checking the capacity.
  out.reserve_exact(i32(cells));
  for (i32 i = count_ - 1; i >= 0; --i) {
    const Rect& r = rects_[i];
    // The counters are 32 bits wide so that the loop ends even when an edge is at 32767.
    for (i32 x = r.x1; x <= r.x2; ++x)
      for (i32 y = r.y1; y <= r.y2; ++y) out.rects_[out.count_++] = Rect{i16(x), i16(y), i16(x), i16(y)};
  }
  *this = out;
}

bool operator==(const RectList& a, const RectList& b) {
  // Different areas can never expand to the same cells.
  if (a.area() != b.area()) return false;
  RectList ca(a), cb(b);
  ca.expand_cells();
  cb.expand_cells();
  if (ca.count_ != cb.count_) return false;
  // Cells are compared in sequence, so the lists must yield them in the same order. The rectangle
  // 0,0..1,0 equals a list of the cells 0,0 and 1,0 in that order.
  for (i32 i = 0; i < ca.count_; ++i)
    if (!(ca.rects_[i] == cb.rects_[i])) return false;
  return true;
}

void RectList::merge(int direction) {
  // Each pass sorts possible neighbours next to each other, joins runs and then switches
  // direction. It ends because a pass that joins anything lowers the count.
  for (;;) {
    Rect* b = rects_.get();
    Rect* e = b + count_;
    if (direction == 0)
      std::stable_sort(b, e, [](const Rect& p, const Rect& q) { return p.x1 != q.x1 ? p.x1 < q.x1 : p.y1 < q.y1; });
    else
      std::stable_sort(b, e, [](const Rect& p, const Rect& q) { return p.y1 != q.y1 ? p.y1 < q.y1 : p.x1 < q.x1; });
    i32 out = 0;
    bool joined = false;
    for (i32 i = 0; i < count_;) {
      Rect run = rects_[i];
      i32 j = i + 1;
      for (; j < count_; ++j) {
        const Rect& last = rects_[j - 1];
        const Rect& next = rects_[j];
        // Direction 0 joins rectangles of the same columns that are stacked without a gap:
        // 0,0..4,1 and 0,2..4,3 become 0,0..4,3. Direction 1 does the same side by side.
        bool joins = direction == 0 ? next.x1 == last.x1 && next.x2 == last.x2 && i32(next.y1) == i32(last.y2) + 1
                                    : next.y1 == last.y1 && next.y2 == last.y2 && i32(next.x1) == i32(last.x2) + 1;
        if (!joins) break;
      }
      if (j - i > 1) joined = true;
      run.x2 = rects_[j - 1].x2;
      run.y2 = rects_[j - 1].y2;
      // `out` never passes i, so writing in place overwrites only rectangles already read.
      rects_[out++] = run;
      i = j;
    }
    count_ = out;
    if (!joined) return;
    direction ^= 1;
  }
}

void RectList::optimize() {
  if (count_ < 2) return;
  RectList other(*this);
  // merge stops at the first pass without a join, so the starting direction matters: two stacked
  // rectangles stay two from direction 1 but become one from direction 0. Both are tried and the
  // shorter result is kept.
  merge(1);
  other.merge(0);
  if (other.count_ < count_) *this = other;
}

bool RectList::all_inside(const Rect& r) const {
  for (i32 i = 0; i < count_; ++i)
    if (!Rect::inside(rects_[i], r)) return false;
  return true;
}

// Adding r to a copy of the list would take r's overlap out of every
// rectangle it meets (from the last, stopping at one that holds r with a
// margin on every side) and append r: the area stays the same exactly when
// those overlaps add up to r's area. Summed here without the copy.
bool RectList::covers(const Rect& r, const RectList& list) {
  if (r.empty()) return true;
  i64 overlap = 0;
  for (i32 i = list.count_; i >= 1; --i) {
    const Rect& q = list.rects_[i - 1];
    if (!Rect::overlaps(q, r)) continue;
    // Corners are inclusive, hence the + 1: columns 2 to 5 are 4 wide.
    const i64 w = i64(std::min(q.x2, r.x2)) - std::max(q.x1, r.x1) + 1;
    const i64 h = i64(std::min(q.y2, r.y2)) - std::max(q.y1, r.y1) + 1;
    overlap += w * h;
    if (q.x1 < r.x1 && q.x2 > r.x2 && q.y1 < r.y1 && q.y2 > r.y2) break;
  }
  return overlap == r.area();
}

bool RectList::write(File& file) const {
  ByteWriter w;
  // The stored form is a 4-byte count and then 8 bytes for each rectangle, which read depends on.
  w.put(count_);
  for (i32 i = 0; i < count_; ++i) w.put(rects_[i].x1), w.put(rects_[i].y1), w.put(rects_[i].x2), w.put(rects_[i].y2);
  return file.write(w.data(), u32(w.size())) != 0;
}

bool RectList::read(File& file) {
  // Cleared first, so a failed read leaves an empty list instead of the old one.
  clear();
  u8 head[4];
  if (!file.read(head, sizeof head)) return false;
  i32 n = le::i32_at(head);
  i64 remaining = i64(file.size()) - file.tell();
  // The count is checked against the bytes left before memory is taken for it; a count of 100
  // needs 800 more bytes.
  if (n < 0 || i64(n) * kRectBytes > remaining) return false;
  if (n == 0) return true;
  std::vector<u8> body(size_t(n) * kRectBytes);
  if (!file.read(body.data(), u32(body.size()))) return false;
  reserve_exact(n + kGrowth);
  ByteReader r(body.data(), body.size());
  for (i32 i = 0; i < n; ++i) {
    Rect& q = rects_[i];
    q.x1 = r.take_i16(), q.y1 = r.take_i16(), q.x2 = r.take_i16(), q.y2 = r.take_i16();
  }
  // The count is set last, once every rectangle below it has been filled.
  count_ = n;
  return true;
}
