#include "support/demo_city_view.h"

#include <cstring>

#include "app/sys.h"
#include "core/game_set.h"
#include "game/game.h"
#include "game/tables/animation_res.h"
#include "game/tables/game_play_res.h"
#include "game/tables/model_res.h"
#include "gfx/model_dir.h"
#include "gfx/tex_dir.h"
#include "gfx/texture_manager.h"
#include "support/data_tables.h"
#include "support/demo_city_tables.h"
#include "support/demo_restaurant_data.h"
#include "view/base_view.h"
#include "view/city_view.h"
#include "world/city/city_array.h"
#include "world/firm/firm_game_link.h"
#include "world/firm/group.h"
#include "world/traffic/car_array.h"
#include "world/traffic/visitor.h"
#include "world/traffic/walker.h"

namespace kvbench {

i32 open_demo_city_view(bool people) {
  load_set_and_tables();
  kvtest::load_city_tables();
  // Every kind of object shown, as the game's start leaves them (the cars'
  // kinds would otherwise stay hidden and no car be drawn).
  std::memset(kind_visible, 1, sizeof kind_visible);
  if (people) {
    animation_res.init();
    model_res.init();
  }
  FirmGameLink firms;
  firms.load_constants();
  group_array.init();
  game.create_groups();
  const i32 record = city_array.open_city_file("Harbourton.MAP");
  if (record <= 0) return 0;
  BaseView::init_globals();
  city_view.init();
  sys.view_mode = 3;
  city_view.set_city(record);
  city_view.enter();
  return record;
}

void close_demo_city_view(bool people) {
  // The view's actors go while their owners live; then the movers, which
  // leave their road pieces while the maps stand.
  city_view.leave(true, false);
  walker_array.deinit();
  car_array.deinit();
  visitor_array.deinit();
  city_view.deinit();
  BaseView::deinit_globals();
  kvtest::release_cities_and_city_tables();
  group_array.deinit();
  if (people) {
    model_res.deinit();
    animation_res.deinit();
  }
  release_set_and_tables();
}

}  // namespace kvbench
