// The scene sectors the city view makes for its actors and the refresh that
// drops cached view data.
#include <algorithm>
#include <cstring>

#include "gfx/texture.h"
#include "platform/math/mtk.h"
#include "gfx/transform_node.h"
#include "mesh/actor.h"
#include "mesh/plane.h"
#include "scene/light3d.h"
#include "scene/scene.h"
#include "scene/scene_sector.h"
#include "view/city_view.h"
#include "world/city/city.h"
#include "world/firm/firm.h"
#include "world/firm/floor.h"
#include "world/firm/floor_array.h"
#include "world/firm/room.h"

namespace {

constexpr i32 kDropMeshes = 1;
constexpr i32 kReleaseInterior = 8;
constexpr i32 kReleaseCitySectors = 128;

SceneSector* item_sector(const Floor& f) { return static_cast<SceneSector*>(f.light_sectors[1]); }

void drop_plane(SceneSector* s) {
  if (!s || !s->main_plane) return;
  const float none[4] = {0, 0, 0, 0};
  s->set_plane(nullptr, none);
}

}  // namespace

SceneSector* CityView::get_room_sector(i32 room_record) {
  if (room_record > 0 && room_array[room_record]) {
    auto it = room_sectors.find(room_record);
    if (it != room_sectors.end()) return it->second;
  }
  Floor* f = get_floor();
  return f ? storey_sector(*f) : nullptr;
}

void CityView::refresh(i32 bits) {
  if (!get_city()) return;
  // Releasing a sector's actors asks for a refresh of its own (a lamp's
  // release drops the meshes); run inside this one it would drop sectors
  // this one is releasing, so it waits until this one is done.
  if (refreshing) {
    pending_refresh |= bits;
    return;
  }
  refreshing = 1;
  // Also when a fatal report throws out of it (the tests' handler).
  struct Done {
    CityView& v;
    ~Done() {
      v.refreshing = 0;
      v.pending_refresh = 0;
    }
  } done{*this};
  do {
    if (bits & kDropMeshes) drop_floor_meshes();
    if (bits & kReleaseInterior) release_interior_sectors();
    // Bit 16 is for cities without a terrain archive, which never draw.
    if (bits & kReleaseCitySectors) release_city_sectors();
    bits = pending_refresh;
    pending_refresh = 0;
  } while (bits);
}

void CityView::drop_floor_meshes() {
  for (i32 i = 1; i <= floor_array.size(); ++i) {
    Floor* f = floor_array[i];
    if (!f) continue;
    if (f->storey_texture) f->storey_texture->release();
    f->storey_texture = nullptr;
    drop_plane(storey_sector(*f));
  }
  for (auto& [record, sector] : room_sectors) drop_plane(sector);
}

void CityView::release_sector(SceneSector* sector, bool remove_from_scene) {
  if (!sector) return;
  for (Actor* a = sector->get_first_actor(); a; a = a->get_prev_in_sector())
    if (TransformNode* node = a->get_node(); node && node->parent) node->set_parent(nullptr);
  while (Actor* a = sector->get_last_actor()) {
    if (a->list_slot > 0 && view_actor_list[a->list_slot] == a)
      release_actor(a->list_slot);
    else
      sector->remove_actor(a);
  }
  if (remove_from_scene && sector->scene) sector->scene->remove_sector(sector);
}

