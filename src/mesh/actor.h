#pragma once
// A placed instance of a model definition in a 3D scene: every person, car,
// piece of furniture, dish and decoration the game shows in 3D. The
// definition is shared by the actors of one model; the actor owns its copy
// of the mesh (sharing the geometry until it edits it; a sprite's copy owns
// its geometry, since the frames are written into it), its transform node,
// and its animation, fade and appearance state.
//
// A multi-part actor is built from up to ten part definitions that share the
// first part's bone nodes (a body of head, trunk and clothes); the actor
// owns that node set.
//
// Lifecycle: construct (zero record), store the definition (or multi_part
// and part_defs), def_mode and anchor when the actor is to own them, init,
// then place it, store its owner and set its flags; deinit releases what it
// owns (the record may be initialised again). A scene sector keeps the
// list links; the actor asks the scene through the mesh scene seam.
//
// Placement (actor_place.cpp): the position and rotation are node's local
// matrix; the angles are stored beside it; a scale other than +-1 inserts
// scale_node between node and everything hanging from the actor.
//
// Main thread only. Every operation tests plane, node and the part
// pointers: an actor of an empty definition has no plane.
#include "gfx/bound_box.h"
#include "gfx/matrix4.h"
#include "mesh/actor_owner.h"
#include "platform/types.h"

class ActorDef;
class MeshQueue;
class AnimDef;
class MorphDef;
class Plane;
class Scene;
class SceneSector;
class TransformNode;
class View3D;
struct BoneKey;
struct SpriteColour;

// One of the eight lights chosen for an actor.
struct ActorLight {
  i32 light;        // number in the sector
  float distance2;  // squared, from the bounding-sphere centre
  u8 usable;
  u8 type;
};

class Actor {
 public:
  static constexpr i32 kParts = 10;
  static constexpr i32 kLights = 8;
  // Values of `def_mode`.
  static constexpr i32 kSharedDef = 0;
  static constexpr i32 kOwnDefBillboard = 1;  // anchor: an owned billboard
  static constexpr i32 kOwnDefItem = 2;       // anchor: a borrowed item
  static constexpr i32 kOwnDef = 3;
  // Owner types the mesh code tests.
  static constexpr i32 kRealTimeOwner = -1;
  static constexpr i32 kPersonOwner = 10;
  // Scales this close to +-1 count as none.
  static constexpr float kScaleTolerance = 0.0001f;

  using DrawCallback = void (*)(Actor* actor, View3D* view, i32 pass, Plane** planes, i32* plane_count,
                                TransformNode** node_slot);
  using ReleaseCallback = void (*)(Actor* actor);
  using PlayCallback = void (*)(Actor* actor, AnimDef* anim, i32 number, i32 sub);
  using PoseCallback = void (*)(Actor* actor, View3D* view);

  Actor() = default;
  ~Actor() { deinit(); }
  Actor(const Actor&) = delete;
  Actor& operator=(const Actor&) = delete;

  // ---- record and lifecycle (actor.cpp) ----
  void init();
  void deinit();
  // Called by the sector after it linked or unlinked the actor.
  void set_sector(SceneSector* s);
  // Called by a scene that adds or removes the actor.
  void set_scene(Scene* s);
  ActorDef* get_actor_def() const { return def; }
  TransformNode* get_node() const { return node; }
  i32 owner_type() const { return owner ? owner->owner_type() : 0; }
  Actor* get_prev_in_sector() const { return prev_in_sector; }
  void set_shown(u8 on) { shown = on; }
  void set_draw_callback(DrawCallback callback) { on_draw = callback; }
  void set_release_callback(ReleaseCallback callback) { on_release = callback; }
  void set_play_callback(PlayCallback callback) { on_play = callback; }
  void set_pose_callback(PoseCallback callback) { on_pose = callback; }
  void set_second_shadow_flag(u8 on) { second_shadow_flag = on; }
  void set_highlight(u8 on) { highlight = on; }
  void set_casts_shadow(u8 on) { casts_shadow = on; }
  u8 get_second_shadow_flag() const { return second_shadow_flag; }
  u8 get_casts_shadow() const { return casts_shadow; }
  // The colour overrides of a part's sprite drawing: the table gets `count`
  // entries (new ones zero), then entries are set one by one. False for a
  // part or entry outside the tables.
  bool set_part_colour_count(i32 part, i32 count);
  bool set_part_colour(i32 part, i32 index, const SpriteColour& colour);
  // The model-space sphere of the model (single part) or of the parts.
  BoundSphere model_sphere() const;

