/*
 * Packs a folder of shader sources into one archive, led by a generated record that defines the
 * profile number.
 */
#include "lib/fragment_archive.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "lib/content_build.h"

namespace kvtools {

namespace fs = std::filesystem;

Bytes pack_fragment_archive(const fs::path& dir, int profile) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string()[0] != '.') files.push_back(e.path());
  // Directory order is unspecified; sorting gives the same record order on every run.
  std::sort(files.begin(), files.end());
  std::string define = "#define VS_PROFILE " + std::to_string(profile) + "\r\n";
  std::vector<ResRecord> records{{"PROFILE", Bytes(define.begin(), define.end())}};
  for (const fs::path& p : files) {
    if (!fs::is_regular_file(p)) throw std::runtime_error(p.string() + ": archives hold files only");
    if (p.filename() == "PROFILE") throw std::runtime_error(p.string() + ": PROFILE is made by the build");
    records.push_back({p.filename().string(), read_binary_file(p)});
  }
  return make_res_lx(records);
}

}  // namespace kvtools
