// The storeys' section of a saved game: the storey array read into an
// empty array, every storey's grid walked, and the section written again.
#include "fuzz_target.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"

namespace {

void floor_section_run(const u8* data, size_t size) {
  FloorArray floors;
  ByteReader r(data, size);
  if (!floors.read(r)) return;
  for (i32 recno = 1; recno <= floors.size(); ++recno)
    if (Floor* f = floors[recno]) {
      f->close_outer_walls();
      f->calc_bounds();
      f->check_area(0, 0, f->width() - 1, f->height() - 1, false);
      for (i32 i = 1; i <= f->room_count(); ++i) f->get_room_at(i, i);
      f->set_cell_rooms(0, 0, f->width(), f->height(), 3);
    }
  ByteWriter w;
  floors.write(w);
  floors.add_new();
  kvfuzz::reached();
}

// Three storeys with the second deleted: one walled, one from palette
// indices with rooms, units and items listed, and the free slot queued.
void floor_section_seeds(kvfuzz::Seeds& out) {
  FloorArray floors;
  for (int i = 0; i < 3; ++i) floors.add_new();
  floors[1]->init_for_place(6, 4, nullptr, Floor::ImageKind::flc);
  floors[1]->floor_kind = Floor::kFloorStorey;
  const u8 cells[] = {1, 1, 1, 1, 3, 0, 0, 1, 1, 2, 7, 1};
  Floor& f = *floors[3];
  f.init_for_place(4, 3, cells, Floor::ImageKind::flc);
  f.floor_kind = Floor::kFloorStorey;
  const u16 room = 2, unit = 9;
  const i32 item = 40;
  f.room_list.add(&room);
  f.unit_list.add(&unit);
  f.free_item_list.add(&item);
  f.all_item_list.add(&item);
  floors.del(2);
  ByteWriter w;
  floors.write(w);
  kvfuzz::Bytes bytes = w.take();
  out.push_back({"three_storeys.bin", bytes});
  out.push_back({"cut.bin", kvfuzz::Bytes(bytes.begin(), bytes.end() - 3), true});
}

const int floor_section_registered =
    kvfuzz::add_target({"floor_section", floor_section_run, floor_section_seeds, nullptr});

}  // namespace
