/*
 * Builds one list of lane sets for cars and one for walkers, then finds sets by tile code.
 * Building appends in builder order, so the sort must run before any lookup by code, which is a
 * binary search. Positions count from 1 and 0 means absent. The lists own their sets, and each set
 * owns its segments. The texture lookup needs no building, since it reads a constant table.
 */
#include "world/traffic/road_res.h"

#include <algorithm>
#include <array>

#include "core/misc.h"

RoadRes road_res;

// Takes ownership of each segment it reaches; those behind a null stay with the caller. Segment
// numbers start at 1, while segment() counts from 0. The count is an i8, so a set must stay within
// 127 segments.
LaneSet::LaneSet(i32 code_, std::span<LaneSegment* const> segments_) : code(code_) {
  for (LaneSegment* s : segments_) {
    if (!s) break;
    s->index = u8(segments.size() + 1);
    segments.emplace_back(s);
  }
  count = i8(segments.size());
}

void LaneSet::release() {
  segments.clear();
  segments.shrink_to_fit();
  count = 0;
}

void RoadRes::init() {
  build();
  sort();
}

void RoadRes::deinit() {
  for (LaneSetList* list : {&car_sets, &walker_sets}) {
    for (LaneSet* set : list->sets) delete set;
    list->sets.clear();
    list->sets.shrink_to_fit();
    list->capacity = 0;
  }
}

void RoadRes::build() {
  make_car_sets_1();
  make_car_sets_2();
  make_car_sets_4();
  make_walker_sets_1();
  make_walker_sets_2();
  make_walker_sets_4();
}

// Capacity goes up before the append: the first set makes it 32, the 33rd makes it 64. A set added
// after sort() lands at the end and breaks the order the binary search needs.
void RoadRes::add_sets(LaneSetList& list, std::span<LaneSet* const> sets) {
  for (LaneSet* set : sets) {
    if (!set) break;
    if (list.count() + 1 > list.capacity) {
      list.capacity += 32;
      list.sets.reserve(size_t(list.capacity));
    }
    list.sets.push_back(set);
  }
}

int RoadRes::compare_codes(const void* a, const void* b) {
  const i32 ca = (*static_cast<const LaneSet* const*>(a))->code;
  const i32 cb = (*static_cast<const LaneSet* const*>(b))->code;
  // Compares instead of subtracting, since the difference of two i32 codes can overflow.
  return ca > cb ? 1 : ca < cb ? -1 : 0;
}

void RoadRes::sort() {
  for (LaneSetList* list : {&car_sets, &walker_sets})
    std::sort(list->sets.begin(), list->sets.end(),
              [](const LaneSet* a, const LaneSet* b) { return compare_codes(&a, &b) < 0; });
}

int RoadRes::position(const LaneSetList& list, i32 code) {
  // The key in the form of a list entry.
  const LaneSet key_set(code, {});
  // The comparison takes pointers to list entries, so the search gets the address of this pointer,
  // not the set itself.
  const LaneSet* key = &key_set;
  return Misc::binary_search(&key, list.sets.data(), list.count(), int(sizeof(LaneSet*)), compare_codes, nullptr);
}

const LaneSet* RoadRes::find(const LaneSetList& list, i32 code) {
  const int at = position(list, code);
  return at ? list.sets[size_t(at - 1)] : nullptr;
}

const LaneSet* RoadRes::get(const LaneSetList& list, i32 i) {
  return i >= 1 && i <= list.count() ? list.sets[size_t(i - 1)] : nullptr;
}

i32 RoadRes::prev_code(i32 code) const {
  const i32 n = car_sets.count();
  if (n == 0) return 0;
  const int at = position(car_sets, code);
  // Position 3 gives index 1, the second entry; both 0 (absent) and 1 (first) wrap to the last.
  return car_sets.sets[size_t(at <= 1 ? n - 1 : at - 2)]->code;
}

