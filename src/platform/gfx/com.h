#pragma once
// Reference counting and interface queries shared by every interface object
// of the graphics layer.
#include "platform/com.h"
#include "platform/gfx/d3d9.h"

namespace plat::gfx {
using plat::Com;
using plat::query_interface;
}  // namespace plat::gfx
