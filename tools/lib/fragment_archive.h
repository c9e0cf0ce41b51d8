#pragma once
// Vertex shader fragment archives: a folder of fragment sources packed as a
// ResLx archive for one shader profile. Every file becomes a record named
// after it (case kept); the record "PROFILE" is added, defining VS_PROFILE
// as 11 or 20 for the sources to test.
#include <filesystem>

#include "lib/res_writer.h"

namespace kvtools {

// `profile` is 11 or 20. Throws std::runtime_error when the folder has a
// PROFILE file of its own or holds anything but files.
Bytes pack_fragment_archive(const std::filesystem::path& dir, int profile);

}  // namespace kvtools
