/*
 * Builds the per-user folder path once and reads, writes and probes small settings files under it.
 * init_save_folder must run first for names to land in that folder, since each call prefixes the
 * current text of save_folder.
 */
#include "core/save_folder.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/err.h"
#include "platform/file_io.h"
#include "platform/folders.h"

char save_folder[kSaveFolderSize];

namespace {
std::string settings_path(const char* name) { return std::string(save_folder) + name; }
}  // namespace

void init_save_folder(plat::Window*) {
  std::memset(save_folder, 0, sizeof save_folder);
  std::string path = plat::documents_folder(true);
  if (path.empty()) {
    path = "My Documents";
    plat::create_directory(path.c_str());
  }
  // Each parent folder is created before its child.
  path += "\\My Games\\";
  plat::create_directory(path.c_str());
  path += "Kelvroa 2\\";
  plat::create_directory(path.c_str());
  std::snprintf(save_folder, sizeof save_folder, "%s", path.c_str());
}

bool settings_file_exists(const char* name) {
  plat::FileInfo info;
  return plat::get_file_info(settings_path(name).c_str(), info) && !info.is_dir();
}

bool read_settings_file(const char* name, void* out, u32 size) {
  std::string path = settings_path(name);
  plat::FileInfo info;
  // Checking the size first avoids loading a file that cannot match.
  if (!plat::get_file_info(path.c_str(), info) || info.is_dir() || info.size != size) return false;
  std::vector<u8> data;
  // Checked again because the file may change between the two calls; out is touched only after
  // both pass.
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
