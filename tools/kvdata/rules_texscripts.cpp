// Content rules for the texture scripts: a folder NAME.scripts/ becomes the
// ResLx archive NAME with one script record per file (texteff.res,
// textctrl.res, textran.res), and each texture transform description
// (*.TTI) is copied with CR LF line ends. A folder NAME.pscripts/ becomes
// the particle script archive NAME, every script compiled first.
#include <filesystem>
#include <string>

#include "lib/content_build.h"
#include "lib/particle_script_archive.h"
#include "lib/script_archive.h"

namespace fs = std::filesystem;

namespace {

// Each event script as SCRIPT/RPG/<name> of the data folder, with CR LF ends.
void write_event_script_files(const fs::path& dir, const fs::path& out) {
  const fs::path folder = out.parent_path() / "SCRIPT" / "RPG";
  fs::create_directories(folder);
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string file = e.path().filename().string();
    if (!e.is_regular_file() || file.empty() || file[0] == '.') continue;
    const std::string text = kvtools::to_crlf(kvtools::read_text_file(e.path()));
    kvtools::write_binary_file(folder / file, kvtools::Bytes(text.begin(), text.end()));
  }
}

}  // namespace

void register_texscript_rules() {
  kvtools::register_rule({"particle script archive",
                          [](const fs::path& p) {
                            return fs::is_directory(p) && kvtools::ends_with_nocase(p.filename().string(), ".pscripts");
                          },
                          [](const fs::path& p, const fs::path& out) {
                            std::string name = p.filename().string();
                            name.resize(name.size() - std::string(".pscripts").size());
                            kvtools::write_binary_file(out / name, kvtools::pack_particle_script_folder(p));
                          }});
  kvtools::register_rule({"script archive",
                          [](const fs::path& p) {
                            return fs::is_directory(p) && kvtools::ends_with_nocase(p.filename().string(), ".scripts");
                          },
                          [](const fs::path& p, const fs::path& out) {
                            std::string name = p.filename().string();
                            name.resize(name.size() - std::string(".scripts").size());
                            kvtools::write_binary_file(out / name, kvtools::pack_script_folder(p));
                            // The developer script modes walk the event scripts as files too.
                            if (kvtools::ends_with_nocase(name, "SSCRIPT.RES")) write_event_script_files(p, out);
                          }});
  kvtools::register_rule({"texture transform description",
                          [](const fs::path& p) {
                            return fs::is_regular_file(p) && kvtools::ends_with_nocase(p.filename().string(), ".TTI");
                          },
                          [](const fs::path& p, const fs::path& out) {
                            std::string text = kvtools::to_crlf(kvtools::read_text_file(p));
                            kvtools::write_binary_file(out / p.filename(), kvtools::Bytes(text.begin(), text.end()));
                          }});
}
