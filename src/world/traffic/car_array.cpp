/*
 * Keeps the number of cars in the viewed city near a target set by the hour and the camera
 * distance, and steps those cars. One pass flags surplus cars, creates missing ones, drives the
 * city's cars, moves long-unseen ones to new spawn points and last deletes the flagged cars out of
 * view. Beside the cars it keeps lists of the cars on each link, and mirrors their occupancy into
 * the lane table that the look-ahead reads. A car's number is its place in the array, counted from
 * 1, so 0 stands for no car in the lists and as a result.
 */
#include "world/traffic/car_array.h"

#include <algorithm>
#include <cstdio>

#include "api/view_api.h"
#include "app/sys.h"
#include "core/angle.h"
#include "core/err.h"
#include "core/misc.h"
#include "core/view_focus.h"
#include "game/game_clock.h"
#include "game/tables/car_res.h"
#include "game/tables/game_play_res.h"
#include "path/path_nodes.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/city/city_map.h"
#include "world/traffic/car.h"
#include "world/traffic/road_piece_array.h"

CarArray car_array;

namespace {

constexpr const char* kCarSection = "CAR";

float car_key_real(const char* key) { return float(gameplay_real(game_play_res.value(kCarSection, key))); }
i32 car_key_int(const char* key) { return gameplay_int(game_play_res.value(kCarSection, key)); }

// Passes over 0 and numbers for which the view has no actor, so a lamp or body that never got one
// needs no test by the caller.
void release_view_actor(u32 actor) {
  if (actor && view_api().city_actor(actor)) view_api().release_city_actor(actor);
}

}  // namespace

void CarArray::init() {
  for (int h = 0; h < 24; ++h) {
    char key[16];
    std::snprintf(key, sizeof key, "%%max%02d00", h);
    // The key for hour 8 is %max0800. Its value is a percentage, so 50 is stored as 0.5.
    tuning.hour_share[h] = car_key_real(key) * 0.01f;
  }
  tuning.del_period = car_key_int("pDelTime");
  tuning.add_period = car_key_int("pAddTime");
  tuning.min_gap = car_key_real("minCDist");
  tuning.recycle_wait = car_key_real("minRWait");
  tuning.stuck_wait = car_key_real("maxCWait");
  tuning.stuck_speed = car_key_real("maxCWaiS");
  tuning.lane_width = car_key_real("maxWidth");
  tuning.default_length = car_key_real("maxLenth");
  tuning.start_speed = car_key_real("startSpd");
  tuning.top_speed = car_key_real("maxSpd");
  tuning.accel = car_key_real("maxAccel");
  tuning.decel = car_key_real("maxDecel");
  tuning.centripetal = car_key_real("maxCentA");
  // The speed formulas divide by both.
  if (!(tuning.decel < 0)) err.fatal("Section %s, key maxDecel: must be below 0", kCarSection);
  // The comparison is negated so that a NaN is refused along with zero and negative values.
  if (!(tuning.accel > 0)) err.fatal("Section %s, key maxAccel: must be above 0", kCarSection);
}

// The reference points into the lists themselves. Filing a car on a higher link number can
// reallocate them, so don't hold it across file_on_link.
const std::vector<u32>& CarArray::cars_on_link(u32 link) const {
  static const std::vector<u32> none;
  return link < link_cars_.size() ? link_cars_[link] : none;
}

// Moves a car from one link's list to another's, where 0 means no link on either side. The list,
// the occupancy bit, the sole-car entry and the lane table must change together, as they describe
// the same occupancy.
void CarArray::file_on_link(u32 car, u32 from, u32 to) {
  if (from && from < link_cars_.size()) {
    std::vector<u32>& list = link_cars_[from];
    const auto at = std::find(list.begin(), list.end(), car);
    // The last entry fills the gap, so removal shifts nothing but the list keeps no order.
    if (at != list.end()) {
      *at = list.back();
      list.pop_back();
    }
    if (list.empty() && from / 64 < link_bits_.size()) link_bits_[from / 64] &= ~(u64(1) << (from % 64));
    // Holds the car's number when exactly one car is on the link, and 0 for none or several. A
    // reader must look at the list or the bit to tell those two apart.
    link_sole_[from] = list.size() == 1 ? list[0] : 0;
    lanes_.set_occupants(from, !list.empty(), link_sole_[from]);
  }
  if (!to) return;
  if (to >= link_cars_.size()) link_cars_.resize(size_t(to) + 1), link_sole_.resize(size_t(to) + 1, 0);
  link_cars_[to].push_back(car);
  link_sole_[to] = link_cars_[to].size() == 1 ? car : 0;
  if (to / 64 >= link_bits_.size()) link_bits_.resize(size_t(to / 64) + 1);
  // One bit per link, 64 to a word: link 130 is bit 2 of word 2.
  link_bits_[to / 64] |= u64(1) << (to % 64);
  lanes_.set_occupants(to, true, link_sole_[to]);
}