  // ---- placement, scale and bounds (actor_place.cpp) ----
  void get_position(Vector3& out) const;
  // The rotation of the local matrix, without translation.
  void get_matrix(Matrix4& out) const;
  void set_position(const Vector3& p);
  void set_position_xyz(float x, float y, float z);
  // Takes the rotation (the position stays) and, with an owner, hands the
  // angles split from it to the owner's heading, pitch and roll setters.
  void set_matrix(const Matrix4& m);
  void set_heading(float angle);
  void set_pitch(float angle);
  void set_roll(float angle);
  void set_angles(float new_heading, float new_pitch, float new_roll);
  float get_heading() const { return heading; }
  float get_pitch() const { return pitch; }
  float get_roll() const { return roll; }
  void get_angles(float& out_heading, float& out_pitch, float& out_roll) const;
  void set_scale(float s);
  Matrix4& get_world_matrix(Matrix4& out) const;
  // Model space, or with `world` placed where the actor stands (scaled,
  // except for sprites).
  BoundSphere& get_bounding_sphere(BoundSphere& out, u8 world) const;
  // The counters a world sphere follows: the actor's own (sphere_moves),
  // then those of the owners of the nodes up its chains. While each reads
  // as seen and no node anywhere was relinked, the sphere stands, so a
  // kept copy is read without fetching the actor's nodes.
  struct SphereWatch {
    static constexpr i32 kMax = 4;
    const u32* counter[kMax] = {};
    u32 seen[kMax] = {};
    u8 count = 0;  // 0: not watched, asked afresh each time
    // The actor's own counter comes first: when the actor was made anew,
    // the owners after it are not read.
    bool still() const {
      for (i32 i = 0; i < count; ++i)
        if (*counter[i] != seen[i]) return false;
      return count != 0;
    }
  };
  // Fills `out` for the sphere as it stands now; false (count 0) when the
  // sphere follows something no counter sees (an anchor, a node of another
  // owner, more owners than kMax).
  bool watch_sphere(SphereWatch& out) const;
  // The move callback of the actor's own nodes (TransformNode::on_moved).
  static void node_moved(void* actor);
  // Keeps the world sphere the visibility test just asked, with what it
  // follows, for a pick after the frame (SceneSector::pick_spheres).
  void keep_tested_sphere(const BoundSphere& sphere) const;
  // The kept sphere and its watch while it still stands: no counter it
  // follows moved and no node anywhere was relinked since.
  bool tested_sphere_still(BoundSphere& out, SphereWatch& watch) const;

  // ---- animation and draw preparation (actor_anim.cpp) ----
  // Starts the named clip of the set (sprites: of their own definition).
  void play_animation(AnimDef* set, const char* name, u32 start, u8 loop, u8 blend, u32 blend_time_ms);
  // Without blending; part -1 is the whole actor.
  void play_animation_number(i32 number, i32 sub, i32 part, u32 start, u8 loop);
  void set_anim_speed(float speed);
  float get_anim_speed() const { return anim_speed; }
  // The clock of this actor: real time for a real-time owner, else the game's.
  u32 clock_now() const;
  // Advances anim_elapsed to now at anim_speed.
  void step_clock(u32 now);
  // The level of detail the view draws the plane at (0: the plane itself).
  static i32 view_lod(const Plane& p, const View3D* view, Plane** chosen);
  void prepare_draw(View3D* view, i32 pass, Plane*** list, i32* count, TransformNode** node_slot);
  // A single-part model's pose (and skin) for this clock value at the
  // view's level of detail, evaluated once however often it is asked; the
  // plane of that level.
  Plane* update_pose(View3D* view);
  // update_pose without the skin: the bones posed (for what hangs on them),
  // the plane's own vertices deformed when it is drawn alone. A batched
  // body deforms straight into its batch and never needs them.
  Plane* pose_bones(View3D* view);
  // The bones a pose at this far level needs (a bit a bone): those the
  // level's skin uses, those something outside the mesh hangs on, and every
  // bone above them. False when all are to be posed (the nearest level, a
  // blend, no skin, more than 256 bones).
  bool far_bone_mask(i32 level, const Plane* chosen, u64 mask[4]) const;
  void select_texture_transform(const char* name);
  void reset_texture_transform();
  // The morph objects, drawn after the pose (tagged heap list, owned).
  MorphDef* add_morph(const char* key, const char* folder, const char* name);
  MorphDef* add_morph_copy(const MorphDef& other);
  MorphDef* find_morph(const char* key) const;
  i32 get_morph_count() const { return morph_count; }
  bool show_morph_target(const char* key, const char* target);
  bool move_morph_to(const char* key, const char* target, u32 length);
  bool start_morph_animation(const char* key, const char* folder, const char* name);

