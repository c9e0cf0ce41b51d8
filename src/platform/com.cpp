/*
 * Keeps a per-thread start count that surplus stops cannot push below zero.
 */
#include "platform/com.h"

namespace {
thread_local i32 starts = 0;
}

HRESULT CoInitialize(void*) { return starts++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
  if (starts > 0) --starts;
}

namespace plat {
i32 com_init_count() { return starts; }
}  // namespace plat
