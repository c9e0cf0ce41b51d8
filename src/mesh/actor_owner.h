#pragma once
// What an actor asks of the objects above the mesh code that hold it.
//
// ActorOwner: the game object that owns and steers an actor (the game
// object base derives from it). The actor reads its type word and calls the
// operations below, in this order of the owner's table: the three angle
// setters after its matrix was set, then the drawing's questions.
//
// ActorAnchor: the object whose position an actor's bounds follow: a
// billboard of the scene (definition mode 1, owned and deleted by the
// actor) or an interior item (mode 2, borrowed).
#include "gfx/vector3.h"
#include "platform/types.h"

class View3D;

class ActorOwner {
 public:
  virtual ~ActorOwner() = default;

  // The owner's type word: -1 runs the actor's animation on the real-time
  // clock, 10 counts it among the view's persons; 0 is no type.
  i32 owner_type() const { return type_word; }

  // The angles split from a matrix the actor was given, radians.
  virtual void set_heading(float radians) = 0;
  virtual void set_pitch(float radians) = 0;
  virtual void set_roll(float radians) = 0;
  // True when a draw distance applies; it is written to *out_distance.
  virtual bool fade_distance(View3D* view, float* out_distance) = 0;
  // False hides the actor.
  virtual bool may_draw() = 0;
  virtual void drawn() = 0;
  // The visibility test's result in, the final result out.
  virtual i32 filter_visibility(i32 result) = 0;
  // False hides the actor (the test passes `arg` 1).
  virtual bool pre_test(View3D* view, i32 arg) = 0;

  i32 type_word = 0;
};

class ActorAnchor {
 public:
  virtual ~ActorAnchor() = default;
  // World position added to the actor's bounding-sphere centre.
  virtual Vector3 anchor_position() const = 0;
  // Called before an owning actor deletes the anchor.
  virtual void release_anchor() = 0;
};
