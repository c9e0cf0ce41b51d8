#pragma once
// Completion routines queued to a thread and run only while that thread is in
// an alertable wait, as the original platform delivers the completions of
// its overlapped reads. A routine is queued by the thread that will run it.
#include <functional>

#include "platform/types.h"

namespace plat {

// The result of a wait that ended because completion routines ran.
constexpr u32 WAIT_IO_COMPLETION = 0xC0;

// Queues a routine to the calling thread.
void queue_completion(std::function<void()> routine);

// Runs every routine queued to the calling thread, including ones queued by
// the routines themselves; true when any ran.
bool run_completions();

// Sleeps `ms`; when `alertable` and routines are queued to the calling thread,
// runs them instead and returns WAIT_IO_COMPLETION at once (else 0).
u32 sleep_ex(u32 ms, bool alertable);

}  // namespace plat
