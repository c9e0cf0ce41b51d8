#pragma once
// The stored records of a restaurant layout file (FIRM\NAME.FRM), one field
// list each, shared by the game's reader and writer and the content tool.
// Little-endian, nothing between fields; the header is 43 bytes in
// version 1, 45 in version 2 and 49 in version 3.
#include "core/record_layout.h"

namespace firmfile {

inline constexpr char kMagic[4] = {'F', 'i', 'r', 'm'};
inline constexpr u16 kVersion = 3;
inline constexpr u32 kNameSize = 33, kItemNameSize = 17, kRoomCodeSize = 9;

struct HeaderV1 {
  static constexpr u32 kSize = 43;
  char magic[4] = {};
  u16 version = 0, has_body = 0, storey_count = 0;
  char building_name[kNameSize] = {};
  KV_RECORD_MEMBERS
};

struct HeaderV2 {
  static constexpr u32 kSize = 45;
  char magic[4] = {};
  u16 version = 0, has_body = 0, storey_count = 0, firm_storeys = 0;
  char building_name[kNameSize] = {};
  KV_RECORD_MEMBERS
};

struct HeaderV3 {
  static constexpr u32 kSize = 49;
  char magic[4] = {};
  u16 version = 0, has_body = 0, storey_count = 0, firm_storeys = 0;
  char building_name[kNameSize] = {};
  u16 building_width = 0, building_height = 0;
  KV_RECORD_MEMBERS
};

// A texture by its name and size in cells, as the texture tables keep it.
struct TextureRef {
  static constexpr u32 kSize = 37;
  char name[kNameSize] = {};
  u16 width = 0, height = 0;
  KV_RECORD_MEMBERS
};

// Followed by the floor texture and, unless the room has no walls, the
// wall texture.
struct RoomRecord {
  static constexpr u32 kSize = 19;
  char code[kRoomCodeSize] = {};
  u16 storey = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  KV_RECORD_MEMBERS
};

struct SetRecord {
  static constexpr u32 kSize = 38;
  char name[kNameSize] = {};
  u8 dir = 0;
  u16 x = 0, y = 0;
  KV_RECORD_MEMBERS
};

struct ItemRecord {
  static constexpr u32 kSize = 22;
  char name[kItemNameSize] = {};
  u8 dir = 0;
  u16 x = 0, y = 0;
  KV_RECORD_MEMBERS
};

}  // namespace firmfile
