#include "world/traffic/traffic_links.h"

#include "world/traffic/road_res.h"
#include "world/traffic/road_res_2.h"
#include "world/traffic/street_light.h"
#include "world/traffic/traffic_light.h"

void GameTrafficLink::load(ResStep step) {
  if (step == ResStep::road_res) road_res.init();
  if (step == ResStep::road_res_2) road_res_2.init();
}

void GameTrafficLink::release(ResStep step) {
  if (step == ResStep::road_res) road_res.deinit();
  if (step == ResStep::road_res_2) road_res_2.deinit();
}

void GameTrafficLink::init_ingame(IngameStep step) {
  if (step == IngameStep::street_light_array) street_light_array.init();
  if (step == IngameStep::traffic_light_array) traffic_light_array.init();
}

void GameTrafficLink::deinit_ingame(IngameStep step) {
  if (step == IngameStep::street_light_array) street_light_array.deinit();
  if (step == IngameStep::traffic_light_array) traffic_light_array.deinit();
}
