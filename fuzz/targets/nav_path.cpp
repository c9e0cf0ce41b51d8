// A packed navigation path (as a saved walker keeps it): unpacked over a path
// that already holds waypoints, then used the way walkers do.
#include <cstdlib>
#include <vector>

#include "fuzz_target.h"
#include "path/nav_path.h"

namespace {

NavPath sample_path() {
  NavPath p;
  p.reset(1, 2, 0, 400, 500, 10);
  const i32 a[3] = {100, 0, 0}, b[3] = {100, 300, 0};
  p.add_portal(a, b);
  const i32 c[3] = {250, 200, 5}, d[3] = {300, 200, 5};
  p.add_portal(c, d);
  return p;
}

std::vector<u8> packed(const NavPath& p) {
  std::vector<u8> out(p.pack(nullptr));
  p.pack(out.data());
  return out;
}

void nav_path_run(const u8* data, size_t size) {
  NavPath p = sample_path();
  const std::vector<u8> before = packed(p);
  const u32 used = p.unpack(data, u32(size > 0xFFFFFFFFu ? 0xFFFFFFFFu : size));
  if (used == 0) {
    if (packed(p) != before) std::abort();  // a refused buffer changes nothing
    return;
  }
  if (used > size) std::abort();
  // Packed again, it unpacks to the same path (an empty one keeps the
  // start it had, so unpack over a copy).
  const std::vector<u8> again = packed(p);
  NavPath q = p;
  if (q.unpack(again.data(), u32(again.size())) != again.size() || packed(q) != again) std::abort();
  for (i32 i = 0; i <= p.count(); ++i) (void)p.get(i);
  p.smooth(20.0f, 1.0f, 1.0f);
  p.offset(1.0f, -1.0f, 0.0f);
  kvfuzz::reached();
}

void nav_path_seeds(kvfuzz::Seeds& out) {
  out.push_back({"three.bin", packed(sample_path())});
  NavPath empty;
  out.push_back({"empty.bin", packed(empty)});
}

const int nav_path_registered = kvfuzz::add_target({"nav_path", nav_path_run, nav_path_seeds, nullptr});

}  // namespace
