#pragma once
// The per-user save folder and the small fixed-size settings files kept in
// it (OPTION.DAT, CONFIG.DAT, VCONFIG.DAT).
#include <cstring>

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

// Little-endian fields of fixed-layout records.
namespace le {
inline void put(u8* p, u8 v) { p[0] = v; }
inline void put(u8* p, i8 v) { p[0] = u8(v); }
inline void put(u8* p, char v) { p[0] = u8(v); }
inline void put(u8* p, u16 v) { p[0] = u8(v), p[1] = u8(v >> 8); }
inline void put(u8* p, u32 v) { p[0] = u8(v), p[1] = u8(v >> 8), p[2] = u8(v >> 16), p[3] = u8(v >> 24); }
inline void put(u8* p, i32 v) { put(p, u32(v)); }
inline void put(u8* p, float v) {
  u32 bits;
  std::memcpy(&bits, &v, 4);
  put(p, bits);
}
inline void get(const u8* p, u8& v) { v = p[0]; }
inline void get(const u8* p, i8& v) { v = i8(p[0]); }
inline void get(const u8* p, char& v) { v = char(p[0]); }
inline void get(const u8* p, u16& v) { v = u16(p[0] | p[1] << 8); }
inline void get(const u8* p, u32& v) { v = u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24; }
inline void get(const u8* p, i32& v) {
  u32 u;
  get(p, u);
  v = i32(u);
}
inline void get(const u8* p, float& v) {
  u32 bits;
  get(p, bits);
  std::memcpy(&v, &bits, 4);
}
// Arrays of any of the above, element after element.
template <typename T, size_t N>
void put(u8* p, const T (&a)[N]) {
  for (size_t i = 0; i < N; ++i) put(p + i * sizeof(T), a[i]);
}
template <typename T, size_t N>
void get(const u8* p, T (&a)[N]) {
  for (size_t i = 0; i < N; ++i) get(p + i * sizeof(T), a[i]);
}
}  // namespace le
