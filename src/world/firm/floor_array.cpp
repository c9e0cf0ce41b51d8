#include "world/firm/floor_array.h"

#include <memory>
#include <vector>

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

void FloorArray::write(ByteWriter& w) const {
  slots_.write_slots(w, [&](const Floor& floor) {
    w.put_u8(floor.floor_kind);
    floor.write(w);
  });
  slots_.write_free_queue(w);
}

bool FloorArray::read(ByteReader& r) {
  if (size() != 0) return false;
  return slots_.read_slots(r, [&](i32 recno) -> Floor* {
    // Places (kind 2) are read once the place views make them.
    if (r.take_u8() != Floor::kFloorStorey || !r.ok()) return nullptr;
    auto floor = std::make_unique<Floor>();
    if (!floor->read(r) || floor->floor_recno != recno) return nullptr;
    return floor.release();
  });
}
