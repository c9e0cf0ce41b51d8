/*
 * Packs the files of one folder into a single byte buffer, either as raw records of an archive or
 * as the tables of a package. Both packers walk the same sorted listing, and the package packer
 * picks a converter by file name and refuses a file it has no rule for. Errors are thrown as
 * std::runtime_error with the file's name in front.
 */
#include "lib/archive_folder.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "lib/bmpset_source.h"
#include "lib/content_build.h"
#include "lib/set_writer.h"
#include "lib/table_csv.h"

namespace kvtools {

namespace fs = std::filesystem;

namespace {

// The folder's entries in name order, without editor and VCS files.
std::vector<fs::path> entries(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string()[0] != '.') out.push_back(e.path());
  // Directory iteration has no fixed order; sorting makes the same folder give the same record
  // order each time.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

Bytes pack_archive_folder(const fs::path& dir, ArchiveKind kind) {
  std::vector<ResRecord> records;
  for (const fs::path& p : entries(dir)) {
    if (!fs::is_regular_file(p)) throw std::runtime_error(p.string() + ": archives hold files only");
    records.push_back({p.filename().string(), read_binary_file(p)});
  }
  switch (kind) {
    case ArchiveKind::res_x:
      return make_res_x(records);
    case ArchiveKind::res_lx:
      return make_res_lx(records);
    case ArchiveKind::res_db: {
      ResDbWriter w;
      // Only the data goes in here, so a record of this kind is found by its place in the name
      // order.
      for (const ResRecord& r : records) w.add(r.data);
      return w.bytes();
    }
  }
  return {};
}

Bytes pack_set_folder(const fs::path& dir, const std::string& code, std::vector<OutputFile>* atlases) {
  std::string description;
  std::vector<SetTable> tables;
  for (const fs::path& p : entries(dir)) {
    std::string name = p.filename().string();
    std::string stem = p.stem().string();
    if (name == "description.txt") {
      description = read_text_file(p);
      // Without a line break find_first_of gives npos, and substr then keeps the whole text.
      description = description.substr(0, description.find_first_of("\r\n"));
    } else if (ends_with_nocase(name, ".csv")) {
      try {
        tables.push_back({stem, make_dbf(parse_table_csv(read_text_file(p)))});
      } catch (const std::runtime_error& e) {
        throw std::runtime_error(name + ": " + e.what());
      }
    } else if (ends_with_nocase(name, ".bmpset")) {
      // The compiler is handed the stem and not the file name, so the name is put in front of its
      // message here.
      try {
        BmpSetBuild set = compile_bmpset(stem, read_text_file(p), p.parent_path());
        tables.push_back({stem, make_dbf(make_bmpset_table(set.rows))});
        // The table is added even for a set with no images; just the atlas is left out then.
        if (set.atlas.width && atlases) atlases->push_back({stem + ".TGA", encode_texture(set.atlas, ".TGA")});
      } catch (const std::runtime_error& e) {
        throw std::runtime_error(name + ": " + e.what());
      }
    } else if (ends_with_nocase(name, ".dbf")) {
      tables.push_back({stem, read_binary_file(p)});
    } else {
      throw std::runtime_error(p.string() + ": a package folder holds NAME.csv, NAME.dbf and description.txt");
    }
  }
  return make_set(code, description, tables);
}

}  // namespace kvtools
