#pragma once
// The player's input to the running program, shared by the road through the
// game and the random-input runs: the program entry on a private home, time
// from the wait hook, the flow's steps one a frame, and the input only
// through the platform's feed (pointer, buttons, wheel, keys). A step that
// fails or waits past its bound leaves the screen as a PNG picture.
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "play/panels/player_flow.h"
#include "platform/types.h"

class Button2D;

namespace roadinput {

// HOME, the runtime folder and the documents folder at `home` (made when
// missing), so that the program's settings and saves stay there.
void use_home(const std::string& home);

// The presented frame's 1024 x 768 pixels as a PNG file; false when the
// screen cannot be read or the file not written.
bool save_screen_png(const std::string& path);

// The folder a failed step's picture goes to: KV_ROAD_SHOTS, else the
// working folder.
std::string shot_folder();

// A copy of the built demo data named `data_name` as the working folder,
// HOME (with the runtime and documents folders) at `home` when not empty,
// the seams installed and the save folder found, as a player's program
// starts. With `write_settings`, a windowed 1024 x 768 VCONFIG.DAT and a
// CONFIG.DAT of the defaults, the latter after `settings` (when given)
// changed them. Empty when ready; else the child's exit code: 0 without
// demo data (nothing to run), 1 when a settings file was not written (said
// on stderr).
std::optional<int> start_fresh_program(const std::string& data_name, const std::string& home = {},
                                       bool write_settings = true, const std::function<void()>& settings = {});

// A child process ends with std::exit, past the test program's own
// clean-up: it takes its working folder (and its copy of the data) away,
// then gives back `code`.
int leave_child(int code);

// The child's exit code once program_main returned `code`: 1, said on
// stderr, when the flow failed, ended before its last step or the program
// returned other than 1; else 0.
int flow_exit_code(int code);

// The clock's start, and the frame of a machine that draws 50 frames a
// second.
inline constexpr u32 kRoadStartMs = 100000, kRoadFrameMs = 20;

// The program entry with the flow's steps: the clock starts at
// kRoadStartMs and moves only when the main loop waits, by the wait or
// `frame_ms`, whichever is longer; `on_time` (when given) runs
// at every read of the clock on the calling thread (the file reader's
// thread reads it too). On a failure the screen goes to
// shot_folder() + "/" + `shot_name` + ".png". With KV_ROAD_TALLY naming a
// file, the frames updated and drawn at each game speed go there. The
// program's exit code.
int run_program(const std::string& shot_name, u32 frame_ms = kRoadFrameMs, std::function<void()> on_time = {});

// When not 0, the frame run_program's clock moves by while the game runs at
// its highest speed (else the run's own frame). The roads that only wait out
// days there take kRoadTopSpeedFrameMs, a slower machine's frame: the same
// day in a third of the updates and drawn frames (the software renderer's
// frames are most of a road's time). The world steps by the elapsed time,
// but such a day is not the same day: campaign 2's restaurant sells less
// there than at kRoadFrameMs.
void set_top_speed_frame_ms(u32 ms);
inline constexpr u32 kRoadTopSpeedFrameMs = 60;

// The centre of a button as the flow clicks it.
std::pair<i32, i32> centre_of(const Button2D& b);

// A click at a button found when the click begins.
void add_click_button(
    const std::string& name, std::function<const Button2D*()> button,
    std::function<bool()> ready = [] { return playerflow::after_frames(3); });
// Clicks on a button, one each 16 frames, until `done` holds, judged only
// outside a click's press and release: what the player does when a panel
// may already show what is wanted. No button: no click.
void add_click_button_until(const std::string& name, std::function<const Button2D*()> button,
                            std::function<bool()> done, u32 bound = 400);
// A double click at a point found when it begins.
void add_double_click_at(const std::string& name, std::function<std::pair<i32, i32>()> where,
                         std::function<bool()> ready);
// A left-button drag between two points found when it begins.
void add_drag(const std::string& name, std::function<std::pair<i32, i32>()> from,
              std::function<std::pair<i32, i32>()> to, std::function<bool()> ready);
// The pointer to a point found when the step runs, with a nudge so that the
// game reads the move.
void add_point(const std::string& name, std::function<std::pair<i32, i32>()> where, std::function<bool()> ready);
// Letters, digits and spaces typed key by key.
void add_typing(const std::string& name, const std::string& text);
// A step that only waits, at most `bound` frames, for its condition.
void add_wait(const std::string& name, std::function<bool()> ready, u32 bound = playerflow::kStuckFrames);
// A step that runs `act` once its condition holds, with no input.
void add_act(const std::string& name, std::function<bool()> ready, std::function<void()> act,
             u32 bound = playerflow::kStuckFrames);

// When KV_ROAD_SCREENS names a folder, the presented frame goes there as
// `name`.png once the condition holds (a picture for a person, or for the
// README); otherwise the step only waits.
void add_screen(const std::string& name, std::function<bool()> ready);

// A running tutorial left as a player leaves it: Esc opens the pause menu,
// its save row offers to skip the tutorial, OK confirms; then `speed` (a
// bottom-bar button), since a skipped lesson leaves the game paused.
void add_skip_tutorial(const std::string& what, int speed);

// The program left as a player leaves it: Esc opens the pause menu, its
// quit row asks, OK confirms.
void add_quit_from_pause_menu();

// The first candidate row of a role in the staff panel's hiring list, as a
// row of the shown page, or -1 while it lies off the page.
i32 shown_hire_row(i32 role);

// The staff panel's hiring page turned by the wheel until the role's first
// candidate shows, then a click on its row; `on_shown` runs once it shows.
void add_pick_hire_row(const std::string& what, i32 role, std::function<void()> on_shown = {});

// From the title: the logo's drop skipped, New Game, the campaign's button
// (1 or 2) on the campaign page and, with `read_notice`, the OK of the
// campaign's notice.
void add_title_new_campaign(i32 campaign, bool read_notice);

// From the title to the sandbox set-up's first page: the logo's drop
// skipped, `at_title`'s steps (when given: a picture of the title, say),
// then Sandbox.
void add_title_sandbox_setup(const std::function<void()>& at_title = {});

// What a road adds to the plain start of a sandbox game; any may be empty.
struct SandboxSteps {
  std::function<void()> at_title;        // steps before Sandbox is clicked
  std::function<void()> on_second_page;  // steps before Play (the cities chosen)
  std::function<void()> at_play;         // runs as Play's click begins
};

// From the title into a sandbox game of the set-up's defaults: the set-up
// reached as above, its Next, then Play.
void add_title_sandbox(const SandboxSteps& steps = {});

// The DirectInput key of a letter, digit or space; 0 for another character.
u8 key_of(char c);

}  // namespace roadinput
