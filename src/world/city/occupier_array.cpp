/*
 * Creates, deletes, converts and saves the occupiers of city land. The slot array hands out a
 * record number, and that number, not a pointer, is what the city's tile grid and lists, the
 * restaurant list and the restaurant's group hold. An occupier therefore has to be filed before it
 * can be marked or listed, and deletion takes the number out of those places before the object is
 * freed. A restaurant can turn into an empty plot, which is a new occupier, or be rebuilt in its
 * own memory under the same number. Loading needs live cities, because an image whose city is
 * missing is refused.
 */
#include "world/city/occupier_array.h"

#include <algorithm>
#include <memory>

#include "api/view_api.h"
#include "core/err.h"
#include "game/tables/building_res.h"
#include "platform/math/mtk.h"
#include "world/city/building.h"
#include "world/city/city.h"
#include "world/city/city_array.h"
#include "world/firm/firm.h"
#include "world/firm/firm_array.h"
#include "world/firm/group.h"

OccupierArray occupier_array;
OccupierArray road_occupier_array;

namespace {

// Removes one entry at most, the last match, and keeps the order of the rest. A record that is not
// listed changes nothing.
template <class T>
void drop(std::vector<T>& list, u16 record) {
  for (size_t i = list.size(); i-- > 0;)
    if (list[i] == record) {
      list.erase(list.begin() + i);
      return;
    }
}

}  // namespace

// Passes ownership of the occupier to the slot array and gives it the number that the marking and
// listing steps use.
i32 OccupierArray::file(Occupier* o, u8 kind) {
  const i32 record = slots_.add(o);
  o->kind = kind;
  o->record_no = u16(record);
  return record;
}

void OccupierArray::deinit() {
  // Record numbers start at 1. Unlike del, this loop does not touch the city lists, tile marks,
  // firm_array or groups.
  for (i32 record = slots_.size(); record >= 1; --record)
    if (Occupier* o = slots_.get(record)) {
      slots_.remove(record);
      delete o;
    }
  slots_.slots().clear(1);
}

i32 OccupierArray::add_place_building(u16 city_no, const Vector3& pos, float heading, u16 place_type) {
  City* city = city_array[city_no];
  if (!city) return 0;
  ViewApi& views = view_api();
  Occupier* o = views.make_place_building(city_no, pos.x, pos.y, pos.z, heading, place_type);
  if (!o) return 0;
  const i32 record = file(o, kPlaceBuilding);
  // Some place types leave the tile grid unmarked, but the building is listed with its city either
  // way.
  if (views.place_type_marks(place_type)) city->mark_occupier(u16(record));
  city->place_buildings.push_back(u16(record));
  return record;
}

// The building is filed before init, so it already has its kind and record number while it
// initialises; the tiles are marked after that.
i32 OccupierArray::add_building(u16 city_no, const Vector3& pos, float heading, u16 type, u16 storeys, u16 view) {
  City* city = city_array[city_no];
  if (!city) return 0;
  auto* b = new Building;
  const i32 record = file(b, kBuildingKind);
  b->init(city_no, pos, heading, type, storeys, view);
  city->mark_occupier(u16(record));
  city->buildings.push_back(u16(record));
  return record;
}

i32 OccupierArray::add_empty_space(u16 city_no, const Vector3& pos, float heading, u16 width, u16 length, u16 view) {
  City* city = city_array[city_no];
  if (!city) return 0;
  auto* e = new EmptySpace;
  e->init(city_no, pos, heading, width, length, view);
  e->spare[0] = 0;
  // This is the status of a fresh plot; firm_to_empty_space overwrites it with the restaurant's
  // own.
  e->sale_status = 1;
  // init gives a view of 0 the default; a plot keeps the view it was given.
  e->view = i16(view);
  const i32 record = file(e, kEmptySpaceKind);
  city->mark_occupier(u16(record));
  city->empty_spaces.push_back(u16(record));
  return record;
}

// The lot must already carry its city number. On 0 it was not filed and still belongs to the
// caller.
i32 OccupierArray::add_road(Occupier* road_lot) {
  if (!road_lot) return 0;
  City* city = city_array[road_lot->city_no];
  if (!city) return 0;
  const i32 record = file(road_lot, kRoadLotKind);
  city->mark_road_lot(u16(record));
  return record;
}

// On 0 the restaurant still belongs to the caller, which is why add_firm deletes it. A restaurant
// goes into both the buildings and the firms list, so del has to drop it from both.
i32 OccupierArray::file_firm(Building* firm, u16 city_no) {
  City* city = city_array[city_no];
  if (!firm || !city) return 0;
  const i32 record = file(firm, kFirmKind);
  firm->city_no = city_no;
  city->buildings.push_back(u16(record));
  city->firms.push_back(u16(record));
  return record;
}

