#include "world/firm/floor_array.h"

#include <memory>
#include <vector>

#include "api/view_api.h"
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
    // Places (kind 2) are the place view's: it makes them.
    const u8 kind = r.take_u8();
    if (!r.ok()) return nullptr;
    std::unique_ptr<Floor> floor;
    if (kind == Floor::kFloorStorey)
      floor = std::make_unique<Floor>();
    else if (kind == Floor::kFloorPlace)
      floor.reset(view_api().new_saved_place());
    if (!floor || !floor->read(r) || floor->floor_recno != recno || floor->floor_kind != kind) return nullptr;
    return floor.release();
  });
}
