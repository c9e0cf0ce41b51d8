/*
 * Packs text scripts into one archive, either from a list of records or from a folder, whose files
 * are read, sorted and passed on to the list version.
 */
#include "lib/script_archive.h"

#include <algorithm>
#include <stdexcept>

#include "lib/content_build.h"
#include "lib/tile_level_writer.h"

namespace kvtools {

namespace fs = std::filesystem;

Bytes make_script_archive(const std::vector<ScriptRecord>& scripts) {
  std::vector<ResRecord> records;
  for (const ScriptRecord& s : scripts) {
    // Line ends are unified here, so callers may pass either kind.
    std::string text = to_crlf(s.text);
    records.push_back({s.name, Bytes(text.begin(), text.end())});
  }
  return make_res_lx(records);
}

Bytes pack_script_folder(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    // Dot entries are skipped before the file check, so a hidden folder is ignored while a visible
    // one throws.
    if (e.path().filename().string()[0] == '.') continue;
    if (!e.is_regular_file()) throw std::runtime_error(e.path().string() + ": script archives hold files only");
    files.push_back(e.path());
  }
  // Directory order is unspecified; sorting makes the same folder give the same record order.
  std::sort(files.begin(), files.end());
  std::vector<ScriptRecord> scripts;
  for (const fs::path& p : files) {
    // A readable tile-game level source becomes the level text, named
    // without its ".level".
    if (p.extension() == ".level")
      scripts.push_back({p.stem().string(), write_tile_level(parse_tile_level_source(read_text_file(p)))});
    else
      scripts.push_back({p.filename().string(), read_text_file(p)});
  }
  return make_script_archive(scripts);
}

}  // namespace kvtools
