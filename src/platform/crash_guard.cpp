/*
 * Runs a function with handlers for four fault signals installed and puts the former handlers and
 * signal stack back when it returns. On a fault, on_fault gathers the signal's details, the
 * registers and the call stack, hands them to the reporter or prints them to standard error, and
 * ends the process, so the faulting code never resumes. g_guard carries the reporter and the saved
 * state between run_guarded and the handler, for one guard at a time. The report writer uses local
 * buffers and plain writes, since the heap may be damaged by then.
 */
#include "platform/crash_guard.h"

#include <execinfo.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace plat {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
constexpr int kSignalCount = int(sizeof kSignals / sizeof kSignals[0]);
constexpr size_t kAltStackSize = 256 * 1024;

// previous[i] belongs to kSignals[i]; installing and restoring both rely on that order.
struct GuardState {
  bool active = false;
  CrashReporter reporter = nullptr;
  struct sigaction previous[kSignalCount] = {};
  stack_t previous_stack{};
  void* alt_stack = nullptr;
};

GuardState g_guard;
// Never cleared, because the handler does not return.
volatile sig_atomic_t g_in_handler = 0;

u32 exception_code_of(int sig, int code, const void* fault, u64 sp) {
  switch (sig) {
    case SIGSEGV: {
      u64 a = reinterpret_cast<u64>(fault);
      // The larger value comes first, as an unsigned difference would wrap. With the stack pointer
      // at 0x7FFC00001000, a fault at 0x7FFC00000FF8 is 8 bytes away and counts as stack overflow;
      // a null access is far off and does not. A zero stack pointer means unknown and skips the
      // test.
      u64 distance = a > sp ? a - sp : sp - a;
      // A fault just beside the stack pointer is the stack running out.
      if (sp && distance < 64 * 1024) return EXCEPTION_STACK_OVERFLOW;
      return EXCEPTION_ACCESS_VIOLATION;
    }
    case SIGBUS:
      return EXCEPTION_IN_PAGE_ERROR;
    case SIGILL:
      return code == ILL_PRVOPC ? EXCEPTION_PRIV_INSTRUCTION : EXCEPTION_ILLEGAL_INSTRUCTION;
    case SIGFPE:
      switch (code) {
        case FPE_INTDIV:
          return EXCEPTION_INT_DIVIDE_BY_ZERO;
        case FPE_INTOVF:
          return EXCEPTION_INT_OVERFLOW;
        case FPE_FLTDIV:
          return EXCEPTION_FLT_DIVIDE_BY_ZERO;
        default:
          // Other causes, such as floating-point overflow or an inexact result, are reported under
          // this code too.
          return EXCEPTION_FLT_INVALID_OPERATION;
      }
    default:
      return 0;
  }
}

// Registers of the interrupted code; returns its stack pointer.
u64 read_registers(const void* context, ExceptionInfo& info) {
  if (!context) return 0;
  const ucontext_t* uc = static_cast<const ucontext_t*>(context);
  u64 sp = 0;
#if defined(__x86_64__)
  static const struct {
    const char* name;
    int index;
  } regs[] = {{"RAX", REG_RAX}, {"RBX", REG_RBX}, {"RCX", REG_RCX}, {"RDX", REG_RDX}, {"RSI", REG_RSI},
              {"RDI", REG_RDI}, {"RBP", REG_RBP}, {"RSP", REG_RSP}, {"R8", REG_R8},   {"R9", REG_R9},
              {"R10", REG_R10}, {"R11", REG_R11}, {"R12", REG_R12}, {"R13", REG_R13}, {"R14", REG_R14},
              {"R15", REG_R15}, {"RIP", REG_RIP}, {"EFL", REG_EFL}};
  // The table's order is the order in the report.
  for (const auto& r : regs) {
    if (info.register_count >= ExceptionInfo::kMaxRegisters) break;
    info.register_names[info.register_count] = r.name;
    info.registers[info.register_count++] = u64(uc->uc_mcontext.gregs[r.index]);
  }
  sp = u64(uc->uc_mcontext.gregs[REG_RSP]);
  info.instruction = reinterpret_cast<const void*>(uc->uc_mcontext.gregs[REG_RIP]);
  // Bit 1 of the page fault's error code: the access was a write.
  info.write_access = (u64(uc->uc_mcontext.gregs[REG_ERR]) & 2) != 0;
#elif defined(__aarch64__)
  static const char* const names[31] = {"X0",  "X1",  "X2",  "X3",  "X4",  "X5",  "X6",  "X7",  "X8",  "X9",  "X10",
                                        "X11", "X12", "X13", "X14", "X15", "X16", "X17", "X18", "X19", "X20", "X21",
                                        "X22", "X23", "X24", "X25", "X26", "X27", "X28", "FP",  "LR"};
  // Two places stay free for SP and PC: 31 + 2 = 33 of the 34.
  for (int i = 0; i < 31 && info.register_count < ExceptionInfo::kMaxRegisters - 2; ++i) {
    info.register_names[info.register_count] = names[i];
    info.registers[info.register_count++] = u64(uc->uc_mcontext.regs[i]);
  }
  info.register_names[info.register_count] = "SP";
  info.registers[info.register_count++] = u64(uc->uc_mcontext.sp);
  info.register_names[info.register_count] = "PC";
  info.registers[info.register_count++] = u64(uc->uc_mcontext.pc);
  sp = u64(uc->uc_mcontext.sp);
  info.instruction = reinterpret_cast<const void*>(uc->uc_mcontext.pc);
#endif
  return sp;
}