  // ---- appearance overrides (actor_look.cpp) ----
  // kind 0 the third factor, 1 the second, any other the first.
  void set_alpha_factor(u8 value, u8 factor_kind);
  u8 combined_alpha() const;
  void restore_materials();
  void update_fade_in(View3D* view);
  void set_see_through(u8 on, u32 colour_bgra);
  void enable_alpha_override(u8 on, i32 part);
  void set_alpha_override(u8 value);
  void enable_brightness_override(u8 on);
  void set_brightness_override(u8 value);
  u8 get_alpha_override() const { return alpha_override; }
  u8 get_brightness_override() const { return brightness_override; }
  void set_view_layer(i32 index, i32 value, u8 clear);
  void set_texture_transform(u32 number, i32 part);
  u32 get_texture_transform() const;
  // The plane of the first present part (multi part) or the plane.
  Plane* first_plane() const;
  // Multi-part actors: every material of every part draws with the cel
  // shade (mode 30, texture "celshade" in stage 1), or takes its mode and
  // stage 1 back from its model.
  void set_cel_shading(u8 on);
  // The listed materials (null: all) take one of the shade modes 20, 21,
  // 38 or 39, or their mode back from the model. False for another mode.
  bool set_material_shade_mode(u32 mode, u8 on, const i32* materials, i32 count);
  // Stores `effect_id`; the listed materials (null: all) load the stage
  // textures of variant 0 of that texture effect and are driven by it. An
  // effect number outside the table gives them their model's shading back.
  void set_texture_effect(u32 number, const i32* materials, i32 count);
  void set_material_tag(u16 tag) { material_tag = tag; }
  // The cube texture of that name in the reflection stages.
  void set_reflection_texture(const char* name);

  // ---- visibility and drawing (actor_draw.cpp) ----
  // 1 full test, 2 and others the last result, 3 the last result checked
  // against render-target mode 2.
  i32 test_visible(View3D* view, i32 mode);
  // The drawing switch, the owner's may-draw, shown and a renderable plane.
  bool is_drawable() const;
  void render(View3D* view, i32 pass);
  void queue(MeshQueue& queue, View3D* view, i32 pass);
  void choose_lights();
  void set_plane_shadow(View3D* view, Plane* p);
  void render_parts(View3D* view, i32 pass, Plane** planes, i32 count);

