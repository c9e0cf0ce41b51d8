/*
 * Makes, files, saves and deletes cities and their boxes, both kept under 1-based record numbers
 * that the objects also carry themselves. A new city loads its scene map first, takes its grid
 * size from it, is filed to get its number, and only then receives roads, built map and city file.
 * Boxes find their owner through city_array, so a city must be filed before a box can be added or
 * read for it. In a save each city's image is followed by its road network, and reading files the
 * city between the two.
 */
#include "world/city/city_array.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/err.h"
#include "game/tables/city_res.h"
#include "world/city/city.h"
#include "world/city/city_file.h"
#include "world/city/city_file_array.h"
#include "world/city/city_map.h"
#include "world/city/occupier.h"
#include "world/city/occupier_array.h"
#include "world/traffic/road_city.h"

CityArray city_array;
CityBoxArray city_box_array;

// ---- cities ---------------------------------------------------------------------

void CityArray::deinit() {
  // The slot is emptied before the delete, so a lookup of this number during the destructor finds
  // no city.
  for (i32 record = cities_.size(); record >= 1; --record)
    if (City* city = cities_.get(record)) {
      cities_.remove(record);
      delete city;
    }
  cities_.slots().clear(1);
}

i32 CityArray::add(i16, i16, u16 city_res_id, CityFile* file) {
  auto city = std::make_unique<City>();
  city->city_res_id = city_res_id;
  // Checked here although init checks again: load_map needs the CITY record before init runs.
  if (!city_res.has_id(city_res_id)) err.fatal("City: CITY record %d is not in the table", city_res_id);
  // Called for its fatal end, the answer being unused: past this line the scene archive exists for
  // load_map.
  city->has_terrain();
  city->load_map(0);
  // The land grid covers the scene map's world, whatever size the caller
  // had in mind; the map refuses worlds beyond 4,096 tiles a side.
  const float* box = city->get_city_map()->world_box;
  // One tile is 256 units and a partial tile is dropped: a box from -512 to 1600 spans 2112 units,
  // and 2112 >> 8 gives 8 tiles.
  city->init(i16(i32(box[3] - box[0]) >> 8), i16(i32(box[4] - box[1]) >> 8), city_res_id);
  // The unique_ptr gives up the city only after the array has taken it.
  const i32 record = cities_.add(city.get());
  City* added = city.release();
  added->city_no = u16(record);
  // The road system was made before the city had its number.
  roads::create_road_system(*added);
  // All load flags are set, and the corners take the drawn ground because keep_corners stays
  // false.
  added->build_from_map(u32(-1));
  // Comes last because CityBoxArray::add answers 0 for a city that is not filed yet.
  if (file) file->read(*added, cityfile::kGameFlags);
  return record;
}

i32 CityArray::create_city(i16 city_res_id) {
  if (!city_res.has_id(city_res_id)) return 0;
  const std::string name = std::string(city_res[city_res_id].name) + ".MAP";
  CityFile* file = city_file_array[city_file_array.find_file(name.c_str())];
  return file ? add(i16(file->width), i16(file->height), u16(city_res_id), file) : 0;
}

i32 CityArray::open_city_file(const char* name) {
  CityFile* file = city_file_array[city_file_array.find_file(name)];
  const i16 id = city_res.search_prefix(name);
  // Record 0 would make a city read before its table.
  if (id <= 0) err.fatal("City: no CITY record begins the city file name %s", name);
  // Zero sizes are harmless, since add measures the map instead.
  return file ? add(i16(file->width), i16(file->height), u16(id), file) : add(0, 0, u16(id));
}

i32 CityArray::find_by_name(const char* name) const {
  for (i32 record = cities_.size(); record >= 1; --record) {
    City* city = cities_.get(record);
    if (city && city_res.has_id(city->city_res_id) && std::strcmp(city_res[city->city_res_id].name, name) == 0)
      return record;
  }
  return 0;
}

void CityArray::del(i32 record) {
  City* city = cities_.get(record);
  if (!city) return;
  // The occupiers go while the city is still filed, so its number still resolves during their
  // deletion.
  for (i32 o = occupier_array.size(); o >= 1; --o)
    if (Occupier* occupier = occupier_array[o]; occupier && occupier->city_no == record) occupier_array.del(u16(o));
  cities_.remove(record);
  delete city;
}

// ---- city boxes -------------------------------------------------------------------

#define KV_CITY_BOX_LAYOUT(F, Z) \
  F(0, box)                      \
  F(24, flag)                    \
  F(25, city_no)                 \
  F(27, record_no)
