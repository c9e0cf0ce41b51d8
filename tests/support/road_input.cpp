/*
 * Plays the whole program from a list of scripted steps, with made-up mouse and key input and a
 * clock of its own. The add_ functions only append steps to the shared `flow`; their conditions
 * and actions run later, inside run_program, which moves flow_clock at each wait of the program
 * and lets the flow look once per updated frame. A test prepares the data and settings first, adds
 * its steps, runs, and then turns the result into an exit code. leave_child comes last, as it
 * deletes the work folder.
 */
#include "support/road_input.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/program_entry.h"
#include "app/sys.h"
#include "core/game_config.h"
#include "core/save_folder.h"
#include "game/game.h"
#include "gfx/video_config.h"
#include "lib/image_writers.h"
#include "platform/input/dik.h"
#include "platform/input/input_feed.h"
#include "platform/timer.h"
#include "play/panels/bars/bot_bar_in.h"
#include "play/panels/bars/tutor_in.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/menus/sand_box_p.h"
#include "play/panels/menus/sel_cmp.h"
#include "play/panels/people/chef_in.h"
#include "play/script/tutorial.h"
#include "support/back_buffer_pixel.h"
#include "support/demo_city.h"
#include "support/test_support.h"
#include "ui/button_2d.h"
#include "wiring.h"

