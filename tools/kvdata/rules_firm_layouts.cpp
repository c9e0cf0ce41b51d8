// Content rule of the restaurant layout files: NAME.FRM.layout, a readable
// text, becomes the version-3 layout file NAME.FRM.
#include <filesystem>

#include "lib/content_build.h"
#include "lib/firm_layout.h"

namespace fs = std::filesystem;

void register_firm_layout_rules() {
  kvtools::register_rule(
      {"restaurant layout",
       [](const fs::path& p) {
         return fs::is_regular_file(p) && kvtools::ends_with_nocase(p.filename().string(), ".FRM.layout");
       },
       [](const fs::path& src, const fs::path& out) {
         kvtools::write_binary_file(out / kvtools::name_without_suffix(src, ".layout"),
                                    kvtools::firm_layout_from_source(kvtools::read_text_file(src), src.string()));
       }});
}