void restore_handlers() {
  for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &g_guard.previous[i], nullptr);
  sigaltstack(&g_guard.previous_stack, nullptr);
}

void on_fault(int sig, siginfo_t* si, void* context) {
  if (g_in_handler) _exit(128 + sig);  // a fault inside the report
  g_in_handler = 1;
  ExceptionInfo info;
  info.signal = sig;
  info.signal_code = si ? si->si_code : 0;
  info.fault_address = si ? si->si_addr : nullptr;
  u64 sp = read_registers(context, info);
  info.exception_code = exception_code_of(sig, info.signal_code, info.fault_address, sp);
  // The trace starts in this handler, so the interrupted code's frames come further down.
  info.frame_count = backtrace(info.frames, ExceptionInfo::kMaxFrames);
  if (g_guard.reporter)
    g_guard.reporter(info);
  else
    write_crash_report(STDERR_FILENO, info);
  // _exit skips exit handlers and stream flushing, which could trip over the broken state. A
  // SIGSEGV, signal 11, ends with status 139.
  _exit(128 + sig);
}

// Text output without the heap.
struct Out {
  int fd;
  // Continues after a partial write and gives up on an error, dropping the rest.
  void text(const char* s) {
    size_t n = std::strlen(s);
    while (n > 0) {
      ssize_t w = write(fd, s, n);
      if (w <= 0) return;
      s += w;
      n -= size_t(w);
    }
  }
  // Prints the lowest `digits` hex digits with leading zeros; the buffer allows at most 16 and the
  // final zero.
  void hex(u64 v, int digits) {
    char b[17];
    for (int i = digits - 1; i >= 0; --i, v >>= 4) b[i] = "0123456789ABCDEF"[v & 15];
    b[digits] = 0;
    text(b);
  }
  // Fills the buffer from the end. The longest value, -2147483648, takes 11 characters and the
  // zero, exactly 12.
  void dec(int v) {
    char b[12];
    int i = 11;
    b[i] = 0;
    bool neg = v < 0;
    // Negating as unsigned avoids the overflow that the smallest int would cause.
    unsigned u = neg ? 0u - unsigned(v) : unsigned(v);
    do {
      b[--i] = char('0' + u % 10);
      u /= 10;
    } while (u);
    if (neg) b[--i] = '-';
    text(b + i);
  }
};

}  // namespace

int run_guarded(int (*body)(void* context), void* context, CrashReporter reporter) {
  // A nested call runs under the outer guard, and its own `reporter` is ignored.
  if (g_guard.active) return body(context);
  // backtrace loads its unwinder on first use; do it here, not in the handler.
  void* warm[1];
  backtrace(warm, 1);

  g_guard.reporter = reporter;
  g_guard.alt_stack = std::malloc(kAltStackSize);
  stack_t ss{};
  ss.ss_sp = g_guard.alt_stack;
  ss.ss_size = kAltStackSize;
  ss.ss_flags = 0;
  // Without memory for the stack this call merely saves the current setting, and the guard runs
  // without a new alternate stack.
  sigaltstack(g_guard.alt_stack ? &ss : nullptr, &g_guard.previous_stack);

  struct sigaction sa {};
  sa.sa_sigaction = on_fault;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
  // With an empty mask, a different fault signal can still arrive during the report and meet the
  // g_in_handler check.
  sigemptyset(&sa.sa_mask);
  for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &sa, &g_guard.previous[i]);
  g_guard.active = true;

  int result = body(context);

  g_guard.active = false;
  restore_handlers();
  // Freed after restore_handlers, since until then the kernel may still put a handler on this
  // block.
  std::free(g_guard.alt_stack);
  g_guard.alt_stack = nullptr;
  return result;
}

bool guard_active() { return g_guard.active; }

void write_crash_report(int fd, const ExceptionInfo& info) {
  Out o{fd};
  o.text("Unhandled exception ");
  o.hex(info.exception_code, 8);
  o.text(" (signal ");
  o.dec(info.signal);
  o.text(", code ");
  o.dec(info.signal_code);
  o.text(") at ");
  o.hex(reinterpret_cast<u64>(info.instruction), 16);
  if (info.signal == SIGSEGV || info.signal == SIGBUS) {
    o.text(", address ");
    o.hex(reinterpret_cast<u64>(info.fault_address), 16);
  }
  o.text("\nRegisters:\n");
  for (int i = 0; i < info.register_count; ++i) {
    o.text(info.register_names[i]);
    o.text("=");
    o.hex(info.registers[i], 16);
    // Four registers to a line: the line ends after indexes 3, 7 and so on, and after the last
    // one.
    o.text((i % 4 == 3 || i + 1 == info.register_count) ? "\n" : "  ");
  }
  o.text("Call stack:\n");
  // Writes straight to the descriptor, whereas backtrace_symbols would allocate its result.
  backtrace_symbols_fd(const_cast<void* const*>(info.frames), info.frame_count, fd);
}

}  // namespace plat
