#pragma once
// The program entry: a single instance, the crash reporter, the developer
// modes, then the whole game inside the crash guard: the math library
// check, the save folder, the three settings files, the system start, the
// hardware detection on a first run, the game and the shutdown.
//
// Exit codes: 1 after a normal run; 0 when the program ends early (a
// second instance, a running window, a developer mode, a failed math
// library check, a fault caught by the guard, --help, --version); the code
// the system start gave when it was refused (-3: no sound device and the
// player would not go on without sound), else kExitStartFailed when the
// window or the device could not start; kExitUsage for an unknown option,
// kExitNoData outside a data folder (app/command_line.h); a fatal report
// ends the process on its own.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/instance_lock.h"
#include "platform/types.h"

namespace plat {
struct Window;
}

// The single-instance lock "KELVORA MUTEX", held from its creation to the
// end of the process.
inline constexpr const char* kInstanceMutex = "KELVORA MUTEX";
extern plat::InstanceLock instance_mutex;

// The heap log, open while the flag file "check_heap_memory.sys" asks for it.
extern std::FILE* heap_log;
// Set when CONFIG.DAT could not be read at start.
extern u8 config_file_missing;

// The math library's processor check; tests put another in its place.
extern int (*math_cpu_check)();

int program_main(int argc, char** argv);

// Checks the math library: 0 to go on, 1 to end the program. Our library
// is linked into the program, so there is no other build of it to swap in;
// what remains is its processor check.
int check_math_dll();

// Ready the display for a system dialog or message box, and back.
void enter_dialog_mode();
void leave_dialog_mode();

// A heap-log hook for the runtime's debug allocator (nothing installs it):
// logs 24-byte allocations other than the runtime's own. Returns 1.
int heap_alloc_hook(int kind, const void* user_data, size_t size, int block_kind, long request, const char* file,
                    int line);
