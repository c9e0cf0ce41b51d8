#include "world/traffic/traffic_links.h"

#include "api/view_api.h"
#include "core/view_focus.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/traffic/car.h"
#include "world/traffic/car_array.h"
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
  if (step == IngameStep::car_array) car_array.init();
}

void GameTrafficLink::deinit_ingame(IngameStep step) {
  if (step == IngameStep::street_light_array) street_light_array.deinit();
  if (step == IngameStep::traffic_light_array) traffic_light_array.deinit();
  if (step == IngameStep::car_array) car_array.deinit();
}

void TrafficLink::process_cars() { car_array.process(); }

namespace {
City* sound_city() { return view_focus().city ? city_array[view_focus().city] : nullptr; }
}  // namespace

i32 SoundTrafficLink::car_count() {
  City* c = sound_city();
  return c ? c->get_car_count() : 0;
}

SoundCar SoundTrafficLink::car(i32 n) {
  City* c = sound_city();
  const Car* car = c ? c->get_car(n) : nullptr;
  if (!car) return {};
  return {car->speed, car->last_seen, car->actor != 0 && view_api().city_actor(car->actor) != nullptr};
}
