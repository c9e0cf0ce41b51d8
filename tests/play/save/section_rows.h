#pragma once
// The game's section table row of a section number, for the tests that
// write and read single sections.
#include <cstddef>
#include <vector>

#include "platform/bytes.h"
#include "play/save/save_sections.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_customer.h"

namespace savetest {

inline const SaveSection& row(int number) { return game_save_sections()[size_t(number - 1)]; }

// A list image begins: capacity, growth step, position, size. A load puts
// the position at the first entry (0 when empty); the byte `at` lies in
// such a word when the size after it is the same on both sides.
inline bool in_list_position(const std::vector<u8>& saved, const std::vector<u8>& again, size_t at) {
  for (size_t q = at >= 3 ? at - 3 : 0; q <= at; ++q) {
    if (q + 8 > saved.size() || q + 8 > again.size()) continue;
    const i32 was = i32(le::u32_at(&saved[q])), now = i32(le::u32_at(&again[q]));
    const i32 size = i32(le::u32_at(&saved[q + 4]));
    if (size == i32(le::u32_at(&again[q + 4])) && now == (size ? 1 : 0) && was >= 0 && was <= size) return true;
  }
  return false;
}

// Each unit's parts as the unit section writes them, a guest's party count
// blanked.
inline std::vector<std::vector<u8>> unit_parts() {
  std::vector<std::vector<u8>> out;
  for (i32 n = 1; n <= unit_array.size(); ++n) {
    ByteWriter w;
    Unit* u = unit_array[n];
    if (u) u->write_parts(w);
    std::vector<u8> parts = w.bytes();
    if (u && u->as_customer()) {
      ByteWriter base;
      u->Unit::write_parts(base);
      const size_t count_at = base.size() + CustomerHead::kSize + 2 * UnitCustomer::kMaxCourses * Course::kSize + 14;
      parts.at(count_at) = parts.at(count_at + 1) = 0;
    }
    out.push_back(std::move(parts));
  }
  return out;
}

}  // namespace savetest
