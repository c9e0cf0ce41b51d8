// Content rules for tables and archives:
//   NAME.SET.d/   a data-table package NAME.SET with code NAME; the atlases
//                 of its bitmap sets go to TEXTURE/INTERFACE/ of the data
//   NAME.resx/    a ResX archive NAME (NAME.reslx/: ResLx, NAME.resdb/: ResDb)
//   NAME.DBF.csv  a loose dBASE table NAME.DBF
#include <filesystem>
#include <string>

#include "lib/archive_folder.h"
#include "lib/content_build.h"
#include "lib/table_csv.h"

namespace {

namespace fs = std::filesystem;
using kvtools::ends_with_nocase;

std::string without_suffix(const fs::path& p, size_t n) {
  std::string name = p.filename().string();
  return name.substr(0, name.size() - n);
}

void register_archive(const char* suffix, kvtools::ArchiveKind kind) {
  std::string s = suffix;
  kvtools::register_rule(
      {std::string("archive ") + suffix,
       [s](const fs::path& p) { return fs::is_directory(p) && ends_with_nocase(p.filename().string(), s); },
       [s, kind](const fs::path& p, const fs::path& out) {
         kvtools::write_binary_file(out / without_suffix(p, s.size()), kvtools::pack_archive_folder(p, kind));
       }});
}

}  // namespace

void register_table_rules() {
  kvtools::register_rule(
      {"data-table package",
       [](const fs::path& p) { return fs::is_directory(p) && ends_with_nocase(p.filename().string(), ".SET.d"); },
       [](const fs::path& p, const fs::path& out) {
         std::string file = without_suffix(p, 2);  // NAME.SET
         std::string code = file.substr(0, file.size() - 4);
         std::vector<kvtools::OutputFile> atlases;
         kvtools::write_binary_file(out / file, kvtools::pack_set_folder(p, code, &atlases));
         // The package lies in RESOURCE/; the textures in TEXTURE/INTERFACE/ beside it.
         for (const kvtools::OutputFile& a : atlases)
           kvtools::write_binary_file(out.parent_path() / "TEXTURE" / "INTERFACE" / a.name, a.bytes);
       }});
  register_archive(".resx", kvtools::ArchiveKind::res_x);
  register_archive(".reslx", kvtools::ArchiveKind::res_lx);
  register_archive(".resdb", kvtools::ArchiveKind::res_db);
  kvtools::register_rule(
      {"dBASE table",
       [](const fs::path& p) { return fs::is_regular_file(p) && ends_with_nocase(p.filename().string(), ".DBF.csv"); },
       [](const fs::path& p, const fs::path& out) {
         kvtools::write_binary_file(out / without_suffix(p, 4),
                                    kvtools::make_dbf(kvtools::parse_table_csv(kvtools::read_text_file(p))));
       }});
}