// The image is packed: six floats fill 24 bytes, and city_no sits at the odd offset 25, so fields
// are stored one by one.
KV_RECORD_DEFINE(CityBox, CityBox::kSize, KV_CITY_BOX_LAYOUT)

bool CityBox::contains_point(const D3DVECTOR& p) const {
  // Faces belong to the box, so a point on a face shared by two boxes is in both.
  return p.x >= box[0] && p.y >= box[1] && p.z >= box[2] && p.x <= box[3] && p.y <= box[4] && p.z <= box[5];
}

void CityBoxArray::deinit() {
  for (i32 record = boxes_.size(); record >= 1; --record)
    if (CityBox* box = boxes_.get(record)) {
      boxes_.remove(record);
      delete box;
    }
  boxes_.slots().clear(1);
}

i32 CityBoxArray::add(u16 city_no, const float box[6]) {
  City* city = city_array[city_no];
  if (!city) return 0;
  auto* b = new CityBox;
  // The size must come from the member: the parameter is only a pointer.
  std::memcpy(b->box, box, sizeof b->box);
  const i32 record = boxes_.add(b);
  b->record_no = u16(record);
  b->city_no = city_no;
  b->flag = 0;
  city->city_boxes.push_back(u16(record));
  return record;
}

void CityBoxArray::del(i32 record) {
  CityBox* box = boxes_.get(record);
  if (!box) return;
  // A box whose city is gone skips the list and is still freed.
  if (City* city = city_array[box->city_no]) {
    auto& list = city->city_boxes;
    for (size_t i = list.size(); i-- > 0;)
      if (list[i] == record) {
        list.erase(list.begin() + i);
        break;
      }
  }
  boxes_.remove(record);
  delete box;
}

namespace {
constexpr SlotFrame kCityBoxFrame{2};
}  // namespace

bool CityBoxArray::write(ByteWriter& w) const {
  return boxes_.write_frame(w, kCityBoxFrame, [&](const CityBox& box) { box.write(w); });
}

bool CityBoxArray::read(ByteReader& r) {
  // Keeps the slot last tried for the note; 0 means the read failed before any box.
  i32 at = 0;
  const bool read = boxes_.read_frame_or_release(
      r, kCityBoxFrame,
      [&](i32 slot, u16) -> CityBox* {
        at = slot;
        auto box = std::make_unique<CityBox>();
        // The owner's list is left alone here, as the saved city brings its own lists.
        return box->read(r) && city_array[box->city_no] ? box.release() : nullptr;
      },
      [](const CityBox& box) { return i32(box.record_no); }, [](CityBox* box) { delete box; });
  if (!read) err.message("Saved city boxes, record %d: the box does not fit", at);
  return read;
}

bool CityArray::read_city(ByteReader& r, const char* section) {
  auto city = std::make_unique<City>();
  if (!city->read_saved(r, section)) return false;
  // The number is compared before filing, so a refusal leaves nothing to undo: with three records,
  // only an image saved as city 4 is taken. The roads and map are not rebuilt here.
  const i32 next = cities_.size() + 1;
  if (city->city_no != next) {
    err.message("%s, city %d: saved as city %d", section, next, city->city_no);
    return false;
  }
  cities_.add(city.release());
  return true;
}

namespace {

constexpr const char* kCitySection = "Saved cities";
constexpr SlotFrame kCityFrame{2, false, 0, 0, 0};

}  // namespace

bool CityArray::write(ByteWriter& w) const {
  i32 without_roads = 0;
  const bool framed = cities_.write_frame(w, kCityFrame, [&](const City& city) {
    city.write_saved(w);
    // The network call stands first in the condition so that it runs for every city, even after
    // one has failed; only the first failure is kept for the note.
    if (!roads::write_saved_network(city, w) && !without_roads) without_roads = city.city_no;
  });
  if (without_roads) err.message("%s, city %d: its road network has no graph to save", kCitySection, without_roads);
  return framed && !without_roads;
}

bool CityArray::read(ByteReader& r) {
  deinit();
  // The first callback reads just the image; the last one rebuilds roads and map once the city can
  // be found by number.
  return cities_.read_frame_or_release(
      r, kCityFrame,
      [&](i32 recno, u16) -> City* {
        auto city = std::make_unique<City>();
        if (!city->read_saved(r, kCitySection)) return nullptr;
        if (city->city_no != recno) {
          err.message("%s, city %d: saved as city %d", kCitySection, recno, city->city_no);
          return nullptr;
        }
        return city.release();
      },
      [](const City& city) { return i32(city.city_no); }, [](City* city) { delete city; },
      [&](City& city) { return city.rebuild_saved(r, kCitySection); });
}
