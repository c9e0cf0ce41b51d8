// A place's Floor Map file (SCRIPT\RPG\<name>): read into a place, the cell
// grid walked as the path finder and the place's clearing walk it, and
// written back. A file the reader refuses ends in its fatal report.
#include "core/file.h"
#include "fuzz_target.h"
#include "lib/content_build.h"
#include "lib/floor_map_writer.h"
#include "path/storey_grid.h"
#include "view/place.h"

namespace {

void floor_map_run(const u8* data, size_t size) {
  const std::string path = kvfuzz::write_input("FUZZ.FLM", data, size);
  Place place;
  File file;
  file.open(path.c_str(), 1, 0);
  place.read_floor_map(file);
  file.close();
  const i16 w = place.width(), h = place.height();
  if (w < 1 || h < 1 || w > 1024 || h > 1024) std::abort();
  for (i32 y = 0; y < h; ++y)
    for (i32 x = 0; x < w; ++x)
      if (place.cell_code(x, y) >= 15 || place.cell_room(x, y) != 0) std::abort();
  place.check_area(0, 0, w - 1, h - 1, false);
  place.resize_cells(i16(w / 2 + 1), i16(h + 1));
  File out;
  out.create("FUZZ_OUT.FLM", 1);
  place.write_floor_map(out);
  kvfuzz::reached();
}

// The demo arena's map, a tiny one with an unknown letter and a run past the
// last cell, one of every kind, and a cut file.
void floor_map_seeds(kvfuzz::Seeds& out) {
  out.push_back({"arena.flm", kvtools::floor_map_from_text(
                                  kvtools::read_text_file(kvfuzz::source_path("content/SCRIPT/RPG/ARENA.FLM.floormap")),
                                  "ARENA.FLM")});
  out.push_back({"tiny.flm", {'F', 'l', 'r', 'M', 3, 0, 2, 0, 'x', 4, 'S', 9}});
  const std::vector<u8> kinds = kvtools::floor_map_from_text("AOUISsWwLDdTuGg\nAOUISsWwLDdTuGg\n", "kinds");
  out.push_back({"kinds.flm", kinds});
  out.push_back({"cut.flm", std::vector<u8>(kinds.begin(), kinds.end() - 3), true});
}

const int floor_map_registered = kvfuzz::add_target({"floor_map", floor_map_run, floor_map_seeds, nullptr});

}  // namespace
