/*
 * Reads and writes whole settings files in the save folder. The name is appended to save_folder as
 * it stands, so the folder text must already end in a separator.
 */
#include "app/save_folder.h"

#include <string>
#include <vector>

#include "core/err.h"
#include "platform/file_io.h"

char save_folder[kSaveFolderSize];

namespace {
std::string settings_path(const char* name) { return std::string(save_folder) + name; }
}  // namespace

bool settings_file_exists(const char* name) {
  plat::FileInfo info;
  return plat::get_file_info(settings_path(name).c_str(), info) && !info.is_dir();
}

bool read_settings_file(const char* name, void* out, u32 size) {
  std::string path = settings_path(name);
  plat::FileInfo info;
  if (!plat::get_file_info(path.c_str(), info) || info.is_dir() || info.size != size) return false;
  std::vector<u8> data;
  // The size is compared again because the file can change between the query and the read; copying
  // fewer bytes than size would run past the end of data.
  if (!plat::read_whole_file(path.c_str(), data) || data.size() != size) return false;
  std::memcpy(out, data.data(), size);
  return true;
}

bool write_settings_file(const char* name, const void* data, u32 size) {
  std::string path = settings_path(name);
  if (plat::write_file_atomic(path.c_str(), data, size)) return true;
  err.message("Error creating file %s", path.c_str());
  return false;
}
