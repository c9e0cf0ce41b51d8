// Content rule of the city files: NAME.MAP.cityfile, a readable source,
// becomes the city file NAME.MAP of its version.
#include <filesystem>

#include "lib/city_file_source.h"
#include "lib/city_file_writer.h"
#include "lib/content_build.h"

namespace fs = std::filesystem;

void register_city_file_rules() {
  kvtools::register_rule(
      {"city file",
       [](const fs::path& p) {
         return fs::is_regular_file(p) && kvtools::ends_with_nocase(p.filename().string(), ".MAP.cityfile");
       },
       [](const fs::path& src, const fs::path& out) {
         const CityFileSections s = kvtools::parse_city_file_source(kvtools::read_text_file(src));
         kvtools::write_binary_file(out / kvtools::name_without_suffix(src, ".cityfile"), kvtools::write_city_file(s));
       }});
}
