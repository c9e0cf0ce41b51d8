// The random-input soak: the program entry from the title on a copy of the
// built demo data, time from the wait hook, and a random player's pointer,
// buttons, wheel and keys fed through the platform's input feed, frame by
// frame, for a given time; the program starts again when the player leaves
// it. A fatal report, a fault, a sanitizer report, a frame over 2 s or no
// frame for 10 s fails the run and prints the seed and the last 200 inputs.
//
//   KV_SOAK_SECONDS=120          how long to play (ctest's e2e_soak)
//   KV_SOAK_SEED=N               the seed (else one from the clock, printed)
//   KV_SOAK_FRAMES=N             stop after N frames: replays a failure
//
// Frame times are the main thread's processor time, so that a busy machine
// does not fail a frame; a wait that never ends is caught on the wall clock.
// A frame under the game's wait cursor is a designed wait (a load).
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bitset>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/mouse.h"
#include "app/program_entry.h"
#include "app/seams/crash_seam.h"
#include "app/seams/panel_seam.h"
#include "app/sys.h"
#include "core/err.h"
#include "core/game_config.h"
#include "core/misc.h"
#include "core/save_folder.h"
#include "game/game.h"
#include "gfx/sys3d.h"
#include "gfx/video_config.h"
#include "platform/crash_guard.h"
#include "platform/input/input_feed.h"
#include "platform/message_box.h"
#include "platform/messages.h"
#include "platform/timer.h"
#include "play/panels/bars/bot_bar_in.h"
#include "play/panels/bars/top_bar.h"
#include "play/panels/bars/tutor_in.h"
#include "play/panels/manage/advent_in.h"
#include "play/minigame/cc_panels.h"
#include "play/minigame/cc_reg_in.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/sand_box_p.h"
#include "play/panels/menus/sel_cmp.h"
#include "play/panels/player_flow.h"
#include "soak_player.h"
#include "support/demo_city.h"
#include "support/test_support.h"
#include "ui/pop_up_win.h"
#include "ui/seams/ui_help_seam.h"
#include "view/city_view.h"
#include "wiring.h"

// The sanitizers' runtime, when the program has one: called before it ends
// the process on a report.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));
// Its stack printer names the functions (backtrace alone gives addresses).
extern "C" void __sanitizer_print_stack_trace() __attribute__((weak));

namespace {

// A frame's processor time, the processor time without a frame that is
// stuck, and the wall time without one (a main thread blocked in a wait
// uses no processor time).
struct SoakLimits {
  double frame, stuck, blocked_wall;
};
constexpr SoakLimits kSoakLimits{2.0, 10.0, 60.0};
constexpr int kSoakFailCode = 3;
constexpr u64 kSoakHousekeepingFrames = 2000;
// A long run says how far it is every so often.
constexpr double kSoakProgressSeconds = 600;

constexpr const char* kSoakScreenNames[] = {
    "main_menu",
    "select_campaign_panel",
    "recipe_menu_interface",
    "food_menu_interface",
    "game_option_menu",
    "beverage_panel",
    "chef_assignment_panel",
    "supplier_panel",
    "chef_panel",
    "customer_panel",
    "performance_panel",
    "interior_panel",
    "win_lose_screen",
    "mini_map",
    "restaurant_panel",
    "adventure_panel",
    "end_of_month_report",
    "recipe_research_report",
    "option_menu",
    "close_firm_panel",
    "tips_panel",
    "report_panel",
    "report_management_panel",
    "report_list_panel",
    "report_report_panel",
    "report_goal_panel",
    "building_resturant_rename_panel",
    "building_resturant_building_detail_panel",
    "building_resturant_independent_panel",
    "building_resturant_franchise_panel",
    "upgrade_exterior_panel",
    "buy_ingredients_panel",
    "message_panel",
    "tutorial_panel",
    "item_detail_panel",
    "perf_detail_panel",
    "cook_cont_reg_panel",
    "cook_cont_cs_panel",
    "cook_cont_score_broad",
    "cook_cont_win_lose_panel",
    "cc_mini_game1_panel",
    "cc_mini_game2_panel",
    "cc_mini_game3_panel",
    "cc_mini_game4_panel",
    "cc_mini_game5_panel",
    "tile_game",
    "tile_game_panel",
    "sand_box_panel",
    "credits_screen",
    "offer_favor_food_panel",
    "customer_dialog_panel",
    "customer_dialog_select_chef_panel",
    "bot_menu_bar",
};
static_assert(sizeof kSoakScreenNames / sizeof kSoakScreenNames[0] == panel_step::count);

double soak_thread_seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// What the run has done, and what a failure prints.
struct SoakRun {
  u64 seed = 0;
  u64 frame_limit = 0;  // 0: by time
  double seconds = 0;
  std::chrono::steady_clock::time_point started;
  double next_progress = kSoakProgressSeconds;

