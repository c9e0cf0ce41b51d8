#pragma once
// The binary caches of data tables (RESOURCE\*.BIN): used only while they
// are current, read whole, and written only when "GENBIN.SYS" asks for it,
// to a temporary file renamed over the cache.
#include <vector>

#include "platform/types.h"

namespace table_cache {

// The cache exists, "REGENBIN.SYS" does not, RESOURCE\STD.SET opens and
// the cache is not older than it.
bool is_current(const char* path);
// The whole file; false when it cannot be read.
bool read(const char* path, std::vector<u8>& bytes);
// Writes the cache when "GENBIN.SYS" exists; a cache that cannot be
// written is skipped with one log line.
void write_if_asked(const char* path, const std::vector<u8>& bytes);

}  // namespace table_cache
