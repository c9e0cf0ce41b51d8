#pragma once
// Folders of the demo content packed into archives and data-table packages.
#include <filesystem>
#include <string>
#include <vector>

#include "lib/res_writer.h"

namespace kvtools {

enum class ArchiveKind { res_x, res_lx, res_db };

// Every file of the folder, in name order, as one record named after the
// file (exactly as spelled). ResDb records follow each other from offset 0,
// each taking 4 + its size bytes.
Bytes pack_archive_folder(const std::filesystem::path& dir, ArchiveKind kind);

struct OutputFile {
  std::string name;
  Bytes bytes;
};

// A data-table package with the given code: every NAME.csv (see
// table_csv.h), NAME.dbf and NAME.bmpset (an interface bitmap set, see
// bmpset_source.h) of the folder becomes table NAME, and the first line of
// an optional description.txt is the package description. The atlas of a
// bitmap set with images, NAME.TGA, goes to `atlases` when given.
Bytes pack_set_folder(const std::filesystem::path& dir, const std::string& code,
                      std::vector<OutputFile>* atlases = nullptr);

}  // namespace kvtools
