/*
 * Owns the placed effects and recycles finished ones. process steps the active instances, and one
 * that reports its end is parked and deactivated but kept whole. add first looks for a parked
 * instance of the same library record and allocates only when it finds none. The park list holds
 * record numbers, so a number must leave it when its record is reused or removed.
 */
#include "scene/emitter_man.h"

#include "scene/view3d.h"

EmitterMan emitter_man;

i32 EmitterMan::add(SceneSector* sector, ParticleEmitter* library, const Vector3& offset, const Vector3& position,
                    u8 mode, float heading, u32 start_delay, u32 duration, ActorOwner* owner) {
  if (library)
    for (u32 i = 0; i < park_count; ++i) {
      const i32 recno = parked[i];
      EmitterInst* inst = instances[recno];
      if (!inst || inst->active || inst->emitter.library_record != library->library_record) continue;
      inst->reuse(sector, library, offset, position, mode, heading, start_delay, duration);
      // The record is live again, so it leaves the list without being deleted.
      unpark(i, false);
      return recno;
    }
  EmitterInst* inst = new EmitterInst;
  inst->setup(sector, library, offset, position, mode, heading, owner, start_delay, duration);
  const i32 recno = instances.add(inst);
  inst->record_number = i16(recno);
  return recno;
}

void EmitterMan::remove(i32 recno) {
  EmitterInst* inst = instances[recno];
  if (!inst) return;
  // A parked record would otherwise name whatever takes the slot next.
  for (u32 i = 0; i < park_count; ++i)
    if (parked[i] == recno) {
      unpark(i, false);
      break;
    }
  instances.remove(recno);
  delete inst;
}

void EmitterMan::process(View3D* view) {
  if (!view || !view->scene) return;
  // Record numbers start at 1; 0 is not visited.
  for (i32 recno = instances.size(); recno >= 1; --recno) {
    EmitterInst* inst = instances[recno];
    // Parking must come before deactivation, because park refuses an inactive instance.
    if (inst && inst->active && !inst->process(view))
      if (park(recno)) deactivate(recno);
  }
}

bool EmitterMan::park(i32 recno) {
  EmitterInst* inst = instances[recno];
  if (!inst || !inst->active) return false;
  // A full list gives up its oldest entry, at index 0, and deletes that instance.
  if (park_count >= kParkSize) unpark(0, true);
  parked[park_count++] = recno;
  return true;
}

void EmitterMan::unpark(u32 index, bool delete_flag) {
  if (index >= park_count) return;
  const i32 recno = parked[index];
  for (u32 i = index + 1; i < park_count; ++i) parked[i - 1] = parked[i];
  --park_count;
  // The entry is already out of the list here, so the search in remove does not find it again.
  if (delete_flag) remove(recno);
}

void EmitterMan::clear() {
  for (i32 recno = 1; recno <= instances.size(); ++recno)
    if (EmitterInst* inst = instances[recno]) {
      instances.remove(recno);
      delete inst;
    }
  instances.slots().clear(0);
  park_count = 0;
}

void EmitterMan::deactivate(i32 recno) {
  if (EmitterInst* inst = instances[recno]) inst->deactivate();
}

void EmitterMan::activate(i32 recno) {
  if (EmitterInst* inst = instances[recno]) inst->activate();
}

void EmitterMan::activate(i32 recno, SceneSector* sector) {
  if (EmitterInst* inst = instances[recno]) inst->activate(sector);
}
