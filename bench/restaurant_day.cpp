// A restaurant day on the demo city: the sandbox start on Harbourton, The
// Copper Pot and 49 more restaurants of its building furnished from its
// layout file beside Harbourton's streets, each with two chefs, a captain,
// a waiter, a kitchen porter and a receptionist, the start recipes on the
// menu and open from 06:00 to 24:00; the visitors' scale set so that about
// 30 customers are inside each in the open hours. The Copper Pot is shown,
// the others run sampled. One game day runs through the shell's frame
// update (Sys::update_frame) at game speed 1 and 60 frames a second.
// Measured, on the main thread's CPU clock:
// - simulated time against CPU time (aim at least 8x real time);
// - CPU ms per simulated minute over the day and in the busiest hour, and
//   the shares of the visitor generation, the restaurants' own steps, the
//   customers, chefs, captains, service staff, pedestrians and cars, from
//   a sampling profiler on the same clock;
// - the cost per unit with 10 restaurants against 50 over the same hours
//   (aim at most 1.5x) and those hours at 500 updates a second, the
//   shell's own loop.
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <signal.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench_main.h"
#include "support/demo_restaurant_data.h"
#include "support/restaurant_city.h"
#include "game/game_clock.h"
#include "game/tables/game_play_res.h"
#include "support/demo_day.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/city_types.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/firm_file.h"
#include "world/traffic/road_piece.h"
#include "world/traffic/road_piece_array.h"
#include "world/traffic/visitor.h"
#include "world/traffic/walker.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_captain.h"
#include "world/unit/unit_chef.h"
#include "world/unit/unit_customer.h"
#include "world/unit/unit_types.h"
#include "world/staff/unit_porter.h"
#include "world/staff/unit_receptionist.h"
#include "world/staff/unit_server.h"

namespace {

using kvtest::DemoDay;

constexpr u32 kSeed = 20090101;
constexpr i32 kRestaurants = 50, kFewRestaurants = 10;
using kvbench::kOpen;
using kvbench::kStaff;
// The hours the 10- and 50-restaurant runs and the 500-updates run are
// compared over: from 12:00, after an hour's filling from 11:00.
constexpr i32 kWindowStart = 12 * 60, kWindowMinutes = 120, kFillMinutes = 60;
constexpr double kAim = 8.0, kSpreadAim = 1.5;
constexpr size_t kProfileTop = 25;  // functions a profile lists, by self and by total

double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// ---- the shares: a sampling profiler on the main thread's CPU clock ----

enum Share : u8 {
  kOther,
  kGeneration,
  kRestaurantSteps,
  kCustomers,
  kChefs,
  kCaptains,
  kServiceStaff,
  kPedestrians,
  kCars,
  kShareCount
};
constexpr const char* kShareNames[kShareCount] = {"other (shell, panels, city, lights, clock)",
                                                  "visitor generation",
                                                  "restaurants' own steps",
                                                  "customers",
                                                  "chefs",
                                                  "captains",
                                                  "service staff (waiters, porters, receptionists)",
                                                  "pedestrians (walkers, departures)",
                                                  "cars"};

// The class of the unit being processed, set by the unit classes below.
volatile sig_atomic_t unit_share = kOther;

template <class Base, Share kShare>
class Timed final : public Base {
 public:
  void process_class() override {
    unit_share = kShare;
    Base::process_class();
  }
  void post_process() override {
    Base::post_process();
    unit_share = kOther;
  }
};

template <class C, Share kShare>
void timed_class(i32 type) {
  register_unit_class(type, [] { return static_cast<Unit*>(new Timed<C, kShare>); });
}

class Sampler {
 public:
  static constexpr int kDepth = 40;
  static constexpr size_t kMaxSamples = 120000;
  static constexpr long kPeriodNs = 4000000;  // 250 a CPU second

