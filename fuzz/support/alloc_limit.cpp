// The replay's cap on one allocation, the fuzzer's -malloc_limit_mb: a
// reader that asks for more than any input can justify fails its test in
// the plain build too, where the allocation would otherwise just succeed.
// Sanitizer builds keep their own allocator and cap (max_allocation_size_mb).
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KV_REPLAY_SANITIZED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define KV_REPLAY_SANITIZED_HEAP 1
#endif
#endif

#ifndef KV_REPLAY_SANITIZED_HEAP

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
}

namespace {

constexpr size_t kReplayAllocationLimit = size_t(1100) << 20;

[[noreturn]] void replay_allocation_over_limit(size_t size) {
  std::fprintf(stderr, "fuzz_replay: an allocation of %zu bytes, over the limit of %zu\n", size,
               kReplayAllocationLimit);
  std::abort();
}

}  // namespace

extern "C" {

void* malloc(size_t size) {
  if (size > kReplayAllocationLimit) replay_allocation_over_limit(size);
  return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
  size_t total = 0;
  if (!__builtin_mul_overflow(count, size, &total) && total > kReplayAllocationLimit)
    replay_allocation_over_limit(total);
  return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size) {
  if (size > kReplayAllocationLimit) replay_allocation_over_limit(size);
  return __libc_realloc(block, size);
}

}  // extern "C"

#endif
