#pragma once
// One car of the street traffic of the city on screen. It drives along the
// lane links of its map node's waypoint graph, keeping a window of four path
// nodes (the one behind, the current link's two ends, the end of the next
// link) with the Hermite curve through them, counts itself on the link it
// drives so that intersections wait for it, and sits in the car list of the
// road piece it is on so that other cars' look-ahead finds it.
#include <memory>

#include "gfx/color_rgba.h"
#include "game/world_object.h"
#include "world/city/city_types.h"
#include "world/traffic/car_path_curve.h"
#include "world/traffic/traffic_types.h"

class ByteReader;
class ByteWriter;
class CityMap;
class CityMapNode;
class LaneTable;
struct TrafficLane;
class PathNodes;
struct PathLink;

inline constexpr u32 kCarType = 28;

// One lamp of a car. The view shows only the car's body; lamps hold their
// colour and size for a billboard.
class CarLight : public WorldObject {
 public:
  bool is_shown() override { return false; }
  bool is_visible_in_view(View3D*, i32) override { return false; }
  // Switching off releases the lamp's billboard actor.
  void set_on(u8 flag);

  u8 on = 0;
  u32 actor = 0;
  ColorRGBA colour{};
  float width = 0, height = 0;
};

// The saved state of a car (202 bytes).
struct CarRecord {
  static constexpr u32 kSize = 202;
  u32 type = 0;
  float x = 0, y = 0, z = 0;
  float angle_x = 0, angle_y = 0, angle_z = 0;
  float extra = 0;
  u32 inited = 0;
  u32 path_nodes[4]{};
  u32 path_links[3]{};
  float points[12]{};
  float tangents[12]{};
  u8 valid[4]{};
  u32 offscreen_since = 0;
  u32 car_type = 0;
  u32 number = 0;
  u32 city = 0;
  u8 remove = 0;
  u32 last_update = 0;
  u32 road_piece = 0;
  u8 on_link = 0;
  float link_pos = 0, link_length = 0, speed = 0;
  KV_RECORD_MEMBERS
};

class Car : public WorldObject {
 public:
  static constexpr int kLights = 9;
  // Codes of the look-ahead.
  // kStopEnd: the end of a lane that no lane leaves (a road running off the
  // map), where the car stands on its last link, found there by the cars
  // behind.
  static constexpr int kStopSignal = 1, kStopCar = 2, kStopMerge = 3, kStopCurve = 4, kStopEnd = 5;

  Car();
  ~Car() override;
  Car(const Car&) = delete;
  Car& operator=(const Car&) = delete;

  // ---- life cycle ----
  void init(RoadPiece* piece, float px, float py, float pz, u32 type, u32 city_no);
  void deinit() override;
  // The saved record; write fails only with the file.
  bool write(File& file) override;
  bool read(File& file) override;
  void write_record(ByteWriter& w) const;
  // Refuses (false, the car unchanged) a record that names what does not
  // exist or holds impossible values.
  bool read_record(ByteReader& r);
  CarRecord record() const;

  // ---- the renderer's calls ----
  void set_position(float px, float py, float pz) override { WorldObject::set_position(px, py, pz); }
  void set_angle_x(float radians) override { WorldObject::set_angle_x(radians); }
  bool is_shown() override;
  // The night level on the actor, before it is drawn.
  void update() override;
  i32 set_highlight(i32 flag) override;
  bool is_visible_in_view(View3D* view, i32 arg) override;
  void test_visible(View3D* view);
  static i32 night_level(float minute);

  // ---- the path window ----
  CarLight& get_light(int n) { return lights[n - 1]; }
  // A number naming no node changes nothing.
  void set_path_node(int slot, u32 node);
  void set_path_link(int slot, u32 link) {
    path_links[slot] = link;
    if (slot == 1) file_current_link();
  }
  void reset_path();
  void shift_path();
  void enter_link();
  void leave_link();
  void update_extent();
  void update_road_piece();
  void fill_default_extent();
  // Keeps the car array's list of the cars on each current link in step
  // with link slot 1 (cars outside the array are not filed).
  void file_current_link();
  float front() const { return -extent[1]; }
  float rear() const { return extent[4]; }

  // ---- driving ----
  void process();
  u32 process_find_next_paths();
  u32 choose_next_node(int slot);
  u32 pick_link(int slot, i8 state, u32& link);
  void process_move(float& d);
  int move_step(float& d);
  void process_car_signal() {}

