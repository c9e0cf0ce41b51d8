#pragma once
// The guard around the whole game that the original platform builds from a
// structured-exception frame: POSIX signal handlers for the faults of the
// main thread (invalid memory access, bus error, arithmetic fault, illegal
// instruction) on an alternate stack, so a stack overflow is caught too.
// The handler collects what a crash report needs (the fault, the registers
// from the signal's context and the call stack from backtrace) and gives it
// to the report function; then the process ends with the guard's exit code,
// as the original's handler ends the program.
#include "platform/types.h"

namespace plat {

struct ExceptionInfo {
  static constexpr int kMaxFrames = 64;
  static constexpr int kMaxRegisters = 34;

  int signal = 0;
  int signal_code = 0;                  // si_code
  u32 exception_code = 0;               // the original platform's code for the fault
  const void* fault_address = nullptr;  // the memory address, for access faults
  const void* instruction = nullptr;    // where it happened, when the context tells
  bool write_access = false;            // an access fault on a write (the page fault's error bits)
  int register_count = 0;
  const char* register_names[kMaxRegisters] = {};
  u64 registers[kMaxRegisters] = {};
  int frame_count = 0;
  void* frames[kMaxFrames] = {};
};

// Exception codes of the original platform, by fault.
constexpr u32 EXCEPTION_ACCESS_VIOLATION = 0xC0000005;
constexpr u32 EXCEPTION_IN_PAGE_ERROR = 0xC0000006;
constexpr u32 EXCEPTION_ILLEGAL_INSTRUCTION = 0xC000001D;
constexpr u32 EXCEPTION_INT_DIVIDE_BY_ZERO = 0xC0000094;
constexpr u32 EXCEPTION_INT_OVERFLOW = 0xC0000095;
constexpr u32 EXCEPTION_PRIV_INSTRUCTION = 0xC0000096;
constexpr u32 EXCEPTION_FLT_DIVIDE_BY_ZERO = 0xC000008E;
constexpr u32 EXCEPTION_FLT_INVALID_OPERATION = 0xC0000090;
constexpr u32 EXCEPTION_STACK_OVERFLOW = 0xC00000FD;

// Called on the alternate stack inside the signal handler; it may show a
// dialog or write files like the original's filter, at its own risk.
using CrashReporter = void (*)(const ExceptionInfo& info);

// Runs body(context) inside the guard and returns its result. A fault in the
// calling thread meanwhile calls `reporter` (write_crash_report to standard
// error when null) and ends the process with 128 + the signal, the status a
// shell gives a process a signal ended. The previous handlers are back in
// place when body returns.
int run_guarded(int (*body)(void* context), void* context, CrashReporter reporter);

// True while run_guarded is running its body.
bool guard_active();

// Writes the report text (the fault, the registers and the call stack with
// the symbols that backtrace finds) to a file descriptor, without taking
// heap memory: safe inside the handler.
void write_crash_report(int fd, const ExceptionInfo& info);

}  // namespace plat
