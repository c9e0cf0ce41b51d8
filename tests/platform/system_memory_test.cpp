// Reading the machine's available memory.
#include "platform/system_memory.h"

#include <gtest/gtest.h>

TEST(SystemMemory, MemAvailableLine) {
  struct Case {
    const char* text;
    u64 bytes;
  } cases[] = {
      {"MemTotal:       16318532 kB\nMemFree:  1 kB\nMemAvailable:   2048 kB\n", 2048u * 1024},
      {"MemAvailable:\t7 kB", 7u * 1024},
      {"MemAvailable: 4096\n", 4096},          // no unit: bytes
      {"MemTotal: 5 kB\nMemFree: 3 kB\n", 0},  // an old kernel's file
      {"MemAvailable: kB\n", 0},
      {"MemAvailable: 99999999999999999999999 kB\n", ~u64(0)},  // stays at the largest
      {"", 0},
  };
  for (const Case& k : cases) EXPECT_EQ(plat::parse_mem_available(k.text), k.bytes) << k.text;
  EXPECT_GT(plat::available_memory_bytes(), 0u);
}