  // ---- speed and look-ahead ----
  void process_speed(float& distance);
  int process_check_obstacles(float& s, float limit, float merge_limit, float margin);
  // process_check_obstacles, giving the last result again while nothing it
  // read has changed: the car's own place, speed and size, and every lane
  // whose cars or signal the walk looked at (LaneTable::note_change). Only
  // inside the car array's step, which notes every car's changes.
  int kept_check_obstacles(float& s, float limit, float merge_limit, float margin);
  int scan_ahead(float& s, float limit, float merge_limit, PathLink* root, bool ignore_signals, float margin);
  int scan_merging(float& s, float limit, PathLink* y);
  int find_car_ahead(float& position, PathLink* link, bool ahead_only);
  int find_car_to_end(float& distance, PathLink* link);
  int check_curve(float& s, float limit);
  int scan_curve(float& s, float limit, PathLink* x);
  bool is_spawn_clear();

  // ---- where it drives ----
  City* get_city() const;
  PathNodes* graph() const;
  RoadPiece* piece() const;
  PathLink* link(int slot) const;

  // ---- fields ----
  // The step's fields first, together: every car's look-ahead reads them
  // of the cars it meets; the lamps come last.
  u32 inited = 0;
  float link_pos = 0;
  float link_length = 0;
  float speed = 0;
  u32 path_nodes[4]{};
  u32 path_links[3]{};
  u32 number = 0;
  u32 road_piece = 0;  // the piece's number in the city's network, 0 none
  u32 city = 0;
  u8 extent_known = 0;
  u8 in_view = 0;
  float extent[6]{};
  // What other cars' look-aheads read of this car as the car array last
  // noted it (CarArray::note_moves).
  struct Shown {
    float link_pos = 0, link_length = 0, front = 0, rear = 0;
    u32 road_piece = 0, city = 0;
    friend bool operator==(const Shown&, const Shown&) = default;
  } shown;
  // The look-ahead's last result, what it was asked and the lanes it read.
  // A walk that met nothing at all (no car, no signal, no merging car) also
  // holds while the car drives on along its link: until a lane it left out
  // comes within its reach (`cut_at`, the nearest start it left out).
  struct KeptLook {
    static constexpr int kLanes = 24;
    u32 generation = 0;  // the lane table's; 0 none kept
    u32 tick = 0;        // the table's clock when it was made
    u32 link = 0;
    float link_pos = 0, link_length = 0, front = 0, lane_width = 0;
    float limit = 0, merge_limit = 0, margin = 0;
    float cut_at = 0;
    i32 code = 0;
    float s = 0;
    u8 met_nothing = 0;
    // Asked in the car's step now going on: nothing but the car itself has
    // changed since.
    u8 fresh = 0;
    // The car's own lane is asked again when it changed (the cars behind
    // move on it every update): the car met ahead there and its signal.
    i8 own_pass = 0;
    i32 own_code = 0;
    float own_at = 0;
    u32 count = 0;
    u32 lanes[kLanes]{};
  } kept;
  CityMapNode* map_object = nullptr;
  std::unique_ptr<CarPathCurve> curve;
  u32 offscreen_since = 0;
  u8 on_link = 0;
  u32 stopped_since = 0;
  u32 car_type = 0;
  u32 actor = 0;
  CityMap* city_map = nullptr;
  u8 remove = 0;
  u32 last_update = 0;
  u8 recycle = 0;
  u32 last_seen = 0;
  u32 filed_link = 0;  // the link the car array's list holds it under
  CarLight lights[kLights];

 private:
  // Whether every lane the kept look-ahead read is as it was (the car's own
  // lane apart).
  bool kept_lanes_unchanged(const LaneTable& t) const;
  // Whether the car's own lane still gives what the kept walk met there.
  bool kept_own_lane_holds(const LaneTable& t);
  // Calls fn(car) for every other car that counts on the link: in the car
  // list of the link's piece with the link as its link slot 1.
  template <class Fn>
  void for_cars_on(const PathLink& l, Fn&& fn);
  // The look-ahead over the car array's lane table of the graph: the same
  // walk, reading the table's arrays in place of the graph's records.
  const LaneTable* lanes() const;
  template <class Fn>
  void for_cars_on_lane(u32 link, const TrafficLane& lane, Fn&& fn);
  int lanes_check_obstacles(const LaneTable& t, float& s, float limit, float merge_limit, float margin);
  int lanes_scan_ahead(const LaneTable& t, float& s, float limit, float merge_limit, u32 root, bool ignore_signals,
                       float margin);
  int lanes_scan_merging(const LaneTable& t, float& s, float limit, u32 y);
  int lanes_car_ahead(float& position, u32 link, const TrafficLane& lane, bool ahead_only);
  int lanes_car_to_end(float& distance, u32 link, const TrafficLane& lane);
  void apply_record(const CarRecord& r);
  // The clearance before a merge node for lanes meeting at this cosine.
  float merge_clearance(float cosine) const;
  float curve_stop(float rem, float next_length, float cosine) const;
};
