#pragma once
// The particle script archive RESOURCE/PSCRIPT.RES: a ResLx archive of
// script texts under upper-case record names. Every script is compiled by
// the game's own compiler first, so a script that does not compile never
// reaches the data.
#include <filesystem>
#include <string>
#include <vector>

#include "lib/script_archive.h"

namespace kvtools {

// Throws naming the record and the compiler's message when a script does
// not compile.
Bytes make_particle_script_archive(const std::vector<ScriptRecord>& scripts);

// Every file of the folder (NAME.TXT), in name order.
Bytes pack_particle_script_folder(const std::filesystem::path& dir);

}  // namespace kvtools
