/*
 * Keeps the storeys in numbered slots from creation to saving and loading. Each storey carries its
 * own slot number, set when it is added and checked again on reading. The array deletes what it
 * holds, so a pointer from a slot is good only until that slot is deleted.
 */
#include "world/firm/floor_array.h"

#include <memory>
#include <vector>

#include "api/view_api.h"
#include "world/firm/floor.h"

FloorArray floor_array;

u16 FloorArray::add(Floor* floor) {
  // At the size limit an emptied slot still takes a storey: 32767 slots with one deleted accept
  // one more.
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

namespace {
// The floor kind is the selector: 1 a storey, 2 a place.
constexpr SlotFrame kFloorFrame{2, false, 1, Floor::kFloorStorey, Floor::kFloorPlace};
}  // namespace

bool FloorArray::write(ByteWriter& w) const {
  return slots_.write_frame(
      w, kFloorFrame, [](const Floor& floor) { return u16(floor.floor_kind); },
      [&](const Floor& floor) { floor.write(w); });
}

bool FloorArray::read(ByteReader& r) {
  if (size() != 0) return false;
  return slots_.read_frame(
      r, kFloorFrame,
      [&](i32, u16 kind) -> Floor* {
        // Places are the place view's: it makes them.
        std::unique_ptr<Floor> floor;
        if (kind == Floor::kFloorStorey)
          floor = std::make_unique<Floor>();
        else
          floor.reset(view_api().new_saved_place());
        // Until release the unique_ptr owns the storey, so a failed read or a mismatched kind
        // frees it here.
        if (!floor || !floor->read(r) || floor->floor_kind != kind) return nullptr;
        return floor.release();
      },
      [](const Floor& floor) { return i32(floor.floor_recno); });
}
