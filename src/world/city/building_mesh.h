#pragma once
// Building mesh files (.BDM): the walls of a building as flat four-cornered
// parts, each tiled in columns and rows from one wall atlas, built into a
// textured plane. Stacked bottom, middle and top strips of one wall merge
// into taller quads. The part editing and the writer serve the wall editor.
#include <vector>

#include "core/float_math.h"
#include "gfx/color_rgba.h"
#include "gfx/vector3.h"
#include "platform/bytes.h"
#include "platform/types.h"

class File;
class Plane;

struct BuildingMeshPart {
  static constexpr u32 kNameSize = 261;

  // Corners 0 and 2 bound the top edge of the texture, 1 and 3 the bottom.
  Vector3 corners[4] = {};
  ColorRGBA colours[4] = {{255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}};
  u8 kind = 0;     // 1 bottom strip, 2 middle strip, 3 top strip
  u8 variant = 0;  // texture band
  i16 columns = 0;
  i16 rows = 0;
  char texture[kNameSize] = {};
  i8 atlas_column = 0;
  u8 selected = 0;

  void cycle_variant();
  // The unit normal of (corner 1 - corner 0) x (corner 2 - corner 0).
  Vector3& normal(Vector3& out) const;
  // min x, y, z, max x, y, z.
  void bounds(float box[6]) const;
};

class BuildingMesh {
 public:
  static constexpr u32 kMagic = 0x5F4D4442;  // "BDM_"
  static constexpr float kRowTexels = 85.333336f;
  // Record sizes of versions 1 to 3.
  static constexpr u32 kRecordSize[4] = {0, 315, 316, 332};
  static constexpr u8 kHighlight[4] = {0, 0, 255, 136};  // red, green, blue, alpha

  BuildingMesh() = default;
  ~BuildingMesh() { clear(); }
  BuildingMesh(const BuildingMesh&) = delete;
  BuildingMesh& operator=(const BuildingMesh&) = delete;

  void init() {}
  // From the file's current position to its end: 1, or 0 for a file that
  // does not read (bad magic or version, records that do not fit, a part
  // below one column or row, a name without its end), which adds nothing.
  u32 load(File& file);
  u32 load(const u8* data, size_t size, const char* file_name);
  // Appends the live parts' quads to the plane; an unknown kind or variant
  // leaves the plane as it was.
  void build_plane(Plane& plane, u32 unused = 1);
  void clear();

  BuildingMeshPart* add_part(const Vector3 corners[4], u8 kind, u8 variant, i16 columns, i16 rows, const char* texture,
                             i8 atlas_column, u8 selected);
  void delete_part(i32 slot);
  void remove_part(BuildingMeshPart* part);
  void delete_selected();
  void select_all(u8 value);
  void toggle_selection();
  void bounds(float box[6]) const;
  u32 split_part(i32 slot, const Vector3& point);

  // 1-based; null outside 1..slot_count or for a deleted slot.
  BuildingMeshPart* part(i32 slot) const;
  bool is_deleted(i32 slot) const { return part(slot) == nullptr; }
  i32 slot_count() const { return i32(slots_.size()); }
  i32 part_count() const;

  // Version 3: the live parts from the highest slot down, corners less
  // `origin`. The caller commits the bytes (plat::write_file_atomic).
  void write(ByteWriter& out, const Vector3& origin) const;
  // One part record of a version (1 to 3), read or written.
  static void write_part(ByteWriter& out, const BuildingMeshPart& part, int version, const Vector3& origin);
  static bool read_part(ByteReader& in, int version, BuildingMeshPart& part);

 private:
  std::vector<BuildingMeshPart*> slots_;
  std::vector<i32> free_;  // deleted slots, newest last
};

inline float float_max(float a, float b) { return a >= b ? a : b; }
