#pragma once
// The files (and folders) matching a wildcard path, with size and last-write
// time, in the order the folder listing reports them or sorted by name
// without regard to case. Entries are read with the DynArray accessors or
// operator[] (1-based).
#include "core/dyn_array.h"
#include "platform/types.h"

struct __attribute__((packed)) FileFinderEntry {
  static constexpr u32 kNameSize = 261;
  char name[kNameSize];  // without its folder
  u32 size;              // low 32 bits of the size
  u32 write_time_low;    // file time: 100-ns ticks since 1601
  u32 write_time_high;
  u64 write_time() const { return u64(write_time_high) << 32 | write_time_low; }
};
static_assert(sizeof(FileFinderEntry) == 273);

class FileFinder : public DynArray {
 public:
  static constexpr i32 kGrowth = 20;

  FileFinder() : DynArray(sizeof(FileFinderEntry), kGrowth, 0) {}

  // Appends every match (the list is not emptied first); with `sort` the
  // whole list is then sorted by name ignoring case. Returns the entry count.
  i32 find_files(const char* pattern, int sort);
  FileFinderEntry* operator[](i32 i) const { return i < 1 ? nullptr : static_cast<FileFinderEntry*>(element_ptr(i)); }
};
