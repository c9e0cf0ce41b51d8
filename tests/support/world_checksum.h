#pragma once
// One 64-bit figure for the state of a running game, to compare two runs or
// a run before and after a save: FNV-1a 64 over the generator's state, the
// clock, every live unit (its stored block without the views' actor and
// bone handles, its props' fade levels, then its class parts through their
// field lists: the staff, dish and customer blocks), every food order's and
// opinion's stored image, the books and cash of every restaurant, company and
// franchise, and every visitor, walker and car (their stored records, which
// hold the city, position and target).
#include "platform/types.h"

namespace kvtest {

class Fnv64 {
 public:
  static constexpr u64 kBasis = 0xcbf29ce484222325ull, kPrime = 0x100000001b3ull;
  void add(const void* data, size_t n) {
    const u8* p = static_cast<const u8*>(data);
    for (size_t i = 0; i < n; ++i) h_ = (h_ ^ p[i]) * kPrime;
  }
  template <class T>
  void add_value(const T& v) {
    add(&v, sizeof v);
  }
  u64 value() const { return h_; }

 private:
  u64 h_ = kBasis;
};

// Each part alone, for naming the part where two runs differ.
struct WorldChecksum {
  u64 generator = 0, clock = 0, units = 0, orders = 0, opinions = 0, books = 0, streets = 0;
  u64 total() const;
  bool operator==(const WorldChecksum&) const = default;
  // The first part that differs ("units"), or "" when none.
  const char* first_difference(const WorldChecksum& o) const;
};

WorldChecksum world_checksum();

}  // namespace kvtest
