/*
 * Measures how long sections of a frame take and turns the readings into averages and text
 * reports. A begin/end pair feeds two stores at once: flat arrays indexed by section number, and a
 * tree node for the place where the section was entered. frame_end closes the root node, works out
 * averages if the window is over, opens a new ring slot and restarts the root. Until init has set
 * state_ to 1, the timing calls return without effect. The report figures come from the averages,
 * which stay 0 until a first window with frames in it has closed.
 */
#include "core/cpu_usage.h"

#include <cstring>
#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

#include "core/date.h"
#include "core/file.h"
#include "core/mem.h"
#include "core/misc.h"
#include "platform/sync.h"
#include "platform/timer.h"

constinit CpuUsage cpu_usage;

namespace {

CpuUsage::DeviceCountersSource g_device_counters = nullptr;
CpuUsage::FrameClock g_frame_clock = nullptr;

u64 frame_clock_ms() { return g_frame_clock ? g_frame_clock() : u64(Misc::get_time()); }

u64 time_stamp() {
#if defined(__x86_64__) || defined(__i386__)
  return __rdtsc();
#else
  return plat::performance_counter();
#endif
}

template <class T>
T* heap_array(size_t n) {
  // init does not fill the arrays itself, so the zero start of depths, totals and ring slots rests
  // on this call.
  return static_cast<T*>(mem.add_clear(u32(n * sizeof(T)), CpuUsage::kSource, __LINE__));
}

template <class T>
void heap_free(T*& p) {
  if (p) mem.del(p, CpuUsage::kSource, __LINE__);
  p = nullptr;
}

const char* const kCounterLabels[DeviceFrameCounters::kCount] = {
    "Triangle per frame: ",
    "DrawPrimitive calls per frame: ",
    "State change calls per frame: ",
    "Switch vertex buffer per frame: ",
    "Material/texture changes per frame: ",
    "Grouped DrawPrimitive: ",
    "Total Scene Sector Count: ",
    "Scene Sector Tested: ",
    "Scene Sector Rendered: ",
    "Scene Actor Tested: ",
    "Scene Actor Rendered: ",
};

std::string real_text(double v, int type) { return misc.format_real(v, type); }

// An average of 0 for the whole, as before the first window closes, gives 0 instead of a division
// by zero. A part of 25 in 200 gives 12.5.
std::string share_text(u64 part, u64 whole) { return real_text(whole ? double(part) * 100.0 / double(whole) : 0.0, 3); }

}  // namespace

void CpuUsage::set_device_counters_source(DeviceCountersSource source) { g_device_counters = source; }
void CpuUsage::set_frame_clock(FrameClock clock) { g_frame_clock = clock; }

void CpuUsage::read_clock(u64& out) { out = time_stamp(); }

// Blocks the caller for about 100 ms. With 300,000,000 stamps over 1,000,000 counter ticks at
// 10,000,000 a second, the result is 3,000,000,000. A result of 0 makes to_ms report 0.
u64 CpuUsage::measure_frequency() {
  const u64 c0 = time_stamp();
  const u64 p0 = plat::performance_counter();
  plat::sleep_ms(100);
  const u64 c1 = time_stamp();
  const u64 p1 = plat::performance_counter();
  const u64 pticks = p1 - p0;
  if (!pticks) return 0;
  // Ticks over the interval, scaled to a second; 128-bit so nothing overflows.
  return u64((unsigned __int128)(c1 - c0) * plat::performance_frequency() / pticks);
}

void CpuUsage::init(const SectionNames* names) {
  // Frees the arrays of an earlier init, so a second call with another list does not leak them.
  deinit();
  if (names)
    names_.copy_from(*names);
  else
    names_.fill_default();

  // While this is -1, frame_end, begin_section and end_section return early and do not touch
  // half-built arrays.
  state_ = -1;
  // Number 0 is the frame itself, so 192 names give sections 1 to 191. An empty list gives -1, and
  // the slot count below still comes to 1.
  count_ = names_.count() - 1;
  const size_t slots = size_t(count_ < 0 ? 0 : count_) + 1;
  last_ = heap_array<u64>(slots);
  window_ = heap_array<u64>(slots);
  start_ = heap_array<u64>(slots);
  depth_ = heap_array<u32>(slots);
  average_ = heap_array<u64>(slots);
  ring_totals_ = heap_array<u64>(slots * kRingSize);
  ring_counts_ = heap_array<u32>(slots * kRingSize);
  frames_ = 0;
  ring_pos_ = 0;
  window_total_ = 0;
  frame_average_ = 0;

  tree_.create(0);
  // With the clock already at 3,000 or more, the first frame_end finds the window over with no
  // frames counted, skips the averages and just sets the real window start.
  window_start_ = 0;
  frequency_ = measure_frequency();

  read_clock(frame_start_);
  // Opens the root here so that the first frame_end has a run to close.
  start_timing(tree_.root(), frame_start_);
  enabled_ = 1;
  state_ = 1;
}

