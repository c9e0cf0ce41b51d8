#pragma once
// Moves a view's camera from one Camera3D to another over a time, linearly or
// eased (accelerate, cruise, decelerate), and in the city makes the decor and
// place buildings between the camera and the screen centre see-through while
// the camera moves. Each 3D view owns one; its owner calls process once a
// frame and installs current() when it answers true.
#include "core/camera3d.h"
#include "platform/types.h"

class Actor;
class View3D;

// One object the camera looked through: the actor made see-through and the
// owner (type and number) whose actors are made opaque again. The list always
// ends with one empty node.
struct SeeThroughNode {
  Actor* actor = nullptr;
  SeeThroughNode* prev = nullptr;
  SeeThroughNode* next = nullptr;
  u8 seen = 0;
  i32 owner_type = 0;
  i32 owner_number = 0;
};

class CamMan {
 public:
  static constexpr i32 kLinear = 1;
  static constexpr i32 kEased = 2;
  static constexpr i32 kCustomProgress = 3;
  static constexpr i32 kByComponent = 1;
  static constexpr i32 kCustomInterpolation = 2;
  static constexpr u32 kSmoothMs = 2500;
  static constexpr u32 kMaxStepMs = 200;
  static constexpr u8 kSeeThroughAlpha = 64;
  static constexpr u8 kOpaqueAlpha = 255;

  using ProgressFn = float (*)(u32 elapsed, void* word);
  using InterpolateFn = void (*)(Camera3D& current, const Camera3D& from, const Camera3D& to, float progress,
                                 void* field);

  CamMan() = default;
  ~CamMan() { release(); }
  CamMan(const CamMan&) = delete;
  CamMan& operator=(const CamMan&) = delete;

  void init();
  void release();
  void set_move_defaults();
  void start_move(const Camera3D& from, const Camera3D& to);
  // One frame of the move at the shell's frame stamp and elapsed time;
  // false when idle.
  bool process();
  bool process(u32 now_ms, u32 elapsed_ms);
  bool is_moving() const { return progress < 1.0f; }
  void finish_move() { progress = 1.0f; }

  const Camera3D& current_camera() const { return current; }
  const Camera3D& target_camera() const { return to; }

  // The see-through step alone: the objects hiding the centre of `view`.
  void update_see_through(View3D* view);
  // Records an actor as seen (adding a node when it has none); false for an
  // actor without an owning object.
  bool record_seen(Actor* actor);
  // Sets the seen flag of the node holding the actor without adding one.
  bool mark_seen(Actor* actor);
  // Makes opaque again the owners no longer seen and drops their nodes.
  void restore_unseen();
  i32 see_through_count() const { return count; }
  const SeeThroughNode* see_through_head() const { return head; }

  // The eased progress of a move of `duration` ms after `elapsed` ms.
  static float eased_progress(u32 elapsed, i32 duration, float accel, float decel);
  // The component interpolation, the horizontal angle the short way.
  static void interpolate(Camera3D& current, const Camera3D& from, const Camera3D& to, float progress);

  Camera3D from{}, to{}, current{};
  i32 progress_kind = kEased;
  i32 duration = 0;
  ProgressFn progress_fn = nullptr;
  float accel_fraction = 0.0f;
  float decel_fraction = 0.28f;
  i32 interpolation = kByComponent;
  InterpolateFn interpolate_fn = nullptr;
  u32 user_data[2] = {0, 0};
  float progress = 1.0f;
  u32 start_ms = 0;
  i32 see_through_switch = 0;
  // The view whose screen centre the see-through step looks through.
  View3D* view = nullptr;

 private:
  SeeThroughNode* head = nullptr;
  i32 count = 0;
};
