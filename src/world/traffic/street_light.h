#pragma once
// Street lights, global `street_light_array`: lamps along the streets, lit
// from 19:00 to 07:00; types marked for it flicker for a moment at dusk.
// The view makes two actors per light, the lamp and its glow, and applies a
// change of the lit state to them.
#include "core/object_array.h"
#include "game/world_object.h"
#include "platform/bytes.h"
#include "world/city/city_types.h"
#include "world/traffic/traffic_types.h"

class Actor;
class View3D;

// The 42 bytes a saved street light keeps after its world object.
struct StreetLightImage {
  static constexpr u32 kSize = 42;
  u32 record_no = 0;
  u16 city = 0;
  float pos[3] = {0, 0, 0};
  u16 type = 0;
  i32 lamp_actor = 0;
  u8 changed = 0;
  u8 lit = 0;
  i32 glow_actor = 0;
  u8 colour[4] = {255, 255, 255, 255};  // red, green, blue, alpha
  float radius = 30.0f;
  float heading = 0;
  KV_RECORD_MEMBERS
};

class StreetLight : public WorldObject {
 public:
  static constexpr float kDawn = 420.0f;   // 07:00
  static constexpr float kDusk = 1140.0f;  // 19:00
  static constexpr u32 kLitMaterialFlags = 0x20012;
  static constexpr u32 kDarkMaterialFlags = 0x20000;

  StreetLight() = default;
  ~StreetLight() override = default;

  void deinit() override {}
  void set_location(float px, float py, float pz, float heading_radians, u16 type_no);
  void set_colour(const u8 rgba[4]);
  void set_radius(float r) { own.radius = r; }

  // The array's step, from the game clock's minute of day (named apart
  // from the world object's update, which the actor calls on drawing).
  void update_lit();
  void update_at(float minute_of_day, float minutes_since_dusk);
  static bool is_night(float minute_of_day) { return minute_of_day < kDawn || minute_of_day >= kDusk; }
  // The view's draw call: while lit, the glow faces the city view's
  // camera; a change of the lit state goes to the lamp's materials and the
  // glow's highlight.
  void apply_to_actors();
  void apply_to(Actor* lamp, Actor* glow, View3D* view);

  bool is_lit() const { return own.lit != 0; }
  void set_lit(bool on) { own.lit = on ? 1 : 0; }
  bool is_changed() const { return own.changed != 0; }
  void set_changed(bool on) { own.changed = on ? 1 : 0; }

  // The world object, then the 42-byte block. Reading refuses a type
  // outside the SLIGHT table or a city that is not live; the actors are
  // made again by the view.
  void write_record(ByteWriter& w) const;
  bool read_record(ByteReader& r);

  StreetLightImage own;
};

class StreetLightArray {
 public:
  static constexpr i32 kGrowth = 20;

  StreetLightArray() : lights_(kGrowth) {}
  ~StreetLightArray() { deinit(); }
  StreetLightArray(const StreetLightArray&) = delete;
  StreetLightArray& operator=(const StreetLightArray&) = delete;

  void init() {}
  void deinit();
  // A white light of radius 30, listed with its city; 0 for a city that is
  // not live.
  i32 add_light(u16 city);
  void remove_light(i32 n);
  void process();
  StreetLight* operator[](i32 n) const { return lights_.get(n); }
  bool is_deleted(i32 n) const { return lights_.is_deleted(n); }
  i32 size() const { return lights_.size(); }
  i32 live_count() const { return lights_.live_count(); }

  // The saved section: the slot frame (u32 count) over write_record.
  bool write(ByteWriter& w) const;
  // Into an empty array; refuses a light under another record number. The
  // lights come back without actors; a refused section keeps none.
  bool read(ByteReader& r);

 private:
  ObjectArray<StreetLight> lights_;
};

extern StreetLightArray street_light_array;
