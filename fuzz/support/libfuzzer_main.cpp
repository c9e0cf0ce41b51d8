// Entry of the libFuzzer build: the target is chosen by KV_FUZZ_TARGET.
#include <cstdio>
#include <cstdlib>

#include "fuzz_target.h"

namespace {
const kvfuzz::Target* g_target = nullptr;
}

// Runs before the first input. A missing or unknown name lists the targets and exits with code 2,
// so g_target is set whenever an input arrives.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* name = std::getenv("KV_FUZZ_TARGET");
  g_target = name ? kvfuzz::find_target(name) : nullptr;
  if (!g_target) {
    std::fprintf(stderr, "kv_fuzz: set KV_FUZZ_TARGET to one of:");
    for (const kvfuzz::Target& t : kvfuzz::targets()) std::fprintf(stderr, " %s", t.name);
    std::fprintf(stderr, "\n");
    std::exit(2);
  }
  kvfuzz::init_environment();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  // The result is dropped, as a fatal report is an accepted outcome.
  kvfuzz::run_input(*g_target, data, size);
  return 0;
}
