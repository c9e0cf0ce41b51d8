#pragma once
// Archives of small text scripts (the texture effect, texture control and
// texture transform resources): ResLx archives whose records are the
// scripts' text with CR LF line ends, as the script readers expect.
#include <filesystem>
#include <string>
#include <vector>

#include "lib/res_writer.h"

namespace kvtools {

struct ScriptRecord {
  std::string name;  // the record name, 1 to 33 characters
  std::string text;  // LF or CR LF line ends
};

// The records in the order given.
Bytes make_script_archive(const std::vector<ScriptRecord>& scripts);

// Every file of the folder, in name order, as one script record named after
// the file.
Bytes pack_script_folder(const std::filesystem::path& dir);

}  // namespace kvtools