  soak::RandomPlayer player{0};
  std::mutex log_lock;
  soak::InputLog log{200};
  std::atomic<u64> frame{0};
  u32 session = 0;
  bool session_started = false;
  bool ending = false;
  u32 seen_presents = 0;
  u32 clock = 100000;

  std::vector<soak::Area> painted, targets;
  std::bitset<panel_step::count> screens, session_screens;
  u64 last_new_screen = 0;  // the frame a screen new to the session showed
  std::bitset<8> view_modes;
  // This run of the program has been inside a restaurant / at a place; the
  // runs of the program that did.
  bool session_inside = false, session_at_place = false;
  u32 sessions_inside = 0, sessions_at_place = 0;
  u64 boxes = 0;
  std::vector<std::string> box_texts;  // the first few different ones

  // The watchdog's view.
  pthread_t main_thread{};
  std::atomic<bool> watching{false};
  std::atomic<bool> stop{false};
  // The watchdog's looks at the main thread so far (its tests wait on them).
  std::atomic<u64> watch_looks{0};
  double longest_frame = 0;
};

SoakRun soak_run;

void soak_print_inputs() {
  std::unique_lock<std::mutex> hold(soak_run.log_lock, std::defer_lock);
  for (int i = 0; i < 50 && !hold.try_lock(); ++i) usleep(2000);
  std::fprintf(stderr, "soak: the last %zu of %llu inputs:\n%s", soak_run.log.last().size(),
               static_cast<unsigned long long>(soak_run.log.total()), soak_run.log.text().c_str());
}

// Says why the run failed and how to replay it.
void soak_report_failure(const char* why) {
  const unsigned long long f = soak_run.frame.load();
  std::fprintf(stderr,
               "soak: FAILED: %s\nsoak: seed %llu, program run %u, frame %llu\n"
               "soak: replay: KV_SOAK_SEED=%llu KV_SOAK_FRAMES=%llu build/test_e2e --gtest_filter=Soak.*\n",
               why, static_cast<unsigned long long>(soak_run.seed), soak_run.session, f,
               static_cast<unsigned long long>(soak_run.seed), f + 1);
  soak_print_inputs();
  std::fflush(stderr);
}

// The process ends at once, past the test program's own clean-up: the
// copy of the demo data goes here.
[[noreturn]] void soak_end(int code) {
  std::error_code ec;
  std::filesystem::remove_all(kvtest::work_dir(), ec);
  std::_Exit(code);
}

// The first failure ends the run; the main thread, still playing while the
// watchdog reports and the data goes, may fail on the missing files: that
// second failure says nothing.
[[noreturn]] void soak_fail(const char* why) {
  static std::atomic<bool> failing{false};
  if (failing.exchange(true))
    for (;;) pause();
  soak_report_failure(why);
  soak_end(kSoakFailCode);
}

void soak_fatal_report(const char* text) {
  const std::string why = std::string("a fatal report: ") + (text ? text : "");
  soak_fail(why.c_str());
}

void soak_sanitizer_death() { soak_report_failure("a sanitizer report (above)"); }

#if defined(__SANITIZE_THREAD__)
constexpr bool kSoakThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kSoakThreadSanitizer = true;
#else
constexpr bool kSoakThreadSanitizer = false;
#endif
#else
constexpr bool kSoakThreadSanitizer = false;
#endif

// The main thread's stack, on request of the watchdog. The thread
// sanitizer's stack printer reads the symbols through malloc, which a
// signal handler must not call: under it the plain unwinder prints
// addresses (loaded beforehand, see soak_watch).
void soak_print_stack(int) {
  static const char kHead[] = "soak: the main thread's stack:\n";
  ssize_t ignored = write(2, kHead, sizeof kHead - 1);
  (void)ignored;
  if (__sanitizer_print_stack_trace && !kSoakThreadSanitizer) {
    __sanitizer_print_stack_trace();
    return;
  }
  void* frames[64];
  backtrace_symbols_fd(frames, backtrace(frames, 64), 2);
}

extern "C" char** environ;

// Every thread's stack, the driver's too, from a debugger attached to this
// process for a moment; false where none could be run. The process stops
// while it is attached, so a hung debugger is ended on its own clock.
bool soak_print_all_stacks() {
  const std::string pid = std::to_string(getpid());
  const char* argv[] = {"timeout", "-k",
                        "10",      "120",
                        "gdb",     "-batch",
                        "-nx",     "-q",
                        "-iex",    "set debuginfod enabled off",
                        "-ex",     "set pagination off",
                        "-ex",     "info threads",
                        "-ex",     "thread apply all bt",
                        "-p",      pid.c_str(),
                        nullptr};
  posix_spawn_file_actions_t io;
  posix_spawn_file_actions_init(&io);
  posix_spawn_file_actions_adddup2(&io, 2, 1);
  std::fprintf(stderr, "soak: every thread's stack:\n");
  std::fflush(stderr);
  pid_t child = -1;
  const int spawned = posix_spawnp(&child, "timeout", &io, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&io);
  if (spawned != 0) return false;
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  std::fprintf(stderr, "soak: end of the threads' stacks\n");
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The machine's state beside the stacks: each thread's scheduler state (D:
// waiting on the disk, a page of code or data read back in) and the
// system's stall figures, telling a machine that starves the process from
// threads that wait on each other.
void soak_print_machine_state() {
  std::string text = "soak: the threads' states (name state processor-ticks):\n";
  std::error_code ec;
  for (const auto& t : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    std::FILE* f = std::fopen((t.path() / "stat").c_str(), "r");
    if (!f) continue;
    char line[1024] = {};
    const size_t n = std::fread(line, 1, sizeof line - 1, f);
    std::fclose(f);
    line[n] = 0;
    // "tid (name) state ... utime stime": the name may hold spaces.
    const char* close = std::strrchr(line, ')');
    const char* open = std::strchr(line, '(');
    if (!close || !open) continue;
    char state = 0;
    unsigned long long fields[13] = {};
    if (std::sscanf(close + 2, "%c %llu %llu %llu %llu %llu %llu %llu %llu %llu %llu %llu %llu", &state, &fields[0],
                    &fields[1], &fields[2], &fields[3], &fields[4], &fields[5], &fields[6], &fields[7], &fields[8],
                    &fields[9], &fields[10], &fields[11]) < 13)
      continue;
    text += "  " + std::string(open + 1, close) + " " + state + " " + std::to_string(fields[10] + fields[11]) + "\n";
  }
  for (const char* kind : {"cpu", "memory", "io"}) {
    std::FILE* f = std::fopen((std::string("/proc/pressure/") + kind).c_str(), "r");
    if (!f) continue;
    char line[256];
    while (std::fgets(line, sizeof line, f)) text += std::string("soak: ") + kind + " pressure " + line;
    std::fclose(f);
  }
  std::fputs(text.c_str(), stderr);
}

// Every painted button with a help entry gives its area, then the help
// goes on to the game's own.
class SoakPaintedButtons final : public UiHelpSeam {
 public:
  explicit SoakPaintedButtons(UiHelpSeam& help) : help_(help) {}
  void set_help_code(i16 x1, i16 y1, i16 x2, i16 y2, const char* code, i16 x3, i16 y3) override {
    note(x1, y1, x2, y2, x3, y3);
    help_.set_help_code(x1, y1, x2, y2, code, x3, y3);
  }
  void set_help_text(i16 x1, i16 y1, i16 x2, i16 y2, const char* title, const char* text, i16 x3, i16 y3) override {
    note(x1, y1, x2, y2, x3, y3);
    help_.set_help_text(x1, y1, x2, y2, title, text, x3, y3);
  }

 private:
  static void note(i16 x1, i16 y1, i16 x2, i16 y2, i16 x3, i16 y3) {
    soak::Area a{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    if (x3 != -1 || y3 != -1) {  // a triangle: its bounds
      a = {std::min<i32>(a.x1, x3), std::min<i32>(a.y1, y3), std::max<i32>(a.x2, x3), std::max<i32>(a.y2, y3)};
    }
    if (a.x2 >= 0 && a.y2 >= 0 && a.x1 < soak::RandomPlayer::kWidth && a.y1 < soak::RandomPlayer::kHeight &&
        soak_run.painted.size() < 2000)
      soak_run.painted.push_back(a);
  }
  UiHelpSeam& help_;
};

// A fault in the guarded game fails the run with its report.
class SoakFaultReport final : public CrashSeam {
 public:
  explicit SoakFaultReport(CrashSeam& crash) : crash_(crash) {}
  void init() override { crash_.init(); }
  void report(const plat::ExceptionInfo& info, int, int) override {
    plat::write_crash_report(2, info);
    soak_fail("a fault in the game (its report above)");
  }

 private:
  CrashSeam& crash_;
};

void soak_feed(const soak::Input& input) {
  using soak::Input;
  switch (input.kind) {
    case Input::cursor: {
      const i32 dx = input.a - soak_run.player.x(), dy = input.b - soak_run.player.y();
      playerflow::point_at(input.a, input.b);
      plat::input_feed::mouse_move(dx ? dx : 1, dy ? dy : 1, soak_run.clock);
      if (!dx && !dy) plat::input_feed::mouse_move(-1, -1, soak_run.clock + 1);
      break;
    }
    case Input::button:
      plat::input_feed::mouse_button(input.a, input.b != 0, soak_run.clock);
      break;
    case Input::wheel:
      plat::input_feed::mouse_wheel(input.a * 120, soak_run.clock);
      break;
    case Input::key:
      plat::input_feed::key(u8(input.a), input.b != 0, soak_run.clock);
      break;
    case Input::close:
      plat::post_message(sys.window, plat::WM_CLOSE, 0, 0);
      break;
  }
}

bool soak_out_of_time() {
  if (soak_run.frame_limit) return soak_run.frame >= soak_run.frame_limit;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - soak_run.started).count() >= soak_run.seconds;
}

void soak_add_button(std::vector<soak::Area>& to, const Button2D& b) {
  if (b.visible && b.enabled && b.x2 > b.x1 && b.y2 > b.y1) to.push_back({b.x1, b.y1, b.x2, b.y2});
}

// The ways from the title into a game, one a run of the program in turn:
// campaign 2 (its adventure lists the arena), the sandbox (no adventure:
// its bar keeps that button shut) and campaign 1 (its intro stage is a
// place; then its first lesson locks the adventure).
enum class SoakRoute { campaign2, sandbox, campaign1 };
SoakRoute soak_route() { return SoakRoute((soak_run.session + 2) % 3); }

// A restaurant's storey and a place are seldom found by random clicks:
// until this run of the program has been there, the buttons on the way
// (the title's rows and the campaign book or the sandbox's pages; the top
// bar's next restaurant, which shows it inside; the adventure, a place's
// row, its Go, the contest's registration) are the player's errands.
std::vector<soak::Area> soak_errands() {
  std::vector<soak::Area> out;
  if (soak_run.session_inside && soak_run.session_at_place) return out;
  PanelSeam& panels = panel_seam();
  const SoakRoute route = soak_route();
  // Into a game first: the title's new-game or sandbox row.
  if (panels.visible(panel_step::main_menu) && main_menu.drop.phase == 0) {
    const i32 row = route == SoakRoute::sandbox ? MainMenu::sandbox : MainMenu::new_game;
    const i32 x = MainMenu::column_x(soak::RandomPlayer::kWidth) + 115;
    const i32 y = MainMenu::column_top(soak::RandomPlayer::kHeight) + 81 + 19 + 48 * row;
    out.push_back({x - 2, y - 2, x + 2, y + 2});
    return out;
  }
  if (panels.visible(panel_step::select_campaign_panel)) {
    if (select_campaign_panel.notice.is_open())
      soak_add_button(out, select_campaign_panel.notice.ok_button);
    else if (route != SoakRoute::sandbox)
      soak_add_button(
          out, route == SoakRoute::campaign1 ? select_campaign_panel.campaign1 : select_campaign_panel.campaign2);
    return out;
  }
  if (panels.visible(panel_step::sand_box_panel)) {
    soak_add_button(out, sand_box_panel.page == 1 ? sand_box_panel.next_button : sand_box_panel.play_button);
    return out;
  }
  if (!soak_run.session_at_place && panels.visible(panel_step::cook_cont_reg_panel)) {
    const CCRegIn& reg = cook_cont_reg_panel;
    soak_add_button(out, reg.refused ? reg.ok_button : reg.step == 1 ? reg.join_button : reg.enter_button);
    return out;
  }
  if (sys.view_mode != 3 || !game.ingame_ready) return out;
  // A lesson locks the bar until it ends: its steps' Next and Complete.
  if (panels.visible(panel_step::tutorial_panel)) {
    soak_add_button(out, tutorial_panel.button_next);
    soak_add_button(out, tutorial_panel.button_complete);
    if (!out.empty()) return out;
  }
  if (!soak_run.session_inside) soak_add_button(out, top_menu_bar.next_firm_button);
  if (!soak_run.session_at_place) {
    if (!adventure_panel.is_open()) {
      soak_add_button(out, bot_menu_bar.buttons[BotBarIn::adventure]);
    } else {
      const auto& rows = adventure_panel.place_rows;
      if (std::none_of(rows.begin(), rows.end(), [](const auto& r) { return r->button.pushed != 0; })) {
        for (const auto& row : rows) soak_add_button(out, row->button);
      } else {
        soak_add_button(out, adventure_panel.fly_button);
      }
    }
  }
  return out;
}

// Once a presented frame: the player's inputs for the next one.
void soak_on_frame() {
  if (!soak_run.session_started) {
    // The game seeds its random numbers from the clock at start: the seed
    // of the run instead, so that a replay plays the same game.
    misc.set_seed(u32(soak_run.seed) ^ (soak_run.session * 0x9E3779B9u));
    soak_run.session_started = true;
    soak_run.watching = true;
    soak_run.session_screens.reset();
    soak_run.session_inside = soak_run.session_at_place = false;
    soak_run.last_new_screen = soak_run.frame;
  }
  const u64 f = soak_run.frame.fetch_add(1) + 1;
  soak_run.targets.swap(soak_run.painted);
  soak_run.painted.clear();
  // Buttons without a help entry, and the areas a panel tests itself.
  std::vector<soak::Area> asked;
  for (const Mouse::AskedArea& a : mouse.asked_areas()) asked.push_back({a.x1, a.y1, a.x2, a.y2});
  soak::add_asked_areas(soak_run.targets, asked);
  const PopUpWin& popup = rt_popup_window[0];
  if (popup.is_open()) soak_run.targets.push_back({popup.x1, popup.y1, popup.x2, popup.y2});
  PanelSeam& panels = panel_seam();
  for (int s = 0; s < panel_step::count; ++s) {
    if (!panels.visible(s)) continue;
    soak_run.screens.set(size_t(s));
    if (!soak_run.session_screens.test(size_t(s)))
      soak_run.session_screens.set(size_t(s)), soak_run.last_new_screen = f;
  }
  if (sys.view_mode >= 0 && size_t(sys.view_mode) < soak_run.view_modes.size())
    soak_run.view_modes.set(size_t(sys.view_mode));
  if (!soak_run.session_inside && sys.view_mode == 3 && city_view.get_viewed_firm())
    soak_run.session_inside = true, ++soak_run.sessions_inside;
  if (!soak_run.session_at_place && sys.view_mode == 4) soak_run.session_at_place = true, ++soak_run.sessions_at_place;
  if (f % kSoakHousekeepingFrames == 0) {
    // Screenshots are the player's to take, not to keep for an hour.
    std::error_code ec;
    std::filesystem::remove_all("Screenshot", ec);
    const double played = std::chrono::duration<double>(std::chrono::steady_clock::now() - soak_run.started).count();
    if (played >= soak_run.next_progress) {
      soak_run.next_progress += kSoakProgressSeconds;
      std::printf("soak: %.0f s, program run %u, frame %llu, %llu inputs, %zu screens\n", played, soak_run.session,
                  static_cast<unsigned long long>(f), static_cast<unsigned long long>(soak_run.log.total()),
                  soak_run.screens.count());
      std::fflush(stdout);
    }
  }
  if (soak_run.ending) return;
  if (soak_out_of_time()) {
    soak_run.ending = true;
    plat::post_quit_message(0);
    return;
  }
  soak_run.player.set_errands(soak_errands());
  const std::vector<soak::Input> inputs = soak_run.player.step(f, soak_run.targets, f - soak_run.last_new_screen);
  for (const soak::Input& i : inputs) {
    {
      std::lock_guard<std::mutex> hold(soak_run.log_lock);
      soak_run.log.add(i);
    }
    soak_feed(i);
  }
}

// The game's quit and wait-cursor flags, as the watchdog sees them from
// beside the main thread: plain bytes of the game's records, which only the
// main thread writes. A stale look only moves the watchdog's verdict by a
// look, so it is a relaxed load, kept from the thread sanitizer, which
// would report it against those plain writes.
__attribute__((no_sanitize("thread"))) u8 soak_peek(const u8& flag) { return __atomic_load_n(&flag, __ATOMIC_RELAXED); }

// Frame times and stuck states, from beside the main thread.
void soak_watch(SoakLimits limits) {
  clockid_t main_clock{};
  if (pthread_getcpuclockid(soak_run.main_thread, &main_clock) != 0) return;
  // The unwinder loads its library at its first call: not in the handler.
  void* first[1];
  backtrace(first, 1);
  signal(SIGUSR2, soak_print_stack);
  u32 presents = sys3d.presents.load();
  double frame_start = soak_thread_seconds(main_clock);
  auto wall_start = std::chrono::steady_clock::now();
  bool stack_shown = false;  // of the frame that runs over its limit, while it runs
  // The game showed its wait cursor during the frame (a load, a new game):
  // a designed wait, held only to the stuck limit.
  bool designed_wait = false;
  while (!soak_run.stop) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const u32 now_presents = sys3d.presents.load();
    const double cpu = soak_thread_seconds(main_clock);
    const auto wall = std::chrono::steady_clock::now();
    // Outside a session (starting or ending the program) nothing is timed.
    if (!soak_run.watching || soak_peek(sys.quit)) {
      presents = now_presents, frame_start = cpu, wall_start = wall;
      continue;
    }
    designed_wait = designed_wait || soak_peek(game.wait_flag) != 0;
    soak_run.watch_looks.fetch_add(1);
    if (now_presents != presents) {
      const double took = cpu - frame_start;
      if (!designed_wait && took > soak_run.longest_frame) soak_run.longest_frame = took;
      if (!designed_wait && took > limits.frame) {
        char why[96];
        std::snprintf(why, sizeof why, "a frame took %.2f s of processor time", took);
        soak_fail(why);
      }
      presents = now_presents, frame_start = cpu, wall_start = wall;
      stack_shown = designed_wait = false;
      continue;
    }
    if (!stack_shown && !designed_wait && cpu - frame_start > limits.frame) {
      pthread_kill(soak_run.main_thread, SIGUSR2);
      stack_shown = true;
    }
    const double waited = std::chrono::duration<double>(wall - wall_start).count();
    if (cpu - frame_start > limits.stuck || waited > limits.blocked_wall) {
      soak_print_machine_state();
      if (!soak_print_all_stacks()) {
        pthread_kill(soak_run.main_thread, SIGUSR2);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
      }
      char why[128];
      std::snprintf(why, sizeof why, "stuck: no frame for %.1f s of processor time (%.1f s on the clock)",
                    cpu - frame_start, waited);
      soak_fail(why);
    }
  }
}

u64 soak_env_number(const char* name, u64 fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtoull(v, nullptr, 10) : fallback;
}

void soak_print_summary(u32 sessions) {
  std::string names;
  for (int s = 0; s < panel_step::count; ++s)
    if (soak_run.screens.test(size_t(s))) names += std::string(names.empty() ? "" : ", ") + kSoakScreenNames[s];
  std::string modes;
  for (size_t m = 0; m < soak_run.view_modes.size(); ++m)
    if (soak_run.view_modes.test(m)) modes += (modes.empty() ? "" : " ") + std::to_string(m);
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - soak_run.started).count();
  std::printf(
      "soak: seed %llu, %.0f s, %u program runs, %llu frames, %llu inputs, %llu message boxes, longest frame %.2f s\n"
      "soak: screens visited: %zu of %d (%s); view modes %s; inside a restaurant in %u, at a place in %u "
      "program runs\n",
      static_cast<unsigned long long>(soak_run.seed), took, sessions,
      static_cast<unsigned long long>(soak_run.frame.load()), static_cast<unsigned long long>(soak_run.log.total()),
      static_cast<unsigned long long>(soak_run.boxes), soak_run.longest_frame, soak_run.screens.count(),
      int(panel_step::count), names.c_str(), modes.c_str(), soak_run.sessions_inside, soak_run.sessions_at_place);
  std::printf("soak: input digest %016llx\n", static_cast<unsigned long long>(soak_run.log.digest()));
  for (const std::string& b : soak_run.box_texts) std::printf("soak: message box \"%s\"\n", b.c_str());
  std::fflush(stdout);
}

TEST(Soak, RandomInputFromTheTitle) {
  if (!std::getenv("KV_SOAK_SECONDS") && !std::getenv("KV_SOAK_FRAMES"))
    GTEST_SKIP() << "runs when KV_SOAK_SECONDS or KV_SOAK_FRAMES is set (ctest e2e_soak, make soak)";
  if (!kvtest::enter_demo_data("soak")) GTEST_SKIP() << "no demo data";
  soak_run.seed = soak_env_number("KV_SOAK_SEED", u64(std::time(nullptr)));
  soak_run.frame_limit = soak_env_number("KV_SOAK_FRAMES", 0);
  soak_run.seconds = double(soak_env_number("KV_SOAK_SECONDS", 0));
  soak_run.player = soak::RandomPlayer(soak_run.seed);
  std::printf("soak: seed %llu, %s %llu\n", static_cast<unsigned long long>(soak_run.seed),
              soak_run.frame_limit ? "frames" : "seconds",
              static_cast<unsigned long long>(soak_run.frame_limit ? soak_run.frame_limit : u64(soak_run.seconds)));
  std::fflush(stdout);

  install_seams();
  SoakPaintedButtons painted(ui_help_seam());
  install_ui_help_seam(painted);
  SoakFaultReport faults(crash_seam());
  install_crash_seam(faults);
  const Err::FatalHandler previous_fatal = Err::set_fatal_handler(soak_fatal_report);
  plat::MessageBoxResponder previous_boxes = plat::set_message_box_responder([](const plat::MessageBoxCall& call) {
    ++soak_run.boxes;
    const std::string said = call.title + ": " + call.text;
    if (soak_run.box_texts.size() < 8 &&
        std::find(soak_run.box_texts.begin(), soak_run.box_texts.end(), said) == soak_run.box_texts.end())
      soak_run.box_texts.push_back(said);
    return plat::default_answer(call.style);
  });
  if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(soak_sanitizer_death);

  init_save_folder(nullptr);
  video_config.set_defaults();
  video_config.windowed = 1;
  video_config.width = 1024;
  video_config.height = 768;
  ASSERT_EQ(video_config.save(), 1);
  game_config.reset();
  ASSERT_EQ(game_config.save(), 1);

  plat::set_time_source([] { return soak_run.clock; });
  plat::set_wait_hook([](u32 ms) {
    soak_run.clock += ms ? ms : 1;
    const u32 presents = sys3d.presents.load();
    if (presents == soak_run.seen_presents) return;
    soak_run.seen_presents = presents;
    soak_on_frame();
  });
  soak_run.main_thread = pthread_self();
  soak_run.started = std::chrono::steady_clock::now();
  std::thread watchdog(soak_watch, kSoakLimits);

  std::vector<char*> argv;
  std::string word = "kelvora";
  argv.push_back(word.data());
  u32 sessions = 0;
  while (!soak_run.ending) {
    ++sessions;
    soak_run.session = sessions;
    soak_run.session_started = false;
    // A fresh start, as a new process has it.
    sys.quit = 0;
    sys.close_request = 0;
    config_file_missing = 0;
    plat::input_feed::reset();
    const int code = program_main(1, argv.data());
    soak_run.watching = false;
    instance_mutex.release();
    if (code != 1) {
      const std::string why = "the program ended with " + std::to_string(code);
      soak_fail(why.c_str());
    }
    if (!soak_run.ending && soak_out_of_time()) break;
  }
  soak_run.stop = true;
  watchdog.join();
  plat::set_wait_hook({});
  plat::input_feed::reset();
  plat::set_message_box_responder(previous_boxes);
  Err::set_fatal_handler(previous_fatal);
  signal(SIGUSR2, SIG_DFL);
  soak_print_summary(sessions);
  // A report at the process's exit (the leak check) comes after the run's
  // log is gone: it stands alone, after the summary's seed.
  if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(nullptr);
}

// Spins the calling thread for that much of its processor time.
void soak_spin(double seconds) {
  const double until = soak_thread_seconds(CLOCK_THREAD_CPUTIME_ID) + seconds;
  while (soak_thread_seconds(CLOCK_THREAD_CPUTIME_ID) < until) {
  }
}

// Sleeps, costing the main thread no processor time, until the watchdog has
// looked `n` more times.
void soak_await_looks(u64 n) {
  const u64 until = soak_run.watch_looks.load() + n;
  while (soak_run.watch_looks.load() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The watchdog's two failures, each with the seed, the frame and the last
// inputs: a frame over its limit, and a main thread with no frame at all.
[[noreturn]] void watch_a_slow_main_thread(SoakLimits limits, bool then_present, bool under_wait_cursor = false) {
  soak_run.seed = 42;
  soak_run.frame = 6;
  soak_run.log.add({7, soak::Input::button, 0, 1});
  soak_run.main_thread = pthread_self();
  soak_run.watching = true;
  game.wait_flag = under_wait_cursor ? 1 : 0;
  std::thread watchdog(soak_watch, limits);
  // The watchdog has seen the wait cursor (a busy machine may start it late).
  if (under_wait_cursor) soak_await_looks(2);
  soak_spin(0.3);
  if (then_present) sys3d.presents.fetch_add(1);
  game.wait_flag = 0;
  if (under_wait_cursor) soak_await_looks(2);  // and the slow frame's end
  if (under_wait_cursor) {
    // The slow frame passed; so does a quick one after it.
    soak_spin(0.05);
    sys3d.presents.fetch_add(1);
    soak_spin(0.3);
    soak_run.stop = true;
    watchdog.join();
    soak_end(0);
  }
  // The watchdog ends the process long before this.
  soak_spin(120.0);
  soak_run.stop = true;
  watchdog.join();
  soak_end(0);
}

TEST(SoakWatch, ASlowFrameAndAStuckMainThreadFailWithTheSeedAndTheInputs) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A frame under the game's wait cursor is a designed wait.
  EXPECT_EXIT(watch_a_slow_main_thread({0.1, 30, 60}, true, true), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(watch_a_slow_main_thread({0.1, 30, 60}, true), ::testing::ExitedWithCode(kSoakFailCode),
              "the main thread's stack.*a frame took 0\\.[0-9]+ s of processor time.*seed 42, program run 0, frame 6.*"
              "KV_SOAK_SEED=42 KV_SOAK_FRAMES=7.*frame 7: left down");
  EXPECT_EXIT(watch_a_slow_main_thread({30, 0.5, 60}, false), ::testing::ExitedWithCode(kSoakFailCode),
              "threads' states.*pressure.*every thread's stack.*soak_watch.*soak_spin.*end of the threads' "
              "stacks.*stuck: no frame for 0\\.[0-9] "
              "s of processor time.*frame 7: left down");
}

}  // namespace
