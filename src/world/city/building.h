#pragma once
// A building on the city map (occupier kind 2) of a BUILDING record: its
// storeys, street, sale status, view and land values, and the supplier
// links of its exterior upgrade items. The restaurant derives from it and
// answers the restaurant's facts and rebuilding through its overrides.
#include <vector>

#include "world/city/city.h"
#include "world/city/occupier.h"

class BoundBox;

// What a restaurant is rebuilt as.
struct FirmRebuild {
  u16 city = 0;
  Vector3 pos{};
  float heading = 0;
  u16 building_type = 0, storeys = 0, first_storey = 0;
  u16 group = 0;
  u8 recipe_class = 0, price_level = 0, firm_type = 0;
  const char* name = nullptr;
  u16 franchise = 0, layout_file = 0;
  u16 view = 0;
};

class Building : public LandOccupier {
 public:
  // The fields from building_type to land_value, saved as one image.
  static constexpr u32 kOwnSize = 32;

  Building() = default;
  ~Building() override;

  void init(u16 city, const Vector3& pos, float heading, u16 building_type, u16 storeys, u16 view);
  void deinit() override;
  void update() override;
  bool is_visible_in_view(View3D* view, i32 arg) override;
  i32 width() override;
  i32 height() override;
  Building* as_building() override { return this; }
  void write_image(ByteWriter& w) const override;
  bool read_image(ByteReader& r) override;

  // ---- what a restaurant answers ----
  virtual FirmFacts firm_facts() const { return {}; }
  // A member of staff whose flag keeps the restaurant from being removed.
  virtual bool has_flagged_staff() const { return false; }
  // Destroys the restaurant and makes the new one in the same memory with
  // the same record number; false for a plain building.
  virtual bool rebuild_in_place(const FirmRebuild&) { return false; }

  // ---- supplier links ----
  i32 link_count() const { return i32(upgrade_links.size()); }
  u16 get_supplier_link(i32 i) const { return upgrade_links.at(size_t(i - 1)); }
  // Called by `supplier_link_array` as it makes and removes links: lists a
  // link, unlists entry i (1-based); the link actors start again from none.
  void add_link(u16 link);
  void remove_link(i32 i);
  // A restaurant deletes its link to the item that `item` replaces; a plain
  // building keeps its links.
  void drop_replaced_link(u16 item);

  // ---- storeys ----
  void storey_matrix(Matrix4& out, float z) const;
  void storey_bounds(BoundBox& out, const BoundBox& box, float dz) const;

  // ---- land and costs ----
  u8 land_quality() const;
  u8 neighbourhood_quality();
  float land_cost() const;
  float build_cost(i16 storeys, i8 width, i8 length, i8 firm_type) const;
  float maintenance_cost(i16 storeys, i8 width, i8 length, i8 firm_type) const;
  float rent();
  float rent_with_index();
  i32 frame_index(i32 storey, i32 variant) const;

  // Brightness of the upgrade items' night lights at a minute of the day:
  // lit from 18:00, fading out until 06:00; 0 while the restaurant runs.
  static i32 night_light(float minute, bool running);

  // The constants Building::init reads, shared by all buildings.
  static float lacocon1, lacocon2, aclacoco;
  static i32 avlacorg;

  u16 building_type = 0;
  i16 road_name_id = 0;
  i16 storeys = 0;
  i16 aux_word = 0;
  i16 sale_status = 0;
  i16 view = 0;
  // One scene actor id per link (0: none); not saved.
  std::vector<u32> link_actors;
  std::vector<u16> storey_variants;
  // 255 for a computer rival's restaurant.
  u8 rival_flag = 0;
  float quality = 0;
  float land_value = 0;
  std::vector<u16> upgrade_links;

 private:
  void release_link_actors();
  // The upgrade items a new building gets by themselves.
  void link_upgrades();
};