  void start() {
    frames_.assign(kMaxSamples * kDepth, nullptr);
    pc_.assign(kMaxSamples, nullptr);
    depth_.assign(kMaxSamples, 0);
    unit_.assign(kMaxSamples, 0);
    count_ = 0;
    void* warm[4];
    backtrace(warm, 4);  // loads the unwinder outside the handler
    self_ = this;
    struct sigaction sa {};
    sa.sa_sigaction = [](int, siginfo_t*, void* context) { self_->take(context); };
    sa.sa_flags = SA_SIGINFO | SA_RESTART;
    sigaction(SIGPROF, &sa, nullptr);
    sigevent ev{};
    ev.sigev_notify = SIGEV_THREAD_ID;
    ev.sigev_signo = SIGPROF;
    ev._sigev_un._tid = pid_t(syscall(SYS_gettid));
    if (timer_create(CLOCK_THREAD_CPUTIME_ID, &ev, &timer_) != 0) return;
    itimerspec period{};
    period.it_interval.tv_nsec = period.it_value.tv_nsec = kPeriodNs;
    timer_settime(timer_, 0, &period, nullptr);
    running_ = true;
  }
  void stop() {
    if (!running_) return;
    timer_delete(timer_);
    signal(SIGPROF, SIG_IGN);
    running_ = false;
  }
  size_t samples() const { return count_; }

  // Each sample's share: the unit class for a sample inside a unit's
  // step, else the first of the measured loops on its stack.
  std::vector<size_t> shares() {
    std::vector<size_t> out(kShareCount, 0);
    for (size_t s = 0; s < count_; ++s) {
      Share share = kOther;
      for (int d = 0; d < depth_[s] && share == kOther; ++d) {
        const i32 root = root_of(frames_[s * kDepth + size_t(d)]);
        if (root < 0) continue;
        share = root == kCustomers ? Share(unit_[s] ? unit_[s] : u8(kRestaurantSteps)) : Share(root);
      }
      ++out[share];
    }
    return out;
  }

  // The functions the samples fall in (self) and pass through (total),
  // `top` of each, by the nearest exported symbol: the profile that comes
  // with a figure short of its aim.
  void print_profile(const char* what, size_t top) {
    if (!count_) return;
    std::map<std::string, size_t> self, total;
    for (size_t s = 0; s < count_; ++s) {
      void* const* frames = &frames_[s * kDepth];
      const int depth = depth_[s];
      // The handler's own frames come before the interrupted one.
      int first = 0;
      while (first < depth && pc_[s] && frames[first] != pc_[s]) ++first;
      if (first == depth) first = 0;
      ++self[label(pc_[s] ? pc_[s] : frames[first])];
      std::set<std::string> seen;
      for (int d = first; d < depth; ++d) seen.insert(label(frames[d]));
      for (const std::string& n : seen) ++total[n];
    }
    std::printf("  profile of %s (%zu samples at %ld a CPU second):\n", what, size_t(count_), 1000000000L / kPeriodNs);
    for (const auto* table : {&self, &total}) {
      std::vector<std::pair<size_t, std::string>> ranked;
      for (const auto& [name, n] : *table) ranked.emplace_back(n, name);
      std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
      std::printf("    %s:\n", table == &self ? "self" : "total");
      for (size_t i = 0; i < ranked.size() && i < top; ++i)
        std::printf("      %5.1f %%  %.110s\n", 100.0 * double(ranked[i].first) / double(count_),
                    ranked[i].second.c_str());
    }
  }

 private:
  void take(void* context) {
    if (count_ >= kMaxSamples) return;
#if defined(__x86_64__)
    pc_[count_] = reinterpret_cast<void*>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#else
    (void)context;
#endif
    depth_[count_] = u8(backtrace(&frames_[count_ * kDepth], kDepth));
    unit_[count_] = u8(unit_share);
    count_ = count_ + 1;
  }

  // The measured loop a return address lies in, -1 for none; a unit's
  // step answers kCustomers, to be read as the sample's unit class.
  i32 root_of(void* address) {
    const auto found = roots_.find(address);
    if (found != roots_.end()) return found->second;
    i32 root = -1;
    if (const std::string& text = name_of(address); !text.empty()) {
      const struct {
        const char* name;
        Share share;
      } loops[] = {
          {"VisitorArray::process_visitors_generate_walker", kGeneration},
          {"Unit::process()", kCustomers},
          {"FirmArray::process", kRestaurantSteps},
          {"WalkerArray::process", kPedestrians},
          {"VisitorArray::process_visitors_leave_walker_emitter", kPedestrians},
          {"CarArray::process", kCars},
      };
      for (const auto& l : loops)
        if (text.rfind(l.name, 0) == 0) root = l.share;
    }
    roots_[address] = root;
    return root;
  }

