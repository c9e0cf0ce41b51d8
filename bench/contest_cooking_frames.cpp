// The place view's cooking-stage frame of a contest on the demo arena, the
// program brought up as the demo day has it:
// - the cooking stage of a round: the panel with the cooking chef's sheet
//   (its skill table and recipe skill list), the chosen dish turning in its
//   window, the progress bar and the mini-game button, the player's avatar
//   and a rival's cooking, against the bare place view frame of the same
//   arena, camera and avatars.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/sys.h"
#include "bench_main.h"
#include "core/camera3d.h"
#include "core/misc.h"
#include "gfx/sys3d.h"
#include "play/minigame/cc_cks_in.h"
#include "play/minigame/cook_cont.h"
#include "play/minigame/cook_cont_def.h"
#include "scene/view3d.h"
#include "support/demo_arena.h"
#include "support/demo_day.h"
#include "support/demo_restaurant_data.h"
#include "view/place.h"
#include "view/place_bui.h"
#include "view/place_view.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/staff/unit_player.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_types.h"

namespace {

using kvtest::DemoDay;

constexpr u32 kContestFrameMs = 16;
constexpr const char* kCookingRound =
    "[Round1]\n<recipe_class>ST\n[Round2]\n<recipe_class>FR\n{COMPETITORS}\n[Team]\n<team_name>QUILLET\n"
    "<competitor>Valdor,QUILLET,55,80,5\n<round_admit>1,STEAK1,2,FISH1\n";

Place* contest_arena() {
  for (i32 r = city_array.size(); r >= 1; --r) {
    City* city = city_array.is_deleted(r) ? nullptr : city_array[r];
    for (i32 b = city ? city->place_building_count() : 0; b >= 1; --b)
      if (PlaceBui* bui = city->get_place_building(b); bui && bui->get_place()) return bui->get_place();
  }
  return nullptr;
}

void contest_advance() {
  sys.last_ms += kContestFrameMs;
  sys.elapsed_ms = kContestFrameMs;
  sys.game_ms += kContestFrameMs;
  ++sys.draw_count;
}

// An avatar of the side (-1 the player's) cooking at the arena's cell.
void cooking_avatar(Place& arena, i16 team, i16 slot, i32 x, i32 y) {
  UnitPlayer& u = *unit_array[unit_array.add(kUnitPlayer1)]->as_player();
  UnitLook look;
  u.init(kUnitPlayer1, u16(arena.floor_recno), x, y, look, 0);
  arena.add_unit(u16(u.f.record_no), true);
  u.p.contest_kitchen = team;
  u.p.contest_slot = slot;
  u.f.task.state = UnitPlayer::kStateCooking;
}

// The contest in its cooking phase with a recipe chosen; false without one.
bool start_cooking_round(Place& arena, u16 chef) {
  const i32 n = cook_cont_array.add(u16(arena.floor_recno));
  arena.cook_cont = n;
  CookCont& c = *cook_cont_array[n];
  std::strcpy(c.def_name, "BENCH");
  c.def = new CookContDef;
  const std::string text = kCookingRound;
  c.def->parse(text.data(), u32(text.size()));
  c.add_chef(chef);
  c.round = 1;
  c.phase = kContestEntered;
  c.step = 14;
  cook_cont_cs_panel.open();
  if (cook_cont_cs_panel.eligible_recipes.empty()) return false;
  cook_cont_cs_panel.set_recipe(cook_cont_cs_panel.eligible_recipes.front());
  c.phase = kContestCooking;
  c.step = 15;
  Unit::waiting_time = 0;
  cooking_avatar(arena, -1, 1, 6, 8);
  cooking_avatar(arena, 0, 0, 14, 8);
  return true;
}

void stage_frames(benchmark::State& state, bool panel) {
  panel ? cook_cont_cs_panel.show() : cook_cont_cs_panel.hide();
  for (auto _ : state) {
    contest_advance();
    Unit::waiting_time += float(kContestFrameMs);
    cook_cont_cs_panel.process();
    place_view.process();
    place_view.render_ordered();
    place_view.render();
    // The renderer holds a frame's drawing until a fence: without one the
    // bare frame only queued its drawing, and the panel's preview paid it.
    plat::gfx_finish(sys3d.device);
  }
  cook_cont_cs_panel.show();
}
void cooking_stage_frame(benchmark::State& s) { stage_frames(s, true); }
void bare_place_frame(benchmark::State& s) { stage_frames(s, false); }

}  // namespace

int main(int argc, char** argv) {
  install_seams();
  benchmark::AddCustomContext("measures",
                              "the cooking stage of a contest round on the demo arena (panel, chef sheet, turning "
                              "dish, progress bar, two avatars cooking) against the bare place view frame");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const std::filesystem::path dir = kvbench::enter_demo_map_dir("kv-contest-frames");
  DemoDay day;
  Place* arena = nullptr;
  u16 chef = 0;
  if (DemoDay::bring_up() && day.start_world(4242) && day.add_player_chef()) {
    arena = contest_arena();
    for (i32 u = 1; u <= unit_array.size() && !chef; ++u)
      if (Unit* unit = unit_array.is_deleted(u) ? nullptr : unit_array[u]; unit && unit->as_chef()) chef = u16(u);
  }
  if (!arena || !chef) {
    std::printf("no device, no demo data or no arena: nothing measured (%s)\n", DemoDay::bring_up_error.c_str());
    return 0;
  }
  place_view.enter_place(arena->floor_recno);
  place_view.enter();
  // The arena's hall as the place benchmark dresses it.
  kvbench::dress_demo_arena();
  for (i16 y = 2; y < 57; y += 6)
    for (i16 x = 2; x < 57; x += 6) place_view.add_item((x + y) % 4 ? "CHAIR1" : "TABLE1", "N", x, y);
  place_view.view3d->default_draw_distance = 20000;
  place_view.set_mode(PlaceViewMode(PlaceViewMode::kContest));
  sys.view_mode = 4;
  if (!start_cooking_round(*arena, chef)) {
    std::printf("the arena's round has no eligible recipe: nothing measured\n");
    return 0;
  }
  kvbench::watch_arena();
  // The first frames load the textures and the dish's model.
  for (int i = 0; i < (kvbench::smoke() ? 1 : 10); ++i) {
    contest_advance();
    cook_cont_cs_panel.process();
    place_view.process();
    place_view.render_ordered();
    place_view.render();
  }
  benchmark::RegisterBenchmark("cooking_stage/frame", cooking_stage_frame)

      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("cooking_stage/bare_frame", bare_place_frame)

      ->Unit(benchmark::kMillisecond);
  kvbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("Ratios:\n");
  reporter.print_ratio("cooking stage frame / bare place view frame (CPU ms; aim at most 1.5)", "cooking_stage/frame",
                       "cooking_stage/bare_frame", 2, true);
  cook_cont_cs_panel.close();
  benchmark::Shutdown();
  DemoDay::bring_down();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
