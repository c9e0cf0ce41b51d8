#pragma once
// What a restaurant asks of and tells the performance groups it hires.
// The groups belong to the staff; until they install theirs, no group is
// ever hired and none answers.
#include "platform/types.h"

class FirmPerformQuery {
 public:
  virtual ~FirmPerformQuery() = default;
  // A new group of the type for the occupier; 0 when the occupier is
  // missing or no building.
  virtual u16 hire(u16 /*type*/, u16 /*occupier*/) { return 0; }
  virtual void del(u16) {}
  virtual bool exists(u16) { return false; }
  virtual u16 group_type(u16) { return 0; }
  // The quality of a group type (its PERFG record).
  virtual float type_quality(u16) { return 0; }
  // A hired group's pending fee and performance value; the fee is read
  // through the reference so that paying it clears it.
  virtual float* pending_fee(u16) { return nullptr; }
  virtual float performance_value(u16) { return 0; }
  // The show's tick while open; the performers reset while closed.
  virtual void process(u16) {}
  virtual void hide_performers(u16) {}
  virtual void stop_show(u16) {}
  // Music: a music id and a stage with an actor; the channel still bound to
  // the stage; play, stop.
  virtual bool has_music(u16) { return false; }
  virtual bool music_playing(u16) { return false; }
  virtual void start_music(u16) {}
  virtual void stop_music(u16) {}
  // The stage actor's world position; false when there is none.
  virtual bool stage_position(u16, float (&)[3]) { return false; }
};

FirmPerformQuery& firm_perform_query();
// Staff install theirs; null puts back the one that answers none.
void install_firm_perform_query(FirmPerformQuery* query);