  // The demangled name of the exported function holding `address`; "" for
  // none.
  const std::string& name_of(void* address) {
    const auto found = names_.find(address);
    if (found != names_.end()) return found->second;
    std::string text;
    Dl_info info{};
    if (dladdr(address, &info) && info.dli_sname) {
      int status = 0;
      char* name = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
      text = status == 0 && name ? name : info.dli_sname;
      std::free(name);
    }
    return names_.emplace(address, text).first->second;
  }

  std::string label(void* address) {
    const std::string& name = name_of(address);
    return name.empty() ? "(a file-local function)" : name;
  }

  static inline Sampler* self_ = nullptr;
  std::vector<void*> frames_, pc_;
  std::vector<u8> depth_, unit_;
  std::unordered_map<void*, std::string> names_;
  volatile size_t count_ = 0;
  timer_t timer_{};
  bool running_ = false;
  std::unordered_map<void*, i32> roots_;
};

// ---- the world ----

// The working folder: the demo data with its own maps (see main).
std::filesystem::path work_dir;

// Ends the program with a failure, its folder removed: the world stays up,
// so nothing of it is torn down on the way out.
[[noreturn]] void give_up(const std::string& why) {
  std::fprintf(stderr, "restaurant day: %s\n", why.c_str());
  std::error_code ec;
  std::filesystem::remove_all(work_dir, ec);
  std::fflush(nullptr);
  std::_Exit(1);
}

// ---- one run ----

struct Run {
  double cpu_ms = 0, sim_seconds = 0, game_minutes = 0;
  i64 frames = 0;
  double hour_cpu_ms[24] = {}, hour_minutes[24] = {};
  double inside_sum = 0, units_sum = 0;  // over the samples in the open hours
  double walkers_sum = 0, cars_sum = 0;
  i32 walkers_peak = 0;
  i32 arrivals = 0;  // the most the restaurants counted in the day
  i32 hour_walkers[24] = {};
  i32 inside_samples = 0, inside_peak = 0;
  i32 restaurants = 0;
  std::vector<size_t> shares;
  size_t samples = 0;