void CpuUsage::deinit() {
  if (state_ == 0) return;
  tree_.clear();
  heap_free(last_);
  heap_free(window_);
  heap_free(start_);
  heap_free(depth_);
  heap_free(average_);
  heap_free(ring_totals_);
  heap_free(ring_counts_);
  names_.clear();
  count_ = 0;
  frames_ = 0;
  ring_pos_ = 0;
  window_total_ = 0;
  frame_average_ = 0;
  enabled_ = 0;
  state_ = 0;
}

void CpuUsage::start_timing(ProfileNode* node, u64 now) {
  // A node opened again while still open keeps its first start, so the outer run covers the inner
  // one.
  if (node->open_count++ == 0) node->start = now;
}

bool CpuUsage::stop_timing(ProfileNode* node, u64 now) {
  // An unopened node is left alone, so the count cannot wrap below 0. With a count of 2 the first
  // stop returns false and the second closes the run.
  if (node->open_count == 0 || --node->open_count > 0) return false;
  node->last = now - node->start;
  node->total += node->last;
  return true;
}

// Call once a frame. frame_ticks is the caller's own measure and feeds the frame average, while
// the root node is timed here by separate clock readings.
void CpuUsage::frame_end(u64 frame_ticks) {
  if (state_ != 1) return;
  u64 now;
  read_clock(now);
  stop_timing(tree_.root(), now);

  const u64 clock = frame_clock_ms();
  // The clock is the wrapping millisecond clock: compare 32-bit differences.
  if (u32(clock - window_start_) >= kWindowMs) {
    // Guards the divisions by n. The window start still moves on below when no frame was counted.
    if (frames_ > 0) {
      const u64 n = u64(frames_);
      for (i32 s = 1; s <= count_; ++s) {
        average_[s] = window_[s] / n;
        window_[s] = 0;
      }
      frame_average_ = window_total_ / n;
      // The root is averaged apart from the walk. Its average is the whole against which
      // report_body shows the root's direct children.
      ProfileNode* root = tree_.root();
      root->average = root->total / n;
      root->total = 0;
      tree_.walk([n](ProfileNode* node, int) {
        node->average = node->total / n;
        node->total = 0;
      });
      frames_ = 0;
      window_total_ = 0;
    }
    window_start_ = clock;
  }

  // Counted after the window check, so the frame that closes a window adds its ticks to the next
  // window's frame average.
  ++frames_;
  // The slot at ring_pos_ belongs to the frame in progress. It is cleared before sections add to
  // it, which drops the record from 60 frames ago; after slot 59 comes slot 0.
  ring_pos_ = (ring_pos_ + 1) % kRingSize;
  for (i32 s = 0; s <= count_; ++s) {
    ring_totals_[size_t(s) * kRingSize + size_t(ring_pos_)] = 0;
    ring_counts_[size_t(s) * kRingSize + size_t(ring_pos_)] = 0;
  }

  window_total_ += frame_ticks;
  // A second reading keeps the bookkeeping above out of the root's next run.
  read_clock(now);
  start_timing(tree_.root(), now);
}

void CpuUsage::begin_section(i32 n) {
  if (state_ != 1 || !enabled_ || n < 1 || n > count_) return;
  // Entered before the clock is read, so the time spent finding the node is not charged to the
  // section.
  ProfileNode* node = tree_.enter(n);
  u64 now;
  read_clock(now);
  start_timing(node, now);
  // Only the outermost begin sets the start. Begins at 100 and 150 with ends at 180 and 300 record
  // one run of 200 ticks, not two overlapping ones.
  if (depth_[n] == 0) start_[n] = now;
  ++depth_[n];
}

void CpuUsage::end_section(i32 n) {
  if (state_ != 1 || !enabled_ || n < 1 || n > count_) return;
  u64 now;
  read_clock(now);
  // An end without its begin changes nothing.
  if (depth_[n] == 0) return;
  if (--depth_[n] == 0) {
    last_[n] = now - start_[n];
    window_[n] += last_[n];
    // The whole run goes to the frame in which the outermost end falls, even if it began in an
    // earlier one.
    const size_t slot = size_t(n) * kRingSize + size_t(ring_pos_);
    ring_totals_[slot] += last_[n];
    ++ring_counts_[slot];
  }
  ProfileNode* current = tree_.current();
  // Ends must come in the reverse order of begins, since the node closed is the current one,
  // whatever n is. The root is left for frame_end to close.
  if (current && current != tree_.root() && stop_timing(current, now)) tree_.set_current(current->parent);
}

