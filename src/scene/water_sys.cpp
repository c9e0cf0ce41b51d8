/*
 * Keeps the water surfaces as pointers under record numbers that start at 1, and lends them
 * reflection textures by height. Surfaces take and return these textures through
 * acquire_reflection and release_reflection while their materials are set up or torn down.
 * Deleting a surface therefore reaches back into the slot table, which has to be intact at that
 * time.
 */
#include "scene/water_sys.h"

#include <cmath>

#include "gfx/dynamic_texture.h"
#include "gfx/texture_manager.h"
#include "scene/water_surface.h"

WaterSys water_sys;

WaterSys::WaterSys() : surfaces(i32(sizeof(WaterSurface*)), 20) {}

WaterSys::~WaterSys() { clear(); }

// Forgets the slots without releasing their textures, so no surface may hold a reflection when
// this is called.
void WaterSys::reset_reflections() {
  for (ReflectionSlot*& s : reflection_slots) s = nullptr;
}

void WaterSys::clear() {
  for (i32 r = surfaces.size(); r >= 1; --r) delete (*this)[r];
  surfaces.clear(0);
}

i32 WaterSys::add(float x1, float y1, float z1, float x2, float y2, float z2, i32, SceneSector* sector, float offset_x,
                  float offset_y, u8 creator_flag, u8, float, const char* env_name, const char* bump_name, i32 tile_u,
                  i32 tile_v, u32 creator_value) {
  auto* s = new WaterSurface();
  surfaces.add(&s);
  const i32 record = surfaces.get_position();
  s->record = record;
  s->init(x1, y1, z1, x2, y2, z2, sector, offset_x, offset_y, creator_flag, env_name, bump_name, tile_u, tile_v,
          creator_value);
  return record;
}

void WaterSys::remove(i32 record) {
  WaterSurface* s = (*this)[record];
  if (!s) return;
  // The destructor returns the surface's reflection references; the array entry goes afterwards.
  delete s;
  surfaces.remove(record);
}

void WaterSys::update() {
  for (i32 r = surfaces.size(); r >= 1; --r)
    if (WaterSurface* s = (*this)[r]) s->update();
}

i32 WaterSys::refresh_surfaces() {
  i32 n = 0;
  for (i32 r = 1; r <= surfaces.size(); ++r)
    if (WaterSurface* s = (*this)[r]) {
      s->refresh();
      ++n;
    }
  return n;
}

WaterSurface* WaterSys::operator[](i32 record) const { return static_cast<WaterSurface*>(surfaces.get_ptr(record)); }

bool WaterSys::is_deleted(i32 record) const { return (*this)[record] == nullptr; }

i32 WaterSys::size() const { return surfaces.size(); }

// ---- shared reflections ----

i32 WaterSys::find_slot(float height) const {
  for (i32 i = 0; i < kSlots; ++i) {
    const ReflectionSlot* s = reflection_slots[i];
    if (!s) continue;
    const float d = height - s->height;
    // The limit is inclusive and measured from the height that opened the slot: a slot at 100
    // serves 110 but not 111.
    if (-kShareHeight <= d && d <= kShareHeight) return i;
  }
  return -1;
}

// Each successful call adds one user, to be matched by one release_reflection at the same height.
// A new slot starts with the caller as its one user.
Texture* WaterSys::acquire_reflection(float height) {
  const i32 found = find_slot(height);
  if (found >= 0) {
    ReflectionSlot* s = reflection_slots[found];
    ++s->users;
    texture_manager.add_ref(s->texture);
    return s->texture;
  }
  for (ReflectionSlot*& slot : reflection_slots) {
    if (slot) continue;
    DynamicTexture* t = texture_manager.new_dynamic_texture();
    t->create(kReflectionSize, kReflectionSize, 1, 0);
    t->clear_to_black();
    slot = new ReflectionSlot{t, 0, height, 1};
    return t;
  }
  // Every slot holds another height.
  return nullptr;
}

void WaterSys::release_reflection(float height) {
  const i32 found = find_slot(height);
  if (found < 0) return;
  ReflectionSlot*& s = reflection_slots[found];
  --s->users;
  texture_manager.release_texture(s->texture);
  // The last user frees the slot, so that water at another height can take it.
  if (s->users <= 0) {
    delete s;
    s = nullptr;
  }
}

// Height is ignored. The lower edges are exclusive and the upper ones inclusive, so with margin 0
// a point at x = 100 between boxes 0 .. 100 and 100 .. 200 belongs to the first.
WaterSurface* WaterSys::find_at(float x, float y, i32 margin) {
  const float m = float(margin);
  for (i32 r = surfaces.size(); r >= 1; --r) {
    WaterSurface* s = (*this)[r];
    if (s && s->box_min.x - m < x && x <= s->box_max.x + m && s->box_min.y - m < y && y <= s->box_max.y + m) return s;
  }
  return nullptr;
}
