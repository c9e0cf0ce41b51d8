/*
 * Packs particle scripts into an archive after a trial compile of each. The folder form gathers
 * and sorts its files, then goes through the same function, so both routes get the same check.
 */
#include "lib/particle_script_archive.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "lib/content_build.h"
#include "scene/particle_emitter.h"

namespace kvtools {

namespace fs = std::filesystem;

Bytes make_particle_script_archive(const std::vector<ScriptRecord>& scripts) {
  std::vector<ScriptRecord> upper;
  for (const ScriptRecord& s : scripts) {
    // This emitter serves only the trial; the archive receives the script text unchanged.
    ParticleEmitter check;
    if (!check.compile(s.text.c_str())) throw std::runtime_error(s.name + ": " + ParticleEmitter::message());
    std::string name = s.name;
    for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
    upper.push_back({name, s.text});
  }
  return make_script_archive(upper);
}

Bytes pack_particle_script_folder(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir)) {
    // Dot files are skipped, while a subfolder is an error.
    if (e.path().filename().string()[0] == '.') continue;
    if (!e.is_regular_file()) throw std::runtime_error(e.path().string() + ": particle script folders hold files only");
    files.push_back(e.path());
  }
  // Directory iteration has no fixed order, so sorting gives the same archive on every run.
  std::sort(files.begin(), files.end());
  std::vector<ScriptRecord> scripts;
  for (const fs::path& p : files) scripts.push_back({p.filename().string(), read_text_file(p)});
  return make_particle_script_archive(scripts);
}

}  // namespace kvtools
