// Content rule: a folder NAME.frag/ of vertex shader fragment sources
// becomes the two fragment archives NAME11.res (profile vs_1_1) and
// NAME20.res (vs_2_0).
#include <filesystem>
#include <string>

#include "lib/content_build.h"
#include "lib/fragment_archive.h"

namespace fs = std::filesystem;

void register_fragment_rules() {
  kvtools::register_rule({"vertex shader fragments",
                          [](const fs::path& src) {
                            return fs::is_directory(src) && kvtools::ends_with_nocase(src.filename().string(), ".frag");
                          },
                          [](const fs::path& src, const fs::path& out) {
                            std::string name = src.filename().string();
                            name.resize(name.size() - 5);
                            for (int profile : {11, 20})
                              kvtools::write_binary_file(out / (name + std::to_string(profile) + ".res"),
                                                         kvtools::pack_fragment_archive(src, profile));
                          }});
}
