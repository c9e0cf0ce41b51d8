#pragma once
// Facts about the volume that holds a path.
#include "platform/types.h"

namespace plat {

// Bytes per sector of the volume holding `game_path` (a folder or a root
// such as "C:\"), or 0 when it cannot be told. Transfers aligned to this size
// are aligned for the volume.
u32 bytes_per_sector(const char* game_path);

}  // namespace plat
