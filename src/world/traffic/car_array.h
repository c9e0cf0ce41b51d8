#pragma once
// Every car of the game under record numbers, the traffic tuning, and the
// traffic step of the city on screen: it keeps the number of cars near a
// target that follows the hour and the camera distance, spawns cars on
// pieces out of view, recycles stuck or long unseen cars, removes those
// seen least recently and drives the rest.
#include <vector>

#include "core/object_array.h"
#include "world/city/city_types.h"
#include "world/traffic/lane_table.h"
#include "world/traffic/traffic_types.h"

class Car;
class PathNodes;

struct CarTuning {
  float hour_share[24]{};
  i32 del_period = 0;  // real ms between removal passes
  i32 add_period = 0;  // real ms between single additions
  float min_gap = 0;   // kept to a stop point
  float recycle_wait = 0;
  float stuck_wait = 0;
  float stuck_speed = 0;
  float lane_width = 0;
  float default_length = 0;
  float start_speed = 0;
  float top_speed = 0;
  float accel = 0;
  float decel = 0;  // negative
  float centripetal = 0;
};

class CarArray {
 public:
  static constexpr i32 kGrowth = 50;

  CarArray() : cars_(kGrowth, 0) {}
  ~CarArray() { deinit(); }
  CarArray(const CarArray&) = delete;
  CarArray& operator=(const CarArray&) = delete;

  // Reads section CAR of the gameplay constants; a missing key, maxDecel
  // at or above 0 or maxAccel at or below 0 are fatal.
  void init();
  void deinit();

  Car* operator[](i32 n) const { return cars_.get(n); }
  bool is_deleted(i32 n) const { return cars_.is_deleted(n); }
  i32 size() const { return cars_.size(); }
  i32 live_count() const { return cars_.live_count(); }

  // ---- the traffic step ----
  void process();
  u32 create_car(float px, float py, float pz, u32 type, RoadPiece* piece);
  void place_car(u32 n, RoadPiece* piece, u32 node);
  bool pick_spawn(City& city, RoadPiece*& piece, u32& node);
  u32 add_car(City& city);
  void respawn_car(City& city, u32 n);
  // Ends the car and takes it out of its city's list.
  void del_car(u32 n);
  // The car count the step aims at for this minute and camera distance.
  i32 target_count(float minute, float camera_distance) const;
  // Flags the cars that a removal pass of `excess` chooses.
  void flag_removals(City& city, i32 excess);
  // Deletes the flagged cars out of view, from the last entry down.
  void delete_flagged(City& city);

  // The cars whose link slot 1 is the link, in no particular order.
  const std::vector<u32>& cars_on_link(u32 link) const;
  // Whether some car is filed on the link: one bit a link, so the
  // look-ahead's many empty links cost no look at their lists.
  bool link_has_cars(u32 link) const {
    return link / 64 < link_bits_.size() && (link_bits_[link / 64] >> (link % 64) & 1) != 0;
  }
  // The car when exactly one is filed on the link, else 0: the common case
  // of a car alone on its lane reads no list.
  u32 sole_car_on_link(u32 link) const { return link < link_sole_.size() ? link_sole_[link] : 0; }
  void file_on_link(u32 car, u32 from, u32 to);
  // Files every car anew: for cars put into the array other than by
  // create_car (a saved game's cars).
  void refile_links();
  // The lane table of the graph, built or rebuilt when stale; none for no
  // graph or while the literal walks are on.
  const LaneTable* lanes_for(const PathNodes* g) {
    if (plain_walks || !g) return nullptr;
    if (!lanes_.covers(g)) build_lanes(*g);
    return &lanes_;
  }

  // Inside the step's pass over the cars: a look-ahead's result may be
  // kept while nothing it read changed (Car::kept_check_obstacles).
  bool stepping() const { return stepping_; }
  // Notes on the lane table what moved of the car since it was last noted;
  // `own_step` right after the car's own step in the pass.
  void note_moves(Car& car, bool own_step);

  // A crossing changed a link's pass state: the lane table's copy follows.
  void note_pass_state(const PathLink& link) { lanes_.note_pass(link); }

  // ---- saved form ----
  // The slot frame (u32 count) over the cars' records; false when they do
  // not fit the count.
  bool write(ByteWriter& w) const;
  // Into the emptied array, the cities and their road networks already
  // read; then every car is filed on its link. A refused section leaves
  // the array empty.
  bool read(ByteReader& r);

  CarTuning tuning;
  // The literal walks: each look-ahead walks the piece's whole car list,
  // the removal pass inserts into a sorted list and each deletion searches
  // the city's list. Same results, for comparison.
  bool plain_walks = false;
  u32 last_removal = 0;
  u32 last_addition = 0;
  // An addition step has happened: `last_addition` is then a time like any
  // other, 0 included (a step at the clock's 0, a stamp a load rebuilt).
  bool has_addition = false;
  i32 pending = 0;
  // Off: every look-ahead of the step walks, for comparison.
  bool keep_looks = true;
  // Look-aheads of the step walked and given again (Car::kept_check_obstacles).
  u64 looks_walked = 0, looks_kept = 0;

 private:
  void end_car(u32 n);
  void build_lanes(const PathNodes& g);
  // Fetches ahead what the car `ahead` places after position i of the
  // city's list will read first.
  void prefetch_ahead(const City& city, i32 i) const;
  void plain_removals(City& city, i32 excess);
  bool stepping_ = false;
  ObjectArray<Car> cars_;
  std::vector<std::vector<u32>> link_cars_;
  std::vector<u64> link_bits_;
  std::vector<u32> link_sole_;
  LaneTable lanes_;
};

extern CarArray car_array;
