#pragma once
// WaterSys: every water surface of the city, numbered by stable record
// numbers, updated once a frame, and the reflection textures that surfaces
// at one height share (one texture is drawn per water level).
#include "core/dyn_array_b.h"
#include "platform/types.h"

class SceneSector;
class Texture;
class WaterSurface;

struct ReflectionSlot {
  Texture* texture = nullptr;  // 1024 x 1024 render target of the back-buffer format
  u8 flag = 0;
  float height = -1024768.0f;
  i32 users = 0;
};

class WaterSys {
 public:
  static constexpr i32 kSlots = 64;
  static constexpr u32 kReflectionSize = 1024;
  static constexpr float kShareHeight = 10.0f;

  WaterSys();
  ~WaterSys();
  WaterSys(const WaterSys&) = delete;
  WaterSys& operator=(const WaterSys&) = delete;

  // At the engine start: every slot free.
  void reset_reflections();
  // At the engine stop: every surface deleted, last first.
  void clear();
  // A new surface; its record number. The unnamed arguments are ignored.
  i32 add(float x1, float y1, float z1, float x2, float y2, float z2, i32, SceneSector* sector, float offset_x,
          float offset_y, u8 creator_flag, u8, float, const char* env_name, const char* bump_name, i32 tile_u,
          i32 tile_v, u32 creator_value);
  void remove(i32 record);
  void update();
  // WaterSurface::refresh on every surface; how many there were.
  i32 refresh_surfaces();

  // The shared texture of a height, with a reference for the caller; null
  // when all slots are taken by other heights.
  Texture* acquire_reflection(float height);
  void release_reflection(float height);
  // The last surface containing the point, with the margin; null when none.
  WaterSurface* find_at(float x, float y, i32 margin);

  WaterSurface* operator[](i32 record) const;
  bool is_deleted(i32 record) const;
  i32 size() const;
  const ReflectionSlot* slot(i32 i) const { return reflection_slots[i]; }

 private:
  // The first slot within the sharing distance of the height, -1 when none.
  i32 find_slot(float height) const;

  DynArrayB surfaces;
  ReflectionSlot* reflection_slots[kSlots] = {};
};

extern WaterSys water_sys;
