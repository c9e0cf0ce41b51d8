#include "app/program_entry.h"

#include "app/command_line.h"
#include "app/dev_modes.h"
#include "core/display_option.h"
#include "core/game_config.h"
#include "core/physical_memory.h"
#include "core/save_folder.h"
#include "app/seams/crash_seam.h"
#include "app/seams/game_seam.h"
#include "app/seams/panel_seam.h"
#include "app/sys.h"
#include "app/vga_buf.h"
#include "core/err.h"
#include "core/misc.h"
#include "gfx/sys3d.h"
#include "gfx/video_config.h"
#include "platform/crash_guard.h"
#include "platform/file_dialog.h"
#include "platform/math/mtk.h"
#include "platform/message_box.h"
#include "platform/messages.h"
#include "platform/window_notice.h"

#include <cstdio>
#include <cstring>
#include <string>

plat::InstanceLock instance_mutex;
std::FILE* heap_log = nullptr;
u8 config_file_missing = 0;
int (*math_cpu_check)() = vertexf_check_cpu;

namespace {

constexpr const char* kTitle = "Kelvora 2";
constexpr const char* kHeapFlag = "check_heap_memory.sys";
constexpr const char* kHeapLog = "heap_memory.log";
constexpr u32 kShadowDepthSize = 1024;

void report_crash(const plat::ExceptionInfo& info) { crash_seam().report(info, 1, 1); }

void before_report() {}

// Everything after the single-instance checks and the developer modes,
// inside the crash guard: the math library, the settings, the system, the
// game and the shutdown.
int run_game(void*) {
  // A fatal report from here on stops what did start, in order, while every
  // engine object is still there; the destructors at exit would release
  // into managers already gone.
  err.set_exit_hook([] { sys.deinit(); });
  if (check_math_dll() == 1) return 0;
  if (math_cpu_check() == 0) {
    plat::message_box(nullptr, "Mtk_87 invalid", kTitle, plat::MB_OK);
    return 0;
  }
  if (Misc::file_exists(kHeapFlag)) heap_log = std::fopen(kHeapLog, "w");
  init_save_folder(sys.window);

  if (!display_option.load()) display_option.set_defaults();
  if (!game_config.load()) {
    config_file_missing = 1;
    // The defaults read a gameplay constant (the options menu's volume).
    const bool loaded_constants = game_seam().load_gameplay_constants();
    game_config.reset();
    if (loaded_constants) game_seam().unload_gameplay_constants();
  }
  bool video_config_missing = false;
  if (!video_config.load()) {
    video_config_missing = true;
    video_config.set_defaults();
  }
  // High dynamic range and multisampling do not go together.
  if (game_config.hdr_enabled) {
    video_config.multisample = 0;
    video_config.multisample_level = 0;
  }

  if (!sys.init(nullptr)) {
    // Close the window and stop what did start now, while every engine
    // object is still there, not from the system object's destructor at
    // exit.
    sys.deinit();
    return sys.exit_code ? sys.exit_code : kExitStartFailed;
  }
  err.set_before_report_hook(before_report);
  err.set_box_hooks(enter_dialog_mode, leave_dialog_mode);
  plat::set_file_dialog_hooks(enter_dialog_mode, leave_dialog_mode);
  sys3d.create_shadow_depth_surface(kShadowDepthSize, kShadowDepthSize);
  misc.seed_from_time();
  misc_effects.seed_from_time();

  if (video_config_missing || config_file_missing) {
    game_config.detect_hardware();
    panel_seam().apply_video_page();
  }

  game_seam().run();

  sys.deinit();
  if (Misc::file_exists(kHeapFlag) && heap_log) {
    std::fclose(heap_log);
    heap_log = nullptr;
  }
  return 1;
}

// `open_error`: the errno of a lock file that could not be opened, else 0.
void say_why_not_started(std::FILE* err, int open_error) {
  const std::string lock = plat::InstanceLock::lock_path(kInstanceMutex);
  if (open_error != 0) {
    std::fprintf(err, "%s cannot start: the lock file %s cannot be opened (%s).\n", kTitle, lock.c_str(),
                 std::strerror(open_error));
    return;
  }
  // A player starting it again wants the game in front.
  if (plat::request_window_restore(Sys::kClassName, Sys::kTitle)) {
    std::fprintf(err, "%s is already running.\n", kTitle);
    return;
  }
  const long pid = plat::InstanceLock::holder(kInstanceMutex);
  if (pid > 0)
    std::fprintf(err, "%s is already starting or running: process %ld holds the lock %s.\n", kTitle, pid, lock.c_str());
  else
    std::fprintf(err, "%s is already starting or running: another process holds the lock %s.\n", kTitle, lock.c_str());
}

}  // namespace

int check_math_dll() {
  // The library is part of the program and always loaded; no processor
  // builds of it lie beside the program to be loaded and copied over it.
  if (math_cpu_check() != 0) return 0;
  plat::message_box(nullptr, "Mtk_87 invalid", kTitle, plat::MB_OK);
  return 1;
}

int program_main(int argc, char** argv) {
  if (const int code = read_shell_options(argc, argv, stdout, stderr); code >= 0) return code;
  // A fresh process starts with an empty message queue.
  plat::discard_messages();
  if (plat::InstanceLock::exists(kInstanceMutex)) {
    say_why_not_started(stderr, 0);
    return 0;
  }
  if (!instance_mutex.acquire(kInstanceMutex)) {
    say_why_not_started(stderr, instance_mutex.error());
    return 0;
  }
  sample_available_physical_memory();
  if (plat::find_window(Sys::kClassName, Sys::kTitle)) {
    plat::request_window_restore(Sys::kClassName, Sys::kTitle);
    instance_mutex.release();
    return 0;
  }
  crash_seam().init();
  if (run_dev_tool(argc, argv) == 0) return 0;
  if (!in_data_folder(stderr)) {
    instance_mutex.release();
    return kExitNoData;
  }
  return plat::run_guarded(run_game, nullptr, report_crash);
}

void enter_dialog_mode() {
  if (sys3d.level < Sys3D::kReady) return;
  if (sys3d.level >= Sys3D::kDevice && back_buffer.surface) back_buffer.push_unlock();
  sys3d.flip_to_primary();
}

void leave_dialog_mode() {
  if (sys3d.level < Sys3D::kReady) return;
  sys3d.restore_flip_position();
  if (sys3d.level >= Sys3D::kDevice && back_buffer.surface) back_buffer.pop_unlock();
}

int heap_alloc_hook(int kind, const void* user_data, size_t size, int block_kind, long request, const char* file,
                    int line) {
  if (block_kind == 2 || size != 24 || !heap_log) return 1;
  static const char* const kOperations[] = {"", "allocating", "re-allocating", "freeing"};
  static const char* const kBlocks[] = {"Free", "Normal", "CRT", "Ignore", "Client"};
  const char* operation = kind >= 0 && kind <= 3 ? kOperations[kind] : "";
  const char* block = block_kind >= 0 && block_kind <= 4 ? kBlocks[block_kind] : "";
  std::fprintf(heap_log, "Memory operation in %s, line %d: %s a %d-byte '%s' block (# %ld)\n", file ? file : "", line,
               operation, int(size), block, request);
  if (user_data)
    std::fprintf(heap_log, " at %llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(user_data)));
  return 1;
}
