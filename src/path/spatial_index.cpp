/*
 * Indexes keyed rectangles by the grid cells they cover, so overlap and nearest searches read a
 * few cell lists instead of testing every entry. cell_range turns coordinates into cells for
 * adding, moving and searching alike. An entry holds one next and one prev link for each cell of
 * its range, placed by link_index, so its range and the cell lists must change together. Entry
 * numbers start at 1, and 0 ends a list. init must run before add: without a cell array cell_range
 * fails, and add and both searches return 0.
 */
#include "path/spatial_index.h"

#include <cstring>

#include "core/dyn_array.h"
#include "core/err.h"
#include "core/mem.h"
#include "core/misc.h"

namespace {

constexpr const char* kSpatialIndexSource = "gxpath/spindex";
constexpr i32 kEntryStep = 30;
// The nearest search looks at the centre cell and the two rings around it.
constexpr i32 kSpiralCells = 25;

// Multiplies in 64 bits so that a product above 0x7FFFFFFF is caught before it is narrowed to u32.
u32 spatial_index_byte_count(i64 n, i64 size) {
  i64 bytes = n * size;
  if (bytes > 0x7FFFFFFF) err.out_of_memory();
  return u32(bytes);
}

bool well_formed(i32 x1, i32 y1, i32 x2, i32 y2) { return x1 <= x2 && y1 <= y2; }

i32 spatial_index_clamp(i32 v, i32 lo, i32 hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

// On each axis, tests whether b's start or end lies in a, then whether a's start lies in b. The
// third test catches b enclosing a: with a = 2..5 and b = 0..9 neither end of b is in a, but 2 is
// in 0..9.
bool rect_overlap(i32 ax1, i32 ay1, i32 ax2, i32 ay2, i32 bx1, i32 by1, i32 bx2, i32 by2) {
  bool x = (bx1 >= ax1 && bx1 <= ax2) || (bx2 >= ax1 && bx2 <= ax2) || (ax1 >= bx1 && ax1 <= bx2);
  bool y = (by1 >= ay1 && by1 <= ay2) || (by2 >= ay1 && by2 <= ay2) || (ay1 >= by1 && ay1 <= by2);
  return x && y;
}

// ------------------------------------------------------------- entries

void SpatialEntry::init(u32 number, SpatialKey k, const i32 rect[4], const i32 range[4]) {
  slot = number;
  key = k;
  // Must be set before set_area, which reads the capacity and the array pointers; the new
  // element's previous bytes are not relied on.
  next_array = prev_array = nullptr;
  link_capacity = kInlineLinks;
  set_area(rect, range);
}

void SpatialEntry::set_area(const i32 rect[4], const i32 range[4]) {
  x1 = rect[0], y1 = rect[1], x2 = rect[2], y2 = rect[3];
  cx1 = range[0], cy1 = range[1], cx2 = range[2], cy2 = range[3];
  i32 n = cell_count();
  // The link arrays only grow here. A range of up to four cells fits the inline links; a later
  // smaller range keeps the larger arrays.
  if (n > link_capacity) {
    u32 bytes = spatial_index_byte_count(n, sizeof(u32));
    next_array = static_cast<u32*>(mem.resize(next_array, bytes, kSpatialIndexSource, __LINE__));
    prev_array = static_cast<u32*>(mem.resize(prev_array, bytes, kSpatialIndexSource, __LINE__));
    link_capacity = n;
  }
  std::memset(next_links(), 0, size_t(n) * sizeof(u32));
  std::memset(prev_links(), 0, size_t(n) * sizeof(u32));
}

void SpatialEntry::release() {
  if (next_array) mem.del(next_array, kSpatialIndexSource, __LINE__);
  if (prev_array) mem.del(prev_array, kSpatialIndexSource, __LINE__);
  next_array = prev_array = nullptr;
  link_capacity = kInlineLinks;
}

// ------------------------------------------------------------- the index

SpatialIndex::SpatialIndex() : entries_(i32(sizeof(SpatialEntry)), kEntryStep) {}

SpatialIndex::~SpatialIndex() { clear(); }

void SpatialIndex::release_entries() {
  for (u32 n = 1; n <= entry_limit(); ++n)
    if (!is_deleted(n)) entry(n)->release();
}

void SpatialIndex::clear() {
  // Entries own their heap link arrays, so these are freed while the entries can still be reached.
  release_entries();
  entries_.clear(1);
  if (cells_) mem.del(cells_, kSpatialIndexSource, __LINE__);
  cells_ = nullptr;
  width_ = height_ = columns_ = rows_ = 0;
}

void SpatialIndex::init(u32 width, u32 height, u32 cell_size) {
  clear();
  cell_size_ = cell_size == 0 ? 1 : i32(cell_size > 0x7FFFFFFFu ? 0x7FFFFFFFu : cell_size);
  width_ = i32(width > 0x7FFFFFFFu ? 0x7FFFFFFFu : width);
  height_ = i32(height > 0x7FFFFFFFu ? 0x7FFFFFFFu : height);
  // Rounds up so a partial last cell counts: an extent of 100 with cell size 30 gives 129 / 30 = 4
  // columns. The i64 parameter keeps the sum from overflowing near 0x7FFFFFFF.
  auto cells_for = [&](i64 extent) { return extent == 0 ? i32(1) : i32((extent + cell_size_ - 1) / cell_size_); };
  columns_ = cells_for(width_);
  rows_ = cells_for(height_);
  u32 bytes = spatial_index_byte_count(i64(columns_) * rows_, sizeof(Cell));
  // Zeroed cells are empty lists, because head 0 means no entry.
  cells_ = static_cast<Cell*>(mem.add_clear(bytes, kSpatialIndexSource, __LINE__));
}

// Clamps each corner to the grid. With width 100 and cell size 30, x = 95 gives column 3, x = 250
// also 3 and x = -5 column 0. On failure the outputs are left unset.
bool SpatialIndex::cell_range(i32 x1, i32 y1, i32 x2, i32 y2, i32& cx1, i32& cy1, i32& cx2, i32& cy2) const {
  if (!well_formed(x1, y1, x2, y2) || !cells_) return false;
  auto column = [&](i32 x) { return x < 0 ? 0 : x < width_ ? x / cell_size_ : columns_ - 1; };
  auto row = [&](i32 y) { return y < 0 ? 0 : y < height_ ? y / cell_size_ : rows_ - 1; };
  cx1 = column(x1);
  cx2 = column(x2);
  cy1 = row(y1);
  cy2 = row(y2);
  return true;
}

// Appends the entry to the tail of each covered cell's list, so a list runs in linking order. The
// entry's range must already be set and its links must not be in use.
void SpatialIndex::link_entry(u32 n) {
  SpatialEntry* e = entry(n);
  for (i32 cy = e->cy1; cy <= e->cy2; ++cy)
    for (i32 cx = e->cx1; cx <= e->cx2; ++cx) {
      Cell& c = cell_at(cx, cy);
      i32 i = e->link_index(cx, cy);
      e->next_links()[i] = 0;
      if (c.head == 0) {
        e->prev_links()[i] = 0;
        c.head = c.tail = n;
        continue;
      }
      SpatialEntry* t = entry(c.tail);
      e->prev_links()[i] = c.tail;
      // The same cell has a different link index in each entry, so the neighbour's index is
      // computed from its own range. For columns 2..4 and rows 1..2, cell (3, 2) is link 1 * 3 + 1
      // = 4.
      t->next_links()[t->link_index(cx, cy)] = n;
      c.tail = n;
    }
}

// Walks the stored range, so it must run before that range changes or the link arrays are freed.
void SpatialIndex::unlink_entry(u32 n) {
  SpatialEntry* e = entry(n);
  for (i32 cy = e->cy1; cy <= e->cy2; ++cy)
    for (i32 cx = e->cx1; cx <= e->cx2; ++cx) {
      Cell& c = cell_at(cx, cy);
      i32 i = e->link_index(cx, cy);
      u32 p = e->prev_links()[i], next = e->next_links()[i];
      if (p) {
        SpatialEntry* pe = entry(p);
        pe->next_links()[pe->link_index(cx, cy)] = next;
      } else {
        c.head = next;
      }
      if (next) {
        SpatialEntry* ne = entry(next);
        ne->prev_links()[ne->link_index(cx, cy)] = p;
      } else {
        c.tail = p;
      }
      e->prev_links()[i] = e->next_links()[i] = 0;
    }
}

u32 SpatialIndex::add(SpatialKey key, i32 x1, i32 y1, i32 x2, i32 y2) {
  i32 range[4];
  if (!cell_range(x1, y1, x2, y2, range[0], range[1], range[2], range[3])) return 0;
  entries_.add(nullptr);
  // The entry's address is taken only after the add, which may move the array body.
  u32 n = u32(entries_.get_position());
  const i32 rect[4] = {x1, y1, x2, y2};
  entry(n)->init(n, key, rect, range);
  link_entry(n);
  return n;
}

void SpatialIndex::remove_entry(u32 n) {
  if (is_deleted(n)) return;
  unlink_entry(n);
  SpatialEntry* e = entry(n);
  e->release();
  // Slot 0 is what is_deleted tests, so loops over entry numbers pass over this one.
  e->slot = 0;
  entries_.remove(i32(n));
}

u32 SpatialIndex::find_in_cell(i32 column, i32 row, SpatialKey key) {
  for (u32 n = cell_at(column, row).head; n != 0;) {
    SpatialEntry* e = entry(n);
    if (e->slot != 0 && e->has_key(key)) return n;
    n = e->next_links()[e->link_index(column, row)];
  }
  return 0;
}

void SpatialIndex::remove_key(SpatialKey key) {
  for (u32 n = 1; n <= entry_limit(); ++n)
    if (!is_deleted(n) && entry(n)->has_key(key)) remove_entry(n);
}

// Looks only in the cell of the rectangle's top-left corner and removes the first match there; a
// key not listed in that cell stays. A malformed rectangle removes every entry with the key
// instead.
void SpatialIndex::remove(SpatialKey key, i32 x1, i32 y1, i32 x2, i32 y2) {
  i32 cx1, cy1, cx2, cy2;
  if (!cell_range(x1, y1, x2, y2, cx1, cy1, cx2, cy2)) {
    remove_key(key);
    return;
  }
  if (u32 n = find_in_cell(cx1, cy1, key)) remove_entry(n);
}

void SpatialIndex::update_entry(u32 n, i32 x1, i32 y1, i32 x2, i32 y2) {
  i32 range[4];
  if (is_deleted(n) || !cell_range(x1, y1, x2, y2, range[0], range[1], range[2], range[3])) return;
  SpatialEntry* e = entry(n);
  const i32 rect[4] = {x1, y1, x2, y2};
  // With an unchanged cell range the links remain valid, so only the coordinates are replaced and
  // the entry keeps its place in the lists.
  if (range[0] == e->cx1 && range[1] == e->cy1 && range[2] == e->cx2 && range[3] == e->cy2) {
    e->x1 = x1, e->y1 = y1, e->x2 = x2, e->y2 = y2;
    return;
  }
  unlink_entry(n);
  entry(n)->set_area(rect, range);
  link_entry(n);
}

// Scans from the highest number down and moves just the first match, even if several entries share
// the key.
void SpatialIndex::move_key(SpatialKey key, i32 x1, i32 y1, i32 x2, i32 y2) {
  for (u32 n = entry_limit(); n >= 1; --n)
    if (!is_deleted(n) && entry(n)->has_key(key)) {
      update_entry(n, x1, y1, x2, y2);
      return;
    }
}

// The old rectangle is a shortcut to the entry; if its first cell does not list the key, the full
// scan takes over.
void SpatialIndex::move(SpatialKey key, i32 ox1, i32 oy1, i32 ox2, i32 oy2, i32 x1, i32 y1, i32 x2, i32 y2) {
  i32 cx1, cy1, cx2, cy2;
  u32 n = cell_range(ox1, oy1, ox2, oy2, cx1, cy1, cx2, cy2) ? find_in_cell(cx1, cy1, key) : 0;
  if (n)
    update_entry(n, x1, y1, x2, y2);
  else
    move_key(key, x1, y1, x2, y2);
}

// The range test comes first, so the slot is read only for numbers within the array.
bool SpatialIndex::is_deleted(u32 n) const { return n < 1 || n > entry_limit() || entry(n)->slot == 0; }

SpatialEntry& SpatialIndex::operator[](u32 n) {
  if (is_deleted(n)) err.fatal("SpatialIndex::operator[]");
  return *entry(n);
}

i32 SpatialIndex::query_rect(DynArray& out, i32 x1, i32 y1, i32 x2, i32 y2) {
  i32 qx1, qy1, qx2, qy2;
  if (!cell_range(x1, y1, x2, y2, qx1, qy1, qx2, qy2)) return 0;
  u32 size = out.element_size();
  // The key leads SpatialEntry, so 8-byte output elements receive just the key. Elements larger
  // than an entry are zero beyond its bytes.
  u32 copied = size < sizeof(SpatialEntry) ? size : u32(sizeof(SpatialEntry));
  u8 record[256] = {};
  u8* buffer = size <= sizeof(record) ? record : static_cast<u8*>(mem.add_clear(size, kSpatialIndexSource, __LINE__));
  i32 count = 0;
  for (i32 cy = qy1; cy <= qy2; ++cy)
    for (i32 cx = qx1; cx <= qx2; ++cx)
      for (u32 n = cell_at(cx, cy).head; n != 0;) {
        SpatialEntry* e = entry(n);
        u32 next = e->next_links()[e->link_index(cx, cy)];
        // Reported in one cell only: where its range and the query's start.
        if (rect_overlap(e->x1, e->y1, e->x2, e->y2, x1, y1, x2, y2) && cx == (e->cx1 > qx1 ? e->cx1 : qx1) &&
            cy == (e->cy1 > qy1 ? e->cy1 : qy1)) {
          std::memcpy(buffer, e, copied);
          out.add(buffer);
          ++count;
        }
        n = next;
      }
  if (buffer != record) mem.del(buffer, kSpatialIndexSource, __LINE__);
  return count;
}

int SpatialIndex::compare_distance(const void* key, const void* element) {
  i32 a = *static_cast<const i32*>(key), b = *static_cast<const i32*>(element);
  return a < b ? -1 : a > b ? 1 : 0;
}

// The caller's out needs room for k keys. It and distances are kept in step, sorted by gap.
i32 SpatialIndex::find_nearest(SpatialKey* out, i32 x, i32 y, i32 k, i32 limit) {
  i32 px, py, px2, py2;
  if (k <= 0 || !cell_range(x, y, x, y, px, py, px2, py2)) return 0;
  if (limit == 0) limit = i32(i64(width_) + height_ > 0x7FFFFFFF ? 0x7FFFFFFF : width_ + height_);
  auto* distances = static_cast<i32*>(mem.add(spatial_index_byte_count(k, sizeof(i32)), kSpatialIndexSource, __LINE__));
  i32 held = 0;
  for (i32 s = 1; s <= kSpiralCells; ++s) {
    // Once k keys are held, the worst of them tightens the limit. distances[k - 1] is unset until
    // then, so held is tested first.
    i32 bound = held == k && distances[k - 1] < limit ? distances[k - 1] : limit;
    int dx, dy;
    misc.spiral_offset(i16(s), 4, 4, dx, dy);  // a 5 x 5 square
    i32 adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    // A cell two columns away has a whole cell between it and the point: with cell size 30 and
    // bound 25 nothing there can qualify. Ending the loop relies on the spiral going outward.
    if ((adx > 1 && i64(adx - 1) * cell_size_ > bound) || (ady > 1 && i64(ady - 1) * cell_size_ > bound)) break;
    i32 cx = px + dx, cy = py + dy;
    if (cx < 0 || cy < 0 || cx >= columns_ || cy >= rows_) continue;
    for (u32 n = cell_at(cx, cy).head; n != 0;) {
      SpatialEntry* e = entry(n);
      n = e->next_links()[e->link_index(cx, cy)];
      // An entry over several cells counts in the one nearest the point.
      if (cx != spatial_index_clamp(px, e->cx1, e->cx2) || cy != spatial_index_clamp(py, e->cy1, e->cy2)) continue;
      i32 d = Misc::rect_gap(x, y, x, y, e->x1, e->y1, e->x2, e->y2);
      if (d > bound) continue;
      if (held == 0) {
        distances[0] = d;
        out[0] = e->key;
        held = 1;
        continue;
      }
      // A full list drops its worst key to make room; ties with the worst are refused. With k = 2
      // and gaps 3 and 7, a gap of 5 leaves 3 and 5.
      if (held == k) {
        if (d >= distances[k - 1]) continue;
        --held;
      }
      int pos = 1;
      Misc::binary_search(&d, distances, held, sizeof(i32), compare_distance, &pos);
      Misc::array_insert(distances, held, sizeof(i32), pos, &d);
      Misc::array_insert(out, held, sizeof(SpatialKey), pos, &e->key);
      ++held;
    }
  }
  mem.del(distances, kSpatialIndexSource, __LINE__);
  return held;
}
