#pragma once
// The available physical memory, sampled once at start. The detail rules of
// the hardware rating read it at every reset and load of CONFIG.DAT.
#include "platform/types.h"

// Bytes, as a 32-bit count; 0 until sampled.
extern u32 available_physical_memory;

// Samples the machine's available memory into available_physical_memory.
// More than a 32-bit count holds is kept as the largest count, so a large
// machine rates in the top band instead of wrapping to a small number.
void sample_available_physical_memory();

// The 32-bit count for a number of bytes, as the sample stores it.
u32 physical_memory_count(u64 bytes);
