#pragma once
// Archive with record names of up to 33 characters (u32 record count,
// 38-byte index entries).
#include "core/res_indexed.h"

class ResLx : public ResIndexed<ResLxEntry> {};
