#pragma once
// The common base of everything placed in the world and saved with it. It
// holds the type word (the actor owner's), a position, three angles in
// radians and one extra value, saved as one 32-byte block. The actor's
// calls of its owner reach the operations below: the three angle setters,
// choose_variant, is_shown, update, set_highlight and is_visible_in_view.
//
// Derived families keep this order of virtual operations and append their
// own after is_visible_in_view.
#include "core/record_layout.h"
#include "gfx/vector3.h"
#include "mesh/actor_owner.h"
#include "platform/types.h"

class File;
class View3D;

// The saved state block.
struct WorldObjectState {
  static constexpr u32 kSize = 32;
  u32 type = 0;
  float x = 0, y = 0, z = 0;
  float angle_x = 0, angle_y = 0, angle_z = 0;
  float extra = 0;
  KV_RECORD_MEMBERS
};

class WorldObject : public ActorOwner {
 public:
  WorldObject() = default;
  ~WorldObject() override;
  WorldObject(const WorldObject&) = default;
  WorldObject& operator=(const WorldObject&) = default;

  virtual void init() {}
  virtual void deinit() {}
  // The 32-byte block; false when the file fails.
  virtual bool write(File& file);
  virtual bool read(File& file);
  virtual void empty_hook_1() {}
  virtual void empty_hook_2() {}
  virtual int kind_code();
  virtual void set_position(float px, float py, float pz);
  virtual Vector3& get_position(Vector3& out);
  virtual void move_to(float px, float py, float pz);
  virtual float get_angle_x() { return angle_x; }
  virtual float get_angle_x_degrees();
  virtual void set_angle_x(float radians) { angle_x = radians; }
  virtual float get_angle_y() { return angle_y; }
  virtual float get_angle_y_degrees();
  virtual void set_angle_y(float radians) { angle_y = radians; }
  virtual float get_angle_z() { return angle_z; }
  virtual float get_angle_z_degrees();
  virtual void set_angle_z(float radians) { angle_z = radians; }
  virtual float get_extra() { return extra; }
  virtual void set_extra(float value) { extra = value; }
  // Writes the view's draw distance for this object; false when none
  // applies (type 7).
  virtual bool choose_variant(View3D* view, float* out_distance);
  virtual bool is_shown();
  virtual void update() {}
  virtual i32 set_highlight(i32 flag) { return flag; }
  virtual void empty_hook_3() {}
  virtual bool is_visible_in_view(View3D* view, i32 arg);

  u32 get_type() const { return u32(type_word); }
  WorldObject& set_type(u32 type) {
    type_word = i32(type);
    return *this;
  }
  // Heading from the object to a ground point, relative to its own
  // heading, in -pi..pi; 0 for a point at its own x and y.
  float angle_to(const Vector3& point) const;

  WorldObjectState state() const;
  void set_state(const WorldObjectState& s);

  // The actor's calls.
  void set_heading(float radians) final { set_angle_x(radians); }
  void set_pitch(float radians) final { set_angle_y(radians); }
  void set_roll(float radians) final { set_angle_z(radians); }
  bool fade_distance(View3D* view, float* out_distance) final { return choose_variant(view, out_distance); }
  bool may_draw() final { return is_shown(); }
  void drawn() final { update(); }
  i32 filter_visibility(i32 result) final { return set_highlight(result); }
  bool pre_test(View3D* view, i32 arg) final { return is_visible_in_view(view, arg); }

  float x = 0, y = 0, z = 0;
  float angle_x = 0, angle_y = 0, angle_z = 0;
  float extra = 0;
};
