#include "world/traffic/traffic_links.h"

#include "world/traffic/road_res.h"
#include "world/traffic/road_res_2.h"

void GameTrafficLink::load(ResStep step) {
  if (step == ResStep::road_res) road_res.init();
  if (step == ResStep::road_res_2) road_res_2.init();
}

void GameTrafficLink::release(ResStep step) {
  if (step == ResStep::road_res) road_res.deinit();
  if (step == ResStep::road_res_2) road_res_2.deinit();
}
