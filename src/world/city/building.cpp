/*
 * Keeps a building's record on the city map from its creation through saving and loading to its
 * removal. init places and prices the building and then links the upgrade items that suit it; the
 * list of link numbers and the list of scene actor ids run in parallel and are always resized
 * together. Land quality and rent are worked out on request from the building's own quality and
 * that of the tiles around it, while update lights the upgrade actors by the clock. The save image
 * is a fixed block followed by two lists, which must be read in the order they are written.
 */
#include "world/city/building.h"

#include <algorithm>

#include "api/view_api.h"
#include "core/misc.h"
#include "game/game_clock.h"
#include "game/tables/building_res.h"
#include "game/tables/firm_upgrade_item_res.h"
#include "game/tables/game_play_res.h"
#include "gfx/bound_box.h"
#include "gfx/sys3d.h"
#include "mesh/actor.h"
#include "platform/math/mtk.h"
#include "world/city/city_array.h"
#include "world/city/occupier_array.h"
#include "world/food/supplier_link_array.h"

namespace {

// The fields from building_type to land_value; the two pointer words are
// saved as 0 or 1 (data follows).
struct BuildingImage {
  u16 building_type;
  i16 road_name_id, storeys, aux_word, sale_status, view;
  u32 link_actors_word, storey_variants_word;
  i16 storey_variant_count;
  u8 rival_flag;
  float quality, land_value;
  KV_RECORD_MEMBERS
};
// Byte offsets of the saved block. The filler byte at 23 brings quality to offset 24, and
// land_value ends at 32, which is kOwnSize; moving a field changes the save format.
#define KV_BUILDING_LAYOUT(F, Z) \
  F(0, building_type)            \
  F(2, road_name_id)             \
  F(4, storeys)                  \
  F(6, aux_word)                 \
  F(8, sale_status)              \
  F(10, view)                    \
  F(12, link_actors_word)        \
  F(16, storey_variants_word)    \
  F(20, storey_variant_count)    \
  F(22, rival_flag)              \
  Z(23, 1)                       \
  F(24, quality)                 \
  F(28, land_value)
KV_RECORD_DEFINE(BuildingImage, Building::kOwnSize, KV_BUILDING_LAYOUT)

float building_real(const char* key) { return float(gameplay_real(game_play_res.value("BUILDING", key))); }

}  // namespace

float Building::lacocon1 = 0, Building::lacocon2 = 0, Building::aclacoco = 0;
i32 Building::avlacorg = 0;

// The call is qualified because the derived part is already gone here. If deinit has run before,
// this class's lists are empty and its part of the work finds nothing to release.
Building::~Building() { Building::deinit(); }

void Building::init(u16 city, const Vector3& pos, float heading, u16 type, u16 storey_count, u16 v) {
  lacocon1 = building_real("LACOCON1");
  lacocon2 = building_real("LACOCON2");
  avlacorg = gameplay_int(game_play_res.value("BUILDING", "AVLACORG"));
  aclacoco = building_real("ACLACOCO");
  building_type = type;
  storeys = i16(storey_count);
  aux_word = 0;
  sale_status = 1;
  view = i16(v ? v : 50);
  place(city, pos, heading);
  land_value = compute_land_value();
  // The random number is drawn once and copied into every entry, so four storeys give five equal
  // entries. The lower limit of 0 keeps a negative storey count from becoming a huge size.
  storey_variants.assign(size_t(std::max<i32>(storeys + 1, 0)), u16(misc.random(15)));
  link_upgrades();
}

// Items of default digit 0 whose style codes are the building type's
// footprint and whose restaurant kind is the building's (a restaurant's
// own for a restaurant). First-floor items need a storey to stand on: a
// one-storey building, or a restaurant whose first storey is 1, skips them.
void Building::link_upgrades() {
  if (!building_res.has_id(building_type)) return;
  const BuildingInfo& type = building_res[building_type];
  const bool firm = kind == kFirmKind;
  // Only a restaurant is asked for its facts; a plain building takes its restaurant kind from the
  // building type.
  const FirmFacts facts = firm ? firm_facts() : FirmFacts{};
  const i32 firm_type = firm ? facts.firm_type : type.firm_type;
  const bool no_first_floor = firm ? facts.first_storey == 1 : storeys == 1;
  for (i32 item = 1, n = firm_upgrade_item_res.record_count(); item <= n; ++item) {
    const FirmUpgradeItem& r = firm_upgrade_item_res[item];
    if (r.default_digit != 0 || r.style1 != type.width || r.style2 != type.height) continue;
    if (r.firm_kind != firm_type || (no_first_floor && r.storey == 2)) continue;
    supplier_link_array.add(item, record_no);
  }
}

