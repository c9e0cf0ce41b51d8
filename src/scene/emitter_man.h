#pragma once
// Every placed particle effect, by record number. The views step them once
// a frame; finished ones are parked (up to 100) and reused by the next
// effect of the same particle system.
#include "core/object_array.h"
#include "scene/emitter_inst.h"

class EmitterMan {
 public:
  static constexpr i32 kGrowth = 20;
  static constexpr u32 kParkSize = 100;

  EmitterMan() : instances(kGrowth) {}
  ~EmitterMan() { clear(); }
  EmitterMan(const EmitterMan&) = delete;
  EmitterMan& operator=(const EmitterMan&) = delete;

  i32 add(SceneSector* sector, ParticleEmitter* library, const Vector3& offset, const Vector3& position, u8 mode,
          float heading, u32 start_delay, u32 duration, ActorOwner* owner);
  void remove(i32 recno);
  void process(View3D* view);
  bool park(i32 recno);
  // The index-th parked entry (from 0) off the list, its instance deleted
  // with `delete_flag`.
  void unpark(u32 index, bool delete_flag);
  void reset_parked() { park_count = 0; }
  void clear();
  void deactivate(i32 recno);
  void activate(i32 recno);
  void activate(i32 recno, SceneSector* sector);

  EmitterInst* operator[](i32 recno) const { return instances[recno]; }
  bool is_deleted(i32 recno) const { return instances.is_deleted(recno); }
  i32 size() const { return instances.size(); }

  ObjectArray<EmitterInst> instances;
  i32 parked[kParkSize] = {};
  u32 park_count = 0;
};

extern EmitterMan emitter_man;
