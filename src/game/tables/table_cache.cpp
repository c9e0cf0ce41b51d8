/*
 * Decides whether a binary table cache may be used, reads it whole, and writes it on request.
 * Marker files in the working directory steer both choices.
 */
#include "game/tables/table_cache.h"

#include <cstdio>

#include "core/misc.h"
#include "platform/debug_output.h"
#include "platform/file_io.h"

namespace table_cache {

bool is_current(const char* path) {
  if (!Misc::file_exists(path) || Misc::file_exists("REGENBIN.SYS")) return false;
  plat::FileInfo cache, package;
  if (!plat::get_file_info(path, cache) || !plat::get_file_info("RESOURCE\\STD.SET", package)) return false;
  // Equal write times count as current; only a cache older than the package is refused.
  return plat::compare_file_time(cache.write_time, package.write_time) >= 0;
}

bool read(const char* path, std::vector<u8>& bytes) { return plat::read_whole_file(path, bytes); }

void write_if_asked(const char* path, const std::vector<u8>& bytes) {
  if (!Misc::file_exists("GENBIN.SYS")) return;
  // Failure is only logged, so the caller carries on without a cache.
  if (plat::write_file_atomic(path, bytes.data(), bytes.size())) return;
  char line[160];
  std::snprintf(line, sizeof line, "Cannot write the table cache %s\n", path);
  plat::output_debug_string(line);
}

}  // namespace table_cache
