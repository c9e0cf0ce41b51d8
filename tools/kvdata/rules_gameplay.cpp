// Content rule for the gameplay constants: the folder
// RESOURCE/GAMEPLAY.RES.gameplay/ becomes the archive GAMEPLAY.RES, each
// file one record; the records are checked against the key list
// tools/kvdata/gameplay_keys.txt, and keys the list does not name are
// reported.
#include <cstdio>
#include <filesystem>

#include "lib/content_build.h"
#include "lib/gameplay_source.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSuffix = ".gameplay";

}  // namespace

void register_gameplay_rules() {
  kvtools::register_rule({"gameplay constants",
                          [](const fs::path& p) {
                            return fs::is_directory(p) && kvtools::ends_with_nocase(p.filename().string(), kSuffix);
                          },
                          [](const fs::path& src, const fs::path& out) {
                            const std::vector<kvtools::GameplayRecord> records = kvtools::read_gameplay_folder(src);
                            for (const std::string& key :
                                 kvtools::check_gameplay_keys(records, kvtools::read_text_file(KV_GAMEPLAY_KEYS)))
                              std::fprintf(stderr, "kvdata: GAMEPLAY.RES key not in the key list: %s\n", key.c_str());
                            kvtools::write_binary_file(out / kvtools::name_without_suffix(src, kSuffix),
                                                       kvtools::make_gameplay_res(records));
                          }});
}