// The link lists outlive a rebuild of the table, so their occupancy is entered again after the
// build. Link 0 means none and is left out.
void CarArray::build_lanes(const PathNodes& g) {
  lanes_.build(g);
  for (u32 l = 1; l < link_cars_.size(); ++l)
    if (!link_cars_[l].empty()) lanes_.set_occupants(l, true, link_sole_[l]);
}

// Works as a pipeline for a loop running down the list. The car at position 10 is fetched when i
// is 14, its lane at 13, the lane's end lists at 12 and the neighbouring lanes at 11, so each
// address is read from data requested a step earlier.
void CarArray::prefetch_ahead(const City& city, i32 i) const {
  const auto car_at = [&](i32 k) { return k >= 0 ? cars_.get(i32(city.cars[size_t(k)])) : nullptr; };
  // Each step reads what the step before fetched: the car, its lane, the
  // lists at the lane's end, the lanes on them.
  if (const Car* c = car_at(i - 4)) {
    __builtin_prefetch(&c->inited);
    __builtin_prefetch(&c->extent[5]);
    __builtin_prefetch(&c->last_update);
    __builtin_prefetch(&c->kept.tick);
    __builtin_prefetch(&c->kept.lanes[Car::KeptLook::kLanes - 1]);
  }
  if (const Car* c = car_at(i - 3)) {
    __builtin_prefetch(lanes_.lane_address(c->path_links[1]));
    __builtin_prefetch(lanes_.link_address(c->path_links[1]));
  }
  if (const Car* c = car_at(i - 2))
    if (const LaneTable::Lane* l = lanes_.lane_address(c->path_links[1])) __builtin_prefetch(lanes_.ahead_address(*l));
  if (const Car* c = car_at(i - 1))
    if (const LaneTable::Lane* l = lanes_.lane_address(c->path_links[1])) {
      for (const u32 x : lanes_.leaving(*l)) __builtin_prefetch(lanes_.lane_address(x));
      for (const u32 x : lanes_.entering(*l)) __builtin_prefetch(lanes_.lane_address(x));
    }
}

// Compares what other cars can read of this car with what was last noted, and marks its lane as
// changed only on a difference. A car that stands still thus leaves the kept look-aheads of the
// cars behind it valid.
void CarArray::note_moves(Car& car, bool own_step) {
  const bool fresh = own_step && car.kept.fresh;
  car.kept.fresh = 0;
  const Car::Shown now{car.link_pos, car.link_length, car.front(), car.rear(), car.road_piece, car.city};
  if (now == car.shown) return;
  car.shown = now;
  // The car's own look-ahead never reads the car: a result it kept or made
  // in this step (all it read then as it is now) stays kept through its
  // own move.
  const bool kept = fresh && car.kept.generation == lanes_.generation();
  lanes_.note_change(car.filed_link);
  // Must follow note_change: the result takes the clock as it stands after the car's own change,
  // so that change does not count as newer than the result.
  if (kept) car.kept.tick = lanes_.clock();
}

void CarArray::refile_links() {
  link_cars_.clear();
  link_bits_.clear();
  link_sole_.clear();
  lanes_.clear();
  cars_.for_each([&](i32 n, Car& car) {
    // The lists this entry referred to were just emptied, so it is zeroed before the car is filed
    // anew under its array number.
    car.filed_link = 0;
    car.number = u32(n);
    car.file_current_link();
  });
}

// Ends the car without touching the city's list. Callers that keep the city running must take the
// number off that list themselves, as del_car does before the call and delete_flagged after it.
void CarArray::end_car(u32 n) {
  Car* car = cars_.get(i32(n));
  if (!car) return;
  // The view's actors name the car as their owner: they go with it.
  for (CarLight& lamp : car->lights) release_view_actor(lamp.actor), lamp.actor = 0;
  release_view_actor(car->actor);
  car->actor = 0;
  car->deinit();
  file_on_link(n, car->filed_link, 0);
  car->filed_link = 0;
  delete car;
  cars_.remove(i32(n));
}

