#pragma once
// The signals at a crossing, global `traffic_light_array`: car signals with
// five lamps and pedestrian signals with two, shown by recolouring the lamp
// materials of the light's own actor. A light has no timer; its
// intersection sets the state of each light of a phase.
#include "core/object_array.h"
#include "game/world_object.h"
#include "platform/bytes.h"
#include "world/city/city_types.h"
#include "world/traffic/traffic_types.h"

class Actor;
class View3D;

enum TrafficSignalKind : u8 {
  kCarSignal = 1,
  kWalkerSignal = 2,
};

class TrafficLight : public WorldObject {
 public:
  static constexpr u8 kStop = 0, kCaution = 1, kGo = 2;
  // Shows the current state again (the view's call once the actor exists).
  static constexpr i8 kShowAgain = 3;
  static constexpr u32 kLampCount = 5;
  // Beyond this camera distance the middle shadow settings drop the light.
  static constexpr float kShadowDistance = 2500.0f;

  TrafficLight() = default;
  ~TrafficLight() override = default;

  void init(u32 city_no, u32 road_object_no, u16 type_no, u8 kind_no);
  void deinit() override { initialised = 0; }
  void set_position(float px, float py, float pz) override { WorldObject::set_position(px, py, pz); }
  void set_angle_x(float radians) override { WorldObject::set_angle_x(radians); }
  // The shadow pass test: see shadow_test.
  bool is_visible_in_view(View3D* view, i32 shadow_flag) override;
  static bool shadow_test(bool shadow_pass, i32 shadow_setting, float camera_distance);

  void set_state(i8 s);
  City* get_city() const;
  RoadPiece* get_road_object() const;
  // The lamp colours (blue, green, red, alpha bytes) of a kind and state;
  // false for lamps the kind does not have.
  static bool lamp_colour(u8 kind_no, u8 state_no, u32 lamp, u32& bgra);
  // Recolours the actor's lamp materials by kind and state.
  void apply_to_actor(Actor& a) const;

  // The saved record: the world object, then the state byte. Reading
  // refuses a light whose type is outside the TLIGHT table, whose city is
  // not live, or a state above 2.
  void write_record(ByteWriter& w) const;
  bool read_record(ByteReader& r);

  u8 initialised = 0;
  u8 kind = 0;
  u32 record_no = 0;
  u16 type = 0;
  u8 state = 0;
  u32 city = 0;
  u32 road_object = 0;
  i32 actor = 0;
};

class TrafficLightArray {
 public:
  static constexpr i32 kGrowth = 20;

  TrafficLightArray() : lights_(kGrowth) {}
  ~TrafficLightArray() { deinit(); }
  TrafficLightArray(const TrafficLightArray&) = delete;
  TrafficLightArray& operator=(const TrafficLightArray&) = delete;

  void init() {}
  void deinit();
  // A new light, listed with its city.
  i32 add(u32 city, u32 road_object, u16 type, u8 kind);
  void remove_light(i32 n);
  void process() {}
  TrafficLight* operator[](i32 n) const { return lights_.get(n); }
  bool is_deleted(i32 n) const { return lights_.is_deleted(n); }
  i32 size() const { return lights_.size(); }
  i32 live_count() const { return lights_.live_count(); }

  // The saved section: the slot count, the live count, then per live light
  // its record number and write_record.
  void write(ByteWriter& w) const;
  // Restores the lights the road networks made; refuses a live count
  // beyond the data or above the array, and a record number without a
  // light.
  bool read(ByteReader& r);

 private:
  ObjectArray<TrafficLight> lights_;
};

extern TrafficLightArray traffic_light_array;