  // Fields, in the order of the actor record.
  ActorDef* def = nullptr;
  AnimDef* anim_def = nullptr;
  ActorOwner* owner = nullptr;
  i32 def_mode = kSharedDef;
  ActorAnchor* anchor = nullptr;
  u8 kind = 0;
  // The frame pass a draw profile files the actor's draws under (a
  // FramePass of scene/frame_passes.h; its owner sets it).
  u8 profile_pass = 0;
  SceneSector* sector = nullptr;
  Scene* scene = nullptr;
  Actor* next_in_sector = nullptr;
  Actor* prev_in_sector = nullptr;
  float scale = 1.0f;
  u32 effect_id = 0;
  float fade_in_rate = 0;
  u32 fade_in_start = 0;
  u32 material_tag = 0;
  i32 anim_index = 0;
  i32 part_anim_index[kParts] = {};
  i32 anim_sub = 0;
  u32 anim_start = 0;
  u32 anim_last = 0;
  u32 anim_elapsed = 0;
  float anim_speed = 1.0f;
  u32 pose_time = 0;
  // Set until the first pose and by every change that asks for a new one:
  // a clock that reads 0 (nothing played yet) or stands still still poses.
  u8 pose_stale = 1;
  // The bones hold a pose that the plane's own skin was not deformed to.
  u8 skin_due = 0;
  u32 shadow_pose_time = 0;
  BoneKey* blend_keys = nullptr;  // one per bone, tagged heap
  u32 blend_time = 0;
  u32 blend_state = 0;
  u32* pose_hints = nullptr;  // one per bone of a skinned model, tagged heap
  TransformNode* node = nullptr;
  TransformNode* scale_node = nullptr;
  Plane* plane = nullptr;
  Plane* drawn_plane = nullptr;
  i8 pose_lod = 0;
  // The last far bone mask, for its skin and bones, kept while no node
  // anywhere was relinked: what hangs on the bones is part of it.
  mutable u64 far_mask[4] = {};
  mutable u64 far_mask_relinks = 0;
  mutable const void* far_mask_skin = nullptr;
  mutable const TransformNode* far_mask_bones = nullptr;
  u8 fade_in_alpha0 = 0;
  u8 anim_loop = 0;
  u8 blend_on = 0;
  u8 glow_mode = 0;
  u8 special_mode = 0;
  // Counts what can move the world sphere: the node or scale node
  // invalidated, a scale, a new model (see SphereWatch). With the count of
  // kept spheres and the visible flag in 16 bytes, so that a sector's pass
  // learns from one line whether an actor it found outside still is
  // (SceneSector::OutsideNote).
  u32 sphere_moves = 0;
  // Bumped by keep_tested_sphere: every test that reached the sphere.
  mutable u32 sphere_tests = 0;
  u8 visible = 0;
  float view_depth = 0;
  i16 morph_capacity = 0;
  i16 morph_count = 0;
  MorphDef** morphs = nullptr;  // tagged heap
  u8 see_through = 0;
  u8 faded = 0;
  u8 second_shadow_flag = 0;
  u8 casts_shadow = 0;
  ActorLight* light_table = nullptr;  // kLights entries, tagged heap
  u8 part_glow[kParts] = {};
  i32 fade_grace = 0;
  u8 alpha_factor[3] = {};
  u8 multi_part = 0;
  u8 reverse_parts = 0;
  ActorDef* part_defs[kParts] = {};
  Plane* part_planes[kParts] = {};
  // The first part's bones, bone_adjust and bone_counter arrays.
  TransformNode* shared_nodes[3] = {};
  u8 bone_overrides_ready = 0;
  u8 light_count_seen = 0;
  u8 bone_count = 0;  // of the shared nodes, up to 255
  float centre[3] = {};
  float radius = 0;
  float box[6] = {};  // minimum x, y, z, then maximum
  Plane* draw_list[kParts] = {};
  DrawCallback on_draw = nullptr;
  ReleaseCallback on_release = nullptr;
  PlayCallback on_play = nullptr;
  PoseCallback on_pose = nullptr;
  SpriteColour* part_colours[kParts] = {};  // tagged heap
  i32 part_colour_count[kParts] = {};
  u8 brightness_override = 0;
  u8 alpha_override = 0;
  u8 brightness = 0;
  u8 alpha = 0;
  u8 lights_dirty = 0;
  float heading = 0, pitch = 0, roll = 0;
  u8 shown = 1;
  u8 fade_state = 0;
  u32 fade_stamp = 0;
  i8 shadow_level = 0;
  u8 second_shadow_level = 0;
  u16 draw_order = 0;
  // The collision shape in model space (path/collide_shape.h gives the
  // kinds and parameters); none from construction.
  u8 collide_kind = 0;
  float collide_params[6] = {};
  // The set the pose hints were found in.
  const AnimDef* pose_hint_set = nullptr;
  // The slot number the owning actor list gave the actor (0: none); world
  // objects find their actor by it.
  i32 list_slot = 0;
  // Set by the owner once it has written its own colour into the
  // materials; cleared to have it written again.
  u8 colour_applied = 0;
  // Set by the owner while the actor is to stand out (a lit street light's
  // glow, a panel's preview).
  u8 highlight = 0;
  // Kept by the views' per-frame updates: 0 not placed yet, 1 placed, 2
  // placed and lit once.
  u8 placed_state = 0;
  // The sphere of the last visibility test (keep_tested_sphere).
  mutable BoundSphere tested_sphere{};
  mutable SphereWatch tested_watch{};
  mutable u64 tested_relinks = 0;

 private:
  void init_single();
  void init_parts();
  // A copy of a model's main mesh, owned by this actor.
  Plane* copy_plane(const Plane& model_plane, bool share);
  void hang_root_bones(TransformNode* bones, TransformNode* adjust, i32 count);
  void take_overrides(const Plane& p);
  void release_parts();
  void release_nodes();
  // After a change of the local matrix.
  void placed();
  void rebuild_rotation();
};
