// A saved way-point list (an array image of 32-byte points).
#include "core/file.h"
#include "fuzz_target.h"
#include "path/way_point_list.h"

namespace {

// The bytes go through a real file because WayPointList loads from a File; input that fails to
// open or load returns before kvfuzz::reached.
void way_point_list_run(const u8* data, size_t size) {
  std::string name = kvfuzz::write_input("points.dat", data, size);
  File file;
  if (!file.open(name.c_str(), 0, 0)) return;
  WayPointList list;
  if (!list.load(file)) return;
  float sum = 0;
  for (i32 i = 0; i < list.size(); ++i) sum += list.get(i)->x;
  // The overwrite needs a non-null last(); the add after it runs for every list that loaded.
  if (list.last()) list.set_last(D3DVECTOR{sum, 0, 0}, 0);
  list.add(1, 2, 3, 0);
  kvfuzz::reached();
}

void way_point_list_seeds(kvfuzz::Seeds& out) {
  WayPointList list;
  // Point 3 is (3, 6, 0) with a last argument of 1.
  for (int i = 0; i < 5; ++i) list.add(float(i), float(i * 2), 0, i % 2);
  std::string name = kvfuzz::write_input("seed.dat", nullptr, 0);
  {
    // The block ends the writer's lifetime before the same name is opened again.
    File file;
    file.create(name.c_str(), 1, 0);
    list.save(file);
  }
  File file;
  file.open(name.c_str(), 1, 0);
  kvfuzz::Bytes bytes(size_t(file.size()));
  file.read(bytes.data(), u32(bytes.size()));
  out.push_back({"five.dat", bytes});
}

// Defined for its initialiser, which registers the target.
const int way_point_list_registered =
    kvfuzz::add_target({"way_point_list", way_point_list_run, way_point_list_seeds, nullptr});

}  // namespace
