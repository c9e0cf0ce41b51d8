/*
 * Passes calls from the game, the view and the sound on to the global tables and arrays of this
 * world, holding no state of its own. Loading, releasing, starting and ending a game arrive one
 * step per call, so the caller's sequence of steps decides the order in which things are built and
 * torn down, not the order of the tests here. Other calls carry record numbers that are looked up
 * afresh, and a lookup that finds nothing answers 0, an empty value or does nothing.
 */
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
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/traffic/visitor.h"
#include "world/traffic/walker.h"
#include "world/traffic/walker_emitter.h"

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
  if (step == IngameStep::walker_emitter_array) walker_emitter_array.init();
  if (step == IngameStep::car_array) car_array.init();
  if (step == IngameStep::walker_array) walker_array.init();
  if (step == IngameStep::visitor_array) visitor_array.init();
}

void GameTrafficLink::deinit_ingame(IngameStep step) {
  if (step == IngameStep::street_light_array) street_light_array.deinit();
  if (step == IngameStep::traffic_light_array) traffic_light_array.deinit();
  if (step == IngameStep::visitor_array) visitor_array.deinit();
  if (step == IngameStep::walker_array) walker_array.deinit();
  if (step == IngameStep::walker_emitter_array) walker_emitter_array.deinit();
  if (step == IngameStep::car_array) car_array.deinit();
}

void TrafficLink::process_cars() { car_array.process(); }

namespace {
// City number 0 means the view shows no city, so it is answered with null without asking the
// array.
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
  // The last value is true only when the car has an actor number and the view still finds that
  // actor; number 0 is never looked up.
  return {car->speed, car->last_seen, car->actor != 0 && view_api().city_actor(car->actor) != nullptr};
}

void GameTrafficLink::visitor_next_month() { visitor_array.clear_targets(); }

i32 GameTrafficLink::city_emitter_count(i32 city) {
  const City* c = city_array[city];
  return c ? i32(c->walker_emitters.size()) : 0;
}

i32 GameTrafficLink::city_emitter(i32 city, i32 i) {
  const City* c = city_array[city];
  // Positions count from 1: with three emitters, i = 3 reads index 2, while 0 and 4 both give 0.
  return c && i >= 1 && i <= i32(c->walker_emitters.size()) ? c->walker_emitters[size_t(i - 1)] : 0;
}

u8 GameTrafficLink::emitter_kind(i32 emitter) {
  const WalkerEmitter* e = walker_emitter_array[emitter];
  return e ? e->f.type : 0;
}

i32 GameTrafficLink::visitor_quota(i32 emitter) {
  const WalkerEmitter* e = walker_emitter_array[emitter];
  return e ? e->population_share() : 0;
}

// This makes the record alone. The city's list, the emitter fields and the emitter's waiting list
// are filled by the separate calls below.
i32 GameTrafficLink::add_visitor(i32 city) { return i32(visitor_array.add(u16(city))); }

void GameTrafficLink::set_visitor_emitter(i32 visitor, i32 emitter) {
  // Home and current emitter start out equal; wait_at_emitter later changes only the current one.
  if (Visitor* v = visitor_array[visitor]) v->f.home_emitter = v->f.emitter = u16(emitter);
}

void GameTrafficLink::add_emitter_visitor(i32 emitter, i32 visitor) {
  if (WalkerEmitter* e = walker_emitter_array[emitter]) e->add_waiting(u32(visitor));
}

void GameTrafficLink::add_city_visitor(i32 city, i32 visitor) {
  if (City* c = city_array[city]) c->add_visitor(u32(visitor));
}
