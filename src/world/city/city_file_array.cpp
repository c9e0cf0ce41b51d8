/*
 * Keeps one record per city map file, reading only the header of each. A rescan empties the list,
 * collects the names and passes each to add, which appends a record numbered by its position.
 */
#include "world/city/city_file_array.h"

#include <cstring>
#include <string>

#include "core/err.h"
#include "platform/ascii_text.h"
#include "platform/file_io.h"

CityFileArray city_file_array;

void CityFileArray::deinit() {
  while (!files_.empty()) files_.pop_back();
  files_.shrink_to_fit();
}

void CityFileArray::rescan() {
  deinit();
  std::vector<std::string> names;
  plat::FindFile finder;
  plat::FileInfo info;
  for (bool more = finder.first(kPattern, info); more; more = finder.next(info))
    if (!info.is_dir()) names.push_back(info.name);
  finder.close();
  // Walks the names backwards: a listing of A, B, C gives C record 1 and A record 3 when all three
  // headers read.
  for (size_t i = names.size(); i-- > 0;) add(("CITY\\" + names[i]).c_str());
}

i32 CityFileArray::add(const char* path) {
  auto file = std::make_unique<CityFile>();
  if (path) {
    copy_text(file->path, sizeof file->path, path);
    plat::FileHandle handle;
    if (!handle.open(path, plat::OpenMode::read)) err.fatal("Error opening file %s.", path);
    u8 head[cityfile::kHeaderSize];
    const i64 got = handle.read(head, sizeof head);
    // A failed or empty read becomes length 0, since a negative count cast to size_t would be
    // huge; read_header then refuses the file.
    ByteReader r(head, got > 0 ? size_t(got) : 0);
    if (!file->read_header(r)) {
      err.message("City file %s: shorter than its header; left out", path);
      return 0;
    }
  }
  files_.push_back(std::move(file));
  files_.back()->record_no = u16(files_.size());
  return size();
}

void CityFileArray::del(i32 record) {
  if (record >= 1 && record <= size()) files_.erase(files_.begin() + (record - 1));
}

i32 CityFileArray::find_file(const char* name) const {
  for (i32 i = size(); i >= 1; --i) {
    const char* path = files_[size_t(i - 1)]->path;
    const char* cut = std::strrchr(path, '\\');
    // A path without a backslash is compared whole.
    if (equal_nocase(cut ? cut + 1 : path, name)) return i;
  }
  return 0;
}