i32 OccupierArray::add_firm(u16 city, const Vector3& pos, float heading, u16 building_type, u16 storeys,
                            u16 first_storey, u16 group, u8 recipe_class, u8 price_level, u8 firm_type,
                            const char* name, u16 franchise, u16 layout_file, u16 view) {
  auto* firm = new Firm;
  const i32 record = file_firm(firm, city);
  if (!record) {
    delete firm;
    return 0;
  }
  // The restaurant joins firm_array and its group before init, so a lookup by record number during
  // init can find it. Tiles are marked after init, and the group's statistics are refreshed last,
  // once the restaurant has its values. A group number without a group leaves it in no group.
  firm_array.add(u16(record));
  Group* company = group_array[group];
  if (company) company->add_firm(u16(record));
  firm->init(city, pos, heading, building_type, storeys, first_storey, group, recipe_class, price_level, firm_type,
             name, franchise, layout_file, view);
  place_firm(u16(record));
  if (company) company->refresh_statistics();
  return record;
}

// Kept apart from file_firm because a restaurant is filed before it initialises itself and its
// tiles can be marked only afterwards. An empty record is ignored.
void OccupierArray::place_firm(u16 record) {
  Occupier* o = slots_.get(record);
  if (!o) return;
  if (City* city = city_array[o->city_no]) city->mark_occupier(record);
  view_api().refresh_city_view();
}

// The object is read throughout, so it is freed last. Empty records and kinds outside the known
// range are ignored.
void OccupierArray::del(u16 record) {
  Occupier* o = slots_.get(record);
  if (!o || o->kind < kPlaceBuilding || o->kind > kEmptySpaceKind) return;
  // The view receives just the number, so this has to run while the number still leads to the
  // occupier.
  if (o->kind == kPlaceBuilding) view_api().release_place_building_actor(record);
  if (City* city = city_array[o->city_no]) {
    // Only the cells that name this occupier: where it found a tile taken,
    // the first occupier keeps it. A road plot's number is one of the road
    // grid's and names nothing in the occupier grid.
    if (o->kind != kRoadLotKind) city->clear_occupier(record);
    if (o->kind == kPlaceBuilding) drop(city->place_buildings, record);
    if (o->kind == kBuildingKind || o->kind == kFirmKind) drop(city->buildings, record);
    if (o->kind == kFirmKind) drop(city->firms, record);
    if (o->kind == kEmptySpaceKind) drop(city->empty_spaces, record);
  }
  if (o->kind == kFirmKind) {
    firm_array.remove(record);
    Firm* firm = o->as_firm();
    // A position of 0 means that the group does not list the restaurant.
    if (Group* company = firm ? group_array[firm->group_recno] : nullptr)
      if (const i32 position = company->find_firm(record)) company->remove_firm(position);
  }
  o->deinit();
  slots_.remove(record);
  delete o;
}

i32 OccupierArray::firm_to_empty_space(u16 record) {
  Occupier* o = slots_.get(record);
  Building* b = o && o->kind == kFirmKind ? o->as_building() : nullptr;
  if (!b) return 0;
  // Everything the plot takes over is copied out here, because del frees the restaurant. Callers
  // must use the returned number, which need not be the old one.
  const FirmFacts facts = b->firm_facts();
  const u16 city = b->city_no;
  const float heading = b->get_angle_x();
  const i16 view = b->view, sale_status = b->sale_status, road_name = b->road_name_id;
  del(record);
  const i32 plot =
      add_empty_space(city, facts.plot_pos, heading, u16(facts.plot_width), u16(facts.plot_length), u16(view));
  if (EmptySpace* e = plot ? slots_.get(plot)->as_empty_space() : nullptr) {
    e->sale_status = u8(sale_status);
    e->road_name_id = u8(road_name);
  }
  return plot;
}

