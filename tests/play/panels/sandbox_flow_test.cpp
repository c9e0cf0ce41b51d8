// The way into a sandbox game, end to end: the program entry run on a copy
// of the built demo data at 1024 x 768, time from the wait hook and the
// player's input fed by frame. The title's sandbox button opens the set-up
// with its chef turning in the preview, a name is typed, the next page's
// play button starts the sandbox world under its loading bar, the city
// view flies to the player's restaurant in Harbourton, Esc pauses, and
// quit leaves the program. It runs in a process of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/sys.h"
#include "core/camera3d.h"
#include "game/game.h"
#include "game/tables/city_res.h"
#include "platform/input/dik.h"
#include "play/panels/menus/main_menu.h"
#include "play/panels/menus/option_menu.h"
#include "play/panels/menus/progress_in.h"
#include "play/panels/menus/sand_box_p.h"
#include "play/panels/player_flow.h"
#include "scene/view3d.h"
#include "support/demo_city.h"
#include "support/road_input.h"
#include "view/city_view.h"
#include "world/city/city.h"
#include "world/city/occupier_array.h"
#include "world/firm/firm.h"
#include "world/firm/group.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_chef.h"

namespace {

using namespace playerflow;

constexpr u32 kNameBox = 0x6E7DAA;     // the set-up's "textbox"
constexpr u32 kPauseFrame = 0x5C3A22;  // the pause menu's border
constexpr u8 kSandboxLoading = 7, kLeaving = 5;

u8 loading_seen = 0;
bool leaving_seen = false;

i32 brightness(u32 rgb) { return i32((rgb >> 16) & 0xFF) + i32((rgb >> 8) & 0xFF) + i32(rgb & 0xFF); }

// Pixels of the preview's viewport that stand out from the gradient's row
// at the right edge.
i32 preview_pixels() {
  i32 n = 0;
  for (i32 y = 61; y < 768 - 31; y += 8) {
    const i32 row = brightness(pixel(1020, y));
    for (i32 x = 250; x < 1010; x += 8) n += std::abs(brightness(pixel(x, y)) - row) > 90;
  }
  return n;
}

Firm* player_firm() {
  City* c = city_view.get_city();
  for (i32 i = 1; c && i <= c->firm_count(); ++i)
    if (Firm* f = c->get_firm(i); f && f->group_recno == 1) return f;
  return nullptr;
}

i32 main_chef_count() {
  i32 n = 0;
  for (i32 u = 1; u <= unit_array.size(); ++u)
    if (Unit* unit = unit_array.is_deleted(u) ? nullptr : unit_array[u])
      if (UnitChef* c = unit->as_chef(); c && c->c.main_character) ++n;
  return n;
}

using roadinput::centre_of;

void plan_sandbox() {
  roadinput::add_title_sandbox_setup();
  add_check(
      "page 1", [] { return sand_box_panel.is_visible() && after_frames(5); },
      [] {
        flow.check(!main_menu.is_visible(), "the title hidden");
        flow.check(sand_box_panel.page == 1, "on page 1");
        flow.check(pixel(190, 131) == kNameBox, "the name box drawn");
        flow.check(preview_pixels() > 10, "the chef in the preview");
      });
  // The caret to the end of the default name, the name rubbed out and
  // typed anew.
  add_click("the name field", 200, 124);
  for (int i = 0; i < 6; ++i) add_key("rub out", dik::BACK, [] { return after_frames(2); });
  for (u8 k : {dik::K, dik::I, dik::M}) add_key("type", k, [] { return after_frames(2); });
  add_click_at(
      "next", [] { return centre_of(sand_box_panel.next_button); },
      [] { return std::strcmp(sand_box_panel.player_name, "kim") == 0 && after_frames(2); });
  add_click_at(
      "play", [] { return centre_of(sand_box_panel.play_button); },
      [] { return sand_box_panel.page == 2 && after_frames(5); });
  add_check(
      "the sandbox game", [] { return !sand_box_panel.is_visible() && game.ingame_ready && after_frames(5); },
      [] {
        flow.check(loading_seen == kSandboxLoading, "the sandbox loading bar");
        flow.check(progress_bar.kind == 0, "the loading bar finished");
        flow.check(sys.view_mode == 3, "the city view");
        City* city = city_view.get_city();
        flow.check(city && std::strcmp(city_res[city->city_res_id].name, "Harbourton") == 0, "in Harbourton");
        Group* company = group_array.size() >= 1 ? group_array[1] : nullptr;
        flow.check(company && company->cash == 500000.0f, "the player's money");
        flow.check(main_chef_count() == 1, "one chef of the player's");
        Firm* f = player_firm();
        flow.check(f != nullptr, "the player's restaurant");
        Camera3D cam;
        city_view.view3d->get_camera(&cam);
        if (f) {
          const float cx = float(f->tile_x + f->last_tile_x() + 1) * 128.0f;
          const float cy = float(f->tile_y + f->last_tile_y() + 1) * 128.0f;
          flow.check(std::abs(cam.x - cx) < 1 && std::abs(cam.y - cy) < 1, "the camera on the restaurant");
        }
        flow.check(pixel(512, 384) != 0, "the city drawn round it");
      });
  add_key("Esc", dik::ESCAPE, [] { return after_frames(3); });
  add_check(
      "the pause menu", [] { return option_menu.is_visible() && after_frames(3); },
      [] {
        flow.check(sys.speed == 0, "the clock paused");
        flow.check(pixel(option_menu.x1 + 2, option_menu.y1 + 100) == kPauseFrame, "the menu's frame");
      });
  add_click_at("quit", [] {
    const OptionMenu::Layout l = OptionMenu::layout(option_menu.y1, false, option_menu.vertical_offset);
    i16 r[4];
    OptionMenu::row_rect(option_menu.x1, l.row_y[OptionMenu::quit], r);
    return std::pair<i32, i32>{(r[0] + r[2]) / 2, (r[1] + r[3]) / 2};
  });
  add_click_at(
      "its OK", [] { return centre_of(option_menu.popups[OptionMenu::quit_confirm].ok_button); },
      [] { return option_menu.popups[OptionMenu::quit_confirm].is_open() && after_frames(3); });
}

int run_sandbox_flow() {
  if (const auto stop = roadinput::start_fresh_program("sandbox_flow")) return *stop;
  plan_sandbox();
  // The start and the leaving each run inside one step of the loop: the
  // clock, read all along, sees their loading pictures.
  const int code = roadinput::run_program("sandbox_flow", 1, [] {
    if (progress_bar.kind == kSandboxLoading) loading_seen = kSandboxLoading;
    if (sys.quit && progress_bar.kind == kLeaving) leaving_seen = true;
  });
  if (const int failed = roadinput::flow_exit_code(code)) return failed;
  if (!leaving_seen) return std::fprintf(stderr, "no leaving picture\n"), 1;
  if (code != 1) return std::fprintf(stderr, "program_main returned %d\n", code), 1;
  if (sand_box_panel.is_created()) return std::fprintf(stderr, "the set-up was not released\n"), 1;
  return 0;
}

TEST(SandboxFlow, FromTheTitleIntoASandboxGameOnHarbourtonAndOut) {
  if (kvtest::demo_data_dir().empty()) GTEST_SKIP() << "no demo data";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(run_sandbox_flow()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