namespace roadinput {

using namespace playerflow;

void use_home(const std::string& home) {
  std::filesystem::create_directories(home);
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
  // An inherited XDG_CONFIG_HOME would take precedence over the new HOME; without it the XDG
  // default is .config under HOME.
  unsetenv("XDG_DOCUMENTS_DIR");
  unsetenv("XDG_CONFIG_HOME");
}

// No value means go on; a number is the exit code to leave with at once. That is 0 when the demo
// data cannot be entered, so such a run does not count as failed, and 1 when a settings file
// cannot be saved.
std::optional<int> start_fresh_program(const std::string& data_name, const std::string& home, bool write_settings,
                                       const std::function<void()>& settings) {
  if (!kvtest::enter_demo_data(data_name)) return 0;
  if (!home.empty()) use_home(home);
  install_seams();
  init_save_folder(nullptr);
  // Leaves the settings files as they are, for a run that continues from an earlier one.
  // `settings` is not called then.
  if (!write_settings) return std::nullopt;
  video_config.set_defaults();
  video_config.windowed = 1;
  // save_screen_png and the title menu steps count on 1024 by 768, so the sizes must change
  // together.
  video_config.width = 1024;
  video_config.height = 768;
  if (video_config.save() != 1) return std::fprintf(stderr, "no VCONFIG.DAT\n"), 1;
  game_config.reset();
  // Runs between reset and save, so the caller's changes lie over the defaults and reach the file.
  if (settings) settings();
  if (game_config.save() != 1) return std::fprintf(stderr, "no CONFIG.DAT\n"), 1;
  return std::nullopt;
}

int leave_child(int code) {
  std::error_code ec;
  // The current folder may be the one to be deleted, so the process steps out first; if it cannot,
  // the folder stays. Errors go into `ec` and leave the exit code alone.
  if (chdir("/") == 0) std::filesystem::remove_all(kvtest::work_dir(), ec);
  return code;
}

int flow_exit_code(int code) {
  // The failure itself was said by the flow's failure hook.
  if (!flow.failure.empty()) return 1;
  if (flow.at != flow.steps.size())
    return std::fprintf(stderr, "ended before the last step (%zu of %zu)\n", flow.at, flow.steps.size()), 1;
  // program_main reports success with 1, which becomes the exit code 0 here.
  if (code != 1) return std::fprintf(stderr, "program_main returned %d\n", code), 1;
  return 0;
}

bool save_screen_png(const std::string& path) {
  constexpr i32 kW = 1024, kH = 768;
  // The corners are inclusive, hence the minus one. A different number of pixels than 1024 * 768
  // counts as failure.
  const std::vector<u32> px = kvtest::back_buffer_pixels(0, 0, kW - 1, kH - 1);
  if (px.size() != size_t(kW) * kH) return false;
  std::vector<u8> rgba(px.size() * 4);
  for (size_t i = 0; i < px.size(); ++i) {
    // Takes red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7: 0x00FF8040 becomes FF
    // 80 40, and the alpha byte is then set opaque.
    rgba[i * 4] = u8(px[i] >> 16), rgba[i * 4 + 1] = u8(px[i] >> 8), rgba[i * 4 + 2] = u8(px[i]);
    rgba[i * 4 + 3] = 0xFF;
  }
  const std::vector<u8> png = kvtools::encode_png(kW, kH, rgba.data(), false);
  if (png.empty()) return false;
  kvtest::write_file(path, std::vector<unsigned char>(png.begin(), png.end()));
  return std::filesystem::file_size(path) == png.size();
}

std::string shot_folder() {
  const char* dir = std::getenv("KV_ROAD_SHOTS");
  return dir && *dir ? dir : std::filesystem::current_path().string();
}

namespace {
// Zero means that top speed uses the ordinary frame_ms.
u32 top_speed_frame_ms = 0;
}  // namespace

void set_top_speed_frame_ms(u32 ms) { top_speed_frame_ms = ms; }

int run_program(const std::string& shot_name, u32 frame_ms, std::function<void()> on_time) {
  flow_clock = kRoadStartMs;
  // Takes the picture while the program still runs and shows the state that failed. shot_name is
  // copied into the hook.
  flow.on_failure = [shot_name](const std::string& failure) {
    const std::string path = shot_folder() + "/" + shot_name + ".png";
    const bool saved = save_screen_png(path);
    std::fprintf(stderr, "%s\nthe screen: %s\n", failure.c_str(), saved ? path.c_str() : "(not saved)");
  };
  // The clock is read by the file reader's thread too; `on_time` looks at
  // the game's state, which only the main thread may read.
  plat::set_time_source([on_time, main = std::this_thread::get_id()] {
    if (on_time && std::this_thread::get_id() == main) on_time();
    return flow_clock.load();
  });
  u32 last_update = 0;
  // With KV_ROAD_TALLY naming a file: the frames updated and drawn at each
  // game speed and the steps that waited 100 frames or more at one, added
  // to it (where a road's time goes; the drawn frames cost the most).
  struct Tally {
    u64 updates = 0, draws = 0;
  };
  std::map<i32, Tally> tally;
  std::map<std::pair<i32, std::string>, u64> step_updates;
  u32 last_draws = 0;
  const bool keep_tally = std::getenv("KV_ROAD_TALLY") != nullptr;
  // The clock moves here, so the program's time stands still between its waits. The hook holds the
  // locals above by reference and must be removed before they go.
  plat::set_wait_hook([&, frame_ms](u32 ms) {
    const bool top_speed = top_speed_frame_ms && sys.speed == BotBarIn::kSpeeds[3].speed;
    // A wait lasts at least one frame: with frame_ms 16, a wait of 1 adds 16 and a wait of 50 adds
    // 50.
    flow_clock += std::max(ms, top_speed ? top_speed_frame_ms : frame_ms);
    if (keep_tally) {
      Tally& t = tally[sys.speed];
      // A smaller count means the counter was restarted. Going from 500 to 3 adds 3 draws; the
      // unsigned difference would wrap to a huge number.
      if (sys.draw_count < last_draws) last_draws = 0;
      t.draws += sys.draw_count - last_draws;
      last_draws = sys.draw_count;
      if (sys.update_count != last_update) {
        ++t.updates;
        if (flow.at < flow.steps.size()) ++step_updates[{sys.speed, flow.steps[flow.at].name}];
      }
    }
    // The program may wait several times in one frame, but the flow advances only when
    // update_count has changed. The tally above compares with last_update too, so it must stay
    // ahead of this assignment.
    if (sys.update_count != last_update) {
      last_update = sys.update_count;
      flow.frame();
    }
  });
  std::vector<char*> argv;
  std::string word = "kelvora";
  argv.push_back(word.data());
  const int code = program_main(1, argv.data());
  plat::set_wait_hook({});
  // Opened for appending, so several runs can add to one file.
  if (std::FILE* out = keep_tally ? std::fopen(std::getenv("KV_ROAD_TALLY"), "a") : nullptr) {
    for (const auto& [speed, t] : tally)
      std::fprintf(out, "%s: speed %d: %llu updates, %llu draws\n", shot_name.c_str(), speed,
                   (unsigned long long)t.updates, (unsigned long long)t.draws);
    for (const auto& [key, n] : step_updates)
      if (n >= 100)
        std::fprintf(out, "  speed %d: %llu updates at \"%s\"\n", key.first, (unsigned long long)n, key.second.c_str());
    std::fclose(out);
  }
  plat::set_time_source(nullptr);
  flow.on_failure = nullptr;
  return code;
}

std::pair<i32, i32> centre_of(const Button2D& b) { return {(b.x1 + b.x2) / 2, (b.y1 + b.y2) / 2}; }

// button() is asked when the click is due, not when the step is added, and must not give null
// then.
void add_click_button(const std::string& name, std::function<const Button2D*()> button, std::function<bool()> ready) {
  add_click_at(
      name, [button] { return centre_of(*button()); }, std::move(ready));
}

// Clicks again and again until done() holds, all from the step's condition; its action is empty.
// By flow.since modulo 16, the pointer moves at 4, the button goes down at 6 and up at 8, so the
// first click is let go at 8 and the next at 24.
void add_click_button_until(const std::string& name, std::function<const Button2D*()> button,
                            std::function<bool()> done, u32 bound) {
  flow.steps.push_back({name,
                        [button, done] {
                          if (flow.since < 4) return false;
                          const u32 phase = flow.since % 16;
                          // Judged before a press begins and after its release:
                          // a click begun is let go before the step ends.
                          if ((phase < 7 || phase > 8) && done()) return true;
                          if (phase == 4) {
                            const Button2D* b = button();
                            if (!b) return false;
                            const auto [x, y] = centre_of(*b);
                            point_at(x, y);
                            // One pixel out and back: the program gets movement records, but their
                            // sum is zero.
                            plat::input_feed::mouse_move(1, 1, flow_clock);
                            plat::input_feed::mouse_move(-1, -1, flow_clock + 1);
                          } else if (phase == 6) {
                            plat::input_feed::mouse_button(0, true, flow_clock);
                          } else if (phase == 8) {
                            plat::input_feed::mouse_button(0, false, flow_clock);
                          }
                          return false;
                        },
                        [] {}, bound});
}

void add_point(const std::string& name, std::function<std::pair<i32, i32>()> where, std::function<bool()> ready) {
  flow.steps.push_back({name, std::move(ready), [where] {
                          const auto [x, y] = where();
                          point_at(x, y);
                          plat::input_feed::mouse_move(1, 1, flow_clock);
                          plat::input_feed::mouse_move(-1, -1, flow_clock + 1);
                        }});
}

void add_double_click_at(const std::string& name, std::function<std::pair<i32, i32>()> where,
                         std::function<bool()> ready) {
  add_point(name + ": point", std::move(where), std::move(ready));
  // Both clicks inside the double-click time: the records carry close stamps.
  flow.steps.push_back({name + ": clicks", [] { return after_frames(2); },
                        [] {
                          // Queued in one action with stamps 0, 20, 40 and 60 ms, so the second
                          // press comes 40 ms after the first however long a frame is.
                          plat::input_feed::mouse_button(0, true, flow_clock);
                          plat::input_feed::mouse_button(0, false, flow_clock + 20);
                          plat::input_feed::mouse_button(0, true, flow_clock + 40);
                          plat::input_feed::mouse_button(0, false, flow_clock + 60);
                        }});
}

// Press, move and release are separate steps some frames apart, so the program sees the button
// held while the pointer travels.
void add_drag(const std::string& name, std::function<std::pair<i32, i32>()> from,
              std::function<std::pair<i32, i32>()> to, std::function<bool()> ready) {
  add_point(name + ": from", std::move(from), std::move(ready));
  flow.steps.push_back(
      {name + ": press", [] { return after_frames(2); }, [] { plat::input_feed::mouse_button(0, true, flow_clock); }});
  add_point(name + ": to", std::move(to), [] { return after_frames(3); });
  flow.steps.push_back({name + ": release", [] { return after_frames(3); },
                        [] { plat::input_feed::mouse_button(0, false, flow_clock); }});
}

void add_skip_tutorial(const std::string& what, int speed) {
  add_key(what + ": the pause menu", dik::ESCAPE, [] { return playerflow::after_frames(5); });
  add_click_at(
      what + ": skip it",
      [] {
        const OptionMenu& m = option_menu;
        // Worked out when the click is due, since the menu's position is read from the live panel.
        const OptionMenu::Layout l = OptionMenu::layout(m.y1, true, 0);
        i16 r[4];
        OptionMenu::row_rect(m.x1, l.row_y[OptionMenu::save], r);
        return std::pair<i32, i32>{(r[0] + r[2]) / 2, (r[1] + r[3]) / 2};
      },
      [] { return option_menu.is_visible() && option_menu.save_row_state() == 2 && playerflow::after_frames(3); });
  add_click_button(
      what + ": skipped", [] { return &option_menu.popups[OptionMenu::skip_confirm].ok_button; },
      [] { return option_menu.popups[OptionMenu::skip_confirm].is_open() && playerflow::after_frames(3); });
  add_check(
      what + " left", [] { return !option_menu.is_visible() && playerflow::after_frames(5); },
      [what] {
        playerflow::flow.check(!tutorial.is_running(), what + " still runs");
        playerflow::flow.check(!tutorial_panel.is_visible(), what + ": its panel still shown");
      });
  // `speed` is an index into the bar's buttons, not a speed value.
  add_click_button(what + ": the speed again", [speed] { return &bot_menu_bar.buttons[speed]; });
}

void add_quit_from_pause_menu() {
  add_key("Esc", dik::ESCAPE, [] { return playerflow::after_frames(3); });
  add_click_at(
      "quit",
      [] {
        const OptionMenu::Layout l = OptionMenu::layout(option_menu.y1, game.stage != 0, option_menu.vertical_offset);
        i16 r[4];
        OptionMenu::row_rect(option_menu.x1, l.row_y[OptionMenu::quit], r);
        return std::pair<i32, i32>{(r[0] + r[2]) / 2, (r[1] + r[3]) / 2};
      },
      [] { return option_menu.is_visible() && playerflow::after_frames(3); });
  add_click_button(
      "its OK", [] { return &option_menu.popups[OptionMenu::quit_confirm].ok_button; },
      [] { return option_menu.popups[OptionMenu::quit_confirm].is_open() && playerflow::after_frames(3); });
}

i32 shown_hire_row(i32 role) {
  const HireList& l = chef_panel.hire_lists[role - 2];
  if (l.count < 1 || !l.expanded) return -1;
  // The candidate stands one row below first_row. With first_row 5 and the scroll position at 3 it
  // is shown row 3; at 7 it would be -1, above the page. An empty or folded list gives -1 as well.
  const i32 k = l.first_row + 1 - chef_panel.sb_hire.pos;
  return k >= 0 && k < ChefIn::kHireRowsShown ? k : -1;
}

void add_pick_hire_row(const std::string& what, i32 role, std::function<void()> on_shown) {
  // Calling an empty std::function throws, so a missing callback becomes one that does nothing.
  if (!on_shown) on_shown = [] {};
  add_point(
      what + ": over the list",
      [] {
        return std::pair<i32, i32>{300, 200};
      },
      [] { return chef_panel.view == ChefIn::VIEW_HIRE && playerflow::after_frames(3); });
  add_act(
      what + ": its candidate on the page",
      [role] {
        if (shown_hire_row(role) >= 0) return true;
        const HireList& l = chef_panel.hire_lists[role - 2];
        // One wheel notch, 120 units, on every fourth count, so the list can follow before the
        // next look. The sign depends on whether the row lies above the scroll position.
        if (flow.since % 4 == 0)
          plat::input_feed::mouse_wheel(l.first_row + 1 < chef_panel.sb_hire.pos ? 120 : -120, flow_clock);
        return false;
      },
      std::move(on_shown), 200);
  add_click_at(what + ": the row", [role] {
    return std::pair<i32, i32>{300, ChefIn::kHireTop + ChefIn::kHireRowH * shown_hire_row(role) + 8};
  });
}

void add_title_new_campaign(i32 campaign, bool read_notice) {
  // add_title_sandbox_setup uses the same base point, so change both together.
  const i32 bx = MainMenu::column_x(1024) + 115, row0 = MainMenu::column_top(768) + 81 + 19;
  add_click("skip the logo's drop", 10, 10, [] { return main_menu.is_visible() && after_frames(3); });
  add_click("new game", bx, row0, [] { return main_menu.drop.phase == 0 && after_frames(3); });
  add_click_button(
      "campaign " + std::to_string(campaign),
      [campaign] { return campaign == 1 ? &select_campaign_panel.campaign1 : &select_campaign_panel.campaign2; },
      [] { return select_campaign_panel.is_visible() && after_frames(3); });
  if (read_notice)
    add_click_button(
        "the campaign's notice read", [] { return &select_campaign_panel.notice.ok_button; },
        [] { return select_campaign_panel.notice.is_open() && after_frames(3); });
}

void add_title_sandbox_setup(const std::function<void()>& at_title) {
  const i32 bx = MainMenu::column_x(1024) + 115, row0 = MainMenu::column_top(768) + 81 + 19;
  add_click("skip the drop", 10, 10, [] { return main_menu.is_visible() && after_frames(5); });
  // Called while the steps are being listed: steps it adds fall between the two clicks.
  if (at_title) at_title();
  add_click("sandbox", bx, row0 + 48, [] { return main_menu.drop.phase == 0 && after_frames(3); });
}

void add_title_sandbox(const SandboxSteps& steps) {
  add_title_sandbox_setup(steps.at_title);
  add_click_button(
      "next", [] { return &sand_box_panel.next_button; },
      [] { return sand_box_panel.is_visible() && sand_box_panel.page == 1 && after_frames(5); });
  if (steps.on_second_page) steps.on_second_page();
  add_click_button(
      "play", [] { return &sand_box_panel.play_button; },
      [at_play = steps.at_play] {
        // Unlike on_second_page, at_play runs during the program, on page 2 just before the click.
        if (sand_box_panel.page != 2 || !after_frames(5)) return false;
        if (at_play) at_play();
        return true;
      });
}

void add_screen(const std::string& name, std::function<bool()> ready) {
  add_act("the picture " + name, std::move(ready), [name] {
    // Without this variable the step passes and writes nothing.
    const char* dir = std::getenv("KV_ROAD_SCREENS");
    if (!dir || !*dir) return;
    const std::string path = std::string(dir) + "/" + name + ".png";
    if (!save_screen_png(path)) flow.check(false, "the picture " + path + " was not written");
  });
}

u8 key_of(char c) {
  // DirectInput codes follow the keyboard's rows, not the alphabet, so letters need a table.
  static constexpr u8 kLetters[26] = {dik::A, dik::B, dik::C, dik::D, dik::E, dik::F, dik::G, dik::H, dik::I,
                                      dik::J, dik::K, dik::L, dik::M, dik::N, dik::O, dik::P, dik::Q, dik::R,
                                      dik::S, dik::T, dik::U, dik::V, dik::W, dik::X, dik::Y, dik::Z};
  if (c >= 'a' && c <= 'z') return kLetters[c - 'a'];
  if (c >= 'A' && c <= 'Z') return kLetters[c - 'A'];
  // The code for 0 comes after 9, so it cannot be counted from N1 as the others are: '3' is N1 +
  // 2.
  if (c == '0') return dik::N0;
  if (c >= '1' && c <= '9') return u8(dik::N1 + (c - '1'));
  if (c == ' ') return dik::SPACE;
  return 0;
}

// Characters without a key are left out, so "a-b" types a and b. Capitals use the same key as
// small letters, without Shift.
void add_typing(const std::string& name, const std::string& text) {
  for (char c : text)
    if (const u8 k = key_of(c)) add_key(name + " '" + std::string(1, c) + "'", k, [] { return after_frames(2); });
}

void add_wait(const std::string& name, std::function<bool()> ready, u32 bound) {
  flow.steps.push_back({name, std::move(ready), [] {}, bound});
}

void add_act(const std::string& name, std::function<bool()> ready, std::function<void()> act, u32 bound) {
  flow.steps.push_back({name, std::move(ready), std::move(act), bound});
}

}  // namespace roadinput