// Changes nothing when the record is no restaurant or the building type is unknown. The
// description of the new building is complete before the old one is touched.
i32 OccupierArray::rebuild_firm(u16 record, u16 building_type, u16 storeys, u16 first_storey, u8 recipe_class,
                                u8 price_level, u8 firm_type, const char* name, u16 franchise, u16 layout_file) {
  Occupier* o = slots_.get(record);
  Building* b = o && o->kind == kFirmKind ? o->as_building() : nullptr;
  if (!b || !building_res.has_id(building_type)) return 0;
  City* city = city_array[b->city_no];
  const FirmFacts facts = b->firm_facts();
  FirmRebuild to;
  to.city = b->city_no;
  to.heading = b->get_angle_x();
  to.building_type = building_type, to.storeys = storeys, to.first_storey = first_storey;
  to.group = u16(facts.group);
  to.recipe_class = recipe_class, to.price_level = price_level, to.firm_type = firm_type;
  to.name = name, to.franchise = franchise, to.layout_file = layout_file;
  to.view = u16(b->view);
  // The road name is not part of the rebuild description, so it is kept here and put back
  // afterwards.
  const i16 road_name = b->road_name_id;
  // The new building keeps the plot's first corner.
  Matrix4 pose;
  matrix_rotation_z(pose, to.heading);
  pose.m[3][0] = facts.plot_pos.x, pose.m[3][1] = facts.plot_pos.y, pose.m[3][2] = facts.plot_pos.z;
  // The centre moves along the plot's turned axes by 128 units for each tile of difference: a type
  // 6 wide on a plot 4 wide shifts by (6 - 4) * 128 = 256, and equal sizes do not shift.
  D3DVECTOR shift{float((building_res[building_type].width - facts.plot_width) * 128),
                  float((building_res[building_type].height - facts.plot_length) * 128), 0};
  point_transform(shift, pose);
  to.pos = Vector3{shift.x, shift.y, shift.z};
  // The old tiles are released while the old footprint still stands, since the rebuild may change
  // it. If the rebuild fails, the tiles are marked again for the unchanged record.
  if (city) city->clear_occupier(record);
  if (!b->rebuild_in_place(to)) {
    if (city) city->mark_occupier(record);
    return 0;
  }
  // Same memory, same record: the restaurant is filed where it was.
  b->kind = kFirmKind;
  b->record_no = record;
  b->road_name_id = road_name;
  if (Group* company = group_array[to.group]) company->refresh_statistics();
  if (city) city->mark_occupier(record);
  return record;
}

// Answers true just for a restaurant with name id 0 and no flagged staff.
bool OccupierArray::can_remove_firm(u16 record) const {
  Occupier* o = slots_.get(record);
  Building* b = o && o->kind == kFirmKind ? o->as_building() : nullptr;
  if (!b || b->firm_facts().name_id != 0) return false;
  return !b->has_flagged_staff();
}

// The kind is written ahead of the image, although the image holds it too, because a reader must
// know which class to make first. An empty record writes nothing.
void OccupierArray::write_occupier(ByteWriter& w, u16 record) const {
  Occupier* o = slots_.get(record);
  if (!o) return;
  w.put_u8(o->kind);
  o->write_image(w);
}

namespace {

// The occupier of a saved kind read under record number `record`; null,
// with a note naming the record, for a kind the city cannot make (road
// plots are the road network's), bytes that do not fit or a city that is
// not live.
std::unique_ptr<Occupier> read_saved_occupier(ByteReader& r, u8 kind, i32 record) {
  std::unique_ptr<Occupier> o;
  if (kind == kPlaceBuilding)
    o.reset(view_api().new_saved_place_building());
  else if (kind == kBuildingKind)
    o = std::make_unique<Building>();
  else if (kind == kEmptySpaceKind)
    o = std::make_unique<EmptySpace>();
  else if (kind == kFirmKind)
    o = std::make_unique<Firm>();
  if (!r.ok() || !o) {
    err.message("Saved occupiers, record %d: kind %d cannot be read here", record, kind);
    return nullptr;
  }
  // The image is read first because the other tests compare fields that it fills in. An image in
  // slot 7 that calls itself record 8 is refused, and the unique_ptr frees the object.
  if (!o->read_image(r) || o->kind != kind || o->record_no != record || !city_array[o->city_no]) {
    err.message("Saved occupiers, record %d: the image does not fit", record);
    return nullptr;
  }
  return o;
}

SlotFrame occupier_frame() {
  SlotFrame frame{4, false, 1, kPlaceBuilding, kEmptySpaceKind};
  // Record numbers are 16-bit.
  frame.slot_limit = 32767;
  return frame;
}

}  // namespace

// The image must name the record after the last slot, so occupiers have to be read in the order of
// their numbers. Ownership passes to the array after the checks.
bool OccupierArray::read_occupier(ByteReader& r) {
  const u8 kind = r.take_u8();
  std::unique_ptr<Occupier> o = read_saved_occupier(r, kind, slots_.size() + 1);
  if (!o) return false;
  slots_.add(o.release());
  return true;
}

bool OccupierArray::write(ByteWriter& w) const {
  return slots_.write_frame(
      w, occupier_frame(), [](const Occupier& o) { return u16(o.kind); }, [&](const Occupier& o) { o.write_image(w); });
}

// Emptying the array first makes the numbers start again at 1, as the slot check expects. The last
// callback is how occupiers are freed when the section is refused.
bool OccupierArray::read(ByteReader& r) {
  deinit();
  return slots_.read_frame_or_release(
      r, occupier_frame(),
      [&](i32 recno, u16 kind) -> Occupier* { return read_saved_occupier(r, u8(kind), recno).release(); },
      [](const Occupier& o) { return i32(o.record_no); }, [](Occupier* o) { delete o; });
}
