// The storeys' section of a saved game: the storey array read into an
// empty array (places made by the views' answer), every storey's grid and
// every place's areas and family walked, and the section written again.
#include "fuzz_target.h"
#include "game/rect_list.h"
#include "support/recording_seams.h"
#include "support/silent_seams.h"
#include "view/place.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"

namespace {

constexpr i8 kFloorSectionAreas = 3;

// The views make the places the section holds.
class FloorSectionViews : public SilentViewApi {
 public:
  Floor* new_saved_place() override { return new Place; }
};

void floor_section_walk_place(Place& p) {
  for (i32 a = 1; a <= Place::max_area; ++a) p.get_area(a)->area();
  for (i32 i = 1; i <= p.subplace_count(); ++i) p.get_subplace(i);
  p.get_parent();
  for (i32 i = 1; i <= p.curve_count(); ++i) p.curve_recno(i);
  for (i32 i = 1; i <= p.decor_count(); ++i) p.decor_recno(i);
}

void floor_section_run(const u8* data, size_t size) {
  FloorSectionViews views;
  SeamSwap<ViewApi> swap{view_api, install_view_api, views};
  Place::max_area = kFloorSectionAreas;
  FloorArray floors;
  ByteReader r(data, size);
  if (!floors.read(r)) return;
  for (i32 recno = 1; recno <= floors.size(); ++recno)
    if (Floor* f = floors[recno]) {
      if (Place* p = f->as_place()) floor_section_walk_place(*p);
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
// indices with rooms, units and items listed, and the free slot queued; then
// the same with a place and its sub-place after them.
void floor_section_seeds(kvfuzz::Seeds& out) {
  FloorSectionViews views;
  SeamSwap<ViewApi> swap{view_api, install_view_api, views};
  Place::max_area = kFloorSectionAreas;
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

  auto* place = new Place;
  floors.add(place);
  place->init(0, 20, 10);
  place->set_script_name("ARENA1");
  place->name_id = 2;
  place->get_area(1)->add(Rect{1, 1, 4, 4});
  place->get_area(3)->add(Rect{2, 2, 2, 9});
  place->list_append(true, 12);
  place->list_append(false, 3);
  // The sub-place filed here, not in the game's own array.
  auto* sub = new Place;
  const u16 sub_recno = floors.add(sub);
  sub->init(0, 8, 8);
  sub->parent = place->floor_recno;
  place->subplaces.add(&sub_recno);
  ByteWriter with_places;
  floors.write(with_places);
  kvfuzz::Bytes family = with_places.take();
  out.push_back({"places.bin", family});
  out.push_back({"places_cut.bin", kvfuzz::Bytes(family.begin(), family.end() - 9), true});
}

const int floor_section_registered =
    kvfuzz::add_target({"floor_section", floor_section_run, floor_section_seeds, nullptr});

}  // namespace
