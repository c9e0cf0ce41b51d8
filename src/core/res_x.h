#pragma once
// Archive with record names of up to 8 characters (i16 record count,
// 13-byte index entries). The data-table packages are such archives.
#include "core/res_indexed.h"

class ResX : public ResIndexed<ResXEntry> {};
