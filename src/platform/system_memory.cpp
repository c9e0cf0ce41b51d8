/*
 * Reads the kernel's estimate of available memory from /proc/meminfo, and falls back on sysinfo
 * when the file cannot be opened or yields 0.
 */
#include "platform/system_memory.h"

#include <sys/sysinfo.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace plat {

u64 parse_mem_available(const char* text) {
  static constexpr char kKey[] = "MemAvailable:";
  for (const char* line = text; line && *line;) {
    if (std::strncmp(line, kKey, sizeof kKey - 1) == 0) {
      const char* p = line + sizeof kKey - 1;
      while (*p == ' ' || *p == '\t') ++p;
      u64 value = 0;
      bool digits = false;
      while (*p >= '0' && *p <= '9') {
        digits = true;
        // Checked before multiplying, so that value * 10 + 9 still fits; a larger number saturates
        // at the maximum.
        if (value > (~u64(0) - 9) / 10) return ~u64(0);
        value = value * 10 + u64(*p++ - '0');
      }
      if (!digits) return 0;
      while (*p == ' ' || *p == '\t') ++p;
      // The kernel states kilobytes; a line without a unit is in bytes.
      if ((p[0] == 'k' || p[0] == 'K') && (p[1] == 'B' || p[1] == 'b')) {
        if (value > ~u64(0) / 1024) return ~u64(0);
        value *= 1024;
      }
      return value;
    }
    line = std::strchr(line, '\n');
    if (line) ++line;
  }
  return 0;
}

u64 available_memory_bytes() {
  if (FILE* f = std::fopen("/proc/meminfo", "r")) {
    std::string text;
    char buf[4096];
    // Read in pieces until the end, since files under /proc do not state their size beforehand.
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
    if (u64 bytes = parse_mem_available(text.c_str())) return bytes;
  }
  struct sysinfo si;
  if (sysinfo(&si) != 0) return 0;
  // sysinfo counts in units of mem_unit bytes; a unit of 0 is taken as 1.
  return (u64(si.freeram) + u64(si.bufferram)) * (si.mem_unit ? si.mem_unit : 1);
}

}  // namespace plat