  double ratio() const { return cpu_ms > 0 ? sim_seconds * 1000.0 / cpu_ms : 0; }
  double per_minute() const { return game_minutes > 0 ? cpu_ms / game_minutes : 0; }
  double mean_inside() const { return inside_samples ? inside_sum / inside_samples : 0; }
  double mean_units() const { return inside_samples ? units_sum / inside_samples : 0; }
  // CPU microseconds per game minute and live unit.
  double per_unit() const { return mean_units() > 0 ? per_minute() * 1000.0 / mean_units() : 0; }
};

i32 customers_inside(const std::vector<Firm*>& firms) {
  i32 n = 0;
  for (const Firm* f : firms)
    for (i32 i = f->unit_count(); i >= 1; --i)
      if (UnitCustomer::of(f->get_unit(i))) ++n;
  return n;
}

// The world of `restaurants` restaurants from a new start at `from`
// (minute of the day).
std::vector<Firm*> start_world(DemoDay& day, i32 restaurants, i32 from) {
  std::string error;
  std::vector<Firm*> firms = kvbench::start_restaurant_city(day, kSeed, restaurants, from, error);
  if (!error.empty()) give_up(error);
  return firms;
}

// Frames of 60 a second (17, 17, 16 ms), or of `ms` each, for `minutes`
// game minutes or to the day's close: the CPU time by game hour, the
// customers inside and the live units once a game minute.
Run run_frames(DemoDay& day, const std::vector<Firm*>& firms, double minutes, u32 ms, Sampler* sampler = nullptr) {
  Run run;
  run.restaurants = i32(firms.size());
  const double first = day.game_minutes(), end = first + minutes;
  double sampled = std::floor(first);
  i32 hour = i32(game_clock.minute / 60);
  // The sampler's buffers are made before the clock starts.
  if (sampler) sampler->start();
  double hour_cpu = thread_cpu_ms(), hour_minute = first;
  const double start = hour_cpu;
  while (day.game_minutes() < end && !day.over()) {
    const u32 step = ms ? ms : (day.frames % 3 == 2 ? 16u : 17u);
    day.frame(step);
    ++run.frames;
    run.sim_seconds += step / 1000.0;
    const double now_minute = day.over() ? std::ceil(day.game_minutes() / 1440.0) * 1440.0 : day.game_minutes();
    const i32 h = day.over() ? 24 : i32(game_clock.minute / 60);
    if (h != hour) {
      const double now = thread_cpu_ms();
      run.hour_cpu_ms[std::clamp(hour, 0, 23)] += now - hour_cpu;
      run.hour_minutes[std::clamp(hour, 0, 23)] += now_minute - hour_minute;
      hour_cpu = now, hour_minute = now_minute, hour = h;
    }
    if (std::floor(day.game_minutes()) > sampled && !day.over()) {
      sampled = std::floor(day.game_minutes());
      const i32 inside = customers_inside(firms);
      const City& c = *city_array[day.city];
      const i32 walkers = i32(c.walkers.size());
      if (game_clock.minute >= kOpen) {
        run.inside_sum += inside, run.units_sum += unit_array.live_count();
        run.walkers_sum += walkers, run.cars_sum += c.get_car_count();
        ++run.inside_samples;
      }
      run.inside_peak = std::max(run.inside_peak, inside);
      i32 arrived = 0;
      for (const Firm* f : firms) arrived += f->visitors_today;
      run.arrivals = std::max(run.arrivals, arrived);
      run.walkers_peak = std::max(run.walkers_peak, walkers);
      run.hour_walkers[std::clamp(i32(game_clock.minute / 60), 0, 23)] = walkers;
    }
  }
  const double now = thread_cpu_ms();
  if (sampler) {
    sampler->stop();
    run.shares = sampler->shares();
    run.samples = sampler->samples();
  }
  if (hour < 24) {
    run.hour_cpu_ms[std::clamp(hour, 0, 23)] += now - hour_cpu;
    run.hour_minutes[std::clamp(hour, 0, 23)] += day.game_minutes() - hour_minute;
  }
  run.cpu_ms = now - start;
  run.game_minutes = (day.over() ? std::ceil(first / 1440.0 + 1e-9) * 1440.0 : day.game_minutes()) - first;
  return run;
}

void print_run(const char* what, const Run& r) {
  std::printf(
      "  %-44s %3d restaurants %8lld frames %8.0f s simulated %9.0f ms CPU = %6.1fx real time, %7.3f ms "
      "a game minute, %6.2f us a unit and game minute (%.0f units)\n",
      what, r.restaurants, static_cast<long long>(r.frames), r.sim_seconds, r.cpu_ms, r.ratio(), r.per_minute(),
      r.per_unit(), r.mean_units());
}

void print_shares(const char* what, const Run& r) {
  if (!r.samples) return;
  std::printf("  shares of %s CPU time (%zu samples):\n", what, r.samples);
  for (i32 s = 0; s < kShareCount; ++s)
    std::printf("    %-50s %5.1f %%\n", kShareNames[s], 100.0 * double(r.shares[size_t(s)]) / double(r.samples));
}

// The hours from 11:00: an hour's filling at 60 frames a second, then the
// measured hours at `ms` a frame (0: 60 a second).
Run window_run(DemoDay& day, i32 restaurants, double fill, double minutes, u32 ms, Sampler* sampler = nullptr) {
  const std::vector<Firm*> firms = start_world(day, restaurants, kWindowStart - i32(fill));
  run_frames(day, firms, fill, 0);
  Run r = run_frames(day, firms, minutes, ms, sampler);
  day.stop();
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  install_seams();
  benchmark::AddCustomContext("measures", "one game day of 50 restaurants through the shell's frame update");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const bool smoke = kvbench::smoke();
  // The benchmarks share one data folder, and one that loads a city
  // without its road table leaves a road cache of no roads there.
  work_dir = kvbench::enter_demo_map_dir("kv-restaurant-day");
  if (!DemoDay::bring_up()) give_up(DemoDay::bring_up_error);
  timed_class<UnitCustomer, kCustomers>(kUnitCustomer);
  timed_class<UnitChef, kChefs>(kUnitChef);
  timed_class<UnitCaptain, kCaptains>(kUnitCaptain);
  timed_class<UnitServer, kServiceStaff>(kUnitServer);
  timed_class<UnitPorter, kServiceStaff>(kUnitPorter);
  timed_class<UnitReceptionist, kServiceStaff>(kUnitReceptionist);
  if (const std::string error = kvbench::set_demand_constants(); !error.empty()) give_up(error);

  DemoDay day;
  const i32 many = smoke ? 3 : kRestaurants, few = smoke ? 2 : kFewRestaurants;
  const double fill = smoke ? 2 : kFillMinutes, window = smoke ? 3 : kWindowMinutes;

  // The day: from midnight to the next midnight's close.
  Run whole;
  Sampler day_sampler;
  {
    const std::vector<Firm*> firms = start_world(day, many, smoke ? kWindowStart : 0);
    std::printf("restaurant day: %zu restaurants of The Copper Pot's building, %zu staff, on Harbourton\n",
                firms.size(), firms.size() * std::size(kStaff));
    kvbench::expect_setup("the restaurants", double(firms.size()), many);
    whole = run_frames(day, firms, smoke ? 10 : 2 * GameClock::kDayMinutes, 0, &day_sampler);
    day.stop();
  }
  std::printf("\n");
  print_run("the day at 60 frames a second", whole);
  std::printf("  customers inside over the open hours: mean %.0f (%.1f a restaurant), peak %d\n", whole.mean_inside(),
              whole.mean_inside() / std::max(1, whole.restaurants), whole.inside_peak);
  std::printf("  parties arrived in the day: %d (%.1f a restaurant)\n", whole.arrivals,
              double(whole.arrivals) / std::max(1, whole.restaurants));
  std::printf("  pedestrians over the open hours: mean %.0f, peak %d; cars: mean %.0f\n",
              whole.inside_samples ? whole.walkers_sum / whole.inside_samples : 0, whole.walkers_peak,
              whole.inside_samples ? whole.cars_sum / whole.inside_samples : 0);
  std::printf("  pedestrians by hour:");
  for (i32 h = 0; h < 24; ++h)
    if (whole.hour_minutes[h] > 0) std::printf(" %02d:%d", h, whole.hour_walkers[h]);
  std::printf("\n");
  std::printf("  real-time ratio %.1fx against the aim of at least %.0fx: %s\n", whole.ratio(), kAim,
              whole.ratio() >= kAim ? "met" : "SHORT");
  i32 busiest = 0;
  for (i32 h = 0; h < 24; ++h)
    if (whole.hour_cpu_ms[h] > whole.hour_cpu_ms[busiest]) busiest = h;
  if (whole.hour_minutes[busiest] > 0)
    std::printf("  busiest hour %02d:00: %.3f ms a game minute (the day %.3f)\n", busiest,
                whole.hour_cpu_ms[busiest] / whole.hour_minutes[busiest], whole.per_minute());
  std::printf("  ms a game minute by hour:");
  for (i32 h = 0; h < 24; ++h)
    if (whole.hour_minutes[h] > 0) std::printf(" %02d:%.2f", h, whole.hour_cpu_ms[h] / whole.hour_minutes[h]);
  std::printf("\n");
  print_shares("the day's", whole);
  // The smoke run prints the profile too, to keep it working.
  if (whole.ratio() < kAim || smoke) day_sampler.print_profile("the day", kProfileTop);

  // The same hours with fewer restaurants, and at the shell's own rate.
  std::printf("\n  %.0f game minutes from %02d:00 after %.0f minutes' filling:\n", window, kWindowStart / 60, fill);
  const Run small = window_run(day, few, fill, window, 0);
  Sampler large_sampler;
  const Run large = window_run(day, many, fill, window, 0, &large_sampler);
  print_run("60 frames a second", small);
  print_run("60 frames a second", large);
  const double spread = small.per_unit() > 0 ? large.per_unit() / small.per_unit() : 0;
  std::printf("  cost per unit, %d / %d restaurants: %.2f against the aim of at most %.1f: %s\n", many, few, spread,
              kSpreadAim, spread <= kSpreadAim ? "met" : "SHORT");
  if (spread > kSpreadAim) large_sampler.print_profile("the larger run's hours", kProfileTop);
  Sampler sampler;
  const Run fast = window_run(day, many, fill, window, 2, &sampler);
  print_run("500 updates a second", fast);
  if (large.per_minute() > 0)
    std::printf("  500 updates a second against 60 frames: %.2fx the CPU a game minute\n",
                fast.per_minute() / large.per_minute());
  print_shares("the 500 updates' hours'", fast);
  // The shell's own loop has no aim of its own; below the day's it shows
  // where the time goes.
  if (fast.ratio() < kAim) sampler.print_profile("the 500 updates' hours", kProfileTop);
  DemoDay::bring_down();
  std::error_code ec;
  std::filesystem::remove_all(work_dir, ec);
  return kvbench::exit_status();
}