u64 CpuUsage::ring_total(i32 n, int slot) const {
  if (state_ != 1 || n < 0 || n > count_ || slot < 0 || slot >= kRingSize) return 0;
  // Each section has 60 slots in a row: section 2, slot 5 is element 125.
  return ring_totals_[size_t(n) * kRingSize + size_t(slot)];
}

u32 CpuUsage::ring_count(i32 n, int slot) const {
  if (state_ != 1 || n < 0 || n > count_ || slot < 0 || slot >= kRingSize) return 0;
  return ring_counts_[size_t(n) * kRingSize + size_t(slot)];
}

double CpuUsage::to_ms(u64 ticks) const { return frequency_ ? double(ticks) * 1000.0 / double(frequency_) : 0.0; }

// Shared by both reports. Tree lines show a share of the parent node's average, section lines a
// share of the frame average.
void CpuUsage::report_body(std::vector<std::string>& tree, std::vector<std::string>& sections,
                           std::string& average) const {
  tree_.walk([&](ProfileNode* node, int depth) {
    tree.push_back(profile_indent(depth) + share_text(node->average, node->parent->average) + " [" +
                   real_text(to_ms(node->average), 1) + " ms] " + names_.get(node->section));
  });
  for (i32 s = 1; s <= count_; ++s)
    sections.push_back(share_text(average_[s], frame_average_) + "\t[" + real_text(to_ms(average_[s]), 1) + " ms]\t" +
                       names_.get(s));
  const double frame_ms = to_ms(frame_average_);
  average = "Average frame time : " + real_text(frame_ms, 1) + " ms";
  // Below 1 ms the rate is left out, which also avoids dividing by 0 before the first averages
  // exist. 16 ms gives 62.5 fps.
  if (frame_ms >= 1.0) average += " (" + real_text(1000.0 / frame_ms, 1) + " fps)";
}

void CpuUsage::write_report(const char* file_name) const {
  File f;
  f.create(file_name);
  auto put = [&f](const std::string& s) { f.write(s.data(), u32(s.size())); };
  const std::string rule(40, '-');
  // The file has been created by now, so a profiler that is not running leaves a file holding just
  // the reason.
  if (state_ != 1 || !enabled_) {
    put(state_ != 1 ? "Not Inited\r\n" : "Not Enabled\r\n");
    return;
  }
  char time_text[32];
  Date::time_text(time_text, sizeof time_text, float(Date::now_minutes()), false, true);
  put(std::string("Date: ") + date.date_text(Date::today(), true, 0) + "  Time: " + time_text + "\r\n\r\n");

  std::vector<std::string> tree, sections;
  std::string average;
  report_body(tree, sections, average);
  for (const std::string& line : tree) put(line + "\r\n");
  put("\r\n" + rule + "\r\n\r\n");
  for (i32 s = 1; s <= count_; ++s) {
    // report_body starts at section 1, so section s is element s - 1.
    put(sections[size_t(s - 1)] + "\r\n");
    put("last records\n");
    for (int i = 0; i < kRingSize; ++i) {
      const size_t slot = size_t(s) * kRingSize + size_t(i);
      // Rows follow slot order, not age: the newest is at ring_pos_ and may still be filling.
      put(std::string(misc.format_int(i + 1, 1)) + "\t[" + real_text(to_ms(ring_totals_[slot]), 1) + "ms]\t" +
          std::to_string(ring_counts_[slot]) + "\n");
    }
  }
  put("\r\n" + average + "\r\n");
  put("\r\n" + rule + "\r\n\r\n");
  const DeviceFrameCounters counters = g_device_counters ? g_device_counters() : DeviceFrameCounters{};
  for (int i = 0; i < DeviceFrameCounters::kCount; ++i)
    put(std::string(kCounterLabels[i]) + std::to_string(counters.value[i]) + "\r\n");
  put("\r\n" + rule + "\r\n");
}

// Gives the same tree, section and average lines as the file, without the ring records and device
// counters.
int CpuUsage::report_lines(char* buffer, int width, int lines) const {
  std::vector<std::string> texts;
  if (state_ != 1) {
    texts.push_back("Not Inited");
  } else if (!enabled_) {
    texts.push_back("Not Enabled");
  } else {
    std::vector<std::string> sections;
    std::string average;
    report_body(texts, sections, average);
    texts.push_back(std::string(40, '-'));
    texts.insert(texts.end(), sections.begin(), sections.end());
    texts.push_back(average);
  }
  return profile_report_lines(buffer, width, lines, texts);
}