void CarArray::deinit() {
  for (i32 n = cars_.size(); n >= 1; --n) end_car(u32(n));
  cars_.slots().clear(0);
  link_cars_.clear();
  link_bits_.clear();
  link_sole_.clear();
  lanes_.clear();
  last_removal = 0;
  last_addition = 0;
  // Lets the next shortage be filled at once again, as on a first run.
  has_addition = false;
  pending = 0;
}

i32 CarArray::target_count(float minute, float camera_distance) const {
  const i32 hour = std::clamp(i32(minute / 60), 0, 23);
  // With a share of 0.5 and a camera distance of 20100 the product is 100.5, which is cut to 100
  // cars.
  return i32(tuning.hour_share[hour] * 0.01f * camera_distance);
}

void CarArray::process() {
  const i32 city_no = view_focus().city;
  City* city = city_no ? city_array[city_no] : nullptr;
  if (!city || !city->road_system) return;
  RoadPieceArray& net = *city->road_system;
  net.prepare_spawn_list();
  const i32 target = target_count(game_clock.minute_of_day(), view_focus().camera.dist);
  const u32 now = sys.last_ms;

  const i32 excess = city->get_car_count() - target;
  // The unsigned difference stays right when the millisecond clock wraps round, and widening it
  // keeps the comparison with the signed period exact.
  if (excess > 0 && i64(u32(now - last_removal)) > i64(tuning.del_period)) {
    if (plain_walks)
      plain_removals(*city, excess);
    else
      flag_removals(*city, excess);
    last_removal = now;
  }

  // Cars still owed count as present, so a shortage is not ordered twice. With a target of 100, 60
  // cars and none pending, the first pass orders 40; later shortages add one per period.
  const i32 missing = target - (city->get_car_count() + pending);
  if (missing > 0) {
    if (!has_addition) {
      // The first shortage is filled at once.
      pending += missing;
      last_addition = now;
      has_addition = true;
    } else if (i64(u32(now - last_addition)) > i64(tuning.add_period)) {
      pending += 1;
      last_addition = now;
    }
  }
  if (pending > 0) {
    const i32 tries = pending;
    // A failed attempt stays pending and is tried again on the next pass. The number of tries is
    // fixed beforehand because pending falls inside the loop.
    for (i32 i = 0; i < tries; ++i)
      if (add_car(*city)) --pending;
  }

  // Whatever moved a car since the last pass other than a step (a caller
  // putting it elsewhere) is noted before any look-ahead reads it; in the
  // pass each car's own step is.
  if (!plain_walks) {
    // The cars lie far apart: each is fetched a few cars ahead.
    constexpr i32 kAhead = 8;
    for (i32 n = 1; n <= cars_.size(); ++n) {
      if (n + kAhead <= cars_.size())
        if (const Car* next = cars_.get(n + kAhead)) __builtin_prefetch(&next->shown);
      if (Car* car = cars_.get(n)) note_moves(*car, false);
    }
    // From here to the end of the loop each car's step is followed by note_moves, which the kept
    // look-ahead results depend on.
    stepping_ = true;
  }
  // Runs downwards and checks the count again because respawn_car can delete a car and shorten the
  // list during the walk.
  for (i32 i = city->get_car_count() - 1; i >= 0; --i) {
    if (i >= city->get_car_count()) continue;
    const u32 n = city->cars[size_t(i)];
    Car* car = cars_.get(i32(n));
    // The next cars' records and lanes are fetched while this one drives:
    // the cars lie far apart in memory, the lanes too.
    prefetch_ahead(*city, i);
    if (!car) continue;
    if (sys.speed != 0) car->process();
    if (net.in_view_count) {
      // The recycle flag stays set until a respawn succeeds, so a car that found no spawn point
      // tries again on later passes while it is out of view.
      if (!car->in_view && float(u32(now - car->last_seen)) > tuning.recycle_wait) car->recycle = 1;
      if (car->recycle && !car->in_view) respawn_car(*city, n);
    }
    // The car is looked up again by number, since respawn_car may have deleted it and left the
    // pointer dangling.
    if (stepping_)
      if (Car* still = cars_.get(i32(n))) note_moves(*still, true);
  }
  stepping_ = false;
  delete_flagged(*city);
}