i32 RoadRes::next_code(i32 code) const {
  const i32 n = car_sets.count();
  if (n == 0) return 0;
  const int at = position(car_sets, code);
  return car_sets.sets[size_t(at == 0 || at == n ? 0 : at)]->code;
}

u8 RoadRes::get_tile_span(i32 code) {
  if (u32(code) & tile_code::kOneTile) return 1;
  if (u32(code) & tile_code::kTwoTiles) return 2;
  return 4;
}

namespace {

// A cell of the road texture and the codes that show it with 0 to 3
// quarter turns (0: no code).
struct TextureRow {
  u16 left, right, top, bottom;
  std::array<i32, 4> codes;
};

// A code's slot is its number of turns, and each turn moves every side bit up one side, side 3
// going to side 0: 0x29 (sides 0 and 3) becomes 0x23 (sides 0 and 1). Straight pieces such as 0x25
// and 0x2a repeat after two turns, so their other slots are 0.
constexpr TextureRow kTextureRows[] = {
    {0, 63, 0, 63, {0x280010, 0x410010, 0x820010, 0x140010}},
    {64, 127, 0, 63, {0x180010, 0x210010, 0x420010, 0x840010}},
    {128, 191, 0, 63, {0xc10010, 0x920010, 0x340010, 0x680010}},
    {192, 255, 0, 63, {0x940010, 0x380010, 0x610010, 0xc20010}},
    {256, 383, 0, 127, {0x25, 0x2a, 0, 0}},
    {384, 511, 0, 127, {0x29, 0x23, 0x26, 0x2c}},
    {512, 767, 0, 255, {0x45, 0x4a, 0, 0}},
    {768, 1023, 0, 255, {0x43, 0x46, 0x4c, 0x49}},
    {0, 63, 64, 127, {0x850010, 0x1a0010, 0x250010, 0x4a0010}},
    {64, 127, 64, 127, {0x580010, 0xa10010, 0x520010, 0xa40010}},
    {128, 191, 64, 127, {0x490010, 0x830010, 0x160010, 0x2c0010}},
    {192, 255, 64, 127, {0x1c0010, 0x290010, 0x430010, 0x860010}},
    {0, 63, 128, 191, {0x4b0010, 0x870010, 0x1e0010, 0x2d0010}},
    {64, 127, 128, 191, {0xb40010, 0x780010, 0xe10010, 0xd20010}},
    {128, 191, 128, 191, {0x810010, 0x120010, 0x240010, 0x480010}},
    {256, 383, 128, 255, {0x2d, 0x2b, 0x27, 0x2e}},
    {384, 511, 128, 255, {0x2f, 0, 0, 0}},
    {0, 63, 192, 255, {0x5a0010, 0xa50010, 0, 0}},
    {64, 127, 192, 255, {0x3c0010, 0x690010, 0xc30010, 0x960010}},
    {0, 127, 256, 383, {0x800125, 0x10012a, 0x200125, 0x40012a}},
    {128, 255, 256, 383, {0x80125, 0x1012a, 0x20125, 0x4012a}},
    {256, 511, 256, 511, {0x8145, 0x114a, 0x2145, 0x414a}},
    {512, 767, 256, 511, {0x47, 0x4e, 0x4d, 0x4b}},
    {768, 1023, 256, 511, {0x4f, 0, 0, 0}},
};

struct TextureCells {
  std::vector<i32> codes;
  std::vector<RoadTextureCell> cells;
  TextureCells() {
    for (const TextureRow& row : kTextureRows)
      for (u32 turns = 0; turns < 4; ++turns)
        if (row.codes[turns]) {
          codes.push_back(row.codes[turns]);
          cells.push_back({row.left, row.right, row.top, row.bottom, turns, 0});
        }
  }
};

}  // namespace

const RoadTextureCell* RoadRes::get_texture_cell(i32 code) {
  static const TextureCells table;
  for (size_t i = 0; i < table.codes.size(); ++i)
    if (table.codes[i] == code) return &table.cells[i];
  return nullptr;
}