// The view is asked only for live ids: buildings freed with the arrays at
// the end of the program have none left.
void Building::release_link_actors() {
  for (u32& actor : link_actors) {
    if (actor) view_api().release_city_actor(actor);
    actor = 0;
  }
}

void Building::deinit() {
  LandOccupier::deinit();
  storey_variants.clear();
  // The ids must be released before the list is cleared, or nothing here would know which scene
  // actors to give back.
  release_link_actors();
  link_actors.clear();
  // A link of another occupier under a stale number (the links were
  // emptied before the buildings) is left alone.
  for (auto it = upgrade_links.rbegin(); it != upgrade_links.rend(); ++it)
    if (const SupplierLink* link = supplier_link_array[*it]; link && link->occupier == record_no)
      supplier_link_array.remove(*it);
  upgrade_links.clear();
}

i32 Building::width() { return building_res.has_id(building_type) ? building_res[building_type].width : 0; }
i32 Building::height() { return building_res.has_id(building_type) ? building_res[building_type].height : 0; }

// Position i in link_actors belongs to position i in upgrade_links, so after any change to the
// links all actors are given up and the ids start again at 0.
void Building::add_link(u16 link) {
  release_link_actors();
  upgrade_links.push_back(link);
  link_actors.assign(upgrade_links.size(), 0);
}

// i must lie between 1 and link_count(). Erasing entry 2 of 3 moves the third link into second
// place, so ids kept from before would belong to the wrong links.
void Building::remove_link(i32 i) {
  release_link_actors();
  upgrade_links.erase(upgrade_links.begin() + (i - 1));
  link_actors.assign(upgrade_links.size(), 0);
}

void Building::drop_replaced_link(u16 item) {
  if (kind != kFirmKind) return;
  if (const i32 link = supplier_link_array.replaced_link(upgrade_links, item)) supplier_link_array.del(link);
}

void Building::storey_matrix(Matrix4& out, float z) const {
  out = placement;
  matrix_multiply_translation(out, D3DVECTOR{0, 0, z});
}

// Gives the upright box around a turned one. All eight corners are turned, since any of them may
// become the outermost; the bits of c choose them, so c = 5 takes max x, min y and max z. Despite
// its name, angle_x is used as the turn about the z axis.
void Building::storey_bounds(BoundBox& out, const BoundBox& box, float dz) const {
  Matrix4 pose;
  matrix_rotation_z(pose, angle_x);
  pose.m[3][0] = x, pose.m[3][1] = y, pose.m[3][2] = z;
  // out is emptied before the corners of box are read, so the two must be different objects.
  out = BoundBox{};
  for (int c = 0; c < 8; ++c) {
    D3DVECTOR p{c & 1 ? box.max.x : box.min.x, c & 2 ? box.max.y : box.min.y, c & 4 ? box.max.z : box.min.z};
    point_transform(p, pose);
    out.add_point(p);
  }
  out.min.z += dz;
  out.max.z += dz;
}

u8 Building::land_quality() const {
  // The true tile count: a byte-sized count would turn negative or zero
  // for large buildings.
  const i32 n = i32(tile_w) * i32(tile_h);
  if (n <= 0) return 0;
  // Both terms shrink as the footprint grows. With both constants at 1, quality 300 on 2 by 3
  // tiles gives 300 / 6 + 200 / 6 = 83.3, returned as 83.
  const float q = quality / float(n) * lacocon1 + 200.0f / float(n) * lacocon2;
  // Clamped before the conversion: a quality far beyond the scale has no
  // whole-number value.
  return u8(i32(std::clamp(q, 0.0f, 100.0f)));
}

// Averages land quality over the tiles within avlacorg of the footprint, the building's own
// included. Tiles are counted, not buildings, so a large neighbour weighs more: an own tile of 40
// and a neighbour of 70 on two tiles give 180 / 3 = 60. Empty tiles and occupiers that are not
// buildings are left out of the count.
u8 Building::neighbourhood_quality() {
  City* city = city_array[city_no];
  if (!city) return 0;
  const i32 own = land_quality();
  i64 sum = 0, count = 0;
  for (i32 ty = tile_y - avlacorg; ty <= last_tile_y() + avlacorg; ++ty)
    for (i32 tx = tile_x - avlacorg; tx <= last_tile_x() + avlacorg; ++tx) {
      // Near the edge of the map the range runs off the grid, and such tiles have no cell to read.
      if (!city->in_grid(tx, ty)) continue;
      const u16 cell = *city->occupier_cell(tx, ty);
      Occupier* o = cell ? occupier_array[cell] : nullptr;
      Building* b = o ? o->as_building() : nullptr;
      if (!b) continue;
      sum += b == this ? own : b->land_quality();
      ++count;
    }
  return count ? u8(std::min<i64>(sum / count, 100)) : 0;
}

float Building::land_cost() const { return city_costs::land_cost(tile_w, tile_h, land_value, view, city_no); }

