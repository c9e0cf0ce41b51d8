/*
 * Passes the waypoint graph's block requests to the debug heap under one source name.
 */
#include "path/path_memory.h"

#include "core/err.h"
#include "core/mem.h"

namespace {
constexpr const char* kPathMemorySource = "gxpath\\nodepath\\pathNodesp";

// Tested before the cast, which would drop the high bits of a 64-bit size.
u32 checked(size_t bytes) {
  if (bytes > 0x7FFFFFFFu) err.out_of_memory();
  return u32(bytes);
}
}  // namespace

void* path_resize(void* block, size_t bytes) { return mem.resize(block, checked(bytes), kPathMemorySource, __LINE__); }

void* path_alloc_zeroed(size_t bytes) { return mem.add_clear(checked(bytes), kPathMemorySource, __LINE__); }

void path_free(void* block) {
  if (block) mem.del(block, kPathMemorySource, __LINE__);
}
