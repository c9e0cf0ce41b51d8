/*
 * Caps a 64-bit byte count at the 32-bit maximum and keeps one sample in a global.
 */
#include "core/physical_memory.h"

#include "platform/system_memory.h"

u32 available_physical_memory = 0;

u32 physical_memory_count(u64 bytes) { return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : u32(bytes); }

void sample_available_physical_memory() {
  available_physical_memory = physical_memory_count(plat::available_memory_bytes());
}
