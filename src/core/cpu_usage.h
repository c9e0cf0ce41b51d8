#pragma once
// The frame profiler. It times the whole frame (section 0, the root of a
// tree of nested sections) and any sections opened inside it with the
// processor's time-stamp counter, keeps per-section totals, averages over
// windows of at least 3,000 ms of the application's frame clock and a ring of
// the last 60 frames, and writes text reports. Ticks become milliseconds only
// when reported. Main thread only.
#include "core/profile_tree.h"
#include "core/section_names.h"
#include "platform/types.h"

// The device wrapper's per-frame counters (the averaged values) in the order
// the report prints them: triangles, draw calls, state changes, vertex
// buffer switches, material/texture changes, grouped draws, scene sectors in
// total, tested and rendered, scene actors tested and rendered.
struct DeviceFrameCounters {
  static constexpr int kCount = 11;
  u32 value[kCount] = {};
};

class CpuUsage {
 public:
  static constexpr u32 kWindowMs = 3000;
  static constexpr int kRingSize = 60;
  // Source tag of the profiler's heap blocks.
  static constexpr const char* kSource = "engine-source\\gxlink\\cpuUsage";

  // Installed by the device wrapper; without one the counters read 0.
  using DeviceCountersSource = DeviceFrameCounters (*)();
  // The application's frame clock in milliseconds, installed by the main
  // loop; without one the multimedia clock is used.
  using FrameClock = u64 (*)();
  static void set_device_counters_source(DeviceCountersSource source);
  static void set_frame_clock(FrameClock clock);

  constexpr CpuUsage() = default;
  ~CpuUsage() { deinit(); }
  CpuUsage(const CpuUsage&) = delete;
  CpuUsage& operator=(const CpuUsage&) = delete;

  // With no list the game's 192 section names are used.
  void init(const SectionNames* names = nullptr);
  void deinit();

  static void read_clock(u64& out);
  void frame_end(u64 frame_ticks);
  void begin_section(i32 n);
  void end_section(i32 n);
  const char* name_of(i32 n) const { return names_.get(n); }
  // Time-stamp ticks a second, from 100 ms against the performance counter.
  static u64 measure_frequency();

  void write_report(const char* file_name) const;
  int report_lines(char* buffer, int width, int lines) const;

  i32 state() const { return state_; }
  bool enabled() const { return enabled_ != 0; }
  i32 count() const { return count_; }
  i32 frames() const { return frames_; }
  i32 ring_pos() const { return ring_pos_; }
  u64 window_total() const { return window_total_; }
  u64 frame_average() const { return frame_average_; }
  u64 frequency() const { return frequency_; }
  u64 frame_start() const { return frame_start_; }
  void set_frame_start(u64 ticks) { frame_start_ = ticks; }
  const ProfileTree& tree() const { return tree_; }
  // Per-section values, 0 for a number outside 1..count.
  u64 section_average(i32 n) const { return valid(n) ? average_[n] : 0; }
  u64 section_window_total(i32 n) const { return valid(n) ? window_[n] : 0; }
  u64 ring_total(i32 n, int slot) const;
  u32 ring_count(i32 n, int slot) const;

 private:
  bool valid(i32 n) const { return state_ == 1 && n >= 1 && n <= count_; }
  double to_ms(u64 ticks) const;
  static void start_timing(ProfileNode* node, u64 now);
  // True when the node's last run closed.
  static bool stop_timing(ProfileNode* node, u64 now);
  void report_body(std::vector<std::string>& tree, std::vector<std::string>& sections, std::string& average) const;

  i32 state_ = 0;  // 0 before init, -1 while it runs, 1 after
  i32 count_ = 0;  // the highest section number
  i32 frames_ = 0;
  i32 ring_pos_ = 0;
  u64 window_total_ = 0;
  u64 frame_average_ = 0;
  u64 frame_start_ = 0;
  // Per-section arrays, indexed by section number (slot 0 unused), from the
  // tagged heap.
  u64* last_ = nullptr;
  u64* window_ = nullptr;
  u64* start_ = nullptr;
  u32* depth_ = nullptr;
  u64* average_ = nullptr;
  u64* ring_totals_ = nullptr;  // kRingSize per section
  u32* ring_counts_ = nullptr;
  u64 frequency_ = 0;
  ProfileTree tree_;
  u64 window_start_ = 0;
  SectionNames names_;
  u8 enabled_ = 0;
};

extern CpuUsage cpu_usage;
