#pragma once
// The cities of a game under their city numbers, and the city boxes: boxes
// of world space belonging to a city that the camera control tests its
// position against.
#include <memory>

#include "core/object_array.h"
#include "gfx/bound_box.h"
#include "core/record_layout.h"
#include "world/city/city_types.h"

class CityFile;

class CityArray {
 public:
  CityArray() = default;
  ~CityArray() { deinit(); }
  CityArray(const CityArray&) = delete;
  CityArray& operator=(const CityArray&) = delete;

  void init() {}
  // Deinitialises and frees every city, from the last.
  void deinit();
  // Null for an empty record.
  City* operator[](i32 record) const { return cities_.get(record); }
  bool is_deleted(i32 record) const { return cities_.is_deleted(record); }
  i32 size() const { return cities_.size(); }
  void process() {}

  // A new city of a CITY record, loaded and built from its scene map; the
  // city number. The grid's size comes from the map's world box: the size
  // arguments (a city file's header) play no part. A city file given then
  // adds what the game takes of it (city boxes and walker emitters).
  i32 add(i16 size_x, i16 size_y, u16 city_res_id, CityFile* file = nullptr);
  // The city of a CITY record from the listed file "NAME.MAP"; 0 when no
  // such file is listed.
  i32 create_city(i16 city_res_id);
  // The city of a listed file, its CITY record the first whose name begins
  // the file name (fatal when none); without such a file the city is made
  // from its scene map alone.
  i32 open_city_file(const char* name);
  i32 add_blank(i16 size_x, i16 size_y) { return add(size_x, size_y, 1); }
  // The last city whose CITY record is valid and named `name` exactly.
  i32 find_by_name(const char* name) const;
  // Deletes every occupier of the city, then the city.
  void del(i32 record);

  // A saved city filed under the next record number; refused (false,
  // nothing filed) when its image does not fit or names another record.
  bool read_city(ByteReader& r, const char* section);

  // The cities section: the slot frame (an i16 count) around each city's
  // image and its road network. False, with a note, for a city whose road
  // system has no graph to write.
  bool write(ByteWriter& w) const;
  // Into an empty array: each city is filed before its road network is
  // read (the network finds its owner by number or CITY name), then built
  // again from its map. Refused (false, every city of the section deleted,
  // a note naming the city) as the city's reader and the network refuse,
  // and for a city whose map archive is missing.
  bool read(ByteReader& r);

 private:
  ObjectArray<City> cities_{10};
};

class CityBox {
 public:
  static constexpr u32 kSize = 29;
  float box[6] = {0, 0, 0, 0, 0, 0};  // min x, y, z, max x, y, z
  u8 flag = 0;
  u16 city_no = 0;
  u16 record_no = 0;

  bool contains_point(const D3DVECTOR& p) const;
  KV_RECORD_MEMBERS
};

class CityBoxArray {
 public:
  CityBoxArray() = default;
  ~CityBoxArray() { deinit(); }
  CityBoxArray(const CityBoxArray&) = delete;
  CityBoxArray& operator=(const CityBoxArray&) = delete;

  void init() {}
  void deinit();
  // Files the box and lists it with its city; the record number.
  i32 add(u16 city, const float box[6]);
  void del(i32 record);
  CityBox* operator[](i32 record) const { return boxes_.get(record); }
  bool is_deleted(i32 record) const { return boxes_.is_deleted(record); }
  i32 size() const { return boxes_.size(); }

  // The slot frame (i16 count) over the 29-byte image; its trailer keeps
  // the free slots' order.
  bool write(ByteWriter& w) const;
  // Into an empty array. Refused (no box kept, a note naming the record)
  // for bytes that do not fit, a box under another record number or a city
  // that is not live.
  bool read(ByteReader& r);

 private:
  ObjectArray<CityBox> boxes_{10};
};

extern CityArray city_array;
extern CityBoxArray city_box_array;
