// The city view's section of a saved game: the camera, the city, building,
// storey and room numbers and the wall mode, read as a load reads them
// into the view of an empty world (where only "none" names a record), then
// written again.
#include <cstdlib>

#include "fuzz_target.h"
#include "platform/bytes.h"
#include "view/city_view.h"

namespace {

void city_view_section_run(const u8* data, size_t size) {
  ByteReader r(data, size);
  const CityViewState before = city_view.saved_state();
  if (!city_view.read(r)) {
    const CityViewState after = city_view.saved_state();
    // A refusal leaves the view as it was.
    if (!(after.camera == before.camera) || after.storey != before.storey || after.wall_mode != before.wall_mode)
      std::abort();
    return;
  }
  ByteWriter w;
  city_view.write(w);
  ByteReader again(w.data(), w.size());
  if (!city_view.read(again)) std::abort();
  kvfuzz::reached();
}

void city_view_section_seeds(kvfuzz::Seeds& out) {
  ByteWriter w;
  city_view.write(w);
  kvfuzz::Bytes bytes = w.take();
  out.push_back({"city_map.bin", bytes});
  out.push_back({"cut.bin", kvfuzz::Bytes(bytes.begin(), bytes.end() - 1), true});
  kvfuzz::Bytes storey = bytes;
  storey[44] = 3;  // a storey the empty world does not have
  out.push_back({"missing_storey.bin", storey, true});
  kvfuzz::Bytes walls = bytes;
  walls[48] = 3;  // wall modes run 0 to 2
  out.push_back({"wall_mode_3.bin", walls, true});
  kvfuzz::Bytes nan = bytes;
  nan[4 + 3] = 0x7f, nan[4 + 2] = 0xc0;  // the target x not a number
  out.push_back({"camera_nan.bin", nan, true});
}

const int city_view_section_registered =
    kvfuzz::add_target({"city_view_section", city_view_section_run, city_view_section_seeds, nullptr});

}  // namespace
