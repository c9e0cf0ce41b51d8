/*
 * Sets up a place on a headless screen, fills it with walking units and steps the frame fields by
 * hand. open_bench_arena comes first, since the other functions rely on the place view and globals
 * it initialises. add_walking_crowd gives its units a first far order, and keep_walking renews the
 * order of those that have stopped since.
 */
#include "support/demo_arena.h"

#include <cstdlib>

#include "api/minigame_api.h"
#include "app/sys.h"
#include "core/camera3d.h"
#include "core/misc.h"
#include "core/screen_mode.h"
#include "game/game.h"
#include "game/tables/animation_res.h"
#include "game/tables/game_play_const.h"
#include "game/tables/model_res.h"
#include "headless_screen.h"
#include "scene/view3d.h"
#include "support/demo_city_tables.h"
#include "support/demo_restaurant_data.h"
#include "view/base_view.h"
#include "view/place.h"
#include "view/place_view.h"
#include "world/firm/floor_array.h"
#include "world/firm/group.h"
#include "world/unit/unit.h"
#include "world/unit/unit_array.h"
#include "world/unit/unit_order.h"

namespace kvbench {

namespace {

// A free cell far from the unit, and the order to walk there.
void send_far(Place& place, Unit& u) {
  i32 x = 0, y = 0;
  // Up to 20 tries; if none passes, the last cell drawn is used as it is. Coordinates run from 2
  // to 56, which keeps the tested 2 x 2 area inside a 60 x 60 place.
  for (int t = 0; t < 20; ++t) {
    x = 2 + misc.random(55), y = 2 + misc.random(55);
    // From (10, 10), the cell (20, 20) is 10 + 10 = 20 steps away and fails; (20, 21) at 21
    // passes.
    if (std::abs(x - u.cell_x()) + std::abs(y - u.cell_y()) > 20 && place.check_area(x, y, x + 1, y + 1, false)) break;
  }
  u.go_to(UnitDestination::set(ORDER_MOVE, 0, i16(x), i16(y), 0));
}

}  // namespace

Place* open_bench_arena(MinigameApi& contests, u32 seed) {
  // Nothing else has been set up yet, so a failure here leaves nothing to undo.
  if (!start_headless_screen(1024, 768, kDefaultScreenMode)) return nullptr;
  load_set_and_tables();
  GamePlayConst::load();  // the people's walking speed
  kvtest::load_city_tables();
  animation_res.init();
  model_res.init();
  group_array.init();
  game.create_groups();
  install_minigame_api(contests);
  Place::init_globals();
  BaseView::init_globals();
  place_view.init();
  // Seeded after the set-up calls, so draws made in them cannot shift the sequence that places and
  // steers the crowd.
  misc.set_seed(seed);
  Place* arena = new Place;
  floor_array.add(arena);
  arena->init(0, 60, 60);
  return arena;
}

void dress_demo_arena() {
  place_view.load_floor_map("ARENA.FLM");
  place_view.add_decor("MODEL\\EXTERIOR\\DECOR\\ARENA\\", "cooking_arena", Vector3(480, 480, 0), 0);
  place_view.add_light("DIRECTIONAL", Vector3(480, 480, 800), 0.5f, 1.2f, 0, 0.2f, 255, 255, 255);
}

void advance_place_frame(u32 ms) {
  sys.last_ms += ms;
  sys.elapsed_ms = ms;
  sys.game_ms += ms;
  sys.speed = 1;
  ++sys.draw_count;
}

std::vector<Unit*> add_walking_crowd(Place& place, i32 count) {
  std::vector<Unit*> crowd;
  for (i32 i = 0; i < count; ++i) {
    i32 x = 0, y = 0;
    // A full place ends the crowd early, and a unit number of 0 is left out, so the result can be
    // shorter than `count`.
    if (!place.find_random_spot(x, y, -1)) break;
    const i32 unit = place_view.add_unit("CHEF_M", "UNIQ_QUILLET", "", i16(x), i16(y), i % 8, "", "Chef");
    if (unit) crowd.push_back(unit_array[unit]);
  }
  // Orders go out only once the last unit is placed.
  for (Unit* u : crowd) send_far(place, *u);
  return crowd;
}

void keep_walking(Place& place, const std::vector<Unit*>& crowd) {
  for (Unit* u : crowd)
    if (u->f.cur_order.order == ORDER_STOP) send_far(place, *u);
}

void watch_arena() {
  Camera3D c;
  c.x = 480, c.y = 480, c.z = 0;
  c.h_dir = 0.6f, c.v_dir = 0.9f, c.dist = 1400;
  place_view.view3d->set_camera(&c);
  place_view.view3d->default_draw_distance = 20000;
}

}  // namespace kvbench
