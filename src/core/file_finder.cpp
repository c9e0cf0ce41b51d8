/*
 * Runs a wildcard search and appends one fixed-size entry per match, sorting at the end if asked.
 */
#include "core/file_finder.h"

#include <cstdio>
#include <cstring>

#include "platform/ascii_text.h"
#include "platform/file_io.h"

namespace {

int compare_names(const void* a, const void* b) {
  return compare_nocase(static_cast<const FileFinderEntry*>(a)->name, static_cast<const FileFinderEntry*>(b)->name);
}

}  // namespace

i32 FileFinder::find_files(const char* pattern, int sort) {
  plat::FindFile search;
  plat::FileInfo info;
  for (bool more = search.first(pattern, info); more; more = search.next(info)) {
    FileFinderEntry e{};
    const char* base = info.name.c_str();
    // Keeps what follows the last separator of either kind: "maps/old\a.txt" gives "a.txt".
    for (const char* p = base; *p; ++p)
      if (*p == '/' || *p == '\\') base = p + 1;
    std::snprintf(e.name, sizeof e.name, "%s", base);
    e.size = u32(info.size);
    // The 64-bit time is split into two halves, which write_time() joins again.
    e.write_time_low = u32(info.write_time);
    e.write_time_high = u32(info.write_time >> 32);
    add(&e);
  }
  search.close();
  if (sort) DynArray::sort(compare_names);
  return size();
}
