// Story scenes: 100 frames of a scene's 20 waits held at once (ten on a
// speaker's line in the dialogue box, ten on a camera move of the place
// view), against 100 bare place view frames (process + render) of the same
// place (the intro's floor map, the arena's inside as its hall, a light and
// the speaker) at 1024 x 768 on the software renderer. Aim: the polls under 1 % of
// the frame.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/sys.h"
#include "bench_main.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "game/tables/animation_res.h"
#include "game/tables/game_play_const.h"
#include "game/tables/model_res.h"
#include "headless_screen.h"
#include "play/script/es_state.h"
#include "scene/view3d.h"
#include "play/script/script_commands.h"
#include "support/data_tables.h"
#include "support/demo_restaurant_data.h"
#include "support/demo_city_tables.h"
#include "support/silent_seams.h"
#include "ui/dlg_sys.h"
#include "view/base_view.h"
#include "view/place.h"
#include "view/place_view.h"
#include "world/firm/floor_array.h"
#include "world/firm/group.h"
#include "world/unit/unit_array.h"

namespace {

// Compares the cost of polling a scene's pending waits with that of drawing the place they belong
// to. open_scene builds the setting once on a headless screen, then compiles and starts the wait
// scripts. After that scene_polls executes only the scripts, while scene_view_frames advances the
// clock and draws the view without running them. The place, the view and the scripts are shared
// globals, so close_scene must wait until the last benchmark has finished.
constexpr u32 kSceneFrameMs = 16;
constexpr int kSceneWaits = 20, kSceneFrames = 100;

Place* scene_place = nullptr;
std::vector<std::unique_ptr<ScriptStatementCompile>> scene_roots;

// The clock is stepped by hand, so 100 frames make 1600 ms of game time however long they take to
// draw. scene_polls leaves it alone and polls with the time standing still.
void scene_advance() {
  sys.last_ms += kSceneFrameMs;
  sys.elapsed_ms = kSceneFrameMs;
  sys.game_ms += kSceneFrameMs;
  sys.speed = 1;
  ++sys.draw_count;
}

// The owner is rebuilt for each call, so a wait's progress cannot live in it. scene_place must be
// set before the first call.
i32 scene_run(ScriptStatementCompile& root) {
  ScriptOwner owner;
  owner.context = kScriptPlace;
  owner.place = scene_place;
  return root.execute(owner);
}

bool open_scene() {
  if (!start_headless_screen(1024, 768, kDefaultScreenMode)) return false;
  kvbench::load_set_and_tables();
  GamePlayConst::load();
  kvtest::load_city_tables();
  animation_res.init();
  model_res.init();
  group_array.init();
  game.create_groups();
  Place::init_globals();
  BaseView::init_globals();
  place_view.init();
  dialog_system.init();
  scene_place = new Place;
  // enter_place below is given the floor_recno, so the place joins the array first.
  floor_array.add(scene_place);
  scene_place->init(0, 40, 32);
  sys.view_mode = 4;
  place_view.enter_place(scene_place->floor_recno);
  place_view.enter();
  place_view.load_floor_map("INTRO.FLM");
  place_view.add_decor("MODEL\\EXTERIOR\\DECOR\\ARENA\\", "cooking_arena", Vector3(320, 256, 0), 0);
  place_view.add_light("DIRECTIONAL", Vector3(320, 256, 800), 0.5f, 1.2f, 0, 0.2f, 255, 255, 255);
  const i32 speaker = place_view.add_unit("CHEF_M", "UNIQ_QUILLET", "", 16, 14, 0, "", "Chef");
  Camera3D c;
  c.x = 320, c.y = 256, c.z = 0;
  c.h_dir = 1.57f;
  c.v_dir = 0.6f;
  c.dist = 420;
  place_view.view3d->set_camera(&c);
  // Waits no frame of the run ends: no click reads the line, the move lasts.
  for (int i = 0; i < kSceneWaits; ++i) {
    // Even i makes a camera wait and odd i a dialogue wait, so 20 scripts split ten and ten.
    const std::string call =
        i % 2 ? "DIALOG ( \"add_dialog\" , " + std::to_string(speaker) + " , \"A line to read\" , 0 , 0 )"
              : "CAMERA ( \"cam_goto\" , \"PLACE_VIEW\" , XYZ ( 320 , 256 , 40 ) , 1.57 , 0.5 , 300.0 , 100000000 , "
                "0.2 , 0.2 )";
    auto root = std::make_unique<ScriptStatementCompile>();
    if (!root->compile(("\"w\" { ID 1 { WAIT { " + call + " } EXIT } }").c_str(), false))
      std::printf("%s\n", root->get_message().c_str());
    // This first run starts the wait outside the timing, so scene_polls meets waits already under
    // way.
    scene_run(*root);
    scene_roots.push_back(std::move(root));
  }
  return true;
}

// The scripts go first, while the dialogue and the view they wait on still exist; the view is left
// before the floors and units are released.
void close_scene() {
  scene_roots.clear();
  dialog_system.deinit();
  place_view.leave();
  place_view.deinit();
  floor_array.deinit();
  unit_array.clear();
  BaseView::deinit_globals();
  kvtest::release_cities_and_city_tables();
  group_array.deinit();
  animation_res.deinit();
  GamePlayConst::reset();
  kvbench::release_set_and_tables();
}

// One iteration is 100 x 20 = 2000 script executions, covering as many frames as one iteration of
// scene_view_frames.
void scene_polls(benchmark::State& state) {
  for (auto _ : state)
    for (int f = 0; f < kSceneFrames; ++f)
      for (auto& root : scene_roots) benchmark::DoNotOptimize(scene_run(*root));
}

void scene_view_frames(benchmark::State& state) {
  for (auto _ : state)
    for (int f = 0; f < kSceneFrames; ++f) {
      scene_advance();
      place_view.process();
      place_view.render();
    }
}

}  // namespace

int main(int argc, char** argv) {
  install_seams();
  benchmark::AddCustomContext("measures",
                              "100 frames of a scene's 20 waits on dialogue and camera polls against 100 bare place "
                              "view frames at 1024 x 768");
  // Without a screen the program ends with status 0, so a machine that cannot measure does not
  // count as a failure.
  if (!open_scene()) {
    std::printf("no device or no demo data: nothing measured\n");
    return 0;
  }
  benchmark::RegisterBenchmark("script_scene/polls_100_frames", scene_polls)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("script_scene/place_view_100_frames", scene_view_frames)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  kvbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nRatio (aim: under 0.01):\n");
  // Both sides cover 100 frames, so the quotient is the polls' share of a frame: 2 ms against 400
  // ms would give 0.005. The names must match the registered ones.
  reporter.print_ratio("scene polls / place view frames", "script_scene/polls_100_frames",
                       "script_scene/place_view_100_frames", 5);
  close_scene();
  benchmark::Shutdown();
  return 0;
}