void CityView::release_interior_sectors() {
  for (i32 i = floor_array.size(); i >= 1; --i)
    if (Floor* f = floor_array[i]) {
      release_sector(storey_sector(*f), true);
      f->light_sectors[0] = nullptr;
    }
  // Only rooms with walls have a sector of their own; last record first.
  std::vector<std::pair<i32, SceneSector*>> rooms(room_sectors.begin(), room_sectors.end());
  std::sort(rooms.begin(), rooms.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (auto& [record, sector] : rooms) release_sector(sector, true);
  room_sectors.clear();
  for (i32 i = floor_array.size(); i >= 1; --i)
    if (Floor* f = floor_array[i]) {
      release_sector(item_sector(*f), true);
      f->light_sectors[1] = nullptr;
    }
}

void CityView::release_city_sectors() {
  auto it = object_sectors.find(city);
  if (it == object_sectors.end()) return;
  for (SceneSector* s : it->second) release_sector(s, false);
  object_sectors.erase(it);
}

// ---- the shown storey's sectors and lights ----

namespace {

constexpr float kCell = 16.0f;
constexpr float kMargin = 20.0f;
constexpr float kFloorDepth = -20.0f;
constexpr float kCeiling = 180.0f;
constexpr i32 kStoreyKey = -1;
constexpr i32 kRoomKey = -2;

struct InteriorLight {
  u32 type;
  float intensity;
  float yaw, pitch;
  u8 shadow;
};

// Each pair is the same light with and without a shadow.
constexpr InteriorLight kStoreyLights[] = {
    {1, 0.6f, 0, 0, 1}, {1, 0.6f, 0, 0, 0}, {2, 0.5f, 0.7853982f, 0.5235988f, 1}, {2, 0.5f, 0.7853982f, 0.5235988f, 0}};
constexpr InteriorLight kRoomLights[] = {
    {1, 0.6f, 0, 0, 1}, {1, 0.6f, 0, 0, 0}, {2, 0.8f, 0.7853982f, 0.5235988f, 1}, {2, 0.8f, 0.7853982f, 0.5235988f, 0}};

void add_lights(SceneSector& s, const InteriorLight (&table)[4], float ambient) {
  for (const InteriorLight& e : table) {
    Light3D* l = s.add_light();
    l->set_type(e.type);
    l->shadow_level = e.shadow;
    const u8 v = u8(255.0f * e.intensity);
    l->color = ColorRGBA(v, v, v, v);
    // The first kind takes the restaurant's ambient brightness.
    l->intensity = e.type == 1 ? ambient : e.intensity;
    l->yaw = e.yaw;
    l->pitch = e.pitch;
    l->set_enabled(1);
  }
}

// A box in the storey's own units (cells of 16 from its first corner) as a
// world box, through the storey's placement: the storey may be smaller than
// its building, so the building's centre is not the storey's.
BoundBox storey_world_box(const Floor& f, const BoundBox& local) {
  Matrix4 m;
  std::memcpy(&m, f.world_matrix, sizeof m);
  BoundBox out;
  for (int c = 0; c < 8; ++c) {
    D3DVECTOR p{c & 1 ? local.max.x : local.min.x, c & 2 ? local.max.y : local.min.y,
                c & 4 ? local.max.z : local.min.z};
    point_transform(p, m);
    out.add_point(p);
  }
  return out;
}

SceneSector* add_interior_sector(Scene& scene, const Floor& f, const BoundBox& local, bool nearest_lights, bool indoor,
                                 i32 key) {
  const BoundBox world = storey_world_box(f, local);
  SceneSector* s = scene.add_sector();
  const float bounds[6] = {world.min.x, world.min.y, world.min.z, world.max.x, world.max.y, world.max.z};
  s->init(bounds);
  s->dynamic_light_switch = nearest_lights ? 1 : 0;
  s->light_set = indoor ? 1 : 0;
  s->priority = key;
  return s;
}

}  // namespace

SceneSector* CityView::storey_sector(const Floor& f) { return static_cast<SceneSector*>(f.light_sectors[0]); }

void CityView::build_interior_sectors() {
  Floor* f = get_floor();
  Scene* scene = get_scene();
  if (!f || !scene) return;
  Firm* firm = f->get_firm();
  const float ambient = firm ? firm->get_ambient() : 0.0f;
  const float w = float(f->width()) * kCell, h = float(f->height()) * kCell;
  if (!storey_sector(*f)) {
    BoundBox local;
    local.min = Vector3{-kMargin, -kMargin, kFloorDepth};
    local.max = Vector3{w + kMargin, h + kMargin, kCeiling};
    SceneSector* s = add_interior_sector(*scene, *f, local, true, true, kStoreyKey);
    add_lights(*s, kStoreyLights, ambient);
    f->light_sectors[0] = s;
  }
  for (i32 i = 1; i <= f->room_count(); ++i) {
    const u16 record = f->get_room(i);
    Room* r = room_array[record];
    // A room without walls lights with its storey's sector.
    if (!r || r->kind == Room::kNoWalls || room_sectors.count(record)) continue;
    BoundBox local;
    local.min = Vector3{(r->x1 - 1) * kCell + kMargin, (r->y1 - 1) * kCell + kMargin, kFloorDepth};
    local.max = Vector3{r->x2 * kCell + kMargin, r->y2 * kCell + kMargin, kCeiling};
    SceneSector* s = add_interior_sector(*scene, *f, local, false, true, kRoomKey);
    add_lights(*s, kRoomLights, ambient);
    room_sectors[record] = s;
  }
  build_item_sector();
}

void CityView::build_item_sector() {
  Floor* f = get_floor();
  Scene* scene = get_scene();
  SceneSector* storey = f ? storey_sector(*f) : nullptr;
  if (!storey || !scene || item_sector(*f)) return;
  SceneSector* s = scene->add_sector();
  const float bounds[6] = {storey->box.min.x, storey->box.min.y, storey->box.min.z,
                           storey->box.max.x, storey->box.max.y, storey->box.max.z};
  s->init(bounds);
  s->dynamic_light_switch = 1;
  s->light_set = 0;
  s->priority = kStoreyKey;
  for (i32 i = 0; i < storey->get_light_count(); ++i) {
    const Light3D* from = storey->get_light(i);
    Light3D* l = s->add_light();
    l->set_type(from->type);
    l->shadow_level = from->shadow_level;
    l->color = from->color;
    l->intensity = from->intensity;
    l->yaw = from->yaw;
    l->pitch = from->pitch;
    l->set_enabled(from->enabled);
  }
  f->light_sectors[1] = s;
}