void CarArray::flag_removals(City& city, i32 excess) {
  // Least recently seen first; among equals the lower list position. The
  // sightings are ordered by their age on the clock, not by the stamps: a
  // loaded car's stamp is rebuilt from its age and wraps below zero on a
  // young process's clock.
  const u32 now = sys.last_ms;
  std::vector<std::pair<u32, i32>> order;
  for (i32 i = city.get_car_count() - 1; i >= 0; --i) {
    Car* car = cars_.get(i32(city.cars[size_t(i)]));
    if (!car) continue;
    // Cars flagged earlier but not yet deleted, such as those in view, already cover part of the
    // excess: with an excess of 5 and 2 flagged, 3 more are chosen.
    if (car->remove)
      --excess;
    else
      order.emplace_back(u32(now - car->last_seen), i);
  }
  if (excess <= 0) return;
  const size_t take = std::min(order.size(), size_t(excess));
  std::partial_sort(order.begin(), order.begin() + ptrdiff_t(take), order.end(),
                    [](const std::pair<u32, i32>& a, const std::pair<u32, i32>& b) {
                      return a.first != b.first ? a.first > b.first : a.second < b.second;
                    });
  for (size_t j = 0; j < take; ++j) cars_.get(i32(city.cars[size_t(order[j].second)]))->remove = 1;
}

// Chooses the same cars as flag_removals, by insertion into a sorted list. The two must stay in
// agreement on age and on ties.
void CarArray::plain_removals(City& city, i32 excess) {
  const u32 now = sys.last_ms;
  const auto unseen_for = [now](const Car& car) { return u32(now - car.last_seen); };
  std::vector<Car*> sorted;
  for (i32 i = city.get_car_count() - 1; i >= 0; --i) {
    Car* car = cars_.get(i32(city.cars[size_t(i)]));
    if (!car) continue;
    if (car->remove) {
      --excess;
      continue;
    }
    // Stops at the first car of equal age. As the walk goes down the list, the lower position ends
    // up in front, matching the tie rule of the sort.
    auto at = sorted.begin();
    while (at != sorted.end() && unseen_for(**at) > unseen_for(*car)) ++at;
    sorted.insert(at, car);
  }
  for (Car* car : sorted)
    if (excess > 0) car->remove = 1, --excess;
}

// A flagged car in view keeps its flag and goes on a later pass, once it is out of sight.
void CarArray::delete_flagged(City& city) {
  if (plain_walks) {
    for (i32 i = city.get_car_count() - 1; i >= 0; --i) {
      Car* car = cars_.get(i32(city.cars[size_t(i)]));
      if (car && car->remove && !car->in_view) del_car(city.cars[size_t(i)]);
    }
    return;
  }
  std::vector<u32> gone;
  for (i32 i = city.get_car_count() - 1; i >= 0; --i) {
    const u32 n = city.cars[size_t(i)];
    Car* car = cars_.get(i32(n));
    if (car && car->remove && !car->in_view) gone.push_back(n);
  }
  if (gone.empty()) return;
  // Indexed by car number, hence one entry more than the array's size. It is sized before any car
  // is ended.
  std::vector<u8> flagged(size_t(cars_.size()) + 1, 0);
  for (u32 n : gone) {
    Car* car = cars_.get(i32(n));
    for (const CarLight& lamp : car->lights) release_view_actor(lamp.actor);
    release_view_actor(car->actor);
    flagged[n] = 1;
    // The city's list still holds this number until remove_cars runs below, so nothing in between
    // may rely on that list.
    end_car(n);
  }
  // One order-keeping pass in place of a search and shift per car.
  city.remove_cars([&](u32 n) { return n < flagged.size() && flagged[n]; });
}

