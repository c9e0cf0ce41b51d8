#include "world/firm/floor_array.h"

#include "world/firm/floor.h"

FloorArray floor_array;

u16 FloorArray::add(Floor* floor) {
  if (slots_.slots().empty_count() == 0 && slots_.size() >= kMaxFloors) {
    delete floor;
    return 0;
  }
  const i32 recno = slots_.add(floor);
  floor->floor_recno = u16(recno);
  return u16(recno);
}

u16 FloorArray::add_new() { return add(new Floor); }

void FloorArray::del(i32 recno) {
  Floor* floor = slots_.get(recno);
  if (!floor) return;
  delete floor;  // its destructor runs deinit
  slots_.remove(recno);
}

void FloorArray::deinit() {
  for (i32 recno = slots_.size(); recno >= 1; --recno) del(recno);
  slots_.slots().clear(0);
}
