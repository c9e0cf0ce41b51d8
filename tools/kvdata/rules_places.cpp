// Content rule of the places' Floor Maps: NAME.FLM.floormap, one letter of
// the cell-kind table a cell and the first line row y = 0, becomes the
// Floor Map file NAME.FLM.
#include <filesystem>

#include "lib/content_build.h"
#include "lib/floor_map_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kFloorMapSuffix = ".floormap";

}  // namespace

void register_place_rules() {
  kvtools::register_rule(
      {"floor map",
       [](const fs::path& p) {
         return fs::is_regular_file(p) &&
                kvtools::ends_with_nocase(p.filename().string(), std::string(".FLM") + kFloorMapSuffix);
       },
       [](const fs::path& src, const fs::path& out) {
         kvtools::write_binary_file(out / kvtools::name_without_suffix(src, kFloorMapSuffix),
                                    kvtools::floor_map_from_text(kvtools::read_text_file(src), src.string()));
       }});
}
