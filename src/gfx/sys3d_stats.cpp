// Frame counters, averaged over windows of at least 3,000 ms, and the
// render call log of the current and the previous frame.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/cpu_usage.h"
#include "core/dyn_array.h"
#include "core/file.h"
#include "gfx/sys3d.h"
#include "gfx/seams/gfx_shell_seam.h"

namespace {

constexpr u32 kAveragingMs = 3000;

struct RenderLogEntry {
  static constexpr u32 kTexture = 1;
  static constexpr u32 kDraw = 2;
  u32 kind;
  union {
    char name[36];  // at most 32 characters, always terminated
    u32 count;
  };
};
// Four bytes of kind and the 36-byte union make 40. The logs hold entries as blocks of this size
// and write_render_log copies them out with memcpy, so the type has to stay plain data.
static_assert(sizeof(RenderLogEntry) == 40);

DeviceFrameCounters averaged_counters() {
  DeviceFrameCounters c;
  // Testing i against both counts keeps the copy inside both arrays if one of them grows.
  for (int i = 0; i < DeviceFrameCounters::kCount && i < Sys3D::kStatCount; ++i) c.value[i] = sys3d.stats_average[i];
  return c;
}

}  // namespace

void Sys3D::reset_stats() {
  for (int i = 0; i < kStatCount; ++i) stats_current[i] = stats_last[i] = stats_sum[i] = stats_average[i] = 0;
  stats_frames = 0;
  // A log is made when its pointer is still null and emptied otherwise, so repeated resets do not
  // leak. Without logs, log_texture and log_draw return at once.
  for (DynArray** log : {&log_previous, &log_current}) {
    if (*log)
      (*log)->clear(1);
    else
      *log = new DynArray(sizeof(RenderLogEntry), 30);
  }
  // The profiler's report shows the averages of the game's device.
  if (this == &sys3d) CpuUsage::set_device_counters_source(averaged_counters);
}

void Sys3D::delete_render_logs() {
  delete log_previous;
  delete log_current;
  log_previous = log_current = nullptr;
}

void Sys3D::add_stat(u32 index, u32 amount) {
  if (index < u32(kStatCount)) stats_current[index] += amount;
}

void Sys3D::begin_frame() {
  for (u32& c : stats_current) c = 0;
  if (log_current) log_current->clear(0);
}

void Sys3D::end_frame() {
  for (int i = 0; i < kStatCount; ++i) {
    stats_last[i] = stats_current[i];
    stats_sum[i] += stats_last[i];
  }
  ++stats_frames;
  const u32 now = gfx_shell_seam().last_ms();
  // Unsigned subtraction gives the right gap even when the millisecond clock wraps: a stats_time
  // of 4,294,966,296 and a now of 2,000 differ by 3,000, which closes the window.
  if (now - stats_time >= kAveragingMs) {
    for (int i = 0; i < kStatCount; ++i) {
      // The increment above makes stats_frames at least 1, so this cannot divide by zero.
      stats_average[i] = stats_sum[i] / stats_frames;
      stats_sum[i] = 0;
    }
    stats_frames = 0;
    stats_time = now;
  }
  // Exchanging the pointers keeps the finished frame readable without copying entries, while the
  // older log, just emptied, takes the next frame. With either log absent nothing is swapped.
  if (log_previous && log_current) {
    log_previous->clear(0);
    DynArray* filled = log_current;
    log_current = log_previous;
    log_previous = filled;
  }
}

void Sys3D::log_texture(const char* name) {
  if (!log_current) return;
  RenderLogEntry e{};
  e.kind = RenderLogEntry::kTexture;
  const char* text = !name ? "NULL" : !*name ? "(unnamed)" : name;
  std::snprintf(e.name, 33, "%s", text);
  log_current->add(&e);
}

void Sys3D::log_draw(u32 count) {
  if (!log_current) return;
  RenderLogEntry e{};
  e.kind = RenderLogEntry::kDraw;
  e.count = count;
  log_current->add(&e);
}

// Returns 0 without a previous log, when the file cannot be created, or when any write fails. A
// failed write does not stop the loop, so later entries are still tried.
int Sys3D::write_render_log(const char* path) {
  if (!log_previous) return 0;
  File file;
  if (!file.create(path)) return 0;
  int ok = 1;
  for (i32 i = 1; i <= log_previous->size(); ++i) {
    RenderLogEntry e;
    // Working on a copy lets the name be terminated below without touching the log.
    std::memcpy(&e, log_previous->element_ptr(i), sizeof e);
    char line[80];
    int n;
    if (e.kind == RenderLogEntry::kTexture) {
      e.name[sizeof e.name - 1] = 0;
      n = std::snprintf(line, sizeof line, "SetTexture :%s\r\n", e.name);
    } else if (e.kind == RenderLogEntry::kDraw) {
      n = std::snprintf(line, sizeof line, "DrawPrimitive :%u\r\n\r\n", e.count);
    } else {
      continue;
    }
    if (!file.write(line, u32(n))) ok = 0;
  }
  file.close();
  return ok;
}
