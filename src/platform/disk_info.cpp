#include "platform/disk_info.h"

#include <sys/statvfs.h>

#include <string>

#include "platform/path.h"

namespace plat {

u32 bytes_per_sector(const char* game_path) {
  if (!game_path || !*game_path) return 0;
  std::string p = host_path(game_path);
  if (p.empty()) p = "/";
  struct statvfs st;
  if (statvfs(p.c_str(), &st) != 0) return 0;
  // The fragment size is the unit the volume allocates and transfers in.
  unsigned long n = st.f_frsize ? st.f_frsize : st.f_bsize;
  return n > 0xFFFFFFFFul ? 0 : u32(n);
}

}  // namespace plat