// Draws a road piece by weight, then one of its spawning lane nodes with a second draw. The two
// output arguments are set only when it returns true.
bool CarArray::pick_spawn(City& city, RoadPiece*& piece, u32& node) {
  RoadPieceArray* net = city.road_system;
  if (net) net->ensure_spawn_list();
  if (!net || !net->count() || !net->spawn_count) return false;
  float r = misc.random_real(0, net->spawn_weight_sum);
  RoadPiece* chosen = nullptr;
  for (u32 i = 0; i < net->spawn_count; ++i) {
    // With weights 2, 3 and 5, a draw of 4 leaves 2 after the first piece and -1 after the second,
    // so the second is chosen.
    r -= net->spawn_weights[i];
    if (r <= 0) {
      chosen = net->spawn_pieces[i];
      break;
    }
  }
  // Also reached when rounding leaves a remainder above zero after the last weight.
  if (!chosen) return false;
  CityMap* map = city.get_city_map();
  CityMapNode* object = map ? map->find_object_at(chosen->x, chosen->y, chosen->z) : nullptr;
  PathNodes* g = object ? object->path_nodes : nullptr;
  if (!g || chosen->is_intersection_model()) return false;
  const auto spawns = [&](u32 n) {
    const PathNode* p = g->get_node(i32(n));
    return p && p->spawn_type == 1;
  };
  const i32 count = i32(std::count_if(chosen->lane_nodes.begin(), chosen->lane_nodes.end(), spawns));
  if (!count) return false;
  i32 k = misc.random(count);
  // The count k falls only on spawning nodes, as the test before it fails for the others. With k
  // at 1, the first spawning node lowers it to 0 and the second is taken.
  for (u32 n : chosen->lane_nodes)
    if (spawns(n) && k-- == 0) {
      piece = chosen;
      node = n;
      return true;
    }
  return false;
}

// The car joins the array first, because the city's and the piece's lists hold it by the number
// given there.
u32 CarArray::create_car(float px, float py, float pz, u32 type, RoadPiece* piece) {
  Car* car = new Car;
  const u32 n = u32(cars_.add(car));
  car->number = n;
  City* city = city_array[i32(i16(piece->city))];
  if (city) city->add_car(n);
  car->init(piece, px, py, pz, type, piece->city);
  piece->add_car(n);
  return n;
}

void CarArray::place_car(u32 n, RoadPiece*, u32 node) {
  Car* car = cars_.get(i32(n));
  if (!car) return;
  car->shift_path();
  car->reset_path();
  // Slot 1 is the near end of the current link. It has to be set before the search for the next
  // paths, which fills the window onward from it.
  car->set_path_node(1, node);
  car->process_find_next_paths();
  PathNodes* g = car->graph();
  const PathNode* p = g ? g->get_node(i32(node)) : nullptr;
  if (!p) return;
  // The car is turned along the node's first link, from its a end to its b end. A node without
  // links leaves the angle as it was.
  if (p->link_count > 0) {
    const PathLink* l = p->link_list[0];
    Angle a;
    a.set_vector(l->b->pos.x - l->a->pos.x, l->b->pos.y - l->a->pos.y);
    car->set_angle_x(a.radians());
  }
  car->set_position(p->pos.x, p->pos.y, p->pos.z);
}

u32 CarArray::add_car(City& city) {
  // No car types: random_range(1, 0) would pick a type of nothing.
  if (car_res.count() == 0) return 0;
  RoadPiece* piece = nullptr;
  u32 node = 0;
  if (!pick_spawn(city, piece, node)) return 0;
  const u32 type = u32(misc.random_range(1, car_res.count()));
  const u32 n = create_car(piece->x, piece->y, piece->z, type, piece);
  place_car(n, piece, node);
  Car* car = cars_.get(i32(n));
  // The test is a method of the car and needs its position and path, so the car is built and
  // placed first and deleted again if the spot is taken.
  if (!car->is_spawn_clear()) {
    del_car(n);
    return 0;
  }
  car->recycle = 0;
  // Counts the new car as just seen. Otherwise it could rank among the longest unseen and be
  // flagged or recycled early.
  car->last_seen = sys.last_ms;
  return n;
}

// Reuses the same car and number at a new spawn point. When no point is found the car stays where
// it is, and when the point is blocked the car is deleted, leaving process to make up the
// shortage.
void CarArray::respawn_car(City& city, u32 n) {
  Car* car = cars_.get(i32(n));
  RoadPiece* piece = nullptr;
  u32 node = 0;
  if (!car || !pick_spawn(city, piece, node)) return;
  place_car(n, piece, node);
  if (!car->is_spawn_clear()) {
    del_car(n);
    return;
  }
  car->recycle = 0;
  car->last_seen = sys.last_ms;
}

void CarArray::del_car(u32 n) {
  Car* car = cars_.get(i32(n));
  if (!car) return;
  for (const CarLight& lamp : car->lights) release_view_actor(lamp.actor);
  release_view_actor(car->actor);
  // Must come before end_car, since the city is found through the car.
  if (City* city = car->get_city()) city->remove_car(n);
  end_car(n);
}
