#pragma once
// The city files found in the folder CITY\ with their headers (global
// `city_file_array`); cities are created from its records. Record numbers
// are 1-based positions.
#include <memory>
#include <vector>

#include "world/city/city_file.h"

class CityFileArray {
 public:
  static constexpr const char* kPattern = "CITY\\*.MAP";

  CityFileArray() = default;
  ~CityFileArray() { deinit(); }
  CityFileArray(const CityFileArray&) = delete;
  CityFileArray& operator=(const CityFileArray&) = delete;

  void init() { rescan(); }
  // Deletes every record from the last.
  void deinit();
  // The list again from the folder: the files in the reverse of the
  // listing's order. A file shorter than its header is left out with a
  // note; one that cannot be opened is fatal.
  void rescan();
  // A record of the file at `path` with its header, or an empty record for
  // null; the record number, 0 when the file's header does not read.
  i32 add(const char* path);
  void del(i32 record);
  CityFile* operator[](i32 record) const {
    return record >= 1 && record <= size() ? files_[size_t(record - 1)].get() : nullptr;
  }
  i32 size() const { return i32(files_.size()); }
  // From the last record: the one whose path after its last backslash is
  // `name` without regard to case; 0 when none.
  i32 find_file(const char* name) const;

 private:
  std::vector<std::unique_ptr<CityFile>> files_;
};

extern CityFileArray city_file_array;
