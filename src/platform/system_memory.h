#pragma once
// How much physical memory the machine could hand the game now.
#include "platform/types.h"

namespace plat {

// Bytes of physical memory available: what the kernel reports it can give
// without swapping (free memory plus reclaimable caches), or free memory on
// a kernel that does not say. 0 when neither can be read.
u64 available_memory_bytes();

// The same reading from the text of a memory status file in the format of
// /proc/meminfo; 0 when it has no "MemAvailable:" line.
u64 parse_mem_available(const char* text);

}  // namespace plat
