#pragma once
// A screen-space effect layer drawn over the finished frame, with a scene
// and a view of its own. Game code asks it for short-lived actors: a model
// with an optional particle effect and an optional bitmap that follows it,
// shown at a screen point after a delay, kept in place for a time or
// flown to another point along a line or a curve, then removed.
#include "core/camera3d.h"
#include "core/heap_array.h"
#include "game/world_object.h"
#include "platform/types.h"
#include "scene/view3d.h"

class Actor;
class BmpRes;
class Scene;
class SceneSector;
class Texture;

class StageActor final : public WorldObject {
 public:
  static constexpr u32 kObjectType = 19;
  static constexpr u32 kEndUnknown = 0xFFFFFFFFu;
  static constexpr float kDrawDistance = 20000.0f;
  enum Mode : i32 { kModeNone = 0, kModeStay = 1, kModeStraight = 2, kModeCurve = 3 };

  StageActor() { set_type(kObjectType); }
  ~StageActor() override { deinit(); }
  StageActor(const StageActor&) = delete;
  StageActor& operator=(const StageActor&) = delete;

  // Deletes the 3D actor; the model record keeps its model for the other
  // actors that may draw it and unloads it when idle.
  void deinit() override;
  bool choose_variant(View3D*, float* out_distance) override {
    *out_distance = kDrawDistance;
    return true;
  }
  // Starts the clip `name` of the actor's animation at the frame time.
  void play_animation(const char* name);
  // Keeps a SOUND code the sound table has; anything else clears it.
  void set_sound(const char* code);

  Actor* actor = nullptr;
  i32 model_id = 0;
  i32 emitter_script = 0;
  i32 emitter = 0;
  char sound_name[11] = {};
  u8 created = 0;
  u32 start_time = 0;
  u32 end_time = 0;
  i32 id = 0;
  u8 model_is_item = 0;
  u8 shown = 0;
  i32 mode = kModeNone;
  float target[3] = {};
  i32 screen_x = 0, screen_y = 0;
  i32 p0[2] = {}, p3[2] = {}, p1[2] = {}, p2[2] = {};
  float t = 0, dt = 0;
  i32 ref_step = -1;
  float ref_t = 0;
  float step_dx = 0, step_dy = 0;
  i32 step_count = 0, step_index = 0;
  u32 linger = 0;
  u8 has_bitmap = 0;
  const BmpRes* bitmap_set = nullptr;
  char bitmap_name[9] = {};
  i32 bitmap_w = 0, bitmap_h = 0;
};

class PerformanceStage {
 public:
  // The curve's even-speed search gives up after this many rounds.
  static constexpr i32 kMaxCurveRounds = 64;
  static constexpr const char* kFallbackItem = "Sculpture-04";
  static constexpr const char* kPreviewName = "INGRPREV";

  PerformanceStage() = default;
  ~PerformanceStage() { deinit(); }
  PerformanceStage(const PerformanceStage&) = delete;
  PerformanceStage& operator=(const PerformanceStage&) = delete;

  void init();
  void deinit();
  // An actor of the unique model `model_name` (the ITEM "Sculpture-04"
  // without a name) at screen point (x, y); its number in the layer.
  // Without an end point (-1, -1) and with a duration it stays in place;
  // with an end point it flies there and lingers; otherwise it is kept
  // but never shown.
  i32 add_actor(const char* model_name, const char* emitter_name, i32 x, i32 y, u32 delay, u32 duration, i32 end_x,
                i32 end_y, u32 linger, bool curved, const char* bitmap_name, const BmpRes* bitmap_set, i32 bitmap_w,
                i32 bitmap_h);
  // Nothing for a number no actor has.
  void remove_actor(i32 id);
  void process();
  void draw();
  void set_camera(const Camera3D& camera);
  Camera3D get_camera() const;

  bool is_initialised() const { return initialised != 0; }
  i32 actor_count() const { return actors.size(); }
  // 0-based, in the layer's order; null outside.
  StageActor* actor_at(i32 i) const { return i >= 0 && i < actors.size() ? actors[i] : nullptr; }
  StageActor* find_actor(i32 id) const;
  SceneSector* get_sector() const { return sector; }
  View3D* get_view() const { return view; }
  BmpRes* get_preview_bitmaps() const { return preview_bitmaps; }
  Texture* get_preview_texture() const { return preview_texture; }
  // The ground point (height 0) under a screen point.
  void world_point(i32 x, i32 y, float* out);
  // The curve's point for parameter u, truncated to whole pixels.
  static void curve_point(const StageActor& a, float u, i32* out);

 private:
  void show(StageActor& a);
  void hide(StageActor& a);
  void move_to_screen(StageActor& a, i32 x, i32 y);
  void straight_step(StageActor& a);
  void curve_step(StageActor& a);
  // Hides, releases and deletes the actor at `index` and closes the gap.
  void remove_at(i32 index);

  u8 initialised = 0;
  View3D* view = nullptr;
  Scene* scene = nullptr;
  SceneSector* sector = nullptr;
  i32 next_id = 0;
  // Grows by one element per actor.
  HeapArray<StageActor*> actors{1, "PerformanceStage"};
  Texture* preview_texture = nullptr;
  BmpRes* preview_bitmaps = nullptr;
};

extern PerformanceStage performance_stage;
