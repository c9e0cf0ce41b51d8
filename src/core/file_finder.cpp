#include "core/file_finder.h"

#include <cstdio>
#include <cstring>

#include "platform/file_io.h"

namespace {

int fold(int c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

int compare_names(const void* a, const void* b) {
  const u8* x = reinterpret_cast<const u8*>(static_cast<const FileFinderEntry*>(a)->name);
  const u8* y = reinterpret_cast<const u8*>(static_cast<const FileFinderEntry*>(b)->name);
  for (;; ++x, ++y) {
    int c = fold(*x) - fold(*y);
    if (c || !*x) return c;
  }
}

}  // namespace

i32 FileFinder::find_files(const char* pattern, int sort) {
  plat::FindFile search;
  plat::FileInfo info;
  for (bool more = search.first(pattern, info); more; more = search.next(info)) {
    FileFinderEntry e{};
    const char* base = info.name.c_str();
    for (const char* p = base; *p; ++p)
      if (*p == '/' || *p == '\\') base = p + 1;
    std::snprintf(e.name, sizeof e.name, "%s", base);
    e.size = u32(info.size);
    e.write_time_low = u32(info.write_time);
    e.write_time_high = u32(info.write_time >> 32);
    add(&e);
  }
  search.close();
  if (sort) DynArray::sort(compare_names);
  return size();
}