float Building::build_cost(i16 storey_count, i8 w, i8 l, i8 firm_type) const {
  return city_costs::build_cost(storey_count, w, l, firm_type, view);
}

float Building::maintenance_cost(i16 storey_count, i8 w, i8 l, i8 firm_type) const {
  // Type 0 asked of a restaurant stands for the restaurant's own type; for a plain building the 0
  // is passed on.
  const i32 type = firm_type == 0 && kind == kFirmKind ? firm_facts().firm_type : firm_type;
  return city_costs::maintenance_cost(storey_count, w, l, type);
}

float Building::rent() {
  City* city = city_array[city_no];
  return city ? float(neighbourhood_quality()) * aclacoco * city->rent_factor : 0.0f;
}

// The city's index is a percentage: a rent of 200 at index 120 becomes 240.
float Building::rent_with_index() {
  City* city = city_array[city_no];
  return city ? rent() * float(city->rent_index) / 100.0f : 0.0f;
}

// Variants count from 1 and each storey takes five frames. With class digit 10, first storey 1,
// storey 3 and variant 2 the index is 10 + 1 + 2 * 5 = 21.
i32 Building::frame_index(i32 storey, i32 variant) const {
  const i32 digit = building_res.has_id(building_type) ? building_res[building_type].class_digit : 0;
  return digit + variant - 1 + (storey - firm_facts().first_storey) * 5;
}

// The value climbs from 0 at minute 1080 to 255 at midnight and falls back to 0 at 360, so both
// branches meet at midnight without a jump. Minute 1260 gives 255 * 180 / 360 = 127.5, cut to 127.
i32 Building::night_light(float t, bool running) {
  if (running) return 0;
  float b = 0;
  if (t > 360 && t < 1080)
    b = 0;
  else if (t >= 1080)
    b = 255.0f * (t - 1080.0f) / 360.0f;
  else
    b = 255.0f * (1.0f - t / 360.0f);
  return i32(b);
}

void Building::update() {
  if (link_actors.empty() || !sys3d.time_of_day_lighting) return;
  const i32 b = night_light(game_clock.minute_of_day(), kind == kFirmKind && firm_facts().running);
  ViewApi& views = view_api();
  for (u32 id : link_actors) {
    Actor* actor = id ? views.city_actor(id) : nullptr;
    if (!actor) continue;
    // A brightness of 0 switches the overrides off, so by day the actors keep their ordinary look.
    actor->enable_brightness_override(b ? 1 : 0);
    actor->set_brightness_override(u8(b));
    actor->enable_alpha_override(b ? 1 : 0, 10);
    actor->set_alpha_override(u8(b));
  }
}

bool Building::is_visible_in_view(View3D* v, i32) { return !view_api().shows_firm_interior(v); }

void Building::write_image(ByteWriter& w) const {
  LandOccupier::write_base(w);
  BuildingImage{building_type,
                road_name_id,
                storeys,
                aux_word,
                sale_status,
                view,
                u32(!link_actors.empty()),
                u32(!storey_variants.empty()),
                i16(storey_variants.size()),
                rival_flag,
                quality,
                land_value}
      .write(w);
  w.put_i32(i32(upgrade_links.size()));
  for (u16 link : upgrade_links) w.put_u16(link);
  for (u16 v : storey_variants) w.put_u16(v);
}

bool Building::read_image(ByteReader& r) {
  BuildingImage image{};
  // A stored NaN or infinity would reach the land quality's conversion.
  if (!LandOccupier::read_base(r) || !image.read(r) || !image.reals_finite()) return false;
  const i32 links = r.take_i32();
  // The count is compared with the bytes left, two per link, before the list is sized, so a
  // damaged count fails the read instead of asking for a huge allocation.
  if (!r.ok() || links < 0 || !r.has(size_t(links) * 2)) return false;
  std::vector<u16> link_list(static_cast<size_t>(links));
  for (u16& link : link_list) link = r.take_u16();
  std::vector<u16> variants;
  if (image.storey_variants_word) {
    if (image.storey_variant_count < 0 || !r.has(size_t(image.storey_variant_count) * 2)) return false;
    variants.resize(size_t(image.storey_variant_count));
    for (u16& v : variants) v = r.take_u16();
  }
  // This class's fields are set only once both lists have been read, so a failed read leaves them
  // as they were.
  building_type = image.building_type;
  road_name_id = image.road_name_id, storeys = image.storeys, aux_word = image.aux_word;
  sale_status = image.sale_status, view = image.view;
  quality = image.quality, land_value = image.land_value;
  rival_flag = image.rival_flag;
  upgrade_links = std::move(link_list);
  storey_variants = std::move(variants);
  // Actors are made again when the building is next drawn.
  link_actors.assign(upgrade_links.size(), 0);
  return true;
}
