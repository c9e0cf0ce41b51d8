#pragma once
// The per-user save folder and the small fixed-size settings files kept in
// it (OPTION.DAT, CONFIG.DAT, VCONFIG.DAT).
#include "platform/types.h"

// The per-user folder, ending in a path separator; every configuration file,
// saved game and save picture is named as this text followed by a relative
// name. Empty (the working folder) until the start-up builds it.
inline constexpr int kSaveFolderSize = 261;
extern char save_folder[kSaveFolderSize];

namespace plat {
struct Window;
}
// Builds save_folder as the documents folder followed by "My Games\" and
// "Kelvroa 2\", creating each folder (one that exists is fine). Without a
// documents folder, "My Documents" in the working folder takes its place.
// The owner window is the one the folder lookup would ask on.
void init_save_folder(plat::Window* owner);

// Reads save_folder + name into `out` when it is a file of exactly `size`
// bytes; otherwise leaves `out` alone and returns false.
bool read_settings_file(const char* name, void* out, u32 size);
// Writes save_folder + name through a temporary file, so that a failed write
// keeps the previous file; a failure is reported in a box and returns false.
bool write_settings_file(const char* name, const void* data, u32 size);
// True when save_folder + name is an existing file.
bool settings_file_exists(const char* name);
